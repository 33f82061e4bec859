// Popup menus through the manager: opened by command 64, drawn after the page and offered the
// pen before the page's controls; a chosen item posts its event and closes the menu.
#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIPageFixture.h"

namespace {

struct MenuTest : UIPageFixture {
    uitest::RecordingServices services;
    VXScopedControlServices scopedServices{services};

    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, "Page:1;1024X768;\"P\"\n"
                     "\tAniButton:2;10,20,50,30;Attr:3;\n"
                     "MenuResource:40\n"
                     "MenuItem:Open\n"
                     ".Title:Open\n"
                     ".MenuItemID:3\n"
                     ".MenuEvent:SendEvt(1,9,4)\n");
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        ASSERT_EQ(ui.menus.size(), 1u);
        ASSERT_EQ(ui.menus[0].menu.items.size(), 1u);
    }
};

} // namespace

TEST_F(MenuTest, PenUpOnAnOpenMenu) {
    struct Case {
        const char* name;
        bool open;
        int32_t dx, dy; // from the menu's top left
        bool posted, stillOpen;
    } cases[] = {
        {"an item is chosen and the menu closes", true, 5, 5, true, false},
        {"outside the menu it stays open", true, -20, 5, false, true},
        {"a closed menu takes nothing", false, 5, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.posted.clear();
        ui.menus[0].menu.visible = 0;
        if (c.open) {
            ASSERT_EQ(Command(VX_UI_CMD_POPUP_MENU, {IntCell(40), IntCell(2)}), 1);
        }
        const VXPopupMenu& menu = ui.menus[0].menu;
        int32_t x = 59 + c.dx, y = 20 + c.dy;
        Route(VX_INPUT_POINTER_UP, x, y);
        EXPECT_EQ(services.posted.size(), c.posted ? 1u : 0u);
        EXPECT_EQ(menu.visible != 0, c.stillOpen);
        if (c.posted) {
            std::vector<std::string> cells = uitest::Cells(*services.posted[0]);
            ASSERT_GE(cells.size(), 2u);
            EXPECT_EQ(cells[0], "3");  // the item
            EXPECT_EQ(cells[1], "40"); // the menu
            EXPECT_EQ(ui.menus[0].anchorId, 0u);
        }
    }
}
