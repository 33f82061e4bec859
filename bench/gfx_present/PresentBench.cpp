// Presenting a 1024x768 5-6-5 frame through the window's presenter, against copying the frame's
// bytes; and how closely the frame timer holds 60 frames a second on the real clock.
#include "bench/common/BenchRatio.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxSurface.h"
#include "gfx/CGfxTimer.h"
#include "gfx/CGfxWindowPresenter.h"
#include "platform/Clock.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

std::vector<uint16_t> Frame() {
    std::vector<uint16_t> frame(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t(i * 2654435761u >> 7);
    return frame;
}

// The whole presentation path: the display's Flip hands the back buffer to the window
// presenter, which streams it into the SDL texture and shows it.
void BM_Present(benchmark::State& state) {
    // Without a screen, SDL's dummy driver still runs the whole renderer path.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::string error;
    platform::WindowConfig config;
    config.title = u"present";
    config.width = kWidth;
    config.height = kHeight;
    auto window = platform::GetWindowSystem().CreateWindow(config, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    CGfxContext context;
    CGfxWindowPresenter presenter(window.get());
    auto display = std::make_unique<CGfxDisplay>(&context);
    if (display->OpenDisplay(0, &presenter, kWidth, kHeight, 0, 0, 0, 0) != 0) {
        state.SkipWithError("display did not open");
        return;
    }
    CGfxLockInfo info;
    CGfxSurface* back = display->GetBackBuffer();
    std::vector<uint16_t> frame = Frame();
    if (back->Lock(&info) == 0) {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(reinterpret_cast<uint8_t*>(info.bits) + ptrdiff_t(y) * info.yPitch, &frame[size_t(y) * kWidth],
                        kWidth * 2);
        back->Unlock();
    }
    for (auto _ : state) {
        display->Flip();
        platform::Event e;
        while (window->PollEvent(e)) {
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size() * 2));
    display.reset();
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint16_t> frame = Frame(), target(frame.size());
    for (auto _ : state) {
        std::memcpy(target.data(), frame.data(), frame.size() * 2);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size() * 2));
}

// Average distance, in milliseconds, between when each frame ended and when it should have:
// 60 frames at 60 frames a second on the real clock, with 5 ms of work each.
void BM_FramePacing(benchmark::State& state) {
    platform::Clock& clock = platform::GetClock();
    double error = 0;
    int frames = 0;
    for (auto _ : state) {
        CGfxTimer timer(nullptr);
        timer.StartTimer(60);
        uint64_t start = clock.Counter();
        double freq = double(clock.CounterFrequency());
        for (int i = 1; i <= 60; ++i) {
            platform::Sleep(5);
            timer.WaitForNextFrame();
            double ms = double(clock.Counter() - start) * 1000.0 / freq;
            error += std::fabs(ms - double(i) * 1000.0 / 60.0);
            ++frames;
        }
    }
    double mean = frames ? error / frames : 0;
    state.counters["pacing_error_ms"] = mean;
    vxbench::ReportFigure("gfx.present.pacing_error_ms", mean);
}

} // namespace

BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePacing)->Iterations(1)->Unit(benchmark::kMillisecond);
VX_BENCH_RATIO("gfx.present.vs_memcpy", "BM_Present", "BM_Memcpy");
