#include "client/net/VXNetFrame.h"

#include "core/VXByteReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The sum is kept modulo 2^32 - 1 as a 64-bit total and folded at the end; that gives the
// word-by-word end-around-carry result bit for bit, both zeros included: both reach 0 only when
// every word is 0, and a non-zero multiple of 2^32 - 1 comes out 0xFFFFFFFF either way.
uint32_t Fold(uint64_t sum) {
    while (sum >> 32)
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    return ~static_cast<uint32_t>(sum);
}

uint64_t SumScalar(const uint8_t* words, size_t count) {
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += VXLoadLE32(words + 4 * i);
    return sum;
}

// Lane sums in 32 bits: each lane adds the words whole (wrapping) and their high halves apart.
// With at most 65536 words a lane, the high-half sum and the low-half sum both stay below 2^32,
// so the low-half sum is exactly (wrapped total - high sum << 16) and nothing is lost.
constexpr size_t kLaneLimit = 65536;

#if defined(__x86_64__)
uint64_t LaneTotal(const uint32_t* all, const uint32_t* high, size_t lanes) {
    uint64_t sum = 0;
    for (size_t l = 0; l < lanes; ++l) {
        const uint32_t low = all[l] - (high[l] << 16);
        sum += (uint64_t(high[l]) << 16) + low;
    }
    return sum;
}

__attribute__((target("avx2"))) uint64_t SumAvx2(const uint8_t* words, size_t count) {
    uint64_t sum = 0;
    size_t i = 0;
    // Four vectors a step into two pairs of lanes; each lane still sees at most 65536 words.
    while (count - i >= 32) {
        const size_t steps = std::min((count - i) / 32, kLaneLimit / 2);
        __m256i all0 = _mm256_setzero_si256(), high0 = _mm256_setzero_si256();
        __m256i all1 = _mm256_setzero_si256(), high1 = _mm256_setzero_si256();
        const __m256i* p = reinterpret_cast<const __m256i*>(words + 4 * i);
        for (size_t k = 0; k < steps; ++k, p += 4) {
            const __m256i w0 = _mm256_loadu_si256(p), w1 = _mm256_loadu_si256(p + 1);
            const __m256i w2 = _mm256_loadu_si256(p + 2), w3 = _mm256_loadu_si256(p + 3);
            all0 = _mm256_add_epi32(all0, _mm256_add_epi32(w0, w2));
            all1 = _mm256_add_epi32(all1, _mm256_add_epi32(w1, w3));
            high0 = _mm256_add_epi32(high0, _mm256_add_epi32(_mm256_srli_epi32(w0, 16), _mm256_srli_epi32(w2, 16)));
            high1 = _mm256_add_epi32(high1, _mm256_add_epi32(_mm256_srli_epi32(w1, 16), _mm256_srli_epi32(w3, 16)));
        }
        i += steps * 32;
        alignas(32) uint32_t a[16], h[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(a), all0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(a + 8), all1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(h), high0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(h + 8), high1);
        sum += LaneTotal(a, h, 16);
    }
    return sum + SumScalar(words + 4 * i, count - i);
}

// With the byte dot product: a lane adds its words whole (wrapping) and, in one instruction a
// vector, their top bytes. Over at most 256 words the rest below the top bytes stays under
// 2^32, so the exact lane total is (top << 24) plus the wrapped total less top << 24, wrapped.
//
// The two accumulating instructions are written as in-place assembly: with the intrinsics GCC
// copied every accumulator through a spare register each step, one extra 512-bit operation a
// vector on the ports the sums need. Loads start on a 64-byte boundary (the few words before it
// go word by word): a load split over two cache lines halved the loop's speed.
__attribute__((target("avx512f"))) inline __m512i AddInPlace(__m512i sum, __m512i words) {
    asm("vpaddd %1, %0, %0" : "+v"(sum) : "v"(words));
    return sum;
}

__attribute__((target("avx512f,avx512vnni"))) inline __m512i AddTopBytesInPlace(__m512i sum, __m512i words,
                                                                                 __m512i topByte) {
    asm("vpdpbusd %2, %1, %0" : "+v"(sum) : "v"(words), "v"(topByte));
    return sum;
}

