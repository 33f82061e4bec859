// Unpacking a pack of 200 MiB in 2000 files against plain zlib inflating the same chunks and
// writing the same bytes; and CRC-32 of a file against zlib's crc32 over the same bytes in memory.
#include "bench/common/BenchRatio.h"
#include "platform/Files.h"
#include "platform/Utf.h"
#include "tools/vxpack/PackWriter.h"
#include "updater/CPackCompress.h"
#include "updater/VXUpdateLog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
// The division rounds down: 209715200 / 2000 gives 104857 bytes a file, so one pass writes
// 209714000 bytes, the figure reported as processed.
constexpr size_t kFileSize = (200u << 20) / kFiles;
constexpr size_t kCrcFileSize = 64u << 20;

struct Fixture {
    std::string root;
    std::vector<uint64_t> offsets;
    std::string crcBytes;

    Fixture() {
        // An array rather than a pointer to the literal, because mkdtemp writes the chosen name
        // over the X characters.
        char pattern[] = "/tmp/vx-bench-unpack-XXXXXX";
        root = ::mkdtemp(pattern);
        vxpack::PackBuilder pack;
        pack.Open(root + "/bench.vxp");
        std::string bytes(kFileSize, '\0');
        uint32_t x = 12345;
        for (int f = 0; f < kFiles; ++f) {
            // Text-like data that deflates to about a third.
            for (size_t i = 0; i < bytes.size(); ++i) {
                // A fixed seed and unsigned wraparound give the same bytes in every run. The
                // letter is chosen from bit 16 upwards because the low bits of such a generator
                // repeat after short cycles. The remainder is 0 to 16, which covers the 17 letters
                // and leaves out the terminator.
                x = x * 1103515245u + 12345u;
                bytes[i] = char("etaoin shrdlucmfw"[(x >> 16) % 17]);
            }
            // The returned offset is used twice: for the file's entry in the pack, and by the zlib
            // loop, which goes straight to the data without reading the index.
            offsets.push_back(pack.AddFileData(bytes, vxpack::kBlockSize, 1));
            // Appended: a literal put before a temporary string draws a false -Wrestrict from GCC 12.
            std::string name = "f";
            name += std::to_string(f);
            name += ".dat";
            pack.File(platform::FromUtf8(name), offsets.back(), uint32_t(kFileSize));
        }
        pack.Finish();
        crcBytes.assign(kCrcFileSize, '\0');
        for (size_t i = 0; i < crcBytes.size(); ++i) {
            x = x * 1103515245u + 12345u;
            // The top byte alone gives near-random bytes. The same string is written to crc.bin,
            // so the file and memory checksums cover equal data.
            crcBytes[i] = char(x >> 24);
        }
        std::FILE* f = std::fopen((root + "/crc.bin").c_str(), "wb");
        std::fwrite(crcBytes.data(), 1, crcBytes.size(), f);
        std::fclose(f);
        fs::create_directories(root + "/ours");
        fs::create_directories(root + "/reference");
    }
    ~Fixture() { fs::remove_all(root); }
};

// The first caller pays for building the pack. The benchmarks call this before their loops, which
// keeps that work out of the timing.
Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_Unpack(benchmark::State& state) {
    Fixture& fx = Get();
    std::u16string packPath = platform::FromUtf8(fx.root + "/bench.vxp");
    std::u16string out = platform::FromUtf8(fx.root + "/ours/");
    CPackCompress pack;
    pack.SetPackPath(packPath.c_str());
    // The index is read once, before the loop, so only the extraction is measured.
    if (!pack.ReadIndex()) {
        state.SkipWithError("index");
        return;
    }
    for (auto _ : state) {
        // Passed by address, so it is set back to 0 to make each pass start from the first file.
        uint32_t start = 0;
        if (!pack.ExtractAll(out.c_str(), &start))
            state.SkipWithError("unpack");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFiles * kFileSize));
}

// Reads four bytes, lowest first, then undoes the XOR and the complement. The bytes 1F 3C E8 A5
// form 0xA5E83C1F, the XOR gives 0xFFFFFFFE, and the complement gives 1. A short read yields 0.
uint32_t Word(std::FILE* f) {
    uint8_t b[4] = {};
    if (std::fread(b, 1, 4, f) != 4)
        return 0;
    return ~((uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24) ^ 0x5A17C3E1u);
}

// synced: one file-system sync at the end, the durability the unpacker gives its files.
void ZlibReference(benchmark::State& state, bool synced) {
    Fixture& fx = Get();
    std::vector<uint8_t> stored(vxpack::kBlockSize), plain(vxpack::kBlockSize);
    for (auto _ : state) {
        std::FILE* in = std::fopen((fx.root + "/bench.vxp").c_str(), "rb");
        for (int f = 0; f < kFiles; ++f) {
            std::fseek(in, long(fx.offsets[f]), SEEK_SET);
            std::FILE* out = std::fopen((fx.root + "/reference/f" + std::to_string(f) + ".dat").c_str(), "wb");
            // A file's data is a chunk count, then for each chunk its stored length, its plain
            // length and the stored bytes.
            uint32_t chunks = Word(in);
            for (uint32_t c = 0; c < chunks; ++c) {
                // The two reads happen in the order written, which has to match the order in the
                // pack.
                uint32_t storedLength = Word(in), plainLength = Word(in);
                if (std::fread(stored.data(), 1, storedLength, in) != storedLength)
                    state.SkipWithError("read");
                // On entry this is the room uncompress may fill, on return the bytes it produced.
                // A chunk whose stored length is not below its plain length is held raw: it skips
                // uncompress, and produced keeps the plain length for the write.
                uLongf produced = plainLength;
                if (storedLength < plainLength)
                    uncompress(plain.data(), &produced, stored.data(), storedLength);
                std::fwrite(storedLength < plainLength ? plain.data() : stored.data(), 1, produced, out);
            }
            // Closing hands the buffered bytes to the system, so the sync after the loop can cover
            // them.
            std::fclose(out);
        }
        std::fclose(in);
        if (synced)
            platform::SyncFileSystem(fx.root + "/reference");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFiles * kFileSize));
}

void BM_ZlibReference(benchmark::State& state) { ZlibReference(state, false); }
void BM_ZlibReferenceSynced(benchmark::State& state) { ZlibReference(state, true); }

void BM_FileCrc32(benchmark::State& state) {
    Fixture& fx = Get();
    std::u16string path = platform::FromUtf8(fx.root + "/crc.bin");
    // Given only a path, so the time includes reading the file; BM_Crc32Memory has the bytes at
    // hand and times the checksum alone.
    for (auto _ : state)
        benchmark::DoNotOptimize(FileCrc32(path.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCrcFileSize));
}

void BM_Crc32Memory(benchmark::State& state) {
    Fixture& fx = Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crc32(0, reinterpret_cast<const Bytef*>(fx.crcBytes.data()), uInt(fx.crcBytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCrcFileSize));
}

} // namespace

// A fixed count of two passes puts "/iterations:2" into the name, and the ratios below must use
// that full name. The CRC benchmarks set no count, so their names have no such ending.
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZlibReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZlibReferenceSynced)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FileCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32Memory)->Unit(benchmark::kMillisecond);
VX_BENCH_RATIO("updater.unpack.vs_zlib", "BM_Unpack/iterations:2", "BM_ZlibReference/iterations:2");
VX_BENCH_RATIO("updater.unpack.vs_zlib_synced", "BM_Unpack/iterations:2", "BM_ZlibReferenceSynced/iterations:2");
VX_BENCH_RATIO("updater.crc32.file_vs_memory", "BM_FileCrc32", "BM_Crc32Memory");
