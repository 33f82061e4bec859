/*
 * Tests the two animation controls: which frame they choose for a given time, when they stop, and
 * what they hand to the sound service. The fixture builds small animations with the resource tool,
 * and a fake source serves them by id and variant. Update is called with explicit times measured
 * from the current tick, and an overridden DrawFrame notes the chosen frame, so timing is checked
 * without any surface.
 */
#include "resources/VXClientServices.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXScaCtrl.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/resources/ResourceTestSupport.h"

#include <map>

namespace {

// Loads animations by number from files the test built, and records what it is asked.
class FakeSource : public VXAnimationSource {
public:
    ~FakeSource() override {
        // The source owns the animations it hands out and deletes them here, so a control must not
        // use one after the source is gone.
        for (auto& [key, animation] : loaded)
            delete animation;
    }
    // Opens the file on the first request and returns the same object afterwards. The output is
    // cleared first, so a failure leaves null, and a failed open is not cached, so a later request
    // tries again.
    VXResult GetAnimation(uint32_t id, VXResourceAnimation** animation, int32_t variant) override {
        *animation = nullptr;
        auto key = std::make_pair(id, variant);
        if (loaded.count(key)) {
            *animation = loaded[key];
            return VX_OK;
        }
        auto file = files.find(key);
        if (file == files.end())
            return VX_E_FILE;
        auto* a = new VXResourceAnimation;
        a->Init();
        if (a->OpenFile(Wide(file->second).c_str()) != VX_OK) {
            delete a;
            return VX_E_FILE;
        }
        loaded[key] = a;
        *animation = a;
        return VX_OK;
    }
    VXSurfaceHolder* CreateSurfaceHolderFromMemory(const void*, uint32_t, uint32_t) override { return nullptr; }

    std::map<std::pair<uint32_t, int32_t>, std::string> files;
    std::map<std::pair<uint32_t, int32_t>, VXResourceAnimation*> loaded;
};

struct RecordingSound : VXSoundService {
    struct Call {
        uint32_t id, music, delay, volume, loop;
    };
    VXResult PlaySound(uint32_t id, uint32_t music, uint32_t* handle, uint32_t delay, uint32_t volume,
                       uint32_t loop) override {
        calls.push_back({id, music, delay, volume, loop});
        *handle = 1;
        return VX_OK;
    }
    std::vector<Call> calls;
};

// Replaces only the drawing step of either control, so the base class still does the real work of
// choosing frames and counting periods.
template <class Base> class Recording : public Base {
public:
    void DrawFrame(VXSurfaceHolder*, uint32_t frame) override { drawn.push_back(frame); }
    std::vector<uint32_t> drawn;
};

class ScaCtrlTest : public ResourceTest {
protected:
    void SetUp() override {
        // The base set-up comes first because loading an animation needs an installed registry.
        ResourceTest::SetUp();
        folder = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteBytes(folder + "/empty.png", {});
        std::string red = Fixture("red.png"), blue = Fixture("blue.png");
        // Three frames of 100 ms give a period of 300 ms. The anchors differ in value and sign, so
        // a mixed-up frame or axis shows, and the second sound is delayed to 250 ms.
        ASSERT_EQ(RunVxres(folder, "three.txt",
                           "animation three.s01\n  frame " + red + " 100 1 2\n  frame " + blue + " 100 -3 4\n  frame " +
                               red + " 100 5 -6\n  sound 12 0\n  sound 13 250\nend\n"),
                  0);
        // The middle frame has a picture file of zero bytes but a delay and anchor of its own, so
        // its values would show up if it were not left out.
        ASSERT_EQ(RunVxres(folder, "gap.txt",
                           "animation gap.s01\n  frame " + red + " 50 1 1\n  frame " + folder +
                               "/empty.png 70 9 9\n  frame " + blue + " 30 -2 -2\nend\n"),
                  0);
        ASSERT_EQ(RunVxres(folder, "one.txt", "animation one.s01\n  frame " + red + " 80 0 0\nend\n"), 0);
        source.files[{1, -1}] = folder + "/three.s01";
        source.files[{2, 0}] = folder + "/gap.s01";
        source.files[{3, -1}] = folder + "/one.s01";
        VXClientSetSoundService(&sound);
    }
    void TearDown() override {
        // The service is a member of this fixture, so the installed pointer is cleared before the
        // member is destroyed.
        VXClientSetSoundService(nullptr);
        ResourceTest::TearDown();
    }

