/*
 * Prepares drawing operations for one 16-bit display format: reads the effect values, converts
 * 0x00BBGGRR colours to native pixels and picks the kernel that walks the memory. Lines, scaled
 * blits, rotated blits and alpha blits go to kernel templates, while fills and unscaled blits are
 * looked up in the GfxKernels() tables by format, variant and opacity mode. BltFastFx computes its
 * colour effects in a loop of its own, except for a plain multiply, which also has a table kernel.
 * The methods work on raw pixel pointers and steps and check neither bounds nor clipping, so
 * callers must have settled both.
 */
#include "gfx/CGfxSurfaceAdapter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <type_traits>

#include "gfx/CGfxKernels.h"
#include "gfx/CGfxSpanKernels.h"
#include "gfx/CGfxSurface.h"

// Reads an opacity from fx only when its flag is set; otherwise the result is 255 and fx may be
// null. A value of 0 is valid but sets skip, and the caller then returns success without drawing.
// Values above 255 are rejected, which keeps the later opacity >> 3 within 0 to 31.
GfxResult GfxReadOpacity(bool flag, const CGfxBltFx* fx, int index, uint32_t* opacity, bool* skip) {
    *skip = false;
    *opacity = 255;
    if (!flag) return GFX_OK;
    if (!fx) return GFX_E_INVALIDARG;
    const uint32_t v = (*fx)[static_cast<size_t>(index)];
    if (v > 255) return GFX_E_INVALIDARG;
    *skip = v == 0;
    *opacity = v;
    return GFX_OK;
}

namespace {

// First index into the kernel tables. Anything other than 5-5-5 maps to 1, so a third format would
// need its own value here.
template <class F>
constexpr int kFormatIndex = std::is_same_v<F, CGfxDisplay555> ? 0 : 1;

// Calls fn with the pixel writer of the opacity mode.
template <class F, class Fn>
GfxResult WithPixel(uint32_t opacity, Fn&& fn) {
    // Each case passes a different type, so fn is a generic lambda compiled once per writer and
    // the kernel's inner loop carries no opacity test.
    switch (GfxModeOf(opacity)) {
    case GfxOpacityMode::None: return fn(operators::PixelCopy{});
    case GfxOpacityMode::Fast: return fn(operators::PixelAlphaBlendFast<F>{});
    default: return fn(operators::PixelAlphaBlend<F>{});
    }
}

// Calls fn with the source and predicate of a keyed, filled or plain blit.
template <class Fn>
GfxResult WithSource(bool keyed, bool fill, Fn&& fn) {
    // The combined case has to come first, since either single test below would also accept it.
    // Keyed and filled together draw the fill colour wherever the source pixel is not the key, so
    // the source acts as a stencil.
    if (keyed && fill) return fn(operators::SourceColorfill{}, operators::PredicateMask{});
    if (keyed) return fn(operators::SourcePixel{}, operators::PredicateMask{});
    if (fill) return fn(operators::SourceColorfill{}, operators::PredicateCopy{});
    return fn(operators::SourcePixel{}, operators::PredicateCopy{});
}

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Whether the pixels of two span walks share memory: a vector kernel reads several pixels
// before it writes, which only the pixel-by-pixel walk may do over an overlap.
bool SpansOverlap(const uint16_t* a, ptrdiff_t aStep, const uint16_t* b, ptrdiff_t bStep, int32_t length,
                  int32_t count) {
    // A step may be negative, so the last span can lie below the first. With p at 100, step -10,
    // count 3 and length 4, the last span starts at 80 and the range is 80 up to but not including
    // 104. Gaps between spans count as covered, so interleaved walks report an overlap even if
    // they share no pixel.
    auto range = [&](const uint16_t* p, ptrdiff_t step) {
        const uint16_t* last = p + step * (count - 1);
        return std::pair{std::min(p, last), std::max(p, last) + length};
    };
    const auto [a0, a1] = range(a, aStep);
    const auto [b0, b1] = range(b, bStep);
    // The ranges are half-open, so two that merely touch do not overlap.
    return a0 < b1 && b0 < a1;
}

} // namespace

template <class F>
GfxResult CGfxSurfaceAdapter<F>::DrawStraightLine(uint16_t* start, int32_t from, int32_t to, ptrdiff_t step,
                                                  uint32_t colour, uint32_t flags, const CGfxBltFx* fx) {
    uint32_t opacity;
    bool skip;
    if (GfxResult r = GfxReadOpacity(flags & 1, fx, 0, &opacity, &skip); r != GFX_OK) return r;
    if (skip) return GFX_OK;
    const uint32_t c = F::FromColor(colour);
    return WithPixel<F>(opacity, [&](auto px) {
        // The pixel writers take a 5-bit weight, hence the shift: opacity 200 becomes 25.
        return StraightLineKernel<decltype(px)>(start, to, from, step, c, opacity >> 3);
    });
}

