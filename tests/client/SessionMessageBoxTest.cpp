// The sample's message boxes answer the keyboard as a player uses it: Enter and keypad Enter
// close "The account name or the password is wrong." and "Return to the character list?", and
// the focus goes back where it was, so a second password is typed at once. The button Enter
// presses shows the focus frame in the presented picture, on those boxes and on "Leave
// Vexmoor?", and the arrows move it. Keys arrive as SDL's window hands them on (its virtual key,
// its control character). Pictures are kept under the test's folder (frames/).
#include "tests/client/SessionDriver.h"

#include "client/VXSimulationClientManager.h"
#include "platform/SdlWindow.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXCommonMsgBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vxtest::SampleServers;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;

namespace {

// The focus frame's colour (0x80C0, red 0xC0 and green 0x80) as the 5-6-5 frame shows it.
constexpr uint16_t kFrameColour = (0xC0 >> 3) << 11 | (0x80 >> 2) << 5;

VXUIRect ScreenRect(VXUIObject* control) {
    VXUIRect r{};
    if (control)
        control->GetScreenRect(&r);
    return r;
}

// Pixels of the frame's colour inside a control's rectangle in the last presented picture.
int FramePixels(SessionDriver& d, const VXUIRect& r) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            n += d.Pixel(x, y) == kFrameColour;
    return n;
}

// Framed: the outline inset 2 pixels runs round the control (at least half of it is seen, so a
// caption drawn over it cannot hide it); unframed: none of its colour.
bool Framed(SessionDriver& d, const VXUIRect& r) { return FramePixels(d, r) >= (r.right - r.left) + (r.bottom - r.top); }

} // namespace

TEST(SessionMessageBox, EnterAndKeypadEnterAnswerTheBoxesAndTheFocusComesBack) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-message-box"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));

    // A wrong password sent with Enter, twice; each refusal answered with one of the two keys.
    ASSERT_TRUE(d.Click(kVXSampleAccountEditor));
    d.Type("demo");
    ASSERT_TRUE(d.Click(kVXSamplePasswordEditor));
    VXUIObject* password = d.UI().FindControl(kVXSamplePasswordEditor);
    ASSERT_NE(password, nullptr);
    for (int32_t key : {sdlkey::kReturn, sdlkey::kKeypadEnter}) {
        SCOPED_TRACE(key == sdlkey::kReturn ? "Enter" : "keypad Enter");
        for (int i = 0; i < 20 && !d.TextOf(kVXSamplePasswordEditor).empty(); ++i)
            d.PressWindowKey(sdlkey::kBackspace);
        d.Type("wrong");
        d.PressWindowKey(key);
        ASSERT_TRUE(d.WaitFor([&] { return d.ShownMessageBox() != nullptr; })) << "no refusal";
        EXPECT_EQ(d.ShownMessageBox()->id, kVXSampleLogonRefusedBox);
        EXPECT_EQ(std::u16string(d.ShownMessageBox()->label->GetText()), u"The account name or the password is wrong.");
        d.Keep(key == sdlkey::kReturn ? "refused" : "refused-again");
        d.PressWindowKey(key);
        EXPECT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the box is still open";
        EXPECT_EQ(d.UI().pageId, 1u);
        EXPECT_EQ(d.UI().focus, password);
        EXPECT_EQ(password->active, 1);
    }
    // The right password typed at once goes in.
    for (int i = 0; i < 20 && !d.TextOf(kVXSamplePasswordEditor).empty(); ++i)
        d.PressWindowKey(sdlkey::kBackspace);
    EXPECT_EQ(d.TextOf(kVXSamplePasswordEditor), u"");
    d.Type("vexmoor");
    d.PressWindowKey(sdlkey::kKeypadEnter);
    ASSERT_TRUE(d.WaitFor([&] { return d.UI().pageId == kVXSampleServerPage; }));

    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(1));
    VXUIObject* leave = d.UI().FindControl(kVXSampleLeaveButton);
    ASSERT_NE(leave, nullptr);

    // The right arrow moves to Cancel and Enter answers it: the game stays, the button keeps
    // the focus.
    ASSERT_TRUE(d.Click(kVXSampleLeaveButton));
    ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() != nullptr; }, 30));
    EXPECT_EQ(d.ShownMessageBox()->id, kVXSampleLeaveBox);
    EXPECT_EQ(std::u16string(d.ShownMessageBox()->label->GetText()), u"Return to the character list?");
    d.Keep("leave-box");
    d.PressWindowKey(sdlkey::kRight);
    d.PressWindowKey(sdlkey::kReturn);
    EXPECT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the box is still open";
    d.Frames(5);
    EXPECT_EQ(d.UI().pageId, kVXSampleGamePage);
    EXPECT_EQ(d.UI().focus, leave);

    // Keypad Enter on OK goes back to the character list.
    ASSERT_TRUE(d.Click(kVXSampleLeaveButton));
    ASSERT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() != nullptr; }, 30));
    d.PressWindowKey(sdlkey::kKeypadEnter);
    EXPECT_TRUE(d.StepUntil([&] { return d.ShownMessageBox() == nullptr; }, 30)) << "the box is still open";
    EXPECT_TRUE(d.WaitFor([&] { return d.UI().pageId == kVXSampleCharacterPage; }));
    d.Keep("back-to-characters");
}

