// Streaming one map piece against decoding its picture alone: ProcessRequest of a picture
// request of the default vxmap map (the row file opened and read, its 512 x 256 JPEG decoded
// into a new surface holder) against libjpeg decoding the same JPEG bytes to RGB in memory.
#include "bench/common/BenchRatio.h"
#include "core/VXFile.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "platform/Utf.h"
#include "resources/VXClientServices.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXSimulationMapResourceManager.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A piece inside the map (column 2 of row 1): whole, not an edge piece.
constexpr uint32_t kColumn = 2;
constexpr uint32_t kRow = 1;

struct Fixture {
    CGfxContext context;
    CGfxNullPresenter presenter{GFX_FORMAT_565};
    std::unique_ptr<CGfxDisplay> display;
    std::filesystem::path folder;
    std::u16string zoneFolder;
    uint32_t mapHeight = 0;
    std::vector<uint8_t> jpeg; // the piece's picture as the row file holds it
    bool ok = false;

    Fixture() {
        display = std::make_unique<CGfxDisplay>(&context);
        if (display->OpenDisplay(0, &presenter, 64, 48, 0, 0, 0, 0) != 0)
            return;
        VXClientSetGfxContext(&context);
        char pattern[] = "/tmp/vx-bench-pieces-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        VXMapDescription map;
        std::string error;
        if (!VXParseMapDescription(VXDefaultMapDescription(), &map, &error) ||
            !VXBuildMap(map, folder.string(), &error))
            return;
        mapHeight = map.cellsHigh * 8;
        const std::filesystem::path zone = folder / "resource" / "map" / "00001";
        zoneFolder = platform::FromUtf8(zone.string() + "/");
        const std::u16string row = platform::FromUtf8((zone / "001.s10").string());
        VXFile file;
        if (!file.Open(row.c_str(), VXFILE_BINARY) || VXReadRowPicture(file, kColumn, jpeg) != VX_OK)
            return;
        file.Close();
        ok = !jpeg.empty();
    }
    ~Fixture() {
        VXClientSetGfxContext(nullptr);
        display.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_ProcessRequest(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("map");
        return;
    }
    VXSimulationMapResourceManager streamer;
    streamer.Init();
    streamer.SetZoneFolder(f.zoneFolder.c_str());
    streamer.SetMap(nullptr, f.mapHeight);
    VXSurfaceHolder* picture = nullptr;
    // The result is checked once: a piece that failed to load would time nothing.
    streamer.GetMapImage(kColumn, kRow, nullptr, 0);
    if (streamer.ProcessRequest() != VX_OK || streamer.GetMapImage(kColumn, kRow, &picture, 1) != VX_OK ||
        !picture || !picture->GetSurface() || picture->GetSurface()->GetWidth() != 512) {
        state.SkipWithError("piece did not load");
        return;
    }
    for (auto _ : state) {
        // Emptied each time, so each request makes a new holder and reads the row file again.
        streamer.ReleaseAll();
        streamer.GetMapImage(kColumn, kRow, nullptr, 0);
        benchmark::DoNotOptimize(streamer.ProcessRequest());
    }
}

void BM_LibjpegDecode(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("map");
        return;
    }
    std::vector<uint8_t> rgb(512 * 256 * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, f.jpeg.data(), f.jpeg.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb.data() + size_t(info.output_scanline) * info.output_width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb.data());
    }
}

} // namespace

BENCHMARK(BM_ProcessRequest);
BENCHMARK(BM_LibjpegDecode);
VX_BENCH_RATIO("world.piece_stream.vs_libjpeg", "BM_ProcessRequest", "BM_LibjpegDecode");
