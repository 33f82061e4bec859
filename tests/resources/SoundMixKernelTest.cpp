// The vector mixing loops against the mixing rule written out plainly: 32-bit sums that stick
// at their limits, each source's product added in turn, then >> 14 and clamped to 16 bits.
#include "resources/VXSoundMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// Each mix is computed twice, by VXMixBuffer at a forced level and by the plain loop in Model, and
// the two results must be equal sample for sample. A source holds interleaved stereo samples with
// one gain per side, even indices taking the left gain and odd ones the right. The level is a
// global setting that Mixed does not touch: the fixture forces it before a test body and puts the
// best one back afterwards.
struct Source {
    std::vector<int16_t> samples;
    uint16_t left, right;
};

// The sums are 64 bits wide so that an addition can pass the 32-bit limits without wrapping and is
// then clamped by hand.
std::vector<int16_t> Model(uint32_t n, const std::vector<Source>& sources) {
    std::vector<int64_t> sums(n, 0);
    for (const Source& s : sources) {
        // Samples past the buffer are ignored, and an odd last sample is dropped as half a frame:
        // 37 samples in a buffer of 50 add only 36.
        uint32_t count = std::min<uint32_t>(uint32_t(s.samples.size()), n) & ~1u;
        for (uint32_t i = 0; i < count; ++i) {
            int64_t sum = sums[i] + int64_t(s.samples[i]) * ((i & 1) ? s.right : s.left);
            // Clamping after each source, not once at the end, makes the order of sources count.
            // Two products of 32767 * 65535 stick at 2147483647; adding -32768 * 65535 leaves
            // 32767, which shifts to 1. Clamped only at the end, the same mix would give 32767.
            sums[i] = std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX);
        }
    }
    std::vector<int16_t> out(n);
    // The shift rounds towards minus infinity, so a sum of -5 gives -1 and not 0; the row with
    // gains 0 and 1 depends on this.
    for (uint32_t i = 0; i < n; ++i)
        out[i] = int16_t(std::clamp<int64_t>(sums[i] >> 14, -32768, 32767));
    return out;
}

std::vector<int16_t> Mixed(uint32_t n, const std::vector<Source>& sources) {
    VXMixBuffer mix;
    EXPECT_TRUE(mix.Reset(n));
    for (const Source& s : sources)
        mix.Add(s.samples.data(), uint32_t(s.samples.size()), s.left, s.right);
    // The filler makes a sample that Out fails to write show up as a mismatch.
    std::vector<int16_t> out(n, 0x5A5A);
    mix.Out(out.data());
    return out;
}

std::vector<int16_t> Filled(uint32_t n, int16_t value) { return std::vector<int16_t>(n, value); }

// Silence but for full-scale samples from `at` on, `count` of them.
std::vector<int16_t> Spike(uint32_t n, uint32_t at, uint32_t count) {
    std::vector<int16_t> v(n, 0);
    std::fill(v.begin() + at, v.begin() + at + count, int16_t(32767));
    return v;
}

std::vector<int16_t> Noise(uint32_t n, std::mt19937& gen) {
    std::vector<int16_t> v(n);
    for (auto& s : v)
        s = int16_t(gen());
    return v;
}

class SoundMixKernels : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // A skip ends SetUp here and keeps the test body from running, so an unsupported level is
        // never set.
        if (GetParam() > VXMixBestLevel())
            GTEST_SKIP() << "this processor lacks the level";
        VXMixSetLevel(GetParam());
        ASSERT_EQ(VXMixLevelInUse(), GetParam());
    }
    void TearDown() override { VXMixSetLevel(VXMixBestLevel()); }
};

} // namespace

