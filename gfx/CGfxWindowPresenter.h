// The presenter of the application's main window: the display's frames go to the platform
// window's presenter (an SDL renderer with a streaming 16-bit texture, or the headless one).
#pragma once

#include <memory>

#include "gfx/CGfxPresenter.h"
#include "platform/Window.h"

class CGfxWindowPresenter : public CGfxPresenter {
public:
    explicit CGfxWindowPresenter(platform::Window* window) : m_window(window) {}

    bool IsWindow() const override { return m_window != nullptr; }
    // Sizes the window for the frame (its client area takes the zoom size) and creates the
    // platform presenter; a failure shows the "Graphics" box and answers its code.
    GfxResult Open(const CGfxPresenterParams& params, uint32_t* format) override;
    void Close() override { m_presenter.reset(); }
    GfxResult Present(const CGfxFrame& frame) override;
    GfxResult GetClientSize(int32_t* width, int32_t* height) const override;

    // The window is going away: nothing is presented any more.
    void DetachWindow() {
        m_presenter.reset();
        m_window = nullptr;
    }
    platform::Window* GetWindow() const { return m_window; }

private:
    platform::Window* m_window;
    std::unique_ptr<platform::Presenter> m_presenter;
    uint32_t m_format = GFX_FORMAT_565;
};
