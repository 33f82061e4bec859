// A private X server for tests that show a real window: Xvfb on a display it picks itself, its
// screen kept in a file, and a reader of that file. Shared by the graphics, client and updater
// window tests.
#pragma once

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vxtest {

namespace xvfb_fs = std::filesystem;

// A screen read from the XWD file Xvfb keeps with -fbdir.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB
    uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

inline bool ReadXwd(const std::string& path, Screen& out) {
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
    // prefix names the screen folder, with the process id after it.
    bool Start(const std::string& prefix = "vx_xvfb_") {
        if (!xvfb_fs::exists("/usr/bin/Xvfb")) return false;
        dir_ = xvfb_fs::temp_directory_path() / (prefix + std::to_string(getpid()));
        xvfb_fs::create_directories(dir_);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        ChildOptions options;
        options.output = "/dev/null";
        options.keepFds = {fds[1]};
        // SIGTERM when the test dies: Xvfb then removes its lock and socket files itself.
        options.deathSignal = SIGTERM;
        const bool started = server_.Start("/usr/bin/Xvfb",
                                           {"-displayfd", fd, "-screen", "0", "1280x1024x24", "-fbdir",
                                            dir_.string(), "-nolisten", "tcp"},
                                           options);
        close(fds[1]);
        if (!started) {
            close(fds[0]);
            return false;
        }
        // Starting a server takes real time: at most thirty seconds on a loaded machine.
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (poll(&pfd, 1, 30000) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty() || !xvfb_fs::exists(ScreenFile())) {
            Stop();
            return false;
        }
        display_ = std::atoi(number.c_str());
        return true;
    }
    void Stop() { server_.Stop(); }
    ~Xvfb() {
        Stop();
        std::error_code ec;
        xvfb_fs::remove_all(dir_, ec);
    }
    int Display() const { return display_; }
    std::string ScreenFile() const { return (dir_ / "Xvfb_screen0").string(); }

private:
    ChildProcess server_;
    int display_ = 0;
    xvfb_fs::path dir_;
};

} // namespace vxtest
