// The drawing operations of CGfxSurface: validation, clipping, addressing through the pixel
// walk, and hand-over to the driver of the display's pixel format.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/CGfxContext.h"
#include "gfx/CGfxSurface.h"
#include "gfx/CGfxSurfaceAdapter.h"

namespace {

// Calls fn with the adapter of the display's pixel format.
template <class Fn>
GfxResult WithAdapter(CGfxContext* context, Fn&& fn) {
    CGfxSurfaceHelper* h = context ? context->GetHelper() : nullptr;
    const uint32_t format = h ? h->PixelFormat() : 0;
    // fn is instantiated for both adapter types, so callers pass a generic lambda whose body must
    // compile with each of them.
    if (format == GFX_FORMAT_555) return fn(*h->adapter555);
    if (format == GFX_FORMAT_565) return fn(*h->adapter565);
    return GFX_E_NO_DISPLAY;
}

// Equal edges stay as they are, so an empty rectangle remains empty and the caller still has to
// test for it. {10, 0, 4, 5} becomes {4, 0, 10, 5}.
void Order(VXRect* r) {
    if (r->right < r->left) std::swap(r->left, r->right);
    if (r->bottom < r->top) std::swap(r->top, r->bottom);
}

// A rectangle as spans of pixels adjacent in memory, walked forwards.
struct Spans {
    // Lowest address of the first span; the code that walks the spans only counts upwards within
    // each one.
    uint16_t* start;
    int32_t length;
    int32_t count;
    ptrdiff_t step;   // from one span to the next
};

// Pixel (x, y) lies at origin + x * xStep + y * yStep, counted in 16-bit pixels. The axis with the
// smaller step is the one that runs along memory and becomes the span. r must be non-empty and
// inside the surface, since nothing is checked here. Spans of two surfaces pair up pixel for pixel
// only if both have the same span axis and step directions.
Spans MapSpans(uint16_t* pixels, ptrdiff_t origin, int32_t xStep, int32_t yStep, const VXRect& r) {
    auto at = [&](int32_t x, int32_t y) {
        return pixels + (origin + static_cast<ptrdiff_t>(x) * xStep +
                         static_cast<ptrdiff_t>(y) * yStep);
    };
    // With xStep 320 and yStep -1, the rectangle {2, 3, 12, 23} gives 10 spans of 20 pixels. The
    // first starts at (2, 22), the lowest address of its column, and the next one 320 pixels
    // further on.
    if (std::abs(yStep) < std::abs(xStep)) {
        // Transposed buffer: memory runs along the logical y axis.
        const int32_t y = yStep < 0 ? r.bottom - 1 : r.top;
        return {at(r.left, y), r.Height(), r.Width(), xStep};
    }
    // With a negative xStep the rightmost pixel of a row has the lowest address, so the span
    // starts there.
    const int32_t x = xStep < 0 ? r.right - 1 : r.left;
    return {at(x, r.top), r.Width(), r.Height(), yStep};
}

} // namespace

// *out is written only on success; on each error it keeps the caller's value.
GfxResult CGfxSurface::ColorToNative(uint32_t colour, uint16_t* out) const {
    if (!out) return GFX_E_INVALIDARG;
    if (!m_pixels) return GFX_E_NOT_CREATED;
    const uint32_t format = DisplayOpen() ? DisplayFormat() : 0;
    if (format == GFX_FORMAT_555) *out = CGfxDisplay555::FromColor(colour);
    else if (format == GFX_FORMAT_565) *out = CGfxDisplay565::FromColor(colour);
    else return GFX_E_NO_DISPLAY;
    return GFX_OK;
}

GfxResult CGfxSurface::GetPixel(int32_t x, int32_t y, uint32_t* colour) {
    if (!colour) return GFX_E_INVALIDARG;
    if (GfxResult r = CheckSource(); r != GFX_OK) return r;
    // PixelAddress is asked only after this bounds test, and *colour stays untouched on each error
    // return.
    if (!Contains(x, y)) return GFX_E_OUTSIDE;
    const uint16_t p = *PixelAddress(x, y);
    *colour = DisplayFormat() == GFX_FORMAT_555 ? CGfxDisplay555::ToColor(p) : CGfxDisplay565::ToColor(p);
    return GFX_OK;
}

