// CGfxSurface: the graphics library's image, a 16-bit pixel buffer in the display's pixel
// format, the target and source of every drawing operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/VXText.h"
#include "core/VXTypes.h"
#include "gfx/CGfxResult.h"

class CGfxContext;
class CGfxSurface;

// One blit that reached a surface's pixels, clipped, as the surface's blit log keeps it.
struct CGfxBlitRecord {
    CGfxSurface* source = nullptr;
    CGfxSurface* alpha = nullptr; // the weights of an alpha blit, else null
    VXRect sourceRect{};
    VXRect alphaRect{};
    VXRect destRect{};
    uint32_t flags = 0;
};

// Creation flags and run-time state bits of a surface.
inline constexpr uint32_t GFX_SURF_CLEAR = 0x0001;        // pixels set to 0 on creation or reuse
inline constexpr uint32_t GFX_SURF_UNCHECKED = 0x0004;    // caller vouches for its coordinates
inline constexpr uint32_t GFX_SURF_SOURCE_ONLY = 0x0008;  // may be read, never drawn into
inline constexpr uint32_t GFX_SURF_SYSTEM = 0x0100;       // pixels in a heap block
inline constexpr uint32_t GFX_SURF_VIDEO = 0x0200;        // pixels in video memory (never offered here)
inline constexpr uint32_t GFX_SURF_LOCAL_VIDEO = 0x0400;
inline constexpr uint32_t GFX_SURF_NONLOCAL_VIDEO = 0x0800;
inline constexpr uint32_t GFX_SURF_LOCKED = 0x1000;       // by Lock or while a DC is out
inline constexpr uint32_t GFX_SURF_VIDEO_LOCKED = 0x2000;
inline constexpr uint32_t GFX_SURF_DISPLAY_BITMAP = 0x8000;

// Ownership bits.
inline constexpr uint32_t GFX_OWN_PIXELS = 0x1;           // the surface frees its pixel memory
inline constexpr uint32_t GFX_OWN_DISPLAY = 0x2;          // created and destroyed by the display

// Largest width or height: buffers have rows rounded up to even.
inline constexpr int32_t GFX_MAX_SURFACE_SIDE = 65534;

// Filled by Lock: logical pixel (x, y) lives at bits + x * xPitch + y * yPitch bytes.
struct CGfxLockInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t xPitch = 0;      // bytes
    int32_t yPitch = 0;      // bytes
    uint16_t* bits = nullptr;
    uint32_t format = 0;     // 2 for 5-5-5, 4 for 5-6-5
};

// Effects record of the drawing operations; the meaning of each value depends on the
// operation (opacity, fill colour, rotation, zoom, centre, effect colour and strength).
struct CGfxBltFx {
    uint32_t value[8] = {};
    uint32_t& operator[](size_t i) { return value[i]; }
    uint32_t operator[](size_t i) const { return value[i]; }
};

// Drawing flags.
inline constexpr uint32_t GFX_DRAW_OPACITY = 0x1;        // DrawLine, DrawRect, FillRect, AlphaBltFast
inline constexpr uint32_t GFX_DRAW_ANTIALIAS = 0x2;      // DrawLine
inline constexpr uint32_t GFX_BLT_KEYSRC = 0x1;          // BltFast, Blt
inline constexpr uint32_t GFX_BLT_COLORFILL = 0x2;
inline constexpr uint32_t GFX_BLT_OPACITY = 0x4;
inline constexpr uint32_t GFX_BLT_STRENGTH = 0x8;        // BltFast effects
inline constexpr uint32_t GFX_BLT_MULTIPLY = 0x10;
inline constexpr uint32_t GFX_BLT_SCREEN = 0x20;
inline constexpr uint32_t GFX_BLT_OVERLAY = 0x40;
inline constexpr uint32_t GFX_BLT_HUE = 0x100;
inline constexpr uint32_t GFX_BLT_COLORIZE = 0x200;
inline constexpr uint32_t GFX_BLT_MIRRORLEFTRIGHT = 0x10; // Blt
inline constexpr uint32_t GFX_BLT_MIRRORUPDOWN = 0x20;
inline constexpr uint32_t GFX_BLT_ROTATE = 0x100;
inline constexpr uint32_t GFX_BLT_ZOOM = 0x200;
inline constexpr uint32_t GFX_BLT_CENTER = 0x400;

// What a device context hands out here: a top-down copy of the pixels in logical order,
// written back by ReleaseDC.
struct CGfxDC {
    uint16_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;       // pixels per row (width rounded up to even)
    uint32_t format = 0;     // GFX_FORMAT_555 or GFX_FORMAT_565
};
using HGfxDC = CGfxDC*;

class CGfxSurface {
public:
    explicit CGfxSurface(CGfxContext* context);
    virtual ~CGfxSurface();
    CGfxSurface(const CGfxSurface&) = delete;
    CGfxSurface& operator=(const CGfxSurface&) = delete;

    // Creation.
    GfxResult CreateSurface(uint32_t flags, int32_t width, int32_t height);
    // Image decoding lives with the image codecs.
    GfxResult CreateSurfaceFromFile(uint32_t flags, const char* path);
    GfxResult CreateSurfaceFromMemory(uint32_t flags, const void* data, uint32_t size);
    GfxResult SaveSurface(const char* path, uint32_t flags);

    GfxResult SetColorKey(uint32_t colour);
    uint32_t GetColorKey() const { return m_colorKey; }

