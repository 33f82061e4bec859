// Performers drawn from generated animation sets on a headless 5-6-5 display: every back-buffer
// pixel against the per-pixel model from the generator's own colours, hit tests, frame sounds,
// the binding of animations and the action queue.
#include "tests/world/PerformerFixture.h"

#include "gfx/CGfxImageCodec.h"
#include "resources/VXFontManager.h"
#include "tests/gfx/GfxPixelModel.h"
#include "tools/vxres/VXResAniBuilder.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/VXPerformer.h"
#include "world/VXSimulationAnimation.h"
#include "world/VXSimulationAnimationResourceManager.h"
#include "world/VXSkillUseHost.h"

#include <functional>
#include <vector>

using namespace performertest;

namespace {

constexpr uint32_t kAnimation = 100;
constexpr uint32_t kColour = 0xC04020; // RRGGBB, as the generator takes it
constexpr int32_t kW = 16, kH = 24;
const model::Format k565{true};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct RecordedSound {
    uint32_t id, volume, loop, handle;
    int32_t dx = 0, dy = 0;
};

class FakeSound : public VXSoundService {
public:
    std::vector<RecordedSound> played;
    std::vector<uint32_t> stopped;
    VXResult PlaySound(uint32_t soundId, uint32_t, uint32_t* handle, uint32_t, uint32_t volume, uint32_t loop) override {
        *handle = uint32_t(played.size() + 1);
        played.push_back({soundId, volume, loop, *handle});
        return VX_OK;
    }
    void StopSound(uint32_t handle) override { stopped.push_back(handle); }
    void SetSourcePosition(uint32_t handle, int32_t dx, int32_t dy) override {
        for (auto& p : played)
            if (p.handle == handle) {
                p.dx = dx;
                p.dy = dy;
            }
    }
};

class StyleHost : public VXSkillUseHost {
public:
    uint32_t opacity = 255, mode = 0, value = 0;
    VXResult GetPerformerDrawStyle(VXPerformer*, uint32_t* o, uint32_t* m, uint32_t* v) override {
        *o = opacity;
        *m = mode;
        *v = value;
        return VX_OK;
    }
};

void SetProperty(VXPerformer* p, uint32_t property, uint32_t value) {
    uint32_t* word = nullptr;
    uint32_t left = 0;
    ASSERT_EQ(p->GetFieldOffset(property, &word, &left), VX_OK);
    *word = value;
}

// The generator's frame as RGBA.
CGfxImage Figure(uint32_t direction, uint32_t frame) {
    const std::vector<uint8_t> png = VXResDrawFigure(kW, kH, kColour, direction, frame);
    CGfxImage image;
    EXPECT_EQ(DecodePngImage(png.data(), png.size(), image), 0);
    return image;
}

uint16_t Native(const uint8_t* rgba) { return model::FromColor(k565, rgba[0] | rgba[1] << 8 | rgba[2] << 16); }
uint16_t Grey(uint8_t a) { return model::FromColor(k565, a | a << 8 | a << 16); }

class PerformerDrawTest : public PerformerZoneTest {
protected:
    int32_t ViewWidth() const override { return 256; }
    int32_t ViewHeight() const override { return 128; }

    void SetUp() override {
        PerformerZoneTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(VXResBuild("aniset resource/ani 100 16 24 c04020 frames=2 ms=100 actions=0,2,4 sound=77@50\n"
                               "aniset resource/ani 205 16 24 3080f0 frames=1 ms=100 actions=0\n"
                               "s16 resource/ani/00300.s16\n"
                               "  record * * 0 1:200 0:400 2:500\n"
                               "end\n",
                               install.string(), &error))
            << error;
        ASSERT_EQ(manager.Init(), VX_OK);
        manager.SetBasePath(Wide(install.string() + "/").c_str());
        for (uint32_t i = 0; i < 3; ++i) {
            work[i] = std::make_unique<VXSurfaceHolder>();
            ASSERT_EQ(work[i]->CreateSurface(0, 64, 64), 0);
            host.work[i] = work[i].get();
        }
        VXClientSetSoundService(&sound);
        VXSetSkillUseHost(&style);
    }
    void TearDown() override {
        VXSetSkillUseHost(nullptr);
        VXClientSetSoundService(nullptr);
        VXClientSetFontManager(nullptr);
        PerformerZoneTest::TearDown();
    }

