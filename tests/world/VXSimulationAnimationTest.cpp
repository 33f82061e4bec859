// Animation channels and the performers' animation cache, over files the resource builder
// writes and tests/world/ani_fixture.py wraps and spoils from the file layout.
#include "world/VXSimulationAnimation.h"
#include "world/VXSimulationAnimationResourceManager.h"

#include "core/VXFile.h"
#include "gfx/CGfxPixel.h"
#include "resources/VXClientServices.h"
#include "resources/VXFrameSurfaces.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/gfx/GfxTestSupport.h"
#include "tools/vxres/VXResAniBuilder.h"
#include "tools/vxres/VXResBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Widens byte by byte without decoding, so it is right for ASCII text alone; a UTF-8 path with
// other letters would come out as different characters.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Packs the colour to 5-6-5 and unpacks it again, so an expected value has lost the same low bits
// as a pixel read back from the 565 test display.
uint32_t Colour565(uint32_t r, uint32_t g, uint32_t b) {
    return CGfxDisplay565::ToColor(CGfxDisplay565::Pack8(r, g, b));
}

// The time comes first and counts from the start of the cycle in the unit of the frame durations,
// so {100, 8} is sound 8 at time 100.
struct Sound {
    uint32_t time, id;
};

// Gives a test a 565 display, a resource registry and an empty folder of its own. Members are
// destroyed in reverse order, so the display and the registry, declared first, outlive what is
// declared after them.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(display.result, 0);
        VXClientSetGfxContext(&display.context);
        ASSERT_EQ(registry.Init(), VX_OK);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        // The test's name is part of the path, so the remove_all below cannot take away the files
        // of another test running at the same time.
        root = fs::path(VX_BINARY_DIR) / "test-output" /
               (std::string("vx-anim-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files of an earlier run must go: several tests check that a file is absent, and a
        // leftover would make them fail.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        // The scope was given the registry's address, so it ends here while the registry still
        // exists.
        scope.reset();
        VXClientSetGfxContext(nullptr);
    }

    // An animation in memory: one drawn 16 x 16 frame a duration, anchors (10 + i, -5 - i).
    std::shared_ptr<VXLoadedAnimation> Build(const std::vector<uint32_t>& durations,
                                             const std::vector<Sound>& sounds = {}) {
        auto resource = std::make_unique<VXResourceAnimation>();
        EXPECT_EQ(resource->Init(), VX_OK);
        EXPECT_EQ(resource->CreateNew(), VX_OK);
        // All frames go under header 0, and the tests that use Build play that one sequence.
        VXScaHeader* header = resource->GetHeader(0);
        for (size_t i = 0; i < durations.size(); ++i) {
            auto* frame = resource->NewRecord<VXScaFrame>(resource->GetFileId());
            // The frame number goes into the drawing, so the pictures of one animation differ from
            // each other.
            std::vector<uint8_t> png = VXResDrawFigure(16, 16, 0x20C040, 3, uint32_t(i));
            frame->SetImage(png.data(), uint32_t(png.size()));
            frame->SetDuration(durations[i]);
            // The anchor tells which frame came back: frame 2 has (12, -7). The negative y also
            // shows whether the sign survives saving and loading.
            frame->SetAnchor(int16_t(10 + i), int16_t(-5 - int(i)));
            header->AddChild(frame);
            // The count is stored apart from the children, so it is raised here along with every
            // frame added.
            header->SetFrameCount(header->GetFrameCount() + 1);
        }
        // Sounds hang below the first child of sound channel 0, which is already there after
        // CreateNew.
        auto* info = VXFindResource<VXSoundInfo>(resource->FindSoundChannel(0)->GetFirstChild());
        for (const Sound& s : sounds) {
            auto* unit = resource->NewRecord<VXSoundUnit>(resource->GetFileId());
            unit->SetSoundId(s.id);
            unit->SetDelay(s.time);
            info->AddChild(unit);
        }
        // Tables are built at load: save the tree and load it back as a file would be.
        VXBufferFile buffer;
        // This root is the top record of the resource tree and hides the fixture's folder of the
        // same name.
        auto* root = VXFindResource<VXResourceObject>(resource->GetRootId());
        EXPECT_EQ(root->SaveSubtree(&buffer, root->GetId()), VX_OK);
        // The bytes are kept in the fixture, not in this function, so the memory opened below
        // stays valid after Build returns. A later push_back may move the inner vectors, but a
        // moved vector keeps its heap block, so earlier data pointers still hold.
        bytes.push_back(buffer.Data());
        auto loaded = std::make_unique<VXResourceAnimation>();
        EXPECT_EQ(loaded->Init(), VX_OK);
        VXFile memory;
        memory.OpenMemory(bytes.back().data(), uint32_t(bytes.back().size()), VXFILE_BINARY);
        EXPECT_EQ(loaded->Load(&memory), VX_OK);
        // The loaded resource is handed over here; from now on it lives as long as some channel,
        // cache or test holds the shared pointer.
        return VXLoadedAnimation::Create(std::move(loaded));
    }

    void Describe(const std::string& text) {
        // Output paths in the text are taken relative to the test's folder. A failed ASSERT leaves
        // this helper, not the test that called it.
        std::string error;
        ASSERT_TRUE(VXResBuild(text, root.string(), &error)) << error;
    }
    void Fixture(const std::string& args) {
        // The command goes through the shell. The script's path is quoted but args are passed as
        // they stand, so the paths put into them must contain no blanks.
        std::string command = "python3 '" VX_SOURCE_DIR "/tests/world/ani_fixture.py' " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string Path(const std::string& name) const { return (root / name).string(); }
    void Manager(VXSimulationAnimationResourceManager& manager) {
        ASSERT_EQ(manager.Init(), VX_OK);
        // The base path is handed over with its closing slash; the animation files are then found
        // below it under resource/ani.
        manager.SetBasePath((Wide(root.string()) + u"/").c_str());
    }

    GfxTestDisplay display{GFX_FORMAT_565, 64, 48};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    fs::path root;
    std::vector<std::vector<uint8_t>> bytes;
};

// One row of the table: what a fresh channel must report after a single Advance by elapsed.
struct AdvanceCase {
    std::vector<uint32_t> durations;
    std::vector<Sound> sounds;
    uint32_t elapsed;
    uint32_t frame, played;
    // Compared in this order, so events must come out by time; the stepping test below sorts them
    // instead.
    std::vector<uint32_t> events;
};

// One advance from a fresh binding: the frame whose span holds the time (a frame of duration
// 0 holds until the wrap), whole cycles counted, events of [0, elapsed) once each.
TEST_F(AnimationTest, AdvanceFromBindingLandsOnTheSpanHoldingTheTime) {
    // Animation a has a cycle of 150: frame 0 spans [0, 100) and frame 1, of duration 0, takes the
    // rest, so frame 2 is not reached. Animation b has a cycle of 200 with spans [0, 40), [40,
    // 100) and [100, 200).
    const std::vector<uint32_t> a = {100, 0, 50}, b = {40, 60, 100};
    const std::vector<Sound> sa = {{0, 7}, {100, 8}, {149, 9}}, sb = {{50, 1}, {150, 2}};
    // The end of a step is not part of it: at 149 the event at 149 is still to come, at 150 it is
    // reported and the cycle wraps to frame 0. 525 is three cycles of 150 and 75 over, giving
    // frame 0 and a count of 3, yet each event is reported once and not three times. 700 is three
    // cycles of 200 and 100 over, the first moment of frame 2.
    const AdvanceCase cases[] = {
        {a, sa, 0, 0, 0, {}},         {a, sa, 1, 0, 0, {7}},      {a, sa, 149, 1, 0, {7, 8}},
        {a, sa, 150, 0, 1, {7, 8, 9}}, {a, sa, 525, 0, 3, {7, 8, 9}}, {b, sb, 0, 0, 0, {}},
        {b, sb, 1, 0, 0, {}},         {b, sb, 39, 0, 0, {}},      {b, sb, 40, 1, 0, {}},
        {b, sb, 199, 2, 0, {1, 2}},   {b, sb, 200, 0, 1, {1, 2}}, {b, sb, 700, 2, 3, {1, 2}},
    };
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "durations " << c.durations[0] << "," << c.durations[1] << " elapsed "
                                          << c.elapsed);
        // A new channel for each case, so the time starts at 0 and the decode count belongs to
        // this one step.
        VXSimulationAnimation channel;
        ASSERT_EQ(channel.Init(), VX_OK);
        ASSERT_EQ(channel.Bind(5, Build(c.durations, c.sounds)), VX_OK);
        EXPECT_EQ(channel.GetMode(), 1u);
        VXSurfaceHolder *frame = nullptr, *mask = nullptr;
        int32_t x = 0, y = 0;
        const uint32_t* events = nullptr;
        // No animation here has a frame 99, so an index that Advance failed to write would show.
        uint32_t count = 0, index = 99;
        ASSERT_EQ(channel.Advance(c.elapsed, &frame, &mask, &x, &y, &events, &count, &index), VX_OK);
        EXPECT_EQ(index, c.frame);
        EXPECT_EQ(channel.GetPlayedCount(), c.played);
        EXPECT_EQ(channel.GetDecodeCount(), 1u); // only the frame shown is decoded
        // With a count of 0 the range is empty, which is valid even if the events pointer is null.
        EXPECT_EQ(std::vector<uint32_t>(events, events + count), c.events);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(frame->GetWidth(), 16);
        EXPECT_EQ(x, int32_t(10 + c.frame));
        EXPECT_EQ(y, -5 - int32_t(c.frame)); // anchors are signed
    }
}

