// The mixer on the capturing sink with raw PCM sources.
#include "resources/VXSoundDevice.h"

#include "platform/AudioSink.h"
#include "platform/Clock.h"
#include "tests/resources/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

using namespace soundtest;

namespace {

// Raw sample files are played through a device, and what reaches its capturing sink is compared
// with values worked out in the test. The usual path is WriteFile, Play, then Mix, which has the
// sink play each buffer back before the next is mixed, so the device does not run out of its six.
// Sources and buffers carry over between calls within a test, since the fixture holds one device.
// The raw source test goes below the device and reads sources directly, and the last two tests
// build devices of their own to look at opening and default volumes.
constexpr uint32_t kSamples = 2048; // one buffer of 4096 bytes

// The same seed gives the same samples on one standard library, so a failure repeats; different
// seeds keep two sources from being alike.
std::vector<int16_t> RandomSamples(size_t n, uint32_t seed, int lo = -32768, int hi = 32767) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    std::vector<int16_t> samples(n);
    for (auto& s : samples)
        s = static_cast<int16_t>(dist(gen));
    return samples;
}

class SoundMixer : public testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeTempFolder();
        ASSERT_FALSE(folder_.empty());
        auto sink = std::make_unique<platform::CaptureAudioSink>();
        // The pointer is taken before ownership moves to the device. It stays usable only as long
        // as the device keeps this sink.
        sink_ = sink.get();
        device_.SetSink(std::move(sink));
        ASSERT_EQ(device_.Open(), VX_OK);
    }
    void TearDown() override { RemoveFolder(folder_); }

    std::string WriteFile(const std::string& name, const std::vector<int16_t>& samples) {
        std::string path = folder_ + "/" + name;
        WriteRaw(path, samples);
        return path;
    }

    // The defaults are an effect at unity gain, since 16384 >> 14 is 1, with no delay and no loop.
    // A failed start is reported but does not end the test; the handle returned is then whatever
    // the device left in it, 0 if untouched.
    uint32_t Play(const std::string& path, uint16_t volume = 16384, uint32_t delayMs = 0, uint32_t loop = 0,
                  uint32_t music = 0) {
        uint32_t handle = 0;
        std::u16string wide = Wide(path);
        EXPECT_EQ(device_.Play(&handle, wide.c_str(), music, delayMs, volume, loop), VX_OK);
        return handle;
    }

    // Mixes `count` buffers, each played back at once, and returns their samples.
    std::vector<int16_t> Mix(uint32_t count) {
        // Dropping earlier captures makes the result hold this call's buffers alone, so tests can
        // index it from 0.
        sink_->ClearBuffers();
        for (uint32_t i = 0; i < count; ++i) {
            // Mixing and playing back alternate because a seventh buffer in flight would be
            // refused.
            EXPECT_EQ(device_.MixNext(), VX_OK);
            sink_->Play(1);
        }
        return sink_->Samples();
    }

    // Member order matters: the clock is built before its guard and the guard before the device,
    // and they go in reverse, so the device lives wholly under the fake clock. Nothing in these
    // tests moves that clock.
    platform::FakeClock clock_{5000};
    platform::ScopedClock clockGuard_{clock_};
    std::string folder_;
    // The arguments are the rate in Hz, the bytes in a buffer and the number of buffers.
    VXSoundDevice device_{44100, 4096, 6};
    platform::CaptureAudioSink* sink_ = nullptr;
};

