// Per-format blit drivers: between the drawing operations of CGfxSurface and the kernels. A
// driver converts colours to the native format, validates its effect values and calls exactly
// one kernel for the requested combination. One adapter per pixel format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/CGfxPixel.h"
#include "gfx/CGfxResult.h"

struct CGfxBltFx;

template <class F>
class CGfxSurfaceAdapter {
public:
    CGfxSurfaceAdapter() = default;
    virtual ~CGfxSurfaceAdapter() = default;

    // Horizontal or vertical line: the pixels from `from` to `to` inclusive along step.
    GfxResult DrawStraightLine(uint16_t* start, int32_t from, int32_t to, ptrdiff_t step, uint32_t colour,
                               uint32_t flags, const CGfxBltFx* fx);
    // Sloped line, plain or (flag 2) anti-aliased; y2 >= y1.
    GfxResult DrawLine(uint16_t* start, int32_t x1, int32_t y1, int32_t x2, int32_t y2, ptrdiff_t xStep,
                       ptrdiff_t yStep, uint32_t colour, uint32_t flags, const CGfxBltFx* fx);
    GfxResult FillRect(uint16_t* start, int32_t spanLength, int32_t spanCount, ptrdiff_t spanStep, uint32_t colour,
                       uint32_t flags, const CGfxBltFx* fx);
    // Axis-aligned blit with 16.16 scale steps; mirroring lies in the destination steps.
    GfxResult Blt(uint16_t* dst, const uint16_t* src, int32_t width, int32_t height, ptrdiff_t dxStep,
                  ptrdiff_t dyStep, ptrdiff_t sxStep, ptrdiff_t syStep, uint32_t xScale, uint32_t yScale,
                  uint32_t xStart, uint32_t yStart,
                  int32_t sourceWidth, int32_t sourceHeight, uint32_t flags, const CGfxBltFx* fx, uint32_t colourKey,
                  bool reuseRows);
    // Rotated and zoomed blit (and rotated fills, src null); centre in 16.16 relative to dst.
    GfxResult BltStretch(uint16_t* dst, const uint16_t* src, int32_t width, int32_t height, int32_t sourceWidth,
                         int32_t sourceHeight, ptrdiff_t dxStep, ptrdiff_t dyStep, ptrdiff_t sxStep,
                         ptrdiff_t syStep, uint32_t flags, const CGfxBltFx* fx, uint32_t colourKey, int32_t centreX,
                         int32_t centreY);
    // 1:1 blit of spans with flags 1 to 7.
    GfxResult BltFast(uint16_t* dst, const uint16_t* src, int32_t spanLength, int32_t spanCount,
                      ptrdiff_t srcStep, ptrdiff_t dstStep, uint32_t flags, const CGfxBltFx* fx, uint32_t colourKey);
    // 1:1 blit with a colour effect (flags 8 and above).
    GfxResult BltFastFx(const CGfxBltFx* fx, uint32_t flags, uint32_t colourKey, uint16_t* dst, const uint16_t* src,
                        int32_t spanLength, int32_t spanCount, ptrdiff_t srcStep, ptrdiff_t dstStep);
    GfxResult AlphaBltFast(uint16_t* dst, const uint16_t* src, const uint16_t* alpha, int32_t spanLength,
                           int32_t spanCount, ptrdiff_t dstStep, ptrdiff_t srcStep, ptrdiff_t alphaStep,
                           uint32_t flags, const CGfxBltFx* fx);

private:
    F m_traits;
    operators::SourcePixel m_sourcePixel;
    operators::SourceColorfill m_sourceColorfill;
    operators::PredicateMask m_predicateMask;
    operators::PredicateMask32a m_predicateMask32a;
    operators::PredicateMask32b m_predicateMask32b;
    operators::PredicateMask32bCheckOnly m_predicateMask32bCheckOnly;
    operators::PredicateCopy m_predicateCopy;
    operators::PredicateCopy32a m_predicateCopy32a;
    operators::PredicateCopy32b m_predicateCopy32b;
    operators::PredicateDoNothing m_predicateDoNothing;
    operators::PredicateDoNothing32 m_predicateDoNothing32;
    operators::PixelCopy m_pixelCopy;
    operators::PixelCopy32 m_pixelCopy32;
    operators::PixelAlphaBlend<F> m_pixelAlphaBlend;
    operators::PixelAlphaBlend32<F> m_pixelAlphaBlend32;
    operators::PixelAlphaBlendFast<F> m_pixelAlphaBlendFast;
    operators::PixelAlphaBlendFast32<F> m_pixelAlphaBlendFast32;
    operators::AlphaOpacityNone m_alphaOpacityNone;
    operators::AlphaOpacityFast m_alphaOpacityFast;
    operators::AlphaOpacityNormal m_alphaOpacityNormal;
    operators::CoordNormal m_coordNormal;
    operators::CoordFixedPoint m_coordFixedPoint;
    operators::CoordVerify m_coordVerify;
    operators::CoordAcceptInvalid m_coordAcceptInvalid;
};

extern template class CGfxSurfaceAdapter<CGfxDisplay555>;
extern template class CGfxSurfaceAdapter<CGfxDisplay565>;

// The opacity rule of every driver: above 255 is GFX_E_INVALIDARG; 0 draws nothing (*skip).
// Without the flag the opacity is 255.
GfxResult GfxReadOpacity(bool flag, const CGfxBltFx* fx, int index, uint32_t* opacity, bool* skip);
