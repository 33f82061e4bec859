// The dispatcher's compressed batch: OnMessage of a batch inflating to 16 KiB of 100 inner
// messages, against zlib's uncompress of the same data alone.
#include "bench/common/BenchRatio.h"
#include "client/VXSimulationClientManager.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <vector>

namespace {

// Times the client's handling of one compressed batch and, beside it, the bare inflation that the
// batch cannot do without. CompressedFrame builds the frame once, on the first call, and both
// benchmarks work on that same copy: OnMessage gets it whole, while uncompress starts past the
// header. Both fetch it before their timed loops, so building it is not measured.
constexpr int kMessages = 100;
constexpr uint32_t kInnerBody = 152; // 100 x (8 + 152) = 16000 bytes inflated

const std::vector<uint8_t>& CompressedFrame() {
    static const std::vector<uint8_t> frame = [] {
        // The fixed seed gives the same bytes in every run, so the work stays comparable.
        std::mt19937 random(7);
        VXByteWriter batch;
        for (int i = 0; i < kMessages; ++i) {
            // The inner length counts the body alone, 152, not the 8 bytes of length and id.
            batch.U32(kInnerBody);
            batch.U32(0x42001); // a message the client does not act on out of game
            for (uint32_t k = 0; k < kInnerBody; ++k)
                batch.U8(uint8_t(random() % 16)); // some redundancy, as game data has
        }
        // size goes into compress2 as the room in packed, the worst case from compressBound, and
        // comes back as the bytes written, to which packed is then cut.
        uLongf size = compressBound(uLong(batch.Size()));
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, batch.Bytes().data(), uLong(batch.Size()), 6);
        packed.resize(size);
        std::vector<uint8_t> f(VX_NET_HEADER_SIZE + packed.size());
        VXNetWriteHeader(f.data(), uint32_t(f.size()), 2, 5);
        std::copy(packed.begin(), packed.end(), f.begin() + VX_NET_HEADER_SIZE);
        return f;
    }();
    return frame;
}

void BM_OnMessageCompressedBatch(benchmark::State& state) {
    VXSimulationClientManager client;
    const std::string folder = (std::filesystem::temp_directory_path() / "vx_bench_batch").string();
    std::filesystem::create_directories(folder);
    client.GetConfig().SetBasePath(std::u16string(folder.begin(), folder.end()));
    const std::vector<uint8_t>& frame = CompressedFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(client.OnMessage(frame.data(), frame.size()));
    if (client.GetCounters().messages < uint32_t(kMessages + 1))
        state.SkipWithError("the batch was not walked");
}

void BM_ZlibUncompress(benchmark::State& state) {
    const std::vector<uint8_t>& frame = CompressedFrame();
    std::vector<uint8_t> out(VX_NET_MAX_FRAME);
    for (auto _ : state) {
        // uncompress overwrites size with the inflated length, so the room is set again before
        // each call.
        uLongf size = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &size, frame.data() + VX_NET_HEADER_SIZE,
                                            uLong(frame.size() - VX_NET_HEADER_SIZE)));
    }
}

} // namespace

BENCHMARK(BM_OnMessageCompressedBatch);
BENCHMARK(BM_ZlibUncompress);

VX_BENCH_RATIO("net.batch.vs_zlib", "BM_OnMessageCompressedBatch", "BM_ZlibUncompress");
