// Which window has the keys in the sample world, played as a person plays it against the sample
// servers: keys arrive as SDL's window hands them on, the leave question comes from the window's
// own close request, and what a person sees is read from the presented frames (kept under the
// test's folder, frames/).
//
// - "Return to the character list?" standing and "Leave Vexmoor?" put over it: the window on top
//   answers Enter and the arrows; once it closes, the box beneath answers them again.
// - Walking by keys (F11) takes every key: the chat line takes no typing and shows no caret, the
//   leave window ignores Enter; F11 gives the keys back.
// - One F4 press does one thing: while walking by keys it targets the nearest performer and ends
//   the walking, and its release answers no question; with walking by keys off it answers the
//   questions (and the logon page's refusal) as Enter does.
#include "tests/client/SessionDriver.h"

#include "client/VXSimulationClientManager.h"
#include "platform/SdlWindow.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXCommonMsgBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vxtest::SampleServers;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;

namespace {

// The character-list request the box's OK sends (on a new link).
constexpr uint32_t kCharacterListRequest = 0x4100a;

// Where a floating control stands in the drawing order: 0 is drawn last, on top.
size_t DrawPlace(SessionDriver& d, const VXUIObject* control) {
    const std::vector<VXUIFloatingEntry>& f = d.UI().floating;
    return size_t(std::find_if(f.begin(), f.end(), [&](const VXUIFloatingEntry& e) { return e.control == control; }) -
                  f.begin());
}

bool SentSince(SessionDriver& d, size_t from, uint32_t id) {
    const auto& sent = d.World().Sent();
    return std::any_of(sent.begin() + std::ptrdiff_t(std::min(from, sent.size())), sent.end(),
                       [&](const vxtest::SentMessage& m) { return m.id == id; });
}

constexpr uint16_t kYellow = 0xFFE0; // the chat line's caret
constexpr int kCaretRun = 12;        // taller than any glyph without an ascender
constexpr int kBlinkFrames = 100;    // 1.1 s of the fake clock: more than two blinks

// Over frames covering the blink, how many show the chat line's caret.
int ChatCaretFrames(SessionDriver& d) {
    int seen = 0;
    for (int f = 0; f < kBlinkFrames; ++f) {
        d.Frame();
        if (d.LongestRun(d.RectOf(kVXSampleChatEditor), kYellow) >= kCaretRun)
            ++seen;
    }
    return seen;
}

} // namespace

TEST(SessionWindows, TheQuestionOnTopHasTheKeysAndTheOneBeneathHasThemBackWhenItCloses) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-windows-stack"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers) && d.LogOn() && d.PickServer(1));

    struct Case {
        const char* name;
        // On the leave window, over the box: keys before Enter, or a click on Stay.
        std::vector<int32_t> keys;
        bool clickStay;
        bool leaves;
        // Then on the box, once the leave window is gone.
        std::vector<int32_t> boxKeys;
        bool toCharacters;
    };
    // Leaving ends the session: it comes last.
    const Case cases[] = {
        {"right, Enter on the leave window; Enter on the box", {sdlkey::kRight}, false, false, {sdlkey::kReturn}, true},
        {"a click on Stay; right, Enter on the box", {}, true, false, {sdlkey::kRight, sdlkey::kReturn}, false},
        {"Enter on the leave window", {}, false, true, {}, false},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (d.UI().pageId != kVXSampleGamePage) {
            ASSERT_TRUE(d.EnterWith(1));
        }
        d.Frames(30);
        VXUIObject* window = d.UI().FindControl(kVXSampleQuitWindow);
        VXUIObject* characters = d.UI().FindControl(kVXSampleLeaveButton);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(characters, nullptr);
        auto shown = [&] { return (window->flags & VX_UI_VISIBLE) != 0; };

        ASSERT_TRUE(d.Click(kVXSampleLeaveButton));
        ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() != nullptr; }, 30)) << "no box";
        VXCommonMsgBox* box = d.ShownMessageBox();
        ASSERT_EQ(box->id, kVXSampleLeaveBox);
        d.RequestClose();
        ASSERT_TRUE(d.StepUntil(shown, 60)) << "no leave window";
        d.Frames(2);
        d.Keep("stack-" + std::to_string(++kept));
        ASSERT_EQ(d.ShownMessageBox(), box);
        ASSERT_LT(DrawPlace(d, window), DrawPlace(d, box)) << "the leave window is not drawn over the box";

        const size_t sentBefore = d.World().Sent().size();
        const int linksBefore = d.World().Links();
        if (c.clickStay) {
            ASSERT_TRUE(d.Click(kVXSampleStayButton));
        } else {
            for (int32_t key : c.keys)
                d.PressWindowKey(key);
            d.PressWindowKey(sdlkey::kReturn);
        }
        if (c.leaves) {
            EXPECT_TRUE(d.StepUntil([&] { return !d.Client().IsRunning(); }, 60)) << "Enter did not leave";
            EXPECT_EQ(d.UI().pageId, kVXSampleGamePage) << "the box beneath took Enter";
            EXPECT_FALSE(SentSince(d, sentBefore, kCharacterListRequest)) << "the box beneath took Enter";
            EXPECT_EQ(d.World().Links(), linksBefore);
            continue;
        }
        EXPECT_TRUE(d.StepUntil([&] { return !shown(); }, 60)) << "the leave window is still open";
        d.Frames(5);
        d.Keep("stack-" + std::to_string(kept) + "-stayed");
        EXPECT_TRUE(d.Client().IsRunning());
        EXPECT_EQ(d.UI().pageId, kVXSampleGamePage);
        EXPECT_FALSE(SentSince(d, sentBefore, kCharacterListRequest)) << "the box beneath took the keys";
        ASSERT_EQ(d.ShownMessageBox(), box) << "the box beneath is gone";
        EXPECT_EQ(d.UI().focus, box);

        for (int32_t key : c.boxKeys)
            d.PressWindowKey(key);
        if (c.toCharacters) {
            EXPECT_TRUE(d.WaitFor([&] { return d.UI().pageId == kVXSampleCharacterPage; })) << "the box did not answer";
            EXPECT_TRUE(d.WaitFor([&] { return SentSince(d, sentBefore, kCharacterListRequest); }));
        } else {
            EXPECT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the box did not answer";
            d.Frames(5);
            EXPECT_EQ(d.UI().pageId, kVXSampleGamePage);
            EXPECT_EQ(d.UI().focus, characters) << "the keys did not go back to the Characters button";
            EXPECT_FALSE(SentSince(d, sentBefore, kCharacterListRequest));
        }
    }
}

