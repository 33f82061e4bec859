// Event records, UI timers, hints and tips, the text commands and the default pointer handling.
#include "tests/ui/UIPageFixture.h"

#include "ui/VXUIFactory.h"

namespace {

// Runs the manager's event path on a fixed page, with a host that records what is posted. A
// control's event script is compiled to a record; a click, key, pen move, hint or change runs it,
// and that posts an event of the given kind and id. The page gives each script an id of its own,
// so a posted id tells which record ran. The tests move the clock by hand, which makes the limits
// of the timers, the pen-moving pause and the tip exact. The last tests check by arithmetic alone
// where hints and tips are placed.
constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tLabel:30;0,0,50,20;Attr:3;\n"
    "\tAniButton:31;100,100,50,50;Attr:3;\n"
    "\t.EventOnClick:SendEvt(3,61,1)\n"
    "\tAniButton:32;200,100,50,50;Attr:3;\n"
    "\t.EventOnClick:SendEvt(3,62,1)\n"
    "\t.EventOnShiftClick:SendEvt(3,63,1)\n"
    "\t.EventOnEnter:SendEvt(3,64,1)\n"
    "\tAnimation:33;300,100,50,50;Attr:3;\n"
    "\t.EventOnPenMoving:SendEvt(3,65,1)\n"
    "\t.EventOnEnter:SendEvt(3,66,1)\n"
    "\t.OnHitEvent:SendEvt(3,67,1)\n"
    "\tAniList:34;400,100,50,50;Attr:3;\n"
    "\t.OnHitEvent:SendEvt(3,68,1)\n"
    "\tAnimation:35;500,100,50,50;Attr:3;\n"
    "\t.HitTitle:Hello\n";

struct EventsTest : UIPageFixture {
    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        // Drops whatever loading posted, so that a test sees only the events it causes.
        host.posted.clear();
    }
    // Empties the list as it reads it, so each check covers only the events since the last one.
    std::vector<uint32_t> PostedIds() {
        std::vector<uint32_t> ids;
        for (const UIPostedEvent& e : host.posted)
            ids.push_back(e.id);
        host.posted.clear();
        return ids;
    }
};

// A control with a text, to be referred to by a "$n" cell.
class TextControl : public VXUIObject {
public:
    const VXChar* GetText() override { return u"typed"; }
};

TEST_F(EventsTest, EventRecordCellsReachTheScriptAsValues) {
    auto* named = new TextControl();
    named->Init();
    ui.objectMap->Insert(named, 77);
    // $77 is the control registered above and $78 names none. The cells after the event id are
    // passed on in order: 5, $77, $78, #12 and word make the five parameters.
    VXUIPageScript* record = VXUICompilePageScript(u"SendEvt(3,90,5,$77,$78,#12,word");
    ASSERT_NE(record, nullptr);
    ui.RunEventScript(record);
    // A null record is accepted and posts nothing, as the count of 1 below shows.
    ui.RunEventScript(nullptr);
    VXUIFreePageScript(record);
    // Taken out of the map before it is deleted, or the map would keep a dead pointer. The test
    // owns this object because no page built it.
    ui.objectMap->RemoveObject(named);
    delete named;
    ASSERT_EQ(host.posted.size(), 1u);
    const UIPostedEvent& e = host.posted[0];
    EXPECT_EQ(e.kind, 3u);
    EXPECT_EQ(e.id, 90u);
    ASSERT_EQ(e.params.size(), 5u);
    EXPECT_EQ(e.Int(0), 5);
    EXPECT_EQ(e.Text(1), u"typed");
    EXPECT_EQ(e.Text(2), u""); // missing control: an empty text, not a number
    EXPECT_EQ(e.Text(3), u""); // only control references carry a value here
    EXPECT_EQ(e.Text(4), u"word");
}

