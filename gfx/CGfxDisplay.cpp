/*
 * Opens the display on a presenter, keeps its state in the helper shared through the context, and
 * hands finished pixels to the presenter as frames. One pixel buffer serves two surfaces: the back
 * buffer owns it, and the display surface borrows it through ApplyOrientation. OpenDisplay has to
 * succeed before Flip, Suspend or the queries work, while SetDisplayMode may come earlier and
 * takes effect at the next open. Suspend and Resume set and clear a lock bit that Flip and
 * SetDisplayMode test. Release undoes an open but keeps the back buffer object for another one.
 */
#include "gfx/CGfxDisplay.h"

#include <new>

#include "gfx/CGfxBitmapFont.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxPresenter.h"

// The back buffer is allocated without throwing, so a failed allocation leaves a null pointer that
// OpenDisplay later reports as GFX_E_OUTOFMEMORY.
CGfxDisplay::CGfxDisplay(CGfxContext* context)
    : CGfxSurface(context), m_backBuffer(new (std::nothrow) CGfxSurface(context)) {
    m_ownership = GFX_OWN_DISPLAY;
}

// Release still works on the back buffer, so the object may only be deleted afterwards.
CGfxDisplay::~CGfxDisplay() {
    Release();
    delete m_backBuffer;
}

bool CGfxDisplay::IsOpen() const { return DisplayOpen(); }

CGfxPresenter* CGfxDisplay::GetPresenter() const {
    return m_context && m_context->GetHelper() ? m_context->GetHelper()->presenter : nullptr;
}

GfxResult CGfxDisplay::OpenDisplay(uint32_t flags, CGfxPresenter* presenter, int32_t width, int32_t height,
                                   int32_t zoomWidth, int32_t zoomHeight, uint32_t bitsPerPixel, uint32_t refresh) {
    CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h || !m_backBuffer) return GFX_E_OUTOFMEMORY;
    if (!presenter || !presenter->IsWindow()) return GFX_E_INVALIDARG;
    if (h->displayOpen) return GFX_E_DISPLAY_OPEN;
    const bool fullScreen = flags & GFX_DISPLAY_FULLSCREEN;
    // Flags may use only the bits in 0xFFF0; 0x40 and 0x80 exclude each other, and 0x80 needs full
    // screen. So 0x90 passes, while 0x80 alone and 0xC0 fail.
    if ((flags & ~0xFFF0u) || ((flags & 0xC0) == 0xC0) || ((flags & 0x80) && !fullScreen)) return GFX_E_INVALIDARG;
    // With neither bit given, one is chosen by mode: 0x10 becomes 0x90, and 0 becomes 0x40.
    if (!(flags & 0xC0)) flags |= fullScreen ? 0x80 : 0x40;
    // One zero side replaces both, so a windowed request for 500 x 0 opens at 240 x 320.
    if (width == 0 || height == 0) {
        width = fullScreen ? 320 : 240;
        height = fullScreen ? 240 : 320;
    }
    if (width < 0 || height < 0 || width > GFX_MAX_SURFACE_SIDE || height > GFX_MAX_SURFACE_SIDE)
        return GFX_E_INVALIDARG;
    // Full screen ignores the zoom arguments, and in a window a zero in either one discards both,
    // so the zoom size then equals the display size.
    if (fullScreen || zoomWidth == 0) {
        zoomWidth = width;
        zoomHeight = height;
    } else if (zoomHeight == 0) {
        zoomWidth = width;
        zoomHeight = height;
    }
    if (bitsPerPixel != 0 && bitsPerPixel != 16) return GFX_E_INVALIDARG;
    if (refresh == 0) refresh = 60;

    h->openParams = {flags, width, height, zoomWidth, zoomHeight, 16, refresh};
    h->fullScreen = h->exclusive = fullScreen ? 1 : 0;
    h->flipWaits = (fullScreen && (flags & GFX_DISPLAY_WAITVSYNC)) ? 1 : 0;
    h->surfacesLost = 0;

    CGfxPresenterParams params;
    params.flags = flags;
    params.width = width;
    params.height = height;
    params.zoomWidth = zoomWidth;
    params.zoomHeight = zoomHeight;
    params.refresh = refresh;
    uint32_t format = 0;
    if (GfxResult r = presenter->Open(params, &format); r != GFX_OK) return r;
    // The presenter is already open here, so a format other than the two 16-bit ones has to close
    // it again before failing.
    if (format != GFX_FORMAT_555 && format != GFX_FORMAT_565) {
        presenter->Close();
        return GFX_E_NO_DISPLAY;
    }

    // Rows are rounded up to an even number of pixels: a width of 241 gives a pitch of 242 pixels,
    // stored below as 484 bytes.
    const int32_t pitch = (width + 1) & ~1;
    h->display = {width, height, 2, pitch * 2, 16, format | 0x20};
    h->presenter = presenter;
    h->displayOpen = 1;
    // An orientation set through SetDisplayMode while the display was closed is picked up here.
    const uint32_t orientation = h->orientation;
    // The back buffer is an ordinary system-memory surface the display owns; the display
    // surface shows the same pixels.
    m_backBuffer->m_ownership = GFX_OWN_PIXELS;
    if (GfxResult r = m_backBuffer->CreateSurface(GFX_SURF_SYSTEM | GFX_SURF_CLEAR, width, height); r != GFX_OK) {
        h->displayOpen = 0;
        h->presenter = nullptr;
        presenter->Close();
        return r;
    }
    // From here on the display bit makes CreateSurfaceFromFile and CreateSurfaceFromMemory refuse
    // the back buffer with GFX_E_DISPLAY_OWNED.
    m_backBuffer->m_ownership = GFX_OWN_PIXELS | GFX_OWN_DISPLAY;
    h->backBufferPixels = m_backBuffer->m_pixels;
    ApplyOrientation(orientation);
    return CreateSystemFonts(h->systemFontColor);
}