TEST_F(SoundMixer, UnityGainPassesSamplesUnchangedAndPlaysTheLastPartialPiece) {
    // Two and a half buffers: the half at the end must be heard, then the source goes.
    std::vector<int16_t> data = RandomSamples(kSamples * 2 + kSamples / 2, 1);
    Play(WriteFile("a.raw", data));
    std::vector<int16_t> out = Mix(3);
    // The file holds 5120 samples and three buffers hold 6144, so the last 1024 samples must be
    // zeros.
    ASSERT_EQ(out.size(), kSamples * 3);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + data.size(), out.end(), [](int16_t s) { return s == 0; }));
    // A short read does not remove a source. Only the next read, which finds nothing left, does.
    EXPECT_EQ(device_.GetSourceCount(), 1u);
    std::vector<int16_t> after = Mix(1); // the source reports its end and is removed
    EXPECT_EQ(device_.GetSourceCount(), 0u);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SoundMixer, EmptyMixIsSilence) {
    std::vector<int16_t> out = Mix(2);
    ASSERT_EQ(out.size(), kSamples * 2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

// Both files fill exactly four buffers, so the sources of one case are used up and add nothing to
// the next, although the device is the same.
TEST_F(SoundMixer, SumsAndClippingMatchSox) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox not installed";
    const std::vector<int16_t> a = RandomSamples(kSamples * 4, 2);
    const std::vector<int16_t> b = RandomSamples(kSamples * 4, 3);
    std::string pa = WriteFile("a.raw", a), pb = WriteFile("b.raw", b);
    const std::string fmt = " -t raw -r 44100 -e signed -b 16 -c 2 -L ";
    struct Case {
        uint32_t effectVolume;
        const char* soxVolume;
        int tolerance; // sox rounds where the mixer shifts
    } cases[] = {{16384, "1", 0}, {8192, "0.5", 1}, {4096, "0.25", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soxVolume);
        // The master volume scales both sources: 16384 * 8192 >> 14 is a gain of 8192, which is
        // sox's 0.5.
        device_.SetEffectVolume(c.effectVolume);
        Play(pa);
        Play(pb);
        std::vector<int16_t> out = Mix(4);
        std::string ref = folder_ + "/mix.raw";
        // Explicit -v factors stop sox from scaling the inputs down to avoid clipping, and -D
        // turns off dither, whose noise would spoil an exact comparison.
        ASSERT_TRUE(RunQuiet(std::string("sox -D -m -v ") + c.soxVolume + fmt + pa + " -v " + c.soxVolume + fmt + pb + fmt +
                        ref));
        std::vector<int16_t> expected = ReadRaw(ref);
        ASSERT_EQ(expected.size(), out.size());
        int worst = 0;
        size_t clipped = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            // The difference is taken in int because two 16-bit samples can lie 65535 apart.
            worst = std::max(worst, std::abs(int(out[i]) - int(expected[i])));
            clipped += (out[i] == 32767 || out[i] == -32768);
        }
        EXPECT_LE(worst, c.tolerance);
        // This makes sure the unity case really exercises clipping. The sum of two uniform
        // full-range samples leaves the range about a quarter of the time, well above the tenth
        // asked for.
        if (c.effectVolume == 16384) {
            EXPECT_GT(clipped, out.size() / 10); // full-scale noise summed clips often
        }
    }
}

TEST_F(SoundMixer, PanTable) {
    // Another source is started first, so the lookup by handle has to pass over one that does not
    // match.
    Play(WriteFile("a.raw", RandomSamples(kSamples, 4)));
    uint32_t handle = Play(WriteFile("b.raw", RandomSamples(kSamples, 5)), 16000);
    // The effect volume is still at unity, so the base is the volume given to Play. The shifts
    // then give 2000 for >> 3, 250 for >> 6 with 125 as its half, and 8000 for >> 1.
    const uint16_t base = 16000;
    struct Case {
        int32_t dx, dy;
        uint16_t left, right;
    } cases[] = {
        {3, 2, base, base},                  // near: both sides at the base volume
        {-5, 0, base, base},
        {0, 50, base >> 3, base >> 3},       // straight ahead: both sides equally quieter
        {50, 50, (base >> 6) / 2, base >> 6}, // to the right: the left side at half
        {-50, 50, base >> 6, (base >> 6) / 2},
        {-100, 0, base >> 6, 0},             // fully left
        {20, 0, 0, base >> 1},
        {101, 0, 0, 0},                      // beyond reach: silent
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 0, 0},
    };
    // All rows move the same source, so each result must come from the base volume and not from
    // the row before: the right side goes from 0 at (-100, 0) to 8000 at (20, 0). The last row
    // uses the smallest int, whose negation does not fit in an int.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        device_.SetSourcePosition(handle, c.dx, c.dy);
        const VXSoundSource* source = device_.FindSource(handle);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->leftVolume, c.left);
        EXPECT_EQ(source->rightVolume, c.right);
    }
    device_.SetSourcePosition(0x12345678, 1, 1); // an unknown handle is ignored
}

