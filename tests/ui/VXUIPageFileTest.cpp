/*
 * Feeds page text to the parser and checks the records it builds: a linked list of pages, each
 * with a tree of controls and its own menus. Lines are read in order and attach to what came
 * before them: a control goes under the current page at the depth its tabs give, and a dotted
 * property goes to the latest control, to the menu item, or to the page when no control has come
 * yet. Refusals are told through one shared last error, so a test that checks it clears it before
 * parsing. A control's position and size become a rectangle that includes its right and bottom
 * edge.
 */
#include "ui/VXUIPageFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct PageFreer {
    // The menus hang from the page records, so they are freed first, while the records can still
    // be followed.
    void operator()(VXUIPageRecord* p) const {
        if (p)
            VXUIFreeMenuData(p);
        VXUIFreePageRecords(p);
    }
};
using Page = std::unique_ptr<VXUIPageRecord, PageFreer>;

Page Parse(const std::u16string& text) { return Page(VXUIParsePageText(text)); }
std::u16string Error() { return VXUIGetLastError(); }
std::u16string Name(const VXUIPageRecord& p) { return p.name; }

constexpr char16_t kHead[] = u"Page:1;800X600;\"P\"\n";

TEST(VXUIPageText, PageLine) {
    // The resolution is a code for a known size, such as 8 for 1024X768 or 9 for 640X480, and 0
    // for an unknown one like 999X1, which still opens the page. A number with a bad hex digit
    // (0x1G) reads 0 and does not refuse the page either. A missing name field or a missing colon
    // after the key gives no page at all.
    struct Case {
        const char16_t* line;
        bool page;
        uint32_t id, resolution, layout;
        const char16_t* name;
    } cases[] = {
        {u"Page:12;1024X768;\"Main\";PageLayout:3", true, 12, 8, 3, u"Main"},
        {u"Page:12;1024x768;\"Main\";PageLayout:3", true, 12, 8, 3, u"Main"},
        {u"  page : 5 ; 640X480 ;  \" Two words \" ", true, 5, 9, 0, u"Two words"},
        {u"Page:7;999X1;Plain;Other:4", true, 7, 0, 0, u"Plain"},
        // The line's own end is no part of the number.
        {u"Page:0x1F;800X600;P;PageLayout:0x1A \r\n", true, 31, 1, 26, u"P"},
        {u"Page:0x1G;800X600;P;PageLayout:0x1Z", true, 0, 1, 0, u"P"},
        {u"Page:12;1024X768", false, 0, 0, 0, u""},
        {u"Page 12;1024X768;x", false, 0, 0, 0, u""},
    };
    for (const Case& c : cases) {
        Page p = Parse(c.line);
        ASSERT_EQ(p != nullptr, c.page) << std::string(c.line, c.line + 10);
        if (!p)
            continue;
        EXPECT_EQ(p->id, c.id);
        EXPECT_EQ(p->resolution, c.resolution);
        EXPECT_EQ(p->PageLayout, c.layout);
        EXPECT_EQ(Name(*p), c.name);
    }
}

TEST(VXUIPageText, LongPageNameIsCut) {
    Page p = Parse(u"Page:1;800X600;" + std::u16string(100, u'n'));
    ASSERT_TRUE(p);
    EXPECT_EQ(Name(*p), std::u16string(63, u'n'));
}

TEST(VXUIPageText, CommentsBlankLinesAndSeveralPages) {
    Page p = Parse(u"  // Page:9;800X600;x\n\t \t\r\n/Page:1;800X600;a\nPage:2;800X600;b\r\n\t\t//\nPage:3;800X600;c\n");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, 2u); // one slash is no comment, but "/Page" is no page key either
    ASSERT_TRUE(p->next);
    EXPECT_EQ(p->next->id, 3u);
    EXPECT_EQ(p->next->next, nullptr);
}

TEST(VXUIPageText, ControlLine) {
    Page p = Parse(std::u16string(kHead) + u"\tLabel:7;10,20,100,30;TxtColor:(255,0,0);Attr:2; Opacity:128");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->controls);
    TItemBase* r = p->controls;
    EXPECT_EQ(r->type, VX_UI_TYPE_LABEL);
    EXPECT_EQ(r->id, 7u);
    // The text gives left, top, width and height, so right is 10 + 100 - 1 = 109 and bottom is 20
    // + 30 - 1 = 49. In the colour below red is the low byte, which turns (255,0,0) into 0x0000FF.
    EXPECT_EQ(r->rect, (VXUIRect{10, 20, 109, 49}));
    EXPECT_EQ(r->TxtColor, 0x0000FFu);
    EXPECT_EQ(r->Attr, 2);
    EXPECT_EQ(r->Opacity, 0); // its pair has no closing ";"
}