// Orientations 2 and 4 swap the logical sides, but the pitch always comes from the physical width:
// a 240 x 320 display becomes 320 x 240 over rows of 240 pixels. The back buffer must already have
// its pixels.
void CGfxDisplay::ApplyOrientation(uint32_t orientation) {
    CGfxSurfaceHelper* h = m_context->GetHelper();
    const bool swap = orientation == 2 || orientation == 4;
    const int32_t w = swap ? h->display.height : h->display.width;
    const int32_t ht = swap ? h->display.width : h->display.height;
    const int32_t pitch = (h->display.width + 1) & ~1;
    // Both surfaces walk the physical rows of the one buffer.
    uint16_t* pixels = m_backBuffer->m_pixels;
    const size_t bytes = m_backBuffer->m_bufferSize;
    // The surface gives up its pointer before the same buffer is bound again, so the call does not
    // find it as an old buffer to replace.
    m_backBuffer->m_pixels = nullptr;
    m_backBuffer->BindPixels(pixels, w, ht, pitch, orientation, GFX_OWN_PIXELS | GFX_OWN_DISPLAY,
                             GFX_SURF_SYSTEM);
    // BindPixels is not told the buffer's size, so the value saved above is put back by hand.
    m_backBuffer->m_bufferSize = bytes;
    // The display surface is bound without GFX_OWN_PIXELS, since the buffer belongs to the back
    // buffer alone.
    BindPixels(pixels, w, ht, pitch, orientation, GFX_OWN_DISPLAY, GFX_SURF_SYSTEM);
    m_bufferSize = bytes;
}

// May be called when nothing is open, and gives GFX_OK then too. The orientation and the system
// font colour stay in the shared state, so a later open uses them again.
GfxResult CGfxDisplay::Release() {
    CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h) return GFX_OK;
    // The display surface only borrows the back buffer's pixels.
    m_pixels = nullptr;
    Destroy();
    m_ownership = GFX_OWN_DISPLAY;
    if (m_backBuffer) {
        m_backBuffer->m_ownership = GFX_OWN_PIXELS;
        m_backBuffer->Destroy();
    }
    // The presenter is closed and forgotten but not deleted; it came from the caller of
    // OpenDisplay.
    if (h->presenter) h->presenter->Close();
    h->presenter = nullptr;
    h->backBufferPixels = nullptr;
    h->displayOpen = 0;
    h->fullScreen = h->exclusive = h->flipWaits = h->surfacesLost = 0;
    h->display = CGfxDisplayProperties{};
    return GFX_OK;
}

// The same object is returned before and after an orientation change, because ApplyOrientation
// rebinds it in place; its width, height and steps may differ afterwards.
CGfxSurface* CGfxDisplay::GetBackBuffer() {
    CGfxPresenter* p = GetPresenter();
    if (!DisplayOpen() || !p || !p->IsWindow()) return nullptr;
    return m_backBuffer;
}

// The frame describes the physical buffer whatever the orientation: a 240 x 320 display turned to
// 2 is still presented as 240 x 320.
GfxResult CGfxDisplay::Flip() {
    CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h || !h->displayOpen || !h->presenter || !h->presenter->IsWindow()) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    CGfxFrame frame;
    frame.pixels = m_backBuffer->m_pixels;
    frame.width = h->display.width;
    frame.height = h->display.height;
    frame.pitch = h->display.yPitch / 2;
    frame.format = h->PixelFormat();
    const GfxResult r = h->presenter->Present(frame);
    // A loss counts only in exclusive mode, where it is recorded for CheckSurfacesLost until
    // RestoreSurfaces or Release clears it. In a window the frame is dropped and the call
    // succeeds.
    if (r == GFX_E_SURFACES_LOST) {
        if (!h->exclusive) return GFX_OK;
        h->surfacesLost = 1;
    }
    return r;
}

// Suspending does not nest: a second call finds the bit set and gives GFX_E_LOCKED, and a single
// Resume clears it.
GfxResult CGfxDisplay::Suspend() {
    if (!DisplayOpen()) return GFX_E_NOT_CREATED;
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    m_state |= GFX_SURF_LOCKED;
    return GFX_OK;
}

GfxResult CGfxDisplay::Resume() {
    if (!(m_state & GFX_SURF_LOCKED)) return GFX_E_NOT_LOCKED;
    m_state &= ~GFX_SURF_LOCKED;
    return GFX_OK;
}

