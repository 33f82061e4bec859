// Ogg Vorbis sources against an independent float decoder (oggdec), with fixtures made by
// oggenc from tones generated here.
#include "resources/VXSoundDevice.h"
#include "resources/VXSoundSource.h"

#include "platform/AudioSink.h"
#include "platform/Clock.h"
#include "tests/resources/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

using namespace soundtest;

namespace {

// Generated tones are encoded by oggenc, then decoded both by VXSoundSource and by oggdec, and the
// two outputs are compared by signal-to-noise ratio because decoders may round differently. Most
// tests open a source on a file or memory block and drain it with ReadAll; two go through a whole
// device under a local fake clock. The fixture skips its tests when the tools are absent, while
// the two plain tests at the end build their bytes by hand and run anyway.
constexpr uint32_t kSamples = 2048;

class SoundOgg : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("oggenc") || !HaveTool("oggdec"))
            GTEST_SKIP() << "vorbis-tools not installed";
        folder_ = MakeTempFolder();
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { RemoveFolder(folder_); }

    std::string Encode(const std::string& name, const std::vector<int16_t>& samples, int channels, int rate) {
        std::string raw = folder_ + "/" + name + ".pcm", ogg = folder_ + "/" + name + ".ogg";
        WriteRaw(raw, samples);
        // The input has no header, so its sample width, channel count and rate must be given here
        // and must match the samples passed in.
        EXPECT_TRUE(RunQuiet("oggenc -Q -r -B 16 -C " + std::to_string(channels) + " -R " + std::to_string(rate) +
                        " -q 6 -o " + ogg + " " + raw));
        return ogg;
    }

    std::vector<int16_t> Decode(const std::string& ogg) {
        std::string out = ogg + ".dec";
        // These options ask for headerless signed 16-bit little-endian samples, the bare form that
        // ReadRaw is given elsewhere in these tests.
        EXPECT_TRUE(RunQuiet("oggdec -Q -R -b 16 -e 0 -s 1 -o " + out + " " + ogg));
        return ReadRaw(out);
    }

    // Everything a source gives, buffer by buffer, until it ends (or `limit` samples).
    static std::vector<int16_t> ReadAll(VXSoundSource& source, size_t limit = 1 << 22) {
        std::vector<int16_t> all, buffer(kSamples);
        // The limit is what stops a looping source. It is checked before each read, so the result
        // can run past it by up to one buffer less a sample.
        while (all.size() < limit) {
            int32_t got = source.ReadBuffer(buffer.data(), kSamples);
            if (got <= 0)
                break;
            all.insert(all.end(), buffer.begin(), buffer.begin() + got);
        }
        return all;
    }

    std::string folder_;
};

// The amplitude must not exceed 32767, or the rounded value would not fit the sample.
std::vector<int16_t> MonoTone(uint32_t frames, double hz, double amplitude, uint32_t rate) {
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return samples;
}

TEST_F(SoundOgg, StereoMatchesTheIndependentDecoder) {
    // 22050 frames is not a whole number of buffers: the last piece must come through too.
    std::string ogg = Encode("tone", StereoTone(22050, 440, 12000), 2, 44100);
    std::vector<int16_t> reference = Decode(ogg);
    // The 44100 samples are 21 full buffers and a last piece of 1092.
    ASSERT_EQ(reference.size(), 22050u * 2);
    VXSoundSource source;
    std::u16string path = Wide(ogg);
    source.fileName = path.c_str();
    ASSERT_EQ(source.Open(0), VX_OK);
    EXPECT_EQ(source.GetKind(), VXSOUND_KIND_OGG);
    std::vector<int16_t> got = ReadAll(source);
    EXPECT_EQ(got.size(), reference.size());
    // 60 dB leaves room for an error of about a thousandth of the signal's amplitude, enough for
    // rounding but not for a shifted or missing piece.
    EXPECT_GT(SnrDb(reference, got), 60.0);
}

