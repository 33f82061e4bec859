/*
 * Tests buttons, labels and marquees against the kit's fake manager, services and clock, checking
 * both their state and the pixels they draw. A control gets its manager, surface and rect first,
 * then its pictures or text, and only then is it sent events, scrolled or drawn. Side effects such
 * as sounds, tips and run scripts are read back from the shared services object, which also
 * supplies the pointer position used for hovering. Rects include their right and bottom edges, so
 * {10, 10, 29, 21} is 20 x 12. The golden tests compare one finished surface after several
 * controls have drawn on it.
 */
#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXMarQueeControl.h"

#include "tests/ui/ControlTestKit.h"

#include <climits>
#include <vector>

using uitest::ControlTest;

namespace {

class Button : public ControlTest {
protected:
    // The rect and the cleared autoResize come before the picture id, so the control keeps the
    // size passed in. The golden buttons need this: their rects are 80 x 20 while picture 90001 is
    // 20 x 12.
    void Prepare(VXAniButtonControl& b, VXUIRect rect) {
        b.manager = FakeManager();
        b.surface = target.get();
        b.textColour = 0xFFFFFF;
        b.autoResize = 0;
        b.SetRect(rect);
        b.SetAnimationId(90001);
    }
};

} // namespace

// One button runs through the whole table, so each row starts from the state the row before it
// left; rows can't be reordered freely. The second press, for example, works from state 0 because
// the move to (100, 100) has just released the first.
TEST_F(Button, InputTable) {
    VXAniButtonControl b;
    Prepare(b, {10, 10, 29, 21});
    ASSERT_EQ(b.SetExtraAnimation1(90002), VX_OK);
    b.Draw(); // frames made: the alpha plane decides the hits
    struct Case {
        uint32_t code;
        int32_t x, y;
        uint32_t key;
        uint8_t active;
        int taken;
        uint16_t state;
    } cases[] = {
        {VX_INPUT_POINTER_DOWN, 15, 15, 0, 0, 1, 1},
        {VX_INPUT_POINTER_MOVE, 15, 16, 0, 0, 1, 1},
        {VX_INPUT_POINTER_MOVE, 100, 100, 0, 0, 0, 0}, // leaving releases
        {VX_INPUT_POINTER_DOWN, 15, 15, 0, 0, 1, 1},
        {VX_INPUT_POINTER_UP, 15, 15, 0, 0, 1, 0},
        {VX_INPUT_POINTER_DOWN, 10, 10, 0, 0, 0, 0},   // the border is outside
        {VX_INPUT_KEY_DOWN, 0, 0, 'a', 0, 0, 0},       // keys only while active
        {VX_INPUT_KEY_UP, 0, 0, 13, 0, 0, 0},
    };
    for (const Case& c : cases) {
        b.active = c.active;
        VXUserEvent e(c.code, c.x, c.y, c.key);
        EXPECT_EQ(b.HandleMessage(&e), c.taken) << std::hex << c.code << " " << c.x;
        EXPECT_EQ(b.state, c.state) << std::hex << c.code << " " << c.x;
    }
    // The same press at (15, 15) was taken in the table, so the cleared enabled flag alone
    // accounts for the refusal here.
    b.flags &= ~VX_UI_ENABLED;
    VXUserEvent down(VX_INPUT_POINTER_DOWN, 15, 15, 0);
    EXPECT_EQ(b.HandleMessage(&down), 0);
}

TEST_F(Button, APressBeforeAnyDrawClicksAtOnce) {
    // Deferred: the pressed picture (with its sound 301) is not loaded until drawn.
    VXAniButtonControl b;
    // Set before any picture id is given, because the choice between loading now and loading later
    // is made when the id arrives. The assertion on loaded confirms that PlayPress starts with an
    // unloaded player and still has to produce the sound.
    b.deferredLoad = 1;
    Prepare(b, {10, 10, 29, 21});
    ASSERT_EQ(b.SetExtraAnimation1(90004), VX_OK);
    ASSERT_EQ(b.pressedPlayer->loaded, 0u);
    b.PlayPress();
    EXPECT_EQ(services.sounds, (std::vector<uint32_t>{301}));
}