GfxResult CGfxDisplay::SetDisplayMode(uint32_t mode) {
    if (m_state & GFX_SURF_LOCKED) return GFX_E_LOCKED;
    const uint32_t orientation = mode & 15;
    // Exactly one of the low four bits must be set, and higher bits are ignored: 0x12 selects
    // orientation 2, while 3 and 0 are refused.
    if (orientation != 1 && orientation != 2 && orientation != 4 && orientation != 8) return GFX_E_BAD_MODE;
    CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h) return GFX_E_NOT_CREATED;
    h->orientation = h->requestedOrientation = orientation;
    if (!h->displayOpen) return GFX_OK;
    ApplyOrientation(orientation);
    return CreateSystemFonts(h->systemFontColor);
}

// The result has its own bit layout, not that of the open flags: 1 is full screen and 16 is
// waiting flips, so both together give 17, although 0x10 passed to OpenDisplay means full screen.
GfxResult CGfxDisplay::GetDisplayFlags(uint32_t* out) {
    if (!out) return GFX_E_INVALIDARG;
    if (!DisplayOpen()) return GFX_E_NOT_CREATED;
    const CGfxSurfaceHelper* h = m_context->GetHelper();
    *out = (h->fullScreen ? 1u : 0u) | (h->flipWaits ? 16u : 0u);
    return GFX_OK;
}

GfxResult CGfxDisplay::CheckSurfacesLost() {
    if (!DisplayOpen()) return GFX_E_NOT_CREATED;
    return m_context->GetHelper()->surfacesLost ? GFX_E_SURFACES_LOST : GFX_OK;
}

// Only the mark is cleared; no pixels are redrawn or reallocated.
GfxResult CGfxDisplay::RestoreSurfaces() {
    if (!DisplayOpen()) return GFX_E_NOT_CREATED;
    m_context->GetHelper()->surfacesLost = 0;
    return GFX_OK;
}

// Scales the point to the physical display first, then turns it into logical coordinates. On a 240
// x 320 display in orientation 2 with a 480 x 640 client area, (100, 200) scales to (50, 100) and
// turns into (320 - 100 - 1, 50) = (219, 50). Points outside the area are not clamped.
GfxResult CGfxDisplay::ClientToDisplay(VXPoint* point) {
    if (!point) return GFX_E_INVALIDARG;
    if (!DisplayOpen()) return GFX_E_NOT_CREATED;
    const CGfxSurfaceHelper* h = m_context->GetHelper();
    const int32_t W = m_width, H = m_height;
    if (h->fullScreen) {
        if (h->openParams.zoomWidth > 0 && h->openParams.zoomHeight > 0) {
            point->x = static_cast<int32_t>(int64_t{point->x} * h->display.width / h->openParams.zoomWidth);
            point->y = static_cast<int32_t>(int64_t{point->y} * h->display.height / h->openParams.zoomHeight);
        }
    } else {
        if (!h->presenter || !h->presenter->IsWindow()) return GFX_E_NOT_CREATED;
        int32_t cw = 0, ch = 0;
        if (h->presenter->GetClientSize(&cw, &ch) != GFX_OK) return GFX_E_NOT_CREATED;
        // An empty client area would divide by zero, so the point is then left unscaled.
        if (cw >= 1 && ch >= 1) {
            const bool swap = h->orientation == 2 || h->orientation == 4;
            // The surface's sides are logical, so they are swapped back to get the physical size
            // the client area shows.
            const int32_t w2 = swap ? H : W, h2 = swap ? W : H;
            point->x = static_cast<int32_t>(int64_t{point->x} * w2 / cw);
            point->y = static_cast<int32_t>(int64_t{point->y} * h2 / ch);
        }
    }
    switch (h->requestedOrientation) {
    case 8:
        point->x = W - point->x - 1;
        point->y = H - point->y - 1;
        break;
    case 2: {
        const int32_t x = point->x;
        point->x = W - point->y - 1;
        point->y = x;
        break;
    }
    case 4: {
        const int32_t x = point->x;
        point->x = point->y;
        point->y = H - x - 1;
        break;
    }
    default: break;
    }
    return GFX_OK;
}

CGfxBitmapFont* CGfxDisplay::GetSystemFont() { return m_context ? m_context->GetSystemFont() : nullptr; }

CGfxBitmapFont* CGfxDisplay::GetSystemFontLarge() { return m_context ? m_context->GetSystemFontLarge() : nullptr; }

GfxResult CGfxDisplay::CreateSystemFonts(uint32_t colour) {
    CGfxSurfaceHelper* h = m_context ? m_context->GetHelper() : nullptr;
    if (!h || !h->displayOpen) return GFX_E_NO_DISPLAY;
    // The colour is stored before building, so that later rebuilds from OpenDisplay and
    // SetDisplayMode reuse it.
    h->systemFontColor = colour;
    if (GfxResult r = m_context->BuildSystemFont(false); r != GFX_OK) return r;
    return m_context->BuildSystemFont(true);
}
