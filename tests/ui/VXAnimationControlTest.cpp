#include "ui/controls/VXAnimationControl.h"

#include "tests/ui/ControlTestKit.h"

#include <algorithm>
#include <utility>
#include <vector>

using uitest::ControlTest;

namespace {

// Colours of the fixture frames as a 5-6-5 surface reads them back.
constexpr uint32_t kRed = 0x0000F8, kGreen = 0x00FC00, kBlue = 0xF80000;

class Player : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        player.manager = FakeManager();
        player.target = target.get();
    }
    // The colour the player draws at (1, 1) of the rect (0, 0, 3, 3).
    uint32_t Shown() {
        Clear(0);
        player.Draw({0, 0, 3, 3}, false, true);
        return Pixel(1, 1);
    }
    VXAnimPlayer player;
};

} // namespace

TEST_F(Player, FramesFollowTheClock) {
    ASSERT_EQ(player.LoadById(90004), VX_OK);
    EXPECT_EQ(player.width, 4u);
    struct Step {
        uint32_t advance;
        uint32_t colour;
        bool last;
    } steps[] = {
        {0, kRed, false}, {100, kRed, false}, {1, kGreen, false}, {100, kBlue, true},
        {100, kRed, false},                // looping wraps to the first frame
        {3600u * 1000u * 5u + 150, kGreen, false}, // a gap of hours costs one round
    };
    for (const Step& s : steps) {
        clock.Advance(s.advance);
        EXPECT_EQ(Shown(), s.colour) << "after " << s.advance;
        EXPECT_EQ(player.IsAtLastFrame(), s.last);
    }

    player.loop = 0; // holding: the last frame stays
    clock.Advance(1000);
    EXPECT_EQ(Shown(), kBlue);
    clock.Advance(1000);
    EXPECT_EQ(Shown(), kBlue);
    EXPECT_TRUE(player.IsAtLastFrame());
}

TEST_F(Player, ZeroDelaysNeverSpin) {
    ASSERT_EQ(player.LoadById(90005), VX_OK);
    clock.Advance(500);
    EXPECT_EQ(Shown(), kRed); // looping with no time to spend holds its frame
    player.loop = 0;
    clock.Advance(500);
    EXPECT_EQ(Shown(), kBlue);
}

TEST_F(Player, OneFrameIsDecodedOnce) {
    ASSERT_EQ(player.LoadById(90001), VX_OK);
    EXPECT_TRUE(player.IsAtLastFrame());
    VXSurfaceHolder* first = player.GetPicture();
    clock.Advance(5000);
    player.Step();
    EXPECT_EQ(player.GetPicture(), first);
}

TEST_F(Player, LoadFailuresAndRelease) {
    EXPECT_NE(player.LoadById(12345), VX_OK);
    EXPECT_EQ(player.LoadById(0), VX_E_NOT_FOUND); // id 0 names no picture
    EXPECT_EQ(player.Step(), 0);
    EXPECT_EQ(player.LoadByName(u""), VX_E_BAD_ARG);
    EXPECT_EQ(player.LoadByName(nullptr), VX_E_BAD_ARG);
    ASSERT_EQ(player.LoadById(90001), VX_OK);
    player.Release();
    EXPECT_EQ(player.width, 0u);
    EXPECT_EQ(player.loaded, 0u);
    EXPECT_EQ(player.GetPicture(), nullptr);
}

TEST_F(Player, SoundsPlayOnceAtTheirOffsets) {
    ASSERT_EQ(player.LoadById(90004), VX_OK);
    player.PlayOnce(true);
    EXPECT_EQ(services.sounds, (std::vector<uint32_t>{301}));
    clock.Advance(200);
    player.Step();
    EXPECT_EQ(services.sounds, (std::vector<uint32_t>{301})); // once: not again
    // Repeating: the first unit inside each window plays; the same sound restarts once its
    // offset has passed since it last started.
    player.PlayOnce(false);
    EXPECT_EQ(services.sounds, (std::vector<uint32_t>{301, 301}));
    struct Step {
        std::vector<uint32_t> sounds, stopped;
    } steps[] = {
        {{301, 301}, {1}},                     // window 200..300: nothing, back to 0
        {{301, 301, 301}, {1, 2}},             // 0..100: the first sound again
        {{301, 301, 301, 302}, {1, 2, 3}},     // 100..200: the second
    };
    for (const Step& s : steps) {
        clock.Advance(100);
        player.Step();
        EXPECT_EQ(services.sounds, s.sounds);
        EXPECT_EQ(services.stopped, s.stopped);
    }
}

