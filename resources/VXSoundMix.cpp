/*
 * Mixes 16-bit stereo samples into 32-bit sums and turns the sums back into 16-bit samples. Reset
 * zeroes the sums and picks the kernels, Add multiplies the samples of each side by that side's
 * Q14 gain and accumulates them, and Out drops the 14 fraction bits and clamps. The sums are
 * padded to whole blocks, so the kernels have no tail loops. A buffer must be reset before a new
 * mix, and keeps its kernels until then.
 */
#include "resources/VXSoundMix.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VX_MIX_X86 1
#endif

// An add and the out that reads its sums. The two must come from the same set, because the order
// of the sums within a block may differ between sets.
struct VXMixKernels {
    // Whole blocks of 16 samples; gains as given to VXMixBuffer::Add.
    void (*add)(int32_t* sums, const int16_t* samples, uint32_t blocks, uint16_t left, uint16_t right);
    void (*out)(const int32_t* sums, int16_t* out, uint32_t blocks);
};

namespace {

constexpr uint32_t kBlock = VXMixBuffer::kBlock;

// The sum is formed in 64 bits, where it cannot wrap, and only then brought back to the 32-bit
// range.
inline int32_t AddSaturated(int32_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void AddScalar(int32_t* sums, const int16_t* samples, uint32_t blocks, uint16_t left, uint16_t right) {
    // Even indexes are left and odd ones right. A sample of 1000 at gain 8192 adds 8192000, which
    // OutScalar shifts back to 500.
    for (uint32_t i = 0; i < blocks * kBlock; ++i)
        sums[i] = AddSaturated(sums[i], int64_t(samples[i]) * ((i & 1) ? right : left));
}

void OutScalar(const int32_t* sums, int16_t* out, uint32_t blocks) {
    // The shift rounds towards minus infinity, so a sum of -1 gives -1, not 0. The clamp is still
    // needed after it: a sum stuck at 2147483647 shifts to 131071 and leaves as 32767.
    for (uint32_t i = 0; i < blocks * kBlock; ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(sums[i] >> 14, -32768, 32767));
}

#if VX_MIX_X86

// The loops add with plain 32-bit adds and note whether any lane overflowed (the sum's sign
// differs from both operands'); only then is the source added again from the wrapped sums,
// which give back the sums before it exactly, this time sticking at the limits. They go in
// runs of kRun samples, so a loud mix pays for clamping only in the runs where it clips, and
// a quiet one pays for none.
constexpr uint32_t kRun = 64;
//
// Products of a sample and a 16-bit gain: with both gains below 65535 they come from one
// multiply-add of the sample pair (s, s) with the gain split in two halves that fit a signed
// 16-bit lane; otherwise from the low and high halves of 16-bit multiplies, the high half
// corrected by the sample where the gain's top bit is set (g = g_signed + 65536 there).

inline bool SplitGains(uint16_t left, uint16_t right, int16_t* parts) {
    // 65535 would split into 32767 and 32768, and the second does not fit a signed lane; 65534
    // still gives 32767 twice. On false, parts is left unwritten.
    if (left == 0xFFFF || right == 0xFFFF)
        return false;
    // The second half takes the odd unit, so the halves add up to the gain exactly: 16385 becomes
    // 8192 and 8193.
    parts[0] = int16_t(left >> 1), parts[1] = int16_t(left - (left >> 1));
    parts[2] = int16_t(right >> 1), parts[3] = int16_t(right - (right >> 1));
    return true;
}

// Adds with clamping, which SSE2 lacks for 32-bit lanes. Overflow shows as a sum whose sign
// differs from both operands, and the shift by 31 spreads that sign bit into a mask for the whole
// lane. For example, 2147483000 + 1000 wraps to -2147483296 and is replaced by 2147483647.
inline __m128i Saturate128(__m128i before, __m128i product) {
    __m128i sum = _mm_add_epi32(before, product);
    __m128i overflow =
        _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(before, sum), _mm_xor_si128(product, sum)), 31);
    // The limit follows the sign of the old sum: 0x7FFFFFFF for zero or more, 0x80000000 for a
    // negative one.
    __m128i limit = _mm_xor_si128(_mm_srai_epi32(before, 31), _mm_set1_epi32(0x7FFFFFFF));
    return _mm_or_si128(_mm_and_si128(overflow, limit), _mm_andnot_si128(overflow, sum));
}

