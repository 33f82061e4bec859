// What a person types is what goes out and what shows, played at the headless client against the
// sample servers: characters arrive as SDL's window hands them on (a letter outside the first
// plane as its two UTF-16 units), Ctrl+C and Ctrl+V as their control characters, and what is
// read is the wire through the relay, the chat view, the bubbles and the presented frames.
//
// - Characters whose codes equal the keys' (U+7011 to U+7019), emoji, brackets and backslashes
//   in the chat line: the line on the wire and in the chat view, the servers keeping the player.
// - Copy and paste in the chat line; the account box showing what it holds; a shortened long
//   line scrolling back; a line of spaces.
// - Another player's bubble reads as the chat view does (a second client in a second process).
#include "tests/client/GameServer.h"
#include "tests/client/SessionDriver.h"

#include "client/VXSimulationClientManager.h"
#include "platform/HeadlessWindow.h"
#include "platform/Utf.h"
#include "platform/Window.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "world/VXSimulationObject.h"
#include "world/effects/VXOverheadEffects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::SampleServers;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;

namespace {

bool HasHalfLetter(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF, low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        if (high && !(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF))
            return true;
        if (low && !(i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF))
            return true;
    }
    return false;
}

// A screen region's pixels, row by row.
std::vector<uint16_t> Region(SessionDriver& d, const VXUIRect& r) {
    std::vector<uint16_t> out;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            out.push_back(d.Pixel(x, y));
    return out;
}

// The columns of a region (relative to its left) where any pixel differs from the reference.
std::vector<int> ChangedColumns(const VXUIRect& r, const std::vector<uint16_t>& now, const std::vector<uint16_t>& ref,
                                uint16_t ignore = 0) {
    const int w = r.right - r.left + 1;
    std::vector<int> columns;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y <= r.bottom - r.top; ++y) {
            const size_t i = size_t(y * w + x);
            if (now[i] != ref[i] && (ignore == 0 || now[i] != ignore)) {
                columns.push_back(x);
                break;
            }
        }
    return columns;
}

} // namespace

// Each line typed in the chat line goes out as typed and reads back so in the chat view; a
// character that shares a key's code is typed, not pressed; Backspace takes a whole emoji, and the
// servers never get half of one, so the player stays in the world.
TEST(SessionTyping, TheChatLineSendsAndShowsWhatWasTyped) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-typing-chat"));
    vxtest::InGameSession game(servers, 1);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    int32_t startX = 0, startY = 0;
    ASSERT_TRUE(d.ActorCell(&startX, &startY));

    struct Case {
        const char* name;
        const char* typed;
        std::vector<int32_t> keys; // window keys after the typing
        const char16_t* shown;     // what the chat view shows after "Brena: "
        const char16_t* wire;      // the run's text as it goes on the wire
    };
    const Case cases[] = {
        {"U+7013, left's code, moves nothing", "ab\xe7\x80\x93" "cd", {}, u"ab\u7013cd", u"ab\u7013cd"},
        {"U+7011, F4's code, stays", "\xe6\x88\x91\xe4\xbb\xac\xe5\x8e\xbb\xe7\x9c\x8b\xe7\x80\x91\xe5\xb8\x83\xe5\x90\xa7", {},
         u"\u6211\u4eec\u53bb\u770b\u7011\u5e03\u5427", u"\u6211\u4eec\u53bb\u770b\u7011\u5e03\u5427"},
        // F11's code would turn walking by keys on, and the arrow after it would walk.
        {"U+7016 and U+7019, F11's and Delete's codes", "x\xe7\x80\x96\xe7\x80\x99y", {sdlkey::kRight}, u"x\u7016\u7019y",
         u"x\u7016\u7019y"},
        {"backspace after emoji", "a\xf0\x9f\x98\x80\xf0\x9f\x98\x81", {sdlkey::kBackspace}, u"a\U0001F600",
         u"a\U0001F600"},
        {"backspace over an emoji in the middle", "a\xf0\x9f\x98\x80z", {sdlkey::kLeft, sdlkey::kBackspace}, u"az", u"az"},
        {"escaped brackets typed", "\\[ok\\]", {}, u"\\[ok\\]", u"\\\\\\\\[ok\\\\\\\\]"},
        {"tags typed", "<y> <b>x</b>", {}, u"<y> <b>x</b>", u"\\[y\\] \\[b\\]x\\[/b\\]"},
        {"a backslash and n", "C:\\new", {}, u"C:\\new", u"C:\\\\\\\\new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(d.Click(kVXSampleChatEditor));
        d.Type(c.typed);
        for (int32_t key : c.keys)
            d.PressWindowKey(key);
        const size_t before = d.World().Sent().size();
        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(d.WaitFor([&] { return !d.ChatWire(before).empty(); })) << "nothing was said";
        const std::u16string wire = d.ChatWire(before).front();
        EXPECT_FALSE(HasHalfLetter(wire));
        const std::u16string run = std::u16string(u"T = \"") + c.wire + u"\"\\]";
        EXPECT_NE(wire.find(run), std::u16string::npos) << platform::ToUtf8(wire);
        const std::u16string line = std::u16string(u"Brena: ") + c.shown + u"\n";
        EXPECT_TRUE(d.WaitFor([&] { return d.ChatViewText().find(line) != std::u16string::npos; }, 20000))
            << "the chat view holds \"" << platform::ToUtf8(d.ChatViewText()) << "\"";
        // Past the client's 500 ms guard against a repeated message.
        d.Frames(60);
    }
    // Nothing walked, and the servers kept the player.
    int32_t x = 0, y = 0;
    ASSERT_TRUE(d.ActorCell(&x, &y));
    EXPECT_EQ(x, startX);
    EXPECT_EQ(y, startY);
    EXPECT_TRUE(d.InGame());
    EXPECT_EQ(servers.Log().find("left the world"), std::string::npos) << servers.Log();
    d.Keep("typed");
}