TEST(VXUIPageText, TypeNames) {
    // Names match in either case, and the spelling "Lable" gives the same type as "Label". A 0
    // marks a name that is not known: a longer word, or a space between the tab and the name. Such
    // a line is dropped while its page stays.
    struct Case {
        const char16_t* name;
        uint32_t type;
    } cases[] = {{u"Lable", 3}, {u"label", 3}, {u"ANIBUTTON", 6}, {u"ChatEditor", 18}, {u"Labels", 0}, {u" Label", 0}};
    for (const Case& c : cases) {
        Page p = Parse(std::u16string(kHead) + u"\t" + c.name + u":1;0,0,1,1;");
        ASSERT_TRUE(p);
        if (c.type) {
            ASSERT_TRUE(p->controls) << c.type;
            EXPECT_EQ(p->controls->type, c.type);
        } else {
            EXPECT_FALSE(p->controls);
        }
    }
    // The types used above end at 18, so 0 and 19 are values on either side of the named ones.
    EXPECT_STREQ(VXUIControlTypeName(19), "Error Type");
    EXPECT_STREQ(VXUIControlTypeName(0), "Error Type");
}

TEST(VXUIPageText, DepthsBuildTheTree) {
    Page p = Parse(std::u16string(kHead) + u"Page:1;800X600;\"P\";PageLayout:0x10002\n"
                                           u"\tAnimation:1;0,0,1,1;\n\t\tAnimation:2;0,0,1,1;\n"
                                           u"\t\tAnimation:3;0,0,1,1;\n\tAnimation:4;0,0,1,1;\n");
    ASSERT_TRUE(p && p->next);
    // The head line already opens a page, so the tree under test belongs to the second one.
    VXUIPageRecord* page = p->next;
    TItemBase* root = page->controls;
    ASSERT_TRUE(root);
    EXPECT_EQ(root->id, 1u);
    EXPECT_EQ(root->layout, 2); // low 16 bits of PageLayout
    ASSERT_TRUE(root->firstChild);
    EXPECT_EQ(root->firstChild->id, 2u);
    EXPECT_EQ(root->firstChild->parent, root);
    ASSERT_TRUE(root->firstChild->next);
    EXPECT_EQ(root->firstChild->next->id, 3u);
    EXPECT_EQ(root->firstChild->next->parent, root);
    ASSERT_TRUE(root->next);
    EXPECT_EQ(root->next->id, 4u);
    EXPECT_EQ(root->next->parent, nullptr);
}

// A control can be at most one level deeper than the one before it: four tabs after a top control
// count as level 2, and 80 tabs after that as level 3.
TEST(VXUIPageText, BadDepthsAreClamped) {
    // Depth 0 after the root, a jump of three levels, and 80 tabs.
    Page p = Parse(std::u16string(kHead) + u"\tAnimation:1;0,0,1,1;\nAnimation:2;0,0,1,1;\n"
                                           u"\t\t\t\tAnimation:3;0,0,1,1;\n" + std::u16string(80, u'\t') +
                   u"Animation:4;0,0,1,1;\n");
    ASSERT_TRUE(p && p->controls);
    TItemBase* root = p->controls;
    ASSERT_TRUE(root->next);
    EXPECT_EQ(root->next->id, 2u);          // depth 0 counts as the top
    ASSERT_TRUE(root->next->firstChild);    // one level deeper, not three
    EXPECT_EQ(root->next->firstChild->id, 3u);
    ASSERT_TRUE(root->next->firstChild->firstChild);
    EXPECT_EQ(root->next->firstChild->firstChild->id, 4u);
}

