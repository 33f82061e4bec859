/*
 * Ties the graphics framework's application callbacks to the one VXUpdaterApp object.
 * CreateMainWindow makes the window, InitInstance then hands that window, the back buffer and the
 * quit flag to the page, and ProcessNextFrame draws it. Key, character and pointer calls all end
 * in SendInput, which wraps them in an event and gives it to the UI manager before returning.
 * ExitInstance releases the locks and shuts the page down.
 */
#include "updater/CMyApplication.h"

#include "core/VXEvent.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxWindowPresenter.h"
#include "platform/Utf.h"
#include "resources/VXClientServices.h"
#include "ui/VXUIManager.h"
#include "updater/VXUpdaterApp.h"
#include "updater/VXUpdaterStartup.h"

#include <cstdio>
#include <new>

CGfxApplicationConfig VXUpdaterApplicationConfig(const void* instance) {
    CGfxApplicationConfig config;
    config.hInstance = instance;
    config.title = kVXUpdaterTitle;
    config.frameRate = 30;
    config.flags = 0x1020;
    config.displayMode = 1;
    config.runWhenInactive = 1;
    config.width = kVXUpdaterWidth;
    config.height = kVXUpdaterHeight;
    config.iconId = 105; // no icon resource exists here: the window keeps the default one
    return config;
}

void CMyApplication::SetInstanceLock(VXUpdaterLocks* locks) {
    lock_ = locks;
    VXUpdaterApp::Get().SetLocks(locks);
}

// Withdraws the shared context only if it is still this object's, so one set later by another
// application stays in place.
CMyApplication::~CMyApplication() {
    if (VXClientGetGfxContext() == GetGfxContext())
        VXClientSetGfxContext(nullptr);
}

GfxResult CMyApplication::CreateMainWindow() {
    platform::WindowSystem& system = platform::GetWindowSystem();
    system.GetScreenSize(m_screenWidth, m_screenHeight);
    platform::WindowConfig wc;
    wc.title = m_config.title ? m_config.title : u"";
    wc.width = m_config.width;
    wc.height = m_config.height;
    wc.resizable = false;
    wc.borderless = true; // the page draws its own frame and caption
    wc.doubleClicks = m_config.doubleClicks != 0;
    wc.fullScreen = (m_config.flags & GFX_APP_FULLSCREEN) != 0;
    if (!wc.fullScreen)
        CentrePosition(wc.x, wc.y); // (0, 0) on a screen not larger than the window
    std::string error;
    m_window = system.CreateWindow(wc, error);
    if (!m_window) {
        std::fprintf(stderr, "main window: %s\n", error.c_str());
        SetErrorText(u"Could not create main window.", 0);
        return GFX_E_FAIL;
    }
    m_presenter = std::make_unique<CGfxWindowPresenter>(m_window.get());
    // A plain pointer for shared use; m_window keeps the ownership.
    s_mainWindow = m_window.get();
    m_window->Show();
    return 0;
}

GfxResult CMyApplication::InitInstance() {
    // Surfaces made from here on (pictures, text) bind to this application's display.
    VXClientSetGfxContext(GetGfxContext());
    CGfxDisplay* display = GetDisplay();
    CGfxSurface* backBuffer = display ? display->GetBackBuffer() : nullptr;
    VXUpdaterApp& app = VXUpdaterApp::Get();
    // The lambda captures this object, so it must not be called once the object is destroyed.
    app.SetWindowProc([this](const platform::Event& event) { WindowProc(event); });
    app.BuildPage(backBuffer, display, GetWindow(), &m_quit);
    if (!app.StartProblem().empty()) {
        SetErrorText(platform::FromUtf8(app.StartProblem()).c_str(), 0);
        startFailed_ = true;
        return GFX_E_FAIL;
    }
    return 0;
}

GfxResult CMyApplication::ExitInstance() {
    // The app's lock pointer is cleared before Shutdown, so the shutdown runs without one.
    if (lock_)
        lock_->Release();
    VXUpdaterApp::Get().SetLocks(nullptr);
    VXUpdaterApp::Get().Shutdown();
    return 0;
}

GfxResult CMyApplication::ProcessNextFrame(CGfxSurface*, uint32_t) {
    VXUpdaterApp::Get().DrawPage();
    return 0;
}

// Answers 0 even when there is no UI manager or no memory: the input is then simply dropped.
GfxResult CMyApplication::SendInput(uint32_t code, int32_t x, int32_t y, uint32_t key, bool typed) {
    VXUIManager* ui = VXUpdaterApp::Get().GetUIManager();
    if (!ui)
        return 0;
    VXUserEvent* input = new (std::nothrow) VXUserEvent(code, x, y, key);
    if (!input)
        return 0;
    input->typed = typed;
    VXEvent* event = new (std::nothrow) VXEvent(VX_EVENT_INPUT, 0, input);
    if (!event) {
        // Until an event carries it, the input belongs to this function and is freed here.
        delete input;
        return 0;
    }
    int handled = 0;
    ui->HandleCommand(event, &handled);
    delete event;
    return 0;
}

GfxResult CMyApplication::KeyUp(int32_t key, const int32_t* keyList) {
    int32_t code = key;
    // The list must hold 8 entries. The first match turns the key into its slot's code, so a match
    // at index 3 sends 0x7014; without a match, or with a null list, the key goes out unchanged.
    for (int i = 0; keyList && i < 8; ++i)
        if (key == keyList[i]) {
            code = 0x7011 + i;
            break;
        }
    return SendInput(VX_INPUT_KEY_UP, 0, 0, uint32_t(code));
}

// A character is never one of the keys: "s" is not F4 for sharing its virtual-key code.
GfxResult CMyApplication::CharTyped(int32_t character, const int32_t*) {
    // Characters share the key-up code with real keys; the typed flag is what tells them apart.
    return SendInput(VX_INPUT_KEY_UP, 0, 0, uint32_t(character), true);
}

GfxResult CMyApplication::PenDown(int32_t x, int32_t y) { return SendInput(VX_INPUT_POINTER_DOWN, x, y, 0); }
GfxResult CMyApplication::PenUp(int32_t x, int32_t y) { return SendInput(VX_INPUT_POINTER_UP, x, y, 0); }
GfxResult CMyApplication::PenMove(int32_t x, int32_t y) { return SendInput(VX_INPUT_POINTER_MOVE, x, y, 0); }

GfxResult CMyApplication::WindowProc(const platform::Event& event) {
    if (event.kind != platform::EventKind::PointerMove)
        return CGfxApplication::WindowProc(event);
    if (!m_active)
        return 0;
    int32_t x = 0, y = 0;
    MapPointer(event, x, y);
    // DragWindow answers 0 when it has used the move, and the page then never sees it.
    if (DragWindow(x, y, event.buttons, 0))
        PenMove(x, y);
    return 0;
}

int CMyApplication::DragWindow(int32_t, int32_t y, uint32_t buttons, uint32_t) {
    // The mask must equal the left button, so a second button held as well sends the move to the
    // page. Row 21 still drags, row 22 does not.
    if (buttons == platform::mk::kLeftButton && y < kVXDragStripRows) {
        if (m_window)
            m_window->StartMoveWithPointer();
        return 0;
    }
    return 1;
}
