// The receive side of the connection against the plainest moves of the same bytes: the body
// checksum and frame cutting against memcpy, the resynchronising scan against memchr.
#include "bench/common/BenchRatio.h"
#include "client/net/VXBuffer.h"
#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Times frame cutting and checksumming against plain memory calls that touch the same amount of
// data. Random and Frames build the byte streams from fixed seeds, each stream is kept for the
// whole run, and Fill loads it into a VXBuffer with the clock paused before every timed pass.
// CutFrames and CopyPieces hold the two shared loops, and the small BM_ functions pick a stream
// and a piece size for them. The ratio lines at the end pair the benchmarks by name.
constexpr size_t kBody = 16384;
constexpr size_t kBigFrames = 64;      // 1 MiB of 16 KiB frames a pass
constexpr size_t kSmallFrames = 100000; // 36-byte frames a pass
constexpr size_t kGarbage = 1 << 20;

// The fixed seed gives the same bytes on every run, so timings stay comparable; each byte is the
// low eight bits of one generator output.
std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// Every frame is identical: one body, drawn once, is copied behind each header. The length must be
// at least VX_NET_HEADER_SIZE, because the subtraction is unsigned and would wrap to a huge size.
std::vector<uint8_t> Frames(size_t count, size_t length) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> body = Random(length - VX_NET_HEADER_SIZE, 3);
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> f(length);
        VXNetWriteHeader(f.data(), uint32_t(length), VX_NET_CHANNEL_GAME, 0x40001);
        std::memcpy(f.data() + VX_NET_HEADER_SIZE, body.data(), body.size());
        // Sealing comes last, when both the header and the body are in place.
        VXNetSealFrame(f.data(), uint32_t(length));
        all.insert(all.end(), f.begin(), f.end());
    }
    return all;
}

// Replaces whatever the last pass left in the buffer. Tail gives the place to write and Commit
// then counts the bytes as content, so the copy has to sit between the two.
void Fill(VXBuffer& b, const std::vector<uint8_t>& bytes) {
    b.Clear();
    std::memcpy(b.Tail(bytes.size()), bytes.data(), bytes.size());
    b.Commit(bytes.size());
}

// Cuts every frame of `stream` from a full buffer; the refill is not timed.
void CutFrames(benchmark::State& state, const std::vector<uint8_t>& stream, size_t expected) {
    VXBuffer buffer;
    // Sized for the largest frame, so one block serves both the big and the small streams.
    std::vector<uint8_t> out(VX_NET_MAX_FRAME);
    for (auto _ : state) {
        state.PauseTiming();
        Fill(buffer, stream);
        state.ResumeTiming();
        size_t cut = 0;
        bool dropped = false;
        // Goes on while a call returns VX_OK or reports a drop; the first call that does neither
        // ends the pass.
        while (VXNetCutFrame(buffer, out.data(), out.size(), &dropped) == VX_OK || dropped)
            ++cut;
        // A failed run gets no time in CapturingReporter, so its ratio is printed as missing
        // instead of with a misleading number.
        if (cut != expected)
            state.SkipWithError("wrong frame count");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}

// The same bytes copied out of the same freshly filled buffer in the same pieces.
void CopyPieces(benchmark::State& state, const std::vector<uint8_t>& stream, size_t piece) {
    VXBuffer buffer;
    std::vector<uint8_t> out(VX_NET_MAX_FRAME);
    for (auto _ : state) {
        state.PauseTiming();
        Fill(buffer, stream);
        state.ResumeTiming();
        const uint8_t* data = buffer.Data();
        // The stream size must be a multiple of piece, or the last copy would read past the data;
        // 3,600,000 bytes in pieces of 36 make exactly 100,000 copies. A piece may not exceed
        // VX_NET_MAX_FRAME, the size of out.
        for (size_t at = 0; at < stream.size(); at += piece) {
            std::memcpy(out.data(), data + at, piece);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}

void BM_Checksum16k(benchmark::State& state) {
    auto body = Random(kBody, 1);
    // The length is passed as 16384 / 4 = 4096, a count of four-byte words, while the throughput
    // below is given in bytes.
    for (auto _ : state)
        benchmark::DoNotOptimize(VXNetChecksum(body.data(), kBody / 4));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBody));
}

void BM_Memcpy16k(benchmark::State& state) {
    // Same seed and size as in BM_Checksum16k, so both read equal bytes.
    auto body = Random(kBody, 1);
    std::vector<uint8_t> out(kBody);
    for (auto _ : state) {
        std::memcpy(out.data(), body.data(), kBody);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBody));
}