template <class F>
GfxResult CGfxSurfaceAdapter<F>::DrawLine(uint16_t* start, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                          ptrdiff_t xStep, ptrdiff_t yStep, uint32_t colour, uint32_t flags,
                                          const CGfxBltFx* fx) {
    uint32_t opacity;
    bool skip;
    if (GfxResult r = GfxReadOpacity(flags & 1, fx, 0, &opacity, &skip); r != GFX_OK) return r;
    if (skip) return GFX_OK;
    const uint32_t c = F::FromColor(colour);
    // The antialiased kernels take the opacity mode as a template argument and the full 0 to 255
    // opacity, unlike LineKernel below, which gets the 5-bit weight.
    if (flags & 2) {
        switch (GfxModeOf(opacity)) {
        case GfxOpacityMode::None:
            return AntialiasLineKernel<F, GfxOpacityMode::None>(start, x1, y1, x2, y2, xStep, yStep, c, opacity);
        case GfxOpacityMode::Fast:
            return AntialiasLineKernel<F, GfxOpacityMode::Fast>(start, x1, y1, x2, y2, xStep, yStep, c, opacity);
        default:
            return AntialiasLineKernel<F, GfxOpacityMode::Normal>(start, x1, y1, x2, y2, xStep, yStep, c, opacity);
        }
    }
    return WithPixel<F>(opacity, [&](auto px) {
        return LineKernel<decltype(px)>(start, x1, y1, x2, y2, xStep, yStep, c, opacity >> 3);
    });
}

template <class F>
GfxResult CGfxSurfaceAdapter<F>::FillRect(uint16_t* start, int32_t spanLength, int32_t spanCount, ptrdiff_t spanStep,
                                          uint32_t colour, uint32_t flags, const CGfxBltFx* fx) {
    uint32_t opacity;
    bool skip;
    if (GfxResult r = GfxReadOpacity(flags & 1, fx, 0, &opacity, &skip); r != GFX_OK) return r;
    if (skip) return GFX_OK;
    // The opacity mode is used directly as an index, so the order of the GfxOpacityMode values and
    // the order of the table entries must stay in step.
    GfxKernels().fillRect[kFormatIndex<F>][static_cast<int>(GfxModeOf(opacity))](
        start, spanLength, spanCount, spanStep, F::FromColor(colour), opacity >> 3);
    return GFX_OK;
}

template <class F>
GfxResult CGfxSurfaceAdapter<F>::Blt(uint16_t* dst, const uint16_t* src, int32_t width, int32_t height,
                                     ptrdiff_t dxStep, ptrdiff_t dyStep, ptrdiff_t sxStep, ptrdiff_t syStep,
                                     uint32_t xScale, uint32_t yScale, uint32_t xStart, uint32_t yStart,
                                     int32_t sourceWidth, int32_t sourceHeight, uint32_t flags, const CGfxBltFx* fx, uint32_t colourKey, bool reuseRows) {
    // Flags 2 (fill, fx value 0) and 4 (opacity, fx value 1) both read fx, so this test must
    // precede the dereference on the next line.
    if ((flags & 6) && !fx) return GFX_E_INVALIDARG;
    const uint32_t fill = (flags & 2) ? F::FromColor((*fx)[0]) : 0;
    uint32_t opacity;
    bool skip;
    if (GfxResult r = GfxReadOpacity(flags & 4, fx, 1, &opacity, &skip); r != GFX_OK) return r;
    if (skip) return GFX_OK;
    const uint32_t key = (flags & 1) ? F::FromColor(colourKey) : GFX_NO_KEY;
    // The two nested choices, four source and predicate pairs times three pixel writers, select
    // one of twelve kernels before any pixel is touched.
    return WithSource(flags & 1, flags & 2, [&](auto source, auto predicate) {
        return WithPixel<F>(opacity, [&](auto px) {
            return BltKernel<decltype(source), decltype(predicate), decltype(px)>(
                dst, dxStep, dyStep, src, sxStep, syStep, width, height, xScale, yScale, xStart, yStart, sourceWidth,
                sourceHeight, key, fill, opacity >> 3, reuseRows);
        });
    });
}