TEST_F(SoundOgg, ThroughTheMixer) {
    std::string ogg = Encode("tone", StereoTone(5000, 300, 10000), 2, 44100);
    std::vector<int16_t> reference = Decode(ogg);
    platform::FakeClock clock(1);
    platform::ScopedClock guard(clock);
    VXSoundDevice device(44100, 4096, 6);
    auto sink = std::make_unique<platform::CaptureAudioSink>();
    platform::CaptureAudioSink* capture = sink.get();
    device.SetSink(std::move(sink));
    ASSERT_EQ(device.Open(), VX_OK);
    uint32_t handle = 0;
    std::u16string path = Wide(ogg);
    ASSERT_EQ(device.Play(&handle, path.c_str(), 0, 0, 16384, 0), VX_OK);
    // The 10000 samples end inside the fifth buffer; the sixth round finds the source empty and
    // removes it.
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(device.MixNext(), VX_OK);
        capture->Play(1);
    }
    EXPECT_EQ(device.GetSourceCount(), 0u);
    std::vector<int16_t> out = capture->Samples();
    EXPECT_GT(SnrDb(reference, out), 60.0);
    EXPECT_TRUE(std::all_of(out.begin() + reference.size(), out.end(), [](int16_t s) { return s == 0; }));
    // This is the left sample of the last frame. The tone is there at about 427, so a zero would
    // mean the tail was lost.
    EXPECT_NE(out[reference.size() - 2], 0); // the partial last buffer is there
}

TEST_F(SoundOgg, LoopWrapsToTheStart) {
    const uint32_t frames = 3000;
    std::string ogg = Encode("loop", StereoTone(frames, 500, 9000), 2, 44100);
    std::vector<int16_t> reference = Decode(ogg);
    VXSoundSource source;
    std::u16string path = Wide(ogg);
    source.fileName = path.c_str();
    ASSERT_EQ(source.Open(1), VX_OK);
    // A lap is 6000 samples, not a multiple of 2048, so each wrap falls inside a read.
    std::vector<int16_t> got = ReadAll(source, frames * 2 * 3);
    ASSERT_GE(got.size(), frames * 2 * 3);
    for (int lap = 0; lap < 3; ++lap) {
        std::vector<int16_t> part(got.begin() + lap * frames * 2, got.begin() + (lap + 1) * frames * 2);
        // Each lap is compared at its exact place, so samples lost or added at a wrap would spoil
        // every lap after it.
        EXPECT_GT(SnrDb(reference, part), 60.0) << "lap " << lap;
    }
}

TEST_F(SoundOgg, MonoIsHeardOnBothSidesAtItsOwnSpeed) {
    std::vector<int16_t> tone = MonoTone(10000, 700, 10000, 44100);
    std::string ogg = Encode("mono", tone, 1, 44100);
    std::vector<int16_t> reference = Decode(ogg); // one channel
    VXSoundSource source;
    std::u16string path = Wide(ogg);
    source.fileName = path.c_str();
    ASSERT_EQ(source.Open(0), VX_OK);
    std::vector<int16_t> got = ReadAll(source);
    // Each mono sample becomes one stereo frame. Taken as stereo data, the file would give half as
    // many frames and play twice as fast.
    ASSERT_EQ(got.size(), reference.size() * 2);
    std::vector<int16_t> left, right;
    for (size_t i = 0; i < got.size(); i += 2) {
        left.push_back(got[i]);
        right.push_back(got[i + 1]);
    }
    EXPECT_EQ(left, right);
    EXPECT_GT(SnrDb(reference, left), 60.0);
}