    template <class T = VXActor> T* Performer(uint32_t id, int32_t x, int32_t y) {
        T* p = Enter<T>(id, x, y);
        p->SetAnimationManager(&manager);
        SetProperty(p, 1042, kAnimation);
        p->SetDirection(3);
        return p;
    }

    // One frame of one performer over a patterned back buffer; the pattern comes back.
    std::vector<uint16_t> Draw(VXPerformer* p, uint32_t ms, int32_t left, int32_t top) {
        clock.Advance(ms);
        p->Step();
        zone->SetViewOrigin(top, left);
        CGfxSurface& back = *backHolder->GetSurface();
        Pattern(back);
        std::vector<uint16_t> before;
        for (int32_t y = 0; y < back.GetHeight(); ++y)
            for (int32_t x = 0; x < back.GetWidth(); ++x) before.push_back(Px(back, x, y));
        p->Update();
        return before;
    }

    // Every back-buffer pixel: the model's blend of the generator's pixel where the figure
    // lies (top-left at screen (sx, sy)), the background elsewhere.
    void ExpectPixels(const std::vector<uint16_t>& before, int32_t sx, int32_t sy, const CGfxImage& figure,
                      const std::function<uint16_t(int32_t fx, int32_t fy, uint16_t source, uint16_t mask, uint16_t d)>& blend) {
        CGfxSurface& back = *backHolder->GetSurface();
        int mismatches = 0;
        for (int32_t y = 0; y < back.GetHeight(); ++y)
            for (int32_t x = 0; x < back.GetWidth(); ++x) {
                const uint16_t d = before[size_t(y) * size_t(back.GetWidth()) + size_t(x)];
                uint16_t want = d;
                const int32_t fx = x - sx, fy = y - sy;
                if (fx >= 0 && fy >= 0 && fx < kW && fy < kH) {
                    const uint8_t* px = figure.Pixel(fx, fy);
                    want = blend(fx, fy, Native(px), Grey(px[3]), d);
                }
                if (Px(back, x, y) != want && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << Px(back, x, y) << " want " << want;
            }
        EXPECT_EQ(mismatches, 0);
    }

    static uint16_t Plain(int32_t, int32_t, uint16_t s, uint16_t m, uint16_t d) {
        return model::AlphaOver(k565, s, d, m, 255);
    }

    VXSimulationAnimationResourceManager manager;
    std::unique_ptr<VXSurfaceHolder> work[3];
    FakeSound sound;
    StyleHost style;
};

} // namespace

// Plain, cut at each view edge, and wholly outside: the figure lands at position - anchor -
// view origin, the anchor being (w / 2, h).
TEST_F(PerformerDrawTest, DrawsTheFrameAtItsAnchorCutAtTheViewEdges) {
    struct Case {
        const char* what;
        int32_t sx, sy; // where the figure's top-left falls on the screen
    };
    const Case cases[] = {
        {"inside", 100, 50},      {"cut left", -5, 50},           {"cut top", 100, -7},
        {"cut right", 253, 50},   {"cut bottom", 100, 118},       {"cut at two edges", 250, 120},
        {"outside right", 256, 50}, {"outside above", 100, -24}, {"outside left", -16, 50},
    };
    VXActor* p = Performer(1, 1000, 284);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Draw(p, 16, 1000 - kW / 2 - c.sx, 284 - kH - c.sy);
        const uint32_t frame = p->GetChannel(0)->GetFrameIndex();
        ExpectPixels(before, c.sx, c.sy, Figure(3, frame), Plain);
    }
}

TEST_F(PerformerDrawTest, LocalActorIsBrightened) {
    host.localActor = 1;
    VXActor* p = Performer(1, 1000, 284);
    const auto before = Draw(p, 16, 1000 - 100, 284 - 100);
    const CGfxImage figure = Figure(3, 0);
    ExpectPixels(before, 100 - kW / 2, 100 - kH, figure, [&](int32_t fx, int32_t fy, uint16_t, uint16_t m, uint16_t d) {
        const uint8_t* px = figure.Pixel(fx, fy);
        auto up = [](uint32_t c) { return std::min<uint32_t>(255, c * 3 / 2); };
        const uint16_t s = model::FromColor(k565, up(px[0]) | up(px[1]) << 8 | up(px[2]) << 16);
        return model::AlphaOver(k565, s, d, m, 255);
    });
    // Another performer is not.
    VXActor* other = Performer(2, 1100, 284);
    const auto again = Draw(other, 16, 1100 - 100, 284 - 100);
    ExpectPixels(again, 100 - kW / 2, 100 - kH, figure, Plain);
}