TEST_F(Player, OpacityAndGrey) {
    ASSERT_EQ(player.LoadById(90004), VX_OK);
    player.opacity = 255;
    EXPECT_EQ(Shown(), 0u); // nothing left to see
    player.opacity = 0;
    Clear(0xFFFFFF);
    player.Draw({0, 0, 3, 3}, true, true);
    EXPECT_NE(Pixel(1, 1), kRed);
    EXPECT_NE(Pixel(1, 1), 0xFFFFFFu);
}

TEST_F(Player, OpaquePicturesDrawAsTheBlendWould) {
    // An opaque picture takes the plain copy; it must leave exactly what the alpha blend leaves,
    // as must pictures with clear, half and mixed alpha, at full and reduced opacity.
    struct Case {
        uint32_t id;
        bool opaque;
    } cases[] = {{90012, true}, {90001, false}, {90013, false}, {90010, false}};
    VXSurfaceHolder expected;
    ASSERT_EQ(expected.CreateSurface(0, 320, 240), 0);
    for (const Case& c : cases)
        for (uint32_t reduction : {0u, 100u}) {
            VXAnimPlayer p;
            p.manager = FakeManager();
            p.target = target.get();
            p.opacity = reduction;
            ASSERT_EQ(p.LoadById(c.id), VX_OK) << c.id;
            ASSERT_EQ(p.Step(), 1) << c.id;
            EXPECT_EQ(p.opaque != 0, c.opaque) << c.id;
            ASSERT_NE(p.GetAlphaPlane(), nullptr) << c.id; // kept for hit tests
            // The same rows under both, drawn partly off the target's left and top.
            VXRect all{0, 0, 320, 240};
            for (uint32_t i = 0; i < 320 * 240; ++i)
                target->SetPixel(int32_t(i % 320), int32_t(i / 320), (i * 2654435761u) & 0xFFFFFF);
            ASSERT_EQ(expected.BltFast(0, 0, target.get(), &all, 0, nullptr), 0);
            for (auto [x, y] : {std::pair<int32_t, int32_t>{5, 7}, {-3, -2}, {300, 230}}) {
                VXUIRect where{x, y, x + p.GetPicture()->GetWidth() - 1, y + p.GetPicture()->GetHeight() - 1};
                EXPECT_EQ(p.Draw(where, false, true), 1) << c.id;
                VXRect source{0, 0, p.GetPicture()->GetWidth(), p.GetPicture()->GetHeight()};
                int32_t dx = x, dy = y;
                if (dx < 0) {
                    source.left -= dx;
                    dx = 0;
                }
                if (dy < 0) {
                    source.top -= dy;
                    dy = 0;
                }
                source.right = std::min(source.right, source.left + 320 - dx);
                source.bottom = std::min(source.bottom, source.top + 240 - dy);
                CGfxBltFx fx;
                fx[0] = 255 - reduction;
                ASSERT_EQ(expected.AlphaBlt(dx, dy, p.GetPicture(), &source, p.GetAlphaPlane(), &source,
                                            GFX_DRAW_OPACITY, &fx),
                          0);
            }
            for (int32_t y = 0; y < 240; ++y)
                for (int32_t x = 0; x < 320; ++x) {
                    uint32_t want = 0, got = 0;
                    expected.GetPixel(x, y, &want);
                    target->GetPixel(x, y, &got);
                    ASSERT_EQ(got, want) << c.id << " reduction " << reduction << " at " << x << "," << y;
                }
        }
}

namespace {

class AnimControl : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_EQ(objects.Init(), VX_OK);
        control.manager = FakeManager();
        control.surface = target.get();
        control.objectMap = &objects;
        control.id = 5;
        objects.Insert(&control, 5);
    }
    VXUIObjectMananger objects;
    VXAnimationControl control;
};

} // namespace

