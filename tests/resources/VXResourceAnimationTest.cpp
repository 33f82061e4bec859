/*
 * Builds animation files from text descriptions with the resource tool, or record by record in
 * memory, and checks that VXResourceAnimation loads, looks up, reloads, releases and reports on
 * them correctly. The built file walk.s01 runs through most tests: RunVxres writes it into the
 * test's own folder, OpenFile reads it, and the getters are compared with the description and the
 * fixture pictures. Index lookups such as GetFrame are also set against tree searches such as
 * FindFrame. Object and file id counts in the fixture's registry show whether each load, reload or
 * release leaves the right things behind.
 */
#include "gfx/CGfxImageCodec.h"
#include "resources/VXClientServices.h"
#include "resources/VXResourceAnimation.h"
#include "tests/resources/ResourceTestSupport.h"

#include <cstdio>

namespace {

// A frame line gives the picture, duration, x and y anchor and optionally a second file; a sound
// line gives the sound and its delay. "channel" starts the second picture channel and "sounds" the
// second sound channel, which makes 2 + 1 frames and 2 + 1 sound units. The tests below check
// these very numbers, so a change here has to be carried over to them.
const std::string kTwoChannels = R"(# two channels of PNG frames and two sound channels
animation walk.s01
  extent 40 60
  frame )" + Fixture("red.png") + R"( 100 -3 7
  frame )" + Fixture("blue.png") + R"( 150 4 -9 second.bin
  channel
  extent 8 9
  frame )" + Fixture("blue.png") + R"( 70 0 0
  sound 12 0
  sound 13 250
  sounds
  sound 99 40
end
)";

class VXResourceAnimationTest : public ResourceTest {
protected:
    void SetUp() override {
        // The base set-up runs first. The folder is named after the running test, so tests do not
        // overwrite each other's files, and second.bin must exist before any test builds
        // kTwoChannels, which names it by its bare file name.
        ResourceTest::SetUp();
        folder = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteBytes(folder + "/second.bin", {9, 8, 7});
    }

    std::u16string Path(const std::string& name) const { return Wide(folder + "/" + name); }

    std::string folder;
};

// Compares two loads of one file. The ASSERT lines leave only this function, not the calling test;
// here they keep the loops from using a null frame or comparing pictures of different length.
void ExpectSameAnimation(const VXResourceAnimation& a, const VXResourceAnimation& b) {
    ASSERT_EQ(a.GetChannelCount(), b.GetChannelCount());
    ASSERT_EQ(a.GetSoundChannelCount(), b.GetSoundChannelCount());
    for (uint32_t c = 0; c < a.GetChannelCount(); ++c) {
        ASSERT_EQ(a.GetChannelFrameCount(c), b.GetChannelFrameCount(c));
        for (uint32_t f = 0; f < a.GetChannelFrameCount(c); ++f) {
            VXScaFrame* x = a.GetFrame(f, c);
            VXScaFrame* y = b.GetFrame(f, c);
            ASSERT_TRUE(x && y);
            // An id is a file id combined with an index. The index comes from the file and must
            // agree, while the file id is given out per load and must differ, or the two managers
            // would find each other's objects.
            EXPECT_EQ(VXResourceIndex(x->GetId()), VXResourceIndex(y->GetId()));
            EXPECT_NE(VXResourceFileId(x->GetId()), VXResourceFileId(y->GetId()));
            EXPECT_EQ(x->GetAnchor(), y->GetAnchor());
            ASSERT_EQ(x->GetImageSize(), y->GetImageSize());
            EXPECT_EQ(0, memcmp(x->GetImageData(), y->GetImageData(), x->GetImageSize()));
        }
    }
}

} // namespace

