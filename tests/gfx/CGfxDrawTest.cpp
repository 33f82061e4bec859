// Drawing operations: validation order, clipping, lines, rectangles, fills and blits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gfx/CGfxSpanKernels.h"
#include "tests/gfx/GfxPixelModel.h"
#include "tests/gfx/GfxTestSupport.h"

namespace {

// Flattens the surface row by row, so pixel (x, y) sits at index y * width + x. The tests that
// index a snapshot directly rely on that layout, and comparing two snapshots compares whole
// surfaces.
std::vector<uint16_t> Snapshot(CGfxSurface& s) {
    std::vector<uint16_t> v;
    for (int32_t y = 0; y < s.GetHeight(); ++y)
        for (int32_t x = 0; x < s.GetWidth(); ++x) v.push_back(Px(s, x, y));
    return v;
}

// Two cleared surfaces of the same size on one display context, 16 by 12 unless a test asks
// otherwise. Cleared pixels are 0, which the tests read as "not drawn". The constructor uses
// EXPECT because gtest's ASSERT macros return from the enclosing function and cannot be used in a
// constructor.
struct Surfaces {
    explicit Surfaces(uint32_t format = GFX_FORMAT_565, int32_t w = 16, int32_t h = 12) : t(format), a(&t.context), b(&t.context) {
        EXPECT_EQ(a.CreateSurface(GFX_SURF_CLEAR, w, h), GFX_OK);
        EXPECT_EQ(b.CreateSurface(GFX_SURF_CLEAR, w, h), GFX_OK);
    }
    // Must stay declared before the surfaces: both take the address of its context, and members
    // are built in declaration order and destroyed in reverse.
    GfxTestDisplay t;
    CGfxSurface a, b;
};

} // namespace

// Both end points belong to the line, whichever is given first: rows 2 and 9 are drawn and row 10
// is not. Comparing the two surfaces also catches a difference at any row in between.
TEST(CGfxDraw, VerticalLineEitherWay) {
    Surfaces s;
    ASSERT_EQ(s.a.DrawLine(5, 9, 5, 2, 0xFFFFFF, 0, nullptr), GFX_OK);
    ASSERT_EQ(s.b.DrawLine(5, 2, 5, 9, 0xFFFFFF, 0, nullptr), GFX_OK);
    EXPECT_EQ(Snapshot(s.a), Snapshot(s.b));
    EXPECT_EQ(Px(s.a, 5, 2), 0xFFFF);
    EXPECT_EQ(Px(s.a, 5, 9), 0xFFFF);
    EXPECT_EQ(Px(s.a, 5, 10), 0);
}

// With no clip rectangle set, an end point off the surface is an error and not something to cut.
// Column 16 is already outside a surface 16 wide.
TEST(CGfxDraw, LineValidation) {
    Surfaces s;
    EXPECT_EQ(s.a.DrawLine(0, 0, 16, 0, 0, 0, nullptr), GFX_E_OUTSIDE);
    EXPECT_EQ(s.a.DrawLine(-1, 0, 3, 3, 0, 0, nullptr), GFX_E_OUTSIDE);
    // The opacity flag makes the effect block mandatory. For lines the opacity is dword 0, while
    // the blits below take it from dword 1.
    EXPECT_EQ(s.a.DrawLine(0, 0, 3, 3, 0, GFX_DRAW_OPACITY, nullptr), GFX_E_INVALIDARG);
    CGfxBltFx fx;
    fx[0] = 256;
    EXPECT_EQ(s.a.DrawLine(0, 0, 3, 3, 0, GFX_DRAW_OPACITY, &fx), GFX_E_INVALIDARG);
    // Opacity 0 is the lower end of the valid range: the call succeeds and the white line leaves
    // the cleared pixels at 0.
    fx[0] = 0;
    EXPECT_EQ(s.a.DrawLine(0, 0, 3, 3, 0xFFFFFF, GFX_DRAW_OPACITY, &fx), GFX_OK);
    EXPECT_EQ(Px(s.a, 0, 0), 0);
}

// Setting a clip rectangle changes the contract of DrawLine: end points outside are cut instead of
// refused.
TEST(CGfxDraw, LineIsCutAtTheClipRectangle) {
    Surfaces s;
    const VXRect clip{4, 4, 8, 8};
    s.a.SetClipRect(&clip);
    ASSERT_EQ(s.a.DrawLine(0, 6, 15, 6, 0xFFFFFF, 0, nullptr), GFX_OK);
    // The right edge is exclusive, so a clip from 4 to 8 leaves columns 4 to 7 of the line.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Px(s.a, x, 6), (x >= 4 && x < 8) ? 0xFFFF : 0) << x;
    // A line wholly outside draws nothing and succeeds, even beyond the surface.
    EXPECT_EQ(s.a.DrawLine(0, 0, 100, 2, 0xFFFFFF, 0, nullptr), GFX_OK);
    // This line ended at x = 100, far off the surface, and was still accepted because a clip
    // rectangle is set. The first line ran along row 6, so row 0 must still be empty.
    EXPECT_EQ(Px(s.a, 0, 0), 0);
    // The diagonal from outside is cut at the corner.
    ASSERT_EQ(s.a.DrawLine(0, 0, 11, 11, 0x00FF00, 0, nullptr), GFX_OK);
    // Full green in 5-6-5 is 63 << 5 = 0x07E0. Cutting must not shift the diagonal: it still
    // passes through (4, 4) and (7, 7), and stops before (8, 8).
    EXPECT_EQ(Px(s.a, 4, 4), 0x07E0);
    EXPECT_EQ(Px(s.a, 7, 7), 0x07E0);
    EXPECT_EQ(Px(s.a, 8, 8), 0);
}

// Blending shows what a plain draw would hide: a pixel visited twice is blended twice and comes
// out darker than one visited once. The risk lies at corners shared by two edges, and in flat
// rectangles where opposite edges coincide.
TEST(CGfxDraw, RectOutlineBlendsEachPixelOnce) {
    Surfaces s(GFX_FORMAT_555);
    CGfxBltFx fx;
    fx[0] = 128;
    s.a.FillRect(nullptr, 0x00FFFFFF, 0, nullptr);
    // Black at half opacity over white, the value expected wherever the outline passes a single
    // time.
    const uint16_t once = model::Half({false}, 0, 0x7FFF);
    // One row high, so the top and bottom edges are the same pixels. Drawing both would blend row
    // 3 twice.
    const VXRect line{2, 3, 9, 4};
    ASSERT_EQ(s.a.DrawRect(&line, 0, GFX_DRAW_OPACITY, &fx), GFX_OK);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Px(s.a, x, 3), (x >= 2 && x < 9) ? once : 0x7FFF) << x;
    const VXRect box{9, 5, 5, 9};   // reversed corners are ordered
    ASSERT_EQ(s.a.DrawRect(&box, 0, GFX_DRAW_OPACITY, &fx), GFX_OK);
    for (int y = 5; y < 9; ++y)
        for (int x = 5; x < 9; ++x) {
            // Right and bottom are exclusive, so the box from 5 to 9 has its last column and row
            // at 8. The interior must keep the white background.
            const bool edge = x == 5 || x == 8 || y == 5 || y == 8;
            EXPECT_EQ(Px(s.a, x, y), edge ? once : 0x7FFF) << x << "," << y;
        }
    // Equal left and right give a rectangle with no width, which is refused even though it lies
    // within the surface.
    const VXRect empty{3, 3, 3, 8};
    EXPECT_EQ(s.a.DrawRect(&empty, 0, 0, nullptr), GFX_E_OUTSIDE);
}

