// How much of one core the client takes while it shows a still page: the release VEXClient of
// this build, copied into the sample installation, started on a private Xvfb (whose OpenGL is
// Mesa's, on the processor, as on virtual machines and remote desktops) and left at the logon
// page. Its processor time over 10 s of real time is printed as
//   figure client.present.idle_core_share <share of one core>
// where SMALLER IS BETTER (the aim is 0.15 or less).
#include "bench/common/BenchRatio.h"
#include "tests/support/XvfbServer.h"
#include "tools/vxsample/VXSampleBuilder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMeasureSeconds = 10;

// The started client, in a group of its own that dies with the bench; ended (asked, then
// killed) on every way out.
class ClientProcess {
public:
    bool Start(const std::string& program, int display) {
        vxtest::ChildOptions options;
        options.output = "/dev/null";
        return child_.Start("/usr/bin/env",
                            {"DISPLAY=:" + std::to_string(display), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                             "VX_NO_MESSAGE_BOX=1", program},
                            options);
    }
    bool Running() const { return child_.Running(); }
    // User plus system time so far, in seconds; negative when it cannot be read.
    double CpuSeconds() const {
        std::ifstream f("/proc/" + std::to_string(child_.Pid()) + "/stat");
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const size_t close = all.rfind(')'); // the program's name may hold spaces
        if (close == std::string::npos) return -1;
        std::istringstream rest(all.substr(close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    // SDL turns SIGTERM into a close request; out of game the window closes.
    ~ClientProcess() { child_.Stop(); }

private:
    vxtest::ChildProcess child_;
};

// True once the screen shows a colour: the empty server shows only its black and white weave.
bool ScreenDrawn(const std::string& screenFile) {
    vxtest::Screen screen;
    if (!vxtest::ReadXwd(screenFile, screen)) return false;
    for (uint32_t v : screen.rgb)
        if (v != 0 && v != 0xFFFFFF) return true;
    return false;
}

void BM_IdleCore(benchmark::State& state) {
    for (auto _ : state) {
        vxtest::Xvfb server;
        if (!server.Start("vx_bench_idle_core_")) {
            state.SkipWithError("Xvfb could not start");
            return;
        }
        const fs::path folder = fs::temp_directory_path() / ("vx_bench_idle_core_" + std::to_string(getpid()));
        struct RemoveFolder {
            fs::path path;
            ~RemoveFolder() {
                std::error_code ec;
                fs::remove_all(path, ec);
            }
        } removeFolder{folder};
        VXSampleOptions options;
        options.folder = folder.string() + "/";
        options.doorPort = 1; // nothing is asked of the servers at the logon page
        options.worldPort = 1;
        options.clientProgram = VX_CLIENT_PROGRAM;
        std::string error;
        if (!VXBuildSample(options, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ClientProcess client;
        if (!client.Start((folder / "VEXClient").string(), server.Display())) {
            state.SkipWithError("the client did not start");
            return;
        }
        // Up to a minute for the first page on a loaded machine, then a few seconds for the
        // start-up work to pass.
        const auto shownBy = Clock::now() + std::chrono::seconds(60);
        while (client.Running() && !ScreenDrawn(server.ScreenFile()) && Clock::now() < shownBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!client.Running() || !ScreenDrawn(server.ScreenFile())) {
            state.SkipWithError("the client showed no page");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double cpu0 = client.CpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
        const double cpu1 = client.CpuSeconds();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!client.Running() || cpu0 < 0 || cpu1 < 0) {
            state.SkipWithError("the client ended while measured");
            return;
        }
        const double share = (cpu1 - cpu0) / wall;
        state.counters["idle_core"] = share;
        vxbench::ReportFigure("client.present.idle_core_share", share);
    }
}

} // namespace

BENCHMARK(BM_IdleCore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
