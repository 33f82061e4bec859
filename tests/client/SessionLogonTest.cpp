// The sample's logon page played as a person plays it against the sample servers, the door
// reached through a relay in this process so that what the client sends it is known:
//
// - A password typed wrong and erased again and again (Backspace, Delete, a selection, the soft
//   keyboard's Backspace) still takes every character of the next one: each try goes out whole,
//   and the right one at the end logs on, typed on the soft keyboard.
// - OK or Enter with an empty account name or password shows the sample's message box and asks
//   the door nothing; with both typed the logon goes on.
// - Once a logon message closes (however the logon was sent and the message closed), the keys
//   are in the box to correct: the password box after a refusal, the empty box when one is.
//   What is typed then, by keys alone, is what the door receives next.
// - TAB goes round the page (password box, OK, Keyboard, account box) and the focus frame shows
//   where it stands, while the keys stay in the password box until TAB reaches the account box.
// - Enter logs on wherever the keys are while no message is open: in either box, after the
//   Keyboard button showed or hid the soft keyboard (the keys are back in the box being typed
//   in), and with the pointer resting on a button (the keys stay in the box).
// - Wherever the pointer rests (OK, Keyboard, a title) or a click beside the controls lands, a
//   letter or Backspace goes into the password box and logs nothing on; Enter then sends it.
// - A refused password is typed again from the start; the account name stays.
//
// Keys arrive as SDL's window hands them on (its virtual key, the control character it types).
// Frames are kept under the test's folder (frames/).
#include "tests/client/SessionDriver.h"

#include "platform/Utf.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXCommonMsgBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vxtest::Relay;
using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;

namespace {

// The door's logon frame and its fields (32 UTF-16 units each).
constexpr uint32_t kLogonFrame = 0x30000;
constexpr size_t kSlotBytes = 64;

// The focus frame's colour (0x80C0, red 0xC0 and green 0x80) as the 5-6-5 frame shows it.
constexpr uint16_t kFrameColour = (0xC0 >> 3) << 11 | (0x80 >> 2) << 5;

// The sample's text for an empty box.
constexpr const char16_t* kEmptyText = u"Type your account name and your password.";

std::string Slot(const SentMessage& m, size_t at) {
    std::u16string text;
    for (size_t i = at; i + 1 < at + kSlotBytes && i + 1 < m.body.size(); i += 2) {
        const char16_t c = char16_t(m.body[i] | m.body[i + 1] << 8);
        if (!c)
            break;
        text.push_back(c);
    }
    return platform::ToUtf8(text);
}

// The sample servers, the door behind a relay pumped after every frame the test waits on, and
// the client.
struct Logon {
    explicit Logon(const std::string& name) {
        ready = servers.Start(name) && door.Listen(servers.DoorPort()) && d.Open(door.Port(), servers.WorldPort());
    }
    // Frames until cond holds, the door pumped at each (bounded by real time: the door answers
    // on the wall clock).
    bool WaitFor(const std::function<bool()>& cond) {
        return d.WaitFor([&] {
            door.Pump(d.Client().GetFrameCounter());
            return cond();
        });
    }
    // A few frames, the door pumped at each, for what would have gone out by now.
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            d.Frame();
            door.Pump(d.Client().GetFrameCounter());
        }
    }
    // The logon frames the door has received, as (account, password).
    std::vector<std::pair<std::string, std::string>> Logons() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const SentMessage& m : door.Sent())
            if (m.id == kLogonFrame)
                out.emplace_back(Slot(m, 0), Slot(m, kSlotBytes));
        return out;
    }
    bool ServerList() {
        return d.UI().pageId == kVXSampleServerPage && !d.Names(kVXSampleServerList).empty();
    }
    // Pixels of the frame's colour on a control in the last presented picture.
    int FramePixels(uint32_t control) {
        const VXUIRect r = d.RectOf(control);
        int n = 0;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                n += d.Pixel(x, y) == kFrameColour;
        return n;
    }
    // A box emptied with Backspace from its end (more presses than it holds characters).
    void Empty(uint32_t box) {
        d.Click(box);
        for (size_t i = d.TextOf(box).size() + 2; i > 0; --i)
            d.PressWindowKey(sdlkey::kBackspace);
    }

    SampleServers servers;
    Relay door;
    SessionDriver d;
    bool ready = false;
};

} // namespace

