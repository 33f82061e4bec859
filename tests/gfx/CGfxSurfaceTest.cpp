// Surface object: creation, reuse, flags, locking, device contexts, colour key.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/gfx/GfxTestSupport.h"

namespace {

struct FlagCase {
    uint32_t flags;
};

} // namespace

// The context was never given a display, so even a small, valid size is refused.
TEST(CGfxSurface, NeedsAnOpenDisplay) {
    CGfxContext context;
    CGfxSurface s(&context);
    EXPECT_EQ(s.CreateSurface(0, 4, 4), GFX_E_NO_DISPLAY);
}

TEST(CGfxSurface, CreatesSystemMemoryWithRoundedRows) {
    GfxTestDisplay t;
    ASSERT_EQ(t.result, GFX_OK);
    CGfxSurface s(&t.context);
    // Three pixels round up to a row step of 4. Five such rows take 5 * 4 * 2 = 40 bytes, so the
    // 48 reported include some room beyond the rows.
    ASSERT_EQ(s.CreateSurface(0, 3, 5), GFX_OK);
    EXPECT_EQ(s.GetBufferSize(), 48u);
    // Flags of 0 name no kind of memory; the state then records system memory in these bits.
    EXPECT_EQ(s.GetState() & 0xF00, GFX_SURF_SYSTEM);
    EXPECT_EQ(s.GetXStep(), 1);
    EXPECT_EQ(s.GetYStep(), 4);
}

TEST(CGfxSurface, RefusesBadFlagsAndLeavesTheSurfaceAlone) {
    GfxTestDisplay t;
    CGfxSurface s(&t.context);
    ASSERT_EQ(s.CreateSurface(0, 6, 2), GFX_OK);
    uint16_t* before = s.GetPixels();
    // Each refusal has to come before the old buffer is touched: the pixel pointer and the width
    // of the 6 x 2 surface must be unchanged after every one.
    for (uint32_t flags : {0x300u, 0x400u, 0x800u, 0xE00u, 0x208u, 0x1000u, 0x10u}) {
        EXPECT_EQ(s.CreateSurface(flags, 8, 8), GFX_E_INVALIDARG) << std::hex << flags;
        EXPECT_EQ(s.GetPixels(), before);
        EXPECT_EQ(s.GetWidth(), 6);
    }
}

TEST(CGfxSurface, RefusesNegativeAndHugeSizes) {
    GfxTestDisplay t;
    CGfxSurface s(&t.context);
    // Each side needs its own check. For the last pair the product of the two sides is 2^62, a
    // positive number, so a test of the area's sign alone would let it through.
    for (auto [w, h] : {std::pair{-1, 4}, {4, -2}, {65535, 1}, {1, 70000}, {INT32_MIN, INT32_MIN}}) {
        EXPECT_EQ(s.CreateSurface(0, w, h), GFX_E_INVALIDARG) << w << "x" << h;
        EXPECT_FALSE(s.IsCreated());
    }
}

TEST(CGfxSurface, ZeroSizeDestroysAndVideoMemoryIsNotOffered) {
    GfxTestDisplay t;
    CGfxSurface s(&t.context);
    ASSERT_EQ(s.CreateSurface(0, 4, 4), GFX_OK);
    // A size of 0 x 0 is a valid request that frees the surface and reports success.
    EXPECT_EQ(s.CreateSurface(0, 0, 0), GFX_OK);
    EXPECT_FALSE(s.IsCreated());
    EXPECT_EQ(s.CreateSurface(GFX_SURF_VIDEO, 4, 4), GFX_E_NO_VIDEO_MEMORY);
    // The failed video request leaves the object usable, and the next plain request gets system
    // memory. The video lock calls refuse that kind of surface.
    EXPECT_EQ(s.CreateSurface(0, 4, 4), GFX_OK);
    EXPECT_EQ(s.GetState() & 0xF00, GFX_SURF_SYSTEM);
    EXPECT_EQ(s.HoldVideoLock(), GFX_E_NEEDS_VIDEO_MEMORY);
    EXPECT_EQ(s.ReleaseVideoLock(), GFX_E_NEEDS_VIDEO_MEMORY);
}