TEST_F(AnimControl, HitsOnOpaquePixelsOfTheScreenRect) {
    VXAnimationControl parent;
    parent.id = 4;
    parent.left = 100;
    parent.top = 50;
    objects.Insert(&parent, 4);
    control.parentId = 4;
    control.relativeToParent = 1;
    control.SetRect({10, 10, 10, 10});
    control.SetAnimationId(90001);
    EXPECT_EQ(control.right, 29); // sized to its 20 x 12 picture
    EXPECT_EQ(control.bottom, 21);
    control.Draw();
    struct Case {
        int32_t x, y;
        int hit;
    } cases[] = {
        {115, 65, 1},  // inside, opaque
        {111, 61, 1},
        {129, 61, 0},  // on the rect's edge
        {15, 15, 0},   // the own rect: not where it is shown
    };
    for (const Case& c : cases)
        EXPECT_EQ(control.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(AnimControl, TransparentCornerMissesAndNoAnimationHitsByRect) {
    control.SetRect({0, 0, 40, 40});
    control.SetAnimationId(90001);
    control.Draw();
    EXPECT_EQ(control.HitTest(1, 1), 1);
    control.SetRect({-1, -1, 18, 10}); // the corner pixel (0, 0) of the picture sits at (-1, -1)
    control.player.rect = control.GetRect();
    EXPECT_EQ(control.HitTest(0, 0), 1);

    VXAnimationControl empty;
    empty.surface = target.get();
    empty.SetRect({0, 0, 10, 10});
    empty.SetAnimationId(0);
    EXPECT_EQ(empty.noAnimation, 1u);
    EXPECT_EQ(empty.HitTest(5, 5), 1);
    Clear(0x123456);
    empty.Draw();
    EXPECT_EQ(Pixel(5, 5), Pixel(100, 100));
}

TEST_F(AnimControl, ShowDurationHidesOnDraw) {
    control.SetRect({0, 0, 10, 10});
    control.SetAnimationId(90001);
    control.showDuration = 3;
    control.shownTick = clock.TickCount();
    clock.Advance(3999);
    control.Draw();
    EXPECT_TRUE(control.IsVisible());
    clock.Advance(1);
    control.Draw();
    EXPECT_FALSE(control.IsVisible());
    EXPECT_FALSE(control.IsEnabled());
    EXPECT_EQ(control.shownTick, 0u);
}

TEST_F(AnimControl, FloatingControlFollowsThePointer) {
    VXHideObjectOnPage hidden;
    hidden.id = 6;
    hidden.SetRect({0, 0, 5, 5});
    objects.Insert(&hidden, 6);
    control.AddChildId(6);
    control.SetRect({10, 10, 50, 50});
    control.flags |= VX_UI_FLOATING;
    VXUserEvent down(VX_INPUT_POINTER_DOWN, 20, 20, 0), move(VX_INPUT_POINTER_MOVE, 25, 27, 0),
        up(VX_INPUT_POINTER_UP, 25, 27, 0), after(VX_INPUT_POINTER_MOVE, 80, 80, 0);
    EXPECT_EQ(control.HandleMessage(&down), 1);
    EXPECT_EQ(control.HandleMessage(&move), 1);
    EXPECT_EQ(control.GetRect(), (VXUIRect{15, 17, 55, 57}));
    EXPECT_EQ(control.originalRect, (VXUIRect{15, 17, 55, 57}));
    EXPECT_EQ(hidden.GetRect(), (VXUIRect{0, 0, 5, 5})); // hidden page objects stay
    EXPECT_EQ(control.HandleMessage(&up), 1);
    EXPECT_EQ(control.HandleMessage(&after), 0);
    EXPECT_EQ(control.GetRect(), (VXUIRect{15, 17, 55, 57}));
}

TEST_F(AnimControl, ClippedOnEverySide) {
    Clear(0);
    VXAnimationControl a, b;
    for (VXAnimationControl* c : {&a, &b}) {
        c->surface = target.get();
        c->manager = FakeManager();
    }
    a.SetRect({-5, -3, 0, 0});
    a.SetAnimationId(90001);
    b.SetRect({310, 235, 0, 0});
    b.SetAnimationId(90001);
    a.Draw();
    b.Draw();
    ExpectGolden("animation_clipped_corners", {0, 0, 320, 240});
}

TEST_F(Player, DrawFrameShowsTheGivenFrameWithoutPlaying) {
    EXPECT_EQ(player.DrawFrame(0, {0, 0, 3, 3}), 0); // nothing loaded
    ASSERT_EQ(player.LoadById(90004), VX_OK);
    struct Case {
        uint32_t frame;
        int drawn;
        uint32_t colour; // at (1, 1); the background when nothing is drawn
    } cases[] = {
        {2, 1, kBlue}, {0, 1, kRed}, {1, 1, kGreen}, {3, 0, 0}, {0xFFFFFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        Clear(0);
        EXPECT_EQ(player.DrawFrame(c.frame, {0, 0, 3, 3}), c.drawn) << c.frame;
        EXPECT_EQ(Pixel(1, 1), c.colour) << c.frame;
    }
    // The clock did not move the player: the frame drawn last stands at the next step.
    EXPECT_EQ(player.frameIndex, 1u);
    EXPECT_EQ(services.sounds.size(), 0u);
    // Only the part of the rect the picture fills is drawn, clipped to the target.
    Clear(0);
    EXPECT_EQ(player.DrawFrame(2, {318, 238, 330, 250}), 1);
    EXPECT_EQ(Pixel(319, 239), kBlue);
    EXPECT_EQ(Pixel(317, 239), 0u);
}

TEST_F(Player, DrawWithAlphaWeighsThePictureByAnotherPlane) {
    VXAnimationControl masked;
    masked.manager = FakeManager();
    ASSERT_EQ(masked.LoadMaskAnimation(90007), VX_OK); // an 8 x 8 cross: opaque where x = y or x = 7 - y
    VXSurfaceHolder* cross = masked.maskAlpha.get();
    ASSERT_NE(cross, nullptr);
    ASSERT_EQ(player.LoadById(90012), VX_OK); // 30 x 10, every column its own colour
    // The plain picture, drawn apart, gives each column's colour as the target reads it back.
    Clear(0);
    player.Draw({0, 200, 29, 209}, false, true);
    auto column = [&](int32_t x) { return Pixel(x, 200); };
    auto opaque = [](int32_t x, int32_t y) { return x == y || x == 7 - y; };

    struct Case {
        const char* name;
        int32_t x, y;
        VXRect source, alpha;
    } cases[] = {
        {"whole", 40, 40, {0, 0, 8, 8}, {0, 0, 8, 8}},
        {"source moved", 40, 40, {10, 1, 18, 9}, {0, 0, 8, 8}},
        {"alpha moved", 40, 40, {0, 0, 6, 6}, {2, 2, 8, 8}},
        {"left of the target", -3, 40, {0, 0, 8, 8}, {0, 0, 8, 8}},
        {"right of and below the target", 316, 236, {0, 0, 8, 8}, {0, 0, 8, 8}},
    };
    for (const Case& c : cases) {
        Clear(0);
        player.Draw({0, 200, 29, 209}, false, true);
        EXPECT_EQ(player.DrawWithAlpha(c.x, c.y, c.source, cross, c.alpha), 1) << c.name;
        for (int32_t dy = 0; dy < c.alpha.Height(); ++dy) {
            for (int32_t dx = 0; dx < c.alpha.Width(); ++dx) {
                int32_t sx = c.x + dx, sy = c.y + dy;
                if (sx < 0 || sx >= 320 || sy >= 240)
                    continue;
                uint32_t want = opaque(c.alpha.left + dx, c.alpha.top + dy) ? column(c.source.left + dx) : 0u;
                ASSERT_EQ(Pixel(sx, sy), want) << c.name << " at " << dx << "," << dy;
            }
        }
        EXPECT_EQ(Pixel(c.x + 9, c.y), 0u) << c.name; // nothing beside the part
    }

    // Refusals draw nothing: a source past the picture, no plane, nothing left to see.
    Clear(0);
    EXPECT_EQ(player.DrawWithAlpha(40, 40, {25, 0, 33, 8}, cross, {0, 0, 8, 8}), 0);
    EXPECT_EQ(player.DrawWithAlpha(40, 40, {0, 0, 8, 8}, nullptr, {0, 0, 8, 8}), 0);
    player.opacity = 255;
    EXPECT_EQ(player.DrawWithAlpha(40, 40, {0, 0, 8, 8}, cross, {0, 0, 8, 8}), 0);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(Pixel(40 + i, 40 + i), 0u);
    VXAnimPlayer unloaded;
    unloaded.target = target.get();
    EXPECT_EQ(unloaded.DrawWithAlpha(40, 40, {0, 0, 8, 8}, cross, {0, 0, 8, 8}), 0);
}

TEST_F(AnimControl, MaskAnimationKeepsTheAlphaOfItsFirstFrame) {
    ASSERT_EQ(control.LoadMaskAnimation(90007), VX_OK);
    EXPECT_EQ(control.maskAnimationId, 90007u);
    ASSERT_NE(control.maskAnimation, nullptr);
    ASSERT_NE(control.maskAlpha, nullptr);
    EXPECT_EQ(control.maskAlpha->GetWidth(), 8);
    EXPECT_EQ(control.maskAlpha->GetHeight(), 8);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            uint32_t value = 0;
            ASSERT_EQ(control.maskAlpha->GetPixel(x, y, &value), 0);
            EXPECT_EQ(value != 0, x == y || x == 7 - y) << x << "," << y;
        }
    }
    // Another mask replaces it; a mask that cannot load leaves none, but its id is kept.
    ASSERT_EQ(control.LoadMaskAnimation(90013), VX_OK);
    EXPECT_EQ(control.maskAlpha->GetWidth(), 10);
    EXPECT_NE(control.LoadMaskAnimation(12345), VX_OK);
    EXPECT_EQ(control.maskAnimationId, 12345u);
    EXPECT_EQ(control.maskAnimation, nullptr);
    EXPECT_EQ(control.maskAlpha, nullptr);
    // Without a root the file is not found either.
    services.root = u"/nonexistent-folder";
    EXPECT_NE(control.LoadMaskAnimation(90007), VX_OK);
    EXPECT_EQ(control.maskAlpha, nullptr);
}

TEST(HideObject, CarriesAnEmptyTextFirst) {
    VXHideObjectOnPage hidden;
    EXPECT_EQ(hidden.flags, 0);
    EXPECT_EQ(std::u16string(hidden.GetText()), u"");
    hidden.SetText(u"value");
    EXPECT_EQ(std::u16string(hidden.GetText()), u"value");
    hidden.SetText(nullptr);
    EXPECT_EQ(std::u16string(hidden.GetText()), u"");
    EXPECT_EQ(hidden.GetClassId(), VX_CLASS_UI_HIDE_OBJECT);
}

TEST(UiAnimationPathTest, OneSeparatorAfterAnyRoot) {
    struct Case {
        const VXChar* root;
        uint32_t id;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"C:\\game", 7, u"C:\\game\\resource\\ui\\00007.s01"},
        {u"C:\\game\\", 7, u"C:\\game\\resource\\ui\\00007.s01"},
        {u"/opt/game/", 123, u"/opt/game/resource\\ui\\00123.s01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(UiAnimationPath(c.root, c.id).GetBuffer()), c.expected) << c.id;
    // Every control's files (icons, maps, zone maps) join their root the same way.
    EXPECT_EQ(std::u16string(UiRootedPath(u"/opt/game", u"resource\\icon\\00012.s01").GetBuffer()),
              u"/opt/game\\resource\\icon\\00012.s01");
    EXPECT_EQ(std::u16string(UiRootedPath(u"", u"resource\\icon\\00012.s01").GetBuffer()), u"resource\\icon\\00012.s01");
    EXPECT_EQ(std::u16string(UiRootedPath(nullptr, u"x").GetBuffer()), u"x");
}
