// Where the keys go in the sample installation, played as a person plays it against the sample
// servers: keys arrive as SDL's window hands them on (its virtual key, the control character it
// types), pointers at the middle of what is drawn, and what a person sees is read from the
// presented frames. Frames are kept under the test's folder (frames/).
//
// - Backspace in the chat line, at the end and in the middle, and what goes out on the wire.
// - A caret shows where the keys go, and only there (after TAB, after clicks elsewhere).
// - "Leave Vexmoor?" answers Enter (Leave), and the arrows then Enter (Stay).
// - "Keyboard" on the logon page shows the soft keyboard at once under the box that had the keys.
// - Typing into the chat line goes on there wherever the pointer rests (a button, a quick-bar
//   slot, a bar, the ground), and Enter says it all.
// - After a click beside the server or character list, the arrows move the choice and Enter
//   picks.
#include "tests/client/SessionDriver.h"

#include "client/VXSimulationClientManager.h"
#include "platform/SdlWindow.h"
#include "platform/Utf.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXChatEditor.h"
#include "ui/controls/VXCommonMsgBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vxtest::SampleServers;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;

namespace {

// A letter key as the window hands it on: the virtual key down, the character, the key up.
void PressLetter(SessionDriver& d, char letter) {
    platform::HeadlessWindowSystem& s = d.Harness().system;
    const uint32_t key = platform::VirtualKeyFromSdl(int32_t(letter));
    s.PushKey(key, true);
    s.PushChar(char16_t(letter));
    s.PushKey(key, false);
    d.Frames(2);
}

// The pointer moved through points, a frame at each, as a hand crosses the screen.
void MoveThrough(SessionDriver& d, const std::vector<std::pair<int, int>>& points) {
    for (const auto& [x, y] : points) {
        d.Harness().system.PushPointer(platform::EventKind::PointerMove, x, y);
        d.Frames(1);
    }
}

constexpr uint16_t kWhite = 0xFFFF;       // the editors' caret: their text colour
constexpr uint16_t kYellow = 0xFFE0;      // the chat line's caret
constexpr int kCaretRun = 12;             // taller than any glyph without an ascender
constexpr int kBlinkFrames = 100;         // 1.1 s of the fake clock: more than two blinks

// Over frames covering the blink, how many frames show a caret (an upright bar of its colour at
// least kCaretRun pixels tall) in each control.
std::vector<int> CaretFrames(SessionDriver& d, const std::vector<std::pair<uint32_t, uint16_t>>& controls) {
    std::vector<int> seen(controls.size(), 0);
    for (int f = 0; f < kBlinkFrames; ++f) {
        d.Frame();
        for (size_t i = 0; i < controls.size(); ++i)
            if (d.LongestRun(d.RectOf(controls[i].first), controls[i].second) >= kCaretRun)
                ++seen[i];
    }
    return seen;
}

// The chat line's characters, without the markup of its export.
std::u16string LineText(SessionDriver& d) {
    auto* line = dynamic_cast<VXChatEditor*>(d.UI().FindControl(kVXSampleChatEditor));
    std::u16string text;
    if (line)
        for (int32_t i = 0; i < line->GetCellCount(); ++i)
            text += VXChatEditor::CellText(line->GetCell(i));
    return text;
}

} // namespace

TEST(SessionKeys, BackspaceInTheChatLineRemovesTheCellBeforeTheCaretAndTheLineGoesOutSo) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-chat"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;

    struct Case {
        const char* name;
        const char* typed;
        int lefts;
        int backspaces;
        const char* then;
        const char16_t* sent;
    };
    const Case cases[] = {
        {"at the end", "abc", 0, 1, "d", u"abd"},
        {"twice at the end", "hello", 0, 2, "p!", u"help!"},
        {"the only character", "a", 0, 1, "b", u"b"},
        {"in the middle", "abcd", 2, 1, "X", u"aXcd"},
        {"one from the end", "abcd", 1, 1, "Y", u"abYd"},
        {"at the start", "ab", 2, 1, "Z", u"Zab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(d.Click(kVXSampleChatEditor));
        d.Type(c.typed);
        for (int i = 0; i < c.lefts; ++i)
            d.PressWindowKey(sdlkey::kLeft);
        for (int i = 0; i < c.backspaces; ++i)
            d.PressWindowKey(sdlkey::kBackspace);
        d.Type(c.then);
        const size_t before = d.World().Sent().size();
        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(d.WaitFor([&] { return !d.ChatSent(before).empty(); })) << "nothing was said";
        EXPECT_EQ(platform::ToUtf8(d.ChatSent(before).front()), platform::ToUtf8(c.sent));
        // Past the client's 500 ms guard against a repeated message.
        d.Frames(60);
    }
    d.Keep("chat-sent");
}