// Alignments below 3 may be replaced, but once 3 is set a later call is ignored: 2 becomes 3, and
// the following 0 leaves 3.
TEST_F(Button, CaptionAlignmentIsFinalFromThree) {
    VXAniButtonControl b;
    b.SetCaptionAlign(2);
    EXPECT_EQ(b.captionAlign, 2);
    b.SetCaptionAlign(3);
    b.SetCaptionAlign(0);
    EXPECT_EQ(b.captionAlign, 3);
    // Before any text is set the result is null, not an empty string, so callers have to check it.
    EXPECT_EQ(b.GetText(), nullptr);
    b.SetText(u"cap");
    EXPECT_EQ(std::u16string(b.caption.GetBuffer()), u"cap");
}

TEST_F(Button, FailedPicturesAreNotRetried) {
    VXAniButtonControl b;
    Prepare(b, {10, 10, 29, 21});
    EXPECT_EQ(b.SetExtraAnimation1(424242), VX_E_FILE);
    EXPECT_EQ(b.pressedPlayer, nullptr);
    // Assigning the id directly loads nothing; the failure shows up in Draw, once the pointer at
    // (15, 15) lies inside the rect.
    b.hoverId = 434343;
    services.pointerX = 15;
    services.pointerY = 15;
    b.Draw();
    EXPECT_EQ(b.hoverFailed, 1);
    b.hoverFailed = 1;
    b.Draw(); // no load attempt, the base shows
    EXPECT_EQ(b.hoverPlayer, nullptr);
}

TEST_F(Button, Goldens) {
    Clear();
    const struct {
        int16_t align;
        VXUIRect rect;
        uint16_t state;
        bool enabled;
        bool hover;
    } buttons[] = {
        {0, {10, 10, 89, 29}, 0, true, false},
        {1, {10, 40, 89, 59}, 0, true, false},
        {2, {10, 70, 89, 89}, 0, true, false},
        {1, {10, 100, 89, 119}, 1, true, false},  // pressed
        {1, {10, 130, 89, 149}, 0, false, false}, // grey
        {1, {10, 160, 89, 179}, 0, true, true},   // hovered
    };
    std::vector<std::unique_ptr<VXAniButtonControl>> all;
    for (const auto& spec : buttons) {
        auto b = std::make_unique<VXAniButtonControl>();
        Prepare(*b, spec.rect);
        b->SetExtraAnimation1(90002);
        b->hoverId = 90003;
        b->SetCaptionAlign(spec.align);
        b->SetCaption(u"Go");
        b->state = spec.state;
        if (!spec.enabled)
            b->flags &= ~VX_UI_ENABLED;
        // Draw takes the hover state from the services' pointer, so it must be placed before each
        // button draws. (-1, -1) lies outside all six rects.
        services.pointerX = spec.hover ? spec.rect.left + 5 : -1;
        services.pointerY = spec.hover ? spec.rect.top + 5 : -1;
        b->Draw();
        all.push_back(std::move(b));
    }
    ExpectGolden("button_states", {0, 0, 100, 190});
}

namespace {

class Label : public ControlTest {
protected:
    // Alignment 0 is the mode in which SetText builds the paged richText box; the golden test uses
    // 1 for centred and 2 for right-aligned text. It has to be chosen before the text is set.
    void Prepare(VXLabelControl& l, VXUIRect rect, uint32_t alignment) {
        l.manager = FakeManager();
        l.surface = target.get();
        l.textColour = 0x80FFFF;
        l.SetRect(rect);
        l.SetAlignment(alignment);
    }
};

} // namespace