TEST_F(EventsTest, TimersFireOnceInOrderAfterTheirDelay) {
    // Starts a timer at the current tick and repeats its id in the single cell, so the parameters
    // can be checked as well as the event id.
    auto timer = [&](uint32_t id, uint32_t delay) {
        VXUITimerRecord t;
        t.startTick = clock.TickCount();
        t.delay = delay;
        t.kind = 3;
        t.id = id;
        t.cells.push_back(IntCell(static_cast<int32_t>(id)));
        ui.AddTimerEvent(std::move(t));
    };
    timer(1, 0);
    timer(2, 500);
    timer(3, 0);
    ui.RunTimers();
    EXPECT_EQ(PostedIds(), std::vector<uint32_t>{}); // the elapsed time must exceed the delay
    // An elapsed time of 1 is over the delay of 0 but not over 500, so timers 1 and 3 fire and 2
    // stays.
    clock.Advance(1);
    ui.Update();
    EXPECT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[0].Int(0), 1);
    EXPECT_EQ(PostedIds(), (std::vector<uint32_t>{1, 3}));
    // 1 + 499 = 500 only equals the delay of timer 2, which is not enough; one more tick makes it
    // 501.
    clock.Advance(499);
    ui.RunTimers();
    EXPECT_EQ(PostedIds(), std::vector<uint32_t>{});
    clock.Advance(1);
    ui.RunTimers();
    // A second run at the same tick shows that a fired timer is gone.
    ui.RunTimers();
    EXPECT_EQ(PostedIds(), std::vector<uint32_t>{2});
    EXPECT_TRUE(ui.timers.empty());
    // Opening a page drops the timers waiting.
    timer(4, 0);
    // Page 7 was never written, so the load fails, and the waiting timers are dropped all the
    // same.
    ASSERT_EQ(ui.LoadPage(7), VX_E_FILE);
    clock.Advance(10);
    ui.RunTimers();
    EXPECT_EQ(PostedIds(), std::vector<uint32_t>{});
}