TEST_F(PerformerDrawTest, OpacityFromTheDrawStyle) {
    VXActor* p = Performer(1, 1000, 284);
    style.opacity = 128;
    const auto before = Draw(p, 16, 900, 200);
    ExpectPixels(before, 100 - kW / 2, 84 - kH, Figure(3, 0),
                 [](int32_t, int32_t, uint16_t s, uint16_t m, uint16_t d) { return model::AlphaOver(k565, s, d, m, 128); });
    // Below 1 nothing is drawn, nor the name.
    style.opacity = 0;
    const auto none = Draw(p, 16, 900, 200);
    ExpectPixels(none, -1000, -1000, Figure(3, 0), Plain);
}

// On a tinted cell the frame is multiplied by 0x808080 before the blend.
TEST_F(PerformerDrawTest, TintedCellMultipliesTheFrame) {
    VXActor* p = Performer(1, 81 * 16 + 8, 42 * 8 + 4);
    const auto before = Draw(p, 16, 81 * 16 - 100, 42 * 8 - 100);
    // The multiply itself is the library's: apply it to the generator's pixels apart.
    const CGfxImage figure = Figure(3, 0);
    VXSurfaceHolder source, tinted;
    ASSERT_EQ(source.CreateSurface(0, kW, kH), 0);
    ASSERT_EQ(tinted.CreateSurface(0, kW, kH), 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) Px(*source.GetSurface(), x, y) = Native(figure.Pixel(x, y));
    CGfxBltFx fx;
    fx[3] = 0x808080;
    ASSERT_EQ(tinted.BltFast(0, 0, &source, nullptr, GFX_BLT_MULTIPLY, &fx), 0);
    const int32_t sx = 100 + 8 - kW / 2, sy = 100 + 4 - kH;
    ExpectPixels(before, sx, sy, figure, [&](int32_t fx2, int32_t fy2, uint16_t s, uint16_t m, uint16_t d) {
        EXPECT_NE(Px(*tinted.GetSurface(), fx2, fy2), s == 0 ? 1 : s) << "the tint changes every coloured pixel";
        return model::AlphaOver(k565, Px(*tinted.GetSurface(), fx2, fy2), d, m, 255);
    });
}

// Under a covering the mask is halved over covered cells only (cells 90-93 x 40-47).
TEST_F(PerformerDrawTest, CoveredPixelsBlendAtHalfTheMask) {
    const int32_t x = 90 * 16 + 4, y = 44 * 8 + 4; // the frame starts 4 pixels left of the covering
    VXActor* p = Performer(1, x, y);
    const auto before = Draw(p, 16, x - 100, y - 100);
    const int32_t sx = 100 - kW / 2, sy = 100 - kH;
    int halved = 0;
    ExpectPixels(before, sx, sy, Figure(3, 0), [&](int32_t fx, int32_t fy, uint16_t s, uint16_t m, uint16_t d) {
        const int32_t mapX = x - kW / 2 + fx, mapY = y - kH + fy;
        const bool covered = mapX >= 90 * 16 && mapX < 94 * 16 && mapY >= 40 * 8 && mapY < 48 * 8;
        if (covered && m) ++halved;
        const uint16_t alpha = covered ? model::Pack(k565, model::Red(k565, m) / 2, model::Green(k565, m) / 2,
                                                     model::Blue(k565, m) / 2)
                                       : m;
        return model::AlphaOver(k565, s, d, alpha, 255);
    });
    EXPECT_GT(halved, 0);
}

TEST_F(PerformerDrawTest, WithoutWorkSurfacesThePlainFrameIsDrawn) {
    host.localActor = 1;
    for (auto& w : host.work) w = nullptr;
    VXActor* p = Performer(1, 81 * 16 + 8, 42 * 8 + 4);
    const auto before = Draw(p, 16, 81 * 16 - 100, 42 * 8 - 100);
    ExpectPixels(before, 100 + 8 - kW / 2, 100 + 4 - kH, Figure(3, 0), Plain);
}