GfxResult CGfxSurface::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    // An empty clip means no clipping. The clip is tested before the surface, so a pixel it
    // excludes returns GFX_OK even where CheckTarget would fail; a pixel that passes the clip but
    // lies off the surface is GFX_E_OUTSIDE.
    if (!CGfxContext::IsRectEmpty(m_clip) &&
        (x < m_clip.left || x >= m_clip.right || y < m_clip.top || y >= m_clip.bottom))
        return GFX_OK;
    if (GfxResult r = CheckTarget(); r != GFX_OK) return r;
    if (!Contains(x, y)) return GFX_E_OUTSIDE;
    uint16_t native = 0;
    ColorToNative(colour, &native);
    *PixelAddress(x, y) = native;
    return GFX_OK;
}

GfxResult CGfxSurface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t flags,
                                const CGfxBltFx* fx) {
    // Exchanging whole endpoints keeps the same line and gives the y2 >= y1 that the sloped-line
    // driver requires. Both endpoints belong to the line.
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Any result but GFX_OK means that nothing of the line is left, which counts as success. This
    // comes before the target is checked.
    if (CGfxContext::ClipLine(m_clip, &x1, &y1, &x2, &y2) != GFX_OK) return GFX_OK;
    return DrawLineChecked(x1, y1, x2, y2, colour, flags, fx);
}

// Callers that come here directly skip both the ordering and the clip of DrawLine, so they must
// pass y1 <= y2 for sloped lines themselves.
GfxResult CGfxSurface::DrawLineChecked(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                                       uint32_t flags, const CGfxBltFx* fx) {
    if (GfxResult r = CheckTarget(); r != GFX_OK) return r;
    // The caller's "unchecked" promise is not taken on trust: a line is at most two compares.
    if (!Contains(x1, y1) || !Contains(x2, y2)) return GFX_E_OUTSIDE;
    // With both ends inside the surface's rectangle, the segment between them is inside too.
    uint16_t* start = PixelAddress(x1, y1);
    return WithAdapter(m_context, [&](auto& adapter) {
        // A single point takes this branch: with y1 and y2 both 5 the range from 5 to 5 is one
        // pixel. The range counts pixels along the step, and start already addresses the first
        // endpoint.
        if (x1 == x2) return adapter.DrawStraightLine(start, y1, y2, m_yStep, colour, flags, fx);
        if (y1 == y2) return adapter.DrawStraightLine(start, x1, x2, m_xStep, colour, flags, fx);
        return adapter.DrawLine(start, x1, y1, x2, y2, m_xStep, m_yStep, colour, flags, fx);
    });
}

// Right and bottom are exclusive. {0, 0, 4, 3} draws x 0 to 3 in rows 0 and 2, then one pixel at
// each side in row 1: ten pixels in all. Each edge is clipped on its own by DrawLine, so a clip
// cuts edges but adds none. An error stops the outline with the earlier edges already drawn.
GfxResult CGfxSurface::DrawRect(const VXRect* rect, uint32_t colour, uint32_t flags, const CGfxBltFx* fx) {
    if (GfxResult r = CheckTarget(); r != GFX_OK) return r;
    VXRect r = rect ? *rect : VXRect{0, 0, m_width, m_height};
    Order(&r);
    if (r.Width() < 1 || r.Height() < 1) return GFX_E_OUTSIDE;
    // Each pixel of the outline once, so that blended outlines have even corners.
    if (GfxResult e = DrawLine(r.left, r.top, r.right - 1, r.top, colour, flags, fx); e != GFX_OK) return e;
    // At height 1 the bottom row is the top row, and a second pass would blend it twice.
    if (r.Height() > 1)
        if (GfxResult e = DrawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, colour, flags, fx); e != GFX_OK)
            return e;
    // The sides run only between the two rows, so at height 2 nothing is left for them.
    if (r.Height() > 2) {
        if (GfxResult e = DrawLine(r.left, r.top + 1, r.left, r.bottom - 2, colour, flags, fx); e != GFX_OK) return e;
        // At width 1 the right side is the left side, already drawn.
        if (r.Width() > 1)
            if (GfxResult e = DrawLine(r.right - 1, r.top + 1, r.right - 1, r.bottom - 2, colour, flags, fx);
                e != GFX_OK)
                return e;
    }
    return GFX_OK;
}

GfxResult CGfxSurface::FillRect(const VXRect* rect, uint32_t colour, uint32_t flags, const CGfxBltFx* fx) {
    VXRect r = rect ? *rect : VXRect{0, 0, m_width, m_height};
    Order(&r);
    // A fill that is clipped away entirely succeeds without a look at the surface's state.
    if (CGfxContext::ClipFillRect(m_clip, &r) != GFX_OK) return GFX_OK;
    if (GfxResult e = CheckTarget(); e != GFX_OK) return e;
    if (!ContainsRect(r)) return GFX_E_OUTSIDE;
    return FillLocked(r, colour, flags, fx);
}

