// The mixer's inner loops. Each source's samples are added into 32-bit sums, which stick at
// the 32-bit limits instead of wrapping, and the sums go out as 16-bit samples:
//   add:  sum[i] = saturate32(sum[i] + samples[i] * gain), gain = left for even i, right for odd
//   out:  out[i] = clamp(sum[i] >> 14, -32768, 32767)
// Vector loops (SSE2, or AVX2 where the processor has it, chosen once at start) give exactly
// that result; inside a block of 16 they may keep the sums in their own order, so the sums are
// reached only through this class.
#pragma once

#include <cstdint>
#include <vector>

enum VXMixSimdLevel { kVXMixScalar = 0, kVXMixSse2 = 1, kVXMixAvx2 = 2 };

struct VXMixKernels;

class VXMixBuffer {
public:
    static constexpr uint32_t kBlock = 16;

    // n samples of silence, with the loops of the level in use now; false when memory is short.
    bool Reset(uint32_t n);
    // Adds count samples (at most n, from the start) of one source at its two gains.
    void Add(const int16_t* samples, uint32_t count, uint16_t left, uint16_t right);
    // Writes the n mixed samples.
    void Out(int16_t* out) const;
    uint32_t GetSize() const { return n_; }

private:
    std::vector<int32_t> sums_; // n rounded up to whole blocks
    uint32_t n_ = 0;
    const VXMixKernels* kernels_ = nullptr;
};

// The best level this processor runs, the one in use, and a choice for tests (clamped to the
// best); a buffer keeps the level it was reset with.
int VXMixBestLevel();
int VXMixLevelInUse();
void VXMixSetLevel(int level);
