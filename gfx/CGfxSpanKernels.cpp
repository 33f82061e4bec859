#include "gfx/CGfxSpanKernels.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <immintrin.h>

#include "gfx/CGfxPixel.h"
#include "platform/Cpu.h"

// The same kernel source is compiled twice, each time in its own namespace so that no
// function compiled for AVX2 can stand in for a baseline one.
namespace gfx_sse2 {
#define GFX_VBYTES 16
#include "gfx/CGfxSpanKernels.inc"
#undef GFX_VBYTES
} // namespace gfx_sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace gfx_avx2 {
#define GFX_VBYTES 32
#include "gfx/CGfxSpanKernels.inc"
#undef GFX_VBYTES
} // namespace gfx_avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

int DetectBest() { return platform::CpuHasAvx2() ? kGfxAvx2 : kGfxSse2; }

struct Tables {
    GfxSpanKernels sse2 = gfx_sse2::MakeTable();
    GfxSpanKernels avx2 = gfx_avx2::MakeTable();
    int best = DetectBest();
    const GfxSpanKernels* inUse = best == kGfxAvx2 ? &avx2 : &sse2;
};

Tables& TheTables() {
    static Tables tables;
    return tables;
}

} // namespace

const GfxSpanKernels& GfxKernels() { return *TheTables().inUse; }

int GfxBestSimdLevel() { return TheTables().best; }

int GfxSimdLevelInUse() { return TheTables().inUse == &TheTables().avx2 ? kGfxAvx2 : kGfxSse2; }

void GfxSetSimdLevel(int level) {
    Tables& t = TheTables();
    t.inUse = (level >= kGfxAvx2 && t.best >= kGfxAvx2) ? &t.avx2 : &t.sse2;
}
