/*
 * Shows 16-bit frames in a platform window, either full screen or in a client area of the zoomed
 * size. Open sets the window up and creates the presenter that Present needs, so it has to succeed
 * first. Each frame must then have exactly the size given to Open.
 */
#include "gfx/CGfxWindowPresenter.h"

#include <cstdio>
#include <string>

#include "platform/Utf.h"

GfxResult CGfxWindowPresenter::Open(const CGfxPresenterParams& params, uint32_t* format) {
    if (!m_window) return GFX_E_INVALIDARG;
    if (!format) return GFX_E_INVALIDARG;
    const bool fullScreen = params.flags & 0x10;
    // Dropped before the window changes, so if creation fails below, Present returns
    // GFX_E_POINTER.
    m_presenter.reset();
    if (fullScreen) {
        m_window->SetFullScreen(true);
    } else {
        m_window->SetFullScreen(false);
        m_window->SetClientSize(params.zoomWidth, params.zoomHeight);
        // Keep the window's corner inside the work area.
        int ax = 0, ay = 0, aw = 0, ah = 0, x = 0, y = 0;
        platform::GetWindowSystem().GetWorkArea(ax, ay, aw, ah);
        m_window->GetPosition(x, y);
        // Only the left and top edges are corrected: x = -20 with ax = 0 moves to 0, while y stays
        // if it is inside.
        if (x < ax || y < ay) m_window->SetPosition(x < ax ? ax : x, y < ay ? ay : y);
    }
    // The desktop is 32-bit here, so frames are 5-6-5.
    m_format = GFX_FORMAT_565;
    // The presenter gets the unzoomed frame size, and flag 0x1000 counts only in full screen.
    m_presenter = m_window->CreatePresenter(params.width, params.height, platform::PixelFormat::Rgb565,
                                            fullScreen && (params.flags & 0x1000));
    if (!m_presenter) {
        if (fullScreen) {
            char text[128];
            std::snprintf(text, sizeof text, "This display card does not support (%ux%ux%uBPP)@%uHz.",
                          unsigned(params.zoomWidth), unsigned(params.zoomHeight), 16u, unsigned(params.refresh));
            platform::ShowMessageBox(m_window, u"Graphics", platform::FromUtf8(text));
            return GFX_E_MODE_UNSUPPORTED;
        }
        platform::ShowMessageBox(m_window, u"Graphics", u"Could not initialize main window.");
        return GFX_E_OUTOFMEMORY;
    }
    *format = m_format;
    return 0;
}

GfxResult CGfxWindowPresenter::Present(const CGfxFrame& frame) {
    if (!m_presenter || !frame.pixels) return GFX_E_POINTER;
    if (frame.width != m_presenter->Width() || frame.height != m_presenter->Height()) return GFX_E_DEVICE;
    // The pitch counts pixels and the presenter takes bytes: 320 becomes 640.
    return m_presenter->Present(frame.pixels, frame.pitch * 2) ? 0 : GFX_E_DEVICE;
}

GfxResult CGfxWindowPresenter::GetClientSize(int32_t* width, int32_t* height) const {
    if (!width || !height) return GFX_E_INVALIDARG;
    if (!m_window) return GFX_E_NOT_CREATED;
    int w = 0, h = 0;
    m_window->GetClientSize(w, h);
    *width = w;
    *height = h;
    return 0;
}
