// The real window on a real X server: starts Xvfb with its screen kept in a file, runs the
// application frame at 1024x768 through SDL, and checks (and saves as PNG) what the screen
// shows. Skipped when Xvfb is missing or cannot start.
#include "gfx/CGfxApplication.h"

#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxImageCodec.h"
#include "gfx/CGfxSurface.h"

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

namespace {

// A screen read from the XWD file Xvfb keeps with -fbdir.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB
    uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

bool ReadXwd(const std::string& path, Screen& out) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 100) return false;
    bool big = true;
    auto field = [&](int i) {
        const uint8_t* p = d.data() + i * 4;
        return big ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                   : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    };
    if (field(1) != 7) big = false;
    if (field(1) != 7) return false;
    uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    uint32_t bpp = field(11), bytesPerLine = field(12), redMask = field(14), greenMask = field(15),
             blueMask = field(16), ncolors = field(19);
    if (bpp != 32) return false;
    size_t at = headerSize + size_t(ncolors) * 12;
    if (at + size_t(bytesPerLine) * height > d.size()) return false;
    auto channel = [](uint32_t pixel, uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return (pixel >> shift) & 0xFF;
    };
    out.width = int(width);
    out.height = int(height);
    out.rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = d.data() + at + size_t(y) * bytesPerLine + x * 4;
            uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24
                                        : uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
            out.rgb[size_t(y) * width + x] =
                channel(v, redMask) << 16 | channel(v, greenMask) << 8 | channel(v, blueMask);
        }
    return true;
}

class Xvfb {
public:
    // Xvfb picks a free display itself and writes its number to a pipe once it accepts
    // connections (-displayfd), so parallel tests never race for a number.
    bool Start() {
        if (!fs::exists("/usr/bin/Xvfb")) return false;
        dir_ = fs::temp_directory_path() / ("vx_xvfb_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::string fbdir = dir_.string();
        // The write end keeps its own number in the child: a dup onto a fixed number is closed
        // again when the read end has that number.
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-fbdir", fbdir.c_str(),
                              "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            close(fds[0]);
            return false;
        }
        // Starting a server takes real time: at most twenty seconds on a loaded machine.
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (poll(&pfd, 1, 20000) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty() || !fs::exists(ScreenFile())) {
            Stop();
            return false;
        }
        display_ = std::atoi(number.c_str());
        return true;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~Xvfb() {
        Stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    int Display() const { return display_; }
    std::string ScreenFile() const { return (dir_ / "Xvfb_screen0").string(); }

private:
    pid_t pid_ = -1;
    int display_ = 0;
    fs::path dir_;
};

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
    // On a heavily loaded machine the first connection to a fresh server can be refused; the
    // window is tried a few times before the run counts as failed.
    std::unique_ptr<ShowApp> app;
    GfxResult result = 1;
    for (int attempt = 0; attempt < 3 && result != 0; ++attempt) {
        if (attempt)
            usleep(500000);
        app = std::make_unique<ShowApp>(config);
        ShowApp* running = app.get();
        running->onTenth = [&, running] {
            running->GetWindow()->GetPosition(wx, wy);
            running->GetWindow()->GetClientSize(cw, ch);
            read = ReadXwd(server.ScreenFile(), screen);
        };
        VX_X11_LEAKS_IGNORED;
        result = app->Run();
    }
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