// Two different limits are told apart here: a pixel outside the clip is skipped with success,
// while a pixel outside the surface is an error.
TEST(CGfxDraw, SetPixelAndClip) {
    Surfaces s;
    // Reaches past the 16 by 12 surface on purpose, so that (20, 3) lies inside the clip and its
    // refusal can come only from the surface bounds.
    const VXRect clip{2, 2, 40, 40};
    s.a.SetClipRect(&clip);
    EXPECT_EQ(s.a.SetPixel(1, 1, 0xFFFFFF), GFX_OK);
    EXPECT_EQ(Px(s.a, 1, 1), 0);
    EXPECT_EQ(s.a.SetPixel(20, 3, 0xFFFFFF), GFX_E_OUTSIDE);
    EXPECT_EQ(s.a.SetPixel(3, 3, 0xFFFFFF), GFX_OK);
    EXPECT_EQ(Px(s.a, 3, 3), 0xFFFF);
    // Needs no initial value, since it is never read: the one call that receives its address is
    // expected to fail.
    uint32_t c;
    EXPECT_EQ(s.a.GetPixel(16, 0, &c), GFX_E_OUTSIDE);
    EXPECT_EQ(s.a.GetPixel(0, 0, nullptr), GFX_E_INVALIDARG);
}

TEST(CGfxDraw, FillRectClipsOrdersAndBlends) {
    Surfaces s;
    const VXRect clip{0, 0, 6, 6};
    s.a.SetClipRect(&clip);
    // Corners given in reverse. Ordered they span 4 to 8, and the clip at 6 leaves columns and
    // rows 4 and 5. Colours carry red in the low byte, so 0x0000FF becomes 31 << 11 = 0xF800.
    const VXRect r{8, 8, 4, 4};
    ASSERT_EQ(s.a.FillRect(&r, 0x0000FF, 0, nullptr), GFX_OK);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(Px(s.a, x, y), (x >= 4 && x < 6 && y >= 4 && y < 6) ? 0xF800 : 0) << x << "," << y;
    // Lies within the surface but wholly outside the clip, so the fill succeeds without drawing.
    const VXRect outside{10, 10, 12, 12};
    EXPECT_EQ(s.a.FillRect(&outside, 0xFFFFFF, 0, nullptr), GFX_OK);
    s.a.SetClipRect(nullptr);
    // One column too wide for the surface. With clipping switched off on the line above, that is
    // an error rather than a cut.
    const VXRect beyond{10, 10, 17, 12};
    EXPECT_EQ(s.a.FillRect(&beyond, 0xFFFFFF, 0, nullptr), GFX_E_OUTSIDE);
    CGfxBltFx fx;
    // The expected blend weight is 12, which is 100 / 8 truncated: opacity works in steps of eight
    // here. A null rectangle fills the whole surface, so the check covers a black background and
    // the red left by the first fill.
    fx[0] = 100;
    ASSERT_EQ(s.a.FillRect(nullptr, 0xFFFFFF, GFX_DRAW_OPACITY, &fx), GFX_OK);
    EXPECT_EQ(Px(s.a, 0, 0), model::Blend({true}, 0xFFFF, 0, 12));
    EXPECT_EQ(Px(s.a, 4, 4), model::Blend({true}, 0xFFFF, 0xF800, 12));
}

// Each flag that needs the effect block is refused without it, and an opacity above 255 is refused
// too. Opacity 0 is valid and must leave the destination untouched.
TEST(CGfxDraw, BltFastOpacityAndFillRules) {
    Surfaces s;
    Pattern(s.b);
    const auto before = Snapshot(s.a);
    CGfxBltFx fx;
    fx[1] = 0;
    EXPECT_EQ(s.a.BltFast(0, 0, &s.b, nullptr, GFX_BLT_OPACITY, &fx), GFX_OK);
    EXPECT_EQ(Snapshot(s.a), before);
    fx[1] = 256;
    EXPECT_EQ(s.a.BltFast(0, 0, &s.b, nullptr, GFX_BLT_OPACITY, &fx), GFX_E_INVALIDARG);
    EXPECT_EQ(s.a.BltFast(0, 0, &s.b, nullptr, GFX_BLT_COLORFILL, nullptr), GFX_E_INVALIDARG);
    EXPECT_EQ(s.a.BltFast(0, 0, nullptr, nullptr, 0, nullptr), GFX_E_INVALIDARG);
    // Flags 6: the destination rectangle filled with dword 0 at opacity dword 1.
    fx[0] = 0xFFFFFF;
    fx[1] = 128;
    // With the fill flag the source rectangle gives just the size: 3 by 2 placed at (5, 4) covers
    // columns 5 to 7 and rows 4 and 5. White at half opacity over black halves the fields 31, 63,
    // 31 to 15, 31, 15, which packs to 0x7BEF.
    const VXRect part{0, 0, 3, 2};
    ASSERT_EQ(s.a.BltFast(5, 4, &s.b, &part, GFX_BLT_COLORFILL | GFX_BLT_OPACITY, &fx), GFX_OK);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(Px(s.a, x, y), (x >= 5 && x < 8 && y >= 4 && y < 6) ? 0x7BEF : 0) << x << "," << y;
}

TEST(CGfxDraw, BltFastBoundsAndClip) {
    Surfaces s;
    Pattern(s.b);
    // The whole source is 16 wide, so at column 1 it would end at 17. Without a clip rectangle
    // this is refused, not cut.
    EXPECT_EQ(s.a.BltFast(1, 0, &s.b, nullptr, 0, nullptr), GFX_E_OUTSIDE);
    // Here the source side is at fault: the rectangle ends one column past the source surface.
    const VXRect tooBig{0, 0, 17, 2};
    EXPECT_EQ(s.a.BltFast(0, 0, &s.b, &tooBig, 0, nullptr), GFX_E_OUTSIDE);
    const VXRect clip{3, 3, 7, 6};
    s.a.SetClipRect(&clip);
    EXPECT_EQ(s.a.BltFast(10, 10, &s.b, nullptr, 0, nullptr), GFX_OK);   // wholly outside the clip
    ASSERT_EQ(s.a.BltFast(1, 2, &s.b, nullptr, 0, nullptr), GFX_OK);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // Cutting the left and top must move the source origin by the same amount. The first
            // drawn pixel, (3, 3), therefore shows source pixel (2, 1) and not the source's
            // corner.
            const bool in = x >= 3 && x < 7 && y >= 3 && y < 6;
            EXPECT_EQ(Px(s.a, x, y), in ? Px(s.b, x - 1, y - 2) : 0) << x << "," << y;
        }
}