TEST(SessionKeys, ACaretShowsInTheLogonBoxThatHasTheKeysAndOnlyThere) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-caret-logon"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    // Letters without ascenders: no glyph stands as tall as a caret.
    ASSERT_TRUE(d.Click(kVXSampleAccountEditor));
    d.Type("euro");
    std::vector<int> seen = CaretFrames(d, {{kVXSampleAccountEditor, kWhite}, {kVXSamplePasswordEditor, kWhite}});
    EXPECT_GT(seen[0], 0) << "clicked into the account box: no caret there";
    EXPECT_EQ(seen[1], 0) << "a caret in the password box, which has no keys";

    d.PressWindowKey(sdlkey::kTab);
    seen = CaretFrames(d, {{kVXSampleAccountEditor, kWhite}, {kVXSamplePasswordEditor, kWhite}});
    d.Keep("tab-to-password");
    EXPECT_EQ(seen[0], 0) << "after TAB the account box still draws a caret";
    EXPECT_GT(seen[1], 0) << "after TAB the password box has the keys but draws no caret";
    d.Type("vex");
    EXPECT_EQ(d.TextOf(kVXSampleAccountEditor), u"euro");
    EXPECT_EQ(d.TextOf(kVXSamplePasswordEditor), u"vex");
}

TEST(SessionKeys, ACaretShowsInTheChatLineOnlyWhileItHasTheKeys) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-caret-chat"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    const vxtest::ScreenPoint line = d.MiddleOf(kVXSampleChatEditor);
    const vxtest::ScreenPoint view = d.MiddleOf(kVXSampleChatView);
    const vxtest::ScreenPoint up = d.MiddleOf(kVXSampleChatPageUp);
    int cx = 0, cy = 0;
    ASSERT_TRUE(d.ActorCell(&cx, &cy));
    int gx = 0, gy = 0;
    ASSERT_TRUE(d.CellToScreen(cx + 4, cy - 6, &gx, &gy));

    struct Case {
        const char* name;
        // After a click into the chat line: where the hand goes and what it clicks.
        std::vector<std::pair<int, int>> path;
        bool clickAtEnd;
        bool keys;
    };
    const Case cases[] = {
        {"clicked into the chat line", {}, false, true},
        // The arrow takes clicks only: it pages, and the keys stay.
        {"then the page-up arrow clicked", {{view.x, view.y}, {up.x, up.y}}, true, true},
        {"then the ground clicked, the hand crossing the chat view", {{view.x, view.y}, {gx, gy}}, true, false},
        {"then the ground clicked straight", {{gx, gy}}, true, false},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveThrough(d, {{line.x, line.y}});
        d.ClickAt(line.x, line.y);
        d.Type("hi");
        MoveThrough(d, c.path);
        if (c.clickAtEnd)
            d.ClickAt(c.path.back().first, c.path.back().second);
        const std::vector<int> seen = CaretFrames(d, {{kVXSampleChatEditor, kYellow}});
        d.Keep("chat-caret-" + std::to_string(++kept));
        const std::u16string before = d.TextOf(kVXSampleChatEditor);
        d.Type("q");
        const bool typed = d.TextOf(kVXSampleChatEditor) != before;
        EXPECT_EQ(typed, c.keys) << "the chat line " << (typed ? "took" : "did not take") << " the key";
        EXPECT_EQ(seen[0] > 0, c.keys) << "caret frames " << seen[0];
        // Empty the line for the next case (from the start with Delete, which Backspace's
        // own test leaves alone).
        ASSERT_NO_FATAL_FAILURE(MoveThrough(d, {{line.x, line.y}}));
        d.ClickAt(line.x, line.y);
        for (int i = 0; i < 8; ++i)
            d.PressWindowKey(sdlkey::kLeft);
        for (int i = 0; i < 8; ++i)
            d.PressWindowKey(sdlkey::kDelete);
        ASSERT_EQ(d.TextOf(kVXSampleChatEditor), u"");
    }
}