TEST(SessionLogon, APasswordCorrectedAgainAndAgainStillTakesEveryCharacter) {
    Logon logon("session-logon-corrected");
    ASSERT_TRUE(logon.ready);
    SessionDriver& d = logon.d;
    ASSERT_TRUE(d.Click(kVXSampleAccountEditor));
    d.Type("demo");
    ASSERT_TRUE(d.Click(kVXSamplePasswordEditor));

    // Twelve characters a try: the boxes take 31, so the third try would be cut short if what
    // was erased were not given back.
    const std::string wrong = "wrongsecret1";
    const VXUIRect box = d.RectOf(kVXSamplePasswordEditor);
    // A soft key by its place on the keyboard (20 x 20 keys; Backspace at the top right).
    auto softKey = [&](int x, int y) {
        ASSERT_TRUE(d.UI().keyboard && d.UI().keyboardVisible) << "no soft keyboard";
        VXUIRect k{};
        d.UI().keyboard->GetScreenRect(&k);
        d.ClickAt(k.left + x, k.top + y);
    };
    // The left button held from one point of the box's middle row to another.
    auto drag = [&](int fromX, int toX) {
        platform::HeadlessWindowSystem& s = d.Harness().system;
        const int y = (box.top + box.bottom) / 2;
        s.PushPointer(platform::EventKind::PointerMove, fromX, y);
        s.PushPointer(platform::EventKind::PointerDown, fromX, y, platform::mk::kLeftButton);
        d.Frames(1);
        s.PushPointer(platform::EventKind::PointerMove, toX, y, platform::mk::kLeftButton);
        d.Frames(1);
        s.PushPointer(platform::EventKind::PointerUp, toX, y);
        d.Frames(2);
    };
    struct Case {
        const char* name;
        std::function<void()> erase;
    };
    const Case cases[] = {
        {"Backspace at the end",
         [&] {
             for (size_t i = 0; i < wrong.size(); ++i)
                 d.PressWindowKey(sdlkey::kBackspace);
         }},
        {"Delete from the start",
         [&] {
             for (size_t i = 0; i < wrong.size(); ++i)
                 d.PressWindowKey(sdlkey::kLeft);
             for (size_t i = 0; i < wrong.size(); ++i)
                 d.PressWindowKey(sdlkey::kDelete);
         }},
        {"a selection dragged over it, then Backspace",
         [&] {
             drag(box.right - 4, box.left + 1);
             d.PressWindowKey(sdlkey::kBackspace);
         }},
        {"all of it selected, then Delete",
         [&] {
             drag(box.left + 1, box.right - 4);
             d.PressWindowKey(sdlkey::kDelete);
         }},
        {"the soft keyboard's Backspace",
         [&] {
             ASSERT_TRUE(d.Click(kVXSampleKeyboardButton));
             d.Frames(2);
             ASSERT_TRUE(d.UI().keyboardVisible);
             for (size_t i = 0; i < wrong.size(); ++i)
                 softKey(230, 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Typed and erased, then typed again: the wrong password goes out whole and is refused;
        // Enter closes the refusal.
        d.Type(wrong);
        c.erase();
        ASSERT_EQ(platform::ToUtf8(d.TextOf(kVXSamplePasswordEditor)), "") << "the box was not emptied";
        d.Type(wrong);
        const size_t before = logon.Logons().size();
        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(logon.WaitFor([&] { return d.ShownMessageBox() != nullptr; })) << "no refusal";
        ASSERT_EQ(logon.Logons().size(), before + 1);
        EXPECT_EQ(logon.Logons().back(), std::make_pair(std::string("demo"), wrong));
        EXPECT_EQ(d.ShownMessageBox()->id, kVXSampleLogonRefusedBox);
        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the box is still open";
        ASSERT_EQ(d.UI().focus, d.UI().FindControl(kVXSamplePasswordEditor));
    }
    d.Keep("corrected");

    // The right password on the soft keyboard (v e x m o o r), sent with its Enter.
    const std::pair<int, int> keys[] = {{110, 70}, {50, 30}, {70, 70}, {170, 70}, {170, 30}, {170, 30}, {70, 30}};
    for (const auto& [x, y] : keys)
        softKey(x, y);
    EXPECT_EQ(platform::ToUtf8(d.TextOf(kVXSamplePasswordEditor)), "vexmoor");
    d.Keep("soft-typed");
    softKey(220, 50);
    EXPECT_TRUE(logon.WaitFor([&] { return logon.ServerList() || d.ShownMessageBox() != nullptr; }));
    ASSERT_FALSE(logon.Logons().empty());
    EXPECT_EQ(logon.Logons().back(), std::make_pair(std::string("demo"), std::string("vexmoor")));
    EXPECT_TRUE(logon.ServerList()) << "no server list";
    d.Keep("servers");
}

TEST(SessionLogon, AnEmptyAccountNameOrPasswordIsNamedAndTheDoorIsNotAsked) {
    Logon logon("session-logon-empty");
    ASSERT_TRUE(logon.ready);
    SessionDriver& d = logon.d;

    struct Case {
        const char* name;
        const char* account;
        const char* password;
        bool enter; // Enter in the password box, else a click on OK
    };
    const Case cases[] = {
        {"OK, no account name", "", "vexmoor", false},
        {"Enter, no password", "demo", "", true},
        {"OK, both empty", "", "", false},
        {"Enter, both empty", "", "", true},
        {"OK, no password", "demo", "", false},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logon.Empty(kVXSampleAccountEditor);
        d.Type(c.account);
        logon.Empty(kVXSamplePasswordEditor);
        d.Type(c.password);
        ASSERT_EQ(platform::ToUtf8(d.TextOf(kVXSampleAccountEditor)), c.account);
        ASSERT_EQ(platform::ToUtf8(d.TextOf(kVXSamplePasswordEditor)), c.password);
        if (c.enter)
            d.PressWindowKey(sdlkey::kReturn);
        else
            ASSERT_TRUE(d.Click(kVXSampleLogonButton));
        ASSERT_TRUE(logon.WaitFor([&] { return d.ShownMessageBox() != nullptr; })) << "no message box";
        logon.Settle();
        EXPECT_EQ(d.ShownMessageBox()->id, kVXSampleLogonEmptyBox);
        EXPECT_EQ(platform::ToUtf8(d.ShownMessageBox()->label->GetText()), platform::ToUtf8(kEmptyText));
        d.Keep("empty-" + std::to_string(++kept));
        // The door was never reached.
        EXPECT_EQ(logon.door.Links(), 0);
        EXPECT_TRUE(logon.door.Sent().empty());
        EXPECT_EQ(logon.servers.Log().find("logged on"), std::string::npos);
        EXPECT_EQ(logon.servers.Log().find("logon of"), std::string::npos);
        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the box is still open";
        EXPECT_EQ(d.UI().pageId, 1u);
    }

    // Both typed: the logon goes out and the servers come back.
    logon.Empty(kVXSampleAccountEditor);
    d.Type("demo");
    logon.Empty(kVXSamplePasswordEditor);
    d.Type("vexmoor");
    ASSERT_TRUE(d.Click(kVXSampleLogonButton));
    EXPECT_TRUE(logon.WaitFor([&] { return logon.ServerList() || d.ShownMessageBox() != nullptr; }));
    EXPECT_TRUE(logon.ServerList()) << "no server list";
    EXPECT_EQ(logon.Logons(), (std::vector<std::pair<std::string, std::string>>{{"demo", "vexmoor"}}));
}

TEST(SessionLogon, AfterALogonMessageTheKeysAreInTheBoxToCorrect) {
    Logon logon("session-logon-keys-back");
    ASSERT_TRUE(logon.ready);
    SessionDriver& d = logon.d;

    // Each case fills the boxes by clicks, sends, closes the message, then corrects by keys
    // alone. The last case logs on.
    struct Case {
        const char* name;
        const char* account;
        const char* password;
        bool sendWithOk;  // else Enter in the password box
        bool closeByClick; // on the message's OK, else Enter
        uint32_t message;
        uint32_t keysIn; // the box that must have the keys once the message closes
        const char* account2;
        const char* password2;
    };
    const Case cases[] = {
        {"a wrong password sent with OK, the refusal closed with Enter", "demo", "wrong1", true, false,
         kVXSampleLogonRefusedBox, kVXSamplePasswordEditor, "demo", "wrong2"},
        {"a wrong password sent with OK, the refusal closed with a click", "demo", "wrong3", true, true,
         kVXSampleLogonRefusedBox, kVXSamplePasswordEditor, "demo", "wrong4"},
        {"a wrong password sent with Enter, the refusal closed with a click", "demo", "wrong5", false, true,
         kVXSampleLogonRefusedBox, kVXSamplePasswordEditor, "demo", "wrong6"},
        {"no password, OK", "demo", "", true, false, kVXSampleLogonEmptyBox, kVXSamplePasswordEditor, "demo",
         "wrong7"},
        {"no account name, OK, closed with a click", "", "wrong8", true, true, kVXSampleLogonEmptyBox,
         kVXSampleAccountEditor, "demo", "wrong8"},
        {"both empty, Enter", "", "", false, false, kVXSampleLogonEmptyBox, kVXSampleAccountEditor, "demo",
         "wrong9"},
        {"no account name, OK; then the right one", "", "vexmoor", true, false, kVXSampleLogonEmptyBox,
         kVXSampleAccountEditor, "demo", "vexmoor"},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logon.Empty(kVXSampleAccountEditor);
        d.Type(c.account);
        logon.Empty(kVXSamplePasswordEditor);
        d.Type(c.password);
        if (c.sendWithOk)
            ASSERT_TRUE(d.Click(kVXSampleLogonButton));
        else
            d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(logon.WaitFor([&] { return d.ShownMessageBox() != nullptr; })) << "no message";
        ASSERT_EQ(d.ShownMessageBox()->id, c.message);
        if (c.closeByClick) {
            VXUIRect ok{};
            d.ShownMessageBox()->okButton->GetScreenRect(&ok);
            d.ClickAt((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        } else {
            d.PressWindowKey(sdlkey::kReturn);
        }
        ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the message is still open";
        d.Frames(5);
        d.Keep(std::to_string(++kept) + "-closed");
        VXUIObject* box = d.UI().FindControl(c.keysIn);
        EXPECT_EQ(d.UI().focus, box) << "the keys are not in the box to correct";

        // Corrected by keys alone: the account name first when it was wanted, Tab to the
        // password box, the password, Enter.
        const size_t before = logon.Logons().size();
        auto retype = [&](uint32_t editor, const char* text) {
            for (size_t i = d.TextOf(editor).size(); i > 0; --i)
                d.PressWindowKey(sdlkey::kBackspace);
            d.Type(text);
        };
        if (c.keysIn == kVXSampleAccountEditor) {
            retype(kVXSampleAccountEditor, c.account2);
            d.PressWindowKey(sdlkey::kTab);
        }
        retype(kVXSamplePasswordEditor, c.password2);
        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(logon.WaitFor([&] { return logon.Logons().size() > before; })) << "nothing went to the door";
        EXPECT_EQ(logon.Logons().back(), std::make_pair(std::string(c.account2), std::string(c.password2)));
        const bool right = std::string(c.password2) == "vexmoor";
        ASSERT_TRUE(logon.WaitFor([&] { return right ? logon.ServerList() : d.ShownMessageBox() != nullptr; }));
        if (!right) {
            // The second refusal closes as the first did; the next case starts from there.
            d.PressWindowKey(sdlkey::kReturn);
            ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30));
            EXPECT_EQ(d.UI().focus, d.UI().FindControl(kVXSamplePasswordEditor));
        }
    }
    d.Keep("servers");
}

TEST(SessionLogon, TabGoesRoundThePageAndTheFrameShowsWhereItStands) {
    Logon logon("session-logon-tab");
    ASSERT_TRUE(logon.ready);
    SessionDriver& d = logon.d;
    d.Frames(5);
    VXUIObject* account = d.UI().FindControl(kVXSampleAccountEditor);
    VXUIObject* password = d.UI().FindControl(kVXSamplePasswordEditor);
    ASSERT_EQ(d.UI().focus, account) << "the page opens with the keys elsewhere";
    d.Type("demo");

    // Each TAB from the account box: where the frame stands (0: on no button, the editor shows
    // its caret instead), where the keys are, and what a letter typed there does.
    struct Step {
        const char* name;
        uint32_t framed;
        VXUIObject* keys;
    };
    const Step steps[] = {
        {"the password box", 0, password},
        {"OK", kVXSampleLogonButton, password},
        {"Keyboard", kVXSampleKeyboardButton, password},
        {"the account box", 0, account},
        {"the password box again", 0, password},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        d.PressWindowKey(sdlkey::kTab);
        d.Frames(2);
        d.Keep(std::string("tab-") + s.name);
        EXPECT_EQ(d.UI().focus, s.keys);
        for (uint32_t button : {kVXSampleLogonButton, kVXSampleKeyboardButton}) {
            const VXUIRect r = d.RectOf(button);
            if (button == s.framed)
                EXPECT_GE(logon.FramePixels(button), (r.right - r.left) + (r.bottom - r.top)) << "no frame on " << button;
            else
                EXPECT_EQ(logon.FramePixels(button), 0) << "a frame on " << button;
        }
    }
    EXPECT_EQ(platform::ToUtf8(d.TextOf(kVXSampleAccountEditor)), "demo");
    // The keys stayed in the password box while the frame went round the buttons.
    d.Type("vexmoor");
    d.PressWindowKey(sdlkey::kTab);
    d.Frames(2);
    ASSERT_GT(logon.FramePixels(kVXSampleLogonButton), 0);
    d.PressWindowKey(sdlkey::kReturn);
    EXPECT_TRUE(logon.WaitFor([&] { return logon.ServerList() || d.ShownMessageBox() != nullptr; }));
    EXPECT_EQ(logon.Logons(), (std::vector<std::pair<std::string, std::string>>{{"demo", "vexmoor"}}));
}

TEST(SessionLogon, EnterLogsOnWhereverTheKeysAre) {
    Logon logon("session-logon-enter");
    ASSERT_TRUE(logon.ready);
    SessionDriver& d = logon.d;
    auto keyboardOn = [&] { return d.Client().GetConfig().softKeyboard != 0; };
    auto pointTo = [&](uint32_t control) {
        const VXUIRect r = d.RectOf(control);
        d.Harness().system.PushPointer(platform::EventKind::PointerMove, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        d.Frames(2);
    };

    // Each case types an account name and a (wrong) password as a person does, with something
    // in between or after, then presses Enter: the door must receive what was typed.
    struct Case {
        const char* name;
        std::function<void()> play;
        const char* account;
        const char* password;
    };
    const Case cases[] = {
        {"the soft keyboard shown while the password is typed",
         [&] {
             d.Type("demo");
             d.PressWindowKey(sdlkey::kTab);
             d.Type("pass");
             ASSERT_TRUE(d.Click(kVXSampleKeyboardButton));
             d.Frames(3);
             ASSERT_TRUE(keyboardOn());
             d.Type("word1");
         },
         "demo", "password1"},
        {"the soft keyboard shown and hidden while the password is typed",
         [&] {
             d.Type("demo");
             d.PressWindowKey(sdlkey::kTab);
             d.Type("pass");
             for (bool on : {true, false}) {
                 ASSERT_TRUE(d.Click(kVXSampleKeyboardButton));
                 d.Frames(3);
                 ASSERT_EQ(keyboardOn(), on);
             }
             d.Type("word2");
         },
         "demo", "password2"},
        {"the soft keyboard shown and hidden while the account name is typed",
         [&] {
             d.Type("de");
             for (int i = 0; i < 2; ++i) {
                 ASSERT_TRUE(d.Click(kVXSampleKeyboardButton));
                 d.Frames(3);
             }
             d.Type("mo");
             d.PressWindowKey(sdlkey::kTab);
             d.Type("password3");
         },
         "demo", "password3"},
        {"Enter in the account box",
         [&] {
             d.Type("demo");
             d.PressWindowKey(sdlkey::kTab);
             d.Type("password4");
             ASSERT_TRUE(d.Click(kVXSampleAccountEditor));
         },
         "demo", "password4"},
        {"the pointer resting on OK",
         [&] {
             d.Type("demo");
             d.PressWindowKey(sdlkey::kTab);
             d.Type("password5");
             pointTo(kVXSampleLogonButton);
         },
         "demo", "password5"},
        {"the pointer resting on Keyboard",
         [&] {
             d.Type("demo");
             d.PressWindowKey(sdlkey::kTab);
             d.Type("password6");
             pointTo(kVXSampleKeyboardButton);
         },
         "demo", "password6"},
        {"Tab onto Keyboard",
         [&] {
             d.Type("demo");
             d.PressWindowKey(sdlkey::kTab);
             d.Type("password7");
             d.PressWindowKey(sdlkey::kTab);
             d.PressWindowKey(sdlkey::kTab);
         },
         "demo", "password7"},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logon.Empty(kVXSamplePasswordEditor);
        logon.Empty(kVXSampleAccountEditor);
        c.play();
        d.Keep(std::to_string(++kept) + "-before-enter");
        const size_t before = logon.Logons().size();
        d.PressWindowKey(sdlkey::kReturn);
        EXPECT_TRUE(logon.WaitFor([&] { return logon.Logons().size() > before; })) << "Enter did not log on";
        if (logon.Logons().size() > before) {
            EXPECT_EQ(logon.Logons().back(), std::make_pair(std::string(c.account), std::string(c.password)));
        }
        // The refusal, closed with Enter; the soft keyboard put away for the next case.
        ASSERT_TRUE(logon.WaitFor([&] { return d.ShownMessageBox() != nullptr || logon.Logons().size() == before; }));
        if (d.ShownMessageBox()) {
            d.PressWindowKey(sdlkey::kReturn);
            ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30));
        }
        if (keyboardOn()) {
            ASSERT_TRUE(d.Click(kVXSampleKeyboardButton));
            d.Frames(3);
        }
        // Nothing walks the pointer off a button between the cases but the next click.
        pointTo(100);
    }
}

TEST(SessionLogon, ARefusedPasswordIsTypedAgainFromTheStart) {
    Logon logon("session-logon-refused");
    ASSERT_TRUE(logon.ready);
    SessionDriver& d = logon.d;
    d.Type("demo");
    d.PressWindowKey(sdlkey::kTab);
    d.Type("vexmoox");
    d.PressWindowKey(sdlkey::kReturn);
    ASSERT_TRUE(logon.WaitFor([&] { return d.ShownMessageBox() != nullptr; })) << "no refusal";
    ASSERT_EQ(d.ShownMessageBox()->id, kVXSampleLogonRefusedBox);
    // While the message is open, a key it does not take logs on no further.
    d.Type("q");
    logon.Settle();
    EXPECT_EQ(logon.Logons().size(), 1u);
    d.PressWindowKey(sdlkey::kReturn);
    ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the refusal is still open";
    d.Frames(3);
    d.Keep("refused");
    EXPECT_EQ(platform::ToUtf8(d.TextOf(kVXSampleAccountEditor)), "demo");
    EXPECT_EQ(platform::ToUtf8(d.TextOf(kVXSamplePasswordEditor)), "") << "the refused password is still there";
    EXPECT_EQ(d.UI().focus, d.UI().FindControl(kVXSamplePasswordEditor));
    // The right one typed straight in logs on.
    d.Type("vexmoor");
    d.PressWindowKey(sdlkey::kReturn);
    ASSERT_TRUE(logon.WaitFor([&] { return logon.ServerList() || d.ShownMessageBox() != nullptr; }));
    EXPECT_EQ(logon.Logons().back(), std::make_pair(std::string("demo"), std::string("vexmoor")));
    EXPECT_TRUE(logon.ServerList()) << "no server list";
}

TEST(SessionLogon, TabAndEnterGoFromTheBoxWithTheKeysWhereverThePointerRests) {
    Logon logon("session-logon-tab-resting");
    ASSERT_TRUE(logon.ready);
    SessionDriver& d = logon.d;
    const VXUIRect password = d.RectOf(kVXSamplePasswordEditor), ok = d.RectOf(kVXSampleLogonButton);
    const VXUIRect foot = d.RectOf(113);
    // The bare panel between the password box and OK, where a window opened in the middle of
    // the screen finds the pointer; and the bare page under the panel's last line.
    const vxtest::ScreenPoint between{(ok.left + ok.right) / 2, (password.bottom + ok.top) / 2};
    const vxtest::ScreenPoint bare{(foot.left + foot.right) / 2, foot.bottom + 60};

    // The pointer comes to rest (the first case before any key, as the window opens under it;
    // each later case once the account box has the keys again), then "demo", Tab, the password,
    // Enter: the account and the password reach the door apart, and no label is ever framed.
    struct Case {
        const char* name;
        std::vector<vxtest::ScreenPoint> rest; // the pointer's stops, the last where it rests
        uint32_t under;                        // the control it rests on (0: none)
        bool framed;                           // whether that control shows the frame
    };
    const Case cases[] = {
        {"the window opens under the pointer, between the boxes and OK", {between}, 0, false},
        {"on the password box", {d.MiddleOf(kVXSamplePasswordEditor)}, kVXSamplePasswordEditor, false},
        {"on OK", {d.MiddleOf(kVXSampleLogonButton)}, kVXSampleLogonButton, true},
        {"on Keyboard", {d.MiddleOf(kVXSampleKeyboardButton)}, kVXSampleKeyboardButton, true},
        {"on the title", {d.MiddleOf(110)}, 110, false},
        {"on \"Account name\"", {d.MiddleOf(111)}, 111, false},
        {"on \"Password\"", {d.MiddleOf(112)}, 112, false},
        {"on \"Sample installation\"", {d.MiddleOf(113)}, 113, false},
        {"on OK, then on to the bare page", {d.MiddleOf(kVXSampleLogonButton), bare}, 0, false},
        {"on \"Account name\", then on to the bare page", {d.MiddleOf(111), bare}, 0, false},
    };
    int kept = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (i > 0) {
            logon.Empty(kVXSamplePasswordEditor);
            logon.Empty(kVXSampleAccountEditor); // the account box keeps the keys, as on opening
        }
        for (const vxtest::ScreenPoint& at : c.rest) {
            d.Harness().system.PushPointer(platform::EventKind::PointerMove, at.x, at.y);
            d.Frames(3);
        }
        if (c.under) {
            EXPECT_EQ(logon.FramePixels(c.under) > 0, c.framed) << "the frame under the pointer";
        }
        // The last case logs on; the others send a wrong password, so that the page stays.
        const bool last = i + 1 == std::size(cases);
        const std::string secret = last ? "vexmoor" : "vexmoox";
        const size_t before = logon.Logons().size();
        d.Type("demo");
        d.PressWindowKey(sdlkey::kTab);
        d.Type(secret);
        d.Keep(std::to_string(++kept) + "-typed");
        EXPECT_EQ(platform::ToUtf8(d.TextOf(kVXSampleAccountEditor)), "demo") << "the password went into the account box";
        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(logon.WaitFor([&] { return logon.Logons().size() > before || d.ShownMessageBox() != nullptr; }));
        ASSERT_EQ(logon.Logons().size(), before + 1) << "Enter did not log on";
        EXPECT_EQ(logon.Logons().back(), std::make_pair(std::string("demo"), secret));
        ASSERT_TRUE(logon.WaitFor([&] { return logon.ServerList() || d.ShownMessageBox() != nullptr; }));
        if (!last) {
            ASSERT_NE(d.ShownMessageBox(), nullptr);
            d.PressWindowKey(sdlkey::kReturn);
            ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30));
        }
    }
    EXPECT_TRUE(logon.ServerList());
    EXPECT_TRUE(logon.servers.WaitForLog("demo logged on"));
}

