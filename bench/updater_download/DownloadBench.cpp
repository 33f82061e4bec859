// A 256 MiB pack fetched from nginx on loopback in 1 MiB ranges: the updater's HTTP client
// against libcurl fetching the same ranges into the same buffer.
#include "bench/common/BenchRatio.h"
#include "Nginx.h"
#include "PatchServer.h"
#include "platform/Utf.h"
#include "updater/VXHttpDownloader.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMiB = 1048576;
constexpr uint32_t kBlocks = 256;

struct Fixture {
    vxtest::TempFolder root;
    vxtest::Nginx nginx;
    std::string url;
    bool ok = false;
    Fixture() {
        // Fast to write and not compressible by anyone along the way.
        std::string block = vxtest::PatternBytes(kMiB, 5);
        FILE* f = std::fopen((root.Path() + "pack.vxp.txt").c_str(), "wb");
        for (uint32_t i = 0; f && i < kBlocks; ++i) {
            block[0] = char(i);
            std::fwrite(block.data(), 1, block.size(), f);
        }
        if (f)
            std::fclose(f);
        ok = nginx.Start(root.Path());
        url = nginx.Url("/pack.vxp.txt");
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_UpdaterRanges(benchmark::State& state) {
    Fixture& fx = Shared();
    if (!fx.ok) {
        state.SkipWithError(fx.nginx.Error().c_str());
        return;
    }
    std::u16string url = platform::FromUtf8(fx.url);
    std::vector<uint8_t> buffer(VXHttpDownloader::kRangeBufferSize);
    VXHttpDownloader d;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBlocks; ++i) {
            int32_t got = 0;
            if (d.DownloadRange(url.c_str(), buffer.data(), uint32_t(buffer.size()), &got, int32_t(i * kMiB),
                                int32_t(kBlocks * kMiB)) != 0 ||
                got != int32_t(kMiB) || buffer[0] != uint8_t(i)) {
                state.SkipWithError("range download failed");
                return;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlocks * kMiB);
}

struct Sink {
    uint8_t* data;
    size_t size, capacity;
};

size_t WriteToSink(char* p, size_t one, size_t n, void* user) {
    Sink* s = static_cast<Sink*>(user);
    size_t bytes = one * n;
    if (bytes > s->capacity - s->size)
        return 0;
    std::memcpy(s->data + s->size, p, bytes);
    s->size += bytes;
    return bytes;
}

void BM_CurlRanges(benchmark::State& state) {
    Fixture& fx = Shared();
    if (!fx.ok) {
        state.SkipWithError(fx.nginx.Error().c_str());
        return;
    }
    std::vector<uint8_t> buffer(VXHttpDownloader::kRangeBufferSize);
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, fx.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToSink);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBlocks; ++i) {
            Sink sink{buffer.data(), 0, buffer.size()};
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
            std::string range = std::to_string(uint64_t(i) * kMiB) + "-" + std::to_string(uint64_t(i + 1) * kMiB - 1);
            curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
            if (curl_easy_perform(curl) != CURLE_OK || sink.size != kMiB || buffer[0] != uint8_t(i)) {
                state.SkipWithError("curl range download failed");
                curl_easy_cleanup(curl);
                return;
            }
        }
    }
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlocks * kMiB);
}

BENCHMARK(BM_UpdaterRanges)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CurlRanges)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
VX_BENCH_RATIO("updater.download.vs_curl", "BM_UpdaterRanges/min_time:1.000/real_time", "BM_CurlRanges/min_time:1.000/real_time");

} // namespace