TEST(SessionKeys, TheLeaveWindowAnswersEnterAndTheArrowsReachStay) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-leave"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    VXUIObject* window = d.UI().FindControl(kVXSampleQuitWindow);
    ASSERT_NE(window, nullptr);
    auto shown = [&] { return (window->flags & VX_UI_VISIBLE) != 0; };

    struct Case {
        const char* name;
        std::vector<int32_t> keys; // before Enter
        bool clickStay;
        bool leaves;
    };
    // Leaving ends the session: it comes last.
    const Case cases[] = {
        {"right arrow, Enter", {sdlkey::kRight}, false, false},
        {"down arrow, Enter", {sdlkey::kDown}, false, false},
        {"right, left, right, Enter", {sdlkey::kRight, sdlkey::kLeft, sdlkey::kRight}, false, false},
        {"a click on Stay", {}, true, false},
        {"Enter", {}, false, true},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.RequestClose();
        ASSERT_TRUE(d.StepUntil(shown, 60)) << "no leave window";
        d.Frames(2);
        d.Keep("leave-" + std::to_string(++kept));
        if (c.clickStay) {
            ASSERT_TRUE(d.Click(kVXSampleStayButton));
        } else {
            for (int32_t key : c.keys)
                d.PressWindowKey(key);
            d.PressWindowKey(sdlkey::kReturn);
        }
        if (c.leaves) {
            EXPECT_TRUE(d.StepUntil([&] { return !d.Client().IsRunning(); }, 60)) << "Enter did not leave";
        } else {
            EXPECT_TRUE(d.StepUntil([&] { return !shown(); }, 60)) << "the window is still open";
            d.Frames(5);
            EXPECT_TRUE(d.Client().IsRunning());
            EXPECT_TRUE(d.InGame());
            EXPECT_EQ(d.UI().pageId, kVXSampleGamePage);
        }
    }
}

