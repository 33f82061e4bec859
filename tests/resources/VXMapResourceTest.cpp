/*
 * Loads, saves and queries two map resources: a mass, a 32 by 32 grid of signed cells with an
 * image and coverings, and a zone, a grid of number triples with a companion file. The data comes
 * from a prepared packed fixture, from text that RunVxres turns into files, or from records
 * written by hand. Beside the values read back, the tests fix what a failed load leaves behind,
 * both in the object and in the shared registry, and which error each kind of bad request gets.
 */
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceMapZone.h"
#include "tests/resources/ResourceTestSupport.h"

#include <fstream>

namespace {

class VXMapResourceTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        // The folder is named after the running test, so tests that write the same file names stay
        // apart.
        folder = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::u16string Path(const std::string& name) const { return Wide(folder + "/" + name); }
    std::string folder;
};

} // namespace

TEST_F(VXMapResourceTest, PackedMassFromPythonZlib) {
    std::ifstream sizes(Fixture("mass.bin.sizes"));
    uint32_t offset = 0, packed = 0, unpacked = 0;
    // The side file gives the block's offset, packed size and unpacked size, in this order.
    sizes >> offset >> packed >> unpacked;
    std::vector<uint8_t> data = ReadBytes(Fixture("mass.bin"));
    // Eight more bytes follow the packed block, so the loader has to go by the sizes it is given
    // and not by the end of the data.
    ASSERT_EQ(data.size(), offset + packed + 8);

    VXResourceMapMass mass;
    ASSERT_EQ(mass.LoadFromBuffer(data.data(), uint32_t(data.size()), offset, packed, unpacked), VX_OK);
    struct Cell {
        uint16_t x, y;
        // Inside the grid the value is y * 32 + x - 512, so (0, 31) gives 992 - 512 = 480.
        // Coordinates of 32 and above answer -1.
        int16_t value;
    } cells[] = {{0, 0, -512}, {31, 0, -481}, {0, 31, 480}, {31, 31, 511}, {32, 0, -1}, {0, 32, -1}, {65535, 65535, -1}};
    for (const Cell& c : cells)
        EXPECT_EQ(mass.GetCell(c.x, c.y), c.value) << c.x << "," << c.y;
    ASSERT_EQ(mass.GetImageSize(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mass.GetImageData()), 5), "IMAGE");
    EXPECT_EQ(mass.GetMassInfo()->GetWord(), 0x77u);
    ASSERT_EQ(mass.GetCoveringCount(), 2u);
    uint32_t first = 0, second = 0, third = 0;
    ASSERT_EQ(mass.GetCovering(1, &first, &second, &third), VX_OK);
    // The stored third number is returned first: A, B, C comes back as C, A, B.
    EXPECT_EQ(first, 31u); // C
    EXPECT_EQ(second, 11u); // A
    EXPECT_EQ(third, 21u); // B
    EXPECT_EQ(mass.GetCovering(2, &first, &second, &third), VX_E_RANGE);

    // Saved to a file and loaded again, the mass is the same.
    ASSERT_EQ(mass.Save(Path("mass.s08").c_str()), VX_OK);
    VXResourceMapMass again;
    ASSERT_EQ(again.LoadFromFile(Path("mass.s08").c_str()), VX_OK);
    EXPECT_EQ(again.GetCell(31, 31), 511);
    EXPECT_EQ(again.GetCoveringCount(), 2u);
    // The content is equal, but each loaded mass gets a file id of its own.
    EXPECT_NE(VXResourceFileId(again.GetRootId()), VXResourceFileId(mass.GetRootId()));
}

TEST_F(VXMapResourceTest, PackedMassRefusesBadBlocks) {
    std::ifstream sizes(Fixture("mass.bin.sizes"));
    uint32_t offset = 0, packed = 0, unpacked = 0;
    sizes >> offset >> packed >> unpacked;
    std::vector<uint8_t> data = ReadBytes(Fixture("mass.bin"));
    const uint32_t size = uint32_t(data.size());
    // The wrapping offset matters because offset plus packed size, added in 32 bits, can come out
    // small and pass a plain comparison with the data size. Blocks outside the data are argument
    // errors; blocks that do not unpack as announced are data errors.
    struct Case {
        const char* name;
        uint32_t offset, packed, unpacked;
        VXResult result;
    } cases[] = {
        {"block past the data", offset, size, unpacked, VX_E_BAD_ARG},
        {"offset wraps", 0xFFFFFFF0u, packed, unpacked, VX_E_BAD_ARG},
        {"unpacked size too small", offset, packed, unpacked - 1, VX_E_DATA},
        {"unpacked size beyond any deflate ratio", offset, packed, 0xFFFFFFFFu, VX_E_DATA},
        {"not a zlib stream", 0, packed, unpacked, VX_E_DATA},
        {"stream cut short", offset, packed - 4, unpacked, VX_E_DATA},
    };
    for (const Case& c : cases) {
        VXResourceMapMass mass;
        EXPECT_EQ(mass.LoadFromBuffer(data.data(), size, c.offset, c.packed, c.unpacked), c.result) << c.name;
        // A refused load must leave the mass answering like an empty one, with no objects left in
        // the registry.
        EXPECT_EQ(mass.GetCell(0, 0), -1) << c.name;
        EXPECT_EQ(registry.GetObjectCount(), 0u);
    }
    EXPECT_EQ(registry.GetFileIdCount(), 0u);
}

