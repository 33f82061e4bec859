// The real VEXUpdater program on a real X server: an installation with its "UpdateTool" folder,
// the program copied into it and started as its own copy, and what the screen shows once page 9
// is up, checked and saved as build/.../updater_window.png for a person to look at. Skipped when
// Xvfb is missing or cannot start.
#include "PatchServer.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include "gfx/CGfxImageCodec.h"

#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

using vxtest::ReadXwd;
using vxtest::Screen;
using vxtest::Xvfb;

namespace {

// The box around every pixel that is not black.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box Lit(const Screen& s) {
    Box b;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y)) {
                b.left = std::min(b.left, x), b.top = std::min(b.top, y);
                b.right = std::max(b.right, x), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

} // namespace

TEST(XvfbUpdater, TheRealUpdaterShowsPageNineCentredWithoutAFrame) {
    Xvfb server;
    if (!server.Start("vx_upd_xvfb_"))
        GTEST_SKIP() << "Xvfb could not start here";
    vxtest::TempFolder inst;
    std::string error;
    ASSERT_TRUE(VXBuildUpdateTool(inst.Path(), kVXDejaVuFolder, &error)) << error;
    vxtest::WriteFile(inst.Path() + "server.ini", "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=Local\r\nserverCount=2\r\n"
                                                  "serverName1=Local patch server\r\nserverAddr1=http://127.0.0.1:9/patch\r\n"
                                                  "serverName2=Second server\r\nserverAddr2=http://127.0.0.1:9/patch\r\n");
    fs::copy_file(std::string(VX_BINARY_DIR) + "/VEXUpdater", inst.Path() + "VEXUpdater");

    setenv("DISPLAY", (":" + std::to_string(server.Display())).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("VX_NO_MESSAGE_BOX", "1", 1);
    setenv("XDG_RUNTIME_DIR", inst.Path().c_str(), 1); // its own single-instance lock
    // The X11 client libraries keep blocks for the life of the process; our own code is checked
    // for leaks by the headless tests.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // Started as its own copy, so that this is the process that shows the window.
    vxtest::ChildProcess updater;
    vxtest::ChildOptions options;
    options.output = inst.Path() + "console.txt";
    ASSERT_TRUE(updater.Start(inst.Path() + "VEXUpdater", {"*_*"}, options));

    // Waits (real time: another process draws) until the page is on the screen.
    Screen screen;
    Box box;
    const int wantLeft = (1280 - 640) / 2, wantTop = (1024 - 480) / 2;
    // The program itself tries the display again when a loaded server refuses it at first.
    for (int i = 0; i < 600 && updater.Running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (ReadXwd(server.ScreenFile(), screen)) {
            box = Lit(screen);
            // The status line is drawn last: its text shows once the page is whole.
            if (box.right - box.left == 639 && box.bottom - box.top == 479 && screen.At(wantLeft + 30, wantTop + 290))
                break;
        }
    }
    const int status = updater.Stop(SIGTERM, 30000);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
    // The terminal that ran it shows nothing of its folders.
    const std::string console = vxtest::ReadFile(inst.Path() + "console.txt");
    EXPECT_EQ(console.find("UpdateTool"), std::string::npos) << console;
    ASSERT_EQ(screen.width, 1280);

    EXPECT_EQ(box.left, wantLeft);
    EXPECT_EQ(box.top, wantTop);
    EXPECT_EQ(box.right - box.left + 1, 640);
    EXPECT_EQ(box.bottom - box.top + 1, 480);

    CGfxImage shot;
    shot.width = 640;
    shot.height = 480;
    shot.rgba.resize(size_t(640) * 480 * 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t v = screen.At(std::min(wantLeft + x, 1279), std::min(wantTop + y, 1023));
            uint8_t* p = shot.Pixel(x, y);
            p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v), p[3] = 255;
        }
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodePngImage(shot, png), 0);
    EXPECT_EQ(WriteImageFile(std::string(VX_BINARY_DIR) + "/updater_window.png", png), 0);
}