TEST(SessionKeys, KeyboardShowsTheSoftKeyboardAtOnceUnderTheBoxThatHadTheKeys) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-keyboard"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    const vxtest::ScreenPoint account = d.MiddleOf(kVXSampleAccountEditor);
    const vxtest::ScreenPoint ok = d.MiddleOf(kVXSampleLogonButton);
    const vxtest::ScreenPoint button = d.MiddleOf(kVXSampleKeyboardButton);
    const VXUIRect accountBox = d.RectOf(kVXSampleAccountEditor);
    const VXUIRect passwordBox = d.RectOf(kVXSamplePasswordEditor);

    // The keyboard is 240 x 100, centred across the screen, 3 pixels under the box.
    auto under = [](const VXUIRect& box) { return VXUIRect{392, box.bottom + 3, 631, box.bottom + 102}; };
    struct Case {
        const char* name;
        bool tab;                 // TAB to the password box after typing into the account box
        uint32_t box;             // the box that has the keys
        VXUIRect bare;            // a band the keyboard under the other box would cover
        const char* softKey;      // the soft key clicked, and where on the keyboard
        int keyX, keyY;
    };
    const Case cases[] = {
        {"account box", false, kVXSampleAccountEditor, {392, passwordBox.bottom + 45, 631, passwordBox.bottom + 102}, "x",
         70, 70},
        {"password box after TAB", true, kVXSamplePasswordEditor, {392, accountBox.bottom + 3, 631, passwordBox.top - 3},
         "q", 10, 30},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VXUIRect box = d.RectOf(c.box);
        const VXUIRect keyboard = under(box);
        MoveThrough(d, {{account.x, account.y}});
        d.ClickAt(account.x, account.y);
        for (int i = 0; i < 8; ++i)
            d.PressWindowKey(sdlkey::kBackspace);
        d.Type("de");
        if (c.tab)
            d.PressWindowKey(sdlkey::kTab);
        const std::u16string start = d.TextOf(c.box);
        // The hand goes down over OK to Keyboard, as a person's does.
        MoveThrough(d, {{ok.x, ok.y}, {button.x, button.y}});
        d.Frames(2);
        const platform::CapturedFrame before = d.Harness().system.LastFrame();
        auto changed = [&](const VXUIRect& r) {
            const platform::CapturedFrame& now = d.Harness().system.LastFrame();
            int n = 0, all = 0;
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x, ++all)
                    n += now.pixels[size_t(y) * size_t(now.width) + size_t(x)] !=
                         before.pixels[size_t(y) * size_t(before.width) + size_t(x)];
            return double(n) / all;
        };
        d.ClickAt(button.x, button.y);
        d.Frames(2);
        d.Keep("keyboard-" + std::to_string(++kept));
        EXPECT_GT(changed(keyboard), 0.3) << "no keyboard under the box";
        EXPECT_LT(changed(c.bare), 0.02) << "the keyboard stands elsewhere";
        EXPECT_TRUE(d.UI().keyboardVisible);

        // The soft keys type into the box.
        MoveThrough(d, {{button.x, button.y - 20}, {keyboard.left + c.keyX, keyboard.top + c.keyY}});
        d.ClickAt(keyboard.left + c.keyX, keyboard.top + c.keyY);
        d.Frames(2);
        EXPECT_EQ(platform::ToUtf8(d.TextOf(c.box)), platform::ToUtf8(start) + c.softKey);
        EXPECT_TRUE(d.UI().keyboardVisible) << "the keyboard left after a soft key";

        // A second click hides it: the picture is as it was.
        MoveThrough(d, {{button.x, button.y}});
        d.ClickAt(button.x, button.y);
        d.Frames(2);
        EXPECT_LT(changed(c.bare), 0.02);
        EXPECT_FALSE(d.UI().keyboardVisible);
        EXPECT_LT(changed({keyboard.left, keyboard.top, keyboard.right, box.bottom + 40}), 0.05)
            << "the keyboard is still drawn";

        // A third shows it again at the same box, and the real keyboard types there too (its
        // key presses send the soft keyboard away).
        d.ClickAt(button.x, button.y);
        d.Frames(2);
        EXPECT_GT(changed(keyboard), 0.3) << "no keyboard after the third click";
        for (char letter : {'m', 'o'})
            PressLetter(d, letter);
        EXPECT_EQ(platform::ToUtf8(d.TextOf(c.box)), platform::ToUtf8(start) + c.softKey + "mo");
        if (d.Client().GetConfig().softKeyboard)
            d.ClickAt(button.x, button.y);
        ASSERT_EQ(d.Client().GetConfig().softKeyboard, 0u);
    }
}

TEST(SessionKeys, TheChatLineKeepsTheKeysWhereverThePointerRests) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-resting"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    const vxtest::ScreenPoint line = d.MiddleOf(kVXSampleChatEditor);
    int cx = 0, cy = 0;
    ASSERT_TRUE(d.ActorCell(&cx, &cy));
    vxtest::ScreenPoint ground;
    ASSERT_TRUE(d.CellToScreen(cx + 4, cy - 6, &ground.x, &ground.y));

    // Typing into the chat line, the hand rests somewhere (no click), the typing goes on, the
    // hand goes on to the ground and the typing goes on again; Enter says it all.
    struct Case {
        const char* name;
        vxtest::ScreenPoint rest;
    };
    const Case cases[] = {
        {"Map", d.MiddleOf(kVXSampleMapButton)},
        {"a quick-bar slot", d.MiddleOf(kVXSampleQuickSlot + 2)},
        {"Characters", d.MiddleOf(kVXSampleLeaveButton)},
        {"the life bar", d.MiddleOf(kVXSampleLifeBar)},
        {"the ground", ground},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveThrough(d, {{line.x, line.y}});
        d.ClickAt(line.x, line.y);
        d.Type("hel");
        MoveThrough(d, {{c.rest.x, c.rest.y}});
        d.Frames(3);
        d.Type("lo");
        d.Keep("resting-" + std::to_string(++kept));
        ASSERT_EQ(LineText(d), u"hello") << "the chat line lost the keys";
        MoveThrough(d, {{ground.x, ground.y}});
        d.Type(" abc");
        ASSERT_EQ(LineText(d), u"hello abc");
        const size_t before = d.World().Sent().size();
        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(d.WaitFor([&] { return !d.ChatSent(before).empty(); })) << "Enter said nothing";
        EXPECT_EQ(d.ChatSent(before), std::vector<std::u16string>{u"hello abc"});
        // Past the client's 500 ms guard against a repeated message.
        d.Frames(60);
    }
}

