/*
 * Tests the chat log, which appends text to a rich text box, pages through it and empties it after
 * a quiet time. The fixture initialises the log and gives it a surface and rect before any text is
 * added, since the box takes its position and width from that rect. Most checks read the box's
 * lines directly; the last test compares drawn pixels using a real font.
 */
#include "ui/controls/VXChatBulletin.h"

#include "resources/VXFontManager.h"
#include "tests/ui/ControlTestKit.h"

#include <filesystem>

using uitest::ControlTest;

namespace {

class Bulletin : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_EQ(log.Init(), VX_OK);
        log.surface = target.get();
        log.SetRect({10, 10, 209, 45}); // 36 high: three 12-pixel rows a page
        log.textColour = 0xFFFFFF;
    }
    VXChatBulletin log;
};

} // namespace

// AddLine splits at the newline, so three calls leave four lines, in the order they were added.
TEST_F(Bulletin, LinesAppendAndBothAddsSetTheBoxUp) {
    log.AddText(u"first");
    log.AddLine(u"second\nthird");
    log.AddLine(u"fourth");
    VXRichTextBox* box = log.GetBox();
    ASSERT_EQ(box->GetLineCount(), 4u);
    EXPECT_EQ(box->GetLine(0)->runs[0].text, u"first");
    EXPECT_EQ(box->GetLine(3)->runs[0].text, u"fourth");
    EXPECT_EQ(box->left, 10);
    EXPECT_EQ(box->width, 200);
    EXPECT_EQ(box->maxHeight, VX_CHAT_LOG_MAX_HEIGHT);
    log.AddText(u""); // ignored
    EXPECT_EQ(box->GetLineCount(), 4u);
}

TEST_F(Bulletin, UpperFirstPagingAndOffset) {
    log.upperFirst = 1;
    for (const char16_t* t : {u"one", u"two", u"three", u"four", u"five"})
        log.AddText(t);
    EXPECT_EQ(log.GetBox()->GetLine(0)->runs[0].text, u"One");
    log.ScrollToEnd();
    EXPECT_TRUE(log.IsAtEnd());
    log.ScrollUp();
    EXPECT_FALSE(log.IsAtEnd());
    // Read after scrolling, just before the move, so that the difference of 7 comes from Offset
    // alone.
    int32_t top = log.GetBox()->GetLine(0)->top;
    log.Offset(5, 7);
    EXPECT_EQ(log.GetBox()->left, 15);
    EXPECT_EQ(log.GetBox()->GetLine(0)->top, top + 7);
}

// A setting of 10 clears at 11000 ticks, not at 10000: the line survives a draw at 10999 and is
// gone one tick later.
TEST_F(Bulletin, AutoClearAfterQuiet) {
    log.autoClear = 10;
    log.AddText(u"hello");
    clock.Advance(10999);
    log.Draw();
    EXPECT_EQ(log.GetBox()->GetLineCount(), 1u);
    clock.Advance(1);
    log.Draw();
    EXPECT_EQ(log.GetBox()->GetLineCount(), 0u);
}

TEST_F(Bulletin, ChatLineOnDejaVu) {
    const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    std::filesystem::path root = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "chat-dejavu";
    std::filesystem::create_directories(root / "resource" / "font");
    // Overwriting lets the test run again in the same build folder, where the copy from an earlier
    // run still exists.
    std::filesystem::copy_file(font, root / "resource" / "font" / "00001.fnt",
                               std::filesystem::copy_options::overwrite_existing);
    // Declaration order matters here: dejavu points to fonts and scoped is built on dejavu. They
    // are destroyed in reverse, so neither is left using something already gone.
    VXFontManager fonts;
    ASSERT_EQ(fonts.LoadFonts(uitest::Widen(root.string()).c_str()), 1);
    uitest::DejaVuServices dejavu(&fonts);
    VXScopedControlServices scoped(dejavu);

    Clear(0x202020);
    log.SetRect({10, 10, 209, 69});
    log.upperFirst = 1;
    log.AddText(u"<C = 0x00ffff00, T = \"[Info]: \">the gate opens at dawn.");
    log.AddLine(u"Ann: <C = 0x0080ff80, U = 1, S = 5, T = \"Iron Sword\"> for sale\nBob: how much?");
    log.Draw();
    ExpectGolden("chat_bulletin_dejavu", {0, 0, 220, 80});
}
