// The per-pixel kernels: lines, anti-aliased lines, stretched and mirrored blits, rotated
// blits and alpha-surface blits. Each kernel is a template over the functors of CGfxPixel.h,
// so every combination of key, fill and opacity mode is its own loop. Kernels never fail and
// never clip: they touch exactly the pixels their arguments describe. Rectangle fills and
// 1:1 blits are the vector kernels of CGfxSpanKernels.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/CGfxPixel.h"
#include "gfx/CGfxSpanKernels.h"

// Writes abs(a - b) + 1 pixels from start towards a.
template <class Px>
inline int StraightLineKernel(uint16_t* start, int32_t a, int32_t b, ptrdiff_t step, uint32_t colour,
                              uint32_t factor) {
    const int32_t n = a > b ? a - b : b - a;
    const ptrdiff_t s = a > b ? step : -step;
    uint16_t* p = start;
    Px::Apply(p, colour, factor);
    for (int32_t k = 0; k < n; ++k) {
        p += s;
        Px::Apply(p, colour, factor);
    }
    return 0;
}

// Bresenham line from (x1, y1), whose pixel is start, to (x2, y2); both ends drawn.
template <class Px>
inline int LineKernel(uint16_t* start, int32_t x1, int32_t y1, int32_t x2, int32_t y2, ptrdiff_t xStep,
                      ptrdiff_t yStep, uint32_t colour, uint32_t factor) {
    const int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int32_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const ptrdiff_t sx = x2 < x1 ? -xStep : xStep;
    const ptrdiff_t sy = y2 < y1 ? -yStep : yStep;
    uint16_t* p = start;
    // The major axis walks dx (or dy) steps, the minor one follows the error term.
    const int32_t major = dx >= dy ? dx : dy;
    const int32_t minor = dx >= dy ? dy : dx;
    const ptrdiff_t majorStep = dx >= dy ? sx : sy;
    const ptrdiff_t minorStep = dx >= dy ? sy : sx;
    if (major == 0) {
        Px::Apply(p, colour, factor);
        return 0;
    }
    int32_t e = 2 * minor - major;
    for (int32_t k = 0; k < major; ++k) {
        Px::Apply(p, colour, factor);
        if (e >= 0) {
            p += minorStep;
            e -= 2 * major;
        }
        p += majorStep;
        e += 2 * minor;
    }
    Px::Apply(p, colour, factor);
    return 0;
}

// Anti-aliased line; y2 >= y1. The weights of the two pixels a step straddles come from the
// high byte of a 16.16 error term; every pixel is blended, even at full opacity.
template <class F, GfxOpacityMode Mode>
inline int AntialiasLineKernel(uint16_t* start, int32_t x1, int32_t y1, int32_t x2, int32_t y2, ptrdiff_t xStep,
                               ptrdiff_t yStep, uint32_t colour, uint32_t opacity) {
    const uint32_t a = Mode == GfxOpacityMode::None ? 31 : opacity >> 3;
    uint16_t* p = start;
    *p = GfxBlend<F>(colour, *p, a);
    int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;
    ptrdiff_t sx = xStep;
    if (dx < 0) {
        sx = -sx;
        dx = -dx;
    }
    if (dy == 0 || dx == 0 || dx == dy) {
        const int32_t n = dy == 0 ? dx : dy;
        const ptrdiff_t step = dy == 0 ? sx : dx == 0 ? yStep : sx + yStep;
        for (int32_t k = 0; k < n; ++k) {
            p += step;
            *p = GfxBlend<F>(colour, *p, a);
        }
        return 0;
    }
    const bool xMajor = dx > dy;
    const uint32_t major = static_cast<uint32_t>(xMajor ? dx : dy);
    const uint32_t minor = static_cast<uint32_t>(xMajor ? dy : dx);
    const ptrdiff_t majorStep = xMajor ? sx : yStep;
    const ptrdiff_t minorStep = xMajor ? yStep : sx;
    const uint32_t k = (minor << 16) / major;
    uint32_t e = 0;
    for (uint32_t n = 1; n < major; ++n) {
        e += k;
        if (e >= 0x10000) {
            e &= 0xFFFF;
            p += minorStep;
        }
        p += majorStep;
        const uint32_t w = e >> 8;
        uint32_t c1, c2;
        if constexpr (Mode == GfxOpacityMode::None) {
            c1 = (255 - w) >> 3;
            c2 = (255 - (w ^ 254)) >> 3;
        } else if constexpr (Mode == GfxOpacityMode::Fast) {
            c1 = (255 - w) >> 4;
            c2 = (255 - (w ^ 254)) >> 4;
        } else {
            c1 = ((255 - w) * opacity) >> 11;
            c2 = ((255 - (w ^ 254)) * opacity) >> 11;
        }
        *p = GfxBlend<F>(colour, *p, c1);
        p[minorStep] = GfxBlend<F>(colour, p[minorStep], c2);
    }
    uint16_t* end = start + static_cast<ptrdiff_t>(dx) * sx + static_cast<ptrdiff_t>(dy) * yStep;
    *end = GfxBlend<F>(colour, *end, a);
    return 0;
}

