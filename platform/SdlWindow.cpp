// SDL2 back end of the window system: one window, its presenter (an SDL_Renderer with a
// streaming 16-bit texture where the renderer runs on a graphics card, the window's own surface
// otherwise), and SDL's events turned into their Windows meaning.
#include "platform/SdlWindow.h"

#include "platform/Clock.h"
#include "platform/PixelConvert.h"
#include "platform/Utf.h"
#include "platform/X11Pointer.h"

#include <SDL.h>

#include <spawn.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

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

const char* Variable(const char* name) {
    const char* value = SDL_getenv(name);
    return value && *value ? value : nullptr;
}

// Left to itself SDL takes the first video driver that starts, down to ones that draw nowhere,
// and a window program would then run on unseen. Unless the person chose a driver, only the
// desktop's display servers are offered: X, and Wayland where the session names one.
bool InitVideo() {
    if (Variable("SDL_VIDEODRIVER")) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* drivers = Variable("WAYLAND_DISPLAY") ? "x11,wayland" : "x11";
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE);
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER); // the environment decides again for the next start
    return ok;
}

// The reason no video driver started, naming the display that was asked for.
std::string DisplayNotOpened() {
    std::string text;
    if (const char* x = Variable("DISPLAY"))
        text = std::string("cannot open the display \"") + x + "\" (DISPLAY)";
    else
        text = "cannot open a display: DISPLAY is not set";
    if (const char* chosen = Variable("SDL_VIDEODRIVER"))
        text += std::string(", with the video driver \"") + chosen + "\" (SDL_VIDEODRIVER): " + SDL_GetError();
    else if (const char* wayland = Variable("WAYLAND_DISPLAY"))
        text += std::string(", nor the Wayland display \"") + wayland + "\" (WAYLAND_DISPLAY)";
    return text;
}

// Keeps SDL's video subsystem up while any window (or a query) needs it.
class VideoSubsystem {
public:
    VideoSubsystem() : ok_(InitVideo()) {}
    ~VideoSubsystem() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_;
};

// One try at the display; null with the reason when it does not open.
std::unique_ptr<VideoSubsystem> OpenVideo(std::string& error) {
    auto video = std::make_unique<VideoSubsystem>();
    if (video->Ok()) return video;
    error = DisplayNotOpened();
    return nullptr;
}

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

// What a window shares with its surface presenter: the count of exposures (the X server lost
// what the window showed, so the next frame is sent whole) and, while a full-screen frame keeps
// its proportions in a larger window, where it lies (pointer positions are mapped through it).
struct SurfaceShare {
    uint32_t exposures = 0;
    bool mapPointer = false;
    SDL_Rect frame{};
    int frameWidth = 0, frameHeight = 0;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The 8-bit channel positions of a 32-bit surface format; false for any other format.
bool Layout32(const SDL_PixelFormat* f, Pixel32Layout& layout) {
    if (f->BytesPerPixel != 4) return false;
    auto shiftOf = [](uint32_t mask, uint32_t& shift) {
        for (shift = 0; shift < 32; shift += 8)
            if (mask == 0xFFu << shift) return true;
        return false;
    };
    layout.fill = f->Amask;
    return shiftOf(f->Rmask, layout.redShift) && shiftOf(f->Gmask, layout.greenShift) &&
           shiftOf(f->Bmask, layout.blueShift);
}

// Frames written by the processor into the window's own surface (on X11 an image in memory
// shared with the server) and sent with SDL_UpdateWindowSurfaceRects. Only the rows that differ
// from the previous frame are converted and sent, so a still page costs a comparison.
class SdlSurfacePresenter : public Presenter {
public:
    SdlSurfacePresenter(SDL_Window* window, std::shared_ptr<SurfaceShare> share, int width, int height,
                        PixelFormat format, bool keepProportions, bool waitForVerticalBlank)
        : window_(window), share_(std::move(share)), width_(width), height_(height), format_(format),
          keepProportions_(keepProportions), paced_(waitForVerticalBlank),
          last_(size_t(width) * size_t(height)) {}
    ~SdlSurfacePresenter() override { share_->mapPointer = false; }

