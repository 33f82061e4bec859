/*
 * Makes a default map with an external tool in a folder named after the test, opens it through
 * VXClientZoneMap and compares the camera, cell lookups, path grid and drawn pixels with what that
 * map holds. The fixture publishes the graphics context and the resource registry before it opens
 * the map, then prepares the buffers and sets the view. Moving the camera picks the pieces that
 * the path grid covers. The later tests damage files, open the map again under a headless window
 * system and read the message boxes it recorded.
 */
#include "world/VXClientZoneMap.h"

#include "platform/HeadlessWindow.h"
#include "platform/Utf.h"
#include "resources/VXClientServices.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/gfx/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ZoneMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        install = fs::path(VX_BINARY_DIR) / "test-output" /
                  (std::string("vx-zone-map-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(install);
        ASSERT_EQ(std::system(("'" VXMAP_EXE "' --default '" + install.string() + "'").c_str()), 0);
        ASSERT_EQ(display.result, 0);
        VXClientSetGfxContext(&display.context);
        ASSERT_EQ(registry.Init(), VX_OK);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        std::string base = install.string() + "/";
        map.SetBasePath(std::u16string(base.begin(), base.end()).c_str());
        map.SetMapId(1);
        map.SetViewSize(1024, 768);
        ASSERT_EQ(map.OpenMap(), VX_OK);
        ASSERT_EQ(map.PrepareBuffers(), VX_OK);
        map.SetViewOrigin(0, 0);
    }
    void TearDown() override { VXClientSetGfxContext(nullptr); }

    fs::path install;
    GfxTestDisplay display{GFX_FORMAT_565, 64, 48};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    VXClientZoneMap map;
};

} // namespace