TEST(SessionLogon, TheKeysStayInThePasswordBoxWhereverThePointerRests) {
    Logon logon("session-logon-resting");
    ASSERT_TRUE(logon.ready);
    SessionDriver& d = logon.d;
    auto restOn = [&](vxtest::ScreenPoint at) {
        d.Harness().system.PushPointer(platform::EventKind::PointerMove, at.x, at.y);
        d.Frames(3);
    };
    const VXUIRect bare = d.RectOf(113); // the line at the foot of the page
    const vxtest::ScreenPoint below{(bare.left + bare.right) / 2, bare.bottom + 60};

    // The account name and the start of a password typed, then the hand rests somewhere (or
    // clicks the bare page) and a key is pressed there: it goes into the password box, and
    // nothing goes to the door until Enter, which sends what the box holds. The right password
    // comes last (it logs on).
    struct Case {
        const char* name;
        const char* typed;
        vxtest::ScreenPoint rest;
        bool click;
        const char* key; // typed, or null for Backspace
        const char* password;
    };
    const Case cases[] = {
        {"resting on OK, Backspace", "vexmoo", d.MiddleOf(kVXSampleLogonButton), false, nullptr, "vexmo"},
        {"resting on Keyboard, a letter", "vexmoo", d.MiddleOf(kVXSampleKeyboardButton), false, "x", "vexmoox"},
        {"resting on Keyboard, Backspace", "vexmoo", d.MiddleOf(kVXSampleKeyboardButton), false, nullptr, "vexmo"},
        {"no password yet, resting on Keyboard, a letter", "", d.MiddleOf(kVXSampleKeyboardButton), false, "x", "x"},
        {"resting on a title, a letter", "vexmo", d.MiddleOf(111), false, "z", "vexmoz"},
        {"a click on the bare page, a letter", "vexmo", below, true, "y", "vexmoy"},
        {"a click on a title, a letter", "vexmo", d.MiddleOf(112), true, "q", "vexmoq"},
        {"resting on OK, a letter", "vexmoo", d.MiddleOf(kVXSampleLogonButton), false, "r", "vexmoor"},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logon.Empty(kVXSamplePasswordEditor);
        logon.Empty(kVXSampleAccountEditor);
        d.Type("demo");
        d.PressWindowKey(sdlkey::kTab);
        d.Type(c.typed);
        const size_t before = logon.Logons().size();
        if (c.click)
            d.ClickAt(c.rest.x, c.rest.y);
        else
            restOn(c.rest);
        if (c.key)
            d.Type(c.key);
        else
            d.PressWindowKey(sdlkey::kBackspace);
        logon.Settle();
        d.Keep(std::to_string(++kept) + "-typed");
        EXPECT_EQ(d.ShownMessageBox(), nullptr) << "the key was taken for a logon";
        EXPECT_EQ(logon.Logons().size(), before) << "the key logged on";
        ASSERT_EQ(platform::ToUtf8(d.TextOf(kVXSamplePasswordEditor)), c.password);
        EXPECT_EQ(platform::ToUtf8(d.TextOf(kVXSampleAccountEditor)), "demo");

        d.PressWindowKey(sdlkey::kReturn);
        ASSERT_TRUE(logon.WaitFor([&] { return logon.Logons().size() > before; })) << "Enter did not log on";
        EXPECT_EQ(logon.Logons().back(), std::make_pair(std::string("demo"), std::string(c.password)));
        ASSERT_TRUE(logon.WaitFor([&] { return logon.ServerList() || d.ShownMessageBox() != nullptr; }));
        if (d.ShownMessageBox()) {
            d.PressWindowKey(sdlkey::kReturn);
            ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30));
        }
    }
    EXPECT_TRUE(logon.ServerList());
    EXPECT_TRUE(logon.servers.WaitForLog("demo logged on"));
}
