/*
 * Runs the map streamer over a default map built for each test and over small row files written
 * here. Map pieces are asked for by column and row; a call that does not wait caches an entry and
 * queues a request, ProcessRequest serves one request from the front, and a call that waits loads
 * its own piece at once. Cache entries and queued requests are tied together, so the tests watch
 * both after evictions, a full queue and failed loads. The last tests give the row-file reader and
 * the name parser damaged or odd input directly.
 */
#include "world/VXSimulationMapResourceManager.h"

#include "core/VXByteReader.h"
#include "core/VXFile.h"
#include "resources/VXClientServices.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceMapZone.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/gfx/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The stream is a temporary and closes at the end of the statement, so the file is complete before
// the streamer opens it.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A w x h JPEG of one colour, written here with the library so the reader meets real pictures.
std::vector<uint8_t> SolidJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates the memory itself and enlarges it as needed; the
    // caller has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + size_t(info.next_scanline) * w * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and size are final after jpeg_finish_compress, so the copy is made here, before
    // both are released.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

// The row-file layout: a count, the sizes, the pictures back to back.
std::vector<uint8_t> RowFile(const std::vector<std::vector<uint8_t>>& pictures) {
    // No offsets are stored; a picture's place is the header plus the sizes before it. With two
    // pictures of 300 and 310 bytes the header takes 12, the first starts at 12 and the second at
    // 312.
    std::vector<uint8_t> out(4 + 4 * pictures.size());
    VXStoreLE32(out.data(), uint32_t(pictures.size()));
    for (size_t i = 0; i < pictures.size(); ++i) VXStoreLE32(&out[4 + 4 * i], uint32_t(pictures[i].size()));
    for (const auto& p : pictures) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class MapStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests run in parallel processes: each builds the default map in a folder of its own.
        install = fs::path(VX_BINARY_DIR) / "test-output" /
                  (std::string("vx-map-stream-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(install);
        ASSERT_EQ(std::system(("'" VXMAP_EXE "' --default '" + install.string() + "'").c_str()), 0);
        ASSERT_EQ(display.result, 0);
        VXClientSetGfxContext(&display.context);
        ASSERT_EQ(registry.Init(), VX_OK);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        folder = install / "resource" / "map" / "00001";
        ASSERT_EQ(zone.Init(), VX_OK);
        ASSERT_EQ(zone.LoadFile(Wide((folder / "00001.s08").string()).c_str()), VX_OK);
        ASSERT_EQ(streamer.Init(), VX_OK);
        streamer.SetZoneFolder((Wide(folder.string()) + u"/").c_str());
        // 150 cells of 8 pixels make the map 1200 pixels high, which decides the rows of 256 that
        // have a picture to load.
        streamer.SetMap(&zone, 150 * 8);
    }
    void TearDown() override {
        // The pictures are released while the graphics context and the registry are still there.
        streamer.ReleaseAll();
        VXClientSetGfxContext(nullptr);
    }

    // A folder of its own for row files a test writes.
    fs::path OwnFolder() {
        fs::path p = fs::path(VX_BINARY_DIR) / "test-output" /
                     (std::string("vx-map-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(p);
        fs::create_directories(p);
        // Points the streamer at an empty folder, away from the default map. The zone and the map
        // height from SetUp stay as they were.
        streamer.SetZoneFolder((Wide(p.string()) + u"/").c_str());
        return p;
    }

    fs::path install;
    GfxTestDisplay display{GFX_FORMAT_565, 64, 48};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    fs::path folder;
    VXResourceMapZone zone;
    // Declared last and so destroyed first, while the zone whose address it was given still
    // exists.
    VXSimulationMapResourceManager streamer;
};

} // namespace

TEST_F(MapStreamTest, AskingTwiceQueuesOnceAndRefreshesTheAge) {
    EXPECT_EQ(streamer.GetMapImage(1, 0, nullptr, 0), VX_OK);
    EXPECT_EQ(streamer.GetMapImage(2, 0, nullptr, 0), VX_OK);
    EXPECT_EQ(streamer.GetMapImage(1, 0, nullptr, 0), VX_OK);
    EXPECT_EQ(streamer.GetQueuedCount(), 2u);
    // The key is the column in the upper 16 bits and the row below, so (1, 0) is 1 << 16. It now
    // stands behind (2, 0), as the second ask made it the newest.
    EXPECT_EQ(streamer.GetCachedKey(0, 1), 1u << 16);
    // The queue keeps the order of the first asks, though the cache order has changed.
    EXPECT_EQ(std::u16string(streamer.GetQueuedName(0).GetBuffer()), u"001-000.jpg");
    EXPECT_EQ(streamer.GetMapMass(3, 2, nullptr, 0), VX_OK);
    EXPECT_EQ(std::u16string(streamer.GetQueuedName(2).GetBuffer()), u"003-002.smi");

    // One request a step, in order.
    EXPECT_EQ(streamer.ProcessRequest(), VX_OK);
    EXPECT_EQ(streamer.FindEntry(0, 1, 0)->loaded, 1u);
    EXPECT_EQ(streamer.FindEntry(0, 2, 0)->loaded, 0u);
    VXSurfaceHolder* picture = nullptr;
    ASSERT_EQ(streamer.GetMapImage(1, 0, &picture, 1), VX_OK);
    EXPECT_EQ(picture->GetWidth(), 512);
    EXPECT_EQ(picture->GetHeight(), 256);
}

TEST_F(MapStreamTest, TheSixtyFifthPieceEvictsTheLeastRecentlyAsked) {
    // 64 different pieces, columns 0 to 6 and rows 0 to 9, fill the image cache exactly.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(streamer.GetMapImage(i % 7, i / 7, nullptr, 0), VX_OK);
    ASSERT_EQ(streamer.GetMapImage(0, 0, nullptr, 0), VX_OK); // (0, 0) becomes the newest
    ASSERT_EQ(streamer.GetMapImage(100, 100, nullptr, 0), VX_OK);
    EXPECT_EQ(streamer.GetCachedCount(0), 64u);
    EXPECT_NE(streamer.FindEntry(0, 0, 0), nullptr);
    EXPECT_EQ(streamer.FindEntry(0, 1, 0), nullptr); // the oldest after (0, 0) moved
    // A queued request points to its cache entry, so the evicted piece's request has to leave the
    // queue with it.
    for (uint32_t i = 0; i < streamer.GetQueuedCount(); ++i)
        EXPECT_NE(std::u16string(streamer.GetQueuedName(i).GetBuffer()), u"001-000.jpg");
}

// Row r lies below the map when r x 256 reaches 1200. Such a row is no error: the call succeeds
// with a picture of width 0.
TEST_F(MapStreamTest, RowsBelowTheMapLoadEmptyAndThePartialLastRowLoads) {
    VXSurfaceHolder* picture = nullptr;
    ASSERT_EQ(streamer.GetMapImage(0, 5, &picture, 1), VX_OK); // 5 x 256 = 1280 >= 1200
    EXPECT_EQ(picture->GetWidth(), 0);
    ASSERT_EQ(streamer.GetMapImage(0, 4, &picture, 1), VX_OK); // 1024 < 1200
    EXPECT_EQ(picture->GetWidth(), 512);
    ASSERT_EQ(streamer.GetMapImage(6, 4, &picture, 1), VX_OK); // the partial last column
    EXPECT_EQ(picture->GetHeight(), 256);
    EXPECT_EQ(streamer.GetMapImage(7, 0, &picture, 1), VX_E_NOT_FOUND); // not in the row file
}

TEST_F(MapStreamTest, ColumnTwelveOfRowSevenIsTheThirteenthPicture) {
    fs::path own = OwnFolder();
    // The map is made 2048 pixels high so that row 7, which starts at 1792, lies inside it; at
    // 1200 it would load empty.
    streamer.SetMap(&zone, 8 * 256);
    std::vector<std::vector<uint8_t>> pictures;
    // The column number is in the red, 16 a step, and one picture follows column 12 so that a slip
    // in either direction finds a real one.
    for (int c = 0; c < 14; ++c) pictures.push_back(SolidJpeg(8, 8, uint8_t(c * 16), 0, 255));
    WriteBytes(own / "007.s10", RowFile(pictures));
    VXSurfaceHolder* picture = nullptr;
    ASSERT_EQ(streamer.GetMapImage(12, 7, &picture, 1), VX_OK);
    uint32_t colour = 0;
    ASSERT_EQ(picture->GetPixel(4, 4, &colour), 0);
    // 0x00BBGGRR through a 5-6-5 surface: red near 12 x 16 = 192.
    EXPECT_NEAR(int(colour & 0xFF), 192, 12);
}

TEST_F(MapStreamTest, AFullQueueCachesWithoutQueuingAndAWaitLoadsThatPiece) {
    // Requests of entries held elsewhere fill the queue (rows below the map: cheap to serve).
    std::vector<VXMapCacheEntry> others(129);
    // All requests have the same name but different entries, and each takes a place: the queue
    // does not merge them by name.
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(streamer.QueueRequest(0, u"000-100.jpg", &others[i]), VX_OK);
    EXPECT_EQ(streamer.QueueRequest(0, u"000-100.jpg", &others[128]), VX_E_RANGE);
    ASSERT_EQ(streamer.GetMapImage(2, 1, nullptr, 0), VX_OK); // the 129th: cached, not queued
    EXPECT_EQ(streamer.GetQueuedCount(), 128u);
    ASSERT_NE(streamer.FindEntry(0, 2, 1), nullptr);
    VXSurfaceHolder* picture = nullptr;
    // The wait loads this piece directly and does not work through the 128 requests before it.
    ASSERT_EQ(streamer.GetMapImage(2, 1, &picture, 1), VX_OK);
    EXPECT_EQ(picture->GetWidth(), 512);
    EXPECT_EQ(streamer.GetQueuedCount(), 128u); // nobody else's request was served
    EXPECT_EQ(others[0].loaded, 0u);
}

TEST_F(MapStreamTest, AnAskWithoutWaitingQueuesAnUnqueuedPieceAgain) {
    std::vector<VXMapCacheEntry> others(128);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(streamer.QueueRequest(0, u"000-100.jpg", &others[i]), VX_OK);
    ASSERT_EQ(streamer.GetMapMass(3, 1, nullptr, 0), VX_OK);
    EXPECT_EQ(streamer.GetQueuedCount(), 128u);
    // Serving one request frees one place, which the next ask for the unqueued piece takes as the
    // last, index 127.
    ASSERT_EQ(streamer.ProcessRequest(), VX_OK);
    EXPECT_EQ(others[0].loaded, 1u);
    ASSERT_EQ(streamer.GetMapMass(3, 1, nullptr, 0), VX_OK);
    ASSERT_EQ(streamer.GetQueuedCount(), 128u);
    EXPECT_EQ(std::u16string(streamer.GetQueuedName(127).GetBuffer()), u"003-001.smi");
}

TEST_F(MapStreamTest, AFailedLoadIsNotReadAgainUntilEvicted) {
    fs::path own = OwnFolder();
    VXSurfaceHolder* picture = nullptr;
    EXPECT_EQ(streamer.GetMapImage(0, 0, &picture, 1), VX_E_NOT_FOUND); // no row file
    // The file is good now, but the failure is stored in the cache entry, so the next ask does not
    // look at the disk.
    WriteBytes(own / "000.s10", RowFile({SolidJpeg(8, 8, 0, 255, 0)}));
    EXPECT_EQ(streamer.GetMapImage(0, 0, &picture, 1), VX_E_NOT_FOUND);
    EXPECT_EQ(streamer.GetQueuedCount(), 0u);
    // Evicted by 64 newer pieces, it is asked for anew and loads.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(streamer.GetMapImage(i, 50, nullptr, 0), VX_OK);
    // The failure mark goes with the evicted entry; the next ask makes a new one and reads the
    // file.
    ASSERT_EQ(streamer.FindEntry(0, 0, 0), nullptr);
    EXPECT_EQ(streamer.GetMapImage(0, 0, &picture, 1), VX_OK);
    EXPECT_EQ(picture->GetWidth(), 8);
}

TEST_F(MapStreamTest, CellDataAndOverlaysComeFromTheMapResource) {
    VXResourceMapMass* mass = nullptr;
    ASSERT_EQ(streamer.GetMapMass(0, 0, &mass, 1), VX_OK);
    EXPECT_EQ(mass->GetCell(10, 10), 1); // the rock at cells (10..12, 10..12)
    EXPECT_EQ(mass->GetCell(13, 10), 0);
    EXPECT_EQ(mass->GetCoveringCount(), 1u);
    ASSERT_EQ(streamer.GetMapMass(6, 4, &mass, 1), VX_OK);
    // A piece is 32 cells high, so row 4 starts at cell 128 and this is cell row 159 of a map of
    // 150. Cells outside the map count as blocked.
    EXPECT_EQ(mass->GetCell(31, 31), 1); // past the map's right and bottom edges
    EXPECT_EQ(streamer.GetMapMass(7, 0, &mass, 1), VX_E_NOT_FOUND); // outside the pack
    VXSurfaceHolder* overlay = nullptr;
    ASSERT_EQ(streamer.GetMapOverlay(3, 1, &overlay), VX_OK);
    EXPECT_EQ(overlay->GetWidth(), 32);
    VXSurfaceHolder* again = nullptr;
    ASSERT_EQ(streamer.GetMapOverlay(3, 1, &again), VX_OK);
    // The second ask returns the same surface, so the overlay is kept and not made again.
    EXPECT_EQ(again, overlay);
    EXPECT_EQ(streamer.GetMapOverlay(9, 9, &again), VX_E_NOT_FOUND);
}

TEST(RowFile, DamagedFilesAreRefused) {
    const std::vector<uint8_t> jpeg = SolidJpeg(8, 8, 10, 20, 30);
    auto withCount = [&](uint32_t count) {
        std::vector<uint8_t> file = RowFile({jpeg});
        VXStoreLE32(file.data(), count);
        return file;
    };
    // Changes the two sizes and leaves the picture bytes alone, so the table and the data
    // disagree.
    auto withSizes = [&](uint32_t a, uint32_t b) {
        std::vector<uint8_t> file = RowFile({jpeg, jpeg});
        VXStoreLE32(&file[4], a);
        VXStoreLE32(&file[8], b);
        return file;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t column;
        VXResult result;
    };
    // The two wrapping cases would pass a check done in 32 bits: 0x40000001 x 4 becomes 4, and
    // 0xFFFFFFF0 + 0x20 becomes 0x10, a place inside the file. A column past a sound count is a
    // range error, while damage to the file is a data error.
    const Case cases[] = {
        {"good first", RowFile({jpeg, jpeg}), 0, VX_OK},
        {"good second", RowFile({jpeg, jpeg}), 1, VX_OK},
        {"column past the count", RowFile({jpeg}), 1, VX_E_RANGE},
        {"empty", {}, 0, VX_E_DATA},
        {"short count", {1, 0}, 0, VX_E_DATA},
        {"huge count", withCount(0x40000001u), 0, VX_E_DATA},
        {"count past the sizes", withCount(1000), 3, VX_E_DATA},
        {"size past the end", withSizes(uint32_t(jpeg.size()), uint32_t(jpeg.size()) + 1), 1, VX_E_DATA},
        {"sizes that wrap", withSizes(0xFFFFFFF0u, 0x20), 1, VX_E_DATA},
        {"zero size", withSizes(uint32_t(jpeg.size()), 0), 1, VX_E_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXFile file;
        file.OpenMemory(c.file.data(), uint32_t(c.file.size()), 0);
        std::vector<uint8_t> picture;
        ASSERT_EQ(VXReadRowPicture(file, c.column, picture), c.result);
        if (c.result == VX_OK) {
            EXPECT_EQ(picture, jpeg);
        }
    }
}

TEST_F(MapStreamTest, ACutPictureLeavesThePieceUnloaded) {
    fs::path own = OwnFolder();
    std::vector<uint8_t> jpeg = SolidJpeg(16, 16, 1, 2, 3);
    // The picture is cut before RowFile stores its size, so the table is right and it is the JPEG
    // decoding that fails.
    jpeg.resize(jpeg.size() / 2);
    WriteBytes(own / "000.s10", RowFile({jpeg}));
    VXSurfaceHolder* picture = nullptr;
    EXPECT_EQ(streamer.GetMapImage(0, 0, &picture, 1), VX_E_NOT_FOUND);
    EXPECT_EQ(streamer.FindEntry(0, 0, 0)->failed, 1u);
}

TEST(PieceName, ColumnAndRowAreReadFromTheName) {
    uint32_t c = 9, r = 9;
    EXPECT_TRUE(VXParsePieceName(u"012-007.jpg", &c, &r));
    EXPECT_EQ(c, 12u);
    EXPECT_EQ(r, 7u);
    // 65535 is the most that fits the 16 bits a column has in the cache key, so 65536 is refused.
    // The digits need not be padded to three.
    EXPECT_TRUE(VXParsePieceName(u"65535-0.smi", &c, &r));
    EXPECT_FALSE(VXParsePieceName(u"65536-0.smi", &c, &r));
    EXPECT_FALSE(VXParsePieceName(u"x-1", &c, &r));
    EXPECT_FALSE(VXParsePieceName(u"12", &c, &r));
}