TEST_F(ZoneMapTest, CameraAndPieceRange) {
    struct Case {
        int32_t x, y, viewW, viewH;
        int32_t left, top;
        int32_t range[4];
    };
    // The default map is 3200 x 1200 pixels: pieces 0-6 across, 0-4 down.
    const Case cases[] = {
        {0, 0, 1024, 768, 0, 0, {0, 0, 3, 4}},
        {600, 400, 1024, 768, 88, 0, {0, 0, 3, 4}},          // y - h / 16 under h / 2: top 0
        {1600, 700, 1024, 768, 1088, 268, {1, 0, 5, 4}},  // held h / 16 below the centre
        {3200, 1200, 1024, 768, 2176, 432, {3, 0, 6, 4}},     // the far corner
        {1600, 700, 4000, 768, 0, 268, {0, 0, 5, 4}},           // wider than the map: six pieces
        {1600, 700, 768, 1024, 1216, 124, {1, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " view " << c.viewW << "x" << c.viewH);
        map.SetViewSize(c.viewW, c.viewH);
        // The left edge is x - w / 2 and the top y - h / 16 - h / 2, held inside the map: 1600,
        // 700 gives 1600 - 512 = 1088 and 700 - 48 - 384 = 268. Pieces are 512 x 256, and the
        // range takes one more on each side where the map has it: 1088 to 2112 lies in columns 2
        // to 4, so columns 1 to 5 are expected, both ends included.
        map.UpdateCamera(c.x, c.y);
        EXPECT_EQ(map.GetViewLeft(), c.left);
        EXPECT_EQ(map.GetViewTop(), c.top);
        int32_t r[4];
        map.GetPieceRange(&r[0], &r[1], &r[2], &r[3]);
        EXPECT_EQ(std::vector<int32_t>(r, r + 4), std::vector<int32_t>(c.range, c.range + 4));
    }
    // A move inside a piece asks for nothing new.
    map.SetViewSize(1024, 768);
    map.UpdateCamera(1600, 700);
    // Earlier cases may have left requests in the queue, so the count is compared with this one
    // and not with zero. The move shifts the view to 1098, 273, still in the same pieces.
    const uint32_t queued = map.GetStreamer().GetQueuedCount();
    EXPECT_FALSE(map.UpdateCamera(1610, 705));
    EXPECT_EQ(map.GetStreamer().GetQueuedCount(), queued);
}

TEST_F(ZoneMapTest, CellAttributesAndCoverings) {
    uint32_t a = 0;
    EXPECT_EQ(map.GetCellAttribute(10 * 16, 10 * 8, &a), VX_OK);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(map.GetCellAttribute(70 * 16, 25 * 8, &a), VX_OK);
    EXPECT_EQ(a, 2u); // tinted
    // 3200 is the first pixel past the right edge. A failed lookup also overwrites the value, with
    // 0xFFFF, so nothing of the 2 read before remains.
    EXPECT_EQ(map.GetCellAttribute(3200, 0, &a), VX_E_NOT_FOUND);
    EXPECT_EQ(a, 0xFFFFu);
    EXPECT_EQ(map.GetCellAttribute(-1, 0, &a), VX_E_NOT_FOUND);
    uint32_t inside = 9;
    EXPECT_EQ(map.IsPointCovered(22 * 16, 32 * 8, &inside), VX_OK);
    EXPECT_EQ(inside, 1u);
    EXPECT_EQ(map.IsPointCovered(22 * 16, 36 * 8, &inside), VX_OK); // at the limit row
    EXPECT_EQ(inside, 0u);
    EXPECT_EQ(map.IsPointCovered(-5, 3, &inside), VX_E_NOT_FOUND);
    EXPECT_EQ(inside, 0u);
}

TEST_F(ZoneMapTest, PathGridPathsAndMarks) {
    // The camera's range decides what the grid covers: a piece is 32 x 32 cells, so 4 x 5 pieces
    // give 128 x 160.
    map.UpdateCamera(0, 0); // pieces 0-3 x 0-4: 128 x 160 cells
    ASSERT_EQ(map.BuildPathGrid({}), VX_OK);
    uint8_t* grid = nullptr;
    // The pointer is borrowed from the path finder and is used again after later builds, which
    // relies on a grid of the same size staying in the same buffer.
    ASSERT_EQ(map.GetPathFinder().GetGrid(&grid), VX_OK);
    const uint32_t w = map.GetPathFinder().GetWidth();
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(map.GetPathFinder().GetHeight(), 160u);
    EXPECT_EQ(grid[10 * w + 10], 1);
    EXPECT_EQ(grid[10 * w + 13], 0);
    // The map has 150 rows of cells and the grid 160; the surplus rows must be blocked or paths
    // would run off the map.
    EXPECT_EQ(grid[155 * w + 5], 1); // below the map's last row of cells

    // Through the gap in the wall at x 40-41 (rows 60-69).
    uint32_t count = 0;
    const VXPathPoint* points = nullptr;
    ASSERT_EQ(map.FindPath(30 * 16, 5 * 8, 50 * 16, 5 * 8, &count, &points, VXPathFindingAStar::kNoLimit), VX_OK);
    bool throughGap = false;
    // The path's points are cells, while the ends given to FindPath are pixels.
    for (const VXPathPoint& p : map.GetPathFinder().GetFullPath(0))
        throughGap |= p.x >= 40 && p.x <= 41 && p.y >= 60 && p.y < 70;
    EXPECT_TRUE(throughGap);

    // A performer blocks its cell for others; its own cell reads the map.
    ASSERT_EQ(map.BuildPathGrid({{50 * 16, 5 * 8}}), VX_OK);
    EXPECT_EQ(map.FindPath(30 * 16, 5 * 8, 50 * 16, 5 * 8, &count, &points, VXPathFindingAStar::kNoLimit),
              VX_E_NOT_FOUND);
    uint32_t blocked = 0;
    // Cell 0, 0 is the exception here, so the performer's mark counts. The next call names the
    // performer's position as the exception; 50 * 16 + 3, 5 * 8 + 2 is still cell 50, 5, so the
    // comparison goes by cell, not by pixel.
    map.IsBlocked(50 * 16, 5 * 8, 0, 0, &blocked);
    EXPECT_EQ(blocked, 1u);
    map.IsBlocked(50 * 16 + 3, 5 * 8 + 2, 50 * 16, 5 * 8, &blocked);
    EXPECT_EQ(blocked, 0u);
    ASSERT_EQ(map.BuildPathGrid({}), VX_OK); // the static copy comes back
    EXPECT_EQ(grid[5 * w + 50], 0);

    // Marks stay inside the grid at its corners.
    for (int32_t radius : {0, 1, 2}) {
        // A last argument of 0 blocks cells and 1 frees them. After radius 2 the cells 1, 0 and 0,
        // 1 are blocked but 1, 1 stays open: |dx| + |dy| is 2 there, which is out of reach.
        map.MarkArea(0, 0, radius, 0);
        map.MarkArea(127, 159, radius, 0);
    }
    EXPECT_EQ(grid[0], 1);
    EXPECT_EQ(grid[1], 1);
    EXPECT_EQ(grid[w], 1);
    EXPECT_EQ(grid[w + 1], 0);
    EXPECT_EQ(grid[159 * w + 127], 1);
    map.MarkArea(0, 0, 2, 1);
    EXPECT_EQ(grid[1], 0);
    // The centre minus this radius doesn't fit in 32 bits, so the bounds have to be clipped
    // without overflow.
    map.MarkArea(-1000000, 5, 0x7FFFFFFF, 0); // a huge radius walks only the grid
    EXPECT_EQ(grid[5 * w + 50], 1);
    EXPECT_EQ(map.FindPath(-16, 0, 16, 0, &count, &points, VXPathFindingAStar::kNoLimit), VX_E_NOT_FOUND);
}

TEST_F(ZoneMapTest, DrawnPixelsAreThePiecePixels) {
    // The second view starts on the last pixel of piece 0, 0 and so touches four pieces; the third
    // begins exactly on a piece corner, and the fourth ends at the map's far corner.
    const int32_t views[][2] = {{0, 0}, {511, 255}, {512, 256}, {3200 - 64, 1200 - 48}, {700, 300}};
    VXSurfaceHolder back;
    ASSERT_EQ(back.CreateSurface(0, 64, 48), 0);
    map.SetViewSize(64, 48);
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v[0] << "," << v[1]);
        // The top comes first here, the left second.
        map.SetViewOrigin(v[1], v[0]);
        map.DrawMap(&back);
        for (int32_t y = 0; y < 48; y += 3)
            for (int32_t x = 0; x < 64; x += 3) {
                // For the view at 511, 255 the pixel 3, 3 is map pixel 514, 258: piece 1, 1 and in
                // it pixel 2, 2.
                const int32_t mx = v[0] + x, my = v[1] + y;
                VXSurfaceHolder* piece = nullptr;
                ASSERT_EQ(map.GetStreamer().GetMapImage(uint32_t(mx >> 9), uint32_t(my >> 8), &piece, 1), VX_OK);
                uint32_t want = 0, got = 0;
                piece->GetPixel(mx & 511, my & 255, &want);
                back.GetPixel(x, y, &got);
                ASSERT_EQ(got, want) << x << "," << y;
            }
    }
}

