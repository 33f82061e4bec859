// The updater's application object: a 640 x 480 window without frame or caption, moved by its top
// strip, whose frames draw page 9 and whose input goes straight to the updater's UI manager.
#pragma once

#include "gfx/CGfxApplication.h"

#include <cstdint>

class VXUpdaterLocks;

inline constexpr const VXChar* kVXUpdaterTitle = u"Vexmoor";
inline constexpr int32_t kVXUpdaterWidth = 640, kVXUpdaterHeight = 480;
// Rows of the page that move the window while only the left button is held.
inline constexpr int32_t kVXDragStripRows = 22;

// The configuration the updater runs with (the instance is any non-null token).
CGfxApplicationConfig VXUpdaterApplicationConfig(const void* instance);

class CMyApplication : public CGfxApplication {
public:
    using CGfxApplication::CGfxApplication;
    ~CMyApplication() override;

    GfxResult CreateSysMemSurfaces(CGfxDisplay*, const void*) override { return 0; }
    GfxResult CreateVidMemSurfaces(CGfxDisplay*, const void*) override { return 0; }
    GfxResult ProcessNextFrame(CGfxSurface* backBuffer, uint32_t frameFlags) override;
    GfxResult InitInstance() override;
    GfxResult ExitInstance() override;
    GfxResult OnMinimize() override { return 0; }
    GfxResult OnRestore() override { return 0; }
    GfxResult KeyUp(int32_t key, const int32_t* keyList) override;
    GfxResult CharTyped(int32_t character, const int32_t* keyList) override;
    GfxResult PenDown(int32_t x, int32_t y) override;
    GfxResult PenUp(int32_t x, int32_t y) override;
    GfxResult PenMove(int32_t x, int32_t y) override;
    GfxResult WindowProc(const platform::Event& event) override;
    GfxResult CreateMainWindow() override;

    // With exactly the left button held (buttons is the move's mk mask) and y in the top strip,
    // lets the window follow the pointer and answers 0; otherwise 1: the move goes to the page.
    virtual int DragWindow(int32_t x, int32_t y, uint32_t buttons, uint32_t reserved);

    // The updater's locks, released by ExitInstance, or before a new updater starts (not owned).
    void SetInstanceLock(VXUpdaterLocks* locks);
    // True once InitInstance found no page to show: the "Error" box named why, and the program
    // ends with a failure status.
    bool StartFailed() const { return startFailed_; }

private:
    GfxResult SendInput(uint32_t code, int32_t x, int32_t y, uint32_t key, bool typed = false);
    VXUpdaterLocks* lock_ = nullptr;
    bool startFailed_ = false;
};