TEST_F(PerformerDrawTest, HitTestsOpaquePixelsAndTheName) {
    VXActor* p = Performer(1, 1000, 284);
    Draw(p, 16, 900, 200);
    const CGfxImage figure = Figure(3, 0);
    const int32_t left = 1000 - kW / 2, top = 284 - kH;
    int checked = 0;
    for (int32_t fy = 0; fy < kH; ++fy)
        for (int32_t fx = 0; fx < kW; ++fx) {
            const uint8_t* px = figure.Pixel(fx, fy);
            const bool opaque = px[3] && Native(px) != 0;
            uint32_t hit = 9;
            ASSERT_EQ(p->HitTest(left + fx, top + fy, &hit), VX_OK);
            EXPECT_EQ(hit, opaque ? 1u : 0u) << fx << "," << fy;
            ++checked;
        }
    uint32_t hit = 9;
    p->HitTest(left - 1, top, &hit);
    EXPECT_EQ(hit, 0u);

    // With a font, the name above the figure is hit as well.
    const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(font)) GTEST_SKIP() << "no DejaVu font";
    fs::create_directories(install / "resource" / "font");
    fs::copy_file(font, install / "resource" / "font" / "00001.fnt");
    VXFontManager fonts;
    ASSERT_EQ(fonts.Init(), VX_OK);
    ASSERT_EQ(fonts.LoadFonts(Wide(install.string()).c_str()), 1);
    VXClientSetFontManager(&fonts);
    VXNPC* named = Performer<VXNPC>(3, 1000, 284);
    named->SetName(u"Miranda");
    Draw(named, 16, 900, 200);
    int32_t nl = 0, nt = 0, nr = 0, nb = 0;
    ASSERT_TRUE(named->GetNameRect(&nl, &nt, &nr, &nb));
    // Centred on the figure's x, ending where the figure's extent (0, -h) puts the head.
    EXPECT_NEAR((nl + nr) / 2, 1000, 1);
    EXPECT_EQ(nb, 284 - kH);
    named->HitTest((nl + nr) / 2, nt + 1, &hit);
    EXPECT_EQ(hit, 1u);
    p->HitTest((nl + nr) / 2, nt + 1, &hit);
    EXPECT_EQ(hit, 0u) << "the name is the named performer's";
    // A non-player character in posture 7 is never hit.
    VXNPC* n = Performer<VXNPC>(2, 1000, 284);
    Draw(n, 16, 900, 200);
    n->HitTest(1000, 284 - kH / 2, &hit);
    EXPECT_EQ(hit, 1u);
    n->SetPosture(7);
    n->HitTest(1000, 284 - kH / 2, &hit);
    EXPECT_EQ(hit, 0u);
    VXClientSetFontManager(nullptr);
}

// The set's sound event at 50 ms of each 200 ms cycle: played once a cycle at a quarter of
// unity, not looping, panned by the cells from the view centre.
TEST_F(PerformerDrawTest, FrameSoundsPlayOncePanned) {
    VXActor* p = Performer(1, 1000, 284);
    const int32_t left = 800, top = 200;
    for (int i = 0; i < 25; ++i) Draw(p, 16, left, top); // 400 ms: two cycles
    ASSERT_EQ(sound.played.size(), 2u);
    for (const auto& s : sound.played) {
        EXPECT_EQ(s.id, 77u);
        EXPECT_EQ(s.volume, 4096u);
        EXPECT_EQ(s.loop, 0u);
        EXPECT_EQ(s.dx, (1000 - 128 - left) >> 4);
        EXPECT_EQ(s.dy, (284 - 64 - top) >> 3);
    }
    EXPECT_EQ(p->GetSoundId(), 77u);
    // The performer stops its sound when it goes.
    objects.Remove(1);
    zone->RemovePlayerId(1);
    delete p;
    ASSERT_EQ(sound.stopped.size(), 1u);
    EXPECT_EQ(sound.stopped[0], 2u);
}

TEST_F(PerformerDrawTest, MissingActionsFallBackToTheirSubstitutes) {
    VXActor* p = Performer(1, 1000, 284);
    std::shared_ptr<VXLoadedAnimation> stand, attack;
    ASSERT_EQ(manager.GetAnimation(kAnimation, 0, 3, 0, &stand), VX_OK);
    ASSERT_EQ(manager.GetAnimation(kAnimation, 4, 3, 0, &attack), VX_OK);
    struct Case {
        int32_t action;
        VXResult result;
        const std::shared_ptr<VXLoadedAnimation>* bound;
    };
    std::shared_ptr<VXLoadedAnimation> walk;
    ASSERT_EQ(manager.GetAnimation(kAnimation, 2, 3, 0, &walk), VX_OK);
    const std::shared_ptr<VXLoadedAnimation> none;
    const Case cases[] = {
        {1, VX_OK, &stand}, {2, VX_OK, &walk}, {3, VX_OK, &stand},   {14, VX_OK, &stand},  {5, VX_OK, &attack},
        {8, VX_OK, &attack}, {11, VX_OK, &attack}, {12, VX_E_FILE, &none}, {13, VX_E_FILE, &none}, {0, VX_OK, &stand},
    };
    for (const Case& c : cases) {
        p->Words()[VXInfo::kAction] = uint32_t(c.action);
        EXPECT_EQ(p->RefreshAnimation(), c.result) << c.action;
        EXPECT_EQ(p->GetChannel(0)->GetAnimation(), *c.bound) << c.action;
    }
    // The draw offset is the frame channel's extent, (0, -h).
    int32_t x = 0, y = 0;
    p->GetDrawPosition(&x, &y);
    EXPECT_EQ(y, 284 - kH);
}