TEST_F(SoundMixer, SilencedSourceAddsNothing) {
    std::vector<int16_t> data = RandomSamples(kSamples, 6);
    uint32_t handle = Play(WriteFile("a.raw", data));
    // This is the position that the pan table expects to give 0 on both sides.
    device_.SetSourcePosition(handle, 101, 0);
    std::vector<int16_t> out = Mix(1);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SoundMixer, HundredMillisecondDelayIsFiveSilentBuffers) {
    std::vector<int16_t> data(kSamples * 8, 1000);
    uint32_t handle = Play(WriteFile("a.raw", data), 16384, 100);
    // The delay counts frames, and a buffer holds 1024 of them. 4400 frames are about 4.3 buffers,
    // and the start falls on a buffer border, so five buffers stay silent and the sixth carries
    // sound.
    EXPECT_EQ(device_.FindSource(handle)->startDelay, 4400);
    std::vector<int16_t> out = Mix(6);
    for (uint32_t buffer = 0; buffer < 6; ++buffer) {
        bool silent = std::all_of(out.begin() + buffer * kSamples, out.begin() + (buffer + 1) * kSamples,
                                  [](int16_t s) { return s == 0; });
        // Comparing the flag both ways also fails if the sound starts early.
        EXPECT_EQ(silent, buffer < 5) << "buffer " << buffer;
    }
    // Heard from its first sample.
    EXPECT_EQ(out[5 * kSamples], 1000);
}

TEST_F(SoundMixer, HugeDelayDoesNotWrapIntoASkip) {
    uint32_t handle = Play(WriteFile("a.raw", std::vector<int16_t>(kSamples, 7)), 16384, 0xFFFFFFFFu);
    // A negative startDelay means frames to skip, as the raw source test below uses it. A delay
    // that wrapped would therefore start the sound part-way in instead of late.
    EXPECT_EQ(device_.FindSource(handle)->startDelay, std::numeric_limits<int32_t>::max());
}

TEST_F(SoundMixer, SeventhBufferWithoutAReturnIsRefused) {
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(device_.MixNext(), VX_OK);
    EXPECT_EQ(device_.MixNext(), VX_E_NO_SOUND_BUFFER);
    // The refusal is repeated to show that it leaves the count as it was: one buffer played back
    // then allows exactly one more mix.
    EXPECT_EQ(device_.MixNext(), VX_E_NO_SOUND_BUFFER);
    EXPECT_EQ(sink_->Buffers().size(), 6u);
    sink_->Play(1);
    EXPECT_EQ(device_.MixNext(), VX_OK);
    EXPECT_EQ(device_.MixNext(), VX_E_NO_SOUND_BUFFER);
}

TEST_F(SoundMixer, BufferReturnedDuringQueueingIsNotLost) {
    // A driver that finishes a buffer before the mixer has counted it queued: the free count
    // must stay whole, or the sound stops after enough frames.
    sink_->SetPlayImmediately(true);
    // With only six buffers, a count that lost one even now and then would run dry long before
    // 5000 rounds.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(device_.MixNext(), VX_OK) << "buffer " << i;
    EXPECT_EQ(device_.GetFreeCount(), 6u);
}

TEST_F(SoundMixer, SixteenLoudSourcesSaturate) {
    device_.SetEffectVolume(0xFFFFFFFFu); // a master far above unity is held to 16 bits
    std::vector<int16_t> loud(kSamples);
    // The sign flips every four samples, or two frames, so sums that overflow upwards lie next to
    // sums that overflow downwards.
    for (uint32_t i = 0; i < kSamples; ++i)
        loud[i] = (i / 4) % 2 ? 32767 : -32768;
    std::string path = WriteFile("loud.raw", loud);
    for (int i = 0; i < 16; ++i)
        Play(path, 0xFFFF);
    std::vector<int16_t> out = Mix(1);
    // Sixteen such sources go far past 32 bits. Held at the limits and clamped, the output equals
    // one full-scale source; a wrapped sum could come out with the wrong sign.
    for (uint32_t i = 0; i < kSamples; ++i)
        ASSERT_EQ(out[i], loud[i]) << i;
}