// The key belongs to the source surface and is given as a colour, but the comparison is made on
// native pixels: 0x00FF00FF becomes 31 << 10 | 31 = 0x7C1F in 5-5-5.
TEST(CGfxDraw, BltFastKeyUsesTheSourceKey) {
    Surfaces s(GFX_FORMAT_555);
    Pattern(s.b);
    s.b.SetColorKey(0x00FF00FF);
    Px(s.b, 1, 0) = 0x7C1F;   // native magenta
    // A white background makes a skipped pixel visible: it stays 0x7FFF instead of taking a source
    // value.
    s.a.FillRect(nullptr, 0x00FFFFFF, 0, nullptr);
    const VXRect row{0, 0, 4, 1};
    ASSERT_EQ(s.a.BltFast(0, 0, &s.b, &row, GFX_BLT_KEYSRC, nullptr), GFX_OK);
    EXPECT_EQ(Px(s.a, 0, 0), Px(s.b, 0, 0));
    EXPECT_EQ(Px(s.a, 1, 0), 0x7FFF);
    EXPECT_EQ(Px(s.a, 2, 0), Px(s.b, 2, 0));
    // Key with fill: a silhouette.
    CGfxBltFx fx;
    // Red, which is 0x7C00 in 5-5-5. The source still decides which pixels are drawn, but the fill
    // colour replaces their values.
    fx[0] = 0x000000FF;
    ASSERT_EQ(s.a.BltFast(0, 1, &s.b, &row, GFX_BLT_KEYSRC | GFX_BLT_COLORFILL, &fx), GFX_OK);
    EXPECT_EQ(Px(s.a, 0, 1), 0x7C00);
    EXPECT_EQ(Px(s.a, 1, 1), 0x7FFF);
    EXPECT_EQ(Px(s.a, 2, 1), 0x7C00);
}

// Compares the whole destination with a per-pixel model after each blit, so a write outside the
// expected area fails just as a wrong colour does.
TEST(CGfxDraw, BltFastMatchesTheModelOnRandomRectangles) {
    // The fixed seed makes the sequence repeatable, so a case number from a failure message leads
    // back to the same rectangles, flags and pixels.
    std::mt19937 rng(21);
    for (uint32_t format : {GFX_FORMAT_555, GFX_FORMAT_565}) {
        Surfaces s(format, 23, 17);
        const model::Format f{format == GFX_FORMAT_565};
        for (int n = 0; n < 300; ++n) {
            for (int32_t y = 0; y < 17; ++y)
                for (int32_t x = 0; x < 23; ++x) {
                    Px(s.a, x, y) = static_cast<uint16_t>(rng());
                    // About a third of the source pixels are the key colour, which mixes drawn and
                    // skipped pixels within a row.
                    Px(s.b, x, y) = rng() % 3 ? static_cast<uint16_t>(rng()) : model::FromColor(f, 0x00FF00FF);
                }
            s.b.SetColorKey(0x00FF00FF);
            // Half the cases have no clipping. The random rectangles can be empty too, since right
            // and bottom do not depend on left and top, and an empty clip also means no clipping.
            const VXRect clip = rng() % 2 ? VXRect{} : VXRect{int32_t(rng() % 12), int32_t(rng() % 9), int32_t(rng() % 30), int32_t(rng() % 20)};
            s.a.SetClipRect(&clip);
            VXRect sr{int32_t(rng() % 23), int32_t(rng() % 17), 0, 0};
            // Width and height may come out as 0 but never pass the 23 by 17 surface: with left at
            // 22 the modulus is 2, so right is 22 or 23. The model can therefore read the source
            // without its own bounds check.
            sr.right = sr.left + int32_t(rng() % (24 - sr.left));
            sr.bottom = sr.top + int32_t(rng() % (18 - sr.top));
            // x runs from -5 to 24 and y from -5 to 18, so the blit can hang over any side of the
            // destination or miss it completely.
            const int32_t x = int32_t(rng() % 30) - 5, y = int32_t(rng() % 24) - 5;
            // The combinations of the three low bits: 1 is the source key, 2 the fill, 4 the
            // opacity.
            const uint32_t flags = rng() % 8;
            CGfxBltFx fx;
            fx[0] = rng() & 0xFFFFFF;
            const uint32_t opacities[] = {0, 128, 255, 77, 200};
            fx[1] = opacities[rng() % 5];
            const auto before = Snapshot(s.a);
            const GfxResult r = s.a.BltFast(x, y, &s.b, &sr, flags, &fx);
            const auto after = Snapshot(s.a);
            // Has to match the surface's own rule that an empty clip rectangle clips nothing.
            const bool clipOn = !CGfxContext::IsRectEmpty(clip);
            for (int32_t py = 0; py < 17; ++py)
                for (int32_t px = 0; px < 23; ++px) {
                    const uint16_t old = before[static_cast<size_t>(py) * 23 + px];
                    const uint16_t now = after[static_cast<size_t>(py) * 23 + px];
                    const bool inClip = !clipOn || (px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom);
                    const bool inBlit = px >= x && px < x + sr.Width() && py >= y && py < y + sr.Height();
                    // Starting from the old value also covers refused blits: any result other than
                    // GFX_OK must leave the destination exactly as it was.
                    uint16_t expect = old;
                    if (r == GFX_OK && inClip && inBlit) {
                        const uint16_t sp = Px(s.b, sr.left + px - x, sr.top + py - y);
                        // Without the opacity bit dword 1 is ignored and the blit is opaque,
                        // whatever value was drawn above.
                        const uint32_t opacity = (flags & 4) ? fx[1] : 255;
                        // The key is tested on the source pixel even when the fill colour will
                        // replace it, which is what gives a silhouette.
                        const bool keyed = (flags & 1) && sp == model::FromColor(f, 0x00FF00FF);
                        const uint16_t value = (flags & 2) ? model::FromColor(f, fx[0]) : sp;
                        if (opacity != 0 && !keyed) expect = model::Over(f, value, old, opacity);
                    }
                    ASSERT_EQ(now, expect) << "case " << n << " result " << std::hex << r << std::dec << " at " << px << ","
                                           << py << " flags " << flags;
                }
        }
    }
}

// Null rectangles stand for the whole surface on either side. Here 4 by 3 goes into 8 by 6, so
// each source pixel covers a 2 by 2 block.
TEST(CGfxDraw, StretchRepeatsAndMirrors) {
    GfxTestDisplay t;
    CGfxSurface src(&t.context), dst(&t.context);
    ASSERT_EQ(src.CreateSurface(0, 4, 3), GFX_OK);
    ASSERT_EQ(dst.CreateSurface(GFX_SURF_CLEAR, 8, 6), GFX_OK);
    Pattern(src);
    ASSERT_EQ(dst.Blt(nullptr, &src, nullptr, 0, nullptr), GFX_OK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, x / 2, y / 2)) << x << "," << y;
    // Same size as the source, which separates mirroring from scaling: column x must read column 3
    // - x exactly.
    const VXRect same{0, 0, 4, 3};
    ASSERT_EQ(dst.Blt(&same, &src, nullptr, GFX_BLT_MIRRORLEFTRIGHT, nullptr), GFX_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, 3 - x, y));
    ASSERT_EQ(dst.Blt(&same, &src, nullptr, GFX_BLT_MIRRORUPDOWN, nullptr), GFX_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, x, 2 - y));
    // A shrink reads every other pixel.
    CGfxSurface small(&t.context);
    ASSERT_EQ(small.CreateSurface(0, 2, 3), GFX_OK);
    ASSERT_EQ(small.Blt(nullptr, &src, nullptr, 0, nullptr), GFX_OK);
    // The column step is 4 / 2 = 2, so column 1 reads source column 2. The heights are equal, so
    // row 2 reads row 2.
    EXPECT_EQ(Px(small, 1, 2), Px(src, 2, 2));
}