// Built on the first call, which happens while the arguments of CutFrames or CopyPieces are
// evaluated and so before any timing; later calls reuse it.
const std::vector<uint8_t>& BigStream() {
    static const auto s = Frames(kBigFrames, VX_NET_MAX_FRAME);
    return s;
}
const std::vector<uint8_t>& SmallStream() {
    static const auto s = Frames(kSmallFrames, 36);
    return s;
}

void BM_Cut16k(benchmark::State& state) { CutFrames(state, BigStream(), kBigFrames); }
// The piece has to equal the frame length given to Frames, so that both sides make the same number
// of steps.
void BM_Memcpy16kFrames(benchmark::State& state) { CopyPieces(state, BigStream(), VX_NET_MAX_FRAME); }
void BM_CutSmall(benchmark::State& state) { CutFrames(state, SmallStream(), kSmallFrames); }
void BM_MemcpySmallFrames(benchmark::State& state) { CopyPieces(state, SmallStream(), 36); }

constexpr uint8_t kAbsent = 0x11;

// Random garbage (the magic's first byte appears every 256 bytes or so) before one frame.
const std::vector<uint8_t>& GarbageStream() {
    static const auto s = [] {
        auto g = Random(kGarbage, 5);
        // Breaks up any magic that turned up by chance, so the only one left is in the real frame.
        // The bound keeps the four-byte load inside the data: the last start is 1048576 - 4 =
        // 1048572.
        for (size_t i = 0; i + 4 <= g.size(); ++i)
            if (VXLoadLE32(g.data() + i) == VX_NET_MAGIC)
                g[i] = 0;
        for (auto& b : g)
            if (b == kAbsent)
                b = kAbsent + 1;
        // Appended after both clean-up loops, since changing bytes of a sealed frame would spoil
        // it.
        auto f = Frames(1, 36);
        g.insert(g.end(), f.begin(), f.end());
        return g;
    }();
    return s;
}

// Expects a single turn of the cutting loop: skipping the garbage and cutting the frame must
// happen in one call.
void BM_Resync(benchmark::State& state) { CutFrames(state, GarbageStream(), 1); }

void BM_MemchrGarbage(benchmark::State& state) {
    const auto& g = GarbageStream();
    VXBuffer buffer;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(buffer, g);
        state.ResumeTiming();
        // A byte the garbage lacks, so the scan runs to the end as the resync must.
        benchmark::DoNotOptimize(std::memchr(buffer.Data(), kAbsent, kGarbage));
    }
    // Counts the garbage alone, as memchr stops before the frame; BM_Resync counts the 36 bytes of
    // the frame as well.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kGarbage));
}

} // namespace

BENCHMARK(BM_Checksum16k);
BENCHMARK(BM_Memcpy16k);
BENCHMARK(BM_Cut16k);
BENCHMARK(BM_Memcpy16kFrames);
BENCHMARK(BM_CutSmall);
BENCHMARK(BM_MemcpySmallFrames);
BENCHMARK(BM_Resync);
BENCHMARK(BM_MemchrGarbage);

VX_BENCH_RATIO("net.checksum.vs_memcpy", "BM_Checksum16k", "BM_Memcpy16k");
VX_BENCH_RATIO("net.cut16k.vs_memcpy", "BM_Cut16k", "BM_Memcpy16kFrames");
VX_BENCH_RATIO("net.cut_small.vs_memcpy", "BM_CutSmall", "BM_MemcpySmallFrames");
VX_BENCH_RATIO("net.resync.vs_memchr", "BM_Resync", "BM_MemchrGarbage");
