// The same 256 MiB download with the updater window's callbacks: the real application on a
// headless window (real clock), page 9 built from its own UI folder, and the downloader whose
// progress, pump and abort callbacks BuildPage wired, so every receive that finds nothing waiting
// runs the window's pump pass and every block sets the status line. The download runs inside a
// frame, as the real one runs inside a timer callback. Reference: libcurl's loop (DownloadBench).
#include "bench/common/BenchRatio.h"
#include "PackServer.h"
#include "platform/HeadlessWindow.h"
#include "platform/Utf.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"
#include "updater/CMyApplication.h"
#include "updater/VXUpdater.h"
#include "updater/VXUpdaterApp.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vxbench;

struct Installation {
    vxtest::TempFolder folder;
    std::string error;
    bool ok = VXBuildUpdateTool(folder.Path(), kVXDejaVuFolder, &error);
};

void BM_WindowRanges(benchmark::State& state) {
    PackServer& fx = SharedPackServer();
    if (!fx.ok) {
        state.SkipWithError(fx.nginx.Error().c_str());
        return;
    }
    static Installation installation;
    if (!installation.ok) {
        state.SkipWithError(installation.error.c_str());
        return;
    }
    std::u16string url = platform::FromUtf8(fx.url);
    std::vector<uint8_t> buffer(VXHttpDownloader::kRangeBufferSize);

    platform::HeadlessWindowSystem system{1920, 1080};
    platform::ScopedWindowSystem useSystem{system};
    VXUpdaterApp& window = VXUpdaterApp::Get();
    window.SetProgramFolder(platform::FromUtf8(installation.folder.Path()).c_str());
    static const int instance = 0;
    CMyApplication app(VXUpdaterApplicationConfig(&instance));
    app.SetInstanceLock(nullptr);
    const char* failure = nullptr;
    bool ran = false;
    system.onPresent = [&](uint64_t) {
        if (ran)
            return;
        ran = true;
        VXUpdater* updater = window.GetUpdater();
        if (!updater || !window.GetUIManager())
            failure = "updater window not built";
        for (auto _ : state) {
            if (failure || !FetchPackRanges(updater->http, url, buffer)) {
                failure = failure ? failure : "range download failed";
                break;
            }
        }
        platform::Event close;
        close.kind = platform::EventKind::CloseRequest;
        system.PushEvent(close);
    };
    app.Run();
    if (!ran)
        failure = "updater window never drew a frame";
    if (failure) {
        state.SkipWithError(failure);
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlocks * kMiB);
}

BENCHMARK(BM_WindowRanges)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
VX_BENCH_RATIO("updater.window_download.vs_curl", "BM_WindowRanges/min_time:1.000/real_time",
               "BM_CurlRanges/min_time:1.000/real_time");

} // namespace