TEST_F(EventsTest, PenClickTable) {
    struct Case {
        const char* name;
        uint32_t control;
        uint32_t code;
        int32_t x, y;
        uint32_t key;
        bool shift;
        bool highlighted;
        int result;
        std::vector<uint32_t> posted;
    };
    // A click is a pointer release inside the control, or a confirm or action key while it carries
    // the highlight. With shift held, the shift record runs in place of the click record. An enter
    // record needs no highlight: control 33 answers key 13 without it.
    const Case cases[] = {
        {"pen up on the control posts the click", 31, VX_INPUT_POINTER_UP, 120, 120, 0, false, false, 1, {61}},
        {"pen up off the control", 31, VX_INPUT_POINTER_UP, 10, 10, 0, false, false, 0, {}},
        {"pen down is no click", 31, VX_INPUT_POINTER_DOWN, 120, 120, 0, false, false, 0, {}},
        {"confirm key while highlighted", 31, VX_INPUT_KEY_UP, 0, 0, 13, false, true, 1, {61}},
        {"action key while highlighted", 31, VX_INPUT_KEY_UP, 0, 0, 0x7015, false, true, 1, {61}},
        {"confirm key without the frame", 31, VX_INPUT_KEY_UP, 0, 0, 13, false, false, 0, {}},
        {"shift click posts the shift record", 32, VX_INPUT_POINTER_UP, 220, 120, 0, true, false, 1, {63}},
        {"plain click beside a shift record still clicks", 32, VX_INPUT_POINTER_UP, 220, 120, 0, false, false, 1, {62}},
        {"enter record on a confirm key", 33, VX_INPUT_KEY_UP, 0, 0, 13, false, false, 1, {66}},
        {"pen-moving record through the click handler answers 0", 33, VX_INPUT_POINTER_MOVE, 320, 120, 0, false, false, 0, {65}},
        {"no records", 30, VX_INPUT_POINTER_UP, 10, 10, 0, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXUIObject* control = Find(c.control);
        // Set anew for each case, since the controls are shared and keep what the case before left
        // on them.
        control->highlighted = c.highlighted ? 1 : 0;
        host.shift = c.shift;
        VXUserEvent input(c.code, c.x, c.y, c.key);
        EXPECT_EQ(control->HandlePenClick(&input), c.result);
        EXPECT_EQ(PostedIds(), c.posted);
    }
}

TEST_F(EventsTest, PenMovingFiresOnceWhileThePenKeepsMoving) {
    VXUIObject* control = Find(33);
    VXUserEvent move(VX_INPUT_POINTER_MOVE, 320, 120, 0);
    std::vector<uint32_t> fired;
    // The pause is measured from the last move, not from the last event: at the fourth move 2500
    // ms have gone by and the record has still run just once. Exactly 1000 is too short, 1001 is
    // enough.
    for (uint32_t pause : {0u, 500u, 1000u, 1000u, 1001u, 1u}) {
        clock.Advance(pause);
        // A suppressed move answers 1 as well, so the result does not tell whether an event was
        // posted.
        EXPECT_EQ(control->HandlePenMove(&move), 1);
        // Nothing empties the list inside this loop, so the counts add up.
        fired.push_back(static_cast<uint32_t>(host.posted.size()));
    }
    // Every suppressed move renews the stamp; only the pause of 1001 ms lets it fire again.
    EXPECT_EQ(fired, (std::vector<uint32_t>{1, 1, 1, 1, 2, 2}));
    VXUserEvent off(VX_INPUT_POINTER_MOVE, 10, 10, 0);
    EXPECT_EQ(control->HandlePenMove(&off), 0);
    VXUserEvent up(VX_INPUT_POINTER_UP, 320, 120, 0);
    EXPECT_EQ(control->HandlePenMove(&up), 0);
}

TEST_F(EventsTest, HintsAndTips) {
    // No text and no string: the hint event is posted instead, but never for a list.
    ui.ShowHint(Find(33));
    ui.ShowHint(Find(34));
    ui.ShowHint(Find(30));
    // Only 33 posts. 34 is the list, whose record for 68 is passed over, and 30 has neither a hint
    // text nor a hint event.
    EXPECT_EQ(PostedIds(), std::vector<uint32_t>{67});
    EXPECT_FALSE(ui.tipVisible);
    ui.ShowHint(Find(35));
    EXPECT_TRUE(ui.tipVisible);
    EXPECT_EQ(ui.tipStartTick, clock.TickCount());
    // A tip filled less than 2000 ms ago stays.
    clock.Advance(1999);
    ui.HideTip();
    EXPECT_TRUE(ui.tipVisible);
    // 1999 + 1 reaches 2000, which is no longer less than the limit.
    clock.Advance(1);
    ui.HideTip();
    EXPECT_FALSE(ui.tipVisible);
    // Hovering a control with a hint text shows it, rate-limited like the pen-moving record.
    VXUserEvent move(VX_INPUT_POINTER_MOVE, 520, 120, 0);
    // The tip was hidden just above, so it is this move that brings it back.
    EXPECT_EQ(Find(35)->HandlePenMove(&move), 1);
    EXPECT_TRUE(ui.tipVisible);
}

TEST_F(EventsTest, ChangedEventAndBoundValues) {
    VXUIObject* control = Find(30);
    control->SetEvent(VX_UI_EVENT_CHANGED, VXUICompilePageScript(u"SendEvt(3,70,2"));
    control->RunChangedEvent();
    EXPECT_EQ(PostedIds(), std::vector<uint32_t>{70});
    // Makes room for slots 0 and 1; only slot 0 is given a reference.
    ASSERT_EQ(control->SetItemCapacity(2), VX_OK);
    ASSERT_EQ(control->AddItem(0, VX_DATAREF_GLOBAL, 150, 0), VX_OK);
    // The number and the text sit under the same index, 150; the getter called decides which one
    // is read.
    host.data[150] = 44;
    host.dataText[150] = u"text";
    int32_t value = -1;
    control->GetBoundInteger(0, &value);
    EXPECT_EQ(value, 44);
    const VXChar* text = nullptr;
    control->GetBoundString(0, &text);
    EXPECT_EQ(std::u16string(text), u"text");
    control->SetBoundInteger(0, 9);
    EXPECT_EQ(host.data[150], 9);
    // No reference, or past the table: the value stays as given.
    value = -1;
    // Slot 1 has room but no reference, and slot 5 lies past the two slots. The -1 would show any
    // write to the output.
    control->GetBoundInteger(1, &value);
    control->GetBoundInteger(5, &value);
    EXPECT_EQ(value, -1);
}

TEST_F(EventsTest, CommandsWithBadParametersDoNothing) {
    // A message box identifier without bit 0x1000, too few tip parameters, text for an id.
    EXPECT_EQ(Command(VX_UI_CMD_MESSAGE_BOX, {IntCell(0x20), IntCell(1), TextCell(u"x")}), 1);
    // The answer is 1 here too, so it does not tell whether a command did anything; the state is
    // checked below instead.
    EXPECT_EQ(Command(VX_UI_CMD_SHOW_TIP, {TextCell(u"x")}), 1);
    EXPECT_EQ(Command(VX_UI_CMD_PUT_TEXT, {TextCell(u"30"), TextCell(u"x")}), 1);
    EXPECT_EQ(Command(VX_UI_CMD_PAGE_UP, {TextCell(u"30"), IntCell(999)}), 1);
    EXPECT_EQ(ui.floating.size(), 0u);
    EXPECT_FALSE(ui.tipVisible);
    // The well-formed call, text first and id second, shows that it was the cells that stopped the
    // earlier ones.
    EXPECT_EQ(Command(VX_UI_CMD_SHOW_TIP, {TextCell(u"tip"), IntCell(30)}), 1);
    EXPECT_TRUE(ui.tipVisible);
    EXPECT_EQ(ui.hintControl, Find(30));
    ui.ShowInfoMessage(u"no chat bulletin here");
}

} // namespace