// A green column and row sit directly beyond the part of the source being stretched, so a position
// that runs one pixel too far turns up as a green pixel.
TEST(CGfxDraw, StretchUnderAClipNeverReadsPastTheSourceRectangle) {
    GfxTestDisplay t;
    CGfxSurface src(&t.context), dst(&t.context);
    ASSERT_EQ(src.CreateSurface(0, 101, 34), GFX_OK);
    ASSERT_EQ(dst.CreateSurface(GFX_SURF_CLEAR, 300, 100), GFX_OK);
    src.FillRect(nullptr, 0x0000FF, 0, nullptr);
    const VXRect guardColumn{100, 0, 101, 34}, guardRow{0, 33, 101, 34};
    src.FillRect(&guardColumn, 0x00FF00, 0, nullptr);
    src.FillRect(&guardRow, 0x00FF00, 0, nullptr);
    // Covers the destination completely. It cuts nothing, so the result must be the same full red
    // area as without a clip.
    const VXRect clip{0, 0, 300, 100};
    dst.SetClipRect(&clip);
    // The column step is 100 * 65536 / 300, truncated to 21845. The last column reads 299 * 21845
    // >> 16 = 99, just short of the green column 100. A position rounded upwards could reach it.
    const VXRect from{0, 0, 100, 33};
    ASSERT_EQ(dst.Blt(nullptr, &src, &from, 0, nullptr), GFX_OK);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(Px(dst, x, y), 0xF800) << x << "," << y;
}

// The scaling step is a source size divided by a destination size, so a destination without width
// or height has to be refused before the division. This is checked with and without a clip
// rectangle.
TEST(CGfxDraw, BltRefusesAnEmptyDestinationBeforeScaling) {
    Surfaces s;
    const VXRect flat{3, 3, 3, 9}, thin{3, 3, 9, 3};
    EXPECT_EQ(s.a.Blt(&flat, &s.b, nullptr, 0, nullptr), GFX_E_OUTSIDE);
    EXPECT_EQ(s.a.Blt(&thin, &s.b, nullptr, 0, nullptr), GFX_E_OUTSIDE);
    const VXRect clip{0, 0, 8, 8};
    s.a.SetClipRect(&clip);
    EXPECT_EQ(s.a.Blt(&flat, &s.b, nullptr, 0, nullptr), GFX_E_OUTSIDE);
    // Calls the clipping step directly, as it must refuse the empty rectangle on its own. A step
    // of 65536 is one source pixel per destination pixel in 16.16 fixed point.
    VXRect dest = flat, source{0, 0, 4, 4};
    uint32_t xStart = 0, yStart = 0;
    EXPECT_EQ(CGfxContext::ClipStretchRects(clip, &dest, &source, {16, 12}, 65536, 65536, false, false, &xStart,
                                            &yStart),
              GFX_E_OUTSIDE);
}

// A plain fill takes no pixels from a source, so null is accepted with the fill flag. Without that
// flag a null source is an invalid argument.
TEST(CGfxDraw, BltFillWithoutSource) {
    Surfaces s;
    CGfxBltFx fx;
    fx[0] = 0x00FF0000;   // blue
    const VXRect r{2, 2, 5, 4};
    ASSERT_EQ(s.a.Blt(&r, nullptr, nullptr, GFX_BLT_COLORFILL, &fx), GFX_OK);
    EXPECT_EQ(Px(s.a, 2, 2), 0x001F);
    EXPECT_EQ(Px(s.a, 4, 3), 0x001F);
    EXPECT_EQ(Px(s.a, 5, 3), 0);
    EXPECT_EQ(s.a.Blt(&r, nullptr, nullptr, 0, nullptr), GFX_E_INVALIDARG);
}

// The angle in dword 2 is in hundredths of a degree and the zoom in dword 3 is a percentage. A
// square source keeps a quarter turn exactly inside the destination, so every pixel can be
// checked.
TEST(CGfxDraw, RotateQuarterTurnAndIdentity) {
    GfxTestDisplay t;
    CGfxSurface src(&t.context), dst(&t.context);
    ASSERT_EQ(src.CreateSurface(0, 6, 6), GFX_OK);
    ASSERT_EQ(dst.CreateSurface(GFX_SURF_CLEAR, 6, 6), GFX_OK);
    Pattern(src);
    CGfxBltFx fx;
    fx[2] = 0;
    ASSERT_EQ(dst.Blt(nullptr, &src, nullptr, GFX_BLT_ROTATE, &fx), GFX_OK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, x, y)) << x << "," << y;
    // 9000 is 90 degrees, clockwise on the screen: destination (0, 0) reads source (0, 5), so the
    // bottom left corner moves to the top left.
    fx[2] = 9000;
    ASSERT_EQ(dst.Blt(nullptr, &src, nullptr, GFX_BLT_ROTATE, &fx), GFX_OK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, y, 5 - x)) << x << "," << y;
    // Zoom 0 draws nothing; zoom 100 at angle 0 onto a larger area leaves the rest alone.
    dst.FillRect(nullptr, 0, 0, nullptr);
    fx[3] = 0;
    EXPECT_EQ(dst.Blt(nullptr, &src, nullptr, GFX_BLT_ZOOM, &fx), GFX_OK);
    EXPECT_EQ(Px(dst, 3, 3), 0);
    CGfxSurface big(&t.context);
    ASSERT_EQ(big.CreateSurface(GFX_SURF_CLEAR, 10, 10), GFX_OK);
    // Dword 2 still holds 9000, but without the rotate flag it has no effect and the picture stays
    // upright. The result is centred: (10 - 6) / 2 = 2 leaves a border of two pixels on each side.
    fx[3] = 100;
    ASSERT_EQ(big.Blt(nullptr, &src, nullptr, GFX_BLT_ZOOM, &fx), GFX_OK);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 2 && x < 8 && y >= 2 && y < 8;
            EXPECT_EQ(Px(big, x, y), in ? Px(src, x - 2, y - 2) : 0) << x << "," << y;
        }
}

// Checks the limits of rotated blits, not the picture: the result must be one of two codes, and no
// pixel outside the clip may change.
TEST(CGfxDraw, RandomRotationsStayInsideSurfaceAndClip) {
    GfxTestDisplay t;
    CGfxSurface src(&t.context), dst(&t.context);
    ASSERT_EQ(src.CreateSurface(0, 13, 7), GFX_OK);
    ASSERT_EQ(dst.CreateSurface(0, 20, 16), GFX_OK);
    Pattern(src);
    std::mt19937 rng(3);
    for (int n = 0; n < 200; ++n) {
        // Refilled for each case, so that traces of an earlier blit are not mistaken for this
        // one's.
        Pattern(dst, 0x4000);
        const auto before = Snapshot(dst);
        const VXRect clip{int32_t(rng() % 10), int32_t(rng() % 8), int32_t(rng() % 22), int32_t(rng() % 18)};
        dst.SetClipRect(&clip);
        CGfxBltFx fx;
        fx[0] = rng() & 0xFFFFFF;
        fx[1] = rng() % 256;
        // Angles from -36000 to 35999, up to a full turn either way. The effect block holds
        // unsigned dwords, so a negative angle is stored in its two's complement form.
        fx[2] = static_cast<uint32_t>(static_cast<int32_t>(rng() % 72000) - 36000);
        // Starts at 1 because zoom 0 draws nothing and would make the case pointless.
        fx[3] = 1 + rng() % 400;
        fx[4] = rng() % 24;
        fx[5] = rng() % 20;
        const uint32_t flags = GFX_BLT_ROTATE | GFX_BLT_ZOOM | (rng() % 2 ? GFX_BLT_CENTER : 0) | (rng() % 8) |
                               (rng() % 2 ? GFX_BLT_MIRRORLEFTRIGHT : 0);
        const GfxResult r = dst.Blt(nullptr, &src, nullptr, flags, &fx);
        EXPECT_TRUE(r == GFX_OK || r == GFX_E_OUTSIDE) << std::hex << r;
        const auto after = Snapshot(dst);
        const bool clipOn = !CGfxContext::IsRectEmpty(clip);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                // With an empty clip each pixel counts as inside, so such a case checks just the
                // result code.
                const bool inClip = !clipOn || (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
                if (!inClip) {
                    ASSERT_EQ(after[static_cast<size_t>(y) * 20 + x], before[static_cast<size_t>(y) * 20 + x]);
                }
            }
    }
}

