/*
 * Stands in for a desktop using memory alone. Pushed events go through the system object to the
 * current window's input queue, or wait in pending_ until a window exists, and PollEvent hands
 * them out. Frames travel the other way: a presenter copies each accepted one into the system's
 * lastFrame_. Windows and presenters keep a plain reference to the system for the screen size,
 * cursor and callbacks, so it must outlive them.
 */
#include "platform/HeadlessWindow.h"

#include "platform/Clock.h"
#include "platform/Utf.h"

#include <algorithm>
#include <cstdio>

namespace platform {

class HeadlessPresenter : public Presenter {
public:
    HeadlessPresenter(HeadlessWindowSystem& system, int width, int height, PixelFormat format)
        : system_(system), width_(width), height_(height), format_(format) {}

    bool Present(const uint16_t* pixels, int pitchBytes) override {
        // The pitch is in bytes and a pixel takes two, so a width of 640 needs at least 1280. A
        // refused frame leaves the last capture and the count as they were.
        if (!pixels || pitchBytes < width_ * 2) return false;
        CapturedFrame& frame = system_.lastFrame_;
        frame.width = width_;
        frame.height = height_;
        frame.format = format_;
        frame.pixels.resize(size_t(width_) * size_t(height_));
        // Rows are stepped in bytes because the source may be padded. With width 3 and pitch 8,
        // row 1 is read from byte 8 and stored from pixel 3.
        const uint8_t* row = reinterpret_cast<const uint8_t*>(pixels);
        for (int y = 0; y < height_; ++y, row += pitchBytes) {
            const uint16_t* src = reinterpret_cast<const uint16_t*>(row);
            std::copy(src, src + width_, frame.pixels.begin() + ptrdiff_t(y) * width_);
        }
        // Copy and count come before the callback, so it already sees this frame through LastFrame
        // and FrameCount.
        ++system_.frameCount_;
        if (system_.onPresent) system_.onPresent(system_.frameCount_);
        return true;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

private:
    HeadlessWindowSystem& system_;
    int width_, height_;
    PixelFormat format_;
};

HeadlessWindowSystem::HeadlessWindowSystem(int screenWidth, int screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

std::unique_ptr<Window> HeadlessWindowSystem::CreateWindow(const WindowConfig& config, std::string& error) {
    if (failCreateWindow) {
        error = "window creation refused";
        return nullptr;
    }
    auto window = std::make_unique<HeadlessWindow>(*this, config);
    // Not owned: the caller holds the window, and its destructor clears this pointer. A later
    // window takes over as the target of pushed events.
    window_ = window.get();
    ++windowsCreated_;
    // Oldest first, so early input keeps its order ahead of anything pushed from now on.
    while (!pending_.empty()) {
        window_->Deliver(pending_.front());
        pending_.pop_front();
    }
    return window;
}

void HeadlessWindowSystem::GetScreenSize(int& width, int& height) {
    width = screenWidth_;
    height = screenHeight_;
}

void HeadlessWindowSystem::ShowMessageBox(Window*, std::u16string_view caption, std::u16string_view text) {
    // Recorded before the callback runs, so MessageBoxes already includes this box there.
    boxes_.push_back({std::u16string(caption), std::u16string(text)});
    std::fprintf(stderr, "[%s] %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
    if (onMessageBox)
        onMessageBox(boxes_.back());
}

bool HeadlessWindowSystem::OpenUrl(const std::string& url) {
    if (failOpenUrl)
        return false;
    urls_.push_back(url);
    return true;
}

void HeadlessWindowSystem::PushEvent(const Event& event) {
    if (window_)
        window_->Deliver(event);
    else
        pending_.push_back(event);
}

bool HeadlessWindowSystem::IsKeyHeld(uint32_t key) {
    return std::find(heldKeys_.begin(), heldKeys_.end(), key) != heldKeys_.end();
}

// A key is listed at most once, so one release ends the hold however many repeats came before.
void HeadlessWindowSystem::SetKeyHeld(uint32_t key, bool held) {
    auto it = std::find(heldKeys_.begin(), heldKeys_.end(), key);
    if (held && it == heldKeys_.end())
        heldKeys_.push_back(key);
    else if (!held && it != heldKeys_.end())
        heldKeys_.erase(it);
}

void HeadlessWindowSystem::PushKey(uint32_t key, bool down, bool repeat) {
    // Takes effect at once: IsKeyHeld can report the key before the window has polled its event.
    SetKeyHeld(key, down);
    Event e;
    e.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
    e.key = key;
    e.repeat = repeat;
    PushEvent(e);
}

void HeadlessWindowSystem::PushChar(char16_t ch) {
    Event e;
    e.kind = EventKind::Char;
    e.key = ch;
    PushEvent(e);
}

void HeadlessWindowSystem::PushPointer(EventKind kind, int x, int y, uint32_t buttons) {
    Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    cursorX_ = x;
    cursorY_ = y;
    PushEvent(e);
}

HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& system, const WindowConfig& config)
    : system_(system), config_(config), fullScreen_(config.fullScreen) {
    x_ = config.x < 0 ? 0 : config.x;
    y_ = config.y < 0 ? 0 : config.y;
}

HeadlessWindow::~HeadlessWindow() {
    // Destroying an older window must not detach a newer one. With no current window, events
    // collect in pending_ again.
    if (system_.window_ == this) system_.window_ = nullptr;
}

bool HeadlessWindow::PollEvent(Event& event) {
    // Timers run before the queues are checked, so an event posted by one can be returned by this
    // same call.
    timers_.RunDue();
    // Posted events go ahead of input, even input that arrived earlier.
    std::deque<Event>& queue = !posted_.empty() ? posted_ : input_;
    if (queue.empty()) return false;
    event = queue.front();
    queue.pop_front();
    if (event.kind == EventKind::Activate) minimized_ = false;
    return true;
}

void HeadlessWindow::WaitEvent(uint32_t timeoutMs) {
    if (!posted_.empty() || !input_.empty()) return;
    if (system_.onIdleWait) system_.onIdleWait();
    // Checked again because onIdleWait may have queued something. Otherwise the nearer limit wins:
    // a timeout of 100 with a timer due in 30 sleeps 30.
    if (posted_.empty() && input_.empty()) Sleep(std::min(timeoutMs, timers_.MillisecondsToNext()));
}

void HeadlessWindow::PostEvent(const Event& event) { posted_.push_back(event); }

void HeadlessWindow::GetClientSize(int& width, int& height) const {
    // The windowed size stays in config_ meanwhile and applies again once full screen ends.
    if (fullScreen_) {
        width = system_.screenWidth_;
        height = system_.screenHeight_;
    } else {
        width = config_.width;
        height = config_.height;
    }
}

void HeadlessWindow::SetClientSize(int width, int height) {
    config_.width = width;
    config_.height = height;
}

void HeadlessWindow::GetPosition(int& x, int& y) const {
    x = x_;
    y = y_;
}

void HeadlessWindow::SetPosition(int x, int y) {
    x_ = x;
    y_ = y;
}

bool HeadlessWindow::GetCursorPosition(int& x, int& y) const {
    x = system_.cursorX_;
    y = system_.cursorY_;
    return true;
}

void HeadlessWindow::SetFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }

void HeadlessWindow::Minimize() {
    // Repeated calls queue one event; the state lasts until PollEvent hands out an Activate.
    if (minimized_) return;
    minimized_ = true;
    Event e;
    e.kind = EventKind::Minimized;
    input_.push_back(e);
}

std::unique_ptr<Presenter> HeadlessWindow::CreatePresenter(int width, int height, PixelFormat format, bool) {
    if (system_.failCreatePresenter || width <= 0 || height <= 0) return nullptr;
    return std::make_unique<HeadlessPresenter>(system_, width, height, format);
}

} // namespace platform
