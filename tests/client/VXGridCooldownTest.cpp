// The grid slots' cooldown display that skill use starts and stops: skill-bar slots (36004-36023,
// skill identifiers only) and both quick bars, over the recording client and a real page.
#include "client/VXClientWorldServices.h"
#include "tests/client/ClientFunctionFake.h"
#include "tests/ui/UIPageFixture.h"

#include "ui/controls/VXGridItemControl.h"

#include <gtest/gtest.h>

namespace {

constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tGridItem:36004;10,10,32,32;Attr:3;\n"
    "\tGridItem:36023;50,10,32,32;Attr:3;\n"
    "\tGridItem:36005;90,10,32,32;Attr:3;\n"
    "\tGridItem:30031;10,50,32,32;Attr:3;\n"
    "\tGridItem:30139;50,50,32,32;Attr:3;\n"
    "\tGridItem:30040;90,50,32,32;Attr:3;\n" // not a skill bar slot
    "\tGridItem:36003;130,50,32,32;Attr:3;\n"; // nor this

struct GridCooldowns : UIPageFixture {
    RecordingClient client{ui, clock};
    VXScopedClientFunctionHost scopedClient{client};

    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
    }
    VXGridItemControl* Slot(uint32_t id) { return dynamic_cast<VXGridItemControl*>(Find(id)); }
};

TEST_F(GridCooldowns, TheSkillsSlotsLongTheOthersBriefly) {
    struct Row {
        uint32_t slot, item;
        uint8_t kind; // 0: none
        uint32_t total;
    } rows[] = {
        {36004, 12, 2, 4000},    {36023, 9999, 0, 0}, // a skill bar slot counts skills only
        {36005, 7, 1, 1500},     {30031, 12, 2, 4000}, {30139, 20000, 1, 1500}, // quick bars: any item
        {30040, 12, 0, 0},       {36003, 12, 0, 0},
    };
    for (const Row& r : rows) Slot(r.slot)->itemId = r.item;
    Slot(36005)->itemId = 7;
    StartGridItemCooldown(12, 4000);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slot);
        VXGridItemControl* g = Slot(r.slot);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->IsCooling(), r.kind != 0);
        if (r.kind) {
            EXPECT_EQ(g->cooldown->kind, r.kind);
            EXPECT_EQ(g->cooldown->total, r.total);
        }
    }
    // Stopping clears the skill's slots only.
    StopGridItemCooldown(12);
    EXPECT_FALSE(Slot(36004)->IsCooling());
    EXPECT_FALSE(Slot(30031)->IsCooling());
    EXPECT_TRUE(Slot(36005)->IsCooling());
    // Outside 1-9998 neither does anything.
    for (uint32_t skill : {0u, 9999u}) {
        StartGridItemCooldown(skill, 100);
        EXPECT_FALSE(Slot(36004)->IsCooling());
    }
    Slot(36005)->itemId = 9999;
    StopGridItemCooldown(9999);
    EXPECT_TRUE(Slot(36005)->IsCooling());
}

} // namespace