    std::string folder;
    FakeSource source;
    RecordingSound sound;
};

} // namespace

TEST(ScaFrameAtTime, NearestStartWins) {
    std::vector<uint32_t> d = {100, 100, 100};
    // The frames start at 0, 100 and 200. Time 140 is nearer to 100 and gives frame 1, while the
    // tie at 150 goes to the later frame. Nothing wraps: 290 and 5000 both stay on the last frame.
    struct Case {
        uint32_t t, frame;
    } cases[] = {{0, 0}, {40, 0}, {60, 1}, {150, 2}, {140, 1}, {160, 2}, {260, 2}, {290, 2}, {5000, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaFrameAtTime(d, c.t), c.frame) << c.t;
    EXPECT_EQ(ScaFrameAtTime({}, 50), 0u);
    EXPECT_EQ(ScaFrameAtTime({100}, 99999), 0u);
}

TEST_F(ScaCtrlTest, LoadBuildsTheTableAndStartsTheSoundCues) {
    Recording<VXScaCtrl> ctrl;
    EXPECT_EQ(ctrl.Load(1, -1), VX_E_FILE); // no source
    ctrl.SetSource(&source);
    // The source knows no animation 77 and answers VX_E_FILE, which the control reports as
    // VX_E_BAD_ARG.
    EXPECT_EQ(ctrl.Load(77, -1), VX_E_BAD_ARG);
    ASSERT_EQ(ctrl.Init(), VX_OK);
    ASSERT_EQ(ctrl.Load(1, -1), VX_OK);
    EXPECT_EQ(ctrl.GetTotalDuration(), 300u);
    ASSERT_EQ(ctrl.GetTable().size(), 3u);
    EXPECT_EQ(ctrl.GetTable()[1].anchorX, -3);
    EXPECT_EQ(ctrl.GetTable()[2].anchorY, -6);
    // The cues arrive during Load, before any Play, and the delay is passed on to the service
    // instead of being waited for.
    ASSERT_EQ(sound.calls.size(), 2u);
    EXPECT_EQ(sound.calls[1].id, 13u);
    EXPECT_EQ(sound.calls[1].delay, 250u);
    EXPECT_EQ(sound.calls[1].volume, 4096u);
    EXPECT_EQ(sound.calls[1].music + sound.calls[1].loop, 0u);
    // Reloading recomputes from zero.
    ASSERT_EQ(ctrl.Load(1, -1), VX_OK);
    // A total that was carried over from the first load would be 600 here.
    EXPECT_EQ(ctrl.GetTotalDuration(), 300u);
}

TEST_F(ScaCtrlTest, ZeroByteFramesAreLeftOutButKeepTheirIndex) {
    VXScaCtrl ctrl;
    ctrl.SetSource(&source);
    ASSERT_EQ(ctrl.Load(2, 0), VX_OK);
    // Only 50 and 30 are added; the 70 ms of the empty frame do not count.
    EXPECT_EQ(ctrl.GetTotalDuration(), 80u);
    ASSERT_EQ(ctrl.GetTable().size(), 2u);
    EXPECT_EQ(ctrl.GetTable()[1].frame, 2u); // the picture after the gap, with its own anchor
    EXPECT_EQ(ctrl.GetTable()[1].anchorX, -2);
}

TEST_F(ScaCtrlTest, PlayCountsPeriodsAndStopsDrawing) {
    Recording<VXScaCtrl> ctrl;
    ctrl.SetSource(&source);
    ASSERT_EQ(ctrl.Load(1, -1), VX_OK);
    uint32_t t0 = platform::TickCount();

    ctrl.Play(0); // never draws
    ctrl.Update(nullptr, t0 + 10);
    EXPECT_TRUE(ctrl.drawn.empty());
    EXPECT_FALSE(ctrl.IsPlaying());

    ctrl.Play(1);
    // Time 60 is nearer to the start at 100 than to 0, so frame 1 is drawn, and 260 is past the
    // last start, so frame 2 is.
    ctrl.Update(nullptr, t0 + 60);
    ctrl.Update(nullptr, t0 + 260);
    EXPECT_EQ(ctrl.drawn, (std::vector<uint32_t>{1, 2}));
    // 3.5 periods after the start: the start moves by three periods and one period counts.
    ctrl.Update(nullptr, t0 + 1050);
    EXPECT_EQ(ctrl.GetStartTime(), t0 + 900);
    EXPECT_EQ(ctrl.GetPlayCounter(), 1);
    EXPECT_EQ(ctrl.drawn.size(), 2u); // the counter reached the limit: no more drawing

    ctrl.drawn.clear();
    ctrl.Play(-1); // without end
    // Times 0 to 4930 in steps of 170 make 30 updates, and each draws once. Sixteen periods pass
    // on the way, yet the counter stays negative and so never reaches a limit.
    for (uint32_t t = 0; t < 5000; t += 170)
        ctrl.Update(nullptr, t0 + t);
    EXPECT_EQ(ctrl.drawn.size(), 30u);
    EXPECT_LT(ctrl.GetPlayCounter(), 0);
}

TEST_F(ScaCtrlTest, DefaultLimitDrawsTwoPeriodsWithoutPlay) {
    Recording<VXScaCtrl> ctrl;
    ctrl.SetSource(&source);
    ASSERT_EQ(ctrl.Load(3, -1), VX_OK); // one frame of 80 ms; Play never called: start time 0
    uint32_t t0 = platform::TickCount();
    ctrl.Update(nullptr, t0);      // long past the first period: one counted, still drawing
    EXPECT_EQ(ctrl.GetPlayCounter(), 1);
    // The start has moved by whole periods of 80, so t0 + 40 is in the same period only while t0
    // modulo 80 is below 40. These steps therefore depend on the tick value.
    ctrl.Update(nullptr, t0 + 40); // inside the period: draws
    ctrl.Update(nullptr, t0 + 100); // the second period counted: the limit of 2 is reached
    EXPECT_EQ(ctrl.drawn, (std::vector<uint32_t>{0, 0}));
    EXPECT_FALSE(ctrl.IsPlaying());
    for (uint32_t t = 200; t < 2000; t += 90)
        ctrl.Update(nullptr, t0 + t);
    EXPECT_EQ(ctrl.drawn.size(), 2u);
}

TEST_F(ScaCtrlTest, BufferControlReadsTimingsFromTheAnimation) {
    Recording<VXScaBufferCtrl> ctrl;
    EXPECT_EQ(ctrl.Load(1, -1), VX_E_FILE);
    ctrl.SetSource(&source);
    ASSERT_EQ(ctrl.Init(), VX_OK);
    ASSERT_EQ(ctrl.Load(1, -1), VX_OK);
    EXPECT_EQ(ctrl.GetFrameCount(), 3u);
    uint32_t t0 = platform::TickCount();
    ctrl.Play(1);
    // Time 160 is nearer to the start at 200 than to 100, so frame 2 is drawn.
    ctrl.Update(nullptr, t0 + 160);
    ctrl.Update(nullptr, t0 + 400); // a period completed: counter 1 = limit
    EXPECT_EQ(ctrl.drawn, (std::vector<uint32_t>{2}));
    // A frame without picture bytes is never drawn, and a real draw needs no surfaces to exist.
    VXScaBufferCtrl plain;
    plain.SetSource(&source);
    ASSERT_EQ(plain.Load(2, 0), VX_OK);
    plain.Play(-1);
    // Frame 1 is the empty picture and frame 7 does not exist. Nothing is compared here; the calls
    // only have to return with no target surface.
    plain.DrawFrame(nullptr, 1);
    plain.DrawFrame(nullptr, 7);
    plain.Update(nullptr, t0 + 10);
}
