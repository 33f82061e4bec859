// The sample's message boxes answer the keyboard as a player uses it: Enter and keypad Enter
// close "The account name or the password is wrong." and "Return to the character list?", and
// the focus goes back where it was, so a second password is typed at once. Keys arrive as SDL's
// window hands them on (its virtual key, its control character). Pictures are kept under the
// test's folder (frames/).
#include "tests/client/SessionDriver.h"

#include "platform/SdlWindow.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/controls/VXCommonMsgBox.h"

#include <gtest/gtest.h>

#include <string>

using vxtest::SampleServers;
using vxtest::SessionDriver;
namespace sdlkey = vxtest::sdlkey;

namespace {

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