// The source and alpha rectangles must agree in size. A null rectangle means the whole surface, so
// a 2 by 4 source part against the 4 by 4 alpha surface is refused.
TEST(CGfxDraw, AlphaBltFastChecksItsRectangles) {
    GfxTestDisplay t(GFX_FORMAT_555);
    CGfxSurface dst(&t.context), src(&t.context), alpha(&t.context);
    ASSERT_EQ(dst.CreateSurface(GFX_SURF_CLEAR, 8, 8), GFX_OK);
    ASSERT_EQ(src.CreateSurface(0, 4, 4), GFX_OK);
    ASSERT_EQ(alpha.CreateSurface(GFX_SURF_CLEAR, 4, 4), GFX_OK);
    src.FillRect(nullptr, 0xFFFFFF, 0, nullptr);
    EXPECT_EQ(dst.AlphaBltFast(0, 0, nullptr, nullptr, &alpha, nullptr, 0, nullptr), GFX_E_INVALIDARG);
    const VXRect small{0, 0, 2, 4};
    EXPECT_EQ(dst.AlphaBltFast(0, 0, &src, &small, &alpha, nullptr, 0, nullptr), GFX_E_OUTSIDE);
    // The alpha level is stored here in the green field of 5-5-5, bits 5 to 9: 31 copies the
    // source, 16 gives about half and 0 leaves the destination. With the blit at (2, 3), alpha
    // pixel (1, 1) governs destination pixel (3, 4).
    Px(alpha, 1, 1) = 31 << 5;
    Px(alpha, 2, 1) = 16 << 5;
    ASSERT_EQ(dst.AlphaBltFast(2, 3, &src, nullptr, &alpha, nullptr, 0, nullptr), GFX_OK);
    EXPECT_EQ(Px(dst, 3, 4), 0x7FFF);
    EXPECT_EQ(Px(dst, 4, 4), model::Pack({false}, 15, 15, 15));
    EXPECT_EQ(Px(dst, 2, 3), 0);
    CGfxBltFx fx;
    // Above 255, so the opacity is refused. This call reads it from dword 0, as the line and fill
    // calls do.
    fx[0] = 300;
    EXPECT_EQ(dst.AlphaBltFast(0, 0, &src, nullptr, &alpha, nullptr, GFX_DRAW_OPACITY, &fx), GFX_E_INVALIDARG);
}

// Uses numeric flags: 0x10 multiplies by the colour in dword 3, 0x100 turns the hue by dword 2 in
// degrees, and bit 1 adds the source key. Four pixels in one row are enough to see each effect.
TEST(CGfxDraw, ColourEffects) {
    GfxTestDisplay t(GFX_FORMAT_565);
    CGfxSurface dst(&t.context), src(&t.context);
    ASSERT_EQ(dst.CreateSurface(GFX_SURF_CLEAR, 4, 1), GFX_OK);
    ASSERT_EQ(src.CreateSurface(0, 4, 1), GFX_OK);
    // Grey, white, a colour and magenta.
    src.SetPixel(0, 0, 0x808080);
    src.SetPixel(1, 0, 0xFFFFFF);
    src.SetPixel(2, 0, 0x2040C0);
    src.SetPixel(3, 0, 0xFF00FF);
    src.SetColorKey(0xFF00FF);
    CGfxBltFx fx;
    EXPECT_EQ(dst.BltFast(0, 0, &src, nullptr, 9, &fx), GFX_E_INVALIDARG);
    EXPECT_EQ(dst.BltFast(0, 0, &src, nullptr, 0x10, nullptr), GFX_E_INVALIDARG);
    fx[4] = 256;
    EXPECT_EQ(dst.BltFast(0, 0, &src, nullptr, 0x18, &fx), GFX_E_INVALIDARG);

    auto channels = [&](int x) {
        uint32_t c = 0;
        dst.GetPixel(x, 0, &c);
        return c;
    };
    // Multiply by white: c * 255 >> 8 per channel; by black: black.
    fx[3] = 0xFFFFFF;
    ASSERT_EQ(dst.BltFast(0, 0, &src, nullptr, 0x11, &fx), GFX_OK);
    // Multiplying by white is not an exact copy. A full red field is 248 in 8 bits, 248 * 255 >> 8
    // = 247, and 247 >> 3 = 30 instead of 31. Green likewise drops from 63 to 62.
    EXPECT_EQ(Px(dst, 1, 0), model::Pack({true}, (248 * 255 >> 8) >> 3, (252 * 255 >> 8) >> 2, (248 * 255 >> 8) >> 3));
    EXPECT_EQ(Px(dst, 3, 0), 0);   // the key pixel is skipped
    fx[3] = 0;
    // No key bit this time, so the magenta pixel is multiplied as well and all four must be black.
    ASSERT_EQ(dst.BltFast(0, 0, &src, nullptr, 0x10, &fx), GFX_OK);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, 0), 0) << x;

    // Hue 0 keeps grey grey; beyond 180 degrees every pixel becomes its grey level.
    fx[2] = 0;
    ASSERT_EQ(dst.BltFast(0, 0, &src, nullptr, 0x100, &fx), GFX_OK);
    const uint32_t grey = channels(0);
    // Red and blue are both 8-bit expansions of 5-bit fields and can be compared directly. Green
    // has 6 bits in this format and may differ slightly, so it is left out.
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    fx[2] = 200;
    ASSERT_EQ(dst.BltFast(0, 0, &src, nullptr, 0x101, &fx), GFX_OK);
    const int r = 0xC0 & 0xF8, g = 0x40 & 0xFC, b = 0x20 & 0xF8;   // 0x2040C0 is BGR
    // For r = 192, g = 64, b = 32 the sum is 25120, and 25120 >> 8 = 98. This packs as 12, 24, 12.
    // The weights add up to 255, so the grey level cannot overflow a byte.
    const int y = (76 * r + 150 * g + 29 * b) >> 8;
    EXPECT_EQ(Px(dst, 2, 0), model::Pack({true}, y >> 3, y >> 2, y >> 3));
    // 0x110 is the hue rotation alone.
    CGfxSurface other(&t.context);
    ASSERT_EQ(other.CreateSurface(GFX_SURF_CLEAR, 4, 1), GFX_OK);
    fx[2] = 60;
    // A multiply colour that would clearly change the pixels if it were applied. Both surfaces
    // must match, which shows that it is ignored when 0x10 and 0x100 are set together.
    fx[3] = 0x123456;
    ASSERT_EQ(dst.BltFast(0, 0, &src, nullptr, 0x110, &fx), GFX_OK);
    ASSERT_EQ(other.BltFast(0, 0, &src, nullptr, 0x100, &fx), GFX_OK);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, 0), Px(other, x, 0));
}