TEST_F(VXMapResourceTest, EmptyMassAnswersQuietly) {
    VXResourceMapMass mass;
    EXPECT_EQ(mass.GetCell(0, 0), -1);
    EXPECT_EQ(mass.GetImageSize(), 0u);
    EXPECT_EQ(mass.GetImageData(), nullptr);
    EXPECT_EQ(mass.GetCoveringCount(), 0u);
    uint32_t a, b, c;
    // With nothing loaded even index 0 is a data error; a range error needs a loaded mass.
    EXPECT_EQ(mass.GetCovering(0, &a, &b, &c), VX_E_DATA);
    EXPECT_EQ(mass.Save(Path("none.s08").c_str()), VX_E_DATA);
    EXPECT_EQ(mass.LoadFromFile(Path("missing.s08").c_str()), VX_E_FILE);

    ASSERT_EQ(mass.CreateNew(), VX_OK);
    // A new mass has real cells set to 0, unlike the -1 of an empty one.
    EXPECT_EQ(mass.GetCell(31, 31), 0);
    EXPECT_EQ(mass.GetCoveringCount(), 0u);
    EXPECT_EQ(registry.GetObjectCount(), 2u);
}

TEST_F(VXMapResourceTest, BuiltMassAndZone) {
    // Only the image's size is checked later, so these four bytes need not form a whole picture.
    WriteBytes(folder + "/ground.png", {0x89, 'P', 'N', 'G'});
    WriteBytes(folder + "/raw.bin", {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(RunVxres(folder, "map.txt", R"(
mass 00001.s08
  cell 0 0 -7
  cell 31 31 12
  image ground.png
  covering 1 2 3
end
zone 00002.s08
  info 5 100 200 0 0 0 0 9
  pack 3 2
  cell 0 0 1 2 3
  cell 2 1 4 5 6
  companion raw.bin
end
zone 00003.s08
  pack 0 5
end
)"),
              0);
    VXResourceMapMass mass;
    ASSERT_EQ(mass.LoadFromFile(Path("00001.s08").c_str()), VX_OK);
    EXPECT_EQ(mass.GetCell(0, 0), -7);
    EXPECT_EQ(mass.GetCell(31, 31), 12);
    EXPECT_EQ(mass.GetImageSize(), 4u);
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(mass.GetCovering(0, &a, &b, &c), VX_OK);
    // The text line "covering 1 2 3" reads back as 3, 1, 2, the same turn as in the packed mass.
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(c, 2u);

    VXResourceMapZone zone;
    ASSERT_EQ(zone.LoadFile(Path("00002.s08").c_str()), VX_OK);
    EXPECT_EQ(zone.GetCompanionData(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    uint32_t x = 0, y = 0, z = 0;
    zone.GetZoneInfo(&x, &y, &z);
    EXPECT_EQ(x, 5u);
    EXPECT_EQ(y, 100u);
    EXPECT_EQ(z, 200u);
    struct Cell {
        uint32_t x, y;
        VXResult result;
        // Zone cells are turned the same way, so "1 2 3" is expected as 3, 1, 2. Cell (1, 1) was
        // not set but lies inside the 3 by 2 pack, so it reads as zeros, while x = 3 and y = 2 are
        // the first positions outside.
        uint32_t first, second, third;
    } cells[] = {
        {0, 0, VX_OK, 3, 1, 2}, {2, 1, VX_OK, 6, 4, 5},         {1, 1, VX_OK, 0, 0, 0},
        {3, 0, VX_E_RANGE, 0, 0, 0}, {0, 2, VX_E_RANGE, 0, 0, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu, VX_E_RANGE, 0, 0, 0},
    };
    for (const Cell& cell : cells) {
        // Starting from 99 proves that the zeros of an unset cell are really written.
        uint32_t f = 99, s = 99, t = 99;
        ASSERT_EQ(zone.GetCell(cell.x, cell.y, &f, &s, &t), cell.result) << cell.x << "," << cell.y;
        if (cell.result == VX_OK) {
            EXPECT_EQ(f, cell.first);
            EXPECT_EQ(s, cell.second);
            EXPECT_EQ(t, cell.third);
        }
    }

    VXResourceMapZone empty;
    ASSERT_EQ(empty.LoadFile(Path("00003.s08").c_str()), VX_OK);
    EXPECT_TRUE(empty.GetCompanionData().empty());
    EXPECT_EQ(empty.GetCell(0, 0, &x, &y, &z), VX_E_RANGE); // width 0: no cells at all
}

TEST_F(VXMapResourceTest, ZoneWithoutCompanionOrPack) {
    Bytes b;
    // These records are chained by hand so that the zone info is present but no pack follows it.
    b.Record(0x10000007, 64, 1, 0, 0, 2, {7, 8, 9}).Record(0x10000006, 60, 2, 0, 0, 3).Record(0x10000005, 52, 3, 0, 0, 4)
        .Record(0x10000004, 52, 4, 0, 0, 0); // the third sibling is not a pack
    WriteBytes(folder + "/zone.s08", b.data);
    VXResourceMapZone zone;
    EXPECT_EQ(zone.LoadFile(Path("zone.s08").c_str()), VX_E_FILE); // no companion
    uint32_t x = 0, y = 0, z = 0;
    // Although the load reported the absent companion, the zone info read before that stays
    // available.
    zone.GetZoneInfo(&x, &y, &z);
    EXPECT_EQ(x, 7u);
    EXPECT_EQ(y, 8u);
    EXPECT_EQ(z, 9u);
    EXPECT_EQ(zone.GetCell(0, 0, &x, &y, &z), VX_E_NOT_FOUND);
    EXPECT_EQ(zone.LoadFile(Path("nothing.s08").c_str()), VX_E_FILE);
    // The failed load above cleared the zone, so GetZoneInfo now writes nothing and 55 stays.
    x = 55;
    zone.GetZoneInfo(&x, &y, &z);
    EXPECT_EQ(x, 55u);
    // This path is shorter than the extension ".s08" itself, and must still end in a plain file
    // error.
    EXPECT_EQ(zone.LoadFile(u"ab"), VX_E_FILE);
}