TEST(SessionWindows, WalkingByKeysTakesEveryKeyAndTheChatLineShowsNoCaretTillF11GivesThemBack) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-windows-walk"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers) && d.LogOn() && d.PickServer(1) && d.EnterWith(1));
    d.Frames(30);
    VXUIObject* window = d.UI().FindControl(kVXSampleQuitWindow);
    VXUIObject* leave = d.UI().FindControl(kVXSampleQuitButton);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(leave, nullptr);
    auto shown = [&] { return (window->flags & VX_UI_VISIBLE) != 0; };

    ASSERT_TRUE(d.Click(kVXSampleChatEditor));
    ASSERT_GT(ChatCaretFrames(d), 0) << "the chat line has the keys but no caret";

    // Walking by keys on: no caret, and what is typed goes nowhere near the line or the wire.
    d.PressWindowKey(sdlkey::kF11);
    ASSERT_TRUE(d.Client().IsKeyWalkOn());
    EXPECT_EQ(ChatCaretFrames(d), 0) << "a caret blinks in the chat line while the keys walk";
    d.Keep("walking");
    size_t sentBefore = d.World().Sent().size();
    d.Type("hi");
    d.PressWindowKey(sdlkey::kReturn);
    d.Frames(10);
    EXPECT_EQ(d.TextOf(kVXSampleChatEditor), u"");
    EXPECT_FALSE(SentSince(d, sentBefore, 0x20000)) << "a chat line went out while the keys walk";

    // F11 gives the keys back: the caret blinks and typing lands.
    d.PressWindowKey(sdlkey::kF11);
    ASSERT_FALSE(d.Client().IsKeyWalkOn());
    EXPECT_GT(ChatCaretFrames(d), 0) << "no caret once F11 gave the keys back";
    d.Keep("walking-off");
    d.Type("q");
    EXPECT_NE(d.TextOf(kVXSampleChatEditor).find(u"T = \"q\""), std::u16string::npos) << "typing did not land";

    // The leave window asked while walking by keys: Enter and the arrows walk, not answer.
    d.PressWindowKey(sdlkey::kF11);
    ASSERT_TRUE(d.Client().IsKeyWalkOn());
    d.RequestClose();
    ASSERT_TRUE(d.StepUntil(shown, 60)) << "no leave window";
    d.PressWindowKey(sdlkey::kReturn);
    d.PressWindowKey(sdlkey::kRight);
    d.Frames(10);
    EXPECT_TRUE(d.Client().IsRunning()) << "Enter left while the keys walk";
    EXPECT_TRUE(shown());
    EXPECT_EQ(d.UI().focus, leave) << "an arrow reached the leave window while the keys walk";
    // F11 gives them back: Enter leaves.
    d.PressWindowKey(sdlkey::kF11);
    ASSERT_FALSE(d.Client().IsKeyWalkOn());
    d.PressWindowKey(sdlkey::kReturn);
    EXPECT_TRUE(d.StepUntil([&] { return !d.Client().IsRunning(); }, 60)) << "Enter did not leave";
}

