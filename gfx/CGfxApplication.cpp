/*
 * Takes a window application from construction through its message loop to teardown. Run creates
 * the window, then the display, then the input, lets the derived class build its surfaces, and
 * afterwards alternates between handling one event and running one frame step. Requests such as
 * quitting, minimising or changing the display mode only set flags or post events, which the loop
 * picks up later. Failures leave their text in m_errorText, and DestroyMainWindow shows it, so
 * each exit from Run passes through that method.
 */
#include "gfx/CGfxApplication.h"

#include <cstdio>
#include <new>

#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxInput.h"
#include "gfx/CGfxTimer.h"
#include "gfx/CGfxWindowPresenter.h"
#include "platform/Clock.h"

// Borrowed pointer: m_window owns the window. It is cleared only by the application whose window
// it names, so destroying another instance leaves it alone.
platform::Window* CGfxApplication::s_mainWindow = nullptr;

namespace {

// Copies text into a buffer of size characters from position at, cut to fit; answers the new
// length.
template <size_t size> size_t CopyBounded(VXChar (&buffer)[size], size_t at, const VXChar* text) {
    while (text && *text && at + 1 < size) buffer[at++] = *text++;
    // Needs at to be below size on entry. A null or empty text only writes the terminator at that
    // position.
    buffer[at] = 0;
    return at;
}

// For this code SetErrorText ignores the caller's text and uses a fixed message, which is why Run
// can pass an empty string with it.
constexpr uint32_t kBindError = 0xC8660120;

} // namespace

// A constructor cannot return a result, so a failed allocation leaves a null member that Run tests
// before using any of them.
CGfxApplication::CGfxApplication(const CGfxApplicationConfig& config) : m_config(config) {
    m_context.reset(new (std::nothrow) CGfxContext());
    if (m_context) {
        m_display.reset(new (std::nothrow) CGfxDisplay(m_context.get()));
        m_input.reset(new (std::nothrow) CGfxInput(m_context.get()));
        m_timer.reset(new (std::nothrow) CGfxTimer(m_context.get()));
    }
    // The class name is the title and " WndCls", both cut to the buffer.
    if (config.title && config.title[0]) {
        // At most 259 characters fit before the terminator. A title of 255 leaves room for four
        // more, so the name ends in " Wnd".
        size_t n = CopyBounded(m_className, 0, config.title);
        CopyBounded(m_className, n, u" WndCls");
    }
    // The copy's title would dangle once the caller's string goes: point it at our own copy.
    m_config.title = config.title ? m_titleCopy.assign(config.title).c_str() : nullptr;
}

CGfxApplication::~CGfxApplication() {
    // The display goes too (it was left behind once), and before the context it reaches.
    m_timer.reset();
    m_input.reset();
    m_display.reset();
    // The display was given this raw pointer when it opened, so it has to go first. The window is
    // a member and is freed only after this body ends.
    m_presenter.reset();
    m_context.reset();
    if (s_mainWindow == m_window.get()) s_mainWindow = nullptr;
}

GfxResult CGfxApplication::Shutdown() {
    // Only sets the flag: the event or frame step in progress finishes, and Run's loop stops at
    // its next test.
    m_quit = 1;
    return 0;
}

GfxResult CGfxApplication::Minimize() {
    // FrameStep turns this into a posted event, so minimising does not happen inside the caller.
    m_minimizeRequest = 1;
    return 0;
}

GfxResult CGfxApplication::SkipFrames(uint32_t count) {
    // A count of zero is refused and leaves any earlier count in place; another value replaces the
    // remainder and is not added to it.
    if (count == 0) return GFX_E_FAIL;
    m_skipCount = count;
    return 0;
}

GfxResult CGfxApplication::SetFrameRate(uint32_t rate) {
    uint32_t flags = 0;
    // When the display already paces the frames, the timer is kept at rate 0 so that the two do
    // not both wait.
    if (m_display && m_display->GetDisplayFlags(&flags) == 0 && (flags & 16) && m_displayPacesFrames) rate = 0;
    m_config.frameRate = rate;
    if (m_timer) m_timer->StartTimer(rate);
    return 0;
}