// Steps one after another: events across the wrap, decodes only on a change of frame, and a
// second channel of the same animation sharing the decoded frames.
TEST_F(AnimationTest, StepsAcrossTheWrapDecodeOnlyChangedFrames) {
    // One animation is shared by both channels: the place in the cycle belongs to the channel, the
    // decoded frames to the animation.
    auto animation = Build({100, 0, 50}, {{0, 7}, {100, 8}, {149, 9}});
    VXSimulationAnimation channel, other;
    ASSERT_EQ(channel.Init(), VX_OK);
    ASSERT_EQ(other.Init(), VX_OK);
    channel.Bind(1, animation);
    other.Bind(2, animation);
    // The elapsed time is added to where the step before ended; played and decodes are running
    // totals.
    struct Step {
        uint32_t elapsed, frame, played, decodes;
        std::vector<uint32_t> events;
    };
    // The time in the cycle of 150 runs 0, 1, 149, 149, 0, 100, 10, 125. The step of 60 goes from
    // 100 over the wrap to 10 and so passes the events at 100, 149 and 0. The last step reaches 10
    // + 565 = 575, three more cycles and 125 over, so the played count goes from 2 to 5. Decodes
    // stop at 2 because both frames that can be shown are decoded by then.
    const Step steps[] = {
        {0, 0, 0, 1, {}},    {1, 0, 0, 1, {7}},    {148, 1, 0, 2, {8}},  {0, 1, 0, 2, {}},
        {1, 0, 1, 2, {9}},   {100, 1, 1, 2, {7}}, {60, 0, 2, 2, {7, 8, 9}}, {565, 1, 5, 2, {7, 8, 9}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "elapsed " << s.elapsed);
        const uint32_t* events = nullptr;
        uint32_t count = 0, index = 99;
        // Outputs the caller does not want may be null; the channel still moves on and still
        // decodes its frame.
        EXPECT_EQ(channel.Advance(s.elapsed, nullptr, nullptr, nullptr, nullptr, &events, &count, &index), VX_OK);
        EXPECT_EQ(index, s.frame);
        EXPECT_EQ(channel.GetPlayedCount(), s.played);
        EXPECT_EQ(channel.GetDecodeCount(), s.decodes);
        // Sorted on both sides: a step over the wrap meets 8 and 9 before 7, and this test leaves
        // that order open.
        std::vector<uint32_t> got(events, events + count), want = s.events;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    // The other channel finds both frames decoded already.
    VXSurfaceHolder* frame = nullptr;
    EXPECT_EQ(other.Advance(120, &frame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), VX_OK);
    EXPECT_EQ(other.GetFrameIndex(), 1u);
    // The second channel has advanced once and still reads 2, so the count is that of the shared
    // animation, not of the channel.
    EXPECT_EQ(other.GetDecodeCount(), 2u);
    EXPECT_EQ(frame, channel.GetFrameSurface());
}

// Peeking answers where a later time would land, with size and anchor, and must not move the
// channel's own time or frame.
TEST_F(AnimationTest, PeekLeavesTheChannelWhereItWas) {
    VXSimulationAnimation channel;
    ASSERT_EQ(channel.Init(), VX_OK);
    channel.Bind(1, Build({40, 60, 100}));
    channel.Advance(10, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    uint32_t index = 0;
    int32_t w = 0, h = 0, x = 0, y = 0;
    // The spans are [0, 40), [40, 100) and [100, 200), so this lands in frame 2, whose anchor x is
    // 10 + 2 = 12.
    EXPECT_EQ(channel.PeekFrame(100, &index, &w, &h, &x, &y), VX_OK);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(channel.GetFrameIndex(), 0u);
    EXPECT_EQ(channel.GetTimeInCycle(), 10u);
}

// Three ways to have nothing to play: no binding, a cycle of length 0, and no frames. All give the
// same not-found result rather than a failure of data.
TEST_F(AnimationTest, NothingToPlayIsNotFound) {
    VXSimulationAnimation channel;
    ASSERT_EQ(channel.Init(), VX_OK);
    VXSurfaceHolder* frame = reinterpret_cast<VXSurfaceHolder*>(1);
    EXPECT_EQ(channel.Advance(10, &frame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), VX_E_NOT_FOUND);
    // A time cannot be wrapped into a cycle of 0, so such an animation has to be refused before
    // any remainder is taken.
    channel.Bind(1, Build({0, 0})); // a cycle of 0
    EXPECT_EQ(channel.Advance(10, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), VX_E_NOT_FOUND);
    // Binding again replaces the animation before it; no Unbind is needed between.
    channel.Bind(1, Build({}));
    EXPECT_EQ(channel.Advance(10, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), VX_E_NOT_FOUND);
    // The extent needs a binding but no frames, so it succeeds here and fails after Unbind.
    EXPECT_EQ(channel.GetExtent(nullptr, nullptr), VX_OK);
    channel.Unbind();
    EXPECT_FALSE(channel.IsBound());
    EXPECT_EQ(channel.GetExtent(nullptr, nullptr), VX_E_NOT_FOUND);
}

// The mask is the frame's second buffer when it has one (its own colours), else the alpha of
// its picture.
TEST_F(AnimationTest, SecondBufferIsTheMask) {
    // Both pictures show the same figure, one red and one mid-grey, so a mask made from the second
    // differs from one made from the first's alpha.
    std::vector<uint8_t> picture = VXResDrawFigure(16, 16, 0xFF0000, 0, 0);
    std::vector<uint8_t> grey = VXResDrawFigure(16, 16, 0x808080, 0, 0);
    VXScaFrame frame;
    ASSERT_EQ(frame.Init(), VX_OK);
    frame.SetImage(picture.data(), uint32_t(picture.size()));
    VXSurfaceHolder *p = nullptr, *m = nullptr;
    ASSERT_EQ(VXMakeFrameSurfaces(&frame, &p, &m), VX_OK);
    uint32_t colour = 0;
    // (8, 12) lies inside the figure and (0, 0) outside it, so the two points show the opaque and
    // the clear end of the alpha.
    ASSERT_EQ(m->GetPixel(8, 12, &colour), GFX_OK);
    EXPECT_EQ(colour, Colour565(255, 255, 255)); // opaque figure
    ASSERT_EQ(m->GetPixel(0, 0, &colour), GFX_OK);
    EXPECT_EQ(colour, 0u); // clear ground
    ASSERT_EQ(p->GetPixel(8, 12, &colour), GFX_OK);
    EXPECT_EQ(colour, Colour565(255, 0, 0) );

    frame.SetSecond(grey.data(), uint32_t(grey.size()));
    ASSERT_EQ(VXMakeFrameSurfaces(&frame, &p, &m), VX_OK);
    ASSERT_EQ(m->GetPixel(8, 12, &colour), GFX_OK);
    // The figure is opaque, so the alpha would have given white here; grey proves that the second
    // buffer's own colours are used.
    EXPECT_EQ(colour, Colour565(0x80, 0x80, 0x80));

    const uint8_t junk[] = {1, 2, 3, 4};
    frame.SetSecond(junk, sizeof junk); // a mask that does not decode: nothing drawn
    EXPECT_EQ(VXMakeFrameSurfaces(&frame, &p, &m), VX_E_DATA);
    // The picture itself still decodes, and p and m hold surfaces from the call before. Both must
    // be set to null, so a caller never draws a picture without its mask or an old pair.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(VXMakeFrameSurfaces(nullptr, &p, &m), VX_E_NOT_FOUND);
}

// ---- the cache ----

TEST_F(AnimationTest, RefusedActionsAndDirectionsOpenNoFile) {
    VXSimulationAnimationResourceManager manager;
    Manager(manager);
    std::shared_ptr<VXLoadedAnimation> animation;
    std::shared_ptr<const VXSimulationComposite> record;
    // Valid actions are 0 to 15 and directions 0 to 7. Each pair breaks one bound, by a single
    // step or, with INT32_MIN, by as much as the type allows.
    const int32_t pairs[][2] = {{16, 0}, {-1, 0}, {0, 8}, {0, -1}, {INT32_MIN, 3}};
    for (auto [action, direction] : pairs) {
        EXPECT_EQ(manager.GetAnimation(1, action, direction, 0, &animation), VX_E_NOT_FOUND);
        EXPECT_EQ(manager.GetComposite(1, action, direction, &record), VX_E_NOT_FOUND);
    }
    // The range is checked before a file name is made or opened, so ten refused calls leave the
    // count at 0.
    EXPECT_EQ(manager.GetFileOpenCount(), 0u);
    EXPECT_EQ(manager.GetAnimation(1, 0, 0, 0, &animation), VX_E_FILE); // a missing file
    // The count is of attempts: an open that finds no file is counted too.
    EXPECT_EQ(manager.GetFileOpenCount(), 1u);
}

// The three sets have 2, 3 and 1 frames a direction, so the frame count tells which file an
// animation was loaded from.
TEST_F(AnimationTest, SetsLoadByDirectionActionAndVariant) {
    Describe("aniset resource/ani 1 16 24 ff0000 frames=2 actions=0,2\n"
             "aniset resource/ani 1 16 24 00ff00 frames=3 actions=2 variant=3\n"
             "aniset resource/ani 1048577 16 24 0000ff frames=1 actions=0\n");
    VXSimulationAnimationResourceManager manager;
    Manager(manager);
    std::shared_ptr<VXLoadedAnimation> a, b, c, d;
    ASSERT_EQ(manager.GetAnimation(1, 2, 5, 0, &a), VX_OK);
    ASSERT_EQ(manager.GetAnimation(1, 2, 5, 3, &b), VX_OK);
    ASSERT_EQ(manager.GetAnimation(1048577, 0, 0, 0, &c), VX_OK); // the old 32-bit key of (1, 0, 0)
    ASSERT_EQ(manager.GetAnimation(1, 0, 0, 0, &d), VX_OK);
    EXPECT_EQ(a->GetFrameCount(), 2u);
    EXPECT_EQ(b->GetFrameCount(), 3u);
    EXPECT_EQ(c->GetFrameCount(), 1u);
    // The two ids lie 2^20 apart and otherwise ask for the same pose. Different pointers show that
    // the cache's key keeps the whole id.
    EXPECT_NE(c, d);
    EXPECT_EQ(manager.GetAnimation(1, 1, 0, 0, &d), VX_E_FILE); // no file for action 1
    std::shared_ptr<VXLoadedAnimation> again;
    // The same pose asked again must give the same object and leave the open count alone.
    uint32_t opens = manager.GetFileOpenCount();
    ASSERT_EQ(manager.GetAnimation(1, 2, 5, 0, &again), VX_OK);
    EXPECT_EQ(again, a);
    EXPECT_EQ(manager.GetFileOpenCount(), opens);

    // Direction 5's frames: the figure with its mark toward down-left, anchor (w / 2, h),
    // extent (0, -h).
    VXSimulationAnimation channel;
    ASSERT_EQ(channel.Init(), VX_OK);
    channel.Bind(9, a);
    VXSurfaceHolder* frame = nullptr;
    int32_t x = 0, y = 0;
    ASSERT_EQ(channel.Advance(150, &frame, nullptr, &x, &y, nullptr, nullptr, nullptr), VX_OK);
    EXPECT_EQ(channel.GetFrameIndex(), 1u);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 24);
    int32_t ex = 1, ey = 1;
    ASSERT_EQ(channel.GetExtent(&ex, &ey), VX_OK);
    EXPECT_EQ(ex, 0);
    EXPECT_EQ(ey, -24);
    uint32_t colour = 0;
    int32_t mx = 0, my = 0, dx = 0, dy = 0;
    // The mark's place depends on the direction, so white at this point shows that direction 5 was
    // read and not a neighbour.
    VXResFigureMark(16, 24, 5, &mx, &my);
    ASSERT_EQ(frame->GetPixel(mx + 1, my + 1, &colour), GFX_OK);
    EXPECT_EQ(colour, Colour565(255, 255, 255));
    // The second dot, index 1, is missing in frame 0, so a black pixel here proves that frame 1
    // was drawn.
    VXResFigureDot(16, 24, 1, &dx, &dy); // frame 1 has two dots
    ASSERT_EQ(frame->GetPixel(dx, dy, &colour), GFX_OK);
    EXPECT_EQ(colour, 0u);
    // A point of the body: red belongs to the plain set, while variant 3 of the same action is
    // green.
    ASSERT_EQ(frame->GetPixel(8, 3, &colour), GFX_OK);
    EXPECT_EQ(colour, Colour565(255, 0, 0));
}

// Follows one animation through the cache's life: eviction at the limit of 256, purges that lower
// the limit, and the use of what others still hold.
TEST_F(AnimationTest, EvictionAndPurgeDropOnlyTheCachesHold) {
    Describe("aniset resource/ani 1 8 8 ff0000 frames=2\naniset resource/ani 2 8 8 00ff00 frames=2\n"
             "aniset resource/ani 3 8 8 0000ff frames=2 actions=0\n");
    VXSimulationAnimationResourceManager manager;
    Manager(manager);
    std::shared_ptr<VXLoadedAnimation> first, any;
    ASSERT_EQ(manager.GetAnimation(1, 0, 0, 0, &first), VX_OK);
    VXSimulationAnimation channel;
    ASSERT_EQ(channel.Init(), VX_OK);
    channel.Bind(1, first);
    // The weak pointer tells whether the animation still lives without keeping it alive.
    std::weak_ptr<VXLoadedAnimation> watch = first;
    // With this hold gone, the cache and the channel are the ones left that keep it.
    first.reset();
    // 255 more, the first asked again meanwhile (a hit does not renew its age).
    for (uint32_t n = 1; n < 256; ++n) {
        // n counts through the poses: 128 to a set, 8 directions to an action. n = 200 is set 2,
        // action 9, direction 0. With n = 0 loaded above, 1 to 255 fill the cache to exactly 256.
        ASSERT_EQ(manager.GetAnimation(1 + n / 128, int32_t(n % 128 / 8), int32_t(n % 8), 0, &any), VX_OK);
        if (n == 200) {
            ASSERT_EQ(manager.GetAnimation(1, 0, 0, 0, &any), VX_OK);
        }
    }
    EXPECT_EQ(manager.GetAnimationCount(), 256u);
    uint32_t opens = manager.GetFileOpenCount();
    ASSERT_EQ(manager.GetAnimation(3, 0, 0, 0, &any), VX_OK); // the 257th
    EXPECT_EQ(manager.GetAnimationCount(), 256u);
    EXPECT_FALSE(watch.expired()); // the channel still holds it
    ASSERT_EQ(manager.GetAnimation(1, 0, 0, 0, &any), VX_OK);
    // One open is for set 3 and one for reading (1, 0, 0) again. Had the hit at n = 200 renewed
    // its age, it would still be cached and there would be one.
    EXPECT_EQ(manager.GetFileOpenCount(), opens + 2); // evicted, so read again
    // The reloaded animation is a new object; the channel goes on with the old one.
    EXPECT_NE(any, watch.lock());
    // The channel plays on through eviction and purges.
    for (uint32_t want : {128u, 64u, 32u, 16u, 16u}) {
        // A purge empties the cache and halves the limit, but not below 16: 256, 128, 64, 32, 16,
        // and then 16 again.
        manager.Purge();
        EXPECT_EQ(manager.GetLimit(), want);
        EXPECT_EQ(manager.GetAnimationCount(), 0u);
        VXSurfaceHolder* frame = nullptr;
        EXPECT_EQ(channel.Advance(100, &frame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), VX_OK);
        // The surface comes from the animation the channel holds, so it stays usable although the
        // cache has let everything go.
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetWidth(), 8);
    }
    any.reset();
    // The cache is empty and any held the reloaded copy, so this gives up the last hold on the
    // first animation.
    channel.Unbind();
    EXPECT_TRUE(watch.expired());
    // Under the limit of 16, after a long run of loads, exactly the last 16 are still cached.
    for (uint32_t n = 0; n < 100; ++n)
        ASSERT_EQ(manager.GetAnimation(1 + n / 128, int32_t(n % 128 / 8), int32_t(n % 8), 0, &any), VX_OK);
    EXPECT_EQ(manager.GetAnimationCount(), 16u);
    opens = manager.GetFileOpenCount();
    // The last 16 of the loads 0 to 99 are 84 to 99. They are all hits, so checking them loads
    // nothing and evicts nothing.
    for (uint32_t n = 99; n >= 84; --n)
        ASSERT_EQ(manager.GetAnimation(1 + n / 128, int32_t(n % 128 / 8), int32_t(n % 8), 0, &any), VX_OK);
    EXPECT_EQ(manager.GetFileOpenCount(), opens);
    // 83 is the newest that had to go: action 10, direction 3. It is asked last because loading it
    // evicts another.
    ASSERT_EQ(manager.GetAnimation(1, int32_t(83 / 8), int32_t(83 % 8), 0, &any), VX_OK);
    EXPECT_EQ(manager.GetFileOpenCount(), opens + 1);
}