// The operands are 32 bits wide but the results need 64: 100000 * 100000 is 10000000000, and
// INT_MIN / -1 is 2147483648, one more than INT_MAX. Division drops the fraction, so 7 / 2 shows
// 3.
TEST_F(Label, BindingModesComputeIn64Bits) {
    struct Case {
        uint32_t mode;
        int32_t value, operand;
        int64_t shown;
    } cases[] = {
        {VX_LABEL_BIND_ADD, INT_MAX, 1, int64_t(INT_MAX) + 1},
        {VX_LABEL_BIND_SUBTRACT, INT_MIN, 1, int64_t(INT_MIN) - 1},
        {VX_LABEL_BIND_MULTIPLY, 100000, 100000, 10000000000LL},
        {VX_LABEL_BIND_DIVIDE, INT_MIN, -1, 2147483648LL},
        {VX_LABEL_BIND_DIVIDE, 77, 0, 77}, // operand 0 shows the value
        {VX_LABEL_BIND_DIVIDE, 7, 2, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VXLabelControl::Compute(c.mode, c.value, c.operand), c.shown);
}

TEST_F(Label, RichTextPagesKeepTheirPlace) {
    VXLabelControl l;
    // Rows 10 to 15 give a height of 6, less than the 13 of one line. The page grows to 13 instead
    // of holding no line, so three lines make three pages.
    Prepare(l, {10, 10, 109, 15}, 0); // smaller than one line: one line a page
    l.SetText(u"one\rtwo\rthree");
    ASSERT_NE(l.richText, nullptr);
    EXPECT_EQ(l.richText->pageHeight, 13);
    EXPECT_EQ(l.richText->pageCount, 3);
    l.ScrollDown();
    l.ScrollDown();
    EXPECT_EQ(l.richText->currentPage, 2);
    l.SetText(u"one\rtwo\rthree"); // same text: same page
    EXPECT_EQ(l.richText->currentPage, 2);
    l.SetText(u"just one");
    EXPECT_EQ(l.richText->currentPage, 0);
    // With a single page, scrolling in either direction must not leave page 0.
    l.ScrollToEnd();
    l.ScrollUp();
    l.ScrollToTop();
    EXPECT_EQ(l.richText->currentPage, 0);
    // Moving the label has to carry the box and its laid-out lines along: left goes from 10 to 15,
    // and the first line's top from 10 to 16.
    l.Offset(5, 6);
    EXPECT_EQ(l.richText->left, 15);
    EXPECT_EQ(l.richText->lines[0].top, 16);
}

TEST_F(Label, AlignmentIsFinalFromThree) {
    VXLabelControl l;
    l.SetAlignment(3);
    l.SetAlignment(1);
    EXPECT_EQ(l.alignment, 3u);
}

TEST_F(Label, HotLinkRecordIsPostedByThePenWithoutATip) {
    VXLabelControl l;
    Prepare(l, {10, 10, 109, 40}, 1);
    l.script.reset(VXUICompilePageScript(u"SendEvt(1,4321,hot)"));
    ASSERT_NE(l.script, nullptr);
    VXUserEvent on(VX_INPUT_POINTER_MOVE, 50, 20, 0), off(VX_INPUT_POINTER_MOVE, 200, 20, 0),
        up(VX_INPUT_POINTER_UP, 50, 20, 0);
    // The pause is measured from the last move, not from the last run. The third step comes 1500
    // after the first run but only 1000 after the previous move, so nothing runs; a gap of 1001 is
    // the first long enough.
    struct Step {
        uint32_t advance;
        VXUserEvent* event;
        size_t scripts; // hot-link records run so far
    } steps[] = {
        {0, &on, 1},    {500, &on, 1},  // the pen keeps moving: once
        {1000, &on, 1},                 // each move renews the pause
        {1001, &on, 2}, {0, &off, 2}, {0, &up, 2},
    };
    for (const Step& s : steps) {
        clock.Advance(s.advance);
        l.HandleMessage(s.event);
        EXPECT_EQ(services.scripts.size(), s.scripts);
    }
    EXPECT_EQ(services.scripts[0], l.script.get());
    EXPECT_TRUE(services.tips.empty());
    // With a tip text the pen shows the tip instead.
    l.hintText = u"tip";
    // 5000 is well past the pause, so this move would run the script again if there were no tip.
    // The count staying at 2 shows that the tip takes its place.
    clock.Advance(5000);
    l.HandleMessage(&on);
    EXPECT_EQ(services.scripts.size(), 2u);
    EXPECT_EQ(services.tips.size(), 1u);
}

TEST_F(Label, Goldens) {
    Clear();
    VXLabelControl rich, centred, right;
    Prepare(rich, {10, 10, 109, 40}, 0);
    rich.SetText(u"Rich <C=0x00ff8000,T=\"orange\"> text\rsecond line\rthird line");
    Prepare(centred, {10, 60, 109, 80}, 1);
    centred.SetText(u"centred words");
    Prepare(right, {10, 90, 109, 130}, 2);
    right.SetText(u"right aligned lines wrap here");
    for (VXLabelControl* l : {&rich, &centred, &right})
        l->Draw();
    // The same label is drawn a second time, scrolled and moved 110 to the right, so both views
    // stand side by side in one image.
    rich.ScrollDown();
    rich.Offset(110, 0);
    rich.Draw();
    ExpectGolden("label_modes", {0, 0, 230, 140});
}

// A pixel is worth 128 units of speed, and what is left over is carried in remainder. From 0, a
// speed of 200 moves one pixel and keeps 72.
TEST_F(ControlTest, MarqueeScrollsBySubPixels) {
    VXMarQueeControl m;
    m.manager = FakeManager();
    m.surface = target.get();
    m.autoResize = 0;
    m.SetRect({20, 20, 49, 29});
    m.SetAnimationId(90012);
    m.speed = 200;
    m.Advance();
    EXPECT_EQ(m.offset, 1);
    EXPECT_EQ(m.remainder, 72);

    // A pixel moves only while the remainder is beyond 128 in either direction. For -300 that is
    // two steps, -172 and then -44, giving offset -2. In the fourth row the offset goes from 29 to
    // 31 and wraps by 30 to 1.
    struct Case {
        int32_t speed, remainder, offset, wantRemainder, wantOffset;
    } cases[] = {
        {128, 0, 0, 128, 0},      // up to 128 stays
        {1, 128, 0, 1, 1},        // 129 moves a pixel
        {-300, 0, 0, -44, -2},    // backwards the same
        {300, 0, 29, 44, 1},      // wraps by the picture's width (30)
        {-300, 0, -29, -44, -1},
    };
    for (const Case& c : cases) {
        m.speed = c.speed;
        m.remainder = c.remainder;
        m.offset = c.offset;
        m.Advance();
        EXPECT_EQ(m.remainder, c.wantRemainder) << c.speed;
        EXPECT_EQ(m.offset, c.wantOffset) << c.speed;
    }

    Clear();
    // The last row left a remainder of -44, too small to move a pixel, so at speed 0 the offsets
    // 10 and -10 set by hand are the ones drawn.
    m.speed = 0;
    m.offset = 10;
    m.Draw();
    m.Offset(0, 20);
    m.offset = -10;
    m.Draw();
    VXMarQueeControl text;
    text.manager = FakeManager();
    text.surface = target.get();
    text.mode = 1;
    text.speed = 3;
    text.textColour = 0xFFFFFF;
    text.SetRect({20, 60, 80, 80});
    text.SetText(u"news");
    // In this mode the text control itself travels, by its speed on each draw: 20 + 3 + 3 = 26.
    text.Draw();
    text.Draw();
    EXPECT_EQ(text.left, 26);
    ExpectGolden("marquee", {0, 0, 100, 90});
}
