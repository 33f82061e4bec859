// An idle frame of the client: Update on the sample installation's logon page with nothing to
// receive (the page drawn, the sound and event passes empty), against copying the 1024 x 768
// back buffer once, and against drawing the page alone.
#include "bench/common/BenchRatio.h"
#include "client/CMyApplication.h"
#include "client/VXSimulationClientManager.h"
#include "gfx/CGfxInput.h"
#include "platform/AudioSink.h"
#include "platform/HeadlessWindow.h"
#include "tools/vxsample/VXSampleBuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// The client on the sample installation's logon page, headless, for as long as a benchmark runs.
class SampleClient {
public:
    explicit SampleClient(benchmark::State& state) {
        const std::string folder = (std::filesystem::temp_directory_path() / "vx_bench_sample").string() + "/";
        VXSampleOptions options;
        options.folder = folder;
        options.doorPort = 1;
        options.worldPort = 1;
        std::string error;
        if (!VXBuildSample(options, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        client_ = new VXSimulationClientManager;
        client_->GetConfig().SetBasePath(std::u16string(folder.begin(), folder.end()));
        // A sink that never hands buffers back: after the first frames nothing is left to mix.
        client_->SetSoundSink(std::make_unique<platform::CaptureAudioSink>());
        client_->ReadConfig();
        static const int instance = 0;
        app_ = std::make_unique<CMyApplication>(VXClientApplicationConfig(&instance), client_);
        if (app_->CreateMainWindow() != 0 || app_->OpenDisplay() != 0 || app_->GetInput()->OpenInput() != 0 ||
            app_->InitInstance() != 0) {
            state.SkipWithError("the client did not start");
            return;
        }
        started_ = true;
        // The first frames open page 1 and load its pictures and fonts.
        for (int i = 0; i < 10; ++i)
            app_->FrameStep();
        if (client_->GetUIManager().pageId != 1) {
            state.SkipWithError("the logon page is not shown");
            return;
        }
        ready_ = true;
    }
    ~SampleClient() {
        if (started_) {
            app_->ExitInstance();
            app_->CloseDisplay();
            app_->GetInput()->CloseInput();
            app_->DestroyMainWindow();
        }
    }
    bool Ready() const { return ready_; }
    VXSimulationClientManager& Client() { return *client_; }

private:
    platform::HeadlessWindowSystem system_{1280, 1024};
    platform::ScopedWindowSystem useSystem_{system_};
    VXSimulationClientManager* client_ = nullptr; // owned by the application
    std::unique_ptr<CMyApplication> app_;
    bool started_ = false, ready_ = false;
};

void BM_ClientUpdateLogonPage(benchmark::State& state) {
    SampleClient sample(state);
    if (!sample.Ready())
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(sample.Client().Update());
}

// The page's drawing alone: what the idle frame costs beyond it is the client's own passes.
void BM_UIDrawLogonPage(benchmark::State& state) {
    SampleClient sample(state);
    if (!sample.Ready())
        return;
    for (auto _ : state) {
        sample.Client().GetUIManager().Update();
        benchmark::ClobberMemory();
    }
}

void BM_BackBufferCopy(benchmark::State& state) {
    std::vector<uint16_t> from(size_t(kWidth) * kHeight, 0x1234), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_ClientUpdateLogonPage);
BENCHMARK(BM_UIDrawLogonPage);
BENCHMARK(BM_BackBufferCopy);

VX_BENCH_RATIO("client.update.vs_frame_copy", "BM_ClientUpdateLogonPage", "BM_BackBufferCopy");
VX_BENCH_RATIO("client.update.vs_page_draw", "BM_ClientUpdateLogonPage", "BM_UIDrawLogonPage");
