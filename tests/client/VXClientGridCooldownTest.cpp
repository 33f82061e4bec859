// Grid cooldowns started and stopped by skill, and the loading control shown and hidden, over the
// recording client and a real UI manager on a page.
#include "client/VXClientWorldServices.h"
#include "tests/client/ClientFunctionFake.h"
#include "tests/ui/UIPageFixture.h"

#include "ui/controls/VXGridItemControl.h"

namespace {

// Control ids matter here: 30031 and 30140 are declared alike and later hold the same item 12, yet
// only 30031 is expected to cool.
constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tGridItem:36004;10,10,32,32;Attr:3;\n"
    "\tGridItem:36005;50,10,32,32;Attr:3;\n"
    "\tGridItem:36006;90,10,32,32;Attr:3;\n"
    "\tGridItem:36007;130,10,32,32;Attr:3;\n"
    "\tGridItem:30031;10,50,32,32;Attr:3;\n"
    "\tGridItem:30139;50,50,32,32;Attr:3;\n"
    "\tGridItem:30140;90,50,32,32;Attr:3;\n" // not a cooldown slot
    "\tAnimation:11014;300,300,100,20;Attr:1;\n";

struct GridServices : UIPageFixture {
    // Declared before the scope that installs it, so the scope is destroyed first and never
    // outlives its client.
    RecordingClient client{ui, clock};
    VXScopedClientFunctionHost scopedClient{client};

    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        // A fatal failure here keeps the test body from running, so tests can rely on the page's
        // controls.
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
    }
    // Null when the id is missing or names another kind of control, hence the check before the
    // first dereference.
    VXGridItemControl* Grid(uint32_t id) { return dynamic_cast<VXGridItemControl*>(ui.FindControl(id)); }
};

} // namespace

TEST_F(GridServices, CooldownsReachFilledSlotsBySkill) {
    struct Slot {
        uint32_t control, item;
    } slots[] = {{36004, 12}, {36005, 40}, {36006, 0}, {36007, 9999}, {30031, 12}, {30139, 20000}, {30140, 12}};
    for (const Slot& s : slots) {
        ASSERT_NE(Grid(s.control), nullptr) << s.control;
        Grid(s.control)->itemId = s.item;
    }
    const uint32_t now = clock.TickCount();

    // Out of range: nothing.
    StartGridItemCooldown(0, 5000);
    StartGridItemCooldown(9999, 5000);
    for (const Slot& s : slots)
        EXPECT_FALSE(Grid(s.control)->IsCooling()) << s.control;

    // The slot holding the skill gets kind 2 and the full 5000 ms; other eligible filled slots get
    // kind 1 and 1500 ms, so item 40 in 36005 cools briefly.
    StartGridItemCooldown(12, 5000);
    struct Want {
        uint32_t control;
        uint8_t kind;
        uint32_t total;
    } wants[] = {
        {36004, 2, 5000}, {36005, 1, 1500}, {36006, 0, 0},     // empty
        {36007, 0, 0},                                         // 9999 does not count on the skill bar
        {30031, 2, 5000}, {30139, 1, 1500}, {30140, 0, 0},     // not a cooldown slot
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.control);
        VXGridItemControl* g = Grid(w.control);
        EXPECT_EQ(g->IsCooling(), w.kind != 0);
        if (w.kind) {
            ASSERT_TRUE(g->cooldown);
            EXPECT_EQ(g->cooldown->kind, w.kind);
            EXPECT_EQ(g->cooldown->total, w.total);
            // Exact equality works because the test never advances the clock after reading now.
            EXPECT_EQ(g->cooldown->start, now);
        }
    }

    // Stopping goes by the item a slot holds, not by the skill that started its veil: 36005 was
    // veiled by skill 12 but is cleared by 40.
    StopGridItemCooldown(40); // nothing holds it but 36005
    EXPECT_FALSE(Grid(36005)->IsCooling());
    StopGridItemCooldown(12);
    EXPECT_FALSE(Grid(36004)->IsCooling());
    EXPECT_FALSE(Grid(30031)->IsCooling());
    // Item 20000 matches neither stop, so its brief cooldown survives although skill 12 started
    // it.
    EXPECT_TRUE(Grid(30139)->IsCooling());
    StopGridItemCooldown(10000); // out of range: nothing
    EXPECT_TRUE(Grid(30139)->IsCooling());
}

TEST_F(GridServices, LoadingControlShownAndHidden) {
    VXUIObject* loading = ui.FindControl(11014);
    ASSERT_NE(loading, nullptr);
    // Cleared first so that the flags checked next can only come from the show call.
    loading->flags = 0;
    ShowLoadingControl();
    EXPECT_EQ(loading->flags, VX_UI_ENABLED | VX_UI_VISIBLE);
    HideLoadingControl();
    EXPECT_EQ(loading->flags, 0);
}