__attribute__((target("avx512f,avx512vnni"))) uint64_t SumVnni(const uint8_t* words, size_t count) {
    constexpr size_t kVectors = 8;                  // independent sums, enough to hide the latency
    constexpr size_t kWordsPerStep = 16 * kVectors;
    constexpr size_t kStepsPerBlock = 256 / kVectors; // the sums are added lane by lane at the end
    const size_t head = std::min(count, ((64 - (reinterpret_cast<uintptr_t>(words) & 63)) & 63) / 4);
    uint64_t sum = SumScalar(words, head);
    const __m512i topByte = _mm512_set1_epi32(0x01000000);
    size_t i = head;
    while (count - i >= kWordsPerStep) {
        const size_t steps = std::min((count - i) / kWordsPerStep, kStepsPerBlock);
        __m512i all[kVectors], top[kVectors];
        for (size_t k = 0; k < kVectors; ++k)
            all[k] = top[k] = _mm512_setzero_si512();
        const uint8_t* p = words + 4 * i;
        const uint8_t* const end = p + 4 * kWordsPerStep * steps;
        for (; p != end; p += 4 * kWordsPerStep) {
#pragma GCC unroll 8
            for (size_t k = 0; k < kVectors; ++k) {
                const __m512i w = _mm512_loadu_si512(p + 64 * k);
                all[k] = AddInPlace(all[k], w);
                top[k] = AddTopBytesInPlace(top[k], w, topByte);
            }
        }
        i += steps * kWordsPerStep;
        __m512i allSum = all[0], topSum = top[0];
        for (size_t k = 1; k < kVectors; ++k) {
            allSum = _mm512_add_epi32(allSum, all[k]);
            topSum = _mm512_add_epi32(topSum, top[k]);
        }
        alignas(64) uint32_t a[16], t[16];
        _mm512_store_si512(a, allSum);
        _mm512_store_si512(t, topSum);
        for (size_t l = 0; l < 16; ++l)
            sum += (uint64_t(t[l]) << 24) + uint32_t(a[l] - (t[l] << 24));
    }
    return sum + SumScalar(words + 4 * i, count - i);
}

uint64_t SumSse2(const uint8_t* words, size_t count) {
    uint64_t sum = 0;
    size_t i = 0;
    while (count - i >= 4) {
        const size_t block = std::min((count - i) / 4, kLaneLimit);
        __m128i all = _mm_setzero_si128(), high = _mm_setzero_si128();
        for (size_t k = 0; k < block; ++k, i += 4) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * i));
            all = _mm_add_epi32(all, w);
            high = _mm_add_epi32(high, _mm_srli_epi32(w, 16));
        }
        alignas(16) uint32_t a[4], h[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), all);
        _mm_store_si128(reinterpret_cast<__m128i*>(h), high);
        sum += LaneTotal(a, h, 4);
    }
    return sum + SumScalar(words + 4 * i, count - i);
}

#endif

int SupportedLevel() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vnni"))
        return 3;
    return __builtin_cpu_supports("avx2") ? 2 : 1;
#else
    return 0;
#endif
}

int gLevel = SupportedLevel();

} // namespace

int VXNetSetSimdLevel(int level) {
    const int supported = SupportedLevel();
    gLevel = level < 0 ? 0 : level > supported ? supported : level;
    return gLevel;
}

uint32_t VXNetChecksum(const uint8_t* words, size_t count) {
    // Headers and short bodies: too few words for the lanes to pay.
    if (count < 16)
        return Fold(SumScalar(words, count));
#if defined(__x86_64__)
    if (gLevel == 3 && count >= 64)
        return Fold(SumVnni(words, count));
    if (gLevel >= 2)
        return Fold(SumAvx2(words, count));
    if (gLevel == 1)
        return Fold(SumSse2(words, count));
#endif
    return Fold(SumScalar(words, count));
}

