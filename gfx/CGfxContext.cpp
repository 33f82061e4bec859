/*
 * Sets up and frees the state shared by a context's surfaces, draws the built-in fonts, and
 * supplies clipping and a 16-bit span fill. The constructor builds helper, adapters and fonts as a
 * unit: either all of them exist or m_helper is null, which BuildSystemFont checks first. That
 * method paints glyphs and markers into a font surface, then has CreateFont cut it. The clipping
 * functions are static and touch no context state; they write the visible part back through their
 * pointer arguments.
 */
#include "gfx/CGfxContext.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "gfx/CGfxBitmapFont.h"
#include "gfx/CGfxSpanKernels.h"
#include "gfx/CGfxSurfaceAdapter.h"

CGfxSurfaceHelper::~CGfxSurfaceHelper() = default;

CGfxContext::CGfxContext() {
    auto* helper = new (std::nothrow) CGfxSurfaceHelper;
    if (!helper) return;
    helper->adapter555 = new (std::nothrow) CGfxSurfaceAdapter<CGfxDisplay555>;
    helper->adapter565 = helper->adapter555 ? new (std::nothrow) CGfxSurfaceAdapter<CGfxDisplay565> : nullptr;
    // The fonts are surfaces of this context: they need the shared state to exist.
    m_helper = helper;
    helper->systemFont = helper->adapter565 ? new (std::nothrow) CGfxBitmapFont(this) : nullptr;
    helper->systemFontLarge = helper->systemFont ? new (std::nothrow) CGfxBitmapFont(this) : nullptr;
    // Each allocation is tried only when the one before it succeeded, so this last pointer is null
    // if any step failed. The earlier ones are then valid or null, and delete accepts both.
    if (!helper->systemFontLarge) {
        delete helper->systemFont;
        delete helper->adapter565;
        delete helper->adapter555;
        delete helper;
        m_helper = nullptr;
    }
}

// The helper holds plain pointers and its own destructor frees none of them, so they are deleted
// here while it still exists.
CGfxContext::~CGfxContext() {
    if (!m_helper) return;
    delete m_helper->adapter555;
    delete m_helper->adapter565;
    delete m_helper->systemFont;
    delete m_helper->systemFontLarge;
    delete m_helper;
}

GfxResult CGfxContext::BuildSystemFont(bool large) {
    if (!m_helper) return GFX_E_NOT_CREATED;
    CGfxBitmapFont* font = large ? m_helper->systemFontLarge : m_helper->systemFont;
    // The small font needs the marker row and five glyph rows, 1 + 5 = 6; the large one adds an
    // outline row above and below, 1 + 1 + 5 + 1 = 8.
    const int32_t width = large ? 620 : 460, height = large ? 8 : 6;
    if (GfxResult r = font->CreateSurface(GFX_SURF_SYSTEM, width, height); r != GFX_OK) return r;
    if (GfxResult r = font->FillRect(nullptr, 0xFF00FF, 0, nullptr); r != GFX_OK) return r;
    font->SetColorKey(0xFF00FF);

    const uint8_t* widths = GfxSystemGlyphWidths();
    const uint8_t* rows = GfxSystemGlyphRows();
    // Two more columns a glyph leave room for the outline on its left and right; x starts at 1 for
    // the same reason.
    const int32_t advanceExtra = large ? 2 : 0;
    int32_t x = large ? 1 : 0;
    // Row 0 marks each glyph's cell for the glyph cutter.
    for (int g = 0; g < GFX_SYSTEM_GLYPHS; ++g) {
        // A glyph 4 wide at x = 0 is marked from 0 to 2 and the next starts at 4, so column 3
        // keeps the two runs apart.
        if (GfxResult r = font->DrawLine(x, 0, x + widths[g] - 2, 0, 0xFFFFFF, 0, nullptr); r != GFX_OK) return r;
        x += widths[g] + advanceExtra;
    }

    CGfxLockInfo lock;
    if (GfxResult r = font->Lock(&lock); r != GFX_OK) return r;
    uint16_t colour = 0;
    font->ColorToNative(m_helper->systemFontColor, &colour);
    // Drops pixels outside the surface. Both pitches count bytes, so the address is summed on a
    // byte pointer before the 16-bit store.
    auto put = [&](int32_t px, int32_t py, uint16_t value) {
        if (px < 0 || px >= lock.width || py < 0 || py >= lock.height) return;
        *reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(lock.bits) + px * lock.xPitch + py * lock.yPitch) =
            value;
    };
    const int32_t top = large ? 2 : 1;
    x = large ? 1 : 0;
    for (int g = 0; g < GFX_SYSTEM_GLYPHS; ++g) {
        const int32_t w = widths[g];
        // The large font draws a glyph's whole outline first and its body second, so the body
        // overwrites outline pixels that fall on it. The small font starts at pass 1 and gets no
        // outline.
        for (int pass = large ? 0 : 1; pass < 2; ++pass) {
            for (int32_t r = 0; r < 5; ++r) {
                const uint8_t bits = rows[g + GFX_SYSTEM_GLYPHS * r];
                for (int32_t col = 0; col < w; ++col) {
                    // The leftmost column is the highest bit used: with w = 4, column 0 tests bit
                    // 3 and column 3 tests bit 0.
                    if (!(bits & (1u << (w - 1 - col)))) continue;
                    const int32_t px = x + col, py = top + r;
                    if (pass == 0) {
                        // The large font's outline: black around every pixel of the glyph.
                        put(px - 1, py, 0);
                        put(px + 1, py, 0);
                        put(px, py - 1, 0);
                        put(px, py + 1, 0);
                    } else {
                        put(px, py, colour);
                    }
                }
            }
        }
        x += w + advanceExtra;
    }
    // CreateFont refuses a locked surface, so the lock has to end before it is called.
    font->Unlock();

    VXChar charset[GFX_SYSTEM_GLYPHS + 1];
    for (int g = 0; g < GFX_SYSTEM_GLYPHS; ++g) charset[g] = static_cast<VXChar>(0x20 + g);
    charset[GFX_SYSTEM_GLYPHS] = 0;
    const uint32_t option = 1;
    return font->CreateFont(charset, &option);
}