TEST_F(PerformerDrawTest, UnchangedStateIsNotBoundAgain) {
    VXActor* p = Performer(1, 1000, 284);
    Draw(p, 16, 900, 200);
    Draw(p, 60, 900, 200);
    VXSimulationAnimation* channel = p->GetChannel(0);
    const uint32_t time = channel->GetTimeInCycle();
    ASSERT_GT(time, 0u);
    EXPECT_EQ(p->RefreshAnimation(), VX_OK);
    EXPECT_EQ(channel->GetTimeInCycle(), time);
    p->SetDirection(4);
    EXPECT_EQ(p->RefreshAnimation(), VX_OK);
    EXPECT_EQ(channel->GetTimeInCycle(), 0u);
}

namespace {

// Equipment: slot 1 holds 5, slot 0 holds nothing, slot 2 does not exist.
class Equipped : public VXActor {
public:
    VXResult GetEquipSlot(uint32_t slot, uint32_t* value) override {
        if (slot > 1) return VX_E_RANGE;
        *value = slot == 1 ? 5 : 0;
        return VX_OK;
    }
};

} // namespace

TEST_F(PerformerDrawTest, CompositePartsSkipEmptyAndMissingSlots) {
    Equipped* p = Performer<Equipped>(1, 1000, 284);
    SetProperty(p, 1042, 0);
    SetProperty(p, 1035, 300);
    p->SetAction(0);
    ASSERT_EQ(p->RefreshAnimation(), VX_OK);
    EXPECT_TRUE(p->IsComposite());
    std::shared_ptr<VXLoadedAnimation> part;
    ASSERT_EQ(manager.GetAnimation(205, 0, 3, 0, &part), VX_OK);
    EXPECT_EQ(p->GetChannel(0)->GetAnimation(), part);
    for (uint32_t i = 1; i < VXPerformer::kChannels; ++i) EXPECT_FALSE(p->GetChannel(i)->IsBound()) << i;
    // Drawn in the part's colour.
    const auto before = Draw(p, 16, 900, 200);
    const std::vector<uint8_t> png = VXResDrawFigure(kW, kH, 0x3080F0, 3, 0);
    CGfxImage figure;
    ASSERT_EQ(DecodePngImage(png.data(), png.size(), figure), 0);
    ExpectPixels(before, 100 - kW / 2, 84 - kH, figure, Plain);
}