namespace {

// Per-pixel model of a blit into a rectangle, from the walk: destination pixel i of row j of
// the whole blit (counted from the far edge on a mirrored axis) reads source column
// min(floor(i * xs / 65536), width - 1) of row min(floor(j * ys / 65536), height - 1), the steps
// truncated from single precision. A clip rectangle, when not empty, only chooses which of these
// pixels are drawn; pixels that would read outside the source surface are not drawn.
void ModelStretch(std::vector<uint16_t>& expect, int32_t destWidth, CGfxSurface& src, const VXRect& sr,
                  const VXRect& dr, const VXRect& clip, uint32_t flags, const CGfxBltFx& fx, model::Format f,
                  uint16_t key) {
    // Truncating the step matters for the result. For 5 pixels into 15 it is 21845, so pixel 3
    // reads 3 * 21845 >> 16 = 0 and not column 1. An exact division in the model would disagree
    // with the blit here.
    const uint32_t xs = static_cast<uint32_t>(static_cast<float>(sr.Width()) * 65536.0f / static_cast<float>(dr.Width()));
    const uint32_t ys = static_cast<uint32_t>(static_cast<float>(sr.Height()) * 65536.0f / static_cast<float>(dr.Height()));
    const uint32_t opacity = (flags & 4) ? fx[1] : 255;
    const bool clipped = clip.right > clip.left && clip.bottom > clip.top;
    for (int32_t j = 0; j < dr.Height(); ++j)
        for (int32_t i = 0; i < dr.Width(); ++i) {
            // The product is taken in 64 bits, as it approaches source width * 65536 and would
            // overflow 32 bits for very wide sources. The minimum keeps the column inside the
            // source rectangle.
            const int32_t col = std::min<int32_t>(static_cast<int32_t>(uint64_t{uint32_t(i)} * xs >> 16), sr.Width() - 1);
            const int32_t row = std::min<int32_t>(static_cast<int32_t>(uint64_t{uint32_t(j)} * ys >> 16), sr.Height() - 1);
            // Mirroring reverses the destination, not the source, and the two differ once the step
            // is truncated. For 5 into 15, source column 0 covers four pixels and column 4 just
            // two. Mirrored, the four-pixel block must end up at the right edge.
            const int32_t dx = (flags & GFX_BLT_MIRRORLEFTRIGHT) ? dr.right - 1 - i : dr.left + i;
            const int32_t dy = (flags & GFX_BLT_MIRRORUPDOWN) ? dr.bottom - 1 - j : dr.top + j;
            // Must come before the pixel is indexed. With a clip rectangle the destination may lie
            // partly off the surface, and this test is what keeps dx and dy in range. Without one,
            // the caller has to pass a destination rectangle that fits.
            if (clipped && (dx < clip.left || dx >= clip.right || dy < clip.top || dy >= clip.bottom)) continue;
            if (opacity == 0) continue;
            uint16_t& d = expect[static_cast<size_t>(dy) * destWidth + dx];
            // A fill without key is a plain fill of the destination rectangle: no source is read.
            if ((flags & 3) == 2) {
                d = model::Over(f, model::FromColor(f, fx[0]), d, opacity);
                continue;
            }
            const int32_t sx = sr.left + col, sy = sr.top + row;
            // The source rectangle may also pass its surface. Those pixels are left alone, while
            // their neighbours keep the positions they have in the whole blit.
            if (sx < 0 || sy < 0 || sx >= src.GetWidth() || sy >= src.GetHeight()) continue;
            const uint16_t sp = Px(src, sx, sy);
            if ((flags & 1) && sp == key) continue;
            d = model::Over(f, (flags & 2) ? model::FromColor(f, fx[0]) : sp, d, opacity);
        }
}

// Runs fn once per SIMD level this machine supports, from SSE2 upwards, so that each set of
// kernels is held to the same expectations. The level is a global setting.
template <class Fn>
void ForEachSimdLevel(Fn&& fn) {
    const int saved = GfxSimdLevelInUse();
    for (int level = kGfxSse2; level <= GfxBestSimdLevel(); ++level) {
        GfxSetSimdLevel(level);
        fn(level);
    }
    // Reached even after a fatal assertion in a test's lambda, because ASSERT returns from the
    // lambda alone. The remaining levels still run, and later tests find the level they started
    // with.
    GfxSetSimdLevel(saved);
}

} // namespace

TEST(CGfxDraw, StretchedBlitsMatchTheModel) {
    // Half the cases under a random clip rectangle, with destination and source rectangles that
    // may reach past their surfaces there: the clip must only choose pixels of the whole blit.
    ForEachSimdLevel([](int level) {
        // Created inside the lambda, so each SIMD level gets the same sequence of cases and a
        // failure at one level can be compared with the others.
        std::mt19937 rng(31);
        for (uint32_t format : {GFX_FORMAT_555, GFX_FORMAT_565}) {
            const model::Format f{format == GFX_FORMAT_565};
            GfxTestDisplay t(format);
            CGfxSurface src(&t.context), dst(&t.context);
            ASSERT_EQ(src.CreateSurface(0, 13, 11), GFX_OK);
            ASSERT_EQ(dst.CreateSurface(0, 29, 23), GFX_OK);
            const uint16_t key = model::FromColor(f, 0x0000FF00);
            for (int n = 0; n < 600; ++n) {
                for (int32_t y = 0; y < 11; ++y)
                    for (int32_t x = 0; x < 13; ++x) Px(src, x, y) = rng() % 3 ? static_cast<uint16_t>(rng()) : key;
                Pattern(dst, static_cast<uint16_t>(rng()));
                src.SetColorKey(0x0000FF00);
                const bool clipped = n % 2;
                VXRect sr, dr, clip{};
                if (clipped) {
                    // Left runs from -3 to 13 on a source 13 wide, so a rectangle can start before
                    // the surface or lie completely beyond it. The widths and heights here start
                    // at 1, because an empty destination would be refused.
                    sr.left = int32_t(rng() % 17) - 3;
                    sr.top = int32_t(rng() % 15) - 3;
                    sr.right = sr.left + 1 + int32_t(rng() % 16);
                    sr.bottom = sr.top + 1 + int32_t(rng() % 14);
                    dr.left = int32_t(rng() % 40) - 8;
                    dr.top = int32_t(rng() % 32) - 6;
                    dr.right = dr.left + 1 + int32_t(rng() % 40);
                    dr.bottom = dr.top + 1 + int32_t(rng() % 32);
                    clip.left = int32_t(rng() % 28);
                    clip.top = int32_t(rng() % 22);
                    // The clip is never empty and never passes the 29 by 23 destination.
                    // ModelStretch depends on both: an empty clip would count as none, and a
                    // larger one would let it index outside the snapshot.
                    clip.right = clip.left + 1 + int32_t(rng() % (29 - clip.left));
                    clip.bottom = clip.top + 1 + int32_t(rng() % (23 - clip.top));
                } else {
                    // Without a clip rectangle both rectangles must fit their surfaces, or the
                    // blit would be refused and the GFX_OK assertion below would fail.
                    sr = {int32_t(rng() % 12), int32_t(rng() % 10), 0, 0};
                    sr.right = sr.left + 1 + int32_t(rng() % (13 - sr.left));
                    sr.bottom = sr.top + 1 + int32_t(rng() % (11 - sr.top));
                    dr = {int32_t(rng() % 28), int32_t(rng() % 22), 0, 0};
                    dr.right = dr.left + 1 + int32_t(rng() % (29 - dr.left));
                    dr.bottom = dr.top + 1 + int32_t(rng() % (23 - dr.top));
                }
                // Passing null is needed to remove the clip rectangle left by the previous case.
                dst.SetClipRect(clipped ? &clip : nullptr);
                const uint32_t flags = (rng() % 8) | (rng() % 2 ? GFX_BLT_MIRRORLEFTRIGHT : 0) |
                                       (rng() % 2 ? GFX_BLT_MIRRORUPDOWN : 0);
                CGfxBltFx fx;
                fx[0] = rng() & 0xFFFFFF;
                const uint32_t opacities[] = {255, 128, 60, 0};
                fx[1] = opacities[rng() % 4];
                // Taken before the blit. The model then applies its own drawing to this copy, so
                // pixels it does not touch keep the old contents and stray writes are caught by
                // the comparison.
                std::vector<uint16_t> expect = Snapshot(dst);
                ModelStretch(expect, 29, src, sr, dr, clip, flags, fx, f, key);
                ASSERT_EQ(dst.Blt(&dr, &src, &sr, flags, &fx), GFX_OK);
                ASSERT_EQ(Snapshot(dst), expect) << "level " << level << " case " << n << " flags " << flags;
            }
        }
    });
}

