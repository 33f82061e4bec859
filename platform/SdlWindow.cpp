// SDL2 back end of the window system: one window, an SDL_Renderer with a streaming 16-bit
// texture, and SDL's events turned into their Windows meaning.
#include "platform/SdlWindow.h"

#include "platform/Clock.h"
#include "platform/Utf.h"

#include <SDL.h>

#include <spawn.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <deque>

extern char** environ;

namespace platform {
namespace {

constexpr uint32_t kDisplayRetryMs = 2000, kDisplayRetryStepMs = 250;

struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// Keeps SDL's video subsystem up while any window (or a query) needs it.
class VideoSubsystem {
public:
    VideoSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~VideoSubsystem() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_;
};

class SdlPresenter : public Presenter {
public:
    SdlPresenter(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height)
        : renderer_(renderer), texture_(texture), width_(width), height_(height) {}

    bool Present(const uint16_t* pixels, int pitchBytes) override {
        if (!pixels) return false;
        if (SDL_UpdateTexture(texture_.get(), nullptr, pixels, pitchBytes) != 0) return false;
        SDL_RenderClear(renderer_.get());
        if (SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr) != 0) return false;
        SDL_RenderPresent(renderer_.get());
        return true;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

private:
    // Declared first so that the texture goes before its renderer.
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
    int width_, height_;
};

} // namespace

uint32_t VirtualKeyFromSdl(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return uint32_t(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk::kF1 + uint32_t(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return vk::kNumpad0 + 1 + uint32_t(key - SDLK_KP_1);
    switch (key) {
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    case SDLK_CLEAR: return vk::kClear;
    case SDLK_RETURN: case SDLK_KP_ENTER: return vk::kReturn;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return vk::kShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return vk::kControl;
    case SDLK_LALT: case SDLK_RALT: return vk::kMenu;
    case SDLK_PAUSE: return vk::kPause;
    case SDLK_CAPSLOCK: return vk::kCapital;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_PAGEUP: return vk::kPrior;
    case SDLK_PAGEDOWN: return vk::kNext;
    case SDLK_END: return vk::kEnd;
    case SDLK_HOME: return vk::kHome;
    case SDLK_LEFT: return vk::kLeft;
    case SDLK_UP: return vk::kUp;
    case SDLK_RIGHT: return vk::kRight;
    case SDLK_DOWN: return vk::kDown;
    case SDLK_INSERT: return vk::kInsert;
    case SDLK_DELETE: return vk::kDelete;
    case SDLK_KP_0: return vk::kNumpad0;
    case SDLK_KP_MULTIPLY: return vk::kMultiply;
    case SDLK_KP_PLUS: return vk::kAdd;
    case SDLK_KP_MINUS: return vk::kSubtract;
    case SDLK_KP_PERIOD: return vk::kDecimal;
    case SDLK_KP_DIVIDE: return vk::kDivide;
    case SDLK_SEMICOLON: return vk::kOem1;
    case SDLK_EQUALS: return vk::kOemPlus;
    case SDLK_COMMA: return vk::kOemComma;
    case SDLK_MINUS: return vk::kOemMinus;
    case SDLK_PERIOD: return vk::kOemPeriod;
    case SDLK_SLASH: return vk::kOem2;
    case SDLK_BACKQUOTE: return vk::kOem3;
    case SDLK_LEFTBRACKET: return vk::kOem4;
    case SDLK_BACKSLASH: return vk::kOem5;
    case SDLK_RIGHTBRACKET: return vk::kOem6;
    case SDLK_QUOTE: return vk::kOem7;
    default: return 0;
    }
}

// The character a key press gives as a control character (the text input carries the
// printable ones): Backspace 8, Tab 9, Enter 13, Escape 27, Ctrl+A..Z 1..26 (copy 3, paste 22).
// 0 when the key gives none.
uint32_t ControlCharacterFromSdl(int32_t key, uint16_t modifiers) {
    switch (key) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    default: break;
    }
    if ((modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT) && key >= SDLK_a && key <= SDLK_z)
        return uint32_t(key - SDLK_a + 1);
    return 0;
}

namespace {

class SdlWindow : public Window {
public:
    SdlWindow(std::unique_ptr<VideoSubsystem> video, SDL_Window* window, const WindowConfig& config)
        : video_(std::move(video)), window_(window), doubleClicks_(config.doubleClicks),
          hideCursor_(config.hideCursor) {
        SDL_StartTextInput();
    }
    ~SdlWindow() override {
        SDL_StopTextInput();
        if (window_) SDL_DestroyWindow(window_);
    }

    bool PollEvent(Event& event) override {
        timers_.RunDue();
        if (!posted_.empty()) {
            event = posted_.front();
            posted_.pop_front();
            return true;
        }
        SDL_Event e;
        while (pending_.empty() && SDL_PollEvent(&e)) Translate(e);
        if (pending_.empty()) return false;
        event = pending_.front();
        pending_.pop_front();
        return true;
    }

    void WaitEvent(uint32_t timeoutMs) override {
        if (!posted_.empty() || !pending_.empty()) return;
        SDL_Event e;
        uint32_t wait = std::min(timeoutMs, timers_.MillisecondsToNext());
        if (SDL_WaitEventTimeout(&e, int(std::min(wait, 0x7FFFFFFFu)))) Translate(e);
    }

    void PostEvent(const Event& event) override { posted_.push_back(event); }

    void GetClientSize(int& width, int& height) const override { SDL_GetWindowSize(window_, &width, &height); }
    void SetClientSize(int width, int height) override { SDL_SetWindowSize(window_, width, height); }
    void GetPosition(int& x, int& y) const override { SDL_GetWindowPosition(window_, &x, &y); }
    void SetPosition(int x, int y) override { SDL_SetWindowPosition(window_, x, y); }

    bool GetCursorPosition(int& x, int& y) const override {
        if (SDL_GetMouseFocus() != window_) {
            // Outside our window: global position less the window's.
            int gx = 0, gy = 0, wx = 0, wy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(window_, &wx, &wy);
            x = gx - wx;
            y = gy - wy;
            return true;
        }
        SDL_GetMouseState(&x, &y);
        return true;
    }

    bool IsFullScreen() const override {
        return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    }
    void SetFullScreen(bool fullScreen) override {
        SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        UpdateCursor();
    }
    void SetResizable(bool resizable) override { SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE); }
    void SetCursorHidden(bool hidden) override {
        hideCursor_ = hidden;
        UpdateCursor();
    }
    void Show() override {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
    void Minimize() override { SDL_MinimizeWindow(window_); }
    void SetTitle(std::u16string_view title) override { SDL_SetWindowTitle(window_, ToUtf8(title).c_str()); }

    std::unique_ptr<Presenter> CreatePresenter(int width, int height, PixelFormat format,
                                               bool waitForVerticalBlank) override {
        if (width <= 0 || height <= 0) return nullptr;
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        uint32_t flags = waitForVerticalBlank ? SDL_RENDERER_PRESENTVSYNC : 0;
        // One presenter at a time owns the window's renderer.
        SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, flags);
        if (!renderer) renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) return nullptr;
        uint32_t texFormat = format == PixelFormat::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
        SDL_Texture* texture = SDL_CreateTexture(renderer, texFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture) {
            SDL_DestroyRenderer(renderer);
            return nullptr;
        }
        // A full-screen frame keeps its proportions, and SDL hands pointer positions in frame
        // pixels; in a window the frame fills the client area and positions stay in window pixels.
        if (IsFullScreen()) SDL_RenderSetLogicalSize(renderer, width, height);
        return std::make_unique<SdlPresenter>(renderer, texture, width, height);
    }

    void StartMoveWithPointer() override {
        if (dragging_) return;
        int gx = 0, gy = 0;
        if (!(SDL_GetGlobalMouseState(&gx, &gy) & SDL_BUTTON_LMASK)) return;
        dragging_ = true;
        dragPointerX_ = gx, dragPointerY_ = gy;
        SDL_GetWindowPosition(window_, &dragWindowX_, &dragWindowY_);
    }

private:
    // While a drag runs the window follows the pointer's desktop position (its position in
    // the window changes as the window moves); the drag's moves and release stay here.
    bool FollowDrag(bool buttonHeld) {
        if (!dragging_) return false;
        if (!buttonHeld) {
            dragging_ = false;
            return true;
        }
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_SetWindowPosition(window_, dragWindowX_ + gx - dragPointerX_, dragWindowY_ + gy - dragPointerY_);
        return true;
    }

    static uint32_t HeldMask(uint32_t sdlButtons) {
        uint32_t mask = 0;
        if (sdlButtons & SDL_BUTTON_LMASK) mask |= mk::kLeftButton;
        if (sdlButtons & SDL_BUTTON_RMASK) mask |= mk::kRightButton;
        if (sdlButtons & SDL_BUTTON_MMASK) mask |= mk::kMiddleButton;
        SDL_Keymod mods = SDL_GetModState();
        if (mods & KMOD_SHIFT) mask |= mk::kShift;
        if (mods & KMOD_CTRL) mask |= mk::kControl;
        return mask;
    }

    void UpdateCursor() { SDL_ShowCursor(hideCursor_ && !IsFullScreen() ? SDL_DISABLE : SDL_ENABLE); }

    void Push(EventKind kind, uint32_t key = 0, bool repeat = false, int x = 0, int y = 0) {
        Event e;
        e.kind = kind;
        e.key = key;
        e.repeat = repeat;
        e.x = x;
        e.y = y;
        pending_.push_back(e);
    }

    void Translate(const SDL_Event& e) {
        switch (e.type) {
        case SDL_KEYDOWN: {
            uint32_t key = VirtualKeyFromSdl(e.key.keysym.sym);
            if (key) Push(EventKind::KeyDown, key, e.key.repeat != 0);
            // Control characters follow their key, and repeat with it, as on the desktop.
            if (uint32_t ch = ControlCharacterFromSdl(e.key.keysym.sym, e.key.keysym.mod))
                Push(EventKind::Char, ch);
            break;
        }
        case SDL_KEYUP:
            if (uint32_t key = VirtualKeyFromSdl(e.key.keysym.sym)) Push(EventKind::KeyUp, key);
            break;
        case SDL_TEXTINPUT: {
            for (char16_t unit : FromUtf8(e.text.text))
                if (unit >= 0x20 && unit != 0x7F) Push(EventKind::Char, unit);
            break;
        }
        case SDL_MOUSEMOTION:
            if (FollowDrag((e.motion.state & SDL_BUTTON_LMASK) != 0)) break;
            Push(EventKind::PointerMove, 0, false, e.motion.x, e.motion.y);
            pending_.back().buttons = HeldMask(e.motion.state);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            Push(doubleClicks_ && e.button.clicks == 2 ? EventKind::PointerDoubleClick : EventKind::PointerDown, 0,
                 false, e.button.x, e.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && FollowDrag(false)) break;
            if (e.button.button == SDL_BUTTON_LEFT) Push(EventKind::PointerUp, 0, false, e.button.x, e.button.y);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED: Push(EventKind::Minimized); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED: Push(EventKind::Activate); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: Push(EventKind::Deactivate); break;
            case SDL_WINDOWEVENT_CLOSE: Push(EventKind::CloseRequest); break;
            case SDL_WINDOWEVENT_ENTER: UpdateCursor(); break;
            default: break;
            }
            break;
        case SDL_QUIT: // a signal or the session ending: ask like the close box does
            Push(EventKind::CloseRequest);
            break;
        default:
            break;
        }
    }