    bool Present(const uint16_t* pixels, int pitchBytes) override {
        if (!pixels) return false;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return false;
        const bool whole = !shown_ || surface != surface_ || surface->w != surfaceWidth_ ||
                           surface->h != surfaceHeight_ || share_->exposures != exposures_;
        surface_ = surface;
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        exposures_ = share_->exposures;
        // Bands of rows that changed, kept in last_ as they are found.
        bands_.clear();
        const size_t rowBytes = size_t(width_) * 2;
        for (int y = 0; y < height_; ++y) {
            const void* row = reinterpret_cast<const uint8_t*>(pixels) + ptrdiff_t(y) * pitchBytes;
            uint16_t* kept = &last_[size_t(y) * width_];
            if (!whole && std::memcmp(kept, row, rowBytes) == 0) continue;
            std::memcpy(kept, row, rowBytes);
            if (!bands_.empty() && bands_.back().y + bands_.back().h == y) ++bands_.back().h;
            else bands_.push_back(SDL_Rect{0, y, width_, 1});
        }
        shown_ = true;
        if (bands_.empty()) {
            Pace();
            return true;
        }
        bool ok;
        if (surface->w == width_ && surface->h == height_) {
            ok = WriteBands(surface) && SDL_UpdateWindowSurfaceRects(window_, bands_.data(), int(bands_.size())) == 0;
        } else {
            ok = PresentScaled(surface, whole);
        }
        // The kept rows are ahead of what the window shows: the next frame goes whole.
        if (!ok) shown_ = false;
        Pace();
        return ok;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

private:
    // The changed bands of last_ into a surface of the frame's size.
    bool WriteBands(SDL_Surface* target) {
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
        Pixel32Layout layout;
        const bool vector = Layout32(target->format, layout);
        const uint32_t own = format_ == PixelFormat::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
        bool ok = true;
        for (const SDL_Rect& band : bands_) {
            const uint16_t* from = &last_[size_t(band.y) * width_];
            uint8_t* to = static_cast<uint8_t*>(target->pixels) + ptrdiff_t(band.y) * target->pitch;
            if (vector) {
                for (int y = 0; y < band.h; ++y)
                    ConvertPixels16To32(reinterpret_cast<uint32_t*>(to + ptrdiff_t(y) * target->pitch),
                                        from + size_t(y) * width_, size_t(width_), format_, layout);
            } else if (SDL_ConvertPixels(width_, band.h, own, from, width_ * 2, target->format->format, to,
                                         target->pitch) != 0) {
                ok = false;
            }
        }
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        return ok;
    }

    // A window of another size: the frame in the surface's format at its own size, then one
    // nearest-pixel stretch, filling a window and keeping the proportions in full screen.
    bool PresentScaled(SDL_Surface* surface, bool whole) {
        if (!staging_ || staging_->format->format != surface->format->format) {
            staging_.reset(SDL_CreateRGBSurfaceWithFormat(0, width_, height_, surface->format->BitsPerPixel,
                                                          surface->format->format));
            if (!staging_) return false;
            SDL_SetSurfaceBlendMode(staging_.get(), SDL_BLENDMODE_NONE);
            bands_.assign(1, SDL_Rect{0, 0, width_, height_});
            whole = true;
        }
        if (!WriteBands(staging_.get())) return false;
        SDL_Rect target{0, 0, surface->w, surface->h};
        if (keepProportions_) {
            // The largest rectangle of the frame's proportions, centred.
            if (int64_t(surface->w) * height_ <= int64_t(surface->h) * width_) {
                target.h = int(int64_t(surface->w) * height_ / width_);
                target.y = (surface->h - target.h) / 2;
            } else {
                target.w = int(int64_t(surface->h) * width_ / height_);
                target.x = (surface->w - target.w) / 2;
            }
            share_->frame = target;
            share_->frameWidth = width_;
            share_->frameHeight = height_;
            share_->mapPointer = true;
        }
        if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        if (SDL_BlitScaled(staging_.get(), nullptr, surface, &target) != 0) return false;
        return SDL_UpdateWindowSurface(window_) == 0;
    }

    // A presenter asked to wait for the display's refresh holds each frame to its period, as
    // the frame timer is off then.
    void Pace() {
        if (!paced_) return;
        SDL_DisplayMode mode;
        int rate = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
        const uint64_t period = 1000 / uint64_t(rate), now = SDL_GetTicks64();
        if (nextDue_ > now && nextDue_ - now <= period) SDL_Delay(uint32_t(nextDue_ - now));
        nextDue_ = std::max(now, nextDue_) + period;
    }

    SDL_Window* window_;
    std::shared_ptr<SurfaceShare> share_;
    int width_, height_;
    PixelFormat format_;
    bool keepProportions_, paced_;
    std::vector<uint16_t> last_; // the frame as last shown, rows of width_
    std::vector<SDL_Rect> bands_;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> staging_;
    SDL_Surface* surface_ = nullptr;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    uint32_t exposures_ = 0;
    bool shown_ = false;
    uint64_t nextDue_ = 0;
};

// Whether a renderer draws on a graphics card: not SDL's own software renderer, and not OpenGL
// running on the processor.
bool RendererUsesGraphicsCard(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return true;
    // The renderer's context is current once it has been made.
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString || !SDL_GL_GetCurrentContext()) return true;
    const unsigned char* name = getString(0x1F01); // GL_RENDERER
    return !name || !IsSoftwareGlRenderer(reinterpret_cast<const char*>(name));
}

// Asked of a hidden window of its own: an OpenGL renderer on the program's window would make
// SDL build that window again (a new X window) even when it is not kept.
bool GraphicsCardRenders() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    SDL_Renderer* renderer = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED);
    const bool card = renderer && RendererUsesGraphicsCard(renderer);
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(probe);
    return card;
}

} // namespace