TEST(CGfxDraw, ClippedStretchDrawsWhatTheWholeBlitDrawsThere) {
    // Each blit cut on one side by the clip rectangle, 1:1, scaled up and down, mirrored.
    struct Case {
        const char* name;
        // Cutting must keep the fraction of the source position. For 8 into 3 the step is 174762,
        // about 2.67, and the clip removes the first column. The other two read source columns 2
        // and 5; starting again from a whole 2 would give 2 and 4.
        VXRect source, dest, clip;
        uint32_t flags;
    } cases[] = {
        {"1:1 cut at the bottom to 3 rows", {0, 0, 8, 8}, {4, 4, 12, 12}, {0, 0, 32, 7}, 0},
        {"1:1 cut at the right to 3 columns", {0, 0, 8, 8}, {4, 4, 12, 12}, {0, 0, 7, 32}, 0},
        {"1:1 cut at the top", {0, 0, 8, 8}, {4, 4, 12, 12}, {0, 9, 32, 32}, 0},
        {"1:1 cut at the left", {0, 0, 8, 8}, {4, 4, 12, 12}, {9, 0, 32, 32}, 0},
        {"1:1 large, cut at the right", {1, 1, 23, 19}, {2, 2, 24, 20}, {0, 0, 13, 32}, 0},
        {"2x cut at an odd column", {0, 0, 8, 8}, {0, 0, 16, 16}, {5, 5, 32, 32}, 0},
        {"3x cut at the bottom", {0, 0, 5, 5}, {1, 1, 16, 16}, {0, 0, 32, 9}, 0},
        {"8 into 3 cut at the left", {0, 0, 8, 8}, {4, 4, 7, 7}, {5, 5, 32, 32}, 0},
        {"5 into 13 cut on both sides", {1, 2, 6, 7}, {3, 3, 16, 16}, {6, 7, 12, 11}, 0},
        {"mirrored left-right, cut at the left", {0, 0, 8, 8}, {4, 4, 12, 12}, {7, 0, 32, 32}, GFX_BLT_MIRRORLEFTRIGHT},
        {"mirrored left-right, cut at the right", {0, 0, 8, 8}, {4, 4, 12, 12}, {0, 0, 9, 32}, GFX_BLT_MIRRORLEFTRIGHT},
        {"mirrored up-down, cut at the top", {0, 0, 8, 8}, {4, 4, 12, 12}, {0, 7, 32, 32}, GFX_BLT_MIRRORUPDOWN},
        {"mirrored up-down, cut at the bottom", {0, 0, 8, 8}, {4, 4, 12, 12}, {0, 0, 32, 9}, GFX_BLT_MIRRORUPDOWN},
        {"mirrored both, scaled 3 into 7, cut", {2, 2, 5, 5}, {1, 1, 8, 8}, {3, 2, 6, 32},
         GFX_BLT_MIRRORLEFTRIGHT | GFX_BLT_MIRRORUPDOWN},
        {"keyed 2x mirrored, cut at the right", {0, 0, 8, 8}, {0, 0, 16, 16}, {0, 0, 11, 32},
         GFX_BLT_KEYSRC | GFX_BLT_MIRRORLEFTRIGHT},
        {"destination past the surface", {0, 0, 8, 8}, {-5, -5, 11, 11}, {0, 0, 32, 32}, 0},
    };
    ForEachSimdLevel([&](int level) {
        for (uint32_t format : {GFX_FORMAT_555, GFX_FORMAT_565}) {
            const model::Format f{format == GFX_FORMAT_565};
            GfxTestDisplay t(format);
            CGfxSurface src(&t.context), dst(&t.context);
            ASSERT_EQ(src.CreateSurface(0, 24, 20), GFX_OK);
            ASSERT_EQ(dst.CreateSurface(0, 32, 32), GFX_OK);
            Pattern(src);
            const uint16_t key = model::FromColor(f, 0x0000FF00);
            src.SetColorKey(0x0000FF00);
            // Puts the key colour on one pixel in five, shifted from row to row, after the pattern
            // is in place. The unkeyed cases must copy these pixels like any other.
            for (int32_t y = 0; y < 20; ++y)
                for (int32_t x = (y * 3) % 5; x < 24; x += 5) Px(src, x, y) = key;
            for (const Case& c : cases) {
                Pattern(dst, 0x4000);
                dst.SetClipRect(&c.clip);
                CGfxBltFx fx;
                // No case sets the fill or opacity flag, so the contents of the effect block play
                // no part in the expected picture.
                std::vector<uint16_t> expect = Snapshot(dst);
                ModelStretch(expect, 32, src, c.source, c.dest, c.clip, c.flags, fx, f, key);
                ASSERT_EQ(dst.Blt(&c.dest, &src, &c.source, c.flags, &fx), GFX_OK) << c.name;
                // EXPECT lets the remaining cases run after a mismatch, which shows whether one
                // kind of cut is wrong or several.
                EXPECT_EQ(Snapshot(dst), expect) << c.name << ", level " << level;
            }
        }
    });
}