// A page nested past 64 levels is refused whole, with the line of the first record too deep;
// nothing is moved up to fit.
TEST(VXUIPageText, NestingPast64LevelsRefusesThePage) {
    // Gives one control a line, each with one more tab than the last, so each is the only child of
    // the one above. The identifier is just the last digit of the level and repeats; the parser
    // does not mind.
    auto nested = [](int levels) {
        std::u16string text;
        for (int i = 1; i <= levels; ++i)
            text += std::u16string(i, u'\t') + u"Animation:" + std::u16string(1, u'0' + i % 10) + u";0,0,1,1;\n";
        return text;
    };
    struct Case {
        const char* name;
        std::u16string text;
        int depth; // 0: refused
        const char16_t* error;
    } cases[] = {
        {"64 levels", kHead + nested(64), 64, u""},
        {"66 levels", kHead + nested(66), 0, u"Page file line 66: controls nested deeper than 64 levels, page refused!"},
        {"comments and blank lines count", u"// head\n\n" + (kHead + nested(65)), 0,
         u"Page file line 68: controls nested deeper than 64 levels, page refused!"},
        {"the second page too deep", kHead + nested(2) + u"Page:2;800X600;\"Q\"\n" + nested(65), 0,
         u"Page file line 69: controls nested deeper than 64 levels, page refused!"},
    };
    for (const Case& c : cases) {
        VXUIClearLastError();
        Page p = Parse(c.text);
        EXPECT_EQ(Error(), c.error) << c.name;
        if (c.depth == 0) {
            EXPECT_FALSE(p) << c.name;
            continue;
        }
        ASSERT_TRUE(p && p->controls) << c.name;
        int depth = 0;
        for (TItemBase* r = p->controls; r; r = r->firstChild)
            ++depth;
        EXPECT_EQ(depth, c.depth) << c.name;
    }
}

// The menu line before the page must not start menu mode, or label 2 would be ignored later. The
// title "y" comes after the page line but before any control, so it must not end up on the label
// that follows.
TEST(VXUIPageText, LinesBeforeThePageAreDropped) {
    Page p = Parse(u"\tLabel:1;0,0,1,1;\n.Title:x\nMenuResource:3\nPage:1;800X600;P\n\t.Title:y\n\tLabel:2;0,0,1,1;\n");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->controls);
    EXPECT_EQ(p->controls->id, 2u);
    EXPECT_EQ(static_cast<TUILabel*>(p->controls)->Title, u"");
    EXPECT_EQ(p->GetMenuCount(), 0u);
}

TEST(VXUIPageText, ShortControlLinesAndShortValues) {
    Page p = Parse(std::u16string(kHead) + u"\tLabel:5\n\tLabel:6;1,2\n\tLabel:7;1,2;TxtColor:(9;Attr;\n");
    ASSERT_TRUE(p && p->controls);
    TItemBase* r = p->controls;
    EXPECT_EQ(r->id, 7u); // the first two lack a ";"
    // Width and height are missing and read as 0, so right is 1 + 0 - 1 = 0 and bottom is 2 + 0 -
    // 1 = 1. The colour has just its first part, 9, and "Attr" without a colon is passed over.
    EXPECT_EQ(r->rect, (VXUIRect{1, 2, 0, 1}));
    EXPECT_EQ(r->TxtColor, 9u);
    EXPECT_EQ(r->next, nullptr);
}