// Source index of destination index i for a 16.16 step: floor((start + i * step) / 65536),
// walked with the accumulator the kernel uses, clamped to the last source index so that a
// rounded-up step never reads past the source rectangle. start is the fraction (below 65536) a
// clipped walk keeps from the whole one.
inline void GfxStretchIndices(int32_t count, uint32_t step, int32_t limit, int32_t* out, uint32_t start = 0) {
    uint64_t index = 0;
    uint32_t acc = start & 0xFFFF;
    for (int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<int32_t>(std::min<uint64_t>(index, static_cast<uint64_t>(limit - 1)));
        acc = (acc & 0xFFFF) + step;
        index += acc >> 16;
    }
}

// Blit into a rectangle: destination pixel i of row j reads source column
// floor((xStart + i * xStep) / 65536) of row floor((yStart + j * yStep) / 65536); the starts
// are the 16.16 fractions a clipped blit keeps (0 unclipped). Mirroring comes from the signs of
// the destination steps. sourceWidth/Height bound the indices; reuseRows allows a plain copy
// to repeat the previous destination row when two rows read the same source row.
template <class Src, class Pred, class Px>
inline int BltKernel(uint16_t* dst, ptrdiff_t dxStep, ptrdiff_t dyStep, const uint16_t* src, ptrdiff_t sxStep,
                     ptrdiff_t syStep, int32_t width, int32_t height, uint32_t xStep, uint32_t yStep,
                     uint32_t xStart, uint32_t yStart, int32_t sourceWidth, int32_t sourceHeight, uint32_t key,
                     uint32_t fill, uint32_t factor, bool reuseRows) {
    if (height < 1 || width < 1) return 0;
    if constexpr (Src::kFill && !Pred::kKeyed) {
        for (int32_t j = 0; j < height; ++j) {
            uint16_t* d = dst + j * dyStep;
            for (int32_t i = 0; i < width; ++i, d += dxStep) Px::Apply(d, fill, factor);
        }
        return 0;
    } else {
        std::vector<int32_t> columns(static_cast<size_t>(width));
        GfxStretchIndices(width, xStep, sourceWidth, columns.data(), xStart);
        constexpr bool plain = !Src::kFill && !Pred::kKeyed && Px::kMode == GfxOpacityMode::None;
        const bool contiguous = dxStep == 1 || dxStep == -1;
        uint64_t row = 0;
        uint32_t racc = yStart & 0xFFFF;
        int64_t previous = -1;
        for (int32_t j = 0; j < height; ++j) {
            const int64_t r = std::min<uint64_t>(row, static_cast<uint64_t>(sourceHeight - 1));
            uint16_t* d = dst + j * dyStep;
            if (plain && contiguous && reuseRows && r == previous) {
                uint16_t* const lo = dxStep == 1 ? d : d - (width - 1);
                std::memcpy(lo, lo - dyStep, static_cast<size_t>(width) * 2);
            } else if (plain && dxStep == 1 && sxStep == 1) {
                GfxKernels().gatherRow(d, src + r * syStep, columns.data(), width);
            } else {
                const uint16_t* s = src + r * syStep;
                for (int32_t i = 0; i < width; ++i, d += dxStep) {
                    const uint32_t v = s[columns[static_cast<size_t>(i)] * sxStep];
                    if (Pred::Draw(v, key)) Px::Apply(d, Src::Value(v, fill), factor);
                }
            }
            previous = r;
            racc = (racc & 0xFFFF) + yStep;
            row += racc >> 16;
        }
        return 0;
    }
}