namespace {

// Swaps reversed edges, so that the widths and heights computed afterwards are not negative.
void Order(VXRect* r) {
    if (r->right < r->left) std::swap(r->left, r->right);
    if (r->bottom < r->top) std::swap(r->top, r->bottom);
}

} // namespace

// Trims the source by what the clip cuts off the destination. With a clip of 0 to 100, x = -10 and
// source 0 to 50, the source becomes 10 to 50 and x becomes 0. When nothing is visible, x and y
// keep their values.
GfxResult CGfxContext::ClipBltFastRects(const VXRect& clip, VXRect* src, int32_t* x, int32_t* y) {
    if (IsRectEmpty(clip)) return GFX_OK;
    Order(src);
    const int64_t dl = *x, dt = *y, dr = dl + src->Width(), db = dt + src->Height();
    const int64_t l = std::max<int64_t>(dl, clip.left), t = std::max<int64_t>(dt, clip.top);
    const int64_t r = std::min<int64_t>(dr, clip.right), b = std::min<int64_t>(db, clip.bottom);
    if (l >= r || t >= b) return GFX_E_OUTSIDE;
    src->left += static_cast<int32_t>(l - dl);
    src->top += static_cast<int32_t>(t - dt);
    src->right -= static_cast<int32_t>(dr - r);
    src->bottom -= static_cast<int32_t>(db - b);
    *x = static_cast<int32_t>(l);
    *y = static_cast<int32_t>(t);
    return GFX_OK;
}

GfxResult CGfxContext::ClipAlphaBltRects(const VXRect& clip, VXRect* src, VXRect* alpha, int32_t* x, int32_t* y) {
    if (IsRectEmpty(clip)) return GFX_OK;
    Order(src);
    Order(alpha);
    // The destination's size comes from the alpha rectangle alone. Both rectangles then lose the
    // same margins, which keeps each source pixel paired with its alpha pixel.
    const int64_t dl = *x, dt = *y, dr = dl + alpha->Width(), db = dt + alpha->Height();
    const int64_t l = std::max<int64_t>(dl, clip.left), t = std::max<int64_t>(dt, clip.top);
    const int64_t r = std::min<int64_t>(dr, clip.right), b = std::min<int64_t>(db, clip.bottom);
    if (l >= r || t >= b) return GFX_E_OUTSIDE;
    for (VXRect* rect : {src, alpha}) {
        rect->left += static_cast<int32_t>(l - dl);
        rect->top += static_cast<int32_t>(t - dt);
        rect->right -= static_cast<int32_t>(dr - r);
        rect->bottom -= static_cast<int32_t>(db - b);
    }
    *x = static_cast<int32_t>(l);
    *y = static_cast<int32_t>(t);
    return GFX_OK;
}

GfxResult CGfxContext::ClipFillRect(const VXRect& clip, VXRect* rect) {
    if (IsRectEmpty(clip)) return GFX_OK;
    Order(rect);
    rect->left = std::max(rect->left, clip.left);
    rect->top = std::max(rect->top, clip.top);
    rect->right = std::min(rect->right, clip.right);
    rect->bottom = std::min(rect->bottom, clip.bottom);
    // The rectangle has already been cut in place here, so it is changed even when the result is
    // GFX_E_OUTSIDE.
    return IsRectEmpty(*rect) ? GFX_E_OUTSIDE : GFX_OK;
}