namespace {

// Bytes no map file holds, the same every run.
void Spoil(const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    uint32_t x = 0x9E3779B9u;
    for (int i = 0; i < 4096; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        out.put(char(x & 0xFF));
    }
}

} // namespace

TEST_F(ZoneMapTest, AMapThatCannotBeOpenedIsNamed) {
    const fs::path folder = install / "resource" / "map" / "00001";
    const std::string s08 = (folder / "00001.s08").string(), s14 = (folder / "00001.s14").string();
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string line; // the box's second line
    };
    // The damage runs in the loop, after the map has been made afresh. With the whole folder gone
    // both files are missing and the .s08 is the one named, so it has to be tried first.
    const Case cases[] = {
        {"map file missing", [&] { fs::remove(s08); }, "The map cannot be read: " + s08 + ": No such file or directory."},
        {"cell data file missing", [&] { fs::remove(s14); }, "The map cannot be read: " + s14 + ": No such file or directory."},
        {"map folder missing", [&] { fs::remove_all(folder); }, "The map cannot be read: " + s08 + ": No such file or directory."},
        {"map file spoilt", [&] { Spoil(s08); }, "The map cannot be read: " + s08 + ": not a map file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(install);
        ASSERT_EQ(std::system(("'" VXMAP_EXE "' --default '" + install.string() + "' >/dev/null").c_str()), 0);
        c.damage();
        platform::HeadlessWindowSystem windows;
        platform::ScopedWindowSystem scopedWindows(windows);
        // This map is already open from SetUp: it must read the files again and not answer from
        // what it holds.
        EXPECT_NE(map.OpenMap(), VX_OK);
        ASSERT_EQ(windows.MessageBoxes().size(), 1u);
        EXPECT_EQ(windows.MessageBoxes()[0].caption, u"open map faild");
        EXPECT_EQ(platform::ToUtf8(windows.MessageBoxes()[0].text), "open map faild\n" + c.line);
    }
}