namespace {

// A hint is centred over its control and ends just above it: for {100, 200, 199, 219} the middle
// is 149, so x = 149 - 50 = 99 and y = 200 - 50 - 1 = 149. The result is then kept in bounds: x =
// 951 at the right edge drops to 1024 - 100 - 1 = 923, negative values rise to 2, and y = 709 near
// the bottom becomes 768 - 50 - 16 = 702.
TEST(VXUITipPlacement, HintAboveItsControlKeptOnTheSurface) {
    struct Case {
        const char* name;
        VXUIRect screen;
        int32_t x, y;
    } cases[] = {
        {"centred above", {100, 200, 199, 219}, 99, 149},
        {"right edge", {980, 200, 1023, 219}, 923, 149},
        {"top edge", {10, 10, 30, 20}, 2, 2},
        {"bottom edge", {100, 760, 199, 767}, 99, 702},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        VXUIManager::PlaceHint(c.screen, 100, 50, 1024, 768, &x, &y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

// A known pen wins over the anchor, and the centre is used when there is neither; pen 0, 0 means
// unknown. Beside an anchor x is 199 + 1 = 200, or 950 - 100 - 1 = 849 when the right side has no
// room. Near the bottom y moves up to 740 - 50 - 1 = 689. By the pen the place is 500 - 101 = 399
// and 400 - 51 = 349, and negative results rise to 2.
TEST(VXUITipPlacement, TipBesideItsAnchorOrThePen) {
    struct Case {
        const char* name;
        bool anchored;
        VXUIRect anchor;
        int32_t penX, penY;
        int32_t x, y;
    } cases[] = {
        {"right of the anchor", true, {100, 200, 199, 219}, 0, 0, 200, 200},
        {"left of an anchor at the right edge", true, {950, 200, 1000, 219}, 0, 0, 849, 200},
        {"above an anchor at the bottom", true, {100, 740, 199, 767}, 0, 0, 200, 689},
        {"no pen and no anchor: the centre", false, {}, 0, 0, 462, 359},
        {"pen known: up and left of it", true, {100, 200, 199, 219}, 500, 400, 399, 349},
        {"pen near the corner", false, {}, 30, 20, 2, 2},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        VXUIManager::PlaceTip(c.anchored ? &c.anchor : nullptr, c.penX, c.penY, 100, 50, 1024, 768, &x, &y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

} // namespace
