// The main window, its events and the presenter that shows 16-bit frames in it.
// Events carry their Windows meaning (virtual-key codes, character codes with the control
// characters, left-button pointer messages), so the graphics library above keeps its
// window procedure. Two back ends: SDL2 for the programs, headless for tests.
#pragma once

#include "platform/WindowTimers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Windows virtual-key codes the programs name.
namespace vk {
inline constexpr uint32_t kBack = 0x08, kTab = 0x09, kClear = 0x0C, kReturn = 0x0D;
inline constexpr uint32_t kShift = 0x10, kControl = 0x11, kMenu = 0x12, kPause = 0x13, kCapital = 0x14;
inline constexpr uint32_t kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22;
inline constexpr uint32_t kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
inline constexpr uint32_t kInsert = 0x2D, kDelete = 0x2E;
inline constexpr uint32_t kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D;
inline constexpr uint32_t kDecimal = 0x6E, kDivide = 0x6F;
inline constexpr uint32_t kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kF4 = 0x73, kF11 = 0x7A, kF12 = 0x7B;
inline constexpr uint32_t kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD;
inline constexpr uint32_t kOemPeriod = 0xBE, kOem2 = 0xBF, kOem3 = 0xC0, kOem4 = 0xDB;
inline constexpr uint32_t kOem5 = 0xDC, kOem6 = 0xDD, kOem7 = 0xDE;
} // namespace vk

// Buttons and keys held during a pointer move, as the desktop's MK_ mask gives them.
namespace mk {
inline constexpr uint32_t kLeftButton = 0x01, kRightButton = 0x02, kShift = 0x04, kControl = 0x08;
inline constexpr uint32_t kMiddleButton = 0x10;
} // namespace mk

enum class EventKind : uint8_t {
    KeyDown,            // key = virtual-key code; repeat = auto-repeat while held
    KeyUp,              // key = virtual-key code
    Char,               // key = one UTF-16 unit; control characters 8, 9, 13, 27 and Ctrl+letter 1..26
    PointerMove,        // x, y in client coordinates
    PointerDown,        // left button
    PointerUp,
    PointerDoubleClick, // second press of a double click, when the window asked for them
    Activate,           // the window gained the focus or was restored
    Deactivate,         // the window lost the focus
    Minimized,          // the window was minimised
    CloseRequest,       // the user asked to close the window
    MinimizeRequest,    // posted by the program itself to minimise at a quiet moment
    Command,            // key = menu command id
    Quit,               // the window is gone; leave the message loop
};

struct Event {
    EventKind kind = EventKind::Quit;
    uint32_t key = 0;
    bool repeat = false;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0; // pointer moves: the mk mask of what is held
};

enum class PixelFormat : uint8_t { Rgb565, Rgb555 };

// Shows frames of 16-bit pixels, scaled to the window's client area.
class Presenter {
public:
    virtual ~Presenter() = default;
    // pitchBytes: bytes between rows of pixels; the frame has the size given at creation.
    virtual bool Present(const uint16_t* pixels, int pitchBytes) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

struct WindowConfig {
    std::u16string title;
    int width = 640, height = 480; // client area
    int x = -1, y = -1;            // -1: centred
    bool fullScreen = false;
    bool resizable = true;
    bool doubleClicks = false;
    bool hideCursor = false;       // over the client area, windowed only
    bool borderless = false;       // no frame or caption: the program draws its own and moves itself
};

class Window {
public:
    virtual ~Window() = default;

    // Runs the callbacks of the timers that are due (see WindowTimers), then takes the next
    // waiting event: events posted by the program first, then input. A timer callback may
    // poll again (a nested pump); it must not destroy the window.
    virtual bool PollEvent(Event& event) = 0;
    // Returns when an event is waiting, a timer is due, or after timeoutMs.
    virtual void WaitEvent(uint32_t timeoutMs) = 0;
    virtual void PostEvent(const Event& event) = 0;

    virtual void GetClientSize(int& width, int& height) const = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void GetPosition(int& x, int& y) const = 0;
    virtual void SetPosition(int x, int y) = 0;
    // Pointer position in client coordinates; false when it cannot be read.
    virtual bool GetCursorPosition(int& x, int& y) const = 0;
    virtual bool IsFullScreen() const = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual void SetResizable(bool resizable) = 0;
    virtual void SetCursorHidden(bool hidden) = 0;
    virtual void Show() = 0;
    virtual void Minimize() = 0;
    virtual void SetTitle(std::u16string_view title) = 0;

