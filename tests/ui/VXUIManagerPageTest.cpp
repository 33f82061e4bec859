// Pages and the control tree: opening, floating order, docking, identifiers, music, closing.
#include "tests/ui/UIPageFixture.h"

namespace {

constexpr char kHead[] = "Page:1;1024X768;\"P\"\n";

using PageTest = UIPageFixture;

TEST_F(PageTest, TreeAndFloatingOrder) {
    // 10 and 11 are floating (bit 5): 11 is declared inside 2's children and still floats.
    WritePage(1, std::string(kHead) +
                     "\tAnimation:1;0,0,99,99;Attr:3;\n"
                     "\tAnimation:2;100,0,199,99;Attr:3;\n"
                     "\t\tAnimation:3;1,1,9,9;Attr:3;\n"
                     "\t\tAnimation:11;0,0,9,9;Attr:0x23;\n"
                     "\tAnimation:10;0,0,9,9;Attr:0x23;\n");
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    VXUIObject* root = ui.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(ui.rootId, 0u);
    EXPECT_EQ(root->flags & 3, 0);
    EXPECT_EQ(root->GetRect(), (VXUIRect{0, 0, 1023, 767}));
    EXPECT_EQ(Children(root), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Children(Find(2)), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Find(3)->parentId, 2u);
    EXPECT_EQ(Find(1)->parentId, ui.rootId);
    EXPECT_EQ(Find(11)->parentId, 0u);
    // Index 0 is routed first and drawn last: the first one added.
    EXPECT_EQ(FloatingIds(), (std::vector<uint32_t>{11, 10}));
    EXPECT_EQ(ui.GetBuiltCount(), 6u);
    EXPECT_EQ(ui.pageOpen, 1);
    ui.ClosePage();
    EXPECT_EQ(ui.objectMap->GetCount(), 0u);
    EXPECT_TRUE(ui.floating.empty());
}

TEST_F(PageTest, DuplicateAndSelfReferringIdentifiers) {
    // Two siblings share 5; control 7's child repeats 7; control 8's grandchild repeats 8.
    WritePage(1, std::string(kHead) +
                     "\tAnimation:5;0,0,9,9;Attr:3;\n"
                     "\tAnimation:5;0,0,9,9;Attr:3;\n"
                     "\tAnimation:7;0,0,9,9;Attr:3;\n"
                     "\t\tAnimation:7;0,0,9,9;Attr:3;\n"
                     "\tAnimation:8;0,0,9,9;Attr:3;\n"
                     "\t\tAnimation:9;0,0,9,9;Attr:3;\n"
                     "\t\t\tAnimation:8;0,0,9,9;Attr:3;\n");
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    std::vector<std::u16string> texts;
    for (const VXString& d : ui.diagnostics)
        texts.push_back(d.GetBuffer());
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Conflict UI Control ID(5)!", u"Conflict UI Control ID(7)!",
                                                  u"Conflict UI Control ID(8)!"}));
    // Both 5s are children of the root (as the page says); the loops are not linked.
    EXPECT_EQ(Children(ui.GetRoot()), (std::vector<uint32_t>{5, 5, 7, 8}));
    EXPECT_TRUE(Children(Find(7)).empty());
    EXPECT_EQ(Children(Find(9)), std::vector<uint32_t>{});
    EXPECT_EQ(ui.GetBuiltCount(), 8u);
    // Drawing and routing finish (the tree does not loop).
    ui.Update();
    EXPECT_EQ(Route(VX_INPUT_POINTER_DOWN, 5, 5), 0);
    // Each object deleted exactly once (the sanitizer build catches a second delete).
    ui.ClosePage();
    EXPECT_EQ(ui.objectMap->GetCount(), 0u);
}

TEST_F(PageTest, MissingFileLeavesNoPage) {
    WritePage(1, std::string(kHead) + "\tAnimation:1;0,0,9,9;Attr:3;\n");
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    EXPECT_EQ(ui.LoadPage(2), VX_E_FILE);
    EXPECT_EQ(ui.pageId, 2u);
    EXPECT_EQ(ui.rootId, 0u);
    EXPECT_EQ(ui.pageOpen, 0);
    EXPECT_EQ(ui.objectMap->GetCount(), 0u);
    EXPECT_EQ(ui.GetRoot(), nullptr);
}

TEST_F(PageTest, SamePageOnlyReloadsPageSeven) {
    WritePage(1, std::string(kHead) + ".PageMusic:4\n");
    WritePage(7, "Page:7;1024X768;\"S\"\n.PageMusic:9\n.PageVolume:3\n.PageMusicLoop:1\n");
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    EXPECT_EQ(host.music, (std::vector<UIMusicCall>{{0, 0, 0}, {4, 0, 0}}));
    host.music.clear();
    ASSERT_EQ(ui.LoadPage(7), VX_OK);
    ASSERT_EQ(ui.LoadPage(7), VX_OK);
    EXPECT_EQ(host.music, (std::vector<UIMusicCall>{{0, 0, 0}, {9, 3, 1}, {0, 0, 0}, {9, 3, 1}}));
}

TEST(VXUIManagerPaths, RootWithOrWithoutBackslash) {
    EXPECT_EQ(std::u16string(VXUIManager::PagePath(u"C:\\game", 12).GetBuffer()), u"C:\\game\\resource\\ui\\00012.s02");
    EXPECT_EQ(std::u16string(VXUIManager::PagePath(u"C:\\game\\", 12).GetBuffer()), u"C:\\game\\resource\\ui\\00012.s02");
    EXPECT_EQ(std::u16string(VXUIManager::PagePath(u"", 3).GetBuffer()), u"resource\\ui\\00003.s02");
    EXPECT_EQ(std::u16string(VXUIManager::WordListPath(u"D:\\x").GetBuffer()), u"D:\\x\\resource\\filter\\filter.txt");
}

TEST_F(PageTest, InitEventMenusAndFocus) {
    WritePage(1, std::string(kHead) +
                     ".PageInitScript:SendEvt(3,77,5,$2)\n"
                     "\tAnimation:1;0,0,9,9;Attr:3;\n"
                     "\tAniButton:2;20,20,40,40;Attr:7;\n"
                     "MenuResource:40\n"
                     "MenuItem:Open\n"
                     "MenuItemID:3\n"
                     "MenuEvent:SendEvt(1,9,4)\n");
    ASSERT_EQ(ui.LoadPage(1), VX_OK);
    auto init = host.Posted(3, 77);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].Int(0), 5);
    EXPECT_EQ(init[0].Text(1), u""); // the button has no text
    // Bit 2 gave the button the focus and its frame.
    EXPECT_EQ(ui.focus, Find(2));
    EXPECT_EQ(ui.highlight, Find(2));
    EXPECT_EQ(Find(2)->active, 1);
    ASSERT_EQ(ui.menus.size(), 1u);
    EXPECT_EQ(ui.menus[0].menu.menuId, 40u);
    // Command 64 opens it at the anchor's right and top.
    EXPECT_EQ(Command(VX_UI_CMD_POPUP_MENU, {IntCell(40), IntCell(2)}), 1);
    EXPECT_TRUE(ui.menus[0].menu.visible);
    EXPECT_EQ(ui.menus[0].anchorId, 2u);
    EXPECT_EQ(ui.menus[0].menu.left, 59); // the rectangle is x, y, width, height
    EXPECT_EQ(ui.menus[0].menu.top, 20);
}

} // namespace
