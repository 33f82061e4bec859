// The sample's chat view and chat line as a player sees them in the real client: the view's
// text stays inside its box on every page the page arrows show, and every line shows whole on
// one of them; typing a long line keeps the caret and the last characters typed in sight.
// Checked on the presented frames' pixels; frames are kept under the test's folder (frames/).
#include "tests/client/ClientHarness.h"
#include "tests/client/SampleKit.h"

#include "gfx/CGfxImageCodec.h"
#include "platform/Utf.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIControlCalls.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXRichTextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using vxtest::BuildSample;
using vxtest::ClientHarness;
using vxtest::Empty;

namespace {

struct Screen {
    ClientHarness& h;

    uint16_t At(int x, int y) const {
        const platform::CapturedFrame& f = h.system.LastFrame();
        if (x < 0 || y < 0 || x >= f.width || y >= f.height)
            return 0;
        return f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
    }
    VXUIRect RectOf(uint32_t id) const {
        VXUIRect r{};
        if (VXUIObject* c = h.UI().FindControl(id))
            c->GetScreenRect(&r);
        return r;
    }
    void ClickAt(int x, int y) {
        h.system.PushPointer(platform::EventKind::PointerMove, x, y);
        h.system.PushPointer(platform::EventKind::PointerDown, x, y, platform::mk::kLeftButton);
        h.system.PushPointer(platform::EventKind::PointerUp, x, y);
        h.Frames(3);
    }
    // The last frame as frames/<name>.png in the harness folder.
    void Keep(const std::string& name) const {
        ASSERT_TRUE(vxtest::SaveFramePng(h.system.LastFrame(), h.folder + "frames/" + name + ".png"));
    }
    void Click(uint32_t id) {
        const VXUIRect r = RectOf(id);
        ASSERT_LT(r.left, r.right) << "control " << id << " is not on the page";
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

// Line i's colour: full green, red stepping by one 5-bit level, so the glyphs' solid pixels tell
// the lines apart (edges blend with the dark panel and never reach full green).
constexpr int kLines = 30;
std::u16string LineMarkup(int i) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "<C = 0x00%02xff00, T = \"Wgjp line %d\">", ((i + 1) << 3) | 7, i + 1);
    return platform::FromUtf8(buffer);
}
int LineOf(uint16_t pixel) {
    if ((pixel >> 5 & 63) != 63 || (pixel & 31) != 0)
        return -1;
    const int i = (pixel >> 11) - 1;
    return i >= 0 && i < kLines ? i : -1;
}

// The sample installation's game page in a started client, drawn twice.
void OpenGamePage(ClientHarness& h) {
    ASSERT_TRUE(BuildSample(h.folder));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    ASSERT_EQ(h.UI().LoadPage(kVXSampleGamePage), VX_OK);
    h.Frames(2);
}

} // namespace

