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
#include <utility>
#include <vector>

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

namespace {

// Runs a command to its end (xdotool asks the X server and ends); its output, "" when it failed.
std::string RunTool(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& outFile) {
    vxtest::ChildProcess tool;
    vxtest::ChildOptions options;
    options.output = outFile;
    int status = 0;
    if (!tool.Start(program, arguments, options) || !tool.Wait(60000, &status) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return "";
    return vxtest::ReadFile(outFile);
}

// The window's place on the screen, from xwininfo's "Absolute upper-left" lines (xdotool's
// getwindowgeometry keeps answering the place openbox first gave the window).
bool WindowPosition(const std::string& window, const std::string& outFile, int& x, int& y) {
    const std::string text = RunTool("/usr/bin/xwininfo", {"-id", window}, outFile);
    const size_t atX = text.find("Absolute upper-left X:"), atY = text.find("Absolute upper-left Y:");
    return atX != std::string::npos && atY != std::string::npos &&
           std::sscanf(text.c_str() + atX, "Absolute upper-left X: %d", &x) == 1 &&
           std::sscanf(text.c_str() + atY, "Absolute upper-left Y: %d", &y) == 1;
}

// Waits (real time: the window manager moves the window) until the window stands at (x, y);
// where it stands in the end.
std::pair<int, int> WaitForPosition(const std::string& window, const std::string& outFile, int x, int y) {
    int nowX = -1, nowY = -1;
    for (int i = 0; i < 200; ++i) {
        if (WindowPosition(window, outFile, nowX, nowY) && nowX == x && nowY == y)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {nowX, nowY};
}

} // namespace

// A press on the top strip and pointer moves, under a window manager: the window follows the
// pointer whether the moves come as steps (a mouse) or as absolute points (a tablet, a remote
// desktop, a virtual machine).
TEST(XvfbUpdater, TheTopStripDragsTheWindowWithRelativeAndAbsolutePointerMoves) {
    if (!fs::exists("/usr/bin/openbox") || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "openbox or xdotool is missing";
    Xvfb server;
    if (!server.Start("vx_upd_drag_"))
        GTEST_SKIP() << "Xvfb could not start here";
    vxtest::TempFolder inst;
    std::string error;
    ASSERT_TRUE(VXBuildUpdateTool(inst.Path(), kVXDejaVuFolder, &error)) << error;
    fs::copy_file(std::string(VX_BINARY_DIR) + "/VEXUpdater", inst.Path() + "VEXUpdater");
    setenv("DISPLAY", (":" + std::to_string(server.Display())).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("VX_NO_MESSAGE_BOX", "1", 1);
    setenv("XDG_RUNTIME_DIR", inst.Path().c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    vxtest::ChildProcess windowManager;
    vxtest::ChildOptions wmOptions;
    wmOptions.output = inst.Path() + "openbox.txt";
    ASSERT_TRUE(windowManager.Start("/usr/bin/openbox", {}, wmOptions));
    const std::string out = inst.Path() + "xdotool.txt";
    // openbox owns the screen once it answers to its name.
    for (int i = 0; i < 200 && RunTool("/usr/bin/xdotool", {"search", "--name", "Openbox"}, out).empty() &&
                    windowManager.Running();
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    vxtest::ChildProcess updater;
    vxtest::ChildOptions options;
    options.output = inst.Path() + "console.txt";
    ASSERT_TRUE(updater.Start(inst.Path() + "VEXUpdater", {"*_*"}, options));
    std::string window;
    for (int i = 0; i < 600 && window.empty() && updater.Running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = RunTool("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^Vexmoor$"}, out);
        window = window.substr(0, window.find('\n'));
    }
    ASSERT_FALSE(window.empty()) << vxtest::ReadFile(inst.Path() + "console.txt");
    int x = 0, y = 0;
    ASSERT_TRUE(WindowPosition(window, out, x, y));
    // A first click on the strip, which moves nothing: openbox keeps the first press on a new
    // window to itself.
    RunTool("/usr/bin/xdotool", {"mousemove", std::to_string(x + 300), std::to_string(y + 10)}, out);
    RunTool("/usr/bin/xdotool", {"click", "1"}, out);

    struct Step {
        bool absolute;
        int dx, dy; // from the press, in four steps
    };
    // clang-format off
    const Step cases[] = {
        {false, 40, 24},   // mousemove_relative: each step a motion of the pointer device
        {true, 60, 36},    // mousemove to points on the screen
        {true, -80, -40},
    };
    // clang-format on
    for (const Step& c : cases) {
        SCOPED_TRACE(std::string(c.absolute ? "absolute" : "relative") + " " + std::to_string(c.dx) + "," +
                     std::to_string(c.dy));
        // Pressed in the middle of the strip, 300 pixels from the window's left edge.
        const int pressX = x + 300, pressY = y + 10;
        RunTool("/usr/bin/xdotool", {"mousemove", std::to_string(pressX), std::to_string(pressY)}, out);
        RunTool("/usr/bin/xdotool", {"mousedown", "1"}, out);
        for (int step = 1; step <= 4; ++step) {
            const int toX = pressX + c.dx * step / 4, toY = pressY + c.dy * step / 4;
            if (c.absolute)
                RunTool("/usr/bin/xdotool", {"mousemove", std::to_string(toX), std::to_string(toY)}, out);
            else
                RunTool("/usr/bin/xdotool",
                        {"mousemove_relative", "--", std::to_string(c.dx / 4), std::to_string(c.dy / 4)}, out);
            const auto at = WaitForPosition(window, out, x + c.dx * step / 4, y + c.dy * step / 4);
            EXPECT_EQ(at, std::make_pair(x + c.dx * step / 4, y + c.dy * step / 4)) << "step " << step;
        }
        RunTool("/usr/bin/xdotool", {"mouseup", "1"}, out);
        ASSERT_TRUE(WindowPosition(window, out, x, y));
    }
    EXPECT_TRUE(updater.Running()) << vxtest::ReadFile(inst.Path() + "console.txt");
    updater.Stop(SIGTERM, 30000);
    windowManager.Stop();
}