    std::unique_ptr<VideoSubsystem> video_;
    SDL_Window* window_;
    bool doubleClicks_, hideCursor_;
    std::deque<Event> posted_, pending_;
    bool dragging_ = false;
    int dragPointerX_ = 0, dragPointerY_ = 0, dragWindowX_ = 0, dragWindowY_ = 0;
};

} // namespace

std::unique_ptr<Window> SdlWindowSystem::CreateWindow(const WindowConfig& config, std::string& error) {
    // Closing the last window is a close request for the program to answer, not a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (config.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.borderless) flags |= SDL_WINDOW_BORDERLESS;
    int x = config.x < 0 ? int(SDL_WINDOWPOS_CENTERED) : config.x;
    int y = config.y < 0 ? int(SDL_WINDOWPOS_CENTERED) : config.y;
    // A display server on a busy machine can refuse a connection it would take a moment later,
    // so the connection and the window are tried again for about two seconds.
    std::unique_ptr<VideoSubsystem> video;
    SDL_Window* window = nullptr;
    RetryFor(kDisplayRetryMs, kDisplayRetryStepMs, [&] {
        video = std::make_unique<VideoSubsystem>();
        if (!video->Ok()) {
            error = SDL_GetError();
            video.reset();
            return false;
        }
        window = SDL_CreateWindow(ToUtf8(config.title).c_str(), x, y, config.width > 0 ? config.width : 1,
                                  config.height > 0 ? config.height : 1, flags);
        if (!window) {
            error = SDL_GetError();
            video.reset(); // the next try opens the display afresh
            return false;
        }
        return true;
    });
    if (!window) return nullptr;
    error.clear();
    auto result = std::make_unique<SdlWindow>(std::move(video), window, config);
    result->SetCursorHidden(config.hideCursor);
    return result;
}

