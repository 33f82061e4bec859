// The real window on a real X server: starts Xvfb with its screen kept in a file, runs the
// application frame at 1024x768 through SDL, and checks (and saves as PNG) what the screen
// shows. Skipped when Xvfb is missing or cannot start.
#include "gfx/CGfxApplication.h"

#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxImageCodec.h"
#include "gfx/CGfxSurface.h"

#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <memory>
#include <unistd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The X11 client libraries keep a few blocks for the life of the process (input method and
// resource database), and SDL unloads them on the way out, so the leak checker reports what
// it can no longer attribute. Our own frame is checked for leaks by the headless tests.
#define VX_X11_LEAKS_IGNORED __lsan::ScopedDisabler x11LeaksIgnored
#else
#define VX_X11_LEAKS_IGNORED
#endif

extern char** environ;

namespace fs = std::filesystem;

using vxtest::ReadXwd;
using vxtest::Screen;
using vxtest::Xvfb;

namespace {

class ShowApp : public CGfxApplication {
public:
    using CGfxApplication::CGfxApplication;
    GfxResult CreateSysMemSurfaces(CGfxDisplay*, const void*) override { return 0; }
    GfxResult CreateVidMemSurfaces(CGfxDisplay*, const void*) override { return 0; }
    GfxResult ProcessNextFrame(CGfxSurface* back, uint32_t) override {
        ++frames;
        VXRect left{0, 0, 512, 768}, right{512, 0, 1024, 768}, box{400, 300, 624, 468};
        back->FillRect(&left, 0x0000FF, 0, nullptr);  // red (0x00BBGGRR)
        back->FillRect(&right, 0xFF0000, 0, nullptr); // blue
        back->FillRect(&box, 0x00FF00, 0, nullptr);   // green
        if (frames == 10 && onTenth) onTenth();
        if (frames == 12) Shutdown();
        return 0;
    }
    int frames = 0;
    std::function<void()> onTenth;
};

} // namespace

TEST(XvfbWindow, TheRealWindowShowsItsFramesAt1024x768) {
    Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start here";
    setenv("DISPLAY", (":" + std::to_string(server.Display())).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("VX_NO_MESSAGE_BOX", "1", 1);

    static const int instance = 0;
    CGfxApplicationConfig config;
    config.hInstance = &instance;
    config.title = u"Vexmoor";
    config.frameRate = 60;
    config.flags = 0x1020;
    config.displayMode = 1;
    config.width = 1024;
    config.height = 768;
    Screen screen;
    int wx = -1, wy = -1, cw = 0, ch = 0;
    bool read = false;
    // A loaded server that refuses the first connection is tried again by the window system.
    auto app = std::make_unique<ShowApp>(config);
    ShowApp* running = app.get();
    running->onTenth = [&, running] {
        running->GetWindow()->GetPosition(wx, wy);
        running->GetWindow()->GetClientSize(cw, ch);
        read = ReadXwd(server.ScreenFile(), screen);
    };
    VX_X11_LEAKS_IGNORED;
    const GfxResult result = app->Run();
    ASSERT_EQ(result, 0) << "window or display did not open";
    ASSERT_EQ(app->frames, 12);
    ASSERT_TRUE(read) << "the screen file could not be read";
    EXPECT_EQ(cw, 1024);
    EXPECT_EQ(ch, 768);
    // Centred on the 1280x1024 screen (no window manager adds a frame).
    EXPECT_EQ(wx, 128);
    EXPECT_EQ(wy, 128);
    ASSERT_GE(wx, 0);
    ASSERT_GE(wy, 0);
    ASSERT_LE(wx + 1024, screen.width);
    ASSERT_LE(wy + 768, screen.height);

    // What was shown, saved for a person to look at.
    CGfxImage shot;
    shot.width = 1024;
    shot.height = 768;
    shot.rgba.resize(size_t(1024) * 768 * 4);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            uint32_t v = screen.At(wx + x, wy + y);
            uint8_t* p = shot.Pixel(x, y);
            p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v), p[3] = 255;
        }
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodePngImage(shot, png), 0);
    std::string out = std::string(VX_BINARY_DIR) + "/xvfb_window.png";
    EXPECT_EQ(WriteImageFile(out, png), 0);

    EXPECT_EQ(screen.At(wx + 10, wy + 10) & 0xF8F8F8, 0xF80000u);
    EXPECT_EQ(screen.At(wx + 1000, wy + 700) & 0xF8F8F8, 0x0000F8u);
    EXPECT_EQ(screen.At(wx + 512, wy + 384) & 0xF8F8F8, 0x00F800u);
    EXPECT_EQ(screen.At(wx + 399, wy + 384) & 0xF8F8F8, 0xF80000u); // the box's edge is sharp
}

// The same frame over SDL's dummy video driver: the SDL path runs wherever there is no screen.
TEST(SdlDummyWindow, TheFrameRunsOverSdlWithoutAScreen) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    static const int instance = 0;
    CGfxApplicationConfig config;
    config.hInstance = &instance;
    config.title = u"Vexmoor";
    config.frameRate = 0; // no pacing: as fast as it goes
    config.width = 320;
    config.height = 240;
    ShowApp app(config);
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 12);
    EXPECT_EQ(app.GetErrorText()[0], 0);
}
