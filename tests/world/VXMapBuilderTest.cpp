#include "core/VXFile.h"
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

} // namespace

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