TEST(SessionKeys, AfterAClickBesideThemTheListsTakeTheArrowsAndEnter) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-lists"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_TRUE(d.LogOn());

    // On each list page, clicks beside the list and its button (each followed by Down, then
    // Up: the choice moves and comes back), then Down and Enter pick the second row.
    struct Beside {
        const char* name;
        vxtest::ScreenPoint at;
    };
    auto besides = [&](uint32_t list, uint32_t button) {
        const VXUIRect l = d.RectOf(list), b = d.RectOf(button);
        return std::vector<Beside>{
            {"the empty part of the list", {(l.left + l.right) / 2, l.bottom - 40}},
            {"the panel beside the button", {b.left - 60, (b.top + b.bottom) / 2}},
            {"the title", {(l.left + l.right) / 2, l.top - 30}},
            {"the panel under the button", {(b.left + b.right) / 2, b.bottom + 60}},
        };
    };
    auto play = [&](uint32_t list, uint32_t button) {
        const std::u16string first = d.TextOf(list);
        std::u16string second;
        int kept = 0;
        for (const Beside& b : besides(list, button)) {
            SCOPED_TRACE(b.name);
            d.ClickAt(b.at.x, b.at.y);
            d.Keep(std::to_string(list) + "-beside-" + std::to_string(++kept));
            d.PressWindowKey(sdlkey::kDown);
            d.Frames(2);
            ASSERT_NE(d.TextOf(list), first) << "Down did not move the choice";
            second = d.TextOf(list);
            d.PressWindowKey(sdlkey::kUp);
            d.Frames(2);
            ASSERT_EQ(d.TextOf(list), first) << "Up did not move the choice back";
        }
        d.ClickAt(besides(list, button)[1].at.x, besides(list, button)[1].at.y);
        d.PressWindowKey(sdlkey::kDown);
        d.Frames(2);
        EXPECT_EQ(d.TextOf(list), second);
        d.PressWindowKey(sdlkey::kReturn);
    };

    SCOPED_TRACE("server list");
    ASSERT_NO_FATAL_FAILURE(play(kVXSampleServerList, kVXSampleConnectButton));
    ASSERT_TRUE(d.WaitFor([&] { return d.UI().pageId == kVXSampleCharacterPage && !d.Names(kVXSampleCharacterList).empty(); }))
        << "Enter asked no server";
    EXPECT_EQ(d.Client().GetChosenServerId(), 12u);
    EXPECT_TRUE(servers.WaitForLog("character list sent"));

    SCOPED_TRACE("character list");
    ASSERT_NO_FATAL_FAILURE(play(kVXSampleCharacterList, kVXSampleEnterButton));
    ASSERT_TRUE(d.WaitFor([&] { return d.InGame(); })) << "Enter entered no world";
    EXPECT_TRUE(servers.WaitForLog("entered the world as Brena"));
}

namespace {
// The focus frame's colour (0x80C0 as 0x00BBGGRR) in 5-6-5.
constexpr uint16_t kFrameColour = (0xC0 >> 3) << 11 | (0x80 >> 2) << 5;

int FramePixelsIn(SessionDriver& d, const VXUIRect& r) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            n += d.Pixel(x, y) == kFrameColour;
    return n;
}

// Types a chat line's end and sends it; the line sent, or nothing when Enter said nothing.
std::vector<std::u16string> SendLine(SessionDriver& d, const std::string& rest) {
    d.Type(rest);
    const size_t before = d.World().Sent().size();
    d.PressWindowKey(sdlkey::kReturn);
    d.WaitFor([&] { return !d.ChatSent(before).empty(); }, 5000);
    std::vector<std::u16string> sent = d.ChatSent(before);
    d.Frames(60); // past the client's 500 ms guard against a repeated message
    return sent;
}
} // namespace