// Products of 8 samples in order, as two vectors of 4.
struct Sse2Products {
    bool split;
    __m128i pairGain, gain, high;
    Sse2Products(uint16_t left, uint16_t right) {
        int16_t parts[4];
        split = SplitGains(left, right, parts);
        // The arguments run from the highest lane down, so in memory order the lanes hold both
        // left halves, then both right halves.
        pairGain = split ? _mm_set_epi16(parts[3], parts[2], parts[1], parts[0], parts[3], parts[2], parts[1], parts[0])
                         : _mm_setzero_si128();
        gain = _mm_set_epi16(int16_t(right), int16_t(left), int16_t(right), int16_t(left), int16_t(right),
                             int16_t(left), int16_t(right), int16_t(left));
        // All ones in the lanes whose gain is 32768 or more, which the signed multiply takes as
        // negative.
        high = _mm_srai_epi16(gain, 15);
    }
    void Make(const int16_t* samples, __m128i* p0, __m128i* p1) const {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
        // Each sample is doubled to meet both halves of its gain: 100 at gain 16385 gives 819200 +
        // 819300 = 1638500.
        if (split) {
            *p0 = _mm_madd_epi16(_mm_unpacklo_epi16(s, s), pairGain);
            *p1 = _mm_madd_epi16(_mm_unpackhi_epi16(s, s), pairGain);
        } else {
            // The low half of a product is the same for signed and unsigned gains, so only the
            // high half needs correcting.
            __m128i lo = _mm_mullo_epi16(s, gain);
            // For sample 2 and gain 65535 the signed multiply sees -1 and gives -2, with high half
            // -1. Adding the sample makes it 1, and 1 * 65536 + 65534 = 131070 is the true
            // product.
            __m128i hi = _mm_add_epi16(_mm_mulhi_epi16(s, gain), _mm_and_si128(s, high));
            *p0 = _mm_unpacklo_epi16(lo, hi);
            *p1 = _mm_unpackhi_epi16(lo, hi);
        }
    }
};

void AddSse2(int32_t* sums, const int16_t* samples, uint32_t blocks, uint16_t left, uint16_t right) {
    const Sse2Products products(left, right);
    const uint32_t count = blocks * kBlock;
    for (uint32_t run = 0; run < count; run += kRun) {
        // The last run may be shorter than kRun, but it is still whole blocks, so the steps of 8
        // end exactly on it.
        const uint32_t end = std::min(count, run + kRun);
        __m128i overflow = _mm_setzero_si128();
        for (uint32_t i = run; i < end; i += 8) {
            __m128i p0, p1;
            products.Make(samples + i, &p0, &p1);
            __m128i* s = reinterpret_cast<__m128i*>(sums + i);
            __m128i a0 = _mm_loadu_si128(s), a1 = _mm_loadu_si128(s + 1);
            __m128i b0 = _mm_add_epi32(a0, p0), b1 = _mm_add_epi32(a1, p1);
            overflow = _mm_or_si128(overflow, _mm_and_si128(_mm_xor_si128(a0, b0), _mm_xor_si128(p0, b0)));
            overflow = _mm_or_si128(overflow, _mm_and_si128(_mm_xor_si128(a1, b1), _mm_xor_si128(p1, b1)));
            _mm_storeu_si128(s, b0);
            _mm_storeu_si128(s + 1, b1);
        }
        // Only the sign bit of each lane reports an overflow, and movemask gathers just those
        // bits; the rest of the lane means nothing.
        if (_mm_movemask_ps(_mm_castsi128_ps(overflow)) == 0)
            continue;
        // The second pass must use the same products as the first, or the subtraction would not
        // restore the old sums. Lanes that did not overflow come out unchanged.
        for (uint32_t i = run; i < end; i += 8) {
            __m128i p0, p1;
            products.Make(samples + i, &p0, &p1);
            __m128i* s = reinterpret_cast<__m128i*>(sums + i);
            __m128i a0 = _mm_sub_epi32(_mm_loadu_si128(s), p0), a1 = _mm_sub_epi32(_mm_loadu_si128(s + 1), p1);
            _mm_storeu_si128(s, Saturate128(a0, p0));
            _mm_storeu_si128(s + 1, Saturate128(a1, p1));
        }
    }
}

void OutSse2(const int32_t* sums, int16_t* out, uint32_t blocks) {
    for (uint32_t i = 0; i < blocks * kBlock; i += 8) {
        // The shift comes before the pack, since packing first would clamp the unscaled sums to 16
        // bits.
        __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i)), 14);
        __m128i b = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4)), 14);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b)); // packs clamps
    }
}