bool IsSoftwareGlRenderer(std::string_view glRenderer) {
    std::string lower(glRenderer);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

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
        // SDL drops a move whose place in the window is the last one's, and while the window
        // follows the pointer by even steps each one is: the pointer itself is looked at.
        if (dragging_) FollowPointer();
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
        uint32_t flags = SDL_RENDERER_ACCELERATED | (waitForVerticalBlank ? SDL_RENDERER_PRESENTVSYNC : 0);
        // Asked once a window: the probe makes a window and an OpenGL context of its own.
        if (!graphicsCard_)
            graphicsCard_ = GraphicsCardRenders();
        if (!*graphicsCard_)
            if (auto surface = CreateSurfacePresenter(width, height, format, waitForVerticalBlank)) return surface;
        // One presenter at a time owns the window's renderer. A video driver without a surface
        // of its own takes whatever renderer SDL has.
        SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, flags);
        if (!renderer) renderer = SDL_CreateRenderer(window_, -1, flags & ~uint32_t(SDL_RENDERER_ACCELERATED));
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
        bool left = false;
        DesktopPointer(gx, gy, left);
        if (!left) return;
        dragging_ = true;
        SDL_GetWindowPosition(window_, &dragTargetX_, &dragTargetY_);
        // The drag is asked for on the first move after the press: measured from the press, the
        // window keeps the pointer where it was pressed instead of trailing it by that move.
        if (pressHeld_) {
            dragPointerX_ = pressX_, dragPointerY_ = pressY_;
            dragWindowX_ = pressWindowX_, dragWindowY_ = pressWindowY_;
            FollowDrag(true); // this move too: a single step is all a tablet may send
            return;
        }
        dragPointerX_ = gx, dragPointerY_ = gy;
        SDL_GetWindowPosition(window_, &dragWindowX_, &dragWindowY_);
    }

