/*
 * Checks the tip box: the size of the frame it puts round its text, the frame's drawing from
 * separate pieces, and its hiding after a set time. The fixture builds small one-colour pieces and
 * gives the tip plain pointers to them, to the surface and to an owner whose tipShown flag the tip
 * resets when it hides.
 */
#include "ui/controls/VXTipBox.h"

#include "resources/VXSurfaceHolder.h"
#include "tests/ui/ControlTestKit.h"

#include <memory>

using uitest::ControlTest;

namespace {

class Tip : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Corners 8 x 8 in four colours, edges 4 pixels thick; piece 15 (the right edge) is
        // missing and leaves its side open.
        const struct {
            uint32_t piece;
            int32_t w, h;
            uint32_t colour;
        } kinds[] = {
            {0, 8, 8, 0x0000FF}, {1, 8, 8, 0x00FF00}, {2, 8, 8, 0xFF0000}, {3, 8, 8, 0xFFFFFF},
            {4, 6, 4, 0x00FFFF}, {6, 6, 4, 0xFF00FF}, {7, 4, 6, 0xFFFF00},
        };
        // A piece is a picture and an alpha surface of the same size. SetPiece takes both by move,
        // so each round makes new holders.
        for (const auto& k : kinds) {
            auto picture = std::make_unique<VXSurfaceHolder>();
            auto alpha = std::make_unique<VXSurfaceHolder>();
            ASSERT_EQ(picture->CreateSurface(0, k.w, k.h), 0);
            ASSERT_EQ(alpha->CreateSurface(0, k.w, k.h), 0);
            VXRect r{0, 0, k.w, k.h};
            picture->FillRect(&r, k.colour, 0, 0);
            alpha->FillRect(&r, 0xFFFFFF, 0, 0);
            pieces.SetPiece(k.piece, std::move(picture), std::move(alpha));
        }
        tip.surface = target.get();
        tip.owner = &owner;
        tip.pieces = &pieces;
        tip.left = 20;
        tip.top = 20;
    }
    // Declared before the tip, which points to it, so it is destroyed after the tip.
    VXTipFramePieces pieces;
    VXTipBox tip;
    VXUIObject owner;
};

} // namespace

TEST_F(Tip, ShortTextGetsTheSmallestFrame) {
    tip.SetText(u"Hi");
    // The text is 12 pixels wide; with the 28 of border that makes 40, so the minimum of 64
    // applies.
    EXPECT_EQ(tip.FrameWidth(), 64);
    EXPECT_EQ(tip.FrameHeight(), 64);
    Clear(0x808080);
    tip.Draw();
    ExpectGolden("tip_64x64", {0, 0, 100, 100});
}

TEST_F(Tip, LongTextWrapsAt240) {
    // Far above 240, to show that the limit holds against a larger setting. The text would take
    // 454 pixels on one line.
    tip.maxWidth = 1000;
    tip.SetText(u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    EXPECT_LE(tip.GetBox()->contentWidth, 240);
    EXPECT_GT(tip.GetBox()->GetLineCount(), 0u);
    // 12 is the height of one font line, so more than that proves a second line.
    EXPECT_GT(tip.GetBox()->contentHeight, 12);
    EXPECT_EQ(tip.FrameWidth(), tip.GetBox()->contentWidth + 28);
}

TEST_F(Tip, HidesAfterItsDurationUnlessShownAtIsZero) {
    tip.SetText(u"Hi");
    owner.tipShown = 1;
    tip.Draw();
    clock.Advance(100000);
    tip.Draw();
    EXPECT_EQ(tip.visible, 1u); // shown-at 0: stays until its owner hides it
    // The clock has advanced by now, so this is a real start time and not the special 0. The tip
    // stays at 8000 ms and goes at 8001.
    tip.shownTick = clock.TickCount();
    clock.Advance(8000);
    tip.Draw();
    EXPECT_EQ(tip.visible, 1u);
    clock.Advance(1);
    tip.Draw();
    EXPECT_EQ(tip.visible, 0u);
    EXPECT_EQ(owner.tipShown, 0);
}

TEST_F(Tip, NoPiecesStillGivesAFrame) {
    VXTipBox bare;
    bare.surface = target.get();
    bare.SetText(u"x");
    EXPECT_EQ(bare.FrameWidth(), 64);
}
