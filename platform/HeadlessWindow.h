// Headless window system for tests: scripted input, captured frames, recorded message boxes.
// Waiting sleeps on the clock in force, so with a FakeClock nothing waits for real time.
#pragma once

#include "platform/Window.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class HeadlessWindow;

struct CapturedFrame {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::Rgb565;
    std::vector<uint16_t> pixels; // width * height, rows packed
};

struct RecordedMessageBox {
    std::u16string caption, text;
};

class HeadlessWindowSystem : public WindowSystem {
public:
    explicit HeadlessWindowSystem(int screenWidth = 1920, int screenHeight = 1080);
    ~HeadlessWindowSystem() override;

    std::unique_ptr<Window> CreateWindow(const WindowConfig& config, std::string& error) override;
    void GetScreenSize(int& width, int& height) override;
    void ShowMessageBox(Window* owner, std::u16string_view caption, std::u16string_view text) override;
    // Recorded, never opened; failOpenUrl refuses.
    bool OpenUrl(const std::string& url) override;
    // Keys pushed down and not yet up, and those a test holds with SetKeyHeld.
    bool IsKeyHeld(uint32_t key) override;
    void SetKeyHeld(uint32_t key, bool held);

    // Input for the window (queued until one exists).
    void PushEvent(const Event& event);
    void PushKey(uint32_t key, bool down, bool repeat = false);
    void PushChar(char16_t ch);
    // buttons: the mk mask a pointer move carries.
    void PushPointer(EventKind kind, int x, int y, uint32_t buttons = 0);
    void SetCursorPosition(int x, int y) { cursorX_ = x, cursorY_ = y; }

    // Failure injection.
    bool failCreateWindow = false;
    bool failCreatePresenter = false;
    bool failOpenUrl = false;

    // Called after each presented frame with the frame's number (from 1); a test scripts
    // input frame by frame through it.
    std::function<void(uint64_t frame)> onPresent;
    // Called when a window waits for input with nothing queued (before the clock sleeps);
    // a test plays the user coming back here.
    std::function<void()> onIdleWait;
    // Called while a box shows, before ShowMessageBox returns: a real box waits on the person
    // there, and a test looks at what the program did before it.
    std::function<void(const RecordedMessageBox&)> onMessageBox;

    uint64_t FrameCount() const { return frameCount_; }
    const CapturedFrame& LastFrame() const { return lastFrame_; }
    const std::vector<RecordedMessageBox>& MessageBoxes() const { return boxes_; }
    const std::vector<std::string>& OpenedUrls() const { return urls_; }
    HeadlessWindow* CurrentWindow() const { return window_; }
    int WindowsCreated() const { return windowsCreated_; }

private:
    friend class HeadlessWindow;
    friend class HeadlessPresenter;
    int screenWidth_, screenHeight_;
    int cursorX_ = 0, cursorY_ = 0;
    std::deque<Event> pending_;
    HeadlessWindow* window_ = nullptr;
    int windowsCreated_ = 0;
    uint64_t frameCount_ = 0;
    CapturedFrame lastFrame_;
    std::vector<RecordedMessageBox> boxes_;
    std::vector<std::string> urls_;
    std::vector<uint32_t> heldKeys_;
};

class HeadlessWindow : public Window {
public:
    HeadlessWindow(HeadlessWindowSystem& system, const WindowConfig& config);
    ~HeadlessWindow() override;

    bool PollEvent(Event& event) override;
    void WaitEvent(uint32_t timeoutMs) override;
    void PostEvent(const Event& event) override;
    void GetClientSize(int& width, int& height) const override;
    void SetClientSize(int width, int height) override;
    void GetPosition(int& x, int& y) const override;
    void SetPosition(int x, int y) override;
    bool GetCursorPosition(int& x, int& y) const override;
    bool IsFullScreen() const override { return fullScreen_; }
    void SetFullScreen(bool fullScreen) override;
    void SetResizable(bool resizable) override { config_.resizable = resizable; }
    void SetCursorHidden(bool hidden) override { cursorHidden_ = hidden; }
    void Show() override { shown_ = true; }
    void Minimize() override;
    void SetTitle(std::u16string_view title) override { config_.title = title; }
    std::unique_ptr<Presenter> CreatePresenter(int width, int height, PixelFormat format,
                                               bool waitForVerticalBlank) override;
    // Counted; the window does not move.
    void StartMoveWithPointer() override { ++moveStarts_; }

    const WindowConfig& Config() const { return config_; }
    int MoveWithPointerStarts() const { return moveStarts_; }
    const WindowTimers& Timers() const { return timers_; }
    bool Shown() const { return shown_; }
    bool Minimized() const { return minimized_; }
    bool CursorHidden() const { return cursorHidden_; }
    // Input from the system's queue lands here.
    void Deliver(const Event& event) { input_.push_back(event); }

private:
    HeadlessWindowSystem& system_;
    WindowConfig config_;
    std::deque<Event> posted_, input_;
    int x_ = 0, y_ = 0;
    bool fullScreen_ = false, shown_ = false, minimized_ = false, cursorHidden_ = false;
    int moveStarts_ = 0;
};

} // namespace platform
