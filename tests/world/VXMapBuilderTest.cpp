#include "core/VXFile.h"
#include "gfx/CGfxImageCodec.h"
#include "resources/VXResourceMapZone.h"
#include "resources/VXResourceObjectManager.h"
#include "world/VXSimulationMapResourceManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path Build(const std::string& name) {
    fs::path out = fs::path(VX_BINARY_DIR) / "test-output" / name;
    fs::remove_all(out);
    EXPECT_EQ(std::system(("'" VXMAP_EXE "' '" VX_SOURCE_DIR "/tools/vxmap/default.vxmap' '" + out.string() + "'").c_str()),
              0);
    return out;
}

// Builds a small map with the tool (extra options first) and returns the decoded picture of
// piece (column, row).
CGfxImage Piece(const std::string& name, const std::string& options, uint32_t column, uint32_t row) {
    const fs::path out = fs::path(VX_BINARY_DIR) / "test-output" / name;
    fs::remove_all(out);
    fs::create_directories(out);
    // 64 x 64 cells of 16 x 8 pixels: two piece columns and two piece rows.
    std::ofstream(out / "map.vxmap") << "map 3\nsize 64 64\n";
    EXPECT_EQ(std::system(("'" VXMAP_EXE "' " + options + " '" + (out / "map.vxmap").string() + "' '" + out.string() + "'").c_str()), 0);
    char file[32];
    std::snprintf(file, sizeof file, "resource/map/00003/%03u.s10", row);
    std::vector<uint8_t> bytes = ReadBytes(out / file);
    VXFile reader;
    reader.OpenMemory(bytes.data(), uint32_t(bytes.size()), 0);
    std::vector<uint8_t> jpeg;
    CGfxImage image;
    EXPECT_EQ(VXReadRowPicture(reader, column, jpeg), VX_OK);
    EXPECT_EQ(DecodeJpegImage(jpeg.data(), jpeg.size(), image), 0);
    return image;
}

// Pixels far lighter than any ground shade: the piece numbers are drawn near white.
size_t LightPixels(const CGfxImage& image) {
    size_t light = 0;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        if (image.rgba[i] > 220 && image.rgba[i + 1] > 220 && image.rgba[i + 2] > 220)
            ++light;
    return light;
}

} // namespace

TEST(VxMap, PieceNumbersOnlyWhenAskedFor) {
    const CGfxImage plain = Piece("vx-map-plain", "", 1, 1);
    const CGfxImage numbered = Piece("vx-map-numbered", "--numbers", 1, 1);
    ASSERT_EQ(plain.width, 512);
    ASSERT_EQ(numbered.width, 512);
    EXPECT_EQ(LightPixels(plain), 0u);
    // "1" over "1": two digits of 3 x 5 blocks of 4 x 4 pixels, most of them lit.
    EXPECT_GT(LightPixels(numbered), 100u);
}

TEST(VxMap, TheSameDescriptionGivesTheSameBytes) {
    fs::path a = Build("vx-map-build-a"), b = Build("vx-map-build-b");
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(a)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        fs::path other = b / fs::relative(entry.path(), a);
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(other)) << entry.path();
    }
    // Five row files, the zone and its companion, the zone map and its information.
    EXPECT_EQ(files, 9u);

    // The zone gives its size in cells and one packed mass a piece.
    VXResourceObjectManager registry;
    ASSERT_EQ(registry.Init(), VX_OK);
    VXResourceRegistryScope scope(&registry);
    VXResourceMapZone zone;
    ASSERT_EQ(zone.Init(), VX_OK);
    std::string s08 = (a / "resource/map/00001/00001.s08").string();
    ASSERT_EQ(zone.LoadFile(std::u16string(s08.begin(), s08.end()).c_str()), VX_OK);
    uint32_t w0 = 9, cellsWide = 0, cellsHigh = 0;
    zone.GetZoneInfo(&w0, &cellsWide, &cellsHigh);
    EXPECT_EQ(cellsWide, 200u);
    EXPECT_EQ(cellsHigh, 150u);
    ASSERT_NE(zone.GetPackInfo(), nullptr);
    EXPECT_EQ(zone.GetPackInfo()->GetWidth(), 7u);
    EXPECT_EQ(zone.GetPackInfo()->GetHeight(), 5u);

    // Each row file holds seven pictures that the reader finds whole.
    std::vector<uint8_t> row = ReadBytes(a / "resource/map/00001/004.s10");
    VXFile file;
    file.OpenMemory(row.data(), uint32_t(row.size()), 0);
    std::vector<uint8_t> picture;
    ASSERT_EQ(VXReadRowPicture(file, 6, picture), VX_OK);
    EXPECT_EQ(picture[0], 0xFF);
    EXPECT_EQ(picture[1], 0xD8);
    EXPECT_EQ(VXReadRowPicture(file, 7, picture), VX_E_RANGE);

    std::vector<uint8_t> inf = ReadBytes(a / "resource/zonemap/00001.inf");
    ASSERT_GE(inf.size(), 4u);
    EXPECT_EQ(inf[0], 0xFF);
    EXPECT_EQ(inf[1], 0xFE);
    EXPECT_EQ(inf[2], 'z');
    EXPECT_EQ(inf[3], 0);
}