private:
    std::unique_ptr<Presenter> CreateSurfacePresenter(int width, int height, PixelFormat format,
                                                      bool waitForVerticalBlank) {
        // SDL would back the surface with a renderer of its own; the X11 image in shared
        // memory is what is wanted here. SDL reads the hint when it makes its first surface.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(window_)) return nullptr;
        share_->mapPointer = false;
        return std::make_unique<SdlSurfacePresenter>(window_, share_, width, height, format, IsFullScreen(),
                                                     waitForVerticalBlank);
    }

    // Pointer positions in frame pixels while a surface presenter keeps a full-screen frame's
    // proportions, as the renderer's logical size gives them.
    void MapPointer(int32_t& x, int32_t& y) const {
        const SurfaceShare& s = *share_;
        if (!s.mapPointer || s.frame.w <= 0 || s.frame.h <= 0) return;
        x = int32_t(int64_t(x - s.frame.x) * s.frameWidth / s.frame.w);
        y = int32_t(int64_t(y - s.frame.y) * s.frameHeight / s.frame.h);
    }

    // While a drag runs the window follows the pointer's desktop position (its position in
    // the window changes as the window moves); the drag's moves and release stay here.
    bool FollowDrag(bool buttonHeld) {
        if (!dragging_) return false;
        if (!buttonHeld) {
            dragging_ = false;
            return true;
        }
        FollowPointer();
        return true;
    }

    // Moves the dragged window after the pointer while the left button is held (its release
    // ends the drag, as an event).
    void FollowPointer() {
        int gx = 0, gy = 0;
        bool left = false;
        DesktopPointer(gx, gy, left);
        if (!left) return;
        const int x = dragWindowX_ + gx - dragPointerX_, y = dragWindowY_ + gy - dragPointerY_;
        if (x == dragTargetX_ && y == dragTargetY_) return; // each move waits for the window manager
        dragTargetX_ = x, dragTargetY_ = y;
        SDL_SetWindowPosition(window_, x, y);
    }

    // The pointer's desktop position now. The window's own coordinates would not do: they move
    // with the window. On X SDL answers what it last saw of relative motion, so a pointer set to
    // absolute points (tablets, remote desktops, virtual machines) would seem to stay at the
    // press: the X server is asked instead.
    void DesktopPointer(int& x, int& y, bool& leftHeld) const {
        if (QueryX11Pointer(window_, x, y, leftHeld)) return;
        leftHeld = (SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) != 0;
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
        if (kind == EventKind::PointerMove || kind == EventKind::PointerDown || kind == EventKind::PointerUp ||
            kind == EventKind::PointerDoubleClick)
            MapPointer(e.x, e.y);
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
            // The window stands still while nothing drags it: its position and the press's
            // place in it give the press's place on the desktop.
            SDL_GetWindowPosition(window_, &pressWindowX_, &pressWindowY_);
            pressX_ = pressWindowX_ + e.button.x, pressY_ = pressWindowY_ + e.button.y;
            pressHeld_ = true;
            Push(doubleClicks_ && e.button.clicks == 2 ? EventKind::PointerDoubleClick : EventKind::PointerDown, 0,
                 false, e.button.x, e.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) pressHeld_ = false;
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
            case SDL_WINDOWEVENT_EXPOSED: ++share_->exposures; break;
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
    std::shared_ptr<SurfaceShare> share_ = std::make_shared<SurfaceShare>();
    std::optional<bool> graphicsCard_; // whether a renderer on a graphics card exists
    bool doubleClicks_, hideCursor_;
    std::deque<Event> posted_, pending_;
    bool dragging_ = false;
    int dragPointerX_ = 0, dragPointerY_ = 0, dragWindowX_ = 0, dragWindowY_ = 0;
    int dragTargetX_ = 0, dragTargetY_ = 0; // where the window was last sent
    bool pressHeld_ = false; // the left button is down since the press below
    int pressX_ = 0, pressY_ = 0, pressWindowX_ = 0, pressWindowY_ = 0;
};

} // namespace

bool SdlWindowSystem::CheckDisplay(std::string& error) {
    // As long as a window is tried, so that a display server that is only busy still passes.
    return RetryFor(kDisplayRetryMs, kDisplayRetryStepMs, [&] { return OpenVideo(error) != nullptr; });
}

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
        video = OpenVideo(error);
        if (!video) return false;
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
