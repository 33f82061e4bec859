// Popup menus through the manager: opened by command 64, drawn after the page and offered the
// pen before the page's controls; a chosen item posts its event and closes the menu, and a press
// beside an open menu only closes it.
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

TEST_F(MenuTest, APressOnOrBesideAnOpenMenu) {
    // A whole press (down, then up at the same point): on an item it chooses it; anywhere else it
    // only closes the menu, and neither half reaches the button beneath.
    struct Case {
        const char* name;
        bool open;
        int32_t dx, dy; // from the menu's top left
        bool posted, stillOpen, taken;
    } cases[] = {
        {"an item is chosen and the menu closes", true, 5, 5, true, false, true},
        {"beside the menu, over the button, it only closes", true, -20, 5, false, false, true},
        {"a closed menu takes nothing", false, 5, 5, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.posted.clear();
        ui.menus[0].menu.visible = 0;
        ui.SetFocus(nullptr);
        if (c.open) {
            ASSERT_EQ(Command(VX_UI_CMD_POPUP_MENU, {IntCell(40), IntCell(2)}), 1);
        }
        const VXPopupMenu& menu = ui.menus[0].menu;
        int32_t x = 59 + c.dx, y = 20 + c.dy;
        EXPECT_EQ(Route(VX_INPUT_POINTER_DOWN, x, y) == 1, c.taken);
        EXPECT_EQ(Route(VX_INPUT_POINTER_UP, x, y) == 1, c.taken);
        EXPECT_EQ(services.posted.size(), c.posted ? 1u : 0u);
        EXPECT_EQ(menu.visible != 0, c.stillOpen);
        if (c.open) {
            EXPECT_EQ(ui.focus, nullptr) << "the press reached the button";
        }
        if (c.posted) {
            std::vector<std::string> cells = uitest::Cells(*services.posted[0]);
            ASSERT_GE(cells.size(), 2u);
            EXPECT_EQ(cells[0], "3");  // the item
            EXPECT_EQ(cells[1], "40"); // the menu
            EXPECT_EQ(ui.menus[0].anchorId, 0u);
        }
    }
}
