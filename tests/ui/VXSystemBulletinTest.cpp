/*
 * Checks how the bulletin control turns marked-up text into placed character cells, keeps the
 * latest three messages and clears them by age. A test starts from a fresh 120-pixel-wide control
 * bound to the fixture's surface, adds texts, then reads the cells back or compares the drawing
 * with a golden picture. Line breaks are recovered from the cells' y values. Time comes from a
 * fake clock that the tests advance by hand, and the effect of age shows after a Draw.
 */
#include "ui/VXUIControlCalls.h"
#include "ui/controls/VXSystemBulletin.h"

#include "tests/ui/ControlTestKit.h"

#include <string>
#include <vector>

using uitest::ControlTest;

namespace {

// The fake font: 6 pixels a character, a blank 4, "W" 12; 12 high (font 2: 16).
class SystemBulletin : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_EQ(b.Init(), VX_OK);
        b.manager = FakeManager();
        b.surface = target.get();
        b.autoResize = 0;
        b.textColour = 0xFFFFFF;
        // width = right - left = 120: a line closes once it holds 104 pixels.
        b.SetRect({10, 10, 130, 200});
    }
    // The text of each line of a message.
    static std::vector<std::u16string> Lines(const VXBulletinMessage* m) {
        // Relies on the cells standing in reading order with one y to a line, so a change of y
        // opens the next string. Starting from INT32_MIN makes the first cell open one too, even
        // at y 0, which gives out.back() a string to append to.
        std::vector<std::u16string> out;
        int32_t y = INT32_MIN;
        for (const VXBulletinCell& c : m->cells) {
            if (c.y != y) {
                out.emplace_back();
                y = c.y;
            }
            out.back().push_back(c.character);
        }
        return out;
    }
    VXSystemBulletin b;
};

} // namespace

TEST_F(SystemBulletin, WrapsAtTheLastSpaceAndBreaksLongWords) {
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<std::u16string> lines;
    } cases[] = {
        // "dddd" takes the line past 104: it closes before the last space.
        {"wrap at a space", u"aaaa bbbb cccc dddd eeee", {u"aaaa bbbb cccc", u" dddd eeee"}},
        {"long word", u"abcdefghijklmnopqrstuvwxyz", {u"abcdefghijklmnopqr", u"stuvwxyz"}},
        {"short", u"hello", {u"hello"}},
        {"only the first line", u"first\nsecond", {u"first"}},
        {"escaped line end", u"first\\nsecond", {u"first"}},
        {"markup runs", u"<C=0x00ff0000,T=\"Red\"> and <U=1,T=\"under\">", {u"Red and under"}},
    };
    // In the first case "aaaa bbbb cccc" is 12 x 6 + 2 x 4 = 80 pixels, the next blank makes 84
    // and the fourth "d" reaches 108, so the break goes back to that blank, which starts the new
    // line. The long word has no blank to go back to: 17 letters are 102, and the 18th makes 108
    // and stays.
    for (const Case& c : cases) {
        b.Clear();
        ASSERT_EQ(b.AddMessage(c.text), VX_OK);
        // Stops the test before GetMessage(0) is dereferenced if the text produced no message.
        ASSERT_EQ(b.GetMessageCount(), 1u) << c.name;
        EXPECT_EQ(Lines(b.GetMessage(0)), c.lines) << c.name;
    }
}

TEST_F(SystemBulletin, FullLinesStartLeftAndTheLastLineIsCentred) {
    b.AddMessage(u"abcdefghijklmnopqrstuvwxyz");
    const VXBulletinMessage* m = b.GetMessage(0);
    // The closed line is 108 wide and would start at 6 if it were centred like the last one.
    EXPECT_EQ(m->cells[0].x, 0);
    EXPECT_EQ(m->cells[0].y, 0);
    EXPECT_EQ(m->cells[1].x, 6);
    // "stuvwxyz" is 48 wide: centred in 120.
    EXPECT_EQ(m->cells[18].x, 36);
    // Lines step by 14, the 12-pixel font plus 2. The two lines here take 0 and 14, so the next
    // message begins at 28.
    EXPECT_EQ(m->cells[18].y, 14);
    b.AddMessage(u"next");
    EXPECT_EQ(b.GetMessage(1)->cells[0].y, 28);
}

TEST_F(SystemBulletin, AFourthMessageDropsTheFirstAndTheOthersMoveUpWithTheirBreaks) {
    b.AddMessage(u"one");
    b.AddMessage(u"aaaa bbbb cccc dddd eeee");
    b.AddMessage(u"three");
    b.AddMessage(u"four");
    ASSERT_EQ(b.GetMessageCount(), 3u);
    std::vector<std::u16string> moved{u"aaaa bbbb cccc", u" dddd eeee"};
    // The wrapped message is now the oldest. Its lines move to 0 and 14, which puts "three" at 28
    // and "four" at 42.
    EXPECT_EQ(Lines(b.GetMessage(0)), moved);
    EXPECT_EQ(b.GetMessage(0)->cells[0].y, 0);
    EXPECT_EQ(b.GetMessage(1)->cells[0].y, 28);
    EXPECT_EQ(b.GetMessage(2)->cells[0].y, 42);
    EXPECT_EQ(Lines(b.GetMessage(2)), std::vector<std::u16string>{u"four"});
}

