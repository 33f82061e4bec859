/*
 * Gives a surface its 16-bit pixels, either allocated here or bound from outside, and controls who
 * may touch them. Pixels are addressed in logical x and y through an origin and two signed steps,
 * so callers need not know how the display orientation lays out memory. Lock and GetDC share one
 * lock bit: the first exposes the pixels directly, the second a linear copy that ReleaseDC writes
 * back. While that bit is set, creation and the source and target checks refuse the surface.
 */
#include "gfx/CGfxSurface.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "gfx/CGfxContext.h"

CGfxSurface::CGfxSurface(CGfxContext* context) : m_context(context) {}

CGfxSurface::~CGfxSurface() { Destroy(); }

bool CGfxSurface::DisplayOpen() const {
    return m_context && m_context->GetHelper() && m_context->GetHelper()->displayOpen;
}

// Gives 0, which is neither pixel format, when there is no context or helper.
uint32_t CGfxSurface::DisplayFormat() const {
    return m_context && m_context->GetHelper() ? m_context->GetHelper()->PixelFormat() : 0;
}

uint32_t CGfxSurface::DisplayOrientation() const {
    return m_context && m_context->GetHelper() ? m_context->GetHelper()->orientation : 1;
}

// Computes where logical pixel (0,0) lies and how far one step in x or y moves, counted in pixels.
// It reads m_width and m_height, so set them first. For a 5x3 surface in orientation 2 with row
// pitch 4, the origin is 4 * 4 = 16, x steps by -4 and y by 1, putting pixel (4,2) at 16 - 16 + 2
// = 2.
void CGfxSurface::ComputeWalk(uint32_t orientation, int32_t rowPitch) {
    m_rowPitch = rowPitch;
    switch (orientation) {
    case 2:
        m_xStep = -rowPitch;
        m_yStep = 1;
        m_origin = static_cast<ptrdiff_t>(m_width - 1) * rowPitch;
        break;
    case 4:
        m_xStep = rowPitch;
        m_yStep = -1;
        m_origin = m_height - 1;
        break;
    case 8:
        m_xStep = -1;
        m_yStep = -rowPitch;
        m_origin = static_cast<ptrdiff_t>(m_height - 1) * rowPitch + m_width - 1;
        break;
    default:
        m_xStep = 1;
        m_yStep = rowPitch;
        m_origin = 0;
        break;
    }
    m_orientation = orientation;
}

namespace {

// Rounds up to an even count, 5 to 6 and 4 to 4, so a row fills whole 32-bit pixel pairs.
int32_t Even(int32_t v) { return (v + 1) & ~1; }

// Rows of an owned buffer run along the logical x axis, or along y for the transposed layouts.
int32_t OwnRowPitch(uint32_t orientation, int32_t width, int32_t height) {
    return (orientation == 2 || orientation == 4) ? Even(height) : Even(width);
}

} // namespace

// Replaces whatever the surface held. With GFX_OWN_PIXELS in ownership, Destroy later passes the
// block to free, so it must come from malloc or calloc; otherwise the caller keeps it alive. The
// fields are set after Destroy because that resets them all.
void CGfxSurface::BindPixels(uint16_t* pixels, int32_t width, int32_t height, int32_t rowPitch,
                             uint32_t orientation, uint32_t ownership, uint32_t state) {
    Destroy();
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_ownership = ownership;
    m_state = state;
    // Transposed layouts store one memory row per logical column, hence width rows instead of
    // height.
    m_bufferSize = static_cast<size_t>(rowPitch) * 2 *
                   static_cast<size_t>((orientation == 2 || orientation == 4) ? width : height);
    ComputeWalk(orientation, rowPitch);
}

// Can be called repeatedly. A device context still out is deleted without copying its pixels back,
// and its handle becomes invalid. The colour key is deliberately absent from the reset, so it
// carries over to the next pixels.
void CGfxSurface::Destroy() {
    if (m_dc) {
        delete[] m_dc->bits;
        delete m_dc;
        m_dc = nullptr;
    }
    // Must read the ownership before it is reset below, or borrowed pixels would be freed.
    if (m_pixels && (m_ownership & GFX_OWN_PIXELS)) std::free(m_pixels);
    m_pixels = nullptr;
    m_state = 0;
    m_width = m_height = 0;
    m_xStep = m_yStep = m_rowPitch = 0;
    m_origin = 0;
    m_bufferSize = 0;
    m_clip = VXRect{};
    m_ownership = GFX_OWN_PIXELS;
    m_orientation = 1;
}

