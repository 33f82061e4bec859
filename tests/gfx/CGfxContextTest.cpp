// Clipping helpers of the library context.
#include <gtest/gtest.h>

#include "gfx/CGfxContext.h"

TEST(CGfxContext, CreatesItsSharedState) {
    CGfxContext context;
    ASSERT_TRUE(context.IsCreated());
    EXPECT_NE(context.GetHelper()->adapter555, nullptr);
    EXPECT_NE(context.GetHelper()->adapter565, nullptr);
    EXPECT_EQ(context.GetHelper()->systemFontColor, 0xFFFFFFu);
    EXPECT_EQ(context.GetHelper()->orientation, 1u);
    // Both pixel adapters exist from the start, but the format stays 0 because no display has been
    // opened on this context.
    EXPECT_EQ(context.GetHelper()->PixelFormat(), 0u);
}

TEST(CGfxContext, EmptyClipLeavesEverythingAlone) {
    const VXRect none{};
    // The corners are reversed on purpose: an empty clip means no clipping at all, so the
    // rectangle isn't even put in order.
    VXRect r{5, 5, 1, 1};
    int32_t x = -3, y = 9;
    EXPECT_EQ(CGfxContext::ClipBltFastRects(none, &r, &x, &y), GFX_OK);
    EXPECT_EQ(r, (VXRect{5, 5, 1, 1}));
    EXPECT_EQ(x, -3);
    EXPECT_EQ(CGfxContext::ClipFillRect(none, &r), GFX_OK);
    int32_t a = -100, b = -100, c = 100, d = 100;
    EXPECT_EQ(CGfxContext::ClipLine(none, &a, &b, &c, &d), GFX_OK);
    EXPECT_EQ(a, -100);
}

TEST(CGfxContext, BltFastClipMovesSourceAndPosition) {
    const VXRect clip{10, 10, 20, 20};
    // In the first row x = 6 lies 4 left of the clip, so the source's left edge moves to 4 and x
    // to 10; y = 7 is 3 above, giving 3 and 10. In the second, 15 + 8 passes the right edge by 3,
    // which leaves 5 source columns. Starting at 20 is already outside because right and bottom
    // edges are exclusive.
    struct Case {
        VXRect source;
        int32_t x, y;
        GfxResult result;
        VXRect clippedSource;
        int32_t cx, cy;
    } cases[] = {
        {{0, 0, 8, 8}, 6, 7, GFX_OK, {4, 3, 8, 8}, 10, 10},
        {{0, 0, 8, 8}, 15, 15, GFX_OK, {0, 0, 5, 5}, 15, 15},
        {{8, 8, 0, 0}, 11, 11, GFX_OK, {0, 0, 8, 8}, 11, 11},   // reversed corners ordered
        {{0, 0, 8, 8}, 20, 12, GFX_E_OUTSIDE, {0, 0, 8, 8}, 20, 12},
        {{0, 0, 0, 8}, 12, 12, GFX_E_OUTSIDE, {0, 0, 0, 8}, 12, 12},
    };
    for (const Case& c : cases) {
        VXRect s = c.source;
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(CGfxContext::ClipBltFastRects(clip, &s, &x, &y), c.result);
        // Rows that end outside check the result alone; their rectangles and positions aren't
        // compared.
        if (c.result != GFX_OK) continue;
        EXPECT_EQ(s, c.clippedSource);
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
    }
}

TEST(CGfxContext, AlphaClipMovesBothRectangles) {
    const VXRect clip{0, 0, 10, 10};
    VXRect s{0, 0, 6, 6}, a{2, 2, 6, 6};
    int32_t x = -1, y = 8;
    ASSERT_EQ(CGfxContext::ClipAlphaBltRects(clip, &s, &a, &x, &y), GFX_OK);
    // The alpha rectangle sets the drawn size. At x = -1 one column is cut, so both left edges
    // move by 1. Its 4 rows from y = 8 end at 12, 2 past the clip, so both bottoms drop by 2, from
    // 6 to 4.
    EXPECT_EQ(a, (VXRect{3, 2, 6, 4}));
    EXPECT_EQ(s, (VXRect{1, 0, 6, 4}));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 8);
}

TEST(CGfxContext, LineClipCutsAtTheEdges) {
    const VXRect clip{0, 0, 10, 10};
    int32_t x1 = -5, y1 = 5, x2 = 20, y2 = 5;
    ASSERT_EQ(CGfxContext::ClipLine(clip, &x1, &y1, &x2, &y2), GFX_OK);
    EXPECT_EQ(x1, 0);
    // The right edge is exclusive, so the last visible column is 9.
    EXPECT_EQ(x2, 9);
    x1 = -10, y1 = -10, x2 = 30, y2 = 30;
    ASSERT_EQ(CGfxContext::ClipLine(clip, &x1, &y1, &x2, &y2), GFX_OK);
    EXPECT_EQ((VXPoint{x1, y1}), (VXPoint{0, 0}));
    EXPECT_EQ((VXPoint{x2, y2}), (VXPoint{9, 9}));
    // Both ends lie right of the clip, so no part of this line can be visible.
    x1 = 12, y1 = 0, x2 = 15, y2 = 9;
    EXPECT_EQ(CGfxContext::ClipLine(clip, &x1, &y1, &x2, &y2), GFX_E_OUTSIDE);
    x1 = 11, y1 = -1, x2 = -1, y2 = 11;   // crosses the corner region only
    const GfxResult r = CGfxContext::ClipLine(clip, &x1, &y1, &x2, &y2);
    if (r == GFX_OK) {
        EXPECT_TRUE(x1 >= 0 && x1 <= 9 && y1 >= 0 && y1 <= 9 && x2 >= 0 && x2 <= 9 && y2 >= 0 && y2 <= 9);
    }
}