TEST(SessionMessageBox, TheButtonEnterPressesShowsTheFrameAndTheArrowsMoveIt) {
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-message-box-frame"));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));

    // The questions in the order a person meets them; each names its two buttons (the second
    // absent on a one-button box), how it is asked and what answering the second one shows.
    struct Case {
        const char* name;
        std::function<void()> ask;
        std::function<VXUIObject*()> first, second;
        std::function<bool()> gone; // the question has been answered
    };
    VXUIObject* window = nullptr;
    auto box = [&]() { return d.ShownMessageBox(); };
    const Case cases[] = {
        {"the logon refusal",
         [&] {
             ASSERT_TRUE(d.Click(kVXSampleAccountEditor));
             d.Type("demo");
             ASSERT_TRUE(d.Click(kVXSamplePasswordEditor));
             d.Type("wrong");
             ASSERT_TRUE(d.Click(kVXSampleLogonButton));
             ASSERT_TRUE(d.WaitFor([&] { return box() != nullptr; })) << "no refusal";
             ASSERT_EQ(box()->id, kVXSampleLogonRefusedBox);
         },
         [&]() -> VXUIObject* { return box() ? box()->okButton.get() : nullptr; }, nullptr,
         [&] { return box() == nullptr; }},
        {"Return to the character list?",
         [&] {
             ASSERT_TRUE(d.Click(kVXSamplePasswordEditor));
             for (int i = 0; i < 8; ++i)
                 d.PressWindowKey(sdlkey::kBackspace);
             d.Type("vexmoor");
             ASSERT_TRUE(d.Click(kVXSampleLogonButton));
             ASSERT_TRUE(d.WaitFor([&] { return d.UI().pageId == kVXSampleServerPage; }));
             ASSERT_TRUE(d.PickServer(1) && d.EnterWith(1));
             d.Frames(30);
             ASSERT_TRUE(d.Click(kVXSampleLeaveButton));
             ASSERT_TRUE(d.StepUntil([&] { return box() != nullptr; }, 30)) << "no box";
             ASSERT_EQ(box()->id, kVXSampleLeaveBox);
         },
         [&]() -> VXUIObject* { return box() ? box()->okButton.get() : nullptr; },
         [&]() -> VXUIObject* { return box() ? box()->cancelButton.get() : nullptr; },
         [&] { return box() == nullptr && d.UI().pageId == kVXSampleGamePage; }},
        {"Leave Vexmoor?",
         [&] {
             window = d.UI().FindControl(kVXSampleQuitWindow);
             ASSERT_NE(window, nullptr);
             d.RequestClose();
             ASSERT_TRUE(d.StepUntil([&] { return (window->flags & VX_UI_VISIBLE) != 0; }, 60)) << "no window";
         },
         [&] { return d.UI().FindControl(kVXSampleQuitButton); },
         [&] { return d.UI().FindControl(kVXSampleStayButton); },
         [&] { return !(window->flags & VX_UI_VISIBLE) && d.Client().IsRunning(); }},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.ask();
        if (testing::Test::HasFatalFailure())
            return;
        d.Frames(2);
        auto expectFrameOn = [&](bool onFirst, const std::string& picture) {
            d.Keep(std::to_string(++kept) + "-" + picture);
            const VXUIRect first = ScreenRect(c.first()), second = c.second ? ScreenRect(c.second()) : VXUIRect{};
            EXPECT_EQ(Framed(d, first), onFirst) << picture << ": " << FramePixels(d, first) << " frame pixels";
            if (c.second) {
                EXPECT_EQ(Framed(d, second), !onFirst) << picture << ": " << FramePixels(d, second) << " frame pixels";
                EXPECT_EQ(FramePixels(d, onFirst ? second : first), 0) << picture << ": a frame on both";
            }
        };
        // Enter would press the first button: it shows the frame.
        expectFrameOn(true, "asked");
        // An arrow moves the frame to the other button, and back.
        d.PressWindowKey(sdlkey::kRight);
        d.Frames(2);
        expectFrameOn(!c.second, "right");
        d.PressWindowKey(sdlkey::kLeft);
        d.Frames(2);
        expectFrameOn(true, "left");
        // Enter answers the button the frame is on: the second one where there are two.
        if (c.second) {
            d.PressWindowKey(sdlkey::kRight);
            d.Frames(2);
            expectFrameOn(false, "right-again");
        }
        d.PressWindowKey(sdlkey::kReturn);
        EXPECT_TRUE(d.StepUntil(c.gone, 60)) << "Enter did not answer the framed button";
        d.Frames(5);
        EXPECT_TRUE(d.Client().IsRunning());
    }
}
