// CGfxApplication: the graphics library's application frame. It owns the library context,
// the display, the key input and the frame timer; creates and destroys the main window; runs
// the message loop with one frame step whenever no event is waiting; and turns window events
// into the application's input hooks. A program derives one class and fills one
// CGfxApplicationConfig before construction. Single-threaded: everything runs on Run's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/VXTypes.h"
#include "gfx/CGfxResult.h"
#include "platform/Window.h"

class CGfxContext;
class CGfxDisplay;
class CGfxInput;
class CGfxSurface;
class CGfxTimer;
class CGfxWindowPresenter;

// Display flags handed to the display's open.
inline constexpr uint32_t GFX_APP_FULLSCREEN = 0x10;
inline constexpr uint32_t GFX_APP_WAITVSYNC = 0x1000;

// Frame flags handed to ProcessNextFrame.
inline constexpr uint32_t GFX_FRAME_LATE = 1;          // the previous frame was late
inline constexpr uint32_t GFX_FRAME_REACTIVATED = 2;   // first frame after the application was inactive
inline constexpr uint32_t GFX_FRAME_RESTORED = 4;      // lost surfaces were restored

// Key codes the frame hands to the key hooks.
inline constexpr int32_t GFX_KEYCODE_UP = 0x7011, GFX_KEYCODE_DOWN = 0x7012, GFX_KEYCODE_LEFT = 0x7013,
                         GFX_KEYCODE_RIGHT = 0x7014, GFX_KEYCODE_START = 0x7015, GFX_KEYCODE_A = 0x7016,
                         GFX_KEYCODE_B = 0x7017, GFX_KEYCODE_C = 0x7018, GFX_KEYCODE_DELETE = 0x7019;

// Menu commands reach PostMenuCommandEvent as id - 40000.
inline constexpr uint32_t GFX_MENU_COMMAND_FIRST = 40001, GFX_MENU_COMMAND_LAST = 40012;

// The application configuration record, copied whole by the constructor.
struct CGfxApplicationConfig {
    const void* hInstance = nullptr;   // the program; any non-null token (icons and accelerators are not loaded)
    const VXChar* title = nullptr;     // window title and prefix of the window class name
    uint32_t frameRate = 0;            // 0: no pacing
    uint32_t flags = 0;                // display flags
    uint32_t displayMode = 0;          // orientation applied after opening (1, 2, 4, 8; 0 none)
    uint32_t doubleClicks = 0;
    uint32_t runWhenInactive = 0;
    uint32_t reserved = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t zoomWidth = 0;             // rewritten by ApplyWindowMode
    int32_t zoomHeight = 0;
    uint32_t bitsPerPixel = 0;         // 0 or 16
    uint32_t refreshRate = 0;          // 0 means 60
    uint32_t iconId = 0;
    uint32_t extraStyle = 0;           // nonzero: the window keeps a fixed size
    uint32_t hideCursor = 0;
};

class CGfxApplication {
public:
    static constexpr size_t kTextSize = 260;
    // An error text names whole paths, so it has room for several.
    static constexpr size_t kErrorTextSize = 1024;

    explicit CGfxApplication(const CGfxApplicationConfig& config);
    virtual ~CGfxApplication();
    CGfxApplication(const CGfxApplication&) = delete;
    CGfxApplication& operator=(const CGfxApplication&) = delete;