// AVX2 keeps a block's sums as samples 0-3, 8-11, 4-7, 12-15: the order in which 256-bit
// unpacks (which work within 128-bit halves) deliver the products, and in which packs gives
// them back in order.
#define VX_AVX2 __attribute__((target("avx2")))

VX_AVX2 inline __m256i Saturate256(__m256i before, __m256i product) {
    __m256i sum = _mm256_add_epi32(before, product);
    __m256i overflow =
        _mm256_srai_epi32(_mm256_and_si256(_mm256_xor_si256(before, sum), _mm256_xor_si256(product, sum)), 31);
    __m256i limit = _mm256_xor_si256(_mm256_srai_epi32(before, 31), _mm256_set1_epi32(0x7FFFFFFF));
    // The blend chooses byte by byte from each byte's top bit; the mask is uniform across a lane,
    // so a lane is never mixed from both values.
    return _mm256_blendv_epi8(sum, limit, overflow);
}

struct Avx2Products {
    bool split;
    __m256i pairGain, gain, high;
    VX_AVX2 Avx2Products(uint16_t left, uint16_t right) {
        int16_t parts[4];
        split = SplitGains(left, right, parts);
        // One side's two gain halves share a 32-bit value, first half in the low bits, so the
        // multiply-add pairs them with the doubled sample.
        uint32_t l = uint16_t(parts[0]) | uint32_t(uint16_t(parts[1])) << 16;
        uint32_t r = uint16_t(parts[2]) | uint32_t(uint16_t(parts[3])) << 16;
        pairGain = split ? _mm256_set_epi32(int(r), int(l), int(r), int(l), int(r), int(l), int(r), int(l))
                         : _mm256_setzero_si256();
        gain = _mm256_set1_epi32(int(uint32_t(left) | uint32_t(right) << 16));
        high = _mm256_srai_epi16(gain, 15);
    }
    VX_AVX2 void Make(const int16_t* samples, __m256i* p0, __m256i* p1) const {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples));
        if (split) {
            *p0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(s, s), pairGain);
            *p1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(s, s), pairGain);
        } else {
            __m256i lo = _mm256_mullo_epi16(s, gain);
            __m256i hi = _mm256_add_epi16(_mm256_mulhi_epi16(s, gain), _mm256_and_si256(s, high));
            *p0 = _mm256_unpacklo_epi16(lo, hi);
            *p1 = _mm256_unpackhi_epi16(lo, hi);
        }
    }
};

// Works as AddSse2 does, but a step covers a whole block and the products are added in unpack
// order without being rearranged. The sums it leaves can therefore be read back only by OutAvx2.
VX_AVX2 void AddAvx2(int32_t* sums, const int16_t* samples, uint32_t blocks, uint16_t left, uint16_t right) {
    const Avx2Products products(left, right);
    const uint32_t count = blocks * kBlock;
    for (uint32_t run = 0; run < count; run += kRun) {
        const uint32_t end = std::min(count, run + kRun);
        __m256i overflow = _mm256_setzero_si256();
        for (uint32_t i = run; i < end; i += 16) {
            __m256i p0, p1;
            products.Make(samples + i, &p0, &p1);
            __m256i* s = reinterpret_cast<__m256i*>(sums + i);
            __m256i a0 = _mm256_loadu_si256(s), a1 = _mm256_loadu_si256(s + 1);
            __m256i b0 = _mm256_add_epi32(a0, p0), b1 = _mm256_add_epi32(a1, p1);
            overflow = _mm256_or_si256(overflow, _mm256_and_si256(_mm256_xor_si256(a0, b0), _mm256_xor_si256(p0, b0)));
            overflow = _mm256_or_si256(overflow, _mm256_and_si256(_mm256_xor_si256(a1, b1), _mm256_xor_si256(p1, b1)));
            _mm256_storeu_si256(s, b0);
            _mm256_storeu_si256(s + 1, b1);
        }
        if (_mm256_movemask_ps(_mm256_castsi256_ps(overflow)) == 0)
            continue;
        for (uint32_t i = run; i < end; i += 16) {
            __m256i p0, p1;
            products.Make(samples + i, &p0, &p1);
            __m256i* s = reinterpret_cast<__m256i*>(sums + i);
            __m256i a0 = _mm256_sub_epi32(_mm256_loadu_si256(s), p0);
            __m256i a1 = _mm256_sub_epi32(_mm256_loadu_si256(s + 1), p1);
            _mm256_storeu_si256(s, Saturate256(a0, p0));
            _mm256_storeu_si256(s + 1, Saturate256(a1, p1));
        }
    }
}