// Whatever the back buffer held is gone wherever the view shows no picture of the map: a piece
// that cannot be read and the view past the map's edge are empty ground. A piece's file is
// named once, however often its pieces are drawn.
TEST_F(ZoneMapTest, WhatNoPictureCoversIsEmptyGround) {
    const fs::path folder = install / "resource" / "map" / "00001";
    const std::string row0 = (folder / "000.s10").string(), s14 = (folder / "00001.s14").string();
    struct Case {
        const char* name;
        std::function<void()> damage;
        int32_t left, top; // the view's origin; the view is 64 x 48
        std::string line;  // the box's second line; empty: no box
    };
    auto write = [](const std::string& file, std::vector<uint8_t> bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    // In the last case nothing is damaged: the view begins at 3552, so its left 32 columns lie in
    // the last piece and the other 32 beyond it.
    const Case cases[] = {
        {"row file spoilt", [&] { Spoil(row0); }, 0, 0,
         "A piece of the map cannot be read: " + row0 + ": not a row of map pictures."},
        {"row file missing", [&] { fs::remove(row0); }, 0, 0,
         "A piece of the map cannot be read: " + row0 + ": No such file or directory."},
        {"no picture of the column", [&] { write(row0, {0, 0, 0, 0}); }, 0, 0,
         "A piece of the map cannot be read: " + row0 + ": it holds no picture of column 0."},
        {"picture no JPEG image", [&] { write(row0, {1, 0, 0, 0, 4, 0, 0, 0, 'n', 'o', 'n', 'e'}); }, 0, 0,
         "A piece of the map cannot be read: " + row0 + ": the picture of column 0 is no JPEG image."},
        // The default map is 3200 pixels wide: its last column of pieces ends at 3584.
        {"view past the map's last piece", [] {}, 3584 - 32, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(install);
        ASSERT_EQ(std::system(("'" VXMAP_EXE "' --default '" + install.string() + "' >/dev/null").c_str()), 0);
        c.damage();
        platform::HeadlessWindowSystem windows;
        platform::ScopedWindowSystem scopedWindows(windows);
        VXClientZoneMap zone; // nothing cached from another case
        const std::string base = install.string() + "/";
        zone.SetBasePath(std::u16string(base.begin(), base.end()).c_str());
        zone.SetMapId(1);
        // A spoilt or missing row file must fail neither this call nor PrepareBuffers: a piece
        // without a picture is drawn as empty ground instead.
        ASSERT_EQ(zone.OpenMap(), VX_OK);
        ASSERT_EQ(zone.PrepareBuffers(), VX_OK);
        VXSurfaceHolder back;
        ASSERT_EQ(back.CreateSurface(0, 64, 48), 0);
        zone.SetViewSize(64, 48);
        zone.SetViewOrigin(c.top, c.left);
        for (int pass = 0; pass < 2; ++pass) {
            // What the last frame left.
            const VXRect all{0, 0, 64, 48};
            // This colour isn't that of empty ground, so a pixel DrawMap leaves unwritten counts
            // as wrong. The second pass checks the same for a repeated draw, and that it brings no
            // second box.
            back.FillRect(&all, 0xFF00FF, 0, 0);
            zone.DrawMap(&back);
            int wrong = 0;
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 64; ++x) {
                    uint32_t got = 0, want = 0;
                    back.GetPixel(x, y, &got);
                    // The picture's pixel where a picture of the map is, else empty ground.
                    const int32_t mx = c.left + x, my = c.top + y;
                    VXSurfaceHolder* piece = nullptr;
                    // The column is checked first so that the streamer isn't asked for column 7. A
                    // failed piece leaves want at 0, and a picture may be smaller than 512 x 256,
                    // hence the size checks. These repeated requests must not bring another box
                    // either.
                    if (mx < 3584 && zone.GetStreamer().GetMapImage(uint32_t(mx >> 9), uint32_t(my >> 8), &piece, 1) == VX_OK &&
                        (mx & 511) < piece->GetWidth() && (my & 255) < piece->GetHeight())
                        piece->GetPixel(mx & 511, my & 255, &want);
                    wrong += got != want;
                }
            EXPECT_EQ(wrong, 0) << "pixels of the 64 x 48 view, pass " << pass;
        }
        if (c.line.empty()) {
            EXPECT_TRUE(windows.MessageBoxes().empty());
            continue;
        }
        EXPECT_EQ(windows.MessageBoxes().size(), 1u);
        if (windows.MessageBoxes().empty())
            continue;
        EXPECT_EQ(windows.MessageBoxes()[0].caption, u"open map faild");
        EXPECT_EQ(platform::ToUtf8(windows.MessageBoxes()[0].text), "open map faild\n" + c.line);
    }
}

// Spoilt cell data blocks the piece's cells and names the file that holds them, once.
TEST_F(ZoneMapTest, CellDataThatCannotBeReadIsNamed) {
    const std::string s14 = (install / "resource" / "map" / "00001" / "00001.s14").string();
    // The file keeps its length and only its contents change, so the failure comes from the cell
    // data and not from a short file.
    std::vector<char> bytes(fs::file_size(s14), char(0x5A));
    std::ofstream(s14, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    platform::HeadlessWindowSystem windows;
    platform::ScopedWindowSystem scopedWindows(windows);
    ASSERT_EQ(map.OpenMap(), VX_OK);
    ASSERT_EQ(map.PrepareBuffers(), VX_OK);
    uint32_t attribute = 0;
    // 40 lies in piece column 0 and 600 in column 1, since 600 >> 9 is 1. Both pieces fail, but
    // they share one file, so a single box comes and it names the first of them.
    EXPECT_EQ(map.GetCellAttribute(40, 40, &attribute), VX_E_NOT_FOUND);
    EXPECT_EQ(map.GetCellAttribute(600, 40, &attribute), VX_E_NOT_FOUND);
    ASSERT_EQ(windows.MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::ToUtf8(windows.MessageBoxes()[0].text),
              "open map faild\nA piece of the map cannot be read: " + s14 + ": the cell data of piece 0, 0 cannot be read.");
}