// The caller must have checked the target and that r lies inside it; neither is tested again here.
// Without flags the colour is converted once and written directly, with no adapter involved.
GfxResult CGfxSurface::FillLocked(const VXRect& r, uint32_t colour, uint32_t flags, const CGfxBltFx* fx) {
    if (flags == 0) {
        uint16_t native = 0;
        if (GfxResult e = ColorToNative(colour, &native); e != GFX_OK) return e;
        const bool whole = r.left == 0 && r.top == 0 && r.right == m_width && r.bottom == m_height;
        // In orientations 2 and 4 a row in memory runs along the logical height, so the pitch is
        // compared with that: 240 by 320 with a pitch of 320 has no padding. A padded display
        // buffer is filled span by span, which leaves the pixels between its rows alone.
        const bool padded = (m_ownership & GFX_OWN_DISPLAY) && m_rowPitch != ((m_orientation == 2 || m_orientation == 4)
                                                                                  ? m_height
                                                                                  : m_width);
        if (whole && !padded) {
            // m_bufferSize counts bytes, and a pixel takes two.
            CGfxContext::FillSpan16(m_pixels, m_bufferSize / 2, native);
            return GFX_OK;
        }
        const Spans s = MapSpans(m_pixels, m_origin, m_xStep, m_yStep, r);
        uint16_t* p = s.start;
        for (int32_t i = 0; i < s.count; ++i, p += s.step) CGfxContext::FillSpan16(p, static_cast<size_t>(s.length), native);
        return GFX_OK;
    }
    const Spans s = MapSpans(m_pixels, m_origin, m_xStep, m_yStep, r);
    return WithAdapter(m_context, [&](auto& adapter) {
        return adapter.FillRect(s.start, s.length, s.count, s.step, colour, flags, fx);
    });
}

GfxResult CGfxSurface::BltFast(int32_t x, int32_t y, CGfxSurface* source, const VXRect* sourceRect, uint32_t flags,
                               const CGfxBltFx* fx) {
    if (!source) return GFX_E_INVALIDARG;
    VXRect sr = sourceRect ? *sourceRect : VXRect{0, 0, source->m_width, source->m_height};
    // The clip moves the source rectangle and the destination point together, which keeps the copy
    // 1:1.
    if (CGfxContext::ClipBltFastRects(m_clip, &sr, &x, &y) != GFX_OK) return GFX_OK;
    if (GfxResult e = CheckTarget(); e != GFX_OK) return e;
    if (GfxResult e = source->CheckSource(); e != GFX_OK) return e;

    // A fill with at most an opacity takes nothing from the source but the size of the area,
    // though the source must still pass CheckSource.
    if ((flags & GFX_BLT_COLORFILL) && !(flags & ~(GFX_BLT_COLORFILL | GFX_BLT_OPACITY))) {
        if (!fx) return GFX_E_INVALIDARG;
        const VXRect fr{x, y, x + sr.Width(), y + sr.Height()};
        CGfxBltFx fillFx;
        // The blit's effect values hold the colour in slot 0 and the opacity in slot 1, while the
        // fill takes its opacity from slot 0, so the value moves down.
        fillFx[0] = (*fx)[1];
        return FillRect(&fr, (*fx)[0], (flags & GFX_BLT_OPACITY) ? GFX_DRAW_OPACITY : 0, &fillFx);
    }

    const int32_t w = sr.Width(), h = sr.Height();
    if (w < 1 || h < 1) return GFX_E_OUTSIDE;
    const VXRect dr{x, y, x + w, y + h};
    if (!ContainsRect(dr) || !source->ContainsRect(sr)) return GFX_E_OUTSIDE;
    // Logged once the rectangles have passed but before any pixel is written, so a blit that the
    // adapter then refuses is in the log too. The colour fill above returns earlier and is not
    // logged.
    if (m_blitLog) m_blitLog->push_back({source, nullptr, sr, VXRect{}, dr, flags});

    if (flags == 0) {
        // Equal sizes, steps and buffer sizes mean the same layout in memory, so one copy of the
        // buffer replaces the spans. Display buffers are left out because their rows can be
        // padded.
        const bool whole = x == 0 && y == 0 && sr.left == 0 && sr.top == 0 && w == m_width && h == m_height &&
                           w == source->m_width && h == source->m_height && m_xStep == source->m_xStep &&
                           m_yStep == source->m_yStep && m_bufferSize == source->m_bufferSize &&
                           !(m_ownership & GFX_OWN_DISPLAY) && !(source->m_ownership & GFX_OWN_DISPLAY);
        if (whole) {
            // Copying a surface onto itself changes nothing, and memcpy does not allow overlapping
            // ranges.
            if (source != this) std::memcpy(m_pixels, source->m_pixels, m_bufferSize);
            return GFX_OK;
        }
        const Spans d = MapSpans(m_pixels, m_origin, m_xStep, m_yStep, dr);
        const Spans s = MapSpans(source->m_pixels, source->m_origin, source->m_xStep, source->m_yStep, sr);
        uint16_t* dp = d.start;
        const uint16_t* sp = s.start;
        const size_t bytes = static_cast<size_t>(d.length) * 2;
        if (source != this) {
            for (int32_t i = 0; i < d.count; ++i, dp += d.step, sp += s.step) std::memcpy(dp, sp, bytes);
        } else {
            for (int32_t i = 0; i < d.count; ++i, dp += d.step, sp += s.step) std::memmove(dp, sp, bytes);
        }
        return GFX_OK;
    }
    const Spans d = MapSpans(m_pixels, m_origin, m_xStep, m_yStep, dr);
    const Spans s = MapSpans(source->m_pixels, source->m_origin, source->m_xStep, source->m_yStep, sr);
    // The key belongs to the source surface, not to the target.
    const uint32_t key = source->m_colorKey;
    return WithAdapter(m_context, [&](auto& adapter) {
        // Flags of 0 were dealt with above, so 1 to 7 arrive here. BltFast takes the source step
        // before the destination step, and AlphaBltFast takes them the other way round; both are
        // ptrdiff_t, so the compiler does not notice a swap.
        if (flags < 8) return adapter.BltFast(d.start, s.start, d.length, d.count, s.step, d.step, flags, fx, key);
        return adapter.BltFastFx(fx, flags, key, d.start, s.start, d.length, d.count, s.step, d.step);
    });
}

