// Vector instances of the span kernels (rectangle fills and 1:1 blits): SSE2 everywhere,
// AVX2 where the processor has it, chosen once at start. Every instance gives exactly the
// per-pixel result of the scalar formulas in CGfxPixel.h, whatever the address parity.
#pragma once

#include <cstddef>
#include <cstdint>

enum GfxSpanVariant { kSpanCopy = 0, kSpanKey = 1, kSpanKeyFill = 2 };

struct GfxSpanKernels {
    // [format: 0 = 5-5-5, 1 = 5-6-5][opacity mode]
    void (*fillRect[2][3])(uint16_t* dst, int32_t width, int32_t height, ptrdiff_t pitch, uint32_t colour,
                           uint32_t factor);
    // [format][variant][opacity mode]
    void (*bltFast[2][3][3])(uint16_t* dst, ptrdiff_t dstPitch, const uint16_t* src, ptrdiff_t srcPitch,
                             int32_t width, int32_t height, uint32_t key, uint32_t fill, uint32_t factor);
    // [format][keyed]: the multiply colour effect of a 1:1 blit at full strength and opacity
    // (colour 0x00BBGGRR); a keyed one leaves the pixels whose source is the key.
    void (*multiply[2][2])(uint16_t* dst, ptrdiff_t dstPitch, const uint16_t* src, ptrdiff_t srcPitch,
                           int32_t width, int32_t height, uint32_t key, uint32_t colour);
    void (*fillSpan16)(uint16_t* dst, size_t count, uint16_t colour);
    // One stretched row: dst[i] = src[columns[i]], i < width, the plain-copy case of a stretch.
    void (*gatherRow)(uint16_t* dst, const uint16_t* src, const int32_t* columns, int32_t width);
    // Length of the leading run of alpha (at most count) whose pixels all have (pixel & mask) >= least;
    // mask and least below 0x8000. An alpha blit copies such a run outright.
    int32_t (*opaqueRun)(const uint16_t* alpha, int32_t count, uint32_t mask, uint32_t least);
};

enum GfxSimdLevel { kGfxSse2 = 1, kGfxAvx2 = 2 };

// The instances in use.
const GfxSpanKernels& GfxKernels();
// The best level the processor offers, and the one in use (tests run both).
int GfxBestSimdLevel();
int GfxSimdLevelInUse();
void GfxSetSimdLevel(int level);   // clamped to the best level
