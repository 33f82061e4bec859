// A 256 MiB pack fetched from nginx on loopback in 1 MiB ranges: the updater's HTTP client
// against libcurl fetching the same ranges into the same buffer.
#include "bench/common/BenchRatio.h"
#include "PackServer.h"
#include "platform/Utf.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vxbench;

void BM_UpdaterRanges(benchmark::State& state) {
    PackServer& fx = SharedPackServer();
    if (!fx.ok) {
        state.SkipWithError(fx.nginx.Error().c_str());
        return;
    }
    std::u16string url = platform::FromUtf8(fx.url);
    std::vector<uint8_t> buffer(VXHttpDownloader::kRangeBufferSize);
    // One downloader serves all the passes; its creation and the widening of the address stay
    // outside the timing.
    VXHttpDownloader d;
    for (auto _ : state) {
        if (!FetchPackRanges(d, url, buffer)) {
            state.SkipWithError("range download failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlocks * kMiB);
}

// Where the current range is written: size counts the bytes received so far and stays at or below
// capacity.
struct Sink {
    uint8_t* data;
    size_t size, capacity;
};

// libcurl may deliver one range in many pieces, so each is appended after the last. Returning
// fewer bytes than were offered makes libcurl fail the transfer.
size_t WriteToSink(char* p, size_t one, size_t n, void* user) {
    Sink* s = static_cast<Sink*>(user);
    size_t bytes = one * n;
    // Comparing with the room left avoids a sum that could overflow.
    if (bytes > s->capacity - s->size)
        return 0;
    std::memcpy(s->data + s->size, p, bytes);
    s->size += bytes;
    return bytes;
}

void BM_CurlRanges(benchmark::State& state) {
    PackServer& fx = SharedPackServer();
    if (!fx.ok) {
        state.SkipWithError(fx.nginx.Error().c_str());
        return;
    }
    std::vector<uint8_t> buffer(VXHttpDownloader::kRangeBufferSize);
    // One handle for all the ranges lets libcurl keep its connection open between requests.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, fx.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToSink);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBlocks; ++i) {
            Sink sink{buffer.data(), 0, buffer.size()};
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
            // Both ends of an HTTP range are inclusive, hence the - 1: block 1 is 1048576-2097151.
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

// Wall time, because the thread spends part of a download waiting for nginx, which CPU time would
// leave out. Both settings become part of the benchmark's name, so the ratio below must spell them
// the same way.
BENCHMARK(BM_UpdaterRanges)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CurlRanges)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
VX_BENCH_RATIO("updater.download.vs_curl", "BM_UpdaterRanges/min_time:1.000/real_time", "BM_CurlRanges/min_time:1.000/real_time");

} // namespace