TEST_F(SoundOgg, OtherRatesAreResampledToTheOutputRate) {
    struct Case {
        int rate, channels;
    } cases[] = {{22050, 1}, {48000, 2}, {11025, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // One second of 441 Hz: 882 zero crossings per channel at any rate.
        std::vector<int16_t> tone = MonoTone(c.rate, 441, 10000, c.rate);
        std::vector<int16_t> pcm;
        for (int16_t s : tone)
            for (int ch = 0; ch < c.channels; ++ch)
                pcm.push_back(s);
        std::string ogg = Encode("rate" + std::to_string(c.rate), pcm, c.channels, c.rate);
        VXSoundSource source;
        std::u16string path = Wide(ogg);
        source.fileName = path.c_str();
        ASSERT_EQ(source.Open(0, 44100), VX_OK);
        std::vector<int16_t> got = ReadAll(source);
        // The rate cancels out of the tolerance, which comes to 16 frames for every case.
        EXPECT_NEAR(double(got.size()) / 2, 44100.0, 44100.0 * c.rate / 44100 / c.rate * 8 + 8);
        std::vector<int16_t> ideal = MonoTone(44100, 441, 10000, 44100), left;
        for (size_t i = 0; i < got.size(); i += 2)
            left.push_back(got[i]);
        // The comparison is with the ideal tone and not with a decoder's output, so losses from
        // both the codec and the resampling count, hence the lower bar.
        EXPECT_GT(SnrDb(ideal, left), 30.0);
        int crossings = 0;
        for (size_t i = 1; i < left.size(); ++i)
            crossings += (left[i - 1] < 0) != (left[i] < 0);
        // Crossings alone would still be right if the samples passed through at their own rate;
        // the length check above catches that.
        EXPECT_NEAR(crossings, 882, 4);
    }
}

TEST_F(SoundOgg, MoreThanTwoChannelsAreRefused) {
    std::vector<int16_t> pcm(3 * 4000, 100);
    std::string ogg = Encode("three", pcm, 3, 44100);
    platform::FakeClock clock(1);
    platform::ScopedClock guard(clock);
    VXSoundDevice device(44100, 4096, 6);
    device.SetSink(std::make_unique<platform::CaptureAudioSink>());
    ASSERT_EQ(device.Open(), VX_OK);
    uint32_t handle = 0;
    std::u16string path = Wide(ogg);
    EXPECT_EQ(device.Play(&handle, path.c_str(), 0, 0, 16384, 0), VX_E_DATA);
    EXPECT_EQ(device.GetSourceCount(), 0u);
    // The text is compared whole, with the stream's own channel count and rate in it, so any
    // rewording has to be made here too.
    EXPECT_EQ(device.GetPlayProblem(),
              "an Ogg Vorbis stream of 3 channels at 44100 Hz (one or two channels at 1000 to 192000 Hz play)");
}

TEST_F(SoundOgg, MemoryBlockPlaysLikeTheFile) {
    std::string ogg = Encode("tone", StereoTone(7000, 440, 12000), 2, 44100);
    std::ifstream in(ogg, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    VXSoundSource fromFile, fromMemory;
    std::u16string path = Wide(ogg);
    fromFile.fileName = path.c_str();
    ASSERT_EQ(fromFile.Open(0), VX_OK);
    ASSERT_EQ(fromMemory.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0), VX_OK);
    EXPECT_EQ(fromMemory.GetKind(), VXSOUND_KIND_OGG);
    // Both sides use the same decoder, so equality is exact here and needs no noise margin.
    EXPECT_EQ(ReadAll(fromFile), ReadAll(fromMemory));
}

TEST_F(SoundOgg, TruncatedFilePlaysWhatItHas) {
    // Noise makes the audio pages outweigh the headers, so a cut at half keeps the headers.
    std::vector<int16_t> pcm = StereoTone(44100, 440, 8000);
    std::mt19937 gen(9);
    // The noise runs from -2000 to 1999, which keeps the sum with the 8000 tone inside 16 bits.
    for (auto& s : pcm)
        s = static_cast<int16_t>(s + int(gen() % 4000) - 2000);
    std::string ogg = Encode("noisy", pcm, 2, 44100);
    std::vector<int16_t> reference = Decode(ogg);
    std::ifstream in(ogg, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This guards the cut: half of what is left must still be large enough to hold the headers.
    ASSERT_GT(bytes.size(), 30000u);
    bytes.resize(bytes.size() / 2);
    VXSoundSource source;
    ASSERT_EQ(source.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 1), VX_OK);
    // Twice the full length is asked for, so the source has to run into the cut and start over.
    std::vector<int16_t> got = ReadAll(source, reference.size() * 2);
    // Looping over the half that is there: it starts like the whole file.
    ASSERT_GT(got.size(), 4000u);
    // Only the opening is compared, because the number of samples that survive the cut is not
    // known.
    std::vector<int16_t> head(got.begin(), got.begin() + 4000);
    EXPECT_GT(SnrDb(reference, head), 60.0);
}

TEST(SoundSource, RawDataIsNotTakenForOgg) {
    const int16_t samples[] = {1, 2, 3, 4, 5, 6};
    VXSoundSource source;
    ASSERT_EQ(source.OpenMemory(samples, sizeof samples, 0), VX_OK);
    EXPECT_EQ(source.GetKind(), VXSOUND_KIND_RAW);
    int16_t out[8] = {};
    // Eight samples are asked for and six exist, so the first read is short and the next one
    // returns 0.
    EXPECT_EQ(source.ReadBuffer(out, 8), 6);
    EXPECT_EQ(out[5], 6);
    EXPECT_EQ(source.ReadBuffer(out, 8), 0);
}

TEST(SoundSource, OggWithUnreadableHeadersIsRefusedNotPlayedAsNoise) {
    std::vector<uint8_t> data(5000, 0x5A);
    // These four bytes open every Ogg page and are what sets this block apart from raw samples;
    // without an error the filler behind them would be heard as noise.
    std::memcpy(data.data(), "OggS", 4);
    VXSoundSource source;
    EXPECT_EQ(source.OpenMemory(data.data(), static_cast<uint32_t>(data.size()), 0), VX_E_DATA);
    EXPECT_EQ(source.OpenProblem(), "an Ogg stream whose Vorbis headers do not decode (cut short or spoilt)");
}

} // namespace