namespace {
constexpr uint8_t kMagic[4] = {0xBA, 0xDC, 0xCD, 0xAB};

// The first whole magic, or prefix of one at the very end, among the candidates in mask (bit b
// for offset at + b); n when none is one.
size_t CheckCandidates(const uint8_t* data, size_t n, size_t at, uint32_t mask) {
    while (mask) {
        const size_t j = at + size_t(__builtin_ctz(mask));
        const size_t avail = n - j < 4 ? n - j : 4;
        if (std::memcmp(data + j, kMagic, avail) == 0)
            return j;
        mask &= mask - 1;
    }
    return n;
}

#if defined(__x86_64__)
// A candidate is a 0xBA followed by 0xDC, tested 16 or 32 positions a step; in random bytes that
// pair comes once in 64 KiB, so the whole magic is compared only rarely. Both scans stop with
// fewer than a step's bytes (and one more) left, at *i.
size_t ScanSse2(const uint8_t* data, size_t n, size_t* i) {
    const __m128i first = _mm_set1_epi8(char(0xBA)), second = _mm_set1_epi8(char(0xDC));
    for (; n - *i >= 17; *i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + *i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + *i + 1));
        const uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        if (mask) {
            const size_t j = CheckCandidates(data, n, *i, mask);
            if (j != n)
                return j;
        }
    }
    return n;
}

__attribute__((target("avx2"))) inline __m256i Pairs(const uint8_t* at, __m256i first, __m256i second) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second));
}

__attribute__((target("avx2"))) size_t ScanAvx2(const uint8_t* data, size_t n, size_t* i) {
    const __m256i first = _mm256_set1_epi8(char(0xBA)), second = _mm256_set1_epi8(char(0xDC));
    // Two vectors a step, looked at closer only when either holds a candidate.
    for (; n - *i >= 65; *i += 64) {
        const __m256i p0 = Pairs(data + *i, first, second), p1 = Pairs(data + *i + 32, first, second);
        if (_mm256_testz_si256(_mm256_or_si256(p0, p1), _mm256_or_si256(p0, p1)))
            continue;
        size_t j = CheckCandidates(data, n, *i, uint32_t(_mm256_movemask_epi8(p0)));
        if (j == n)
            j = CheckCandidates(data, n, *i + 32, uint32_t(_mm256_movemask_epi8(p1)));
        if (j != n)
            return j;
    }
    return n;
}
#endif
} // namespace

size_t VXNetFindMagic(const uint8_t* data, size_t n) {
    // A stream in step starts with the magic.
    if (n >= 4 && std::memcmp(data, kMagic, 4) == 0)
        return 0;
    size_t i = 0;
#if defined(__x86_64__)
    if (gLevel >= 2) {
        const size_t j = ScanAvx2(data, n, &i);
        if (j != n)
            return j;
    }
    if (gLevel >= 1) {
        const size_t j = ScanSse2(data, n, &i);
        if (j != n)
            return j;
    }
#endif
    // The last bytes one by one; a tail that may begin a magic counts as found.
    for (; i < n; ++i) {
        if (data[i] != kMagic[0])
            continue;
        const size_t avail = n - i < 4 ? n - i : 4;
        if (std::memcmp(data + i, kMagic, avail) == 0)
            return i;
    }
    return n;
}

bool VXNetReadHeader(const uint8_t* frame, size_t size, VXNetFrameHeader* header) {
    VXByteReader r(frame, size);
    VXNetFrameHeader h;
    h.magic = r.U32();
    h.length = r.U32();
    h.channel = r.U32();
    h.messageId = r.U32();
    h.reserved = r.U32();
    h.headerSum = r.U32();
    h.bodySum = r.U32();
    if (!r.Ok())
        return false;
    *header = h;
    return true;
}

void VXNetWriteHeader(uint8_t* frame, uint32_t length, uint32_t channel, uint32_t messageId) {
    const uint32_t words[7] = {VX_NET_MAGIC, length, channel, messageId, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        VXStoreLE32(frame + 4 * i, words[i]);
}

void VXNetSealFrame(uint8_t* frame, uint32_t length) {
    VXStoreLE32(frame + 20, VXNetChecksum(frame, 5));
    VXStoreLE32(frame + 24, VXNetChecksum(frame + VX_NET_HEADER_SIZE, (length - VX_NET_HEADER_SIZE) / 4));
}

bool VXNetHeaderSumGood(const uint8_t* frame) { return VXNetChecksum(frame, 6) == 0; }