TEST(SampleChat, TheChatViewDrawsInsideItsBoxOnEveryPageAndEveryLineWhole) {
    ClientHarness h(Empty());
    ASSERT_NO_FATAL_FAILURE(OpenGamePage(h));
    Screen s{h};
    auto* view = dynamic_cast<VXChatBulletin*>(h.UI().FindControl(kVXSampleChatView));
    ASSERT_NE(view, nullptr);
    const VXUIRect box = s.RectOf(kVXSampleChatView);
    ASSERT_LT(box.bottom, s.RectOf(kVXSampleChatEditor).top);

    // The bands just outside the box, above it and down to the chat line, as the empty page
    // shows them.
    struct Band {
        int top, bottom;
    };
    const Band bands[] = {{box.top - 8, box.top - 1}, {box.bottom + 1, s.RectOf(kVXSampleChatEditor).top - 1}};
    std::vector<uint16_t> empty;
    for (const Band& b : bands)
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                empty.push_back(s.At(x, y));

    for (int i = 0; i < kLines; ++i)
        VXUIChatAddText(view, LineMarkup(i).c_str());
    h.Frames(2);
    VXRichTextBox* text = view->GetBox();
    ASSERT_NE(text, nullptr);
    ASSERT_GE(text->pageCount, 3);
    ASSERT_TRUE(view->IsAtEnd());

    // From the last page back to the first with the page-up arrow.
    std::set<int> shown;
    const int pages = text->pageCount;
    for (int page = pages - 1; page >= 0; --page) {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_EQ(text->currentPage, page);
        s.Keep("chat-page-" + std::to_string(page));
        size_t at = 0, strays = 0;
        for (const Band& b : bands)
            for (int y = b.top; y <= b.bottom; ++y)
                for (int x = box.left; x <= box.right; ++x)
                    strays += s.At(x, y) != empty[at++];
        EXPECT_EQ(strays, 0u) << "pixels drawn outside the chat view";
        // A line's solid pixels all lie inside the box.
        const platform::CapturedFrame& f = h.system.LastFrame();
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const int line = LineOf(s.At(x, y));
                if (line < 0)
                    continue;
                EXPECT_TRUE(x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)
                    << "line " << line + 1 << " at (" << x << ", " << y << ")";
                shown.insert(line);
            }
        if (page > 0)
            s.Click(kVXSampleChatPageUp);
    }
    std::vector<int> missing;
    for (int line = 0; line < kLines; ++line)
        if (!shown.count(line))
            missing.push_back(line + 1);
    EXPECT_TRUE(missing.empty()) << "lines never shown: " << ::testing::PrintToString(missing);
}

// Typing a line longer than the chat line: after every 50 characters the caret stands inside
// the line, right after the wide letters just typed, which are drawn there.
TEST(SampleChat, TypingALongLineKeepsTheCaretAndTheLastCharactersInSight) {
    ClientHarness h(Empty());
    ASSERT_NO_FATAL_FAILURE(OpenGamePage(h));
    Screen s{h};
    const VXUIRect line = s.RectOf(kVXSampleChatEditor);
    s.Click(kVXSampleChatEditor);

    constexpr uint16_t kCaret = 0xFFE0; // the caret's yellow
    // The line's white text, its smoothed edges included (the panel behind is dark).
    const auto isText = [](uint16_t p) { return (p >> 11) >= 22 && (p >> 5 & 63) >= 44 && (p & 31) >= 22; };
    for (int typed = 0; typed < 200;) {
        // Dots fill the line; each 50 ends with five wide letters.
        for (int i = 0; i < 45; ++i, ++typed)
            h.system.PushChar(u'.');
        for (int i = 0; i < 5; ++i, ++typed)
            h.system.PushChar(u'W');
        h.Frames(2);
        SCOPED_TRACE(std::to_string(typed) + " characters typed");
        // The caret blinks every 400 ms: wait for it to show (the client's own clock).
        int caretX = -1;
        for (int frame = 0; frame < 200 && caretX < 0; ++frame) {
            h.Frame();
            for (int y = line.top; y <= line.bottom && caretX < 0; ++y)
                for (int x = 0; x <= line.right + 8 && caretX < 0; ++x) // the quick bar starts further right
                    if (s.At(x, y) == kCaret)
                        caretX = x;
        }
        s.Keep("chat-line-" + std::to_string(typed));
        ASSERT_GE(caretX, 0) << "no caret in the chat line's rows";
        EXPECT_GE(caretX, line.left);
        EXPECT_LE(caretX + 3, line.right);
        // The five W's stand just left of the caret: their strokes fill many rows there, where
        // dots would fill one or two.
        std::set<int> rows;
        for (int y = line.top; y <= line.bottom; ++y)
            for (int x = std::max(line.left, caretX - 40); x < caretX; ++x)
                if (isText(s.At(x, y)))
                    rows.insert(y);
        EXPECT_GE(rows.size(), 6u) << "the last letters typed are not drawn before the caret";
    }
}