GfxResult CGfxApplication::ChangeDisplayMode(uint32_t mode) {
    // The next FrameStep applies the mode and rebuilds the surfaces, so the caller may still use
    // the current ones until it returns to the loop.
    m_config.displayMode = mode;
    m_displayModePending = 1;
    return 0;
}

GfxResult CGfxApplication::SetErrorText(const VXChar* text, uint32_t code) {
    if (!text) {
        CopyBounded(m_errorText, 0, u"Invalid error code description.");
        return GFX_E_FAIL;
    }
    if (code == kBindError) {
        CopyBounded(m_errorText, 0,
                    u"Missing or incorrect file: \"hgfx.dll\". Please copy this file to the \\windows folder on "
                    u"this device.");
        return 0;
    }
    size_t n = CopyBounded(m_errorText, 0, text);
    if (code != 0) {
        VXChar suffix[32] = u"\nError code=0x";
        // 14 is the length of the prefix already in the buffer, so digits start right after "0x".
        // Eight digits, the full stop and the terminator bring the total to 24 of the 32 units.
        size_t s = 14;
        bool digits = false;
        for (int shift = 28; shift >= 0; shift -= 4) {
            uint32_t nibble = (code >> shift) & 15;
            // Skips leading zeros only: 0x1A0 is written as "1a0", keeping its last zero because
            // digits has been set by then.
            if (!nibble && !digits && shift) continue;
            digits = true;
            suffix[s++] = VXChar(nibble < 10 ? u'0' + nibble : u'a' + nibble - 10);
        }
        suffix[s++] = u'.';
        suffix[s] = 0;
        CopyBounded(m_errorText, n, suffix);
    }
    return 0;
}

void CGfxApplication::CentrePosition(int& x, int& y) const {
    // Both dimensions must be larger than the window, otherwise it sits at the origin. On a 1000
    // by 800 screen a 240 by 320 window lands at 380, 240.
    if (m_screenWidth > m_config.width && m_screenHeight > m_config.height) {
        x = (m_screenWidth - m_config.width) / 2;
        y = (m_screenHeight - m_config.height) / 2;
    } else {
        x = y = 0;
    }
}

GfxResult CGfxApplication::CreateMainWindow() {
    platform::WindowSystem& system = platform::GetWindowSystem();
    system.GetScreenSize(m_screenWidth, m_screenHeight);
    const bool fullScreen = m_config.flags & GFX_APP_FULLSCREEN;
    platform::WindowConfig wc;
    wc.title = m_config.title ? m_config.title : u"";
    wc.width = m_config.width > 0 ? m_config.width : 240;
    wc.height = m_config.height > 0 ? m_config.height : 320;
    wc.fullScreen = fullScreen;
    wc.resizable = m_config.extraStyle == 0;
    wc.doubleClicks = m_config.doubleClicks != 0;
    wc.hideCursor = m_config.hideCursor != 0;
    if (!fullScreen) CentrePosition(wc.x, wc.y);
    std::string error;
    m_window = system.CreateWindow(wc, error);
    if (!m_window) {
        std::fprintf(stderr, "main window: %s\n", error.c_str()); // the box text stays the system's own
        SetErrorText(u"Could not create main window.", 0);
        return GFX_E_FAIL;
    }
    // The presenter borrows the window, so DestroyMainWindow detaches it before the window is
    // freed.
    m_presenter = std::make_unique<CGfxWindowPresenter>(m_window.get());
    s_mainWindow = m_window.get();
    m_window->Show();
    return 0;
}

GfxResult CGfxApplication::DestroyMainWindow() {
    // Comes first so that the box can still have the window as its parent. The normal end of Run
    // passes here as well, so an error set during a frame step is shown then.
    if (m_errorText[0]) platform::ShowMessageBox(m_window.get(), u"Error", m_errorText);
    if (m_presenter) m_presenter->DetachWindow();
    if (s_mainWindow == m_window.get()) s_mainWindow = nullptr;
    m_window.reset();
    return 0;
}