TEST_F(VXResourceAnimationTest, BuiltFileLoadsIntoTwoManagersUnderDifferentFileIds) {
    ASSERT_EQ(RunVxres(folder, "walk.txt", kTwoChannels), 0);
    std::vector<uint8_t> red = ReadBytes(Fixture("red.png"));
    std::vector<uint8_t> blue = ReadBytes(Fixture("blue.png"));
    ASSERT_GT(red.size(), 8u);

    VXResourceAnimation first, second;
    ASSERT_EQ(first.Init(), VX_OK);
    ASSERT_EQ(first.OpenFile(Path("walk.s01").c_str()), VX_OK);
    // Unlike first, second is opened without a call to Init, and the load works either way.
    ASSERT_EQ(second.OpenFile(Path("walk.s01").c_str()), VX_OK);
    EXPECT_NE(first.GetFileId(), second.GetFileId());
    EXPECT_EQ(VXResourceIndex(first.GetRootId()), VXResourceIndex(second.GetRootId()));
    ExpectSameAnimation(first, second);

    ASSERT_EQ(first.GetChannelCount(), 2u);
    EXPECT_EQ(first.GetChannelFrameCount(0), 2u);
    // The sum over the channel's frames: 100 + 150.
    EXPECT_EQ(first.GetChannelDuration(0), 250u);
    EXPECT_EQ(first.GetChannelFrameCount(1), 1u);
    uint32_t a = 0, b = 0;
    first.GetChannelExtent(&a, &b, 1);
    EXPECT_EQ(a, 8u);
    EXPECT_EQ(b, 9u);

    VXScaFrame* frame = first.GetFrame(0, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(frame->GetImageData(), frame->GetImageData() + frame->GetImageSize()), red);
    EXPECT_EQ(frame->GetAnchorX(), -3);
    EXPECT_EQ(frame->GetAnchorY(), 7);
    // The frame's bytes are a picture the graphics library decodes.
    CGfxImage picture;
    ASSERT_EQ(DecodeImageData(frame->GetImageData(), frame->GetImageSize(), picture), 0);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    // The last pixel of the 3 x 2 picture, so a decode that stopped early would show here.
    EXPECT_EQ(picture.Pixel(2, 1)[0], 255);
    EXPECT_EQ(picture.Pixel(2, 1)[2], 0);
    frame = first.GetFrame(1, 0);
    EXPECT_EQ(std::vector<uint8_t>(frame->GetImageData(), frame->GetImageData() + frame->GetImageSize()), blue);
    EXPECT_EQ(frame->GetAnchorY(), -9);
    ASSERT_EQ(frame->GetSecondSize(), 3u);
    EXPECT_EQ(frame->GetSecondData()[2], 7);
    EXPECT_EQ(first.GetFrame(2, 0), nullptr);
    EXPECT_EQ(first.GetFrame(0, 2), nullptr);

    ASSERT_EQ(first.GetSoundChannelCount(), 2u);
    EXPECT_EQ(first.GetSoundUnitCount(0), 2u);
    uint32_t sound = 0, delay = 0;
    ASSERT_EQ(first.GetSoundUnit(1, &sound, &delay, 0), VX_OK);
    EXPECT_EQ(sound, 13u);
    EXPECT_EQ(delay, 250u);
    ASSERT_EQ(first.GetSoundUnit(0, &sound, &delay, 1), VX_OK);
    EXPECT_EQ(sound, 99u);
    // The two failures are told apart: channel 0 has units 0 and 1, so unit 2 is out of range,
    // whereas channel 2 does not exist at all and gives VX_E_DATA.
    EXPECT_EQ(first.GetSoundUnit(2, &sound, &delay, 0), VX_E_RANGE);
    EXPECT_EQ(first.GetSoundUnit(0, &sound, &delay, 2), VX_E_DATA);
    EXPECT_EQ(first.GetSoundUnitObject(1, 1), nullptr);

    // The tree lookups agree with the tables.
    EXPECT_EQ(first.CountAniChannels(), 2u);
    EXPECT_EQ(first.CountSoundChannels(), 2u);
    EXPECT_EQ(first.CountChannelFrames(0), 2u);
    EXPECT_EQ(first.FindFrame(1, 0), first.GetFrame(1, 0));
    EXPECT_EQ(first.FindFrame(2, 0), nullptr);
    EXPECT_EQ(first.FindAniChannel(2), nullptr);
    EXPECT_NE(first.FindSoundChannel(1), nullptr);

    // Saving the loaded tree gives the same bytes back.
    VXBufferFile out;
    VXResourceObject* root = VXFindResource<VXResourceObject>(first.GetRootId());
    ASSERT_EQ(root->SaveSubtree(&out, first.GetRootId()), VX_OK);
    EXPECT_EQ(out.Data(), ReadBytes(folder + "/walk.s01"));

    // Both managers hold the same tree at this point, so releasing one must remove exactly half of
    // the objects and one of the two file ids.
    uint32_t before = registry.GetObjectCount();
    first.Release();
    EXPECT_EQ(first.GetChannelCount(), 0u);
    EXPECT_EQ(first.GetFrame(0, 0), nullptr);
    EXPECT_EQ(registry.GetObjectCount(), before / 2);
    EXPECT_EQ(registry.GetFileIdCount(), 1u);
}