// Rotated, zoomed blit: destination pixel i of row j maps to source
// x = W/2 + C(i + 1/2 - X0) - S(j + 1/2 - Y0), y = H/2 + S(i + 1/2 - X0) + C(j + 1/2 - Y0)
// in 16.16, products as (p >> 8) * (q >> 8); pixels mapping outside the source stay as they are.
// Without a source (fill without key) src is null.
template <class Src, class Pred, class Px>
inline int RotateBltKernel(uint16_t* dst, ptrdiff_t dxStep, ptrdiff_t dyStep, int32_t width, int32_t height,
                           const uint16_t* src, ptrdiff_t sxStep, ptrdiff_t syStep, int32_t sourceWidth,
                           int32_t sourceHeight, int32_t x0, int32_t y0, int32_t s, int32_t c, uint32_t key,
                           uint32_t fill, uint32_t factor) {
    if (height < 1 || width < 1) return 0;
    const int64_t s8 = s >> 8, c8 = c >> 8;
    const int64_t u8 = (int64_t{0x8000} - x0) >> 8;
    for (int32_t j = 0; j < height; ++j) {
        const int64_t v8 = ((int64_t{j} << 16) + 0x8000 - y0) >> 8;
        int64_t x = (int64_t{sourceWidth} << 15) + c8 * u8 - s8 * v8;
        int64_t y = (int64_t{sourceHeight} << 15) + s8 * u8 + c8 * v8;
        uint16_t* d = dst + j * dyStep;
        for (int32_t i = 0; i < width; ++i, d += dxStep, x += c, y += s) {
            const int64_t sx = x >> 16, sy = y >> 16;
            if (sx < 0 || sx >= sourceWidth || sy < 0 || sy >= sourceHeight) continue;
            if constexpr (Src::kFill && !Pred::kKeyed) {
                Px::Apply(d, fill, factor);
            } else {
                const uint32_t v = src[sx * sxStep + sy * syStep];
                if (Pred::Draw(v, key)) Px::Apply(d, Src::Value(v, fill), factor);
            }
        }
    }
    return 0;
}

// 1:1 blit weighted per pixel by the green channel of an alpha surface, then by the opacity.
// Weights grow with green, so the pixels copied outright are those at or above one green value:
// runs of them (the inside of opaque pictures) are found by the vector scan and copied whole.
template <class F, class AlphaMode>
inline int AlphaBltFastKernel(uint16_t* dst, ptrdiff_t dstPitch, const uint16_t* src, ptrdiff_t srcPitch,
                              const uint16_t* alpha, ptrdiff_t alphaPitch, int32_t width, int32_t height,
                              uint32_t opacity) {
    constexpr uint32_t kGreenStep = 1u << 5; // lowest green bit in both formats
    uint32_t least = 0;                      // 0: no green value copies
    for (uint32_t g = kGreenStep; g <= F::kGreen; g += kGreenStep)
        if (AlphaMode::template Weight<F>(g, opacity) == 32) {
            least = g;
            break;
        }
    const auto opaqueRun = GfxKernels().opaqueRun;
    for (int32_t j = 0; j < height; ++j, dst += dstPitch, src += srcPitch, alpha += alphaPitch) {
        for (int32_t i = 0; i < width;) {
            if (least && (alpha[i] & F::kGreen) >= least) {
                int32_t n = 1;
                if (i + 1 < width && (alpha[i + 1] & F::kGreen) >= least)
                    n = opaqueRun(alpha + i, width - i, F::kGreen, least);
                std::memmove(dst + i, src + i, static_cast<size_t>(n) * 2);
                i += n;
                continue;
            }
            const uint32_t w = AlphaMode::template Weight<F>(alpha[i], opacity);
            if (w != 0xFFFFFFFF) dst[i] = w == 32 ? src[i] : GfxBlend<F>(src[i], dst[i], w);
            ++i;
        }
    }
    return 0;
}