    virtual GfxResult Run();
    virtual GfxResult Shutdown();
    virtual GfxResult Minimize();
    virtual GfxResult SkipFrames(uint32_t count);
    virtual GfxResult SetFrameRate(uint32_t rate);
    virtual GfxResult ChangeDisplayMode(uint32_t mode);
    virtual GfxResult SetErrorText(const VXChar* text, uint32_t code);
    virtual GfxResult CreateSysMemSurfaces(CGfxDisplay* display, const void* hInstance) = 0;
    virtual GfxResult CreateVidMemSurfaces(CGfxDisplay* display, const void* hInstance) = 0;
    virtual GfxResult ProcessNextFrame(CGfxSurface* backBuffer, uint32_t frameFlags) = 0;
    virtual GfxResult InitInstance() { return 0; }
    virtual GfxResult ExitInstance() { return 0; }
    virtual GfxResult OnMinimize() { return 0; }
    virtual GfxResult OnRestore() { return 0; }
    virtual GfxResult KeyDown(int32_t key, const int32_t* keyList) { return 0; }
    virtual GfxResult KeyUp(int32_t key, const int32_t* keyList) { return 0; }
    // A typed character (a UTF-16 unit); by default it arrives as a key release. An application
    // that tells characters from keys overrides it: the codes of the keys above are characters too.
    virtual GfxResult CharTyped(int32_t character, const int32_t* keyList) { return KeyUp(character, keyList); }
    virtual GfxResult PenDown(int32_t x, int32_t y) { return 0; }
    virtual GfxResult PenUp(int32_t x, int32_t y) { return 0; }
    virtual GfxResult PenDoubleClick(int32_t x, int32_t y) { return 0; }
    virtual GfxResult PenMove(int32_t x, int32_t y) { return 0; }
    virtual GfxResult WindowProc(const platform::Event& event);
    virtual GfxResult CreateMainWindow();
    virtual GfxResult DestroyMainWindow();
    virtual GfxResult OpenDisplay();
    virtual GfxResult CloseDisplay();
    virtual GfxResult ApplyWindowMode(bool fullScreen);

    // What the frame asks of the program above it. The close box asks OnCloseRequest, whose
    // answer becomes the quit flag (1 closes, 0 keeps the window while the player is asked);
    // without an override the window closes at once. Menu commands 40001 to 40012 go to
    // PostMenuCommandEvent as 1 to 12.
    virtual uint32_t OnCloseRequest() { return 1; }
    virtual void PostMenuCommandEvent(uint32_t command) {}

    // No accelerator table is loaded: a program reaches a menu command by posting it here.
    void PostCommand(uint32_t commandId);

    CGfxContext* GetGfxContext() const { return m_context.get(); }
    CGfxDisplay* GetDisplay() const { return m_display.get(); }
    CGfxInput* GetInput() const { return m_input.get(); }
    CGfxTimer* GetTimer() const { return m_timer.get(); }
    platform::Window* GetWindow() const { return m_window.get(); }
    const CGfxApplicationConfig& GetConfig() const { return m_config; }
    const VXChar* GetErrorText() const { return m_errorText; }
    const VXChar* GetClassName() const { return m_className; }
    bool IsActive() const { return m_active != 0; }
    bool IsQuitting() const { return m_quit != 0; }
    uint32_t GetFrameFlags() const { return m_frameFlags; }
    // Pointer positions are halved before mapping while this is set (nothing sets it today).
    void SetPointerHalving(bool halve) { m_halvePointer = halve; }

    // The one main window of the process, while it exists.
    static platform::Window* GetMainWindow() { return s_mainWindow; }

    // One frame step, as the loop runs it when no event is waiting (public for tests).
    GfxResult FrameStep();

protected:
    // The key list handed to key hooks: the input's rotated arrows, then F4, F11, F2, F3.
    void FetchKeyList(int32_t keyList[8]);
    bool MapPointer(const platform::Event& event, int32_t& x, int32_t& y);
    void CentrePosition(int& x, int& y) const;

    uint32_t m_active = 1;
    uint32_t m_displayModePending = 0;
    uint32_t m_skipCount = 0;
    uint32_t m_quit = 0;
    uint32_t m_minimizeRequest = 0;
    uint32_t m_wasInactive = 0;
    VXChar m_errorText[kErrorTextSize] = {};
    VXChar m_className[kTextSize] = {};
    uint32_t m_frameFlags = 0;
    uint32_t m_displayPacesFrames = 0;
    CGfxApplicationConfig m_config;
    std::unique_ptr<CGfxContext> m_context;
    std::unique_ptr<CGfxDisplay> m_display;
    std::unique_ptr<CGfxInput> m_input;
    std::unique_ptr<CGfxTimer> m_timer;
    int m_screenWidth = 0, m_screenHeight = 0;
    int m_outerWidth = 0, m_outerHeight = 0;
    bool m_halvePointer = false;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<CGfxWindowPresenter> m_presenter;
    std::u16string m_titleCopy;

    static platform::Window* s_mainWindow;
};