// Queued actions play their repeats of the frame channel's cycle, then the queue empties
// and the idle action returns.
TEST_F(PerformerDrawTest, QueuedActionsPlayTheirRepeats) {
    VXActor* p = Performer(1, 1000, 284);
    p->AddPendingAction(4, 2, 2);
    p->AddPendingAction(4, 2, 1); // the same action again plays again
    p->AddPendingAction(0, 1, 1);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int i = 0; i < 60; ++i) {
        Draw(p, 20, 900, 200);
        int32_t action = -1, direction = -1;
        p->GetAction(&action);
        p->GetDirection(&direction);
        if (seen.empty() || seen.back() != std::make_pair(action, direction)) seen.push_back({action, direction});
        if (i == 20) {
            EXPECT_EQ(p->GetPendingActionCursor(), 1u) << "two 200 ms cycles: the second entry";
        }
        if (i == 30) {
            EXPECT_EQ(p->GetPendingActionCursor(), 2u) << "one more: the third";
        }
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {{4, 2}, {0, 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(p->GetPendingActionCount(), 0u);
}

// The cache lets go of what channels play: a performer draws on through a purge and through
// eviction by other loads.
TEST_F(PerformerDrawTest, DrawsOnThroughPurgeAndEviction) {
    VXActor* p = Performer(1, 1000, 284);
    Draw(p, 16, 900, 200);
    manager.Purge();
    manager.ReleaseAll();
    auto before = Draw(p, 16, 900, 200);
    ExpectPixels(before, 92, 60, Figure(3, p->GetChannel(0)->GetFrameIndex()), Plain);
    // Fill the cache past its limit with the other directions and actions.
    for (int i = 0; i < 5; ++i) manager.Purge(); // limit 16
    std::shared_ptr<VXLoadedAnimation> other;
    for (int32_t action : {0, 2, 4})
        for (int32_t direction = 0; direction < 8; ++direction)
            ASSERT_EQ(manager.GetAnimation(kAnimation, action, direction, 0, &other), VX_OK);
    EXPECT_EQ(manager.GetAnimationCount(), 16u);
    before = Draw(p, 16, 900, 200);
    ExpectPixels(before, 92, 60, Figure(3, p->GetChannel(0)->GetFrameIndex()), Plain);
    // A new direction loads again after eviction.
    p->SetDirection(5);
    before = Draw(p, 16, 900, 200);
    ExpectPixels(before, 92, 60, Figure(5, p->GetChannel(0)->GetFrameIndex()), Plain);
}

// SHOWGAMEGRID: the cells nearer than the reach (|dx| + |dy| < reach) are filled green at
// opacity 128 (here without a frame: the animation is missing).
TEST_F(PerformerDrawTest, GameGridFillsTheCellsWithinReach) {
    host.grid = true;
    VXActor* p = Performer(1, 1000, 284);
    SetProperty(p, 1042, 999);
    p->Words()[VXInfo::kReach] = 2;
    const int32_t left = 900, top = 200;
    const auto before = Draw(p, 16, left, top);
    CGfxSurface& back = *backHolder->GetSurface();
    const int32_t cx = 1000 >> 4, cy = 284 >> 3;
    int filled = 0, mismatches = 0;
    for (int32_t y = 0; y < back.GetHeight(); ++y)
        for (int32_t x = 0; x < back.GetWidth(); ++x) {
            const int32_t dx = std::abs(((x + left) >> 4) - cx), dy = std::abs(((y + top) >> 3) - cy);
            const uint16_t d = before[size_t(y) * size_t(back.GetWidth()) + size_t(x)];
            const bool inReach = dx + dy < 2;
            filled += inReach;
            const uint16_t want = inReach ? model::Over(k565, model::FromColor(k565, 0x00FF00), d, 128) : d;
            if (Px(back, x, y) != want) ++mismatches;
        }
    EXPECT_EQ(filled, 5 * 16 * 8);
    EXPECT_EQ(mismatches, 0);
}

// Colour modes 1-3 pass the library's overlay (flag 64, value 1) and hue (flag 256, value 2)
// effects over the frame before the blend; the effects themselves are the library's.
TEST_F(PerformerDrawTest, ColourModesApplyTheLibraryEffects) {
    VXActor* p = Performer(1, 1000, 284);
    const CGfxImage figure = Figure(3, 0);
    VXSurfaceHolder source;
    ASSERT_EQ(source.CreateSurface(0, kW, kH), 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) Px(*source.GetSurface(), x, y) = Native(figure.Pixel(x, y));
    const uint32_t flags[4] = {0, GFX_BLT_OVERLAY, GFX_BLT_HUE, GFX_BLT_OVERLAY | GFX_BLT_HUE};
    const uint32_t value = 90; // a colour for the overlay, degrees for the hue
    for (uint32_t mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        VXSurfaceHolder effect;
        ASSERT_EQ(effect.CreateSurface(0, kW, kH), 0);
        CGfxBltFx fx;
        fx[3] = value;
        fx[2] = value;
        ASSERT_EQ(effect.BltFast(0, 0, &source, nullptr, flags[mode], &fx), 0);
        style.mode = mode;
        style.value = value;
        p->SetDirection(3);
        // The same frame each time: a whole cycle between draws.
        const auto before = Draw(p, mode == 1 ? 16 : 200, 900, 200);
        ASSERT_EQ(p->GetChannel(0)->GetFrameIndex(), 0u);
        int changed = 0;
        ExpectPixels(before, 92, 60, figure, [&](int32_t fx2, int32_t fy2, uint16_t s, uint16_t m, uint16_t d) {
            const uint16_t e = Px(*effect.GetSurface(), fx2, fy2);
            changed += m && e != s;
            return model::AlphaOver(k565, e, d, m, 255);
        });
        EXPECT_GT(changed, 0);
    }
}