TEST_F(SoundMixer, GainAboveSixteenBitsIsHeldNotWrapped) {
    // 16384 x 0x20000 >> 14 is 0x20000: kept to 16 bits by truncation it would be silence.
    device_.SetMusicVolume(0x20000);
    Play(WriteFile("a.raw", std::vector<int16_t>(kSamples, 1000)), 16384, 0, 0, 1);
    std::vector<int16_t> out = Mix(1);
    // The gain is held at 65535, so 1000 * 65535 >> 14 gives 3999.
    EXPECT_EQ(out[0], (1000 * 0xFFFF) >> 14);
}

TEST_F(SoundMixer, MusicAndEffectVolumesApplyToTheirSources) {
    device_.SetMusicVolume(0);
    device_.SetEffectVolume(8192);
    Play(WriteFile("music.raw", std::vector<int16_t>(kSamples, 3000)), 16384, 0, 0, 1);
    Play(WriteFile("effect.raw", std::vector<int16_t>(kSamples, 1000)), 16384, 0, 0, 0);
    std::vector<int16_t> out = Mix(1);
    // The effect gives 1000 * 8192 >> 14 = 500 and the music nothing. With the two volumes swapped
    // the result would be 1500.
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[kSamples - 1], 500);
}

TEST_F(SoundMixer, LoopWrapsWithoutAGap) {
    // A ramp one and a half buffers long; looped, the output is the ramp over and over.
    const uint32_t length = kSamples + kSamples / 2;
    std::vector<int16_t> ramp(length);
    for (uint32_t i = 0; i < length; ++i)
        ramp[i] = static_cast<int16_t>(i);
    Play(WriteFile("ramp.raw", ramp), 16384, 0, 1);
    // Five buffers are 10240 samples, or three laps of 3072 and a third of another, so wraps fall
    // both inside a buffer and on its border.
    std::vector<int16_t> out = Mix(5);
    for (uint32_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], ramp[i % length]) << i;
    EXPECT_EQ(device_.GetSourceCount(), 1u);
}

TEST_F(SoundMixer, LongRawFilesPlayWholeAcrossReadAheadPieces) {
    // Longer than the pieces a disk file is read in, ending in a stray half frame: played
    // straight through it ends exactly, looped it wraps without a gap or the stray bytes.
    std::vector<int16_t> data = RandomSamples(kSamples * 20 + 1001, 7);
    std::string path = WriteFile("long.raw", data);
    const std::vector<int16_t> whole(data.begin(), data.end() - 1);
    uint32_t once = Play(path);
    std::vector<int16_t> out = Mix(22);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + whole.size(), out.end(), [](int16_t s) { return s == 0; }));
    device_.Stop(once);
    Play(path, 16384, 0, 1);
    // 92160 samples cover the sound twice and start a third lap, so two wraps are checked.
    out = Mix(45);
    for (uint32_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], whole[i % whole.size()]) << i;
}

// What a raw source must hand out read after read: its whole frames from `skip` on, each read
// n samples or the rest; looped, the sound again from its start inside the same read.
std::vector<std::vector<int16_t>> RawReads(const std::vector<int16_t>& data, uint32_t n, uint32_t skip, bool loop,
                                           uint32_t reads) {
    const size_t size = data.size() & ~size_t(1);
    std::vector<std::vector<int16_t>> out;
    // The skip counts frames, hence the doubling, and is capped at the end: a skip past it leaves
    // a straight read empty and a looped one starting over.
    size_t pos = std::min<size_t>(size_t(skip) * 2, size);
    for (uint32_t r = 0; r < reads; ++r) {
        std::vector<int16_t> piece;
        while (piece.size() < n) {
            size_t take = std::min<size_t>(n - piece.size(), size - pos);
            piece.insert(piece.end(), data.begin() + pos, data.begin() + pos + take);
            pos += take;
            // The test for an empty sound matters when looping, since no pass would ever fill the
            // piece and the loop would not end.
            if (piece.size() < n && (!loop || size == 0))
                break;
            // Rewinding also when the piece is just full makes the next read begin at the start
            // instead of at the end.
            if (loop && pos == size)
                pos = 0;
        }
        out.push_back(piece);
        // The empty piece is stored before stopping, so the test also expects the read that
        // returns 0 at the end.
        if (piece.empty())
            break;
    }
    return out;
}