    GfxResult GetDC(HGfxDC* out);
    GfxResult ReleaseDC(HGfxDC dc);
    GfxResult Lock(CGfxLockInfo* out);
    GfxResult Unlock();
    GfxResult HoldVideoLock();
    GfxResult ReleaseVideoLock();

    // Drawing operations; colours are 0x00BBGGRR.
    GfxResult ColorToNative(uint32_t colour, uint16_t* out) const;
    GfxResult GetPixel(int32_t x, int32_t y, uint32_t* colour);
    GfxResult SetPixel(int32_t x, int32_t y, uint32_t colour);
    GfxResult DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t flags,
                       const CGfxBltFx* fx);
    GfxResult DrawRect(const VXRect* rect, uint32_t colour, uint32_t flags, const CGfxBltFx* fx);
    GfxResult FillRect(const VXRect* rect, uint32_t colour, uint32_t flags, const CGfxBltFx* fx);
    GfxResult BltFast(int32_t x, int32_t y, CGfxSurface* source, const VXRect* sourceRect, uint32_t flags,
                      const CGfxBltFx* fx);
    GfxResult AlphaBltFast(int32_t x, int32_t y, CGfxSurface* source, const VXRect* sourceRect, CGfxSurface* alpha,
                           const VXRect* alphaRect, uint32_t flags, const CGfxBltFx* fx);
    GfxResult Blt(const VXRect* destRect, CGfxSurface* source, const VXRect* sourceRect, uint32_t flags,
                  const CGfxBltFx* fx);

    // Clip rectangle: empty (the default) means no clipping.
    void SetClipRect(const VXRect* rect) { m_clip = rect ? *rect : VXRect{}; }
    const VXRect& GetClipRect() const { return m_clip; }

    // While a log is set, every blit drawn into this surface is appended to it (null stops);
    // a benchmark checks with it that its reference draws what a frame draws.
    void SetBlitLog(std::vector<CGfxBlitRecord>* log) { m_blitLog = log; }

    // Properties.
    CGfxContext* GetContext() const { return m_context; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    uint32_t GetState() const { return m_state; }
    uint32_t GetOwnership() const { return m_ownership; }
    uint32_t GetOrientation() const { return m_orientation; }
    uint16_t* GetPixels() const { return m_pixels; }
    size_t GetBufferSize() const { return m_bufferSize; }
    int32_t GetXStep() const { return m_xStep; }
    int32_t GetYStep() const { return m_yStep; }
    ptrdiff_t GetOrigin() const { return m_origin; }
    bool IsCreated() const { return m_pixels != nullptr; }

protected:
    friend class CGfxDisplay;

    void Destroy();
    // Walk of logical pixels for the display's orientation over rows of rowPitch pixels.
    void ComputeWalk(uint32_t orientation, int32_t rowPitch);
    uint16_t* PixelAddress(int32_t x, int32_t y) const {
        return m_pixels + (m_origin + static_cast<ptrdiff_t>(x) * m_xStep +
                           static_cast<ptrdiff_t>(y) * m_yStep);
    }
    // Binds the surface to memory owned elsewhere (the display's surfaces).
    void BindPixels(uint16_t* pixels, int32_t width, int32_t height, int32_t rowPitch, uint32_t orientation,
                    uint32_t ownership, uint32_t state);
    bool DisplayOpen() const;
    uint32_t DisplayFormat() const;
    uint32_t DisplayOrientation() const;
    bool InDisplayOrientation() const { return DisplayOpen() && m_orientation == DisplayOrientation(); }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    bool ContainsRect(const VXRect& r) const {
        return r.left >= 0 && r.top >= 0 && r.right <= m_width && r.bottom <= m_height && r.left < r.right &&
               r.top < r.bottom;
    }
    GfxResult CheckTarget() const;   // pixels, lock, kind, display and orientation of a destination
    GfxResult CheckSource() const;   // pixels, lock, display and orientation of a source
    GfxResult FillLocked(const VXRect& r, uint32_t colour, uint32_t flags, const CGfxBltFx* fx);
    GfxResult DrawLineChecked(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t flags,
                              const CGfxBltFx* fx);

    CGfxContext* m_context;
    uint32_t m_ownership = GFX_OWN_PIXELS;
    uint32_t m_state = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xStep = 0;
    int32_t m_yStep = 0;
    ptrdiff_t m_origin = 0;          // pixels; far corners of the largest buffers pass 2^31
    int32_t m_rowPitch = 0;          // pixels in one buffer row
    size_t m_bufferSize = 0;         // bytes
    uint32_t m_orientation = 1;
    uint32_t m_colorKey = 0;
    VXRect m_clip{};
    uint16_t* m_pixels = nullptr;
    CGfxDC* m_dc = nullptr;
    std::vector<CGfxBlitRecord>* m_blitLog = nullptr;
};

// The text helpers' blit clip over two surfaces (a null surface counts as missing): 1 when
// something of rect remains to draw at (x, y), else 0.
inline int ClipBlitRect(const CGfxSurface* source, const CGfxSurface* target, VXRect* rect, int32_t* x, int32_t* y) {
    const VXSize s = source ? VXSize{source->GetWidth(), source->GetHeight()} : VXSize{};
    const VXSize t = target ? VXSize{target->GetWidth(), target->GetHeight()} : VXSize{};
    return ClipBlitRect(source ? &s : nullptr, target ? &t : nullptr, rect, x, y);
}