template <class F>
GfxResult CGfxSurfaceAdapter<F>::BltStretch(uint16_t* dst, const uint16_t* src, int32_t width, int32_t height,
                                            int32_t sourceWidth, int32_t sourceHeight, ptrdiff_t dxStep,
                                            ptrdiff_t dyStep, ptrdiff_t sxStep, ptrdiff_t syStep, uint32_t flags,
                                            const CGfxBltFx* fx, uint32_t colourKey, int32_t centreX,
                                            int32_t centreY) {
    if ((flags & (2 | 4 | 0x100 | 0x200)) && !fx) return GFX_E_INVALIDARG;
    // The angle is stored in hundredths of a degree and cast to signed so that negative turns
    // work; 9000 gives minus pi/2.
    const double angle =
        (flags & 0x100) ? -static_cast<double>(static_cast<int32_t>((*fx)[2])) * 3.141592653589793 / 18000.0 : 0.0;
    double scale = 65536.0;
    if (flags & 0x200) {
        // Zoom is a percentage and scale its inverse, with 65536 standing for 100: zoom 200 gives
        // 32768, zoom 50 gives 131072. Zoom 0 would divide by zero and counts as nothing to draw,
        // so it returns success before opacity or source are checked.
        const uint32_t zoom = (*fx)[3];
        if (zoom == 0) return GFX_OK;
        scale = 65536.0 * 100.0 / zoom;
    }
    // Rotation and zoom are folded into one fixed-point pair. Without either flag s is 0 and c is
    // 65536.
    const int32_t s = static_cast<int32_t>(std::sin(angle) * scale);
    const int32_t c = static_cast<int32_t>(std::cos(angle) * scale);
    const uint32_t fill = (flags & 2) ? F::FromColor((*fx)[0]) : 0;
    uint32_t opacity;
    bool skip;
    if (GfxResult r = GfxReadOpacity(flags & 4, fx, 1, &opacity, &skip); r != GFX_OK) return r;
    if (skip) return GFX_OK;
    const uint32_t key = (flags & 1) ? F::FromColor(colourKey) : GFX_NO_KEY;
    // Without a source only a fill without key can be drawn.
    if (!src && !((flags & 2) && !(flags & 1))) return GFX_E_INVALIDARG;
    return WithSource(flags & 1, flags & 2, [&](auto source, auto predicate) {
        return WithPixel<F>(opacity, [&](auto px) {
            return RotateBltKernel<decltype(source), decltype(predicate), decltype(px)>(
                dst, dxStep, dyStep, width, height, src, sxStep, syStep, sourceWidth, sourceHeight, centreX, centreY,
                s, c, key, fill, opacity >> 3);
        });
    });
}

template <class F>
GfxResult CGfxSurfaceAdapter<F>::BltFast(uint16_t* dst, const uint16_t* src, int32_t spanLength, int32_t spanCount,
                                         ptrdiff_t srcStep, ptrdiff_t dstStep, uint32_t flags, const CGfxBltFx* fx,
                                         uint32_t colourKey) {
    if ((flags & 6) && !fx) return GFX_E_INVALIDARG;
    const uint32_t fill = (flags & 2) ? F::FromColor((*fx)[0]) : 0;
    uint32_t opacity;
    bool skip;
    if (GfxResult r = GfxReadOpacity(flags & 4, fx, 1, &opacity, &skip); r != GFX_OK) return r;
    if (skip) return GFX_OK;
    const int mode = static_cast<int>(GfxModeOf(opacity));
    // Must stay ahead of the variant choice below, which has no entry for a fill without key. The
    // source pointer is not read on this path.
    if ((flags & 2) && !(flags & 1)) {
        // A fill without key needs no source.
        GfxKernels().fillRect[kFormatIndex<F>][mode](dst, spanLength, spanCount, dstStep, fill, opacity >> 3);
        return GFX_OK;
    }
    const uint32_t key = (flags & 1) ? F::FromColor(colourKey) : GFX_NO_KEY;
    // Flag 2 can only arrive here together with flag 1, so an unkeyed blit is a plain copy.
    const int variant = (flags & 1) ? ((flags & 2) ? kSpanKeyFill : kSpanKey) : kSpanCopy;
    GfxKernels().bltFast[kFormatIndex<F>][variant][mode](dst, dstStep, src, srcStep, spanLength, spanCount, key, fill,
                                                         opacity >> 3);
    return GFX_OK;
}