namespace {

// One axis of a blit into a rectangle. Walk index i covers destination d0 + i (d1 - 1 - i when
// mirrored) and reads source s0 + min(floor(i * step / 65536), s1 - s0 - 1), which never
// decreases with i; the visible indices are therefore one run.
bool ClipStretchAxis(int32_t clipLo, int32_t clipHi, int32_t* d0, int32_t* d1, int32_t* s0, int32_t* s1,
                     int32_t surfaceExtent, uint32_t step, bool mirrored, uint32_t* fraction) {
    const int64_t n = int64_t{*d1} - *d0, sw = int64_t{*s1} - *s0;
    if (n <= 0 || sw <= 0) return false;
    // Turns the clip edges into walk indices. For destination 0 to 100 and clip 20 to 100, a
    // mirrored walk gives lo = 0 and hi = 80, an unmirrored one lo = 20 and hi = 100.
    int64_t lo = mirrored ? int64_t{*d1} - clipHi : int64_t{clipLo} - *d0;
    int64_t hi = mirrored ? int64_t{*d1} - clipLo : int64_t{clipHi} - *d0;
    // First walk index reading at least `offset` source pixels past s0 (n when none does).
    auto firstReaching = [&](int64_t offset) -> int64_t {
        if (offset <= 0) return 0;
        // Reads are clamped to the last source pixel, so a larger offset is never reached; a step
        // of 0 never leaves the first pixel.
        if (offset > sw - 1 || step == 0) return n;
        // Division rounded up: with step 32768 (half a pixel) and offset 3, index 196608 / 32768 =
        // 6 is the first to read pixel 3.
        return std::min(n, (offset * 65536 + step - 1) / step);
    };
    // Also skips indices that would read before source pixel 0; the next line stops the walk at
    // the first one reading past the surface.
    lo = std::max({lo, int64_t{0}, firstReaching(-int64_t{*s0})});
    hi = std::min({hi, n, firstReaching(int64_t{surfaceExtent} - *s0)});
    if (lo >= hi) return false;
    // Position of the cut walk in 16.16: step 98304 (1.5) and lo = 3 give 4.5, so whole is 4 and
    // the fraction 32768.
    const uint64_t start = static_cast<uint64_t>(lo) * step;
    const int64_t whole = static_cast<int64_t>(start >> 16);
    // Past the last source pixel every read is clamped to it; no fraction matters then.
    *fraction = whole < sw ? static_cast<uint32_t>(start & 0xFFFF) : 0;
    const int64_t newS0 = *s0 + std::min(whole, sw - 1);
    // The source end is limited to the surface, not to the last pixel read, so the scale cannot be
    // worked out again from the cut rectangles; the original step stays in force.
    const int64_t newS1 = std::min<int64_t>(*s1, surfaceExtent);
    const int64_t newD0 = mirrored ? *d1 - hi : *d0 + lo;
    const int64_t newD1 = mirrored ? *d1 - lo : *d0 + hi;
    *d0 = static_cast<int32_t>(newD0);
    *d1 = static_cast<int32_t>(newD1);
    *s0 = static_cast<int32_t>(newS0);
    *s1 = static_cast<int32_t>(newS1);
    return true;
}

} // namespace

GfxResult CGfxContext::ClipStretchRects(const VXRect& clip, VXRect* dest, VXRect* src, VXSize sourceSize,
                                        uint32_t xStep, uint32_t yStep, bool mirrorX, bool mirrorY, uint32_t* xStart,
                                        uint32_t* yStart) {
    *xStart = *yStart = 0;
    if (IsRectEmpty(clip)) return GFX_OK;
    // An empty destination has no scale: nothing to divide by.
    if (IsRectEmpty(*dest) || IsRectEmpty(*src)) return GFX_E_OUTSIDE;
    // Works on copies, so a failure on either axis leaves the caller's rectangles as they were.
    VXRect d = *dest, s = *src;
    uint32_t fx = 0, fy = 0;
    if (!ClipStretchAxis(clip.left, clip.right, &d.left, &d.right, &s.left, &s.right, sourceSize.width, xStep,
                         mirrorX, &fx) ||
        !ClipStretchAxis(clip.top, clip.bottom, &d.top, &d.bottom, &s.top, &s.bottom, sourceSize.height, yStep,
                         mirrorY, &fy))
        return GFX_E_OUTSIDE;
    *dest = d;
    *src = s;
    *xStart = fx;
    *yStart = fy;
    return GFX_OK;
}