GfxResult CGfxSurface::CreateSurface(uint32_t flags, int32_t width, int32_t height) {
    if (!DisplayOpen()) return GFX_E_NO_DISPLAY;
    // Going on would free or reshape pixels that a lock holder or device context still uses.
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (m_ownership & GFX_OWN_DISPLAY) return GFX_E_DISPLAY_OWNED;
    const uint32_t memory = flags & 0xF00;
    // Accepts only bits in 0xF0F. 0x100 excludes 0x200, 0x400 excludes 0x800, and either of the
    // latter two needs 0x200: 0x600 passes, 0x400 alone fails. A source-only surface cannot ask
    // for 0x200.
    if ((flags & ~0x0F0Fu) || (memory & 0x300) == 0x300 || (memory & 0xC00) == 0xC00 ||
        ((memory & 0xC00) && !(memory & 0x200)) || ((flags & GFX_SURF_SOURCE_ONLY) && (memory & 0x200)))
        return GFX_E_INVALIDARG;
    // Sizes are bounded before any arithmetic, so the buffer size cannot wrap.
    if (width < 0 || height < 0 || width > GFX_MAX_SURFACE_SIDE || height > GFX_MAX_SURFACE_SIDE)
        return GFX_E_INVALIDARG;
    const uint32_t orientation = DisplayOrientation();
    if (!memory) {
        const bool video = m_context->GetHelper()->videoMemory && !(flags & GFX_SURF_SOURCE_ONLY);
        flags |= video ? GFX_SURF_VIDEO : GFX_SURF_SYSTEM;
    }
    const uint32_t newClass = flags & 0xF00;

    // A system-memory buffer of the same or swapped size is kept instead of reallocated. Unless
    // clearing is requested, its old words remain.
    if (m_pixels && newClass == (m_state & 0xF00) && newClass == GFX_SURF_SYSTEM && width && height) {
        if (width == m_width && height == m_height) {
            m_state = flags;
            // Recomputed even at equal size, since the display orientation may have changed since
            // the last call.
            ComputeWalk(orientation, OwnRowPitch(orientation, width, height));
            if (flags & GFX_SURF_CLEAR) std::memset(m_pixels, 0, m_bufferSize);
            return GFX_OK;
        }
        // Allocation rounds both sides up, so 5x3 and 3x5 both need 6 * 4 * 2 = 48 bytes. The clip
        // is reset because it belonged to the old shape.
        if (width == m_height && height == m_width) {
            m_clip = VXRect{};
            m_width = width;
            m_height = height;
            m_state = flags;
            ComputeWalk(orientation, OwnRowPitch(orientation, width, height));
            if (flags & GFX_SURF_CLEAR) std::memset(m_pixels, 0, m_bufferSize);
            return GFX_OK;
        }
    }

    // Refusals above leave the old surface intact; any failure from here on leaves it empty.
    Destroy();
    // A surface with no pixels at all is an empty surface, not a zero-byte allocation.
    if (width == 0 || height == 0) return GFX_OK;
    if (newClass & GFX_SURF_VIDEO) return GFX_E_NO_VIDEO_MEMORY;

    // Rounding both sides makes room for the row pitch of either layout, normal or transposed.
    const size_t bytes = static_cast<size_t>(Even(width)) * static_cast<size_t>(Even(height)) * 2;
    void* block = (flags & GFX_SURF_CLEAR) ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block) return GFX_E_OUTOFMEMORY;
    m_pixels = static_cast<uint16_t*>(block);
    m_bufferSize = bytes;
    m_width = width;
    m_height = height;
    m_state = flags;
    ComputeWalk(orientation, OwnRowPitch(orientation, width, height));
    return SetColorKey(m_colorKey);
}

// Only stores the key, so it may be set before any pixels exist.
GfxResult CGfxSurface::SetColorKey(uint32_t colour) {
    m_colorKey = colour;
    return GFX_OK;
}