TEST(SessionWindows, OneF4PressDoesOneThing) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-windows-f4"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));

    // The logon page's refusal closes on F4 as on Enter, and the password box has the keys again.
    ASSERT_TRUE(d.Click(kVXSampleAccountEditor));
    d.Type("demo");
    ASSERT_TRUE(d.Click(kVXSamplePasswordEditor));
    d.Type("wrong");
    d.PressWindowKey(sdlkey::kReturn);
    ASSERT_TRUE(d.WaitFor([&] { return d.ShownMessageBox() != nullptr; })) << "no refusal";
    ASSERT_EQ(d.ShownMessageBox()->id, kVXSampleLogonRefusedBox);
    d.PressWindowKey(sdlkey::kF4);
    EXPECT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "F4 did not close the refusal";
    EXPECT_EQ(d.UI().pageId, 1u);
    EXPECT_EQ(d.UI().focus, d.UI().FindControl(kVXSamplePasswordEditor));
    for (int i = 0; i < 5; ++i)
        d.PressWindowKey(sdlkey::kBackspace);
    d.Type("vexmoor");
    d.PressWindowKey(sdlkey::kReturn);
    ASSERT_TRUE(d.WaitFor([&] { return d.UI().pageId == kVXSampleServerPage; })) << "the corrected logon failed";
    ASSERT_TRUE(d.PickServer(1));

    enum class Question { CharacterList, Leave };
    struct Case {
        const char* name;
        Question question;
        // F11 first: the first F4 targets and ends walking by keys; the second answers.
        bool walking;
    };
    // Leaving ends the session: it comes last.
    const Case cases[] = {
        {"Return to the character list?, walking by keys", Question::CharacterList, true},
        {"Return to the character list?, keys to the windows", Question::CharacterList, false},
        {"Leave Vexmoor?, walking by keys", Question::Leave, true},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (d.UI().pageId != kVXSampleGamePage) {
            ASSERT_TRUE(d.EnterWith(1));
        }
        // The nearest performer is found every tenth frame.
        ASSERT_TRUE(d.StepUntil([&] { return d.Client().GetNearestObjectId() != 0; }, 100)) << "no one near";
        VXUIObject* window = d.UI().FindControl(kVXSampleQuitWindow);
        ASSERT_NE(window, nullptr);
        auto standing = [&] {
            return c.question == Question::Leave ? (window->flags & VX_UI_VISIBLE) != 0
                                                 : d.ShownMessageBox() != nullptr &&
                                                       d.ShownMessageBox()->id == kVXSampleLeaveBox;
        };
        if (c.question == Question::Leave)
            d.RequestClose();
        else
            ASSERT_TRUE(d.Click(kVXSampleLeaveButton));
        ASSERT_TRUE(d.StepUntil(standing, 60)) << "no question";

        if (c.walking) {
            d.PressWindowKey(sdlkey::kF11);
            ASSERT_TRUE(d.Client().IsKeyWalkOn());
            const size_t sentBefore = d.World().Sent().size();
            d.PressWindowKey(sdlkey::kF4);
            d.Frames(10);
            d.Keep("f4-" + std::to_string(++kept) + "-targeted");
            EXPECT_FALSE(d.Client().IsKeyWalkOn()) << "F4 did not end walking by keys";
            EXPECT_NE(d.Client().GetLockedTarget(), 0u) << "F4 targeted no one";
            EXPECT_TRUE(d.StepUntil([&] { return SentSince(d, sentBefore, 0x42003); }, 60))
                << "the server was not told the target";
            EXPECT_TRUE(d.Client().IsRunning()) << "the release of the F4 that targeted left the game";
            EXPECT_EQ(d.UI().pageId, kVXSampleGamePage) << "the release of the F4 that targeted answered the question";
            EXPECT_FALSE(SentSince(d, sentBefore, kCharacterListRequest));
            EXPECT_TRUE(standing()) << "the release of the F4 that targeted answered the question";
            if (!d.Client().IsRunning() || !standing())
                return;
        }
        // Walking by keys off: F4 answers the question as Enter does, on the button that has the keys.
        const size_t sentBefore = d.World().Sent().size();
        d.PressWindowKey(sdlkey::kF4);
        if (c.question == Question::Leave) {
            EXPECT_TRUE(d.StepUntil([&] { return !d.Client().IsRunning(); }, 60)) << "F4 did not leave";
            continue;
        }
        EXPECT_TRUE(d.WaitFor([&] { return d.UI().pageId == kVXSampleCharacterPage; })) << "F4 did not answer";
        EXPECT_TRUE(SentSince(d, sentBefore, kCharacterListRequest));
    }
}