TEST(SoundRawSource, ReadsAcrossReadAheadPiecesBorrowedOrCopied) {
    // Pieces of the read-ahead hold 16384 samples; these buffers straddle their borders, are
    // larger than a piece, or skip across one, looped and not. Whether the samples are lent
    // from the read-ahead or copied out, they are the file's, and the copying read leaves the
    // rest of its buffer alone.
    struct Case {
        const char* name;
        uint32_t fileSamples, n, skip, loop, reads;
    } cases[] = {
        {"buffers straddle piece borders", 50000, 3000, 0, 0, 30},
        {"buffers straddle piece borders, looped", 50000, 3000, 0, 1, 60},
        {"buffer larger than a piece", 100002, 20000, 0, 0, 10},
        {"buffer larger than a piece, looped", 100002, 20000, 0, 1, 20},
        {"start skips across a border", 40000, 2048, 9000, 0, 30},
        {"start skips across a border, looped", 40000, 2048, 9000, 1, 40},
        {"stray half frame at the end", 33001, 2048, 0, 0, 30},
        {"stray half frame at the end, looped", 33001, 2048, 0, 1, 40},
        {"file ends at a piece border, looped", 16384, 2048, 0, 1, 20},
        {"sound shorter than a buffer, looped", 6, 2048, 0, 1, 3},
    };
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The looped and straight forms of a row share their seed, and so the same file contents.
        std::vector<int16_t> data = RandomSamples(c.fileSamples, c.fileSamples + c.n);
        const std::string path = folder + "/source.raw";
        WriteRaw(path, data);
        const std::vector<std::vector<int16_t>> expected = RawReads(data, c.n, c.skip, c.loop, c.reads);
        const std::u16string wide = Wide(path);
        VXSoundSource lending, copying;
        bool lent = false;
        // Both sources read the same file in step. One passes a pointer to receive the place of
        // the samples, the other takes them in its own buffer.
        for (VXSoundSource* source : {&lending, &copying}) {
            source->fileName = wide.c_str();
            // A negative delay skips frames: 9000 frames are 18000 samples, just past the first
            // border at 16384.
            source->startDelay = -int32_t(c.skip);
            ASSERT_EQ(source->Open(c.loop), VX_OK);
        }
        for (size_t r = 0; r < expected.size(); ++r) {
            const std::vector<int16_t>& want = expected[r];
            std::vector<int16_t> buffer(c.n, 0x5A5A);
            const int16_t* samples = nullptr;
            int32_t got = lending.ReadBuffer(buffer.data(), c.n, &samples);
            ASSERT_EQ(got, int32_t(want.size())) << "lending read " << r;
            ASSERT_TRUE(std::equal(want.begin(), want.end(), samples)) << "lending read " << r;
            lent |= samples != buffer.data();

            // The lending read may have written the right samples here, which would hide a copying
            // read that wrote nothing.
            std::fill(buffer.begin(), buffer.end(), int16_t(0x5A5A));
            got = copying.ReadBuffer(buffer.data(), c.n);
            ASSERT_EQ(got, int32_t(want.size())) << "copying read " << r;
            ASSERT_TRUE(std::equal(want.begin(), want.end(), buffer.begin())) << "copying read " << r;
            ASSERT_TRUE(std::all_of(buffer.begin() + got, buffer.end(), [](int16_t s) { return s == 0x5A5A; }));
        }
        // A buffer of 2048 samples from the six-sample sound is no single run of the file, so
        // lending is not required there.
        if (c.fileSamples >= 2 * c.n) {
            EXPECT_TRUE(lent) << "no read was lent from the read-ahead";
        }
    }
    RemoveFolder(folder);
}

TEST_F(SoundMixer, LoopOfASoundShorterThanABuffer) {
    std::vector<int16_t> tiny = {10, -10, 20, -20, 30, -30};
    Play(WriteFile("tiny.raw", tiny), 16384, 0, 1);
    // 2048 samples take 341 whole laps of six and two samples more, all within one read.
    std::vector<int16_t> out = Mix(1);
    for (uint32_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], tiny[i % tiny.size()]) << i;
}

