// Display state on a null presenter: open, flags, orientation, suspend, flip.
#include <gtest/gtest.h>

#include "gfx/CGfxBitmapFont.h"
#include "tests/gfx/GfxTestSupport.h"

TEST(CGfxDisplay, OpensOnANullPresenterWithABackBuffer) {
    GfxTestDisplay t(GFX_FORMAT_565, 10, 6);
    ASSERT_EQ(t.result, GFX_OK);
    CGfxSurface* back = t.display->GetBackBuffer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 10);
    EXPECT_EQ(back->GetHeight(), 6);
    EXPECT_EQ(t.context.GetHelper()->PixelFormat(), GFX_FORMAT_565);
    EXPECT_EQ(t.context.GetHelper()->display.format, GFX_FORMAT_565 | 0x20);
    // The pitch is in bytes: 10 pixels of 2 bytes each.
    EXPECT_EQ(t.context.GetHelper()->display.yPitch, 20);
    // The back buffer belongs to the display.
    EXPECT_EQ(back->CreateSurface(0, 4, 4), GFX_E_DISPLAY_OWNED);
    EXPECT_TRUE(t.context.GetSystemFont()->IsFontCreated());
    EXPECT_TRUE(t.context.GetSystemFontLarge()->IsFontCreated());
}

// The same display object is used throughout, so each refused open must leave it closed and ready
// for another attempt.
TEST(CGfxDisplay, RefusesBadOpenArguments) {
    CGfxContext context;
    CGfxNullPresenter presenter;
    CGfxDisplay display(&context);
    EXPECT_EQ(display.OpenDisplay(0, nullptr, 8, 8, 0, 0, 0, 0), GFX_E_INVALIDARG);
    EXPECT_EQ(display.OpenDisplay(0x80, &presenter, 8, 8, 0, 0, 0, 0), GFX_E_INVALIDARG);
    EXPECT_EQ(display.OpenDisplay(0xC0, &presenter, 8, 8, 0, 0, 0, 0), GFX_E_INVALIDARG);
    EXPECT_EQ(display.OpenDisplay(0x1, &presenter, 8, 8, 0, 0, 0, 0), GFX_E_INVALIDARG);
    EXPECT_EQ(display.OpenDisplay(0, &presenter, 8, 8, 0, 0, 24, 0), GFX_E_INVALIDARG);
    presenter.SetWindow(false);
    EXPECT_EQ(display.OpenDisplay(0, &presenter, 8, 8, 0, 0, 0, 0), GFX_E_INVALIDARG);
    presenter.SetWindow(true);
    // The presenter's own error comes back unchanged, and the display doesn't count as open.
    presenter.FailOpen(GFX_E_MODE_UNSUPPORTED);
    EXPECT_EQ(display.OpenDisplay(0x10, &presenter, 8, 8, 0, 0, 0, 0), GFX_E_MODE_UNSUPPORTED);
    EXPECT_FALSE(display.IsOpen());
    presenter.FailOpen(0);
    // A width and height of zero select the default size of 240 by 320.
    ASSERT_EQ(display.OpenDisplay(0, &presenter, 0, 0, 0, 0, 0, 0), GFX_OK);
    EXPECT_EQ(display.GetBackBuffer()->GetWidth(), 240);
    EXPECT_EQ(display.GetBackBuffer()->GetHeight(), 320);
    // An open display refuses a second open until Release, which also drops the back buffer and
    // closes the presenter.
    EXPECT_EQ(display.OpenDisplay(0, &presenter, 8, 8, 0, 0, 0, 0), GFX_E_DISPLAY_OPEN);
    EXPECT_EQ(display.Release(), GFX_OK);
    EXPECT_EQ(display.GetBackBuffer(), nullptr);
    EXPECT_FALSE(presenter.IsOpen());
    EXPECT_EQ(display.OpenDisplay(0, &presenter, 8, 8, 0, 0, 0, 0), GFX_OK);
}

TEST(CGfxDisplay, FlipPresentsTheBackBuffer) {
    GfxTestDisplay t(GFX_FORMAT_555, 3, 2);
    CGfxSurface* back = t.display->GetBackBuffer();
    ASSERT_EQ(back->SetPixel(2, 1, 0xFFFFFF), GFX_OK);
    ASSERT_EQ(t.display->Flip(), GFX_OK);
    ASSERT_EQ(t.presenter.Presents(), 1);
    ASSERT_EQ(t.presenter.LastFrame().size(), 6u);
    // Pixel (2, 1) of the 3-wide frame sits at index 1 * 3 + 2 = 5. White in 555 sets fifteen
    // bits, hence 0x7FFF.
    EXPECT_EQ(t.presenter.LastFrame()[5], 0x7FFF);
    EXPECT_EQ(t.presenter.LastFrame()[0], 0);
    // Suspend doesn't nest: a second call is refused, as is Resume without a matching Suspend.
    // Flip is refused for as long as the display is suspended.
    ASSERT_EQ(t.display->Suspend(), GFX_OK);
    EXPECT_EQ(t.display->Suspend(), GFX_E_LOCKED);
    EXPECT_EQ(t.display->Flip(), GFX_E_LOCKED);
    EXPECT_EQ(t.display->Resume(), GFX_OK);
    EXPECT_EQ(t.display->Resume(), GFX_E_NOT_LOCKED);
    // Once the window is gone, Flip reports that nothing is created and the back buffer can no
    // longer be obtained.
    t.presenter.SetWindow(false);
    EXPECT_EQ(t.display->Flip(), GFX_E_NOT_CREATED);
    EXPECT_EQ(t.display->GetBackBuffer(), nullptr);
}

