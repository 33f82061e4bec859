// CGfxPresenter: what shows the display's frames. The display keeps the pixel state (format,
// orientation, back buffer); a presenter only puts finished frames on a screen. The windowed
// presenter lives with the application frame; CGfxNullPresenter shows nothing (tests, tools).
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/CGfxPixel.h"
#include "gfx/CGfxResult.h"

struct CGfxPresenterParams {
    uint32_t flags = 0;          // display open flags (0x10 full screen, 0x1000 wait for vertical blank)
    int32_t width = 0;           // frame size
    int32_t height = 0;
    int32_t zoomWidth = 0;       // client-area size the frame is shown at
    int32_t zoomHeight = 0;
    uint32_t refresh = 60;
};

// One finished frame: rows of pitch pixels, the first width of each shown.
struct CGfxFrame {
    const uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;           // pixels
    uint32_t format = 0;         // GFX_FORMAT_555 or GFX_FORMAT_565
};

class CGfxPresenter {
public:
    virtual ~CGfxPresenter() = default;
    // Whether the window it presents into still exists.
    virtual bool IsWindow() const = 0;
    // Prepares presentation and answers the pixel format frames must have (GFX_FORMAT_555 or
    // GFX_FORMAT_565). Failures: GFX_E_MODE_UNSUPPORTED (full screen mode or screen depth),
    // GFX_E_OUTOFMEMORY (window), GFX_E_NO_DISPLAY (no pixel format).
    virtual GfxResult Open(const CGfxPresenterParams& params, uint32_t* format) = 0;
    virtual void Close() = 0;
    // Shows a frame: 0, GFX_E_SURFACES_LOST or GFX_E_DEVICE.
    virtual GfxResult Present(const CGfxFrame& frame) = 0;
    // Client-area size in window pixels, for mapping pointer positions.
    virtual GfxResult GetClientSize(int32_t* width, int32_t* height) const = 0;
};

// Presents nowhere; keeps a copy of the last frame so tests can look at it.
class CGfxNullPresenter : public CGfxPresenter {
public:
    explicit CGfxNullPresenter(uint32_t format = GFX_FORMAT_565) : m_format(format) {}

    bool IsWindow() const override { return m_window; }
    GfxResult Open(const CGfxPresenterParams& params, uint32_t* format) override {
        if (m_openResult != 0) return m_openResult;
        m_params = params;
        m_open = true;
        *format = m_format;
        return 0;
    }
    void Close() override { m_open = false; }
    GfxResult Present(const CGfxFrame& frame) override {
        if (m_presentResult != 0) return m_presentResult;
        ++m_presents;
        m_last.assign(static_cast<size_t>(frame.width) * frame.height, 0);
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x)
                m_last[static_cast<size_t>(y) * frame.width + x] = frame.pixels[static_cast<size_t>(y) * frame.pitch + x];
        return 0;
    }
    GfxResult GetClientSize(int32_t* width, int32_t* height) const override {
        *width = m_params.zoomWidth;
        *height = m_params.zoomHeight;
        return 0;
    }

    // Test controls and observations.
    void SetWindow(bool alive) { m_window = alive; }
    void FailOpen(GfxResult code) { m_openResult = code; }
    void FailPresent(GfxResult code) { m_presentResult = code; }
    bool IsOpen() const { return m_open; }
    int Presents() const { return m_presents; }
    const std::vector<uint16_t>& LastFrame() const { return m_last; }
    const CGfxPresenterParams& Params() const { return m_params; }

private:
    uint32_t m_format;
    bool m_window = true;
    bool m_open = false;
    GfxResult m_openResult = 0;
    GfxResult m_presentResult = 0;
    int m_presents = 0;
    CGfxPresenterParams m_params;
    std::vector<uint16_t> m_last;
};