TEST_F(SoundMixer, EmptyLoopingFileEnds) {
    Play(WriteFile("empty.raw", {}), 16384, 0, 1);
    // An empty sound gives nothing however often it restarts, so the loop flag must neither keep
    // it alive nor trap the mixer.
    Mix(1);
    EXPECT_EQ(device_.GetSourceCount(), 0u);
}

TEST_F(SoundMixer, StopRemovesOnlyThatSound) {
    uint32_t a = Play(WriteFile("a.raw", std::vector<int16_t>(kSamples * 4, 100)));
    uint32_t b = Play(WriteFile("b.raw", std::vector<int16_t>(kSamples * 4, 20)));
    EXPECT_NE(a, b);
    device_.Stop(a);
    device_.Stop(a); // already gone: nothing
    EXPECT_EQ(device_.FindSource(a), nullptr);
    EXPECT_NE(device_.FindSource(b), nullptr);
    // Only the second sound is left: 20, where both together would give 120.
    EXPECT_EQ(Mix(1)[0], 20);
}

// The clock stands still here, so the time alone cannot tell the 50 handles apart.
TEST_F(SoundMixer, HandlesStayDistinctWithinOneTick) {
    std::string path = WriteFile("a.raw", std::vector<int16_t>(kSamples, 1));
    std::set<uint32_t> handles;
    for (int i = 0; i < 50; ++i)
        handles.insert(Play(path));
    EXPECT_EQ(handles.size(), 50u);
}

TEST_F(SoundMixer, MissingFileIsRefusedAndKeepsNothing) {
    // A value no test step assigns shows that a failed Play leaves the caller's handle alone.
    uint32_t handle = 77;
    std::u16string missing = Wide(folder_ + "/none.s03");
    EXPECT_EQ(device_.Play(&handle, missing.c_str(), 0, 0, 16384, 0), VX_E_FILE);
    EXPECT_EQ(handle, 77u);
    EXPECT_EQ(device_.Play(&handle, nullptr, 0, 0, 16384, 0), VX_E_FILE);
    // Both the handle pointer and the file are bad here, and the error for the pointer wins.
    EXPECT_EQ(device_.Play(nullptr, missing.c_str(), 0, 0, 16384, 0), VX_E_BAD_ARG);
    EXPECT_EQ(device_.GetSourceCount(), 0u);
}

TEST_F(SoundMixer, CloseDestroysSoundsAndStopsMixing) {
    // The sound loops, so it cannot have ended by itself: only Close can bring the count to 0.
    Play(WriteFile("a.raw", std::vector<int16_t>(kSamples * 4, 100)), 16384, 0, 1);
    device_.Close();
    EXPECT_EQ(device_.GetSourceCount(), 0u);
    EXPECT_FALSE(sink_->IsOpen());
    EXPECT_EQ(device_.MixNext(), VX_E_SOUND_NOT_OPEN);
    device_.Cleanup();
}

TEST(SoundDevice, NotOpenedOrFailedOpen) {
    VXSoundDevice device(44100, 4096, 6);
    EXPECT_EQ(device.MixNext(), VX_E_SOUND_NOT_OPEN);
    auto sink = std::make_unique<platform::CaptureAudioSink>();
    sink->SetFailOpen(true);
    device.SetSink(std::move(sink));
    // A sink that fails to open must leave the device as unopened as it was with no sink at all.
    EXPECT_EQ(device.Open(), VX_E_SOUND_NOT_OPEN);
    EXPECT_EQ(device.MixNext(), VX_E_SOUND_NOT_OPEN);

    VXSoundDevice odd(44100, 4098, 6); // not a whole number of stereo frames
    odd.SetSink(std::make_unique<platform::CaptureAudioSink>());
    EXPECT_EQ(odd.Open(), VX_E_BAD_ARG);
}

TEST(SoundDevice, VolumesStartAtUnity) {
    VXSoundDevice device(44100, 4096, 6);
    // Unity is 16384 because the mixer shifts its sums right by 14.
    EXPECT_EQ(device.GetMusicVolume(), 16384u);
    EXPECT_EQ(device.GetEffectVolume(), 16384u);
    EXPECT_EQ(device.SetEffectVolume(100), VX_OK);
    EXPECT_EQ(device.GetEffectVolume(), 100u);
}

} // namespace
