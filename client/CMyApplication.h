// The client program: its entry and its application object over the graphics library's frame.
// The application owns the one client manager, initialises and starts it, does the first frame's
// work (full-screen wish, back buffer, the logon page, the cursor), runs the manager's update
// every frame, and queues every key and pointer message as an input event.
#pragma once

#include "client/VXClientConfig.h"
#include "gfx/CGfxApplication.h"

#include <cstdint>
#include <memory>

class VXBitmapFont;
class VXSimulationClientManager;
class VXSurfaceHolder;

inline constexpr const VXChar* VX_CLIENT_TITLE = u"Vexmoor";
inline constexpr int32_t VX_CLIENT_WIDTH = 1024;
inline constexpr int32_t VX_CLIENT_HEIGHT = 768;
// The string id of the confirm-quit text, carried by the close request's event (1, 11).
inline constexpr int32_t VX_CLIENT_CONFIRM_QUIT_STRING = 50050;
inline constexpr uint32_t VX_CLIENT_EVENT_CLOSE_REQUEST = 11;
inline constexpr uint32_t VX_CLIENT_EVENT_MENU_COMMAND = 193;

class CMyApplication : public CGfxApplication {
public:
    // Takes the client manager (constructed, not initialised) for its own life.
    CMyApplication(const CGfxApplicationConfig& config, VXSimulationClientManager* client);
    ~CMyApplication() override;

    GfxResult CreateSysMemSurfaces(CGfxDisplay*, const void*) override { return 0; }
    GfxResult CreateVidMemSurfaces(CGfxDisplay*, const void*) override { return 0; }
    GfxResult ProcessNextFrame(CGfxSurface* backBuffer, uint32_t frameFlags) override;
    // A client manager that cannot initialise ends the program with the "Error" box.
    GfxResult InitInstance() override;
    GfxResult ExitInstance() override;
    GfxResult KeyDown(int32_t key, const int32_t* keyList) override;
    GfxResult KeyUp(int32_t key, const int32_t* keyList) override;
    GfxResult CharTyped(int32_t character, const int32_t* keyList) override;
    GfxResult PenDown(int32_t x, int32_t y) override;
    GfxResult PenUp(int32_t x, int32_t y) override;
    GfxResult PenDoubleClick(int32_t x, int32_t y) override;
    GfxResult PenMove(int32_t x, int32_t y) override;
    // In game the close box asks the player first (event (1, 11)); out of game it closes.
    uint32_t OnCloseRequest() override;
    void PostMenuCommandEvent(uint32_t command) override;
    // Also tells the client when the window loses the keys.
    GfxResult WindowProc(const platform::Event& event) override;

    // On, a start that finds the installation missing or damaged (StartProblems) ends the program
    // with the "Error" box naming each fault, instead of running on half made. The program turns
    // it on; tests' tiny installations hold only what each test needs, so it is off by default.
    void SetRequireWholeInstallation(bool on) { requireWholeInstallation_ = on; }
    // True once the start failed: the program ends with a failure status.
    bool StartFailed() const { return startFailed_; }

    VXSimulationClientManager* GetClient() const { return client_.get(); }
    VXSurfaceHolder* GetBackBufferHolder() const { return backBuffer_.get(); }
    uint32_t GetFrameCounter() const { return frameCounter_; }

private:
    GfxResult PostInput(uint32_t code, int32_t x, int32_t y, uint32_t key, bool typed = false);
    // With the check on and a fault found: the error text, and the failure InitInstance or the
    // first frame returns. 0 otherwise.
    GfxResult FailOnStartProblems();

    std::unique_ptr<VXSimulationClientManager> client_;
    std::unique_ptr<VXSurfaceHolder> backBuffer_;
    uint32_t frameCounter_ = 0;
    bool requireWholeInstallation_ = false;
    bool startFailed_ = false;
};

// The application configuration the client runs with.
CGfxApplicationConfig VXClientApplicationConfig(const void* instance);
// The display's large system font, kept from the first frame on (null before).
VXBitmapFont* VXClientGetLargeFont();
// Creates the client manager, reads the configuration and runs the application with the whole
// installation required: Run's result, or -1 when the objects cannot be had or the start failed.
int RunClient(const void* instance);