// A line of nothing but spaces says nothing: it is not sent (the next line is the first to go);
// spaces around words go as typed.
TEST(SessionTyping, ALineOfSpacesIsNotSent) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-typing-spaces"));
    vxtest::InGameSession game(servers, 1);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    ASSERT_TRUE(d.Click(kVXSampleChatEditor));
    const size_t before = d.World().Sent().size();
    d.Type("   ");
    d.PressWindowKey(sdlkey::kReturn);
    EXPECT_EQ(d.TextOf(kVXSampleChatEditor), u"") << "the line stays after Enter";
    d.Type("  after  ");
    d.PressWindowKey(sdlkey::kReturn);
    ASSERT_TRUE(d.WaitFor([&] { return !d.ChatSent(before).empty(); }));
    d.Frames(30);
    ASSERT_EQ(d.ChatSent(before).size(), 1u);
    EXPECT_EQ(platform::ToUtf8(d.ChatSent(before).front()), "  after  ");
}

// Ctrl+C copies the selected words, as read, and nothing at all without a selection; Ctrl+V puts
// the clipboard in as if typed: tags kept, tabs and line breaks as spaces.
TEST(SessionTyping, CopyAndPasteInTheChatLine) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-typing-clipboard"));
    vxtest::InGameSession game(servers, 1);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    platform::HeadlessWindowSystem& window = d.Harness().system;

    ASSERT_TRUE(platform::SetClipboardText(u"kept"));
    ASSERT_TRUE(d.Click(kVXSampleChatEditor));
    d.Type("bridge");
    d.PressWindowKey(sdlkey::kC, sdlkey::kModCtrl);
    std::u16string clip;
    ASSERT_TRUE(platform::GetClipboardText(&clip));
    EXPECT_EQ(clip, u"kept") << "nothing selected: the clipboard keeps what it held";

    window.PushKey(platform::vk::kShift, true);
    d.Frames(1);
    for (int i = 0; i < 3; ++i)
        d.PressWindowKey(sdlkey::kLeft);
    window.PushKey(platform::vk::kShift, false);
    d.Frames(1);
    d.PressWindowKey(sdlkey::kC, sdlkey::kModCtrl);
    ASSERT_TRUE(platform::GetClipboardText(&clip));
    EXPECT_EQ(clip, u"dge");

    // The line emptied (its own keys), then a paste.
    for (int i = 0; i < 6; ++i)
        d.PressWindowKey(sdlkey::kDelete);
    for (int i = 0; i < 6; ++i)
        d.PressWindowKey(sdlkey::kBackspace);
    ASSERT_TRUE(platform::SetClipboardText(u"<b>bold</b>\tx\r\ny"));
    d.PressWindowKey(sdlkey::kV, sdlkey::kModCtrl);
    const size_t before = d.World().Sent().size();
    d.PressWindowKey(sdlkey::kReturn);
    ASSERT_TRUE(d.WaitFor([&] { return !d.ChatWire(before).empty(); }));
    const std::u16string wire = d.ChatWire(before).front();
    EXPECT_NE(wire.find(u"T = \"\\[b\\]bold\\[/b\\] x y\"\\]"), std::u16string::npos) << platform::ToUtf8(wire);
    EXPECT_TRUE(d.WaitFor([&] { return d.ChatViewText().find(u"Brena: <b>bold</b> x y\n") != std::u16string::npos; }, 20000))
        << platform::ToUtf8(d.ChatViewText());
}