// One property on one control type: the field it sets, or the message it leaves.
TEST(VXUIPageText, PropertyTable) {
    // Some refusals leave a message and others are silent, such as a DataBind slot a Label does
    // not take, so both the error and the field are checked. The rectangle 1,2,10,5 ends at 1 + 10
    // - 1 = 10 and 2 + 5 - 1 = 6. In the colour (0xFF, 0x1G, 0x20) the middle part reads 0, which
    // gives 0x2000FF. An Editor keeps the low byte of 0x102 as its alignment, while an AniButton
    // keeps 0x10002 whole.
    struct Case {
        const char16_t* control;
        const char16_t* property;
        const char16_t* error; // expected last error, or null for none
        // Casts the record to the type that goes with the control named in the same row. The cast
        // is not checked, so the two must be changed together.
        bool (*check)(TItemBase*);
    } cases[] = {
        {u"ZoneMap", u"bgAnimation:30001.s01", nullptr,
         [](TItemBase* r) { return static_cast<TUIAnimation*>(r)->bgAnimation == 0; }},
        {u"AniButton", u"bgAnimation:30001.s01", nullptr,
         [](TItemBase* r) { return static_cast<TUIAnimation*>(r)->bgAnimation == 30001; }},
        {u"GridItem", u"Title:x", u"Property: [Title] is not for ControlType: [GridItem]",
         [](TItemBase*) { return true; }},
        {u"Label", u"ftAnimation:5", u"Property: [ftAnimation] must be for ControlType: [ImageProgress] || [AniButton]",
         [](TItemBase*) { return true; }},
        {u"Label", u"EKeyLeft:120", nullptr,
         [](TItemBase* r) { return r->EKeyLeft == 120 && r->EKeyLeftScript.empty(); }},
        {u"Label", u"EKeyLeft:SendEvt(3,4)", nullptr,
         [](TItemBase* r) { return r->EKeyLeft == 0 && r->EKeyLeftScript == u"SendEvt(3,4)"; }},
        {u"Label", u"EmbedHitText:abcdefgh", nullptr,
         [](TItemBase* r) { return std::u16string(r->EmbedHitText) == u"abcde"; }},
        {u"CheckBox", u"DataBind:1:5:6", nullptr,
         [](TItemBase* r) { return r->bindSlots[1] == VXUIBindSlot{5, 6, 0}; }},
        {u"Label", u"DataBind:1:5:6", nullptr, [](TItemBase* r) { return r->bindSlots[1] == VXUIBindSlot{}; }},
        {u"Label", u"DataBind:0:5", nullptr, [](TItemBase* r) { return r->bindSlots[0] == VXUIBindSlot{}; }},
        {u"Label", u"DataBind:-1:5:6", nullptr, [](TItemBase* r) { return r->bindSlots[0] == VXUIBindSlot{}; }},
        {u"SmallMap", u"DataBind:4:1:2:3", nullptr,
         [](TItemBase* r) { return r->bindSlots[4] == VXUIBindSlot{1, 2, 3}; }},
        {u"HideObject", u"maskAnimation:7", nullptr, [](TItemBase*) { return true; }},
        {u"HideObject", u"MousebgAnim:7", u"Property: [MousebgAnim] is not for: [HideObject]",
         [](TItemBase*) { return true; }},
        {u"Label", u"GroupID:3", u"Property: [GroupID] is not for: [Label]", [](TItemBase*) { return true; }},
        {u"Label", u"MaxSize:3", u"Property: [MaxSize] must be for ControlType: [Editor]", [](TItemBase*) { return true; }},
        {u"Label", u"SelectMask:3", u"Property: [SelectMask] must be for ControlType: [AniList]",
         [](TItemBase*) { return true; }},
        {u"Label", u"DataBindType:2:17", nullptr,
         [](TItemBase* r) { auto* l = static_cast<TUILabel*>(r); return l->DataBindType == 2 && l->DataBindParam == 17; }},
        {u"Label", u"DataBindType:1:17", nullptr,
         [](TItemBase* r) { auto* l = static_cast<TUILabel*>(r); return l->DataBindType == 1 && l->DataBindParam == 0; }},
        {u"SmallMap", u"SmallMapPositionOffset:12:-3", nullptr,
         [](TItemBase* r) { auto* m = static_cast<TUISmallMap*>(r); return m->PositionOffsetX == 12 && int32_t(m->PositionOffsetY) == -3; }},
        {u"ImageProgress", u"ProgressRect:1,2,10,5", nullptr,
         [](TItemBase* r) { return static_cast<TUIAnimationProgress*>(r)->ProgressRect == VXUIRect{1, 2, 10, 6}; }},
        {u"Editor", u"AutoShift:5", nullptr, [](TItemBase* r) { return static_cast<TUIEditor*>(r)->AutoShift == 1; }},
        {u"Editor", u"Alignment:0x102", nullptr, [](TItemBase* r) { return static_cast<TUIEditor*>(r)->Alignment == 2; }},
        {u"AniButton", u"Alignment:0x10002", nullptr,
         [](TItemBase* r) { return static_cast<TUIAniButton*>(r)->Alignment == 0x10002; }},
        {u"ZoneMap", u"DynamicDataSource:4", nullptr,
         [](TItemBase* r) { return static_cast<TUIZoneMap*>(r)->DynamicDataSource == 4; }},
        {u"Label", u"UnknownKey:4", nullptr, [](TItemBase*) { return true; }},
        // Hexadecimal values hold nothing but hex digits; anything else reads 0, and a key
        // whose value reads 0 keeps the value as its script.
        {u"Label", u"EKeyLeft:0x1G;", nullptr,
         [](TItemBase* r) { return r->EKeyLeft == 0 && r->EKeyLeftScript == u"0x1G"; }},
        {u"Label", u"EKeyDown:0x1F;", nullptr,
         [](TItemBase* r) { return r->EKeyDown == 0x1F && r->EKeyDownScript.empty(); }},
        {u"Label", u"TxtFont:0x1G", nullptr, [](TItemBase* r) { return r->TxtFont == 0; }},
        {u"Editor", u"Readonly:0x0G", nullptr, [](TItemBase* r) { return static_cast<TUIEditor*>(r)->Readonly == 0; }},
        {u"ImageProgress", u"ProgressRect:0x10,0x2G,0x4,2", nullptr,
         [](TItemBase* r) { return static_cast<TUIAnimationProgress*>(r)->ProgressRect == VXUIRect{16, 0, 19, 1}; }},
        {u"AniList", u"CommonColor:(0xFF, 0x1G ,0x20)", nullptr,
         [](TItemBase* r) { return static_cast<TUIAniList*>(r)->CommonColor == 0x2000FFu; }},
        {u"Label", u"DataBindType:0x2:0x11", nullptr,
         [](TItemBase* r) { auto* l = static_cast<TUILabel*>(r); return l->DataBindType == 2 && l->DataBindParam == 17; }},
        {u"Label", u"DataBindType:0x2G:0x11", nullptr,
         [](TItemBase* r) { auto* l = static_cast<TUILabel*>(r); return l->DataBindType == 0 && l->DataBindParam == 0; }},
        {u"CheckBox", u"DataBind:0x1:0x5G:6", nullptr,
         [](TItemBase* r) { return r->bindSlots[1] == VXUIBindSlot{0, 6, 0}; }},
        {u"GridItem", u"SelectedAnimation:0x4E2G.s01", nullptr,
         [](TItemBase* r) { return static_cast<TUIGridItem*>(r)->SelectedAnimation == 0; }},
        {u"Label", u"  title  : Hello world ; ignored", nullptr,
         [](TItemBase* r) { return static_cast<TUILabel*>(r)->Title == u"Hello world"; }},
    };
    for (const Case& c : cases) {
        // The last error outlives a parse, so a message from the row before would otherwise count
        // for this one.
        VXUIClearLastError();
        // Tabs before a property do not matter; it goes to the latest control. A refused property
        // does not cost the control, which must exist in each row.
        Page p = Parse(std::u16string(kHead) + u"\t" + c.control + u":1;0,0,10,10;\n\t\t." + c.property + u"\n");
        ASSERT_TRUE(p && p->controls);
        std::string label(c.property, c.property + std::char_traits<char16_t>::length(c.property));
        EXPECT_EQ(Error(), c.error ? c.error : u"") << label;
        EXPECT_TRUE(c.check(p->controls)) << label;
    }
}