// Damaged tables are file errors, and the file is named once with its reason.
TEST_F(AnimationTest, DamagedTablesAreFileErrorsNamedOnce) {
    // Direction 3 alone carries sound 12, which later tells its block from that of direction 0.
    // The s16 line writes one record for every action and direction.
    Describe("s15 good.s15\n  direction 0\n  figure 8 8 ff0000 100\n  direction 3\n  figure 8 8 ff0000 100\n"
             "  sound 12 0\nend\n"
             "s16 good.s16\n  record * * 1 1:100\nend\n");
    // The fixture reads the builder's files from the layout, and wraps their blocks again.
    Fixture("blocks " + Path("good.s15") + " s15 " + Path("b15"));
    Fixture("blocks " + Path("good.s16") + " s16 " + Path("b16"));
    ASSERT_TRUE(fs::exists(root / "b15" / "0.blk"));
    ASSERT_TRUE(fs::exists(root / "b15" / "3.blk"));
    // A direction without frames has an empty block, and the fixture writes no file for it.
    EXPECT_FALSE(fs::exists(root / "b15" / "1.blk"));
    // A record's block is action x 8 + direction, so the last of the 128 is 15 x 8 + 7 = 127.
    ASSERT_TRUE(fs::exists(root / "b16" / "127.blk"));
    // Each file is named once a path, so each damage is put in an installation of its own.
    auto put15 = [&](const std::string& name, const fs::path& base) {
        fs::create_directories(base / "resource" / "ani" / "00007");
        // Set 7 and action 0 are looked up under this name, five digits for the set and two for
        // the action.
        fs::copy_file(root / name, base / "resource" / "ani" / "00007" / "00007-00.s15",
                      fs::copy_options::overwrite_existing);
    };
    auto put16 = [&](const std::string& name, const fs::path& base) {
        fs::create_directories(base / "resource" / "ani");
        fs::copy_file(root / name, base / "resource" / "ani" / "00007.s16", fs::copy_options::overwrite_existing);
    };
    const std::string log = Path("debug.txt");
    VXClientSetFileProblemLog("test: ", log);
    std::string expected;
    // The blocks move to other places in the table, 3 to 6 and 0 to 7, so the loads below must go
    // by the table and not by where the builder had put them.
    Fixture("wrap s15 " + Path("w.s15") + " 6=" + Path("b15/3.blk") + " 7=" + Path("b15/0.blk"));
    Fixture("wrap s16 " + Path("w.s16") + " 0=" + Path("b16/5.blk") + " 127=" + Path("b16/127.blk"));
    {
        VXSimulationAnimationResourceManager manager;
        Manager(manager);
        put15("w.s15", root);
        put16("w.s16", root);
        std::shared_ptr<VXLoadedAnimation> animation;
        ASSERT_EQ(manager.GetAnimation(7, 0, 6, 0, &animation), VX_OK);
        ASSERT_EQ(animation->GetEvents().size(), 1u);
        // Sound 12 belongs to the builder's direction 3, so direction 6 really read the block
        // wrapped there.
        EXPECT_EQ(animation->GetEvents()[0].soundId, 12u);
        EXPECT_EQ(manager.GetAnimation(7, 0, 7, 0, &animation), VX_OK);
        EXPECT_EQ(manager.GetAnimation(7, 0, 0, 0, &animation), VX_E_FILE); // empty block
        std::shared_ptr<const VXSimulationComposite> record;
        ASSERT_EQ(manager.GetComposite(7, 0, 0, &record), VX_OK);
        EXPECT_EQ(record->frameChannel, 1u);
        ASSERT_EQ(record->parts.size(), 1u);
        EXPECT_EQ(record->parts[0].slot, 1u);
        EXPECT_EQ(record->parts[0].base, 100u);
        // Action 15, direction 7 is block 127, the last of the table, and it is filled; block 1 in
        // the next line is empty.
        EXPECT_EQ(manager.GetComposite(7, 15, 7, &record), VX_OK);
        EXPECT_EQ(manager.GetComposite(7, 0, 1, &record), VX_E_FILE);
    }
    // The good file's empty block is no damage, and nothing above is named.
    struct Damage {
        const char* mode;
        int index;                       // s15 direction (the s16 block is 0)
        const char *reason15, *reason16; // as the player is told them
    };
    // Both kinds of file share these texts, as both open with a table of block ends.
    const char* const pastEnd = "a block runs past its end (cut short)";
    const char* const cutTable = "it ends inside its table of blocks (cut short)";
    const Damage damages[] = {
        {"cut-table", 0, cutTable, cutTable},
        {"past-end", 6, pastEnd, pastEnd},
        {"wrap", 6, pastEnd, pastEnd},
        // Block 0 starts at offset 0: one that ends a byte before it ends at 2^32 - 1.
        {"reversed", 6, "its table of blocks is out of order", pastEnd},
        {"cut-block", 6, pastEnd, pastEnd},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.mode);
        // Every damage starts from the good wrapped file, so one case does not build on another.
        Fixture(std::string("damage ") + Path("w.s15") + " s15 " + Path("d.s15") + " " + d.mode + " " +
                std::to_string(d.index));
        Fixture(std::string("damage ") + Path("w.s16") + " s16 " + Path("d.s16") + " " + d.mode + " 0");
        const fs::path base = root / d.mode;
        put15("d.s15", base);
        put16("d.s16", base);
        VXSimulationAnimationResourceManager manager;
        ASSERT_EQ(manager.Init(), VX_OK);
        manager.SetBasePath((Wide(base.string()) + u"/").c_str());
        // Twice each, as a performer asks every frame.
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<VXLoadedAnimation> animation;
            std::shared_ptr<const VXSimulationComposite> record;
            // The result is the same both times, though the second ask must add nothing to the
            // log.
            EXPECT_EQ(manager.GetAnimation(7, 0, 6, 0, &animation), VX_E_FILE);
            EXPECT_EQ(manager.GetComposite(7, 0, 0, &record), VX_E_FILE);
        }
        // Added once a case, outside the loop of two asks, with the s15 line first because that
        // file is asked for first.
        expected += "test: damaged animation " + (base / "resource/ani/00007/00007-00.s15").string() + ": " +
                    d.reason15 + "; that pose is not drawn\n";
        expected += "test: damaged animation " + (base / "resource/ani/00007.s16").string() + ": " + d.reason16 +
                    "; the figure is not drawn in that pose\n";
    }
    // Logging is switched off again before the file is read, so later problems do not land in it.
    VXClientSetFileProblemLog("", "");
    std::ifstream in(log, std::ios::binary);
    // The whole log is compared, so a line about the good files or a second line for one path
    // would fail the test.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), expected);
}