// The account box shows what it holds, tags and brackets included, with the caret where the text
// ends; the logon takes the same text.
TEST(SessionTyping, TheAccountBoxShowsWhatItHolds) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-typing-account"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    d.Frames(3);
    ASSERT_TRUE(d.Click(kVXSampleAccountEditor));
    const VXUIRect box = d.RectOf(kVXSampleAccountEditor);
    const char* typed = "\xc3\x84rger <b>x</b> 1<2 ok";
    std::vector<uint16_t> empty = Region(d, box);
    d.Type(typed);
    EXPECT_EQ(platform::ToUtf8(d.TextOf(kVXSampleAccountEditor)), typed);
    // Two frames a blink apart: the caret is what differs between them.
    std::vector<uint16_t> first = Region(d, box), second;
    ASSERT_TRUE(d.StepUntil([&] {
        second = Region(d, box);
        return second != first;
    }, 200));
    const std::vector<int> caret = ChangedColumns(box, second, first);
    ASSERT_FALSE(caret.empty());
    ASSERT_LE(caret.back() - caret.front(), 4) << "more than a caret blinks";
    const std::vector<uint16_t>& withoutCaret =
        ChangedColumns(box, first, empty).size() < ChangedColumns(box, second, empty).size() ? first : second;
    // The text's ink (what differs from the empty box) ends just before the caret.
    std::vector<int> ink = ChangedColumns(box, withoutCaret, empty);
    int inkEnd = -1;
    for (int x : ink)
        if (x < caret.front())
            inkEnd = x;
    ASSERT_GE(inkEnd, 0);
    EXPECT_LE(caret.front() - inkEnd, 4) << "the caret stands " << caret.front() - inkEnd << " pixels after the text";
    d.Keep("account-box");
}

// After Backspace shortens a long chat line the line shows from its start again: the remaining
// letters all show, not only the last few.
TEST(SessionTyping, AShortenedChatLineShowsItsStartAgain) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-typing-scroll"));
    vxtest::InGameSession game(servers, 1);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    ASSERT_TRUE(d.Click(kVXSampleChatEditor));
    const VXUIRect line = d.RectOf(kVXSampleChatEditor);
    constexpr uint16_t kCaret = 0xFFE0;
    const std::vector<uint16_t> empty = Region(d, line);
    d.Type(std::string(20, 'm'));
    const std::vector<int> shown = ChangedColumns(line, Region(d, line), empty, kCaret);
    ASSERT_FALSE(shown.empty());
    const int span = shown.back() - shown.front();
    d.Type(std::string(80, 'm'));
    for (int i = 0; i < 80; ++i)
        d.PressWindowKey(sdlkey::kBackspace);
    const std::vector<int> after = ChangedColumns(line, Region(d, line), empty, kCaret);
    ASSERT_FALSE(after.empty());
    EXPECT_GE(after.back() - after.front(), span - 2)
        << "twenty letters were shown " << span << " pixels wide, now " << after.back() - after.front();
    d.Keep("shortened");
}