TEST(VXUIPageText, ListColumns) {
    Page p = Parse(std::u16string(kHead) +
                   u"\tAniList:1;0,0,10,10;\n"
                   u"\t.ColumnsInfo: 40,CTText,0,name | 32,CTAnimation,7 | | 20, CTInteger |\n"
                   u"\t.ColumnsFont: 1|2|3|4|5|\n"
                   u"\t.ColumnsReference: 9|8\n"
                   u"\t.ColumnsCountRef: 1,100|3,300|4,400|0,5\n"
                   u"\t.ListSortInfo: 2,7,desc\n");
    ASSERT_TRUE(p && p->controls);
    auto* l = static_cast<TUIAniList*>(p->controls);
    // The empty third entry counts as a column, but the bar at the end adds none. The fifth font
    // has no column and is dropped. The references 9 and 8 replace the first two column numbers,
    // while the third column keeps its preset, which counts from 1 and so is 3. The pairs of
    // ColumnsCountRef also count from 1: "3,300" lands in Columns[2].
    ASSERT_EQ(l->ColumnCount, 4);
    EXPECT_EQ(l->Columns[0].width, 40);
    EXPECT_EQ(l->Columns[0].kind, 0);
    EXPECT_EQ(l->Columns[0].referenceText, u"name");
    EXPECT_EQ(l->Columns[1].kind, 1);
    EXPECT_EQ(l->Columns[1].referenceNumber, 7u);
    EXPECT_EQ(l->Columns[2].width, 0); // empty entry keeps its preset
    EXPECT_EQ(l->Columns[3].kind, 2);
    EXPECT_EQ(l->Columns[3].font, 4);
    EXPECT_EQ(l->Columns[0].columnNumber, 9);
    EXPECT_EQ(l->Columns[2].columnNumber, 3);
    EXPECT_EQ(l->Columns[0].countReference, 100u);
    EXPECT_EQ(l->Columns[2].countReference, 300u);
    EXPECT_EQ(l->Columns[3].countReference, 0u); // column number = count is left out
    EXPECT_EQ(l->SortColumn, 2);
    EXPECT_EQ(l->SortKey, 7);
    EXPECT_EQ(l->SortDescending, 1);
}