GfxResult CGfxApplication::OpenDisplay() {
    GfxResult r = m_display->OpenDisplay(m_config.flags, m_presenter.get(), m_config.width, m_config.height,
                                         m_config.zoomWidth, m_config.zoomHeight, m_config.bitsPerPixel,
                                         m_config.refreshRate);
    if (r != 0) {
        SetErrorText(u"Could not open display.", uint32_t(r));
        return r;
    }
    // Remembered so that ApplyWindowMode can give the window this size again after full screen.
    m_window->GetClientSize(m_outerWidth, m_outerHeight);
    if (m_config.displayMode) {
        r = m_display->SetDisplayMode(m_config.displayMode);
        if (r != 0) {
            SetErrorText(u"Could not change display mode.", uint32_t(r));
            return r;
        }
    }
    uint32_t flags = 0;
    // With this combination the frame rate is dropped to 0, and m_displayPacesFrames makes later
    // SetFrameRate calls keep it there.
    if ((m_config.flags & GFX_APP_WAITVSYNC) && m_display->GetDisplayFlags(&flags) == 0 && (flags & 16)) {
        m_displayPacesFrames = 1;
        m_config.frameRate = 0;
    }
    return 0;
}

GfxResult CGfxApplication::CloseDisplay() {
    if (m_display) m_display->Release();
    return 0;
}

// Relies on the screen size read by CreateMainWindow. Going back to a window, full screen is left
// first, then the size is restored, then the position is set.
GfxResult CGfxApplication::ApplyWindowMode(bool fullScreen) {
    if (!m_window) return GFX_E_FAIL;
    if (fullScreen) {
        m_config.zoomWidth = m_screenWidth;
        m_config.zoomHeight = m_screenHeight;
        if (!m_window->IsFullScreen()) m_window->SetFullScreen(true);
    } else {
        m_config.zoomWidth = m_config.width;
        m_config.zoomHeight = m_config.height;
        if (m_window->IsFullScreen()) m_window->SetFullScreen(false);
        m_window->SetResizable(m_config.extraStyle == 0);
        if (m_outerWidth > 0 && m_outerHeight > 0) m_window->SetClientSize(m_outerWidth, m_outerHeight);
        int x = 0, y = 0;
        CentrePosition(x, y);
        m_window->SetPosition(x, y);
    }
    m_window->Show();
    return 0;
}

// The command is queued and reaches WindowProc on a later turn of the loop. Without a window it is
// dropped.
void CGfxApplication::PostCommand(uint32_t commandId) {
    if (!m_window) return;
    platform::Event e;
    e.kind = platform::EventKind::Command;
    e.key = commandId;
    m_window->PostEvent(e);
}

// Each early return undoes just the stages reached so far, in reverse order; a new stage needs its
// own undo in the failures after it and at the end.
GfxResult CGfxApplication::Run() {
    if (!m_context || !m_display || !m_input || !m_timer || !m_context->IsCreated()) {
        SetErrorText(u"Out of memory.", 0);
        DestroyMainWindow(); // no window yet: this only shows the box
        return GFX_E_FAIL;
    }
    if (!m_config.hInstance || !m_config.title) {
        SetErrorText(u"Invalid configuration.", 0);
        DestroyMainWindow();
        return GFX_E_FAIL;
    }
    if (GfxResult r = CreateMainWindow(); r != 0) {
        DestroyMainWindow();
        return r;
    }
    if (GfxResult r = OpenDisplay(); r != 0) {
        CloseDisplay(); // a mode change may fail after the display opened
        DestroyMainWindow();
        return r;
    }
    if (GfxResult r = m_input->OpenInput(); r != 0) {
        if (r == GfxResult(kBindError)) SetErrorText(u"", uint32_t(r));
        CloseDisplay();
        DestroyMainWindow();
        return r;
    }
    platform::Sleep(100);

    m_quit = 0;
    // From here a failure sets the quit flag instead of returning, so the loop is skipped but
    // ExitInstance and the full teardown still run.
    if (InitInstance() < 0) m_quit = 1;
    if (!m_quit && (CreateSysMemSurfaces(m_display.get(), m_config.hInstance) < 0 ||
                    CreateVidMemSurfaces(m_display.get(), m_config.hInstance) < 0))
        m_quit = 1;
    m_timer->StartTimer(m_config.frameRate);

    while (!m_quit) {
        platform::Event event;
        // One event is taken per turn and a frame step runs only when none is waiting, so queued
        // input is handled before the next frame is drawn.
        if (m_window->PollEvent(event)) {
            if (event.kind == platform::EventKind::Quit) break;
            WindowProc(event);
        } else if (FrameStep() < 0) {
            m_quit = 1;
        }
    }

    // Runs while the display, input and window still exist, so the derived class can release what
    // depends on them.
    ExitInstance();
    CloseDisplay();
    m_input->CloseInput();
    DestroyMainWindow();
    return 0;
}