TEST_F(SystemBulletin, NarrowControlsLayOneCellALine) {
    // A line closes 16 pixels short of the control's width (120 gives 104), so these widths leave
    // zero or a negative amount. Layout must still place one cell a line instead of stalling.
    for (int32_t width : {0, 5, 16}) {
        b.SetRect({10, 10, 10 + width, 200});
        b.Clear();
        b.AddMessage(u"a b");
        const VXBulletinMessage* m = b.GetMessage(0);
        ASSERT_EQ(m->cells.size(), 3u);
        EXPECT_EQ(Lines(m).size(), 3u) << width;
    }
    // 17 leaves one pixel: still a cell a line.
    b.SetRect({10, 10, 27, 200});
    b.Clear();
    b.AddMessage(u"  x  ");
    EXPECT_EQ(Lines(b.GetMessage(0)).size(), 5u);
}

TEST_F(SystemBulletin, EmptyTextsAddNothingAndUpperFirstUsesACopy) {
    b.AddMessage(u"one");
    uint32_t stamped = b.lastMessageTick;
    // Moves the clock so that a wrongly renewed stamp would differ from the saved one.
    clock.Advance(3000);
    b.AddMessage(u"");
    b.AddMessage(nullptr);
    b.AddMessage(u"<T=\"\">"); // markup that shows nothing
    EXPECT_EQ(b.GetMessageCount(), 1u);
    EXPECT_EQ(b.lastMessageTick, stamped);

    b.upperFirst = 1;
    std::u16string caller = u"hello";
    b.AddMessage(caller.c_str());
    EXPECT_EQ(caller, u"hello");
    EXPECT_EQ(b.GetMessage(1)->cells[0].character, u'H');
}

TEST_F(SystemBulletin, AutoClearsOnceWholeSecondsExceedTheSetting) {
    b.autoClearSeconds = 5;
    b.AddMessage(u"bye");
    struct Step {
        uint32_t advance;
        uint32_t count;
    } steps[] = {{4999, 1}, {1, 1}, {999, 1}, {1, 0}};
    // The steps add up, as the message is added only once: 4999, 5000, 5999 and 6000 ms. At 5999
    // the age is still 5 whole seconds, which does not exceed 5; at 6000 it is 6 and the message
    // goes.
    for (const Step& s : steps) {
        clock.Advance(s.advance);
        b.Draw();
        EXPECT_EQ(b.GetMessageCount(), s.count) << clock.TickCount();
    }
    // 0 never clears.
    b.autoClearSeconds = 0;
    b.AddMessage(u"stay");
    clock.Advance(100000);
    b.Draw();
    EXPECT_EQ(b.GetMessageCount(), 1u);
}

TEST_F(SystemBulletin, Goldens) {
    struct Case {
        const char* name;
        std::vector<const char16_t*> messages;
    } cases[] = {
        {"bulletin_three", {u"Hello", u"<C=0x00ff0000,T=\"Red\"> alert", u"third one"}},
        {"bulletin_wrap", {u"aaaa bbbb cccc dddd eeee", u"abcdefghijklmnopqrstuvwxyz"}},
        {"bulletin_fourth", {u"one", u"two", u"three", u"Wide W four"}},
        {"bulletin_underline", {u"<U=1,T=\"under\"> plain <U=1,C=0x0000ff00,T=\"green\">"}},
    };
    for (const Case& c : cases) {
        b.Clear();
        for (const char16_t* text : c.messages)
            b.AddMessage(text);
        // The fixture's own Clear, not the control's: b.Clear() above drops the messages, this one
        // resets the picture from the previous case.
        Clear();
        b.Draw();
        ExpectGolden(c.name, {0, 0, 160, 120});
    }
    // Drawn through the fake font: cells of one line, font and colour go as one text.
    services.fonts.calls.clear();
    b.Clear();
    b.AddMessage(u"ab <C=0x00ff0000,T=\"cd\">");
    b.Draw();
    // The blank after "ab" belongs to the first run, and the colour change starts the second call
    // although both runs share a line.
    ASSERT_EQ(services.fonts.calls.size(), 2u);
    EXPECT_EQ(services.fonts.calls[0].text, u"ab ");
    EXPECT_EQ(services.fonts.calls[1].text, u"cd");
}

TEST_F(SystemBulletin, PutTextReachesIt) {
    VXUISystemBulletinAdd(&b, u"through the call");
    EXPECT_EQ(b.GetMessageCount(), 1u);
    // A null event must be reported as not handled.
    EXPECT_EQ(b.HandleMessage(nullptr), 0);
    EXPECT_EQ(b.GetClassId(), VX_CLASS_UI_SYSTEM_BULLETIN);
}