// Hands out a copy in logical order, row by row from the top, whatever the orientation of the
// surface. Drawing on it reaches the surface only through ReleaseDC.
GfxResult CGfxSurface::GetDC(HGfxDC* out) {
    if (!out) return GFX_E_INVALIDARG;
    if (!m_pixels) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (!InDisplayOrientation()) return GFX_E_NO_DISPLAY;
    auto* dc = new (std::nothrow) CGfxDC;
    if (!dc) return GFX_E_OUTOFMEMORY;
    dc->width = m_width;
    dc->height = m_height;
    dc->pitch = Even(m_width);
    dc->format = DisplayFormat();
    dc->bits = new (std::nothrow) uint16_t[static_cast<size_t>(dc->pitch) * static_cast<size_t>(m_height)];
    if (!dc->bits) {
        delete dc;
        return GFX_E_OUTOFMEMORY;
    }
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            dc->bits[static_cast<size_t>(y) * dc->pitch + x] = *PixelAddress(x, y);
    // The lock is taken only after both allocations succeed, so a failure leaves the surface
    // usable.
    m_dc = dc;
    m_state |= GFX_SURF_LOCKED;
    *out = dc;
    return GFX_OK;
}

// Copies the whole context back, overwriting every surface pixel, then frees it and drops the
// lock.
GfxResult CGfxSurface::ReleaseDC(HGfxDC dc) {
    if (!dc) return GFX_E_INVALIDARG;
    if (!m_pixels) return GFX_E_NOT_CREATED;
    // A lock taken by Lock has no device context and is refused here; Unlock ends that one.
    if (!(m_state & GFX_SURF_LOCKED) || !m_dc) return GFX_E_NOT_LOCKED;
    if (dc != m_dc) return GFX_E_NO_DIB;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            *PixelAddress(x, y) = dc->bits[static_cast<size_t>(y) * dc->pitch + x];
    delete[] m_dc->bits;
    delete m_dc;
    m_dc = nullptr;
    m_state &= ~GFX_SURF_LOCKED;
    return GFX_OK;
}

// The pitches are signed byte distances and bits addresses logical pixel (0,0), not the start of
// the buffer. For the 5x3 surface in orientation 2, bits lies 32 bytes in, with xPitch -8 and
// yPitch 2.
GfxResult CGfxSurface::Lock(CGfxLockInfo* out) {
    if (!m_pixels) return GFX_E_NOT_CREATED;
    if (!out) return GFX_E_INVALIDARG;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (!InDisplayOrientation()) return GFX_E_NO_DISPLAY;
    out->width = m_width;
    out->height = m_height;
    out->xPitch = m_xStep * 2;
    out->yPitch = m_yStep * 2;
    out->bits = PixelAddress(0, 0);
    const uint32_t format = DisplayFormat();
    if (format == GFX_FORMAT_555) out->format = 2;
    else if (format == GFX_FORMAT_565) out->format = 4;
    m_state |= GFX_SURF_LOCKED;
    return GFX_OK;
}

GfxResult CGfxSurface::Unlock() {
    if (!m_pixels) return GFX_E_NOT_CREATED;
    if (!(m_state & GFX_SURF_LOCKED)) return GFX_E_NOT_LOCKED;
    // GetDC sets the same bit; clearing it here would bypass the copy back.
    if (m_dc) return GFX_E_DC_OUT;
    m_state &= ~GFX_SURF_LOCKED;
    return GFX_OK;
}

// Has no success path; the order of the tests decides which error the caller sees.
GfxResult CGfxSurface::HoldVideoLock() {
    if (!m_pixels) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (!InDisplayOrientation()) return GFX_E_NO_DISPLAY;
    return GFX_E_NEEDS_VIDEO_MEMORY;   // every surface here lives in system memory
}

GfxResult CGfxSurface::ReleaseVideoLock() {
    if (!m_pixels) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    return GFX_E_NEEDS_VIDEO_MEMORY;
}

// Tells whether the surface can be drawn on. Beyond the tests in CheckSource it refuses
// source-only surfaces.
GfxResult CGfxSurface::CheckTarget() const {
    if (!m_pixels) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (m_state & GFX_SURF_SOURCE_ONLY) return GFX_E_WRONG_KIND;
    if (!InDisplayOrientation()) return GFX_E_NO_DISPLAY;
    return GFX_OK;
}

GfxResult CGfxSurface::CheckSource() const {
    if (!m_pixels) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    if (!InDisplayOrientation()) return GFX_E_NO_DISPLAY;
    return GFX_OK;
}
