// Every drawing operation gives the same logical picture whatever the display orientation:
// only the buffer layout underneath changes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/gfx/GfxTestSupport.h"

namespace {

// Returns the 21 by 15 picture row by row, read through Px, so a pixel's index is y * 21 + x in
// every orientation and the vectors compare directly.
std::vector<uint16_t> DrawScene(uint32_t orientation) {
    GfxTestDisplay t(GFX_FORMAT_565, 40, 30);
    // The mode is set before any surface exists, so all three surfaces are created under the
    // orientation being tested.
    EXPECT_EQ(t.display->SetDisplayMode(orientation), GFX_OK);
    CGfxSurface dst(&t.context), src(&t.context), alpha(&t.context);
    EXPECT_EQ(dst.CreateSurface(GFX_SURF_CLEAR, 21, 15), GFX_OK);
    EXPECT_EQ(src.CreateSurface(0, 9, 7), GFX_OK);
    EXPECT_EQ(alpha.CreateSurface(0, 9, 7), GFX_OK);
    Pattern(src);
    // The level goes into the six green bits of 5-6-5: at (8, 6) it is 74 % 64 = 10. At (0, 0) it
    // is 0, which the pixel model treats as leaving the destination alone.
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) Px(alpha, x, y) = static_cast<uint16_t>(((x * 7 + y * 3) % 64) << 5);
    src.SetColorKey(0x000000);
    CGfxBltFx fx;
    fx[0] = 100;
    EXPECT_EQ(dst.FillRect(nullptr, 0x336699, 0, nullptr), GFX_OK);
    const VXRect box{2, 1, 11, 6};
    EXPECT_EQ(dst.FillRect(&box, 0xFFFFFF, GFX_DRAW_OPACITY, &fx), GFX_OK);
    EXPECT_EQ(dst.DrawLine(0, 0, 20, 14, 0x00FF00, 0, nullptr), GFX_OK);
    EXPECT_EQ(dst.DrawLine(20, 0, 3, 14, 0xFF0000, GFX_DRAW_ANTIALIAS, nullptr), GFX_OK);
    EXPECT_EQ(dst.DrawRect(&box, 0x0000FF, 0, nullptr), GFX_OK);
    // 128 is the opacity the pixel model treats as halving, while the 100 used for the fill blends
    // by 100 >> 3 = 12.
    fx[1] = 128;
    EXPECT_EQ(dst.BltFast(1, 7, &src, nullptr, GFX_BLT_OPACITY, &fx), GFX_OK);
    const VXRect part{1, 1, 8, 6};
    EXPECT_EQ(dst.BltFast(12, 2, &src, &part, GFX_BLT_KEYSRC, nullptr), GFX_OK);
    EXPECT_EQ(dst.AlphaBltFast(11, 8, &src, nullptr, &alpha, nullptr, 0, nullptr), GFX_OK);
    const VXRect stretch{13, 0, 21, 5};
    EXPECT_EQ(dst.Blt(&stretch, &src, nullptr, GFX_BLT_MIRRORLEFTRIGHT, nullptr), GFX_OK);
    fx[2] = 3000;
    fx[3] = 150;
    const VXRect turned{0, 5, 12, 15};
    EXPECT_EQ(dst.Blt(&turned, &src, nullptr, GFX_BLT_ROTATE | GFX_BLT_ZOOM | GFX_BLT_MIRRORUPDOWN, &fx), GFX_OK);
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 21; ++x) out.push_back(Px(dst, x, y));
    t.display->SetDisplayMode(1);
    return out;
}

} // namespace

TEST(GfxOrientation, SameLogicalPictureInEveryOrientation) {
    const auto upright = DrawScene(1);
    for (uint32_t orientation : {2u, 4u, 8u}) EXPECT_EQ(DrawScene(orientation), upright) << orientation;
}