// A negative result ends Run's loop. The order matters: a pending mode change comes before
// drawing, so the frame gets a back buffer of the new mode.
GfxResult CGfxApplication::FrameStep() {
    if (m_displayModePending) {
        if (GfxResult r = m_display->SetDisplayMode(m_config.displayMode); r != 0) {
            SetErrorText(u"Could not change display mode.", uint32_t(r));
            return r;
        }
        if (GfxResult r = CreateSysMemSurfaces(m_display.get(), m_config.hInstance); r < 0) return r;
        if (GfxResult r = CreateVidMemSurfaces(m_display.get(), m_config.hInstance); r < 0) return r;
        int cx = 0, cy = 0;
        // The same window position may map to another display position after the change, so the
        // pen is reported again although it has not moved.
        if (m_window && m_window->GetCursorPosition(cx, cy)) {
            VXPoint p{cx, cy};
            if (m_display->ClientToDisplay(&p) == 0) PenMove(p.x, p.y);
        }
        m_timer->StartTimer(m_config.frameRate);
        m_displayModePending = 0;
    }
    if (m_minimizeRequest) {
        platform::Event e;
        e.kind = platform::EventKind::MinimizeRequest;
        if (m_window) m_window->PostEvent(e);
        m_minimizeRequest = 0;
    }
    const bool producing = m_active || m_config.runWhenInactive;
    if (producing) {
        // Skipping leaves out only the drawing hook; the flip and the wait still happen.
        // SkipFrames(3) gives three such steps.
        if (m_skipCount > 0) {
            --m_skipCount;
        } else if (GfxResult r = ProcessNextFrame(m_display->GetBackBuffer(), m_frameFlags); r < 0) {
            return r;
        }
    }
    // An application that runs while inactive still produces frames, but they are not flipped.
    if (m_active) m_display->Flip();

    // The frame flags are worked out after the frame was produced, so they reach ProcessNextFrame
    // on the following step, and each is cleared again one step later.
    m_frameFlags &= ~GFX_FRAME_LATE;
    if (producing && m_timer->WaitForNextFrame() == GFX_S_FRAME_LATE) m_frameFlags |= GFX_FRAME_LATE;

    m_frameFlags &= ~GFX_FRAME_REACTIVATED;
    if (!producing) {
        // With nothing to produce, the step waits for an event so that the loop does not spin.
        if (m_window) m_window->WaitEvent(250);
        m_wasInactive = 1;
    } else if (m_wasInactive) {
        m_frameFlags |= GFX_FRAME_REACTIVATED;
        m_wasInactive = 0;
    }

    m_frameFlags &= ~GFX_FRAME_RESTORED;
    if (m_active && m_display->CheckSurfacesLost() == GFX_E_SURFACES_LOST) {
        m_display->RestoreSurfaces();
        // Only the video memory surfaces are created again here; a mode change rebuilds both
        // kinds.
        if (GfxResult r = CreateVidMemSurfaces(m_display.get(), m_config.hInstance); r < 0) return r;
        m_frameFlags |= GFX_FRAME_RESTORED;
    }
    platform::Sleep(0);
    return 0;
}

// The four fixed keys are written after the input's own list, so they replace whatever it put in
// those slots. Slots 0 to 3 hold the arrows WindowProc compares with.
void CGfxApplication::FetchKeyList(int32_t keyList[8]) {
    for (int i = 0; i < 8; ++i) keyList[i] = 0;
    if (m_input) m_input->GetKeyList(keyList);
    keyList[GFX_KEY_START] = int32_t(platform::vk::kF4);
    keyList[GFX_KEY_A] = int32_t(platform::vk::kF11);
    keyList[GFX_KEY_B] = int32_t(platform::vk::kF2);
    keyList[GFX_KEY_C] = int32_t(platform::vk::kF3);
}