TEST(VXUIPageText, ColumnsBeyond64AreDropped) {
    std::u16string info;
    for (int i = 0; i < 70; ++i)
        info += u"5,CTText|";
    Page p = Parse(std::u16string(kHead) + u"\tAniList:1;0,0,10,10;\n\t.ColumnsInfo:" + info + u"\n");
    ASSERT_TRUE(p && p->controls);
    EXPECT_EQ(static_cast<TUIAniList*>(p->controls)->ColumnCount, 64);
}

TEST(VXUIPageText, MenuIdsReadAsTheirOwnValue) {
    // The first menu line of a file and the later ones read their value alike.
    Page p = Parse(std::u16string(kHead) + u"MenuResource: 0x1A ;\r\nMenuResource: 0x1B;\nMenuResource:0x1G;\n");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->GetMenuCount(), 3u);
    EXPECT_EQ(p->menus[0].menuId, 0x1Au);
    EXPECT_EQ(p->menus[1].menuId, 0x1Bu);
    // A menu whose number cannot be read is still added, under 0.
    EXPECT_EQ(p->menus[2].menuId, 0u);
}

TEST(VXUIPageText, Menus) {
    Page p = Parse(std::u16string(kHead) +
                   u"\tLabel:1;0,0,1,1;\nMenuResource:10\nMenuItem:x\n.Title: Open ;\n.MenuEvent:SendEvt(1,2);\n"
                   u".MenuItemID:0x20\n.MenuStatus:false\nMenuItem:Separator\n.Title:sep\nMenuItem:y\n.MenuStatus:no\n"
                   u"MenuResource:11\n.Title:orphan\nMenuItem:z\n\tLabel:2;0,0,1,1;\nPage:2;800X600;Q\n");
    // The first MenuResource line puts the parser in menu mode, which lasts to the end of the
    // text, so label 2 and page 2 are both ignored. Only "false" switches an item off: "no" leaves
    // the third one enabled. The title "orphan" comes before the first item of menu 11 and makes
    // no item of its own, so that menu has one.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->next, nullptr); // a "Page" line in menu mode is ignored
    EXPECT_EQ(p->controls->next, nullptr);
    ASSERT_EQ(p->GetMenuCount(), 2u);
    const VXUIPageMenu& m = p->menus[0];
    EXPECT_EQ(m.menuId, 10u);
    ASSERT_EQ(m.GetItemCount(), 3u);
    EXPECT_EQ(m.items[0].title, u"Open");
    EXPECT_EQ(m.items[0].event, u"SendEvt(1,2)");
    EXPECT_EQ(m.items[0].itemId, 0x20u);
    EXPECT_EQ(m.items[0].enabled, 0);
    EXPECT_EQ(m.items[1].separator, 1);
    EXPECT_EQ(m.items[1].title, u"sep");
    EXPECT_EQ(m.items[2].enabled, 1);
    EXPECT_EQ(p->menus[1].menuId, 11u);
    EXPECT_EQ(p->menus[1].GetItemCount(), 1u);
}

TEST(VXUIPageText, PageProperties) {
    Page p = Parse(std::u16string(kHead) + u".PageInitScript: SendEvt(1,5) ;x\n.PageMusic:0x10\n.PageVolume:80\n"
                                           u".PageMusicLoop:1\n.PageShortCutScript:SendEvt(2,6)\n");
    ASSERT_TRUE(p);
    // The value ends at the first ";" and loses the blanks around it, so the "x" behind it is
    // dropped.
    EXPECT_EQ(p->PageInitScript, u"SendEvt(1,5)");
    EXPECT_EQ(p->PageShortCutScript, u"SendEvt(2,6)");
    EXPECT_EQ(p->PageMusic, 16u);
    EXPECT_EQ(p->PageVolume, 80u);
    EXPECT_EQ(p->PageMusicLoop, 1u);
}

TEST(VXUIPageText, EmptyPathSetsTheError) {
    VXUIClearLastError();
    EXPECT_EQ(LoadDataFromFile(nullptr), nullptr);
    // Checked before the second load, which fails too and may leave a message of its own.
    EXPECT_EQ(Error(), u"LoadDataFromFile(), FileName is Empty!");
    EXPECT_EQ(LoadDataFromFile(u"/nonexistent/vx-ui/00001.s02"), nullptr);
}

} // namespace
