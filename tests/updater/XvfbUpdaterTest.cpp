// The real VEXUpdater program on a real X server: an installation with its "UpdateTool" folder,
// the program copied into it and started as its own copy, and what the screen shows once page 9
// is up, checked and saved as build/.../updater_window.png for a person to look at. Skipped when
// Xvfb is missing or cannot start.
#include "PatchServer.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include "gfx/CGfxImageCodec.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A screen read from the XWD file Xvfb keeps with -fbdir (32 bits a pixel).
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB
    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

bool ReadXwd(const std::string& path, Screen& out) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 100)
        return false;
    auto field = [&](int i) {
        const uint8_t* p = d.data() + i * 4;
        return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; // the header is big-endian
    };
    if (field(1) != 7)
        return false;
    const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const uint32_t bpp = field(11), bytesPerLine = field(12), ncolors = field(19);
    if (bpp != 32)
        return false;
    const size_t at = headerSize + size_t(ncolors) * 12;
    if (at + size_t(bytesPerLine) * height > d.size())
        return false;
    out.width = int(width);
    out.height = int(height);
    out.rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = d.data() + at + size_t(y) * bytesPerLine + x * 4;
            uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | p[1] << 8 | p[2] << 16 : uint32_t(p[1]) << 16 | p[2] << 8 | p[3];
            out.rgb[size_t(y) * width + x] = v & 0xFFFFFF;
        }
    return true;
}

class Xvfb {
public:
    bool Start() {
        if (!fs::exists("/usr/bin/Xvfb"))
            return false;
        dir_ = fs::temp_directory_path() / ("vx_upd_xvfb_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        std::string fbdir = dir_.string();
        // The pipe's own descriptor is handed over (a dup onto 3 would be closed again when the
        // read end is descriptor 3).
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
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (poll(&pfd, 1, 20000) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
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
    if (!server.Start())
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
    int pid = platform::StartProcess(inst.Path() + "VEXUpdater", {"*_*"});
    ASSERT_GT(pid, 0);

    // Waits (real time: another process draws) until the page is on the screen.
    Screen screen;
    Box box;
    const int wantLeft = (1280 - 640) / 2, wantTop = (1024 - 480) / 2;
    // On a heavily loaded machine the first connection to a fresh server can be refused and the
    // program ends at once; it is started again a few times before the run counts as failed.
    int starts = 1;
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (int ended = 0; starts < 3 && waitpid(pid, &ended, WNOHANG) == pid) {
            pid = platform::StartProcess(inst.Path() + "VEXUpdater", {"*_*"});
            ASSERT_GT(pid, 0);
            ++starts;
            continue;
        }
        if (ReadXwd(server.ScreenFile(), screen)) {
            box = Lit(screen);
            // The status line is drawn last: its text shows once the page is whole.
            if (box.right - box.left == 639 && box.bottom - box.top == 479 && screen.At(wantLeft + 30, wantTop + 290))
                break;
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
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
