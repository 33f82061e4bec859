// The sample world that tools/vxsample builds: its map description (zone 1, map 1) and the water
// line of tools/vxmap it uses.
#include "tools/vxmap/VXMapBuilder.h"
#include "tools/vxsample/VXSampleBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SampleWorldMap, WaterBlocksAndIsDrawnInItsColour) {
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription("size 40 20\n"
                                      "water 2 2 4 4 2060b0\n"
                                      "blocked 4 4 4 4\n"
                                      "tinted 10 2 4 4 c0a060\n",
                                      &map, &error))
        << error;
    struct Case {
        uint32_t cx, cy;
        uint16_t attribute;
        int r, g, b; // -1: not checked
    } cases[] = {
        {3, 3, 1, 0x20, 0x60, 0xb0}, // water
        {5, 5, 1, 35, 35, 35},       // a wall drawn over water wins
        {7, 7, 1, 35, 35, 35},       // wall
        {11, 3, 2, -1, -1, -1},      // tinted ground still walks
        {20, 10, 0, -1, -1, -1},     // open ground
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy));
        EXPECT_EQ(c.attribute, map.Attribute(c.cx, c.cy));
        if (c.r < 0)
            continue;
        uint8_t rgb[3];
        // A pixel inside the cell, off its grid line.
        map.Colour(c.cx * 16 + 5, c.cy * 8 + 3, rgb);
        EXPECT_EQ(c.r, rgb[0]);
        EXPECT_EQ(c.g, rgb[1]);
        EXPECT_EQ(c.b, rgb[2]);
    }
    for (const char* bad : {"size 4 4\nwater 1 1 2 2\n", "size 4 4\nwater 1 1 2 2 zz\n",
                            "size 4 4\nwater 1 1 70000 2 2060b0\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(VXParseMapDescription(bad, &map, &error));
    }
}

TEST(SampleWorldMap, StartIsOpenAndTheWorldIsBigEnough) {
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription(VXSampleWorldMapText(), &map, &error)) << error;
    EXPECT_EQ(1u, map.mapId);
    EXPECT_GE(map.cellsWide, 96u);
    EXPECT_GE(map.cellsHigh, 96u);
    for (uint32_t y = 8; y <= 34; ++y)
        for (uint32_t x = 8; x <= 34; ++x)
            ASSERT_NE(1, map.Attribute(x, y)) << x << "," << y;
    EXPECT_FALSE(map.water.empty());
    EXPECT_FALSE(map.covered.empty());
    EXPECT_FALSE(map.tinted.empty());
}

} // namespace