GfxResult CGfxContext::ClipRotatedRect(const VXRect& clip, VXRect* rect, VXPoint centre, VXSize sourceSize,
                                       double angle, double scale) {
    if (IsRectEmpty(clip)) return GFX_OK;
    // Half extents of the rotated source's bounding box, plus one pixel of margin. A 100 by 50
    // source turned a quarter at scale 1 gives hx = 25 + 1 and hy = 50 + 1. The angle is in
    // radians.
    const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
    const double hx = (sourceSize.width * c + sourceSize.height * s) * scale / 2 + 1;
    const double hy = (sourceSize.height * c + sourceSize.width * s) * scale / 2 + 1;
    // Converting a double outside the int32_t range is undefined, so the value is clamped before
    // the cast.
    auto bound = [](double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); };
    VXRect r = *rect;
    r.left = std::max({r.left, clip.left, bound(std::floor(centre.x - hx))});
    r.top = std::max({r.top, clip.top, bound(std::floor(centre.y - hy))});
    r.right = std::min({r.right, clip.right, bound(std::ceil(centre.x + hx))});
    r.bottom = std::min({r.bottom, clip.bottom, bound(std::ceil(centre.y + hy))});
    if (IsRectEmpty(r)) return GFX_E_OUTSIDE;
    *rect = r;
    return GFX_OK;
}

GfxResult CGfxContext::ClipLine(const VXRect& clip, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
    if (IsRectEmpty(clip)) return GFX_OK;
    // End points are inclusive, so the last allowed coordinate is one less than the clip's right
    // or bottom edge.
    const int64_t xmin = clip.left, xmax = int64_t{clip.right} - 1, ymin = clip.top, ymax = int64_t{clip.bottom} - 1;
    int64_t ax = *x1, ay = *y1, bx = *x2, by = *y2;
    auto code = [&](int64_t x, int64_t y) {
        return (y > ymax ? 1 : 0) | (y < ymin ? 2 : 0) | (x > xmax ? 4 : 0) | (x < xmin ? 8 : 0);
    };
    // Each round moves one end point onto one clip edge and tests again; the fixed limit
    // guarantees that the loop ends.
    for (int round = 0; round < 8; ++round) {
        const int ca = code(ax, ay), cb = code(bx, by);
        if (!(ca | cb)) {
            *x1 = static_cast<int32_t>(ax);
            *y1 = static_cast<int32_t>(ay);
            *x2 = static_cast<int32_t>(bx);
            *y2 = static_cast<int32_t>(by);
            return GFX_OK;
        }
        // Both ends lie beyond the same edge, so no part can be visible. Past this test the ends
        // differ along the axis being cut, which keeps the divisors below from being zero.
        if (ca & cb) return GFX_E_OUTSIDE;
        const int c = ca ? ca : cb;
        int64_t x, y;
        if (c & 1) {
            x = ax + (bx - ax) * (ymax - ay) / (by - ay);
            y = ymax;
        } else if (c & 2) {
            x = ax + (bx - ax) * (ymin - ay) / (by - ay);
            y = ymin;
        } else if (c & 4) {
            y = ay + (by - ay) * (xmax - ax) / (bx - ax);
            x = xmax;
        } else {
            // For a line from (-50, 0) to (50, 50) and xmin = 0, y = 0 + 50 * 50 / 100 = 25, so
            // the end moves to (0, 25).
            y = ay + (by - ay) * (xmin - ax) / (bx - ax);
            x = xmin;
        }
        if (c == ca) {
            ax = x;
            ay = y;
        } else {
            bx = x;
            by = y;
        }
    }
    return GFX_E_OUTSIDE;
}

void CGfxContext::FillSpan16(uint16_t* destination, size_t count, uint16_t colour) {
#if defined(__x86_64__)
    if (count >= 1024) {
        // Long runs use the processor's fast string store, as the C library's memset does:
        // single pixels up to an 8-byte boundary, then 64-bit words of four pixels.
        while (reinterpret_cast<uintptr_t>(destination) & 7) {
            *destination++ = colour;
            --count;
        }
        // The multiplication copies the colour into all four 16-bit lanes: 0x1234 becomes
        // 0x1234123412341234.
        const uint64_t pattern = static_cast<uint64_t>(colour) * 0x0001000100010001ull;
        size_t words = count / 4;
        // The string store advances its pointer register, so it gets a copy and destination still
        // marks the start for the tail loop.
        void* d = destination;
        __asm__ volatile("rep stosq" : "+D"(d), "+c"(words) : "a"(pattern) : "memory");
        // Stores the up to three pixels left after the whole words: a count of 1027 gives 256
        // words and leaves pixels 1024 to 1026.
        for (size_t i = count & ~size_t{3}; i < count; ++i) destination[i] = colour;
        return;
    }
#endif
    GfxKernels().fillSpan16(destination, count, colour);
}