TEST(SessionKeys, ClicksOnTheChatViewAndTheStatusBoxKeepTheKeysInTheChatLine) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-panels"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    const VXUIRect view = d.RectOf(kVXSampleChatView), panel = d.RectOf(kVXSampleStatusPanel);
    const VXUIRect name = d.RectOf(kVXSampleNameLabel), life = d.RectOf(kVXSampleLifeBar);
    const VXUIRect power = d.RectOf(kVXSamplePowerBar);

    // "one " typed into the chat line, a click somewhere, "two" and Enter: "one two" goes out.
    struct Case {
        const char* name;
        vxtest::ScreenPoint at;
        int mapShown = -1; // after the click: 1 the zone map is shown, 0 it is not, -1 either
    };
    const Case cases[] = {
        {"the chat view", {view.left + 192, view.top + 84}},
        {"the status box's name line", {name.left + 64, (name.top + name.bottom) / 2}},
        {"the status box between the bars", {(life.left + life.right) / 2, (life.bottom + power.top) / 2}},
        {"the status box's edge", {panel.right - 4, (panel.top + panel.bottom) / 2}},
        {"the life bar", d.MiddleOf(kVXSampleLifeBar)},
        // Buttons that take clicks only: they act, and the keys stay.
        {"the chat view's upper arrow", d.MiddleOf(kVXSampleChatPageUp)},
        {"the chat view's lower arrow", d.MiddleOf(kVXSampleChatPageDown)},
        {"Map, opening the zone map", d.MiddleOf(kVXSampleMapButton), 1},
        {"Map, closing it", d.MiddleOf(kVXSampleMapButton), 0},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.Click(kVXSampleChatEditor);
        d.Type("one ");
        d.ClickAt(c.at.x, c.at.y);
        d.Frames(2);
        d.Keep("clicked-" + std::to_string(++kept));
        EXPECT_EQ(FramePixelsIn(d, panel), 0) << "a frame drawn on the status box";
        EXPECT_EQ(FramePixelsIn(d, view), 0) << "a frame drawn on the chat view";
        if (c.mapShown >= 0) {
            EXPECT_EQ(d.IsShown(kVXSampleZoneMap), c.mapShown == 1) << "the click did not act";
        }
        EXPECT_EQ(SendLine(d, "two"), std::vector<std::u16string>{u"one two"});
        ASSERT_EQ(LineText(d), u"");
    }
}