TEST_F(AnimationTest, CompositeRecordsKeepTenPartsAndAFrameChannelBelowEight) {
    // Twelve parts, two more than a record keeps: slots 1 to 12 with bases 1000 to 12000. The
    // tenth, slot 10 with base 10000, must be the last one left.
    std::string parts;
    for (int i = 0; i < 12; ++i)
        parts += " " + std::to_string(i + 1) + ":" + std::to_string(1000 * (i + 1));
    Describe("s16 resource/ani/00042.s16\n  record 3 4 9" + parts + "\n  record 0 * 7 2:50\nend\n");
    VXSimulationAnimationResourceManager manager;
    Manager(manager);
    std::shared_ptr<const VXSimulationComposite> record, again;
    ASSERT_EQ(manager.GetComposite(42, 3, 4, &record), VX_OK);
    EXPECT_EQ(record->frameChannel, 0u); // 9 is not below 8
    ASSERT_EQ(record->parts.size(), 10u);
    EXPECT_EQ(record->parts[9].slot, 10u);
    EXPECT_EQ(record->parts[9].base, 10000u);
    // The star in the second record stands for every direction, so direction 6 finds it.
    ASSERT_EQ(manager.GetComposite(42, 0, 6, &again), VX_OK);
    EXPECT_EQ(again->frameChannel, 7u);
    // Action 3 has a record for direction 4 alone; its neighbour is an empty block and so a file
    // error.
    EXPECT_EQ(manager.GetComposite(42, 3, 3, &again), VX_E_FILE);
    manager.ReleaseAll();
    EXPECT_EQ(manager.GetCompositeCount(), 0u);
    EXPECT_EQ(record->parts.size(), 10u); // the caller's hold outlives the cache's
}

} // namespace

