// The manager's tip box: frame pieces of its own from the host's effect animations, placed by
// the hint rules, drawn after the page and hidden after its time.
#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIFakeHost.h"

#include "resources/VXScaCtrl.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXTipBox.h"

#include <filesystem>
#include <fstream>

namespace {

// Remembers which animations were asked for and has none.
class CountingSource : public VXAnimationSource {
public:
    VXResult GetAnimation(uint32_t id, VXResourceAnimation** animation, int32_t) override {
        ids.push_back(id);
        *animation = nullptr;
        return VX_E_NOT_FOUND;
    }
    VXSurfaceHolder* CreateSurfaceHolderFromMemory(const void*, uint32_t, uint32_t) override { return nullptr; }
    std::vector<uint32_t> ids;
};

class EffectHost : public UIFakeHost {
public:
    using UIFakeHost::UIFakeHost;
    VXAnimationSource* GetEffectAnimations() override { return effects; }
    VXAnimationSource* effects = nullptr;
};

class ManagerTip : public uitest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // One folder a test: CTest runs the tests as parallel processes.
        root = std::filesystem::path(VX_BINARY_DIR) / "ui_manager_test" /
               (std::string("ManagerTip.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "resource" / "ui");
        std::ofstream(root / "resource" / "ui" / "00001.s02", std::ios::binary)
            << "Page:1;320X240;\"P\"\n"
               "\tAnimation:35;120,150,60,30;Attr:3;\n"
               "\t.HitTitle:Hello there\n";
        ASSERT_EQ(ui.Init(), VX_OK);
        ui.surface = target.get();
        std::string narrow = root.string();
        ui.LoadWordFilter(uitest::Widen(narrow).c_str());
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
    }
    void SetPieces() {
        // Corners 8 x 8, edges 4 thick, each a colour of its own.
        const struct {
            uint32_t piece;
            int32_t w, h;
            uint32_t colour;
        } kinds[] = {
            {0, 8, 8, 0x0000FF}, {1, 8, 8, 0x00FF00}, {2, 8, 8, 0xFF0000}, {3, 8, 8, 0xFFFFFF},
            {4, 6, 4, 0x00FFFF}, {5, 4, 6, 0x8080FF}, {6, 6, 4, 0xFF00FF}, {7, 4, 6, 0xFFFF00},
        };
        for (const auto& k : kinds) {
            auto picture = std::make_unique<VXSurfaceHolder>();
            auto alpha = std::make_unique<VXSurfaceHolder>();
            ASSERT_EQ(picture->CreateSurface(0, k.w, k.h), 0);
            ASSERT_EQ(alpha->CreateSurface(0, k.w, k.h), 0);
            VXRect r{0, 0, k.w, k.h};
            picture->FillRect(&r, k.colour, 0, 0);
            alpha->FillRect(&r, 0xFFFFFF, 0, 0);
            ui.tipPieces->SetPiece(k.piece, std::move(picture), std::move(alpha));
        }
    }
    EffectHost host{clock};
    VXUIScopedHost scopedHost{host};
    VXUIManager ui;
    std::filesystem::path root;
};

} // namespace

TEST_F(ManagerTip, HintShownAboveItsControl) {
    SetPieces();
    VXUIObject* control = ui.FindControl(35);
    ASSERT_NE(control, nullptr);
    ui.ShowHint(control);
    ASSERT_TRUE(ui.tipVisible);
    ASSERT_NE(ui.tipBox, nullptr);
    // Centred over the control, the frame's bottom one row above the control's top.
    int32_t w = ui.tipBox->FrameWidth();
    EXPECT_EQ(ui.tipBox->FrameHeight(), 64);
    EXPECT_EQ(w, 64 + 28); // "Hello there" is 64 wide in the fake font
    EXPECT_EQ(ui.tipBox->left, (120 + 179 - w) / 2);
    EXPECT_EQ(ui.tipBox->top, 150 - 64 - 1);
    Clear(0x303030);
    VXRect where{120, 150, 180, 180}; // the control has no picture: mark where it is
    target->FillRect(&where, 0x707070, 0, 0);
    ui.Update();
    ExpectGolden("manager_hint");
}

TEST_F(ManagerTip, TipHidesAfterItsTime) {
    SetPieces();
    ui.ShowHint(ui.FindControl(35));
    clock.Advance(VX_TIP_DURATION);
    ui.Update();
    EXPECT_TRUE(ui.tipVisible);
    clock.Advance(1);
    Clear(0x303030);
    ui.Update();
    EXPECT_FALSE(ui.tipVisible);
    EXPECT_EQ(Pixel(ui.tipBox->left, ui.tipBox->top), Pixel(0, 0)); // nothing drawn
    // A page change hides it too.
    ui.ShowHint(ui.FindControl(35));
    ASSERT_TRUE(ui.tipVisible);
    ui.LoadPage(VX_UI_RELOAD_PAGE);
    EXPECT_FALSE(ui.tipVisible);
    EXPECT_EQ(ui.tipBox->visible, 0u);
}

TEST_F(ManagerTip, PiecesComeFromTheHostsEffectAnimationsOnce) {
    // No effect animations yet: the tip has an empty frame and asks again next time.
    ui.ShowHint(ui.FindControl(35));
    CountingSource effects;
    host.effects = &effects;
    ui.ShowHint(ui.FindControl(35));
    EXPECT_EQ(effects.ids, (std::vector<uint32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    ui.ShowHint(ui.FindControl(35));
    EXPECT_EQ(effects.ids.size(), 10u);
}

TEST_F(ManagerTip, TipCommandBesideItsAnchor) {
    SetPieces();
    auto* list = new VXMsgParamList(2);
    list->At(0)->SetString(u"Hi");
    list->At(1)->SetInteger(35);
    VXEvent event(VX_EVENT_CLIENT, VX_UI_CMD_SHOW_TIP, list);
    int handled = 0;
    ui.HandleCommand(&event, &handled);
    ASSERT_TRUE(ui.tipVisible);
    // Right of the anchor while it fits, else left of it.
    EXPECT_EQ(ui.tipBox->FrameWidth(), 64);
    EXPECT_EQ(ui.tipBox->left, 179 + 1);
    EXPECT_EQ(ui.tipBox->top, 150);
    EXPECT_EQ(ui.hintControl, ui.FindControl(35));
    ui.FindControl(35)->SetRect({260, 150, 300, 179});
    ui.HandleCommand(&event, &handled);
    EXPECT_EQ(ui.tipBox->left, 260 - 64 - 1);
}