GfxResult CGfxSurface::AlphaBltFast(int32_t x, int32_t y, CGfxSurface* source, const VXRect* sourceRect,
                                    CGfxSurface* alpha, const VXRect* alphaRect, uint32_t flags,
                                    const CGfxBltFx* fx) {
    if (!source || !alpha) return GFX_E_INVALIDARG;
    VXRect sr = sourceRect ? *sourceRect : VXRect{0, 0, source->m_width, source->m_height};
    VXRect ar = alphaRect ? *alphaRect : VXRect{0, 0, alpha->m_width, alpha->m_height};
    if (CGfxContext::ClipAlphaBltRects(m_clip, &sr, &ar, &x, &y) != GFX_OK) return GFX_OK;
    if (!m_pixels || !alpha->m_pixels) return GFX_E_NOT_CREATED;
    // Joining the two states rejects the call if either the target or the alpha surface is locked.
    if ((m_state | alpha->m_state) & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    // Only the target is held to this; an alpha surface may be source-only, as it is just read.
    if (m_state & GFX_SURF_SOURCE_ONLY) return GFX_E_WRONG_KIND;
    if (!InDisplayOrientation() || !alpha->InDisplayOrientation()) return GFX_E_NO_DISPLAY;
    if (GfxResult e = source->CheckSource(); e != GFX_OK) return e;

    const int32_t w = ar.Width(), h = ar.Height();
    // The alpha rectangle sets the size of the blit, and the source must be at least as large. A
    // 32 by 32 source with 16 by 16 alpha uses the top left 16 by 16 pixels of the source.
    if (w < 1 || h < 1 || sr.Width() < w || sr.Height() < h) return GFX_E_OUTSIDE;
    const VXRect dr{x, y, x + w, y + h};
    const VXRect sUsed{sr.left, sr.top, sr.left + w, sr.top + h};
    if (!ContainsRect(dr) || !source->ContainsRect(sUsed) || !alpha->ContainsRect(ar)) return GFX_E_OUTSIDE;
    if (m_blitLog) m_blitLog->push_back({source, alpha, sUsed, ar, dr, flags});
    const Spans d = MapSpans(m_pixels, m_origin, m_xStep, m_yStep, dr);
    const Spans s = MapSpans(source->m_pixels, source->m_origin, source->m_xStep, source->m_yStep, sUsed);
    const Spans a = MapSpans(alpha->m_pixels, alpha->m_origin, alpha->m_xStep, alpha->m_yStep, ar);
    return WithAdapter(m_context, [&](auto& adapter) {
        return adapter.AlphaBltFast(d.start, s.start, a.start, d.length, d.count, d.step, s.step, a.step, flags, fx);
    });
}

GfxResult CGfxSurface::Blt(const VXRect* destRect, CGfxSurface* source, const VXRect* sourceRect, uint32_t flags,
                           const CGfxBltFx* fx) {
    VXRect dr = destRect ? *destRect : VXRect{0, 0, m_width, m_height};
    VXRect sr = sourceRect ? *sourceRect : source ? VXRect{0, 0, source->m_width, source->m_height} : VXRect{};
    const bool transformed = flags & (GFX_BLT_ROTATE | GFX_BLT_ZOOM | GFX_BLT_CENTER);
    // A colour fill with a source key still reads the source, so it goes the way of the ordinary
    // blits.
    const bool plainFill = (flags & GFX_BLT_COLORFILL) && !(flags & GFX_BLT_KEYSRC);
    // An empty destination has no scale; it is refused before anything divides by its size.
    if (dr.Width() <= 0 || dr.Height() <= 0) return GFX_E_OUTSIDE;

    // Source pixels per destination pixel in 16.16: 100 onto 200 gives 32768, a half. The step
    // through int64_t keeps large ratios, such as 40000 onto 1 with 2621440000, which is beyond
    // int32_t but fits uint32_t.
    auto fixedScale = [](int32_t from, int32_t to) {
        return static_cast<uint32_t>(static_cast<int64_t>(static_cast<float>(from) * 65536.0f / static_cast<float>(to)));
    };
    uint32_t xScale = sr.Width() > 0 ? fixedScale(sr.Width(), dr.Width()) : 0;
    uint32_t yScale = sr.Height() > 0 ? fixedScale(sr.Height(), dr.Height()) : 0;
    VXSize sourceSize = source ? VXSize{source->m_width, source->m_height} : VXSize{};
    int32_t centreX = 0, centreY = 0;
    uint32_t xStart = 0, yStart = 0;
    // The source size a rotated blit maps onto.
    VXSize mapped{sr.Width(), sr.Height()};
    // Without a source, mapped stays the size of the caller's rectangle, which is how a rotated
    // fill gets its extent.
    if (CGfxContext::IsRectEmpty(sr) && source) mapped = sourceSize;

    if (!transformed) {
        if (plainFill) {
            if (CGfxContext::ClipFillRect(m_clip, &dr) != GFX_OK) return GFX_OK;
        } else {
            // The clip only chooses which pixels of the whole blit are drawn: the scale stays
            // the whole rectangles' and the cut walk keeps its fractional start.
            if (CGfxContext::ClipStretchRects(m_clip, &dr, &sr, sourceSize, xScale, yScale,
                                              flags & GFX_BLT_MIRRORLEFTRIGHT, flags & GFX_BLT_MIRRORUPDOWN, &xStart,
                                              &yStart) != GFX_OK)
                return GFX_OK;
        }
    } else {
        if (!fx) return GFX_E_INVALIDARG;
        VXPoint centre{dr.left + dr.Width() / 2, dr.top + dr.Height() / 2};
        // The centre is given in surface coordinates, like the destination rectangle, whose middle
        // is the default.
        if (flags & GFX_BLT_CENTER) centre = {static_cast<int32_t>((*fx)[4]), static_cast<int32_t>((*fx)[5])};
        // The angle is in hundredths of a degree with its sign reversed: 9000 becomes minus pi /
        // 2. The cast to int32_t lets the unsigned slot carry negative angles.
        const double angle =
            (flags & GFX_BLT_ROTATE) ? -static_cast<double>(static_cast<int32_t>((*fx)[2])) * 3.141592653589793 / 18000.0
                                     : 0.0;
        // Zoom is a percentage, so 150 gives 1.5.
        const double zoom = (flags & GFX_BLT_ZOOM) ? (*fx)[3] / 100.0 : 1.0;
        if (CGfxContext::ClipRotatedRect(m_clip, &dr, centre, mapped, angle, zoom) != GFX_OK) return GFX_OK;
        // This must follow the clip, which can move dr: the driver wants the centre relative to
        // the first pixel drawn. A centre of 100 with dr.left at 60 gives 40 * 65536 = 2621440.
        // The 64-bit type keeps the subtraction and product from overflowing.
        centreX = static_cast<int32_t>((int64_t{centre.x} - dr.left) * 65536);
        centreY = static_cast<int32_t>((int64_t{centre.y} - dr.top) * 65536);
    }

    // FillRect checks the target itself, so this comes before CheckTarget. The effect slots move
    // as in BltFast.
    if (plainFill && !transformed) {
        if (!fx) return GFX_E_INVALIDARG;
        CGfxBltFx fillFx;
        fillFx[0] = (*fx)[1];
        return FillRect(&dr, (*fx)[0], (flags & GFX_BLT_OPACITY) ? GFX_DRAW_OPACITY : 0, &fillFx);
    }
    if (GfxResult e = CheckTarget(); e != GFX_OK) return e;

    if (plainFill) {
        if (mapped.width < 1 || mapped.height < 1 || dr.Width() < 1 || dr.Height() < 1) return GFX_E_OUTSIDE;
        if (!ContainsRect(dr)) return GFX_E_OUTSIDE;
        uint16_t* dst = PixelAddress(dr.left, dr.top);
        // The null source, with zero source steps and key, marks a fill; mapped still gives the
        // extent of the rotated area.
        return WithAdapter(m_context, [&](auto& adapter) {
            return adapter.BltStretch(dst, nullptr, dr.Width(), dr.Height(), mapped.width, mapped.height, m_xStep,
                                      m_yStep, 0, 0, flags, fx, 0, centreX, centreY);
        });
    }

    // Fills that need no source have returned by now.
    if (!source) return GFX_E_INVALIDARG;
    if (GfxResult e = source->CheckSource(); e != GFX_OK) return e;
    if (dr.Width() < 1 || dr.Height() < 1 || sr.Width() < 1 || sr.Height() < 1) return GFX_E_OUTSIDE;
    if (!ContainsRect(dr) || !source->ContainsRect(sr)) return GFX_E_OUTSIDE;
    if (m_blitLog) m_blitLog->push_back({source, nullptr, sr, VXRect{}, dr, flags});

    const uint32_t key = source->m_colorKey;
    if (transformed) {
        // Mirroring turns the source walk around.
        ptrdiff_t sxs = source->m_xStep, sys = source->m_yStep;
        // The last column is right - 1, from where the negated step walks back. The destination
        // walk stays forward, because the centre is measured from its top left corner.
        const int32_t sx = (flags & GFX_BLT_MIRRORLEFTRIGHT) ? sr.right - 1 : sr.left;
        const int32_t sy = (flags & GFX_BLT_MIRRORUPDOWN) ? sr.bottom - 1 : sr.top;
        if (flags & GFX_BLT_MIRRORLEFTRIGHT) sxs = -sxs;
        if (flags & GFX_BLT_MIRRORUPDOWN) sys = -sys;
        const uint16_t* src = source->PixelAddress(sx, sy);
        uint16_t* dst = PixelAddress(dr.left, dr.top);
        return WithAdapter(m_context, [&](auto& adapter) {
            return adapter.BltStretch(dst, src, dr.Width(), dr.Height(), sr.Width(), sr.Height(), m_xStep, m_yStep,
                                      sxs, sys, flags, fx, key, centreX, centreY);
        });
    }
    // Mirroring turns the destination walk around.
    ptrdiff_t dxs = m_xStep, dys = m_yStep;
    // For a destination from 10 to 14 the walk writes columns 13, 12, 11, 10, while the source is
    // read forwards from sr.left.
    const int32_t dx = (flags & GFX_BLT_MIRRORLEFTRIGHT) ? dr.right - 1 : dr.left;
    const int32_t dy = (flags & GFX_BLT_MIRRORUPDOWN) ? dr.bottom - 1 : dr.top;
    if (flags & GFX_BLT_MIRRORLEFTRIGHT) dxs = -dxs;
    if (flags & GFX_BLT_MIRRORUPDOWN) dys = -dys;
    uint16_t* dst = PixelAddress(dx, dy);
    const uint16_t* src = source->PixelAddress(sr.left, sr.top);
    return WithAdapter(m_context, [&](auto& adapter) {
        // reuseRows is false when the surface is blitted onto itself, where writing can change the
        // source pixels.
        return adapter.Blt(dst, src, dr.Width(), dr.Height(), dxs, dys, source->m_xStep, source->m_yStep, xScale, yScale,
                           xStart, yStart, sr.Width(), sr.Height(), flags, fx, key, source != this);
    });
}
