// The clipboard: UTF-16 in and out, kept within the program without a desktop, and the
// desktop's under SDL (its dummy driver keeps one too).
#include "platform/HeadlessWindow.h"
#include "platform/SdlWindow.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {
// Beyond ASCII, a pair of surrogates and an empty text.
const std::u16string kTexts[] = {u"plain", u"gr\u00FC\u00DFe \u4F60\u597D", u"\U0001F600 line\r\nnext", u""};
} // namespace

TEST(Clipboard, HeadlessKeepsTheTextInMemory) {
    HeadlessWindowSystem system;
    ScopedWindowSystem scoped(system);
    std::u16string text = u"untouched";
    EXPECT_FALSE(GetClipboardText(&text)); // nothing copied yet
    EXPECT_EQ(text, u"untouched");
    for (const std::u16string& t : kTexts) {
        ASSERT_TRUE(SetClipboardText(t));
        ASSERT_TRUE(GetClipboardText(&text));
        EXPECT_EQ(text, t);
    }
}

TEST(Clipboard, SdlRoundTripsThroughUtf8) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlWindowSystem system;
    // Before video is up the text stays within the program.
    ASSERT_TRUE(system.SetClipboardText(u"early"));
    std::u16string text;
    ASSERT_TRUE(system.GetClipboardText(&text));
    EXPECT_EQ(text, u"early");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (const std::u16string& t : kTexts) {
        if (t.empty())
            continue; // SDL reports an empty clipboard as no text
        ASSERT_TRUE(system.SetClipboardText(t));
        ASSERT_TRUE(system.GetClipboardText(&text));
        EXPECT_EQ(text, t);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