TEST_F(VXResourceAnimationTest, SoundUnitLookupsUseTheTableBuiltAtLoad) {
    ASSERT_EQ(RunVxres(folder, "walk.txt", kTwoChannels), 0);
    VXResourceAnimation animation;
    ASSERT_EQ(animation.OpenFile(Path("walk.s01").c_str()), VX_OK);
    VXSoundChannel* channel = animation.FindSoundChannel(1);
    ASSERT_NE(channel, nullptr);
    VXSoundInfo* info = VXFindResource<VXSoundInfo>(channel->GetFirstChild());
    ASSERT_NE(info, nullptr);
    // A unit added after the load is counted but was never in the table.
    VXSoundUnit* added = animation.NewRecord<VXSoundUnit>(animation.GetFileId());
    // Channel 1 was built with the single unit "sound 99 40". GetSoundUnitCount now walks to 2,
    // but index 1 still fails because GetSoundUnit and GetSoundUnitObject go by the load-time
    // table.
    ASSERT_EQ(info->AddChild(added), VX_OK);
    EXPECT_EQ(animation.GetSoundUnitCount(1), 2u);
    uint32_t sound = 0, delay = 0;
    EXPECT_EQ(animation.GetSoundUnit(1, &sound, &delay, 1), VX_E_RANGE);
    EXPECT_EQ(animation.GetSoundUnitObject(1, 1), nullptr);
}

TEST_F(VXResourceAnimationTest, OneChannelWithoutSoundNode) {
    Bytes b;
    // In the header's payload, word 2 is the duration, word 3 the frame count and words 4 and 5
    // the extent. The root has no sibling, which is where a sound kind node would hang.
    b.Record(0x10000012, 52, 1, 0, 2, 0, {1})
        .Record(0x10000010, 52, 2, 1, 3, 0)
        .Record(0x1000000d, 72, 3, 2, 4, 0, {0, 0, 300, 5, 1, 2}) // says five frames, has three
        .Record(0x1000000c, 64, 4, 3, 0, 5, {1, 100}).Raw({'a'})
        .Record(0x1000000c, 64, 5, 3, 0, 6, {1, 100}).Raw({'b'})
        .Record(0x1000000c, 64, 6, 3, 0, 0, {1, 100}).Raw({'c'});
    VXFile file;
    file.OpenMemory(b.data.data(), uint32_t(b.data.size()), 0);
    VXResourceAnimation animation;
    ASSERT_EQ(animation.Load(&file), VX_OK);
    EXPECT_EQ(animation.GetChannelCount(), 1u);
    EXPECT_EQ(animation.GetSoundChannelCount(), 0u);
    uint32_t sound = 0, delay = 0;
    EXPECT_EQ(animation.GetSoundUnit(0, &sound, &delay, 0), VX_E_DATA);
    // The count is the header's claim, not the number of frames found. Callers looping up to it
    // must therefore expect null from GetFrame, here for indices 3 and 4.
    EXPECT_EQ(animation.GetChannelFrameCount(0), 5u);
    EXPECT_EQ(*animation.GetFrame(2, 0)->GetImageData(), 'c');
    EXPECT_EQ(animation.GetFrame(3, 0), nullptr);
    EXPECT_EQ(animation.GetFrame(4, 0), nullptr);
    EXPECT_EQ(animation.FindFrame(3, 0), nullptr);
    // A channel that does not exist leaves the caller's values untouched, so they are set to
    // numbers the header does not contain.
    uint32_t a = 11, c = 12;
    animation.GetChannelExtent(&a, &c, 1);
    EXPECT_EQ(a, 11u);
    EXPECT_EQ(c, 12u);
}

