// The updater window's start on the headless window system: what its page leaves undrawn.
#include "PatchServer.h"
#include "tools/vxpage/VXPageBuilder.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "platform/Utf.h"
#include "updater/CMyApplication.h"
#include "updater/VXUpdaterApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vxtest;

// Runs the real updater application on a headless 1920x1080 screen and a fake clock, with a page 9
// that paints no background, and checks that the top of the picture is black. The tool folder and
// the page are built before the application runs; the frame callback copies the pixels and asks
// for the close, and the checks follow once the run has returned.
TEST(UpdaterStart, WhatThePageLeavesUndrawnIsBlack) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(VXBuildUpdateTool(folder.Path(), kVXDejaVuFolder, &error)) << error;
    // A page 9 that draws one label and nothing behind it.
    ASSERT_TRUE(VXPageBuild("Page:9;640X480;\"Updater\"\n"
                            "\tLabel:90013;200,400,300,20;Attr:3;TxtColor:(255,255,255);\n"
                            "\t.Title:Status\n",
                            VXPageForm::Enciphered, folder.Path() + "UpdateTool/resource/ui/00009.s02", &error))
        << error;

    // Declared before the application, so they are destroyed after it.
    platform::FakeClock clock{5000};
    platform::ScopedClock useClock{clock};
    platform::HeadlessWindowSystem system{1920, 1080};
    platform::ScopedWindowSystem useSystem{system};
    VXUpdaterApp::Get().SetProgramFolder(platform::FromUtf8(folder.Path()).c_str());
    static const int instance = 0;
    CMyApplication app(VXUpdaterApplicationConfig(&instance));
    app.SetInstanceLock(nullptr);
    std::vector<uint16_t> top;
    system.onPresent = [&](uint64_t frame) {
        if (frame != 3)
            return;
        // The first rows: where a fresh block of memory would show what it held before.
        const auto& pixels = system.LastFrame().pixels;
        // Eight rows of 640 pixels, 5120 in all, far above the label at y 400.
        top.assign(pixels.begin(), pixels.begin() + 640 * 8);
        platform::Event close;
        close.kind = platform::EventKind::CloseRequest;
        system.PushEvent(close);
    };
    ASSERT_EQ(app.Run(), 0);
    ASSERT_FALSE(app.StartFailed()) << platform::ToUtf8(app.GetErrorText());
    // Without a third frame the copy stays empty, and the search below would pass having looked at
    // nothing.
    ASSERT_EQ(top.size(), 640u * 8);
    const auto lit = std::find_if(top.begin(), top.end(), [](uint16_t p) { return p != 0; });
    // The index counts along rows: pixel 1300 is row 2, column 20.
    EXPECT_TRUE(lit == top.end()) << "pixel " << (lit - top.begin()) << " is 0x" << std::hex << *lit;
}