TEST(SessionKeys, AQuestionTakesEnterAndTheArrowsWhereverThePointerRestsAndGivesTheKeysBack) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-question"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    VXUIObject* window = d.UI().FindControl(kVXSampleQuitWindow);
    ASSERT_NE(window, nullptr);
    auto leaveShown = [&] { return (window->flags & VX_UI_VISIBLE) != 0; };
    auto boxButton = [&](bool cancel) {
        VXCommonMsgBox* box = d.ShownMessageBox();
        VXUIRect r{};
        if (box && (cancel ? box->cancelButton : box->okButton))
            (cancel ? box->cancelButton : box->okButton)->GetScreenRect(&r);
        return vxtest::ScreenPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };

    // "abc" in the chat line; a question opens (the window's close button: "Leave Vexmoor?";
    // Characters: "Return to the character list?"); the pointer rests on the question's title
    // or text; the question is answered to stay; "def" goes on in the chat line.
    enum class Ask { Close, Characters };
    struct Case {
        const char* name;
        Ask ask;
        std::vector<int32_t> keys; // then Enter; none: a click on the staying button
    };
    const Case cases[] = {
        {"leave: Right, Enter", Ask::Close, {sdlkey::kRight}},
        {"leave: Down, Enter", Ask::Close, {sdlkey::kDown}},
        {"leave: a click on Stay", Ask::Close, {}},
        {"Characters: Right, Enter", Ask::Characters, {sdlkey::kRight}},
        {"Characters: a click on Cancel", Ask::Characters, {}},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.Click(kVXSampleChatEditor);
        d.Type("abc");
        if (c.ask == Ask::Close) {
            d.RequestClose();
            ASSERT_TRUE(d.StepUntil(leaveShown, 60)) << "no leave window";
            MoveThrough(d, {{d.MiddleOf(50053).x - 40, d.MiddleOf(50053).y}, {d.MiddleOf(50053).x, d.MiddleOf(50053).y}});
        } else {
            ASSERT_TRUE(d.Click(kVXSampleLeaveButton));
            ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() != nullptr; }, 60)) << "no question";
            VXUIRect r;
            d.ShownMessageBox()->GetScreenRect(&r);
            MoveThrough(d, {{(r.left + r.right) / 2, r.top + 20}, {(r.left + r.right) / 2, r.top + 40}});
        }
        d.Frames(3);
        d.Keep("asked-" + std::to_string(++kept));
        if (c.keys.empty()) {
            if (c.ask == Ask::Close) {
                ASSERT_TRUE(d.Click(kVXSampleStayButton));
            } else {
                const vxtest::ScreenPoint cancel = boxButton(true);
                d.ClickAt(cancel.x, cancel.y);
            }
        } else {
            for (int32_t key : c.keys)
                d.PressWindowKey(key);
            d.PressWindowKey(sdlkey::kReturn);
        }
        ASSERT_TRUE(d.StepUntil([&] { return !leaveShown() && d.ShownMessageBox() == nullptr; }, 60))
            << "the question still stands";
        d.Frames(3);
        EXPECT_TRUE(d.InGame());
        EXPECT_EQ(SendLine(d, "def"), std::vector<std::u16string>{u"abcdef"}) << "the keys are not back in the chat line";
        ASSERT_EQ(LineText(d), u"");
    }

    // Enter alone, the pointer on the title, leaves.
    d.RequestClose();
    ASSERT_TRUE(d.StepUntil(leaveShown, 60)) << "no leave window";
    MoveThrough(d, {{d.MiddleOf(50053).x, d.MiddleOf(50053).y}});
    d.Frames(3);
    d.PressWindowKey(sdlkey::kReturn);
    EXPECT_TRUE(d.StepUntil([&] { return !d.Client().IsRunning(); }, 60)) << "Enter did not leave";
}

TEST(SessionKeys, ATipGoesWhenThePointerLeavesItsControl) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-keys-tips"));
    vxtest::InGameSession game(servers);
    ASSERT_TRUE(game.ready);
    SessionDriver& d = game.d;
    VXUIManager& ui = d.UI();

    // The chat line has the keys; the pointer rests on a control with a tip until it shows,
    // then goes straight on to another control and rests there: the tip goes (after its hold
    // of 2 s) and stays gone.
    struct Case {
        const char* name;
        uint32_t from, to;
    };
    const Case cases[] = {
        {"Quake's slot onto Map", kVXSampleQuickSlot + 3, kVXSampleMapButton},
        {"a slot onto Characters", kVXSampleQuickSlot + 1, kVXSampleLeaveButton},
        {"a slot onto the next slot's frame", kVXSampleQuickSlot + 5, kVXSampleQuickBar},
        {"the small map onto the chat line", kVXSampleSmallMap, kVXSampleChatEditor},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.Click(kVXSampleChatEditor);
        const vxtest::ScreenPoint from = d.MiddleOf(c.from);
        vxtest::ScreenPoint to = d.MiddleOf(c.to);
        if (c.to == kVXSampleQuickBar) // the bar's own picture beside the slot
            to = {d.RectOf(c.from).right + 3, from.y};
        MoveThrough(d, {{from.x - 2, from.y}, {from.x, from.y}});
        ASSERT_TRUE(d.StepUntil([&] { return ui.tipVisible; }, 60)) << "no tip";
        d.Keep("tip-" + std::to_string(++kept));
        MoveThrough(d, {{to.x, to.y}});
        d.Frames(250); // 2.75 s on the client's clock
        d.Keep("left-" + std::to_string(kept));
        EXPECT_FALSE(ui.tipVisible) << "the tip stayed";
        d.Type("x");
        EXPECT_EQ(LineText(d), u"x") << "the chat line lost the keys";
        d.PressWindowKey(sdlkey::kBackspace);
    }
}