void SdlWindowSystem::GetScreenSize(int& width, int& height) {
    VideoSubsystem video;
    SDL_DisplayMode mode;
    if (video.Ok() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    } else {
        width = 1024;
        height = 768;
    }
}

void SdlWindowSystem::GetWorkArea(int& x, int& y, int& width, int& height) {
    VideoSubsystem video;
    SDL_Rect r;
    if (video.Ok() && SDL_GetDisplayUsableBounds(0, &r) == 0) {
        x = r.x, y = r.y, width = r.w, height = r.h;
    } else {
        x = y = 0;
        GetScreenSize(width, height);
    }
}

bool SdlWindowSystem::IsKeyHeld(uint32_t key) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    SDL_Keymod mods = SDL_GetModState();
    switch (key) {
    case vk::kShift: return (mods & KMOD_SHIFT) != 0;
    case vk::kControl: return (mods & KMOD_CTRL) != 0;
    case vk::kMenu: return (mods & KMOD_ALT) != 0;
    default: return false;
    }
}

bool SdlWindowSystem::SetClipboardText(std::u16string_view text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return WindowSystem::SetClipboardText(text);
    return SDL_SetClipboardText(ToUtf8(text).c_str()) == 0;
}

bool SdlWindowSystem::GetClipboardText(std::u16string* text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return WindowSystem::GetClipboardText(text);
    if (!SDL_HasClipboardText())
        return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return false;
    *text = FromUtf8(utf8);
    SDL_free(utf8);
    return true;
}

bool SdlWindowSystem::OpenUrl(const std::string& url) {
    // The desktop's opener finds the browser; we do not wait for it. Only web addresses are
    // handed over, so a data file cannot make us open a local program.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    char program[] = "xdg-open";
    std::string copy = url;
    char* argv[] = {program, copy.data(), nullptr};
    pid_t pid = -1;
    return ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0;
}

void SdlWindowSystem::ShowMessageBox(Window* owner, std::u16string_view caption, std::u16string_view text) {
    std::string c = ToUtf8(caption), t = ToUtf8(text);
    std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
    // Under SDL's dummy driver (tests, CI) there is nobody to press the button; a test on a
    // real but unattended screen says so with VX_NO_MESSAGE_BOX.
    if (SDL_getenv("VX_NO_MESSAGE_BOX")) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string_view(driver) == "dummy") return;
    if (!driver) {
        const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
        if (wanted && std::string_view(wanted) == "dummy") return;
    }
    (void)owner; // SDL wants its own window handle; the box is modal to the program either way
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), nullptr);
}

} // namespace platform