TEST_P(SoundMixKernels, MatchTheRuleOnATableOfMixes) {
    // All rows draw from this one generator in order, so a row inserted in the middle changes the
    // noise of the rows after it.
    std::mt19937 gen(1234);
    const int16_t kMax = 32767, kMin = -32768;
    struct Case {
        const char* name;
        uint32_t n;
        std::vector<Source> sources;
    } cases[] = {
        {"unity passes samples through", 2048, {{Noise(2048, gen), 16384, 16384}}},
        {"silence", 64, {}},
        {"gain 0 and 1", 48, {{Noise(48, gen), 0, 1}}},
        {"largest gains, every split", 64,
         {{Noise(64, gen), 65535, 65534}, {Noise(64, gen), 32768, 32767}, {Noise(64, gen), 65534, 65535}}},
        {"two full-scale sources clip high", 32, {{Filled(32, kMax), 16384, 16384}, {Filled(32, kMax), 16384, 16384}}},
        {"two full-scale sources clip low", 32, {{Filled(32, kMin), 16384, 16384}, {Filled(32, kMin), 16384, 16384}}},
        // The sums reach the 32-bit limits, stick there, and a later source pulls them back.
        {"sums stick at the top", 16,
         {{Filled(16, kMax), 65535, 65535}, {Filled(16, kMax), 65535, 65535}, {Filled(16, kMin), 65535, 65535}}},
        {"sums stick at the bottom", 16,
         {{Filled(16, kMin), 65535, 65535}, {Filled(16, kMin), 65535, 65535}, {Filled(16, kMax), 65535, 65535}}},
        {"split gains reach the limit too", 32,
         {{Filled(32, kMin), 65534, 65534}, {Filled(32, kMin), 65534, 65534}, {Filled(32, kMax), 40000, 300}}},
        {"one lane overflows among quiet ones", 32,
         {{Noise(32, gen), 20000, 20000}, {Filled(32, kMax), 65535, 65535}, {Filled(32, kMax), 65535, 65535}}},
        // Only part of a long buffer clips: the quiet parts around it keep their plain sums.
        {"clips in one stretch of a long buffer", 512,
         {{Spike(512, 200, 20), 65535, 65535}, {Spike(512, 200, 20), 65535, 65535}, {Noise(512, gen), 3000, 700}}},
        // Sizes and counts off the block: a short last piece, an odd count, a buffer of 2 + 16k.
        {"short piece and odd count", 50, {{Noise(37, gen), 30000, 9000}, {Noise(18, gen), 65535, 1}}},
        {"buffer not a whole block", 18, {{Noise(18, gen), 16384, 16384}, {Noise(18, gen), 65535, 65535}}},
        {"source longer than the buffer", 20, {{Noise(64, gen), 12345, 54321}}},
        {"32 loud sources", 2048, {}},
    };
    // The 32 sources are added to the last row by position, so that row has to stay last.
    for (int i = 0; i < 32; ++i)
        cases[std::size(cases) - 1].sources.push_back({Noise(2048, gen), uint16_t(gen()), uint16_t(gen())});
    for (const auto& c : cases)
        EXPECT_EQ(Mixed(c.n, c.sources), Model(c.n, c.sources)) << c.name;
}

TEST_P(SoundMixKernels, ABufferReusedAfterResetStartsSilent) {
    VXMixBuffer mix;
    ASSERT_TRUE(mix.Reset(40));
    std::vector<int16_t> loud = Filled(40, 32767);
    mix.Add(loud.data(), 40, 65535, 65535);
    ASSERT_TRUE(mix.Reset(40));
    std::vector<int16_t> out(40, 1);
    mix.Out(out.data());
    EXPECT_EQ(out, Filled(40, 0));
    mix.Add(nullptr, 40, 16384, 16384); // nothing to add
    // A second Out works on the same sums, so it would reveal anything the null source had added.
    mix.Out(out.data());
    EXPECT_EQ(out, Filled(40, 0));
}

INSTANTIATE_TEST_SUITE_P(Levels, SoundMixKernels, ::testing::Values(kVXMixScalar, kVXMixSse2, kVXMixAvx2),
                         [](const auto& info) {
                             return info.param == kVXMixScalar ? "Scalar" : info.param == kVXMixSse2 ? "Sse2" : "Avx2";
                         });
