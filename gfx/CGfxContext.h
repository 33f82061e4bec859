// CGfxContext: the graphics library's context. Every surface is created against it; it owns
// the shared state (display properties and state, stored keys, the two per-format adapters
// with the blit drivers, the two built-in system fonts) and holds the clipping helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/VXTypes.h"
#include "gfx/CGfxPixel.h"
#include "gfx/CGfxResult.h"

class CGfxBitmapFont;
class CGfxPresenter;
class CGfxSurface;
template <class F>
class CGfxSurfaceAdapter;

struct CGfxDisplayProperties {
    int32_t width = 0;
    int32_t height = 0;
    int32_t xPitch = 0;          // bytes
    int32_t yPitch = 0;          // bytes
    int32_t bitsPerPixel = 0;
    uint32_t format = 0;         // GFX_FORMAT_555 or GFX_FORMAT_565, with 0x20 added
};

// One entry of the stored key list (input).
struct CGfxStoredKey {
    uint16_t key = 0;
    VXPoint point{};
};

// The display's open parameters.
struct CGfxDisplayParams {
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t zoomWidth = 0;
    int32_t zoomHeight = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t refresh = 0;
};

// Shared state of the library, one per context.
class CGfxSurfaceHelper {
public:
    virtual ~CGfxSurfaceHelper();

    CGfxDisplayProperties display;
    CGfxStoredKey keys[8];
    CGfxPresenter* presenter = nullptr;    // stands where the window handle stood
    uint32_t keyOrientation = 1;
    uint16_t* backBufferPixels = nullptr;
    uint32_t displayOpen = 0;
    uint32_t inputOpen = 0;
    uint32_t fullScreen = 0;
    uint32_t exclusive = 0;
    uint32_t flipWaits = 0;
    uint32_t surfacesLost = 0;
    uint32_t orientation = 1;
    uint32_t requestedOrientation = 1;
    CGfxDisplayParams openParams;
    uint32_t systemFontColor = 0xFFFFFF;
    uint32_t videoMemory = 0;              // no display here offers video memory
    CGfxSurfaceAdapter<CGfxDisplay555>* adapter555 = nullptr;
    CGfxSurfaceAdapter<CGfxDisplay565>* adapter565 = nullptr;
    CGfxBitmapFont* systemFont = nullptr;
    CGfxBitmapFont* systemFontLarge = nullptr;
    uint32_t glyphBase = 0;

    // The display's pixel format flag (GFX_FORMAT_555 or GFX_FORMAT_565), 0 when closed.
    uint32_t PixelFormat() const { return displayOpen ? display.format & (GFX_FORMAT_555 | GFX_FORMAT_565) : 0; }
};

// Built-in system font glyphs: characters 0x20 to 0x7A, five pixel rows each.
inline constexpr int GFX_SYSTEM_GLYPHS = 91;
const uint8_t* GfxSystemGlyphRows();     // row r of glyph g at g + 91 * r
const uint8_t* GfxSystemGlyphWidths();   // one width a glyph

class CGfxContext {
public:
    CGfxContext();
    virtual ~CGfxContext();
    CGfxContext(const CGfxContext&) = delete;
    CGfxContext& operator=(const CGfxContext&) = delete;

    bool IsCreated() const { return m_helper != nullptr; }
    CGfxSurfaceHelper* GetHelper() const { return m_helper; }

    // Renders one of the two system fonts in the stored colour and cuts its glyphs.
    GfxResult BuildSystemFont(bool large);
    CGfxBitmapFont* GetSystemFont() const { return m_helper ? m_helper->systemFont : nullptr; }
    CGfxBitmapFont* GetSystemFontLarge() const { return m_helper ? m_helper->systemFontLarge : nullptr; }

    // Clipping helpers: each takes the destination's clip rectangle; an empty clip rectangle
    // leaves everything unchanged and gives 0. GFX_E_OUTSIDE when nothing is left.
    static GfxResult ClipBltFastRects(const VXRect& clip, VXRect* sourceRect, int32_t* x, int32_t* y);
    static GfxResult ClipAlphaBltRects(const VXRect& clip, VXRect* sourceRect, VXRect* alphaRect, int32_t* x,
                                       int32_t* y);
    static GfxResult ClipFillRect(const VXRect& clip, VXRect* rect);
    // Cuts a blit into a rectangle without changing which source pixel lands where: the 16.16
    // steps are the whole blit's, and the cut walk starts where the whole one stands at the
    // first visible destination pixel (its fraction in xStart, yStart). A mirrored axis walks
    // from the far destination edge. Destination pixels whose source pixel lies outside
    // sourceSize are cut as well.
    static GfxResult ClipStretchRects(const VXRect& clip, VXRect* destRect, VXRect* sourceRect, VXSize sourceSize,
                                      uint32_t xStep, uint32_t yStep, bool mirrorX, bool mirrorY, uint32_t* xStart,
                                      uint32_t* yStart);
    // Destination area a rotated, scaled source of sourceSize can cover around the centre,
    // cut to rect and to a non-empty clip rectangle.
    static GfxResult ClipRotatedRect(const VXRect& clip, VXRect* rect, VXPoint centre, VXSize sourceSize,
                                     double angle, double scale);
    static GfxResult ClipLine(const VXRect& clip, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
    static bool IsRectEmpty(const VXRect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }
    // count pixels of one colour.
    static void FillSpan16(uint16_t* destination, size_t count, uint16_t colour);

private:
    CGfxSurfaceHelper* m_helper = nullptr;
};