namespace {

// A frame whose picture does not decode: reported, drawn as nothing, and not decoded again on
// every step.
TEST_F(AnimationTest, UndecodableFrameIsTriedOnce) {
    auto resource = std::make_unique<VXResourceAnimation>();
    ASSERT_EQ(resource->Init(), VX_OK);
    ASSERT_EQ(resource->CreateNew(), VX_OK);
    auto* frame = resource->NewRecord<VXScaFrame>(resource->GetFileId());
    const uint8_t junk[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // The bytes are stored unread, so saving and loading succeed and the failure first appears
    // when Advance decodes the frame.
    frame->SetImage(junk, sizeof junk);
    frame->SetDuration(100);
    resource->GetHeader(0)->AddChild(frame);
    resource->GetHeader(0)->SetFrameCount(1);
    VXBufferFile buffer;
    auto* top = VXFindResource<VXResourceObject>(resource->GetRootId());
    ASSERT_EQ(top->SaveSubtree(&buffer, top->GetId()), VX_OK);
    auto loaded = std::make_unique<VXResourceAnimation>();
    ASSERT_EQ(loaded->Init(), VX_OK);
    VXFile memory;
    // The buffer is declared before the channel and so is destroyed after it; the memory stays
    // valid for the whole test.
    memory.OpenMemory(buffer.Data().data(), uint32_t(buffer.Data().size()), VXFILE_BINARY);
    ASSERT_EQ(loaded->Load(&memory), VX_OK);
    VXSimulationAnimation channel;
    ASSERT_EQ(channel.Init(), VX_OK);
    channel.Bind(1, VXLoadedAnimation::Create(std::move(loaded)));
    // The times are 0, 30 and 130 in a cycle of 100, so the last step wraps once. Time runs on
    // although nothing can be drawn.
    for (uint32_t step : {0u, 30u, 100u}) {
        // Starts as a non-null value that is never followed, so the null below must have been
        // written by Advance.
        VXSurfaceHolder* picture = reinterpret_cast<VXSurfaceHolder*>(1);
        EXPECT_EQ(channel.Advance(step, &picture, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), VX_E_DATA);
        EXPECT_EQ(picture, nullptr);
    }
    EXPECT_EQ(channel.GetPlayedCount(), 1u);
    // Three steps and one decode: the failure is remembered with the frame.
    EXPECT_EQ(channel.GetDecodeCount(), 1u);
}

// Lines of the builder's animation blocks that it refuses, with the line number.
TEST_F(AnimationTest, BuilderRefusesBadAnimationLines) {
    // Among the lines without a note, action 16 is one past the last, a single bad action spoils
    // the list 3,16, colour=1 is no known option, and the last line lacks its colour.
    const char* const bad[] = {
        "s15 x.s15\n  figure 8 8 ff0000 100\nend\n",        // a frame before any direction
        "s15 x.s15\n  direction 8\nend\n",                   // no such direction
        "s15 x.s15\n  direction 0\n  figure 8 8 red 100\nend\n",
        "s15 x.s15\n  direction 0\n  figure 0 8 ff0000 100\nend\n",
        "s15 x.s15\n  direction 0\n",                        // no end
        "s16 x.s16\n  record 16 0 0\nend\n",
        "s16 x.s16\n  record 0 0 0 5\nend\n",                 // a part without slot:base
        "aniset out 1 8 8 ff0000 frames=0\n",
        "aniset out 1 8 8 ff0000 actions=3,16\n",
        "aniset out 1 8 8 ff0000 colour=1\n",
        "aniset out 1 8 8\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(VXResBuild(text, root.string(), &error));
        // A search limited to position 0 tests that the message begins with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    // A refused text must leave no output, not even for the parts before the bad one, such as
    // action 3 of the list 3,16.
    EXPECT_FALSE(fs::exists(root / "x.s15"));
    EXPECT_FALSE(fs::exists(root / "out"));
}

} // namespace