TEST(CGfxDisplay, LostSurfacesCountOnlyInFullScreen) {
    CGfxContext context;
    CGfxNullPresenter presenter;
    CGfxDisplay display(&context);
    ASSERT_EQ(display.OpenDisplay(0x10, &presenter, 8, 8, 0, 0, 0, 0), GFX_OK);
    uint32_t flags = 0;
    ASSERT_EQ(display.GetDisplayFlags(&flags), GFX_OK);
    EXPECT_EQ(flags, 1u);
    // The loss is first noticed by Flip and remembered by the display: CheckSurfacesLost goes on
    // reporting it until RestoreSurfaces succeeds.
    presenter.FailPresent(GFX_E_SURFACES_LOST);
    EXPECT_EQ(display.Flip(), GFX_E_SURFACES_LOST);
    EXPECT_EQ(display.CheckSurfacesLost(), GFX_E_SURFACES_LOST);
    EXPECT_EQ(display.RestoreSurfaces(), GFX_OK);
    EXPECT_EQ(display.CheckSurfacesLost(), GFX_OK);
}

TEST(CGfxDisplay, DisplayModeSwapsSidesAndInvalidatesOldSurfaces) {
    GfxTestDisplay t(GFX_FORMAT_565, 6, 4);
    CGfxSurface s(&t.context);
    ASSERT_EQ(s.CreateSurface(0, 2, 2), GFX_OK);
    EXPECT_EQ(t.display->SetDisplayMode(0), GFX_E_BAD_MODE);
    EXPECT_EQ(t.display->SetDisplayMode(3), GFX_E_BAD_MODE);
    // Mode 2 turns the 6 by 4 display into 4 by 6. The surface made under mode 1 then refuses to
    // draw, and works again without being created anew once mode 1 returns at the end.
    ASSERT_EQ(t.display->SetDisplayMode(2), GFX_OK);
    EXPECT_EQ(t.display->GetWidth(), 4);
    EXPECT_EQ(t.display->GetHeight(), 6);
    EXPECT_EQ(t.display->GetBackBuffer()->GetWidth(), 4);
    EXPECT_EQ(s.FillRect(nullptr, 0, 0, nullptr), GFX_E_NO_DISPLAY);
    // Orientation 2 walks the physical buffer from its bottom-left corner upwards.
    ASSERT_EQ(t.display->GetBackBuffer()->SetPixel(0, 0, 0xFFFFFF), GFX_OK);
    ASSERT_EQ(t.display->GetBackBuffer()->SetPixel(1, 0, 0x0000FF), GFX_OK);
    ASSERT_EQ(t.display->Flip(), GFX_OK);
    // The presented frame keeps its physical width of 6. Logical (x, y) lands in row 3 - x, column
    // y, so (0, 0) is at index 18 and (1, 0) one row higher at 12.
    EXPECT_EQ(t.presenter.LastFrame()[3 * 6 + 0], 0xFFFF);
    EXPECT_EQ(t.presenter.LastFrame()[2 * 6 + 0], 0xF800);
    ASSERT_EQ(t.display->SetDisplayMode(1), GFX_OK);
    EXPECT_EQ(s.FillRect(nullptr, 0, 0, nullptr), GFX_OK);
}

TEST(CGfxDisplay, ClientPointsScaleToTheDisplay) {
    CGfxContext context;
    CGfxNullPresenter presenter;
    CGfxDisplay display(&context);
    ASSERT_EQ(display.OpenDisplay(0, &presenter, 100, 50, 200, 100, 0, 0), GFX_OK);
    // The client area is twice the display's size: 150 * 100 / 200 = 75, and 99 * 50 / 100 = 49.5
    // is cut to 49.
    VXPoint p{150, 99};
    ASSERT_EQ(display.ClientToDisplay(&p), GFX_OK);
    EXPECT_EQ(p, (VXPoint{75, 49}));
    EXPECT_EQ(display.ClientToDisplay(nullptr), GFX_E_INVALIDARG);
    // Mode 8 keeps the sides but turns the picture around, so the client's first corner maps to
    // the last pixel, 99, 49.
    ASSERT_EQ(display.SetDisplayMode(8), GFX_OK);
    p = {0, 0};
    ASSERT_EQ(display.ClientToDisplay(&p), GFX_OK);
    EXPECT_EQ(p, (VXPoint{99, 49}));
}