TEST(CGfxSurface, SameSizeReuseClearsInPlace) {
    GfxTestDisplay t;
    CGfxSurface s(&t.context);
    ASSERT_EQ(s.CreateSurface(0, 5, 3), GFX_OK);
    // Filling with white first makes the clearing visible. The pixel read below is the last one,
    // (4, 2), and c starts at 1 so that the 0 must come from GetPixel.
    ASSERT_EQ(s.FillRect(nullptr, 0xFFFFFF, 0, nullptr), GFX_OK);
    uint16_t* before = s.GetPixels();
    ASSERT_EQ(s.CreateSurface(GFX_SURF_CLEAR, 5, 3), GFX_OK);
    EXPECT_EQ(s.GetPixels(), before);
    uint32_t c = 1;
    EXPECT_EQ(s.GetPixel(4, 2, &c), GFX_OK);
    EXPECT_EQ(c, 0u);
    // Swapped sizes reuse the buffer too and drop the clip rectangle.
    const VXRect clip{0, 0, 2, 2};
    s.SetClipRect(&clip);
    ASSERT_EQ(s.CreateSurface(0, 3, 5), GFX_OK);
    EXPECT_EQ(s.GetPixels(), before);
    EXPECT_EQ(s.GetWidth(), 3);
    EXPECT_TRUE(CGfxContext::IsRectEmpty(s.GetClipRect()));
}

TEST(CGfxSurface, ColourKeySurvivesRecreation) {
    GfxTestDisplay t;
    CGfxSurface s(&t.context);
    ASSERT_EQ(s.CreateSurface(0, 4, 4), GFX_OK);
    // The key is set on the object and not on its buffer: it outlasts the change from 4 x 4 to 9 x
    // 9 and reads back as the full colour, not rounded to the display's format.
    s.SetColorKey(0x00FF00FF);
    ASSERT_EQ(s.CreateSurface(0, 9, 9), GFX_OK);
    EXPECT_EQ(s.GetColorKey(), 0x00FF00FFu);
}

TEST(CGfxSurface, LockDescribesTheWalkAndBlocksDrawing) {
    GfxTestDisplay t(GFX_FORMAT_555);
    CGfxSurface s(&t.context);
    CGfxLockInfo info;
    EXPECT_EQ(s.Lock(&info), GFX_E_NOT_CREATED);
    ASSERT_EQ(s.CreateSurface(0, 7, 3), GFX_OK);
    EXPECT_EQ(s.Lock(nullptr), GFX_E_INVALIDARG);
    ASSERT_EQ(s.Lock(&info), GFX_OK);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.xPitch, 2);
    // Pitches are in bytes: 7 pixels round up to 8, and 8 * 2 = 16.
    EXPECT_EQ(info.yPitch, 16);
    EXPECT_EQ(info.format, 2u);
    EXPECT_EQ(info.bits, s.GetPixels());
    // While locked, the surface refuses a second lock, drawing and recreation alike, and a single
    // Unlock ends that state.
    EXPECT_EQ(s.Lock(&info), GFX_E_LOCKED);
    EXPECT_EQ(s.FillRect(nullptr, 0, 0, nullptr), GFX_E_LOCKED);
    EXPECT_EQ(s.CreateSurface(0, 2, 2), GFX_E_LOCKED);
    EXPECT_EQ(s.Unlock(), GFX_OK);
    EXPECT_EQ(s.Unlock(), GFX_E_NOT_LOCKED);
}

TEST(CGfxSurface, DeviceContextCopiesOutAndBack) {
    GfxTestDisplay t;
    CGfxSurface s(&t.context);
    ASSERT_EQ(s.CreateSurface(0, 3, 2), GFX_OK);
    ASSERT_EQ(s.FillRect(nullptr, 0x0000FF, 0, nullptr), GFX_OK);
    // Any non-null value serves as the handle here, because with no context out the call is
    // refused whatever it is given.
    EXPECT_EQ(s.ReleaseDC(reinterpret_cast<HGfxDC>(&s)), GFX_E_NOT_LOCKED);
    HGfxDC dc = nullptr;
    EXPECT_EQ(s.GetDC(nullptr), GFX_E_INVALIDARG);
    ASSERT_EQ(s.GetDC(&dc), GFX_OK);
    EXPECT_EQ(dc->bits[0], 0xF800);
    // A device context counts as a lock for drawing calls, but Unlock cannot end it; only
    // ReleaseDC with the handle does.
    EXPECT_EQ(s.Unlock(), GFX_E_DC_OUT);
    EXPECT_EQ(s.FillRect(nullptr, 0, 0, nullptr), GFX_E_LOCKED);
    // The pitch of the context counts pixels, so this is pixel (2, 1). Its blue of 31 comes back
    // through GetPixel as 31 << 3 = 0xF8 in the third byte of the colour.
    dc->bits[dc->pitch + 2] = 0x001F;
    EXPECT_EQ(s.ReleaseDC(nullptr), GFX_E_INVALIDARG);
    ASSERT_EQ(s.ReleaseDC(dc), GFX_OK);
    uint32_t c = 0;
    ASSERT_EQ(s.GetPixel(2, 1, &c), GFX_OK);
    EXPECT_EQ(c, 0x00F80000u);
}