VX_AVX2 void OutAvx2(const int32_t* sums, int16_t* out, uint32_t blocks) {
    for (uint32_t i = 0; i < blocks * kBlock; i += 16) {
        // With a holding samples 0-3 and 8-11 and b holding 4-7 and 12-15, the pack takes the low
        // halves of a and b, then the high halves, giving 0 to 15 in order.
        __m256i a = _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i)), 14);
        __m256i b = _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i + 8)), 14);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packs_epi32(a, b));
    }
}

#undef VX_AVX2
#endif

constexpr VXMixKernels kScalar{AddScalar, OutScalar};
#if VX_MIX_X86
constexpr VXMixKernels kSse2{AddSse2, OutSse2};
constexpr VXMixKernels kAvx2{AddAvx2, OutAvx2};
#endif

int DetectBest() {
#if VX_MIX_X86
    // Fills in the processor data that the next call reads, which may not be ready if this runs
    // during static initialization.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? kVXMixAvx2 : kVXMixSse2;
#else
    return kVXMixScalar;
#endif
}

// Relies on the levels growing from scalar to AVX2. It does not ask whether the processor supports
// the level; VXMixSetLevel keeps it at or below the detected best.
const VXMixKernels* KernelsFor(int level) {
#if VX_MIX_X86
    if (level >= kVXMixAvx2)
        return &kAvx2;
    if (level >= kVXMixSse2)
        return &kSse2;
#endif
    (void)level;
    return &kScalar;
}

struct Level {
    // Must stay declared before inUse, whose initializer reads it.
    int best = DetectBest();
    int inUse = best;
};

Level& TheLevel() {
    // Built on first use, so detection runs once and works whichever caller comes first.
    static Level level;
    return level;
}

} // namespace

// n counts samples of both sides, not stereo frames. Returns false when memory runs out.
bool VXMixBuffer::Reset(uint32_t n) {
    // Chosen here and not in Add or Out, so a level change during a mix cannot hand one set's sums
    // to another set's out.
    kernels_ = KernelsFor(TheLevel().inUse);
    try {
        // Rounds up to whole blocks: 1000 samples get 1008 sums. The cast to size_t keeps the
        // rounding from wrapping for an n near the 32-bit limit.
        sums_.assign((size_t(n) + kBlock - 1) / kBlock * kBlock, 0);
    } catch (const std::bad_alloc&) {
        sums_.clear();
        // With n_ at 0, later Add and Out calls return without touching the empty sums.
        n_ = 0;
        return false;
    }
    n_ = n;
    return true;
}

void VXMixBuffer::Add(const int16_t* samples, uint32_t count, uint16_t left, uint16_t right) {
    // Samples beyond n_ are dropped, as is an odd last one: with n_ at 1000, a count of 11 mixes
    // 10.
    count = std::min(count, n_) & ~1u; // whole frames, so the gains stay on their sides
    if (!samples || count == 0)
        return;
    const uint32_t whole = count / kBlock;
    kernels_->add(sums_.data(), samples, whole, left, right);
    if (uint32_t rest = count - whole * kBlock) {
        // The last piece goes through the same loop padded with silence, which adds nothing.
        int16_t block[kBlock] = {};
        // Only the samples that exist are read, so the caller's array need not reach a block
        // boundary; the sums do, thanks to the rounding in Reset.
        std::memcpy(block, samples + whole * kBlock, rest * sizeof(int16_t));
        kernels_->add(sums_.data() + whole * kBlock, block, 1, left, right);
    }
}

// Writes exactly n_ samples and leaves the sums as they are.
void VXMixBuffer::Out(int16_t* out) const {
    if (!out || n_ == 0)
        return;
    const uint32_t whole = n_ / kBlock;
    kernels_->out(sums_.data(), out, whole);
    if (uint32_t rest = n_ - whole * kBlock) {
        int16_t block[kBlock];
        // The whole last block is converted aside and then cut, because its sums may not be in
        // sample order: under AVX2, samples 4 to 7 come from sums 8 to 11.
        kernels_->out(sums_.data() + whole * kBlock, block, 1);
        std::memcpy(out + whole * kBlock, block, rest * sizeof(int16_t));
    }
}

int VXMixBestLevel() { return TheLevel().best; }

int VXMixLevelInUse() { return TheLevel().inUse; }

void VXMixSetLevel(int level) {
    Level& l = TheLevel();
    // A request above the detected best is lowered to it, and one below scalar is raised to
    // scalar. Buffers already reset keep their kernels until their next Reset.
    l.inUse = std::clamp(level, int(kVXMixScalar), l.best);
}