TEST(CGfxContext, StretchClipCutsTheWholeWalk) {
    // The steps stay the whole blit's; the cut walk starts where the whole one stood, a
    // mirrored axis from its far edge, and pixels reading outside the source surface go too.
    struct Case {
        const char* name;
        VXRect dest, source;
        VXSize sourceSize;
        // A step is 16.16 fixed point: 65536 moves one source pixel for each destination pixel,
        // 32768 half a pixel. In "2x keeps the half", cutting 3 pixels skips 3 * 32768 = 98304,
        // which is one whole source pixel and a remainder of 32768 as the start.
        uint32_t step;
        bool mirror;
        VXRect clip;
        VXRect wantDest, wantSource;
        uint32_t wantStart;
    } cases[] = {
        {"1:1 bottom", {0, 0, 8, 8}, {0, 0, 8, 8}, {8, 8}, 65536, false, {0, 0, 8, 3}, {0, 0, 8, 3}, {0, 0, 8, 8}, 0},
        {"1:1 top", {0, 0, 8, 8}, {0, 0, 8, 8}, {8, 8}, 65536, false, {0, 5, 8, 8}, {0, 5, 8, 8}, {0, 5, 8, 8}, 0},
        {"mirrored, left cut", {0, 0, 8, 8}, {0, 0, 8, 8}, {8, 8}, 65536, true, {2, 0, 8, 8}, {2, 0, 8, 8},
         {0, 0, 8, 8}, 0},
        {"mirrored, right cut", {0, 0, 8, 8}, {0, 0, 8, 8}, {8, 8}, 65536, true, {0, 0, 6, 8}, {0, 0, 6, 8},
         {2, 0, 8, 8}, 0},
        {"2x keeps the half", {0, 0, 8, 8}, {0, 0, 4, 4}, {4, 4}, 32768, false, {3, 3, 8, 8}, {3, 3, 8, 8},
         {1, 1, 4, 4}, 32768},
        {"source overhangs", {0, 0, 8, 8}, {-2, -2, 6, 6}, {4, 4}, 65536, false, {0, 0, 8, 8}, {2, 2, 6, 6},
         {0, 0, 4, 4}, 0},
    };
    for (const Case& c : cases) {
        VXRect d = c.dest, s = c.source;
        // Seeded with a value no row expects, so a start position that isn't written fails the
        // test.
        uint32_t xStart = 7, yStart = 7;
        ASSERT_EQ(CGfxContext::ClipStretchRects(c.clip, &d, &s, c.sourceSize, c.step, c.step, c.mirror, c.mirror,
                                                &xStart, &yStart),
                  GFX_OK)
            << c.name;
        EXPECT_EQ(d, c.wantDest) << c.name;
        EXPECT_EQ(s, c.wantSource) << c.name;
        EXPECT_EQ(xStart, c.wantStart) << c.name;
        EXPECT_EQ(yStart, c.wantStart) << c.name;
    }
    // This destination lies wholly beyond the clip; the second case below fits the clip, but its
    // source lies wholly left of the surface.
    VXRect far{60, 0, 70, 10}, s{0, 0, 10, 1};
    uint32_t xStart, yStart;
    EXPECT_EQ(CGfxContext::ClipStretchRects({0, 0, 50, 50}, &far, &s, {10, 1}, 65536, 6553, false, false, &xStart,
                                            &yStart),
              GFX_E_OUTSIDE);
    VXRect left{0, 0, 10, 10}, beside{-20, 0, -10, 1};
    EXPECT_EQ(CGfxContext::ClipStretchRects({0, 0, 50, 50}, &left, &beside, {10, 1}, 65536, 6553, false, false,
                                            &xStart, &yStart),
              GFX_E_OUTSIDE);
}

TEST(CGfxContext, RotatedClipBoundsTheTurnedSource) {
    const VXRect clip{0, 0, 100, 100};
    VXRect r{0, 0, 100, 100};
    ASSERT_EQ(CGfxContext::ClipRotatedRect(clip, &r, {50, 50}, {10, 20}, 0.0, 1.0), GFX_OK);
    // The 10 by 20 source is centred on 50, 50 and gets one spare pixel on each side: 50 - 5 - 1 =
    // 44 and 50 + 5 + 1 = 56 across, 39 and 61 down.
    EXPECT_EQ(r, (VXRect{44, 39, 56, 61}));
    VXRect r2{0, 0, 100, 100};
    ASSERT_EQ(CGfxContext::ClipRotatedRect(clip, &r2, {50, 50}, {10, 20}, 1.5707963267948966, 2.0), GFX_OK);
    // A quarter turn at scale 2 makes the source 40 wide and 20 high, so x runs from 50 - 20 - 1 =
    // 29 to 71 while y keeps its range.
    EXPECT_EQ(r2, (VXRect{29, 39, 71, 61}));
    // The incoming rectangle limits the result as well: 0 to 10 doesn't meet the turned source,
    // which begins at 44.
    VXRect r3{0, 0, 10, 10};
    EXPECT_EQ(CGfxContext::ClipRotatedRect(clip, &r3, {50, 50}, {10, 20}, 0.0, 1.0), GFX_E_OUTSIDE);
}