template <class F>
GfxResult CGfxSurfaceAdapter<F>::BltFastFx(const CGfxBltFx* fx, uint32_t flags, uint32_t colourKey, uint16_t* dst,
                                           const uint16_t* src, int32_t spanLength, int32_t spanCount,
                                           ptrdiff_t srcStep, ptrdiff_t dstStep) {
    if (!fx) return GFX_E_INVALIDARG;
    // The loop below compares each pixel with key whether or not keying is on, so GFX_NO_KEY must
    // be a value that no 16-bit pixel can equal.
    const uint32_t key = (flags & 1) ? F::FromColor(colourKey) : GFX_NO_KEY;
    uint32_t opacity;
    bool skip;
    if (GfxResult r = GfxReadOpacity(flags & 4, fx, 1, &opacity, &skip); r != GFX_OK) return r;
    uint32_t strength = 255;
    if (flags & 8) {
        strength = (*fx)[4];
        if (strength > 255) return GFX_E_INVALIDARG;
    }
    enum { kHue, kColorize, kMultiply, kScreen, kOverlay } effect;
    // If several effect flags are set, the first match in this order wins: 0x10 with 0x20
    // multiplies. No effect flag at all is an error.
    if (flags & 0x100) effect = kHue;
    else if (flags & 0x200) effect = kColorize;
    else if (flags & 0x10) effect = kMultiply;
    else if (flags & 0x20) effect = kScreen;
    else if (flags & 0x40) effect = kOverlay;
    else return GFX_E_INVALIDARG;
    // Tested only after strength and effect are validated, so bad arguments are reported even when
    // opacity is 0.
    if (skip) return GFX_OK;

    const GfxOpacityMode mode = GfxModeOf(opacity);
    // The tint of every performer on tinted ground: a vector kernel when nothing blends it.
    if (effect == kMultiply && strength == 255 && mode == GfxOpacityMode::None &&
        !SpansOverlap(dst, dstStep, src, srcStep, spanLength, spanCount)) {
        // The last index is a bool that selects the keyed kernel. Whether this or the loop's
        // kMultiply case runs depends on strength, opacity and overlap, so a change to the
        // multiply formula must be made in both.
        GfxKernels().multiply[kFormatIndex<F>][key != GFX_NO_KEY](dst, dstStep, src, srcStep, spanLength, spanCount,
                                                                 key, (*fx)[3]);
        return GFX_OK;
    }

    const uint32_t ec = (*fx)[3];
    // Red is the low byte: 0x00204080 gives tr 0x80, tg 0x40 and tb 0x20.
    const int32_t tr = ec & 0xFF, tg = (ec >> 8) & 0xFF, tb = (ec >> 16) & 0xFF;
    int32_t hueSin = 0, hueCos = 0;
    if (effect == kHue) {
        const int32_t degrees = static_cast<int32_t>((*fx)[2]);
        // Whole degrees here, with sine and cosine scaled by 256. Outside -180 to 180 both stay 0,
        // which removes the colour difference and leaves grey.
        if (degrees >= -180 && degrees <= 180) {
            hueSin = static_cast<int32_t>(std::sin(degrees * 0.017453292519943295) * 256.0);
            hueCos = static_cast<int32_t>(std::cos(degrees * 0.017453292519943295) * 256.0);
        }
    }
    // Luminance of the tint. The weights add up to 255, so white gives 254 and 255 - lt in
    // colorize never reaches 0; raising 0 to 1 protects the other division.
    int32_t lt = (76 * tr + 150 * tg + 29 * tb) >> 8;
    if (lt == 0) lt = 1;

    // Maps luminance l to one channel so that 0 gives black, lt gives the tint value t itself and
    // brighter values move towards 255. With t 200 and lt 100, l 50 gives 99 and l 150 gives 217.
    auto colorize = [&](int32_t t, int32_t l) {
        if (l >= lt) return t + (((255 - t) * ((l - lt) * (65536 / (255 - lt)))) >> 16);
        return (t * (l * (65536 / lt))) >> 16;
    };

    for (int32_t j = 0; j < spanCount; ++j, dst += dstStep, src += srcStep) {
        for (int32_t i = 0; i < spanLength; ++i) {
            const uint32_t s = src[i];
            if (s == key) continue;
            const int32_t r = static_cast<int32_t>(F::Red8(s)), g = static_cast<int32_t>(F::Green8(s)),
                          b = static_cast<int32_t>(F::Blue8(s));
            int32_t nr, ng, nb;
            switch (effect) {
            case kMultiply:
                // Source 200 with tint 128 gives 100. The shift divides by 256, so 255 with 255
                // gives 254.
                nr = r * tr >> 8;
                ng = g * tg >> 8;
                nb = b * tb >> 8;
                break;
            case kScreen:
                // Multiply on the inverted values, which can only brighten apart from rounding:
                // 200 with tint 128 gives 255 - 27 = 228.
                nr = 255 - ((255 - r) * (255 - tr) >> 8);
                ng = 255 - ((255 - g) * (255 - tg) >> 8);
                nb = 255 - ((255 - b) * (255 - tb) >> 8);
                break;
            case kOverlay: {
                // The source channel, not the tint, decides between darkening and brightening:
                // with tint 200, source 64 gives 100 and source 192 gives 228.
                auto over = [](int32_t c, int32_t t) { return c < 128 ? c * t >> 7 : 255 - ((255 - c) * (255 - t) >> 7); };
                nr = over(r, tr);
                ng = over(g, tg);
                nb = over(b, tb);
                break;
            }
            case kColorize: {
                const int32_t l = (76 * r + 150 * g + 29 * b) >> 8;
                nr = colorize(tr, l);
                ng = colorize(tg, l);
                nb = colorize(tb, l);
                break;
            }
            default: {
                // Splits the pixel into luminance y and the differences u (blue minus y) and v
                // (red minus y), turns the pair u, v by the hue angle and adds it back. Green
                // follows from the other two differences, because the turn must leave luminance
                // about the same.
                const int32_t y = (76 * r + 150 * g + 29 * b) >> 8;
                const int32_t u = (228 * b - 77 * r - 151 * g) >> 8;
                const int32_t v = (179 * r - 151 * g - 28 * b) >> 8;
                const int32_t v2 = (hueSin * u + hueCos * v) >> 8;
                const int32_t u2 = (hueCos * u - hueSin * v) >> 8;
                nr = y + v2;
                nb = y + u2;
                ng = y + ((-49 * u2 - 131 * v2) >> 8);
                break;
            }
            }
            // Hue results can leave the byte range: pure red at 0 degrees comes out as 253, -2,
            // -2, so clamping must come before packing.
            uint32_t p = F::Pack8(static_cast<uint32_t>(Clamp255(nr)), static_cast<uint32_t>(Clamp255(ng)),
                                  static_cast<uint32_t>(Clamp255(nb)));
            // Strength first mixes the effect with the untouched source pixel; opacity then mixes
            // that result with the destination. Swapping the two would let the source show through
            // at the wrong weight.
            if (strength != 255) p = strength == 128 ? GfxHalfBlend<F>(p, s) : GfxBlend<F>(p, s, strength >> 3);
            const uint32_t d = dst[i];
            if (mode == GfxOpacityMode::Fast) p = GfxHalfBlend<F>(p, d);
            else if (mode == GfxOpacityMode::Normal) p = GfxBlend<F>(p, d, opacity >> 3);
            dst[i] = static_cast<uint16_t>(p);
        }
    }
    return GFX_OK;
}