TEST(CGfxSurface, SourceOnlySurfacesAreReadNotDrawn) {
    GfxTestDisplay t;
    CGfxSurface src(&t.context), dst(&t.context);
    // A source-only surface refuses the calls that write to it, while blitting from it and reading
    // single pixels still work.
    ASSERT_EQ(src.CreateSurface(GFX_SURF_SOURCE_ONLY, 4, 4), GFX_OK);
    ASSERT_EQ(dst.CreateSurface(0, 4, 4), GFX_OK);
    EXPECT_EQ(src.FillRect(nullptr, 0, 0, nullptr), GFX_E_WRONG_KIND);
    EXPECT_EQ(src.SetPixel(1, 1, 0), GFX_E_WRONG_KIND);
    EXPECT_EQ(src.DrawLine(0, 0, 3, 3, 0, 0, nullptr), GFX_E_WRONG_KIND);
    EXPECT_EQ(dst.BltFast(0, 0, &src, nullptr, 0, nullptr), GFX_OK);
    uint32_t c;
    EXPECT_EQ(src.GetPixel(0, 0, &c), GFX_OK);
}

TEST(CGfxSurface, ColourConversionBothFormats) {
    // Two displays of different formats are open at once; each surface must convert by the format
    // of its own context.
    GfxTestDisplay t555(GFX_FORMAT_555), t565(GFX_FORMAT_565);
    CGfxSurface a(&t555.context), b(&t565.context);
    ASSERT_EQ(a.CreateSurface(0, 1, 1), GFX_OK);
    ASSERT_EQ(b.CreateSurface(0, 1, 1), GFX_OK);
    uint16_t n = 0;
    ASSERT_EQ(a.ColorToNative(0x00FFFFFF, &n), GFX_OK);
    EXPECT_EQ(n, 0x7FFF);
    ASSERT_EQ(a.ColorToNative(0x000000FF, &n), GFX_OK);   // red in the low byte
    EXPECT_EQ(n, 0x7C00);
    ASSERT_EQ(b.ColorToNative(0x0000FF00, &n), GFX_OK);
    EXPECT_EQ(n, 0x07E0);
    uint32_t c = 0;
    ASSERT_EQ(a.SetPixel(0, 0, 0xFFFFFF), GFX_OK);
    ASSERT_EQ(a.GetPixel(0, 0, &c), GFX_OK);
    // Unpacking shifts the channels back up and leaves the low bits zero: 31 << 3 = 0xF8, and for
    // the six-bit green below 63 << 2 = 0xFC.
    EXPECT_EQ(c, 0x00F8F8F8u);
    ASSERT_EQ(b.SetPixel(0, 0, 0xFFFFFF), GFX_OK);
    ASSERT_EQ(b.GetPixel(0, 0, &c), GFX_OK);
    EXPECT_EQ(c, 0x00F8FCF8u);
    EXPECT_EQ(a.ColorToNative(0, nullptr), GFX_E_INVALIDARG);
}

TEST(CGfxSurface, ClipBlitRectOverSurfaces) {
    GfxTestDisplay t;
    CGfxSurface src(&t.context), dst(&t.context);
    ASSERT_EQ(src.CreateSurface(0, 10, 10), GFX_OK);
    ASSERT_EQ(dst.CreateSurface(0, 20, 20), GFX_OK);
    VXRect r{-2, 0, 8, 12};
    int32_t x = 15, y = -3;
    // The source rectangle is first held to the 10 x 10 source, giving {0, 0, 8, 10}, and x stays
    // at 15 although the left edge moved. Then y = -3 cuts three rows off the top, and only 20 -
    // 15 = 5 columns fit, so the right edge becomes 5.
    EXPECT_EQ(ClipBlitRect(&src, &dst, &r, &x, &y), 1);
    EXPECT_EQ(r, (VXRect{0, 3, 5, 10}));
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 0);
    // A missing source yields 0, the answer for nothing to draw.
    const CGfxSurface* missing = nullptr;
    EXPECT_EQ(ClipBlitRect(missing, &dst, &r, &x, &y), 0);
}