TEST_F(VXResourceAnimationTest, DamagedTreesLoadWithoutHangingOrMisreading) {
    // The expected numbers are the channels reported and the frames reachable in channel 0 before
    // the first null.
    struct Case {
        const char* name;
        Bytes data;
        uint32_t channels, frames;
    };
    // The load succeeds in every case, and the links decide what is reachable. In the frame cycle,
    // frames 4 and 5 point at each other, so only 2 are found although the header claims
    // 0xFFFFFFFF. In the channel cycle, channels 2 and 3 do the same and count as 2. With wrong
    // classes, record 4 still counts as a second channel by its place in the chain, but channel 0
    // has no usable header and so no frames.
    std::vector<Case> cases;
    // Frame chain that loops back on itself, with a frame count far beyond the data.
    cases.push_back({"frame cycle",
                     Bytes()
                         .Record(0x10000012, 52, 1, 0, 2, 0, {1})
                         .Record(0x10000010, 52, 2, 1, 3, 0)
                         .Record(0x1000000d, 72, 3, 2, 4, 0, {0, 0, 0, 0xFFFFFFFFu})
                         .Record(0x1000000c, 64, 4, 3, 0, 5).Record(0x1000000c, 64, 5, 3, 0, 4),
                     1, 2});
    // Channel chain that loops, and a kind node that is its own sibling.
    cases.push_back({"channel cycle",
                     Bytes()
                         .Record(0x10000012, 52, 1, 0, 2, 1, {1})
                         .Record(0x10000010, 52, 2, 1, 0, 3)
                         .Record(0x10000010, 52, 3, 1, 0, 2),
                     2, 0});
    // Objects of the wrong class where a header and frames belong.
    cases.push_back({"wrong classes",
                     Bytes()
                         .Record(0x10000012, 52, 1, 0, 2, 0, {1})
                         .Record(0x10000010, 52, 2, 1, 3, 4)
                         .Record(0x10000011, 52, 3, 2, 0, 0)
                         .Record(0x1000000e, 56, 4, 1, 5, 0)
                         .Record(0x1000000d, 72, 5, 4, 0, 0, {0, 0, 0, 3}),
                     2, 0});
    // Sound kind node whose info chain loops into the animation channel.
    cases.push_back({"sound chain into other classes",
                     Bytes()
                         .Record(0x10000012, 52, 1, 0, 0, 2, {1})
                         .Record(0x10000012, 52, 2, 0, 3, 0, {2})
                         .Record(0x10000011, 52, 3, 2, 4, 0)
                         .Record(0x1000000f, 52, 4, 3, 5, 0)
                         .Record(0x1000000e, 56, 5, 4, 0, 6)
                         .Record(0x10000010, 56, 6, 4, 0, 5),
                     0, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXFile file;
        file.OpenMemory(c.data.data.data(), uint32_t(c.data.data.size()), 0);
        VXResourceAnimation animation;
        ASSERT_EQ(animation.Load(&file), VX_OK);
        EXPECT_EQ(animation.GetChannelCount(), c.channels);
        uint32_t frames = 0;
        // Ends at the first null and not at the header's count, which may be far too large in
        // these trees.
        for (uint32_t i = 0; animation.GetFrame(i, 0); ++i)
            ++frames;
        EXPECT_EQ(frames, c.frames);
        // Results are ignored on purpose: these calls only have to return, including for channel
        // numbers past the last one. The tree searches matter most, since they follow the looping
        // links themselves.
        for (uint32_t ch = 0; ch < 3; ++ch) {
            animation.CountChannelFrames(ch);
            animation.FindFrame(0, ch);
            animation.GetSoundUnitCount(ch);
            uint32_t s, d;
            animation.GetSoundUnit(0, &s, &d, ch);
        }
        animation.CountAniChannels();
        animation.CountSoundChannels();
    }
}

TEST_F(VXResourceAnimationTest, ReloadReplacesTheFormerFile) {
    ASSERT_EQ(RunVxres(folder, "walk.txt", kTwoChannels), 0);
    VXResourceAnimation animation;
    ASSERT_EQ(animation.OpenFile(Path("walk.s01").c_str()), VX_OK);
    uint32_t objects = registry.GetObjectCount();
    uint32_t firstFile = animation.GetFileId();
    ASSERT_EQ(animation.OpenFile(Path("walk.s01").c_str()), VX_OK);
    // The same file was loaded again, so an equal count means that the former objects were removed
    // and not added to.
    EXPECT_EQ(registry.GetObjectCount(), objects);
    EXPECT_FALSE(registry.HasFileId(firstFile));
    EXPECT_EQ(registry.GetFileIdCount(), 1u);
    EXPECT_EQ(animation.OpenFile(Path("missing.s01").c_str()), VX_E_FILE);
    EXPECT_EQ(animation.GetChannelCount(), 2u); // a failed open leaves the animation as it was

    // A file whose first record is type code 0 loads nothing and keeps no file id.
    std::vector<uint8_t> zero(8, 0);
    VXFile file;
    file.OpenMemory(zero.data(), uint32_t(zero.size()), 0);
    // Unlike the failed open above, this load succeeds, and so it does clear the two channels that
    // were there.
    ASSERT_EQ(animation.Load(&file), VX_OK);
    EXPECT_EQ(animation.GetRootId(), 0u);
    EXPECT_EQ(animation.GetChannelCount(), 0u);
    EXPECT_EQ(registry.GetObjectCount(), 0u);
    EXPECT_EQ(registry.GetFileIdCount(), 0u);
}

TEST_F(VXResourceAnimationTest, CreateNewBuildsTheEmptyTree) {
    VXResourceAnimation animation;
    ASSERT_EQ(animation.CreateNew(), VX_OK);
    EXPECT_EQ(animation.GetChannelCount(), 1u);
    EXPECT_EQ(animation.GetSoundChannelCount(), 1u);
    EXPECT_EQ(animation.GetChannelFrameCount(0), 0u);
    EXPECT_NE(animation.GetHeader(0), nullptr);
    EXPECT_EQ(animation.GetSoundUnitCount(0), 0u);
    // Matches two kind nodes, a picture channel with its header, and a sound channel with its info
    // node.
    EXPECT_EQ(registry.GetObjectCount(), 6u);
    EXPECT_TRUE(registry.HasFileId(animation.GetFileId()));
}

TEST_F(VXResourceAnimationTest, BuilderReportsBadDescriptions) {
    // In order: a picture that is not there, an anchor of 40000 that does not fit a signed 16-bit
    // value (at most 32767), an unknown word, a missing "end", and cells outside their mass or
    // pack. A 2 x 2 pack has coordinates 0 and 1 only, so 2 is one too far.
    const std::string bad[] = {
        "animation a.s01\n  frame missing.png 1 0 0\nend\n",
        "animation a.s01\n  frame " + Fixture("red.png") + " 1 0 40000\nend\n",
        "animation a.s01\n  jump\nend\n",
        "animation a.s01\n",
        "mass m.s08\n  cell 32 0 1\nend\n",
        "zone z.s08\n  pack 2 2\n  cell 2 0 1 1 1\nend\n",
    };
    for (const std::string& description : bad)
        EXPECT_NE(RunVxres(folder, "bad.txt", description), 0) << description;
}

// What a person is told about a picture file that loads short, and when: a damaged file is named
// once with its path and reason; one read whole, one that is not there, or one whose read ends
// at the format's own end is not named.
TEST_F(VXResourceAnimationTest, DamagedPicturesAreNamedOnceWithTheirReason) {
    ASSERT_EQ(RunVxres(folder, "walk.txt", kTwoChannels), 0);
    const std::vector<uint8_t> whole = ReadBytes(folder + "/walk.s01");
    // Keeps the cuts at 260 and 300 inside the file.
    ASSERT_GT(whole.size(), 400u);
    std::vector<uint8_t> random(whole.size());
    // A xorshift generator with a fixed seed, so each run gets the same bytes. The seed must not
    // be 0, because the generator would then give nothing but zeros.
    uint32_t x = 0x2545F491u;
    for (uint8_t& b : random) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = uint8_t(x);
    }
    // The root, channel, header and frame records take 48 + 48 + 68 + 60 = 224 bytes, so 260 falls
    // 36 bytes into the picture. The second cut relies on that picture ending at 297; another
    // red.png or more records before it would move both places.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 260);    // in the first frame's picture
    std::vector<uint8_t> cutCode(whole.begin(), whole.begin() + 300); // three bytes into a type code
    // A whole file followed by one more record start: type code 0x10000077 and size 64, both
    // little-endian. Everything before it is sound, which is why the message says that part is
    // drawn.
    std::vector<uint8_t> unknownAfter = whole;
    for (uint8_t b : {0x77, 0x00, 0x00, 0x10, 0x40, 0, 0, 0})
        unknownAfter.push_back(b);
    std::vector<uint8_t> shortRecord = whole;
    shortRecord[4] = 8; // the first record's size, below its kind's
    shortRecord[5] = shortRecord[6] = shortRecord[7] = 0;
    // Type code 0 ends a file by the format's own rule, so the bytes after it are not read as
    // damage and nothing is logged.
    std::vector<uint8_t> endMark = {0, 0, 0, 0, 1, 2, 3, 4};

    const std::string log = folder + "/debug.txt";
    // A log left by an earlier run would otherwise end up in the comparison.
    std::remove(log.c_str());
    VXClientSetFileProblemLog("test: ", log);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // none: the file is not there
        const char* said;           // "" nothing
    } cases[] = {
        {"whole.s01", whole, ""},
        {"missing.s01", {}, ""},
        {"empty.s01", {}, "the file is empty; it is not drawn"},
        {"random.s01", random, "not a picture file; it is not drawn"},
        {"cut.s01", cut, "it ends in the middle of a record (cut short); it is not drawn"},
        {"cutcode.s01", cutCode, "it ends in the middle of a record (cut short); only what comes before the damage is drawn"},
        {"unknown.s01", unknownAfter, "a record in it is of no known kind; only what comes before the damage is drawn"},
        {"short.s01", shortRecord, "a record in it is shorter than its kind; it is not drawn"},
        {"endmark.s01", endMark, ""},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        // An empty byte list means the file is not written, except for empty.s01, which must exist
        // with no bytes in it: a missing file goes unreported, an empty one does not.
        if (!c.bytes.empty() || std::string(c.name) == "empty.s01")
            WriteBytes(path, c.bytes);
        // Twice, as a picture drawn every frame is asked for.
        for (int i = 0; i < 2; ++i) {
            // A new object for each try, so the memory of what has already been reported cannot
            // live in the animation itself.
            VXResourceAnimation animation;
            animation.OpenFile(Path(c.name).c_str());
        }
        // Added once for the two opens, and in the order of the cases.
        if (*c.said)
            expected += "test: damaged picture " + path + ": " + c.said + "\n";
    }
    VXClientSetFileProblemLog("", "");
    const std::vector<uint8_t> written = ReadBytes(log);
    // Comparing the whole log also catches repeated lines, lines in another order and messages for
    // files that should pass in silence.
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
}