// The second client of the bubble test, in a process of its own: Brena enters against the servers
// in VX_TYPING_PORTS, waits to see Aldric, says VX_TYPING_SAY and stays until VX_TYPING_STOP
// exists.
TEST(SessionTyping, DISABLED_SecondClientSays) {
    const char* ports = std::getenv("VX_TYPING_PORTS");
    const char* say = std::getenv("VX_TYPING_SAY");
    const char* stop = std::getenv("VX_TYPING_STOP");
    ASSERT_TRUE(ports && say && stop);
    unsigned door = 0, world = 0;
    ASSERT_EQ(std::sscanf(ports, "%u %u", &door, &world), 2);
    SessionDriver d;
    ASSERT_TRUE(d.Open(uint16_t(door), uint16_t(world)));
    ASSERT_TRUE(d.LogOn() && d.PickServer(1) && d.EnterWith(1));
    ASSERT_TRUE(d.WaitFor([&] { return d.Object(101) != nullptr; }));
    ASSERT_TRUE(d.Click(kVXSampleChatEditor));
    d.Type(say);
    d.PressWindowKey(sdlkey::kReturn);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(stop) && std::chrono::steady_clock::now() < until)
        d.Frame();
}

// Another player's line shows in their bubble as its words, as the chat view shows them and as the
// speaker's own bubble does: the same text, and the same pixels where the text is drawn.
TEST(SessionTyping, AnotherPlayersBubbleShowsTheWords) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-typing-bubble"));
    const std::string folder = vxtest::ScratchFolder("session-typing-bubble-stop");
    const std::string stop = folder + "stop";
    std::error_code ignored;
    fs::remove(stop, ignored);
    const std::string ports = std::to_string(servers.DoorPort()) + " " + std::to_string(servers.WorldPort());
    const std::string said = "hello from Brena";
    ::setenv("VX_TYPING_PORTS", ports.c_str(), 1);
    ::setenv("VX_TYPING_SAY", said.c_str(), 1);
    ::setenv("VX_TYPING_STOP", stop.c_str(), 1);
    vxtest::SecondProcess brena(stop);
    ASSERT_TRUE(brena.Start("SessionTyping.DISABLED_SecondClientSays"));

    vxtest::InGameSession game(servers, 0);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    VXHubbleBubbleBox* theirs = nullptr;
    ASSERT_TRUE(d.WaitFor([&] { return (theirs = d.BubbleOver(102)) != nullptr; }, 120000)) << "no bubble over Brena";
    EXPECT_EQ(platform::ToUtf8(theirs->GetText()), said);
    EXPECT_EQ(theirs->GetLineCount(), 1u);
    EXPECT_TRUE(d.WaitFor([&] { return d.ChatViewText().find(u"Brena: hello from Brena\n") != std::u16string::npos; }, 20000));
    d.Keep("brena-said");

    // Aldric says the same words; his own bubble and Brena's draw them alike.
    ASSERT_TRUE(d.Click(kVXSampleChatEditor));
    d.Type(said);
    d.PressWindowKey(sdlkey::kReturn);
    VXHubbleBubbleBox* own = nullptr;
    ASSERT_TRUE(d.WaitFor([&] { return (own = d.BubbleOver(101)) != nullptr; }, 20000));
    theirs = d.BubbleOver(102);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(platform::ToUtf8(own->GetText()), said);
    ASSERT_EQ(own->GetBubbleWidth(), theirs->GetBubbleWidth());
    ASSERT_EQ(own->GetBubbleHeight(), theirs->GetBubbleHeight());
    // The text's rows, inside the frame's pieces.
    int differing = 0;
    for (int32_t y = 16; y < own->GetBubbleHeight() - 20; ++y)
        for (int32_t x = 12; x < own->GetBubbleWidth() - 12; ++x) {
            uint32_t a = 0, b = 0;
            own->GetBubbleSurface()->GetPixel(x, y, &a);
            theirs->GetBubbleSurface()->GetPixel(x, y, &b);
            differing += a != b;
        }
    EXPECT_EQ(differing, 0);
    d.Keep("both-said");
}
