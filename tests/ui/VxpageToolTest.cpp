/*
 * Runs the page tool as a separate process on a text page written afresh for the test, then loads
 * its output through LoadDataFromFile and compares the records. The same source goes through the
 * tool twice, once by default and once with --binary, and both results pass through Check, which
 * expects menus from the first form only. The failure test looks at the exit status and at the
 * output file being absent.
 */
#include "ui/VXUIPageFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Frees the menu data while the page record still exists, because VXUIFreePageRecords releases the
// record that call is given.
struct PageFreer {
    void operator()(VXUIPageRecord* p) const {
        if (p)
            VXUIFreeMenuData(p);
        VXUIFreePageRecords(p);
    }
};
using Page = std::unique_ptr<VXUIPageRecord, PageFreer>;

// Widens byte by byte without decoding UTF-8, so it suits ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class Vxpage : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::string(VX_BINARY_DIR) + "/test-output/ui-vxpage-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        std::ofstream(dir + "/page.txt", std::ios::binary)
            << "// logon page\r\nPage:1;1024X768;\"Logon\"\r\n.PageInitScript:SendEvt(1,100)\r\n"
               "\tAnimation:10;0,0,1024,768;Attr:3;\r\n\t.bgAnimation:20001.s01\r\n"
               "\t\tEditor:11;400,300,200,24;Attr:7;\r\n\t\t.Title:\xC3\xA9t\xC3\xA9\r\n"
               "\t\tAniButton:12;400,340,80,24;Attr:3;\r\n\t\t.EventOnClick:SendEvt(3,1,$11)\r\n"
               "MenuResource:5\nMenuItem:x\n.Title:Copy\n";
    }
    int Run(const std::string& args) { return std::system(("'" VXPAGE_EXE "' " + args + " 2>/dev/null").c_str()); }
    void Check(const VXUIPageRecord& page, bool menus) {
        EXPECT_EQ(page.id, 1u);
        EXPECT_EQ(page.resolution, 8u);
        EXPECT_EQ(std::u16string(page.name), u"Logon");
        EXPECT_EQ(page.PageInitScript, u"SendEvt(1,100)");
        ASSERT_TRUE(page.controls);
        EXPECT_EQ(static_cast<TUIAnimation*>(page.controls)->bgAnimation, 20001u);
        TItemBase* editor = page.controls->firstChild;
        ASSERT_TRUE(editor);
        // The source holds the two accented letters as UTF-8 pairs (C3 A9); one UTF-16 unit for
        // each shows that the text was decoded, not widened bytewise.
        EXPECT_EQ(static_cast<TUIEditor*>(editor)->Title, u"\u00e9t\u00e9");
        ASSERT_TRUE(editor->next);
        EXPECT_EQ(editor->next->EventOnClick, u"SendEvt(3,1,$11)");
        EXPECT_EQ(page.GetMenuCount(), menus ? 1u : 0u);
    }
    std::string dir;
};

TEST_F(Vxpage, EncipheredAndBinaryPagesReadBack) {
    ASSERT_EQ(Run("'" + dir + "/page.txt' '" + dir + "/00001.s02'"), 0);
    ASSERT_EQ(Run("--binary '" + dir + "/page.txt' '" + dir + "/00002.s02'"), 0);
    Page text(LoadDataFromFile(Wide(dir + "/00001.s02").c_str()));
    ASSERT_TRUE(text);
    Check(*text, true);
    Page binary(LoadDataFromFile(Wide(dir + "/00002.s02").c_str()));
    ASSERT_TRUE(binary);
    Check(*binary, false);
}

TEST_F(Vxpage, RefusesTextWithoutAPage) {
    std::ofstream(dir + "/none.txt") << "\tLabel:1;0,0,1,1;\n";
    EXPECT_NE(Run("'" + dir + "/none.txt' '" + dir + "/x.s02'"), 0);
    EXPECT_NE(Run("--binary '" + dir + "/missing.txt' '" + dir + "/x.s02'"), 0);
    EXPECT_NE(Run(""), 0);
    // One output name serves both failing runs that name a file, so this single check covers the
    // two of them.
    EXPECT_FALSE(std::ifstream(dir + "/x.s02").good());
}

} // namespace
