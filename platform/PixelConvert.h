// Conversion of 16-bit frames (5-6-5 or 5-5-5) to a 32-bit window surface whose three channels
// are 8-bit fields: SSE2 everywhere, AVX2 where the processor has it, chosen once at start.
// Each channel is taken as an 8-bit value by shifting it to the top of the byte (a 5-bit
// channel left 3, a 6-bit one left 2), as the display did for a 32-bit desktop.
#pragma once

#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

namespace platform {

struct Pixel32Layout {
    uint32_t redShift = 16, greenShift = 8, blueShift = 0; // bit position of each 8-bit field
    uint32_t fill = 0;                                      // bits set in every pixel (an alpha mask)
};

// dst[i] for src[i], i < count; no alignment needed.
void ConvertPixels16To32(uint32_t* dst, const uint16_t* src, size_t count, PixelFormat format,
                         const Pixel32Layout& layout);

enum PixelSimdLevel { kPixelSse2 = 1, kPixelAvx2 = 2 };
// The best level the processor offers, and the one in use (tests run both).
int PixelBestSimdLevel();
int PixelSimdLevelInUse();
void PixelSetSimdLevel(int level); // clamped to the best level

} // namespace platform
