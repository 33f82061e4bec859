// The SDL presenter on a real X server whose OpenGL runs on the processor (Xvfb's is Mesa's):
// frames go through the window's own surface, and what the screen shows is compared pixel by
// pixel with what was presented. Leaves build/dev/xvfb_present.png for a person to look at.
// Skipped when Xvfb is missing or cannot start.
#include "gfx/CGfxImageCodec.h"
#include "platform/SdlWindow.h"

#include "tests/support/X11Leaks.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using vxtest::ReadXwd;
using vxtest::Screen;
using vxtest::Xvfb;

namespace {

constexpr int kW = 512, kH = 256;

// A 5-6-5 pixel as the screen shows it: each channel moved to the top of its byte.
uint32_t OnScreen(uint16_t v) { return uint32_t(v >> 11) << 19 | uint32_t(v >> 5 & 0x3F) << 10 | uint32_t(v & 0x1F) << 3; }

// The first place where the screen differs from the frame (a text for the failure), or "".
std::string Compare(const Screen& screen, int wx, int wy, const std::vector<uint16_t>& frame) {
    if (wx < 0 || wy < 0 || wx + kW > screen.width || wy + kH > screen.height) return "the window is off the screen";
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint16_t v = frame[size_t(y) * kW + x];
            if (screen.At(wx + x, wy + y) != OnScreen(v)) {
                char text[160];
                std::snprintf(text, sizeof text, "at (%d, %d) pixel %04x shows %06x, not %06x", x, y, v,
                              screen.At(wx + x, wy + y), OnScreen(v));
                return text;
            }
        }
    return "";
}

void SavePng(const Screen& screen, int wx, int wy, const std::string& path) {
    CGfxImage shot;
    shot.width = kW;
    shot.height = kH;
    shot.rgba.resize(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t v = screen.At(wx + x, wy + y);
            uint8_t* p = shot.Pixel(x, y);
            p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v), p[3] = 255;
        }
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodePngImage(shot, png), 0);
    EXPECT_EQ(WriteImageFile(path, png), 0);
}

} // namespace

TEST(XvfbPresent, EveryPixelValueReachesTheScreenAndChangedRowsFollow) {
    Xvfb server;
    if (!server.Start("vx_xvfb_present_")) GTEST_SKIP() << "Xvfb could not start here";
    setenv("DISPLAY", (":" + std::to_string(server.Display())).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("VX_NO_MESSAGE_BOX", "1", 1);
    VX_X11_LEAKS_IGNORED;

    platform::SdlWindowSystem system;
    platform::WindowConfig config;
    config.title = u"present";
    config.width = kW;
    config.height = kH;
    config.x = 40;
    config.y = 30;
    config.resizable = false;
    std::string error;
    auto window = system.CreateWindow(config, error);
    ASSERT_TRUE(window) << error;
    window->Show();
    auto presenter = window->CreatePresenter(kW, kH, platform::PixelFormat::Rgb565, false);
    ASSERT_TRUE(presenter);

    // Every 16-bit value twice over, in a pattern a person can read: the top half walks the
    // values in order, the bottom half holds them again with the channels scrambled.
    std::vector<uint16_t> frame(size_t(kW) * kH);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t(i < 65536 ? i : (i * 40503u));
    int wx = 0, wy = 0;
    window->GetPosition(wx, wy);

    // The window is mapped some time after it is shown; its exposure makes the next frame go
    // whole, so the same frame is presented until the screen shows it.
    Screen screen;
    std::string mismatch = "never read";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(presenter->Present(frame.data(), kW * 2));
        platform::Event e;
        while (window->PollEvent(e)) {
        }
        if (ReadXwd(server.ScreenFile(), screen) && (mismatch = Compare(screen, wx, wy, frame)).empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(mismatch, "");

    // A few rows change, the rest stay: the screen follows at once (the update waits for the
    // server) and keeps the rows that were not sent again.
    for (int y = 100; y < 104; ++y)
        for (int x = 0; x < kW; ++x) frame[size_t(y) * kW + x] = 0xFFFF;
    frame[size_t(kH - 1) * kW + kW - 1] = 0xF800; // and a single pixel in the last row
    ASSERT_TRUE(presenter->Present(frame.data(), kW * 2));
    ASSERT_TRUE(ReadXwd(server.ScreenFile(), screen));
    EXPECT_EQ(Compare(screen, wx, wy, frame), "");
    SavePng(screen, wx, wy, std::string(VX_BINARY_DIR) + "/xvfb_present.png");
    presenter.reset();
    window.reset();
}