template <class F>
GfxResult CGfxSurfaceAdapter<F>::AlphaBltFast(uint16_t* dst, const uint16_t* src, const uint16_t* alpha,
                                              int32_t spanLength, int32_t spanCount, ptrdiff_t dstStep,
                                              ptrdiff_t srcStep, ptrdiff_t alphaStep, uint32_t flags,
                                              const CGfxBltFx* fx) {
    // Opacity sits in flag 1 and fx value 0 here, as for lines and fills, not in flag 4 and value
    // 1 as for the other blits. The kernels receive it unshifted.
    uint32_t opacity;
    bool skip;
    if (GfxResult r = GfxReadOpacity(flags & 1, fx, 0, &opacity, &skip); r != GFX_OK) return r;
    if (skip) return GFX_OK;
    switch (GfxModeOf(opacity)) {
    case GfxOpacityMode::None:
        return AlphaBltFastKernel<F, operators::AlphaOpacityNone>(dst, dstStep, src, srcStep, alpha, alphaStep,
                                                                  spanLength, spanCount, opacity);
    case GfxOpacityMode::Fast:
        return AlphaBltFastKernel<F, operators::AlphaOpacityFast>(dst, dstStep, src, srcStep, alpha, alphaStep,
                                                                  spanLength, spanCount, opacity);
    default:
        return AlphaBltFastKernel<F, operators::AlphaOpacityNormal>(dst, dstStep, src, srcStep, alpha, alphaStep,
                                                                    spanLength, spanCount, opacity);
    }
}

// The method bodies are defined in this source file, so other files can link only against the
// formats instantiated here.
template class CGfxSurfaceAdapter<CGfxDisplay555>;
template class CGfxSurfaceAdapter<CGfxDisplay565>;