// The log stores the rectangles as they were after clipping, and just for blits onto the surface
// it is set on. The calls below mix blits that must be recorded with ones that must not.
TEST(CGfxDraw, BlitLogKeepsWhatWasDrawnAsClipped) {
    Surfaces s;
    Pattern(s.b);
    CGfxSurface alpha(&s.t.context);
    ASSERT_EQ(alpha.CreateSurface(GFX_SURF_CLEAR, 16, 12), GFX_OK);
    const VXRect whole{0, 0, 16, 12};
    // Equal to the surface itself. Its purpose is to have blits over the edge cut, since without a
    // clip rectangle they would be refused.
    s.a.SetClipRect(&whole);
    std::vector<CGfxBlitRecord> log;
    s.a.SetBlitLog(&log);
    const VXRect part{0, 0, 8, 4};
    EXPECT_EQ(s.a.BltFast(12, -1, &s.b, &part, 0, nullptr), GFX_OK);                  // cut at both edges
    EXPECT_EQ(s.a.BltFast(20, 0, &s.b, &part, 0, nullptr), GFX_OK);                   // wholly outside: not drawn
    // The alpha surface is cleared, so no pixel changes visibly, yet the blit must be recorded:
    // the log follows the areas drawn, not the effect on the pixels.
    EXPECT_EQ(s.a.AlphaBltFast(2, 3, &s.b, &part, &alpha, &part, 0, nullptr), GFX_OK);
    const VXRect wide{0, 0, 16, 8};
    EXPECT_EQ(s.a.Blt(&wide, &s.b, &part, 0, nullptr), GFX_OK);                       // stretched
    EXPECT_EQ(s.a.FillRect(nullptr, 0xFFFFFF, 0, nullptr), GFX_OK);                   // a fill is no blit
    EXPECT_EQ(s.b.BltFast(0, 0, &s.a, &part, 0, nullptr), GFX_OK);                    // another target
    // The log is declared after the surfaces and so is destroyed before them. Detaching it also
    // sets up the next check, that a later blit adds no record.
    s.a.SetBlitLog(nullptr);
    EXPECT_EQ(s.a.BltFast(0, 0, &s.b, &part, 0, nullptr), GFX_OK);                    // the log is off

    struct Case {
        const CGfxSurface* alpha;
        VXRect source, dest;
    };
    // The first entry comes from placing 8 by 4 at (12, -1). Four columns are lost on the right
    // and one row at the top, so the source becomes columns 0 to 3 and rows 1 to 3, and the
    // destination starts at row 0.
    const Case expected[] = {
        {nullptr, {0, 1, 4, 4}, {12, 0, 16, 3}},
        {&alpha, {0, 0, 8, 4}, {2, 3, 10, 7}},
        {nullptr, {0, 0, 8, 4}, {0, 0, 16, 8}},
    };
    // Fatal on purpose, since the loop indexes the expected table by the log's length.
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].source, &s.b) << i;
        EXPECT_EQ(log[i].alpha, expected[i].alpha) << i;
        EXPECT_EQ(log[i].sourceRect, expected[i].source) << i;
        EXPECT_EQ(log[i].destRect, expected[i].dest) << i;
    }
}

namespace {

// The multiply effect, channel by channel: widened to 8 bits, times the colour's byte over 256,
// back to the field's width.
uint16_t ModelMultiply(model::Format f, uint32_t p, uint32_t colour) {
    // For a 5-bit field of 31 and a colour byte of 128: 31 << 3 = 248, 248 * 128 / 256 = 124, and
    // 124 >> 3 = 15. Both divisions round down, so even 255 lowers a full field by one.
    auto ch = [](int value, int bits, uint32_t t) {
        const int wide = value << (8 - bits);
        return (wide * static_cast<int>(t) / 256) >> (8 - bits);
    };
    // The colour has red in its low byte and blue in its third. Green takes its width from the
    // format, 5 or 6 bits.
    return model::Pack(f, ch(model::Red(f, p), 5, colour & 0xFF), ch(model::Green(f, p), f.greenBits(), (colour >> 8) & 0xFF),
                       ch(model::Blue(f, p), 5, (colour >> 16) & 0xFF));
}

} // namespace

// Feeds all 65536 pixel values through the multiply effect at each SIMD level, so a rounding
// difference in any field value shows. The cases vary width and alignment to reach both whole
// vectors and leftover pixels.
TEST(CGfxDraw, MultiplyBlitMatchesTheModelOnEveryPixelValue) {
    struct Case {
        uint32_t colour, flags, opacity;
        VXRect source;
        int32_t x, y;
    };
    // No clip rectangle is set, so each source part must fit the 256 by 256 destination at its
    // position. The narrow one, 5 wide at column 250, ends at 255.
    const Case cases[] = {
        {0x808080, 0x10, 255, {0, 0, 256, 256}, 0, 0},
        {0xFFFFFF, 0x10, 255, {3, 5, 250, 200}, 1, 2},      // odd width, unaligned rows
        {0x123456, 0x11, 255, {0, 0, 256, 256}, 0, 0},      // keyed
        {0x00FF00, 0x11, 255, {1, 1, 18, 9}, 7, 3},         // 17 wide: vectors and a tail
        {0x000000, 0x10, 255, {0, 0, 5, 256}, 250, 0},
        {0xC0A060, 0x15, 100, {0, 0, 256, 256}, 0, 0},      // blended: the pixel-by-pixel walk
    };
    // Each byte is a multiple of 8, so the colour survives conversion to 5 or 6 bits without loss.
    // As the source holds each value once, just one pixel equals the converted key.
    const uint32_t keyColour = 0x384858;
    for (const uint32_t format : {GFX_FORMAT_555, GFX_FORMAT_565}) {
        const model::Format f{format == GFX_FORMAT_565};
        GfxTestDisplay t(format);
        CGfxSurface src(&t.context), dst(&t.context);
        ASSERT_EQ(src.CreateSurface(0, 256, 256), GFX_OK);
        ASSERT_EQ(dst.CreateSurface(0, 256, 256), GFX_OK);
        // Every 16-bit value once, 5-5-5's spare bit included.
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) Px(src, x, y) = static_cast<uint16_t>(y * 256 + x);
        ASSERT_EQ(src.SetColorKey(keyColour), GFX_OK);
        const uint16_t key = model::FromColor(f, keyColour);
        ForEachSimdLevel([&](int level) {
            for (const Case& c : cases) {
                // The same starting contents for each case and level, so that results do not
                // depend on what was drawn before.
                Pattern(dst, 7);
                const std::vector<uint16_t> before = Snapshot(dst);
                CGfxBltFx fx;
                fx[1] = c.opacity;
                fx[3] = c.colour;
                ASSERT_EQ(dst.BltFast(c.x, c.y, &src, &c.source, c.flags, &fx), GFX_OK);
                // Counted per case. A broken kernel could miss on tens of thousands of pixels, so
                // just the first three are reported.
                int wrong = 0;
                for (int32_t y = 0; y < 256; ++y)
                    for (int32_t x = 0; x < 256; ++x) {
                        const uint16_t old = before[static_cast<size_t>(y) * 256 + x];
                        uint16_t expect = old;
                        // Maps the destination pixel back to the source. Pixels that fall outside
                        // the source part must keep their old value, which catches a vector write
                        // running past the end of a row.
                        const int32_t sx = c.source.left + x - c.x, sy = c.source.top + y - c.y;
                        if (sx >= c.source.left && sx < c.source.right && sy >= c.source.top && sy < c.source.bottom) {
                            const uint16_t s = Px(src, sx, sy);
                            // Compares all 16 bits. In 5-5-5 the value that differs from the key
                            // just in the spare top bit is not the key and has to be drawn.
                            if (!((c.flags & 1) && s == key))
                                expect = model::Over(f, ModelMultiply(f, s, c.colour), old, c.opacity);
                        }
                        if (Px(dst, x, y) != expect && ++wrong <= 3)
                            ADD_FAILURE() << "format " << format << " level " << level << " colour " << std::hex
                                          << c.colour << " at " << std::dec << x << "," << y << ": " << Px(dst, x, y)
                                          << " != " << expect;
                    }
            }
        });
    }
}