    // The window's one presenter of width x height frames; null on failure.
    virtual std::unique_ptr<Presenter> CreatePresenter(int width, int height, PixelFormat format,
                                                       bool waitForVerticalBlank) = 0;

    // The window follows the pointer while the left button stays down, as when its caption is
    // dragged; the moves and the release of that drag do not reach the program.
    virtual void StartMoveWithPointer() {}

    // Window timers: starting an identifier that runs replaces it. Callbacks run from PollEvent.
    void SetTimer(uint32_t id, uint32_t periodMs, TimerCallback callback) {
        timers_.Set(id, periodMs, std::move(callback));
    }
    bool KillTimer(uint32_t id) { return timers_.Kill(id); }
    bool HasTimer(uint32_t id) const { return timers_.Has(id); }

protected:
    WindowTimers timers_;
};

// Nested message pumps, callable from timer callbacks and from the handlers they call.
// PumpOne hands at most one waiting event to handler (due timers run first); false when none
// was waiting. PumpFor handles events and timers until ms have passed on the clock in force,
// waiting for input instead of spinning while nothing is queued; stopEarly, when given, is
// asked between waits of at most 1 ms and ends the pass when it answers true (PumpFor then
// answers true).
bool PumpOne(Window& window, const std::function<void(const Event&)>& handler);
bool PumpFor(Window& window, uint32_t ms, const std::function<void(const Event&)>& handler,
             const std::function<bool()>& stopEarly = {});

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Null on failure, with the reason in error.
    virtual std::unique_ptr<Window> CreateWindow(const WindowConfig& config, std::string& error) = 0;
    // Whether a window could be shown now: the display opens, tried as long as CreateWindow
    // tries it. False with the reason, naming the display, in error.
    virtual bool CheckDisplay(std::string& error) {
        (void)error;
        return true;
    }
    virtual void GetScreenSize(int& width, int& height) = 0;
    // Work area for windows (the screen less panels); the screen where nothing is known.
    virtual void GetWorkArea(int& x, int& y, int& width, int& height) {
        x = y = 0;
        GetScreenSize(width, height);
    }
    // Modal error box; also written to standard error so that a log keeps it.
    virtual void ShowMessageBox(Window* owner, std::u16string_view caption, std::u16string_view text) = 0;
    // Whether a key is held now (virtual-key code; vk::kShift means either shift key).
    virtual bool IsKeyHeld(uint32_t key) { return false; }
    // Opens a web address in the desktop's browser without waiting for it; false when the
    // opener could not be started.
    virtual bool OpenUrl(const std::string& url) { return false; }
    // The clipboard's text. Without a desktop clipboard (headless, or no video yet) it is kept
    // within the program. Get answers false while the clipboard holds no text.
    virtual bool SetClipboardText(std::u16string_view text) {
        clipboard_ = text;
        clipboardFull_ = true;
        return true;
    }
    virtual bool GetClipboardText(std::u16string* text) {
        if (!clipboardFull_)
            return false;
        *text = clipboard_;
        return true;
    }

protected:
    std::u16string clipboard_;
    bool clipboardFull_ = false;
};

// The window system in force: SDL2 unless a test installed another.
WindowSystem& GetWindowSystem();
void SetWindowSystem(WindowSystem* system);

class ScopedWindowSystem {
public:
    explicit ScopedWindowSystem(WindowSystem& system);
    ~ScopedWindowSystem();
    ScopedWindowSystem(const ScopedWindowSystem&) = delete;
    ScopedWindowSystem& operator=(const ScopedWindowSystem&) = delete;

private:
    WindowSystem* previous_;
};

// Shorthand for GetWindowSystem().IsKeyHeld.
bool IsKeyHeld(uint32_t key);
// Shorthand for GetWindowSystem().OpenUrl.
bool OpenUrl(const std::string& url);
// Shorthands for the clipboard of GetWindowSystem().
bool SetClipboardText(std::u16string_view text);
bool GetClipboardText(std::u16string* text);
// Shorthand for GetWindowSystem().ShowMessageBox.
void ShowMessageBox(Window* owner, std::u16string_view caption, std::u16string_view text);

} // namespace platform
