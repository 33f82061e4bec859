#include "platform/PixelConvert.h"
#include "platform/Cpu.h"

// The same loop is compiled twice, each time in its own namespace so that no function
// compiled for AVX2 can stand in for a baseline one.
namespace px_sse2 {
#define PX_VBYTES 16
#include "platform/PixelConvert.inc"
#undef PX_VBYTES
} // namespace px_sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace px_avx2 {
#define PX_VBYTES 32
#include "platform/PixelConvert.inc"
#undef PX_VBYTES
} // namespace px_avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace platform {
namespace {

using ConvertFn = void (*)(uint32_t*, const uint16_t*, size_t, PixelFormat, const Pixel32Layout&);

int DetectBest() { return platform::CpuHasAvx2() ? kPixelAvx2 : kPixelSse2; }

struct Choice {
    int best = DetectBest();
    int inUse = best;
    ConvertFn Fn() const { return inUse == kPixelAvx2 ? px_avx2::ConvertTo32 : px_sse2::ConvertTo32; }
};

Choice& TheChoice() {
    static Choice choice;
    return choice;
}

} // namespace

void ConvertPixels16To32(uint32_t* dst, const uint16_t* src, size_t count, PixelFormat format,
                         const Pixel32Layout& layout) {
    TheChoice().Fn()(dst, src, count, format, layout);
}

int PixelBestSimdLevel() { return TheChoice().best; }

int PixelSimdLevelInUse() { return TheChoice().inUse; }

void PixelSetSimdLevel(int level) {
    Choice& c = TheChoice();
    c.inUse = level >= kPixelAvx2 && c.best >= kPixelAvx2 ? kPixelAvx2 : kPixelSse2;
}

} // namespace platform