bool CGfxApplication::MapPointer(const platform::Event& event, int32_t& x, int32_t& y) {
    VXPoint p{event.x, event.y};
    // Halving precedes the display mapping, since it applies to window coordinates: 101 becomes
    // 50.
    if (m_halvePointer) {
        p.x >>= 1;
        p.y >>= 1;
    }
    m_display->ClientToDisplay(&p);
    x = p.x;
    y = p.y;
    return true;
}

GfxResult CGfxApplication::WindowProc(const platform::Event& event) {
    using platform::EventKind;
    namespace vk = platform::vk;
    int32_t keys[8];
    int32_t x = 0, y = 0;
    switch (event.kind) {
    case EventKind::KeyDown: {
        // Auto-repeat is dropped, so holding a key gives a single KeyDown.
        if (event.repeat) return 0;
        FetchKeyList(keys);
        const int32_t key = int32_t(event.key);
        // The slot number is the offset from GFX_KEYCODE_UP: a match in slot 2 reports 0x7013,
        // GFX_KEYCODE_LEFT.
        for (int i = 0; i < 4; ++i)
            if (key == keys[i]) return KeyDown(GFX_KEYCODE_UP + i, keys);
        if (event.key == vk::kClear || event.key == vk::kF4) return KeyDown(GFX_KEYCODE_START, keys);
        return 0;
    }
    case EventKind::KeyUp: {
        FetchKeyList(keys);
        const int32_t key = int32_t(event.key);
        for (int i = 0; i < 4; ++i)
            if (key == keys[i]) return KeyUp(GFX_KEYCODE_UP + i, keys);
        // The A, B, C and delete codes are reported on release only; the key-down case has no
        // counterpart for them.
        switch (event.key) {
        case vk::kF4: return KeyUp(GFX_KEYCODE_START, keys);
        case vk::kF11: return KeyUp(GFX_KEYCODE_A, keys);
        case vk::kF2: return KeyUp(GFX_KEYCODE_B, keys);
        case vk::kF3: return KeyUp(GFX_KEYCODE_C, keys);
        case vk::kDelete: return KeyUp(GFX_KEYCODE_DELETE, keys);
        default: return 0;
        }
    }
    case EventKind::Char:
        FetchKeyList(keys);
        return CharTyped(int32_t(event.key), keys);
    case EventKind::PointerMove:
        // Movement is ignored while minimised, whereas presses and releases are still passed on.
        if (!m_active) return 0;
        MapPointer(event, x, y);
        return PenMove(x, y);
    case EventKind::PointerDown:
        MapPointer(event, x, y);
        return PenDown(x, y);
    case EventKind::PointerUp:
        MapPointer(event, x, y);
        return PenUp(x, y);
    case EventKind::PointerDoubleClick:
        MapPointer(event, x, y);
        return PenDoubleClick(x, y);
    case EventKind::Activate:
        // The test makes a repeated activation do nothing. Input and display come back before
        // OnRestore, so the hook can use them.
        if (!m_active) {
            m_input->OpenInput();
            m_display->Resume();
            m_active = 1;
            OnRestore();
            m_timer->StartTimer(m_config.frameRate);
        }
        return 0;
    case EventKind::Deactivate:
        return 0; // losing the focus without minimising changes nothing
    case EventKind::Minimized: {
        platform::Event e;
        e.kind = EventKind::MinimizeRequest;
        // Minimising by the system is turned into the same request the program makes, so the work
        // is done in one place.
        if (m_window) m_window->PostEvent(e);
        return 0;
    }
    case EventKind::MinimizeRequest:
        // OnMinimize runs while input and display are still open. m_active is cleared before the
        // window is minimised, so the request that follows from its Minimized event finds nothing
        // left to do.
        if (m_active) {
            OnMinimize();
            m_active = 0;
            if (m_window) m_window->Minimize();
            m_input->CloseInput();
            m_display->Suspend();
        }
        return 0;
    case EventKind::CloseRequest:
        m_quit = OnCloseRequest();
        return 0;
    case EventKind::Command:
        // Commands outside the range are ignored; 40003 arrives at the hook as 3.
        if (event.key >= GFX_MENU_COMMAND_FIRST && event.key <= GFX_MENU_COMMAND_LAST)
            PostMenuCommandEvent(event.key - 40000);
        return 0;
    case EventKind::Quit:
        // Run's loop stops on this event by itself, so this case serves other callers of
        // WindowProc.
        return Shutdown();
    }
    return 0;
}
