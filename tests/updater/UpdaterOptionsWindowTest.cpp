// The options panel of the updater window as a person uses it: headless, on the fake clock, the
// real application over page 9, clicks scripted frame by frame. Only OK writes
// "UpdatetoolConfig.ini", and what it wrote is what the next start shows.
#include "PatchServer.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HeadlessWindow.h"
#include "platform/Utf.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXCheckControl.h"
#include "updater/CMyApplication.h"
#include "updater/VXUpdaterApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <string>

using namespace vxtest;

namespace {

using platform::EventKind;

// Centres of page 9's controls (screen positions).
struct Point {
    int x, y;
};
constexpr Point kOptions{420, 435}, kOk{250, 285}, kCancel{390, 285}, kStartClient{198, 209}, kClearTemp{198, 179};
// Row r of the server list: the list's top is 40, its rows 20 high.
Point ServerRow(int r) { return {60, 40 + 20 * r + 10}; }

// One start of the updater over an installation, run until the script closes it.
class Session {
public:
    explicit Session(const std::string& installation) {
        VXUpdaterApp::Get().SetProgramFolder(platform::FromUtf8(installation).c_str());
    }
    // Each step runs after the frame of its number; the window is closed after the last.
    void Run(std::map<uint64_t, std::function<void()>> steps) {
        uint64_t last = steps.empty() ? 1 : steps.rbegin()->first;
        static const int instance = 0;
        CMyApplication app(VXUpdaterApplicationConfig(&instance));
        app.SetInstanceLock(nullptr);
        system.onPresent = [&](uint64_t frame) {
            if (steps.count(frame))
                steps[frame]();
            if (frame == last + 2 || frame > 500) {
                platform::Event close;
                close.kind = EventKind::CloseRequest;
                system.PushEvent(close);
            }
        };
        EXPECT_EQ(app.Run(), 0);
    }
    void Click(Point p) {
        system.PushPointer(EventKind::PointerDown, p.x, p.y);
        system.PushPointer(EventKind::PointerUp, p.x, p.y);
    }
    static VXCheckControl* Box(uint32_t id) {
        return dynamic_cast<VXCheckControl*>(VXUpdaterApp::Get().GetUIManager()->FindControl(id));
    }
    static VXAniListControl* List() {
        return dynamic_cast<VXAniListControl*>(VXUpdaterApp::Get().GetUIManager()->FindControl(VXUPD_SERVER_LIST));
    }

    platform::FakeClock clock{5000};
    platform::ScopedClock useClock{clock};
    platform::HeadlessWindowSystem system{1920, 1080};
    platform::ScopedWindowSystem useSystem{system};
};

// An installation with three servers in its one zone and the update tool's folder.
struct ThreeServers {
    TempFolder folder;
    ThreeServers() {
        std::string error;
        EXPECT_TRUE(VXBuildUpdateTool(folder.Path(), kVXDejaVuFolder, &error)) << error;
        WriteFile(folder.Path() + "server.ini",
                  "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=Local\r\nserverCount=3\r\n"
                  "serverName1=First\r\nserverAddr1=http://127.0.0.1:9/patch\r\n"
                  "serverName2=Second\r\nserverAddr2=http://127.0.0.1:9/patch\r\n"
                  "serverName3=Third\r\nserverAddr3=http://127.0.0.1:9/patch\r\n");
    }
    std::string Config() const { return folder.Path() + "UpdatetoolConfig.ini"; }
    bool HasConfig() const { return ::access(Config().c_str(), F_OK) == 0; }
};

} // namespace

TEST(UpdaterOptionsWindow, CancelWritesNothingAndKeepsTheOptions) {
    ThreeServers inst;
    Session s(inst.folder.Path());
    bool reopenedStartClient = false, clickedStartClient = true;
    int32_t clickedRow = -1;
    s.Run({
        {2, [&] { s.Click(ServerRow(1)); }},
        {4, [&] { s.Click(kOptions); }},
        {6, [&] {
             s.Click(kStartClient); // switched off
             s.Click(kClearTemp);   // switched on
         }},
        {7, [&] { // the clicks landed
             clickedStartClient = Session::Box(VXUPD_START_CLIENT)->IsChecked() != 0;
             clickedRow = Session::List()->selected;
         }},
        {8, [&] { s.Click(kCancel); }},
        {10, [&] { s.Click(kOptions); }},
        {12, [&] { reopenedStartClient = Session::Box(VXUPD_START_CLIENT)->IsChecked() != 0; }},
    });
    EXPECT_FALSE(clickedStartClient);
    EXPECT_EQ(clickedRow, 1);
    EXPECT_FALSE(inst.HasConfig());
    EXPECT_EQ(VXUpdaterApp::Get().GetOptions().startClient, 1);
    EXPECT_EQ(VXUpdaterApp::Get().GetOptions().clearTempFiles, 0);
    EXPECT_EQ(VXUpdaterApp::Get().GetOptions().selectedServer, 0);
    EXPECT_TRUE(reopenedStartClient); // the panel shows the kept options again

    // A file that exists is left byte for byte.
    const std::string before = "[Main]\r\nStartClient=1\r\nSelectedServer=2\r\n";
    WriteFile(inst.Config(), before);
    Session again(inst.folder.Path());
    again.Run({
        {4, [&] { again.Click(kOptions); }},
        {6, [&] { again.Click(kStartClient); }},
        {8, [&] { again.Click(kCancel); }},
    });
    EXPECT_EQ(ReadFile(inst.Config()), before);
}

// A confirmed StartClient of 0 and the chosen server are what the next start loads.
TEST(UpdaterOptionsWindow, OkKeepsStartClientZeroAndTheChosenServerForTheNextStart) {
    ThreeServers inst;
    {
        Session first(inst.folder.Path());
        first.Run({
            {2, [&] { first.Click(ServerRow(2)); }},
            {4, [&] { first.Click(kOptions); }},
            {6, [&] { first.Click(kStartClient); }},
            {8, [&] { first.Click(kOk); }},
        });
    }
    ASSERT_TRUE(inst.HasConfig());
    const std::string written = ReadFile(inst.Config());
    EXPECT_NE(written.find("StartClient=0"), std::string::npos) << written;
    EXPECT_NE(written.find("SelectedServer=2"), std::string::npos) << written;

    // The next start, twice: once only looking, once confirming the panel unchanged.
    for (bool confirm : {false, true}) {
        Session next(inst.folder.Path());
        int32_t selected = -1;
        std::u16string key;
        uint32_t startClientBox = 1;
        std::map<uint64_t, std::function<void()>> steps = {{2, [&] {
                                                                  selected = Session::List()->selected;
                                                                  key = Session::List()->GetText();
                                                                  startClientBox = Session::Box(VXUPD_START_CLIENT)->IsChecked();
                                                              }}};
        if (confirm) {
            steps[4] = [&] { next.Click(kOptions); };
            steps[6] = [&] { next.Click(kOk); };
        }
        next.Run(steps);
        SCOPED_TRACE(confirm ? "after OK" : "at start");
        EXPECT_EQ(VXUpdaterApp::Get().GetOptions().startClient, 0);
        EXPECT_EQ(VXUpdaterApp::Get().GetOptions().selectedServer, 2);
        EXPECT_EQ(selected, 2);
        EXPECT_EQ(key, u"2");
        EXPECT_EQ(startClientBox, 0u);
        EXPECT_NE(ReadFile(inst.Config()).find("StartClient=0"), std::string::npos);
    }
}

// Both options read whole, checked or not: on the picture, the white of a caption's letters lies
// right of its box (16 pixels from x 190), and there is a line of it there. A click on the words
// switches the option, as one on the box does.
TEST(UpdaterOptionsWindow, BothCaptionsReadWholeBesideTheirBoxes) {
    ThreeServers inst;
    Session s(inst.folder.Path());
    struct Line {
        const char* name;
        int top; // of the check box's row
    };
    const Line lines[] = {{"Delete packs after installing", 170}, {"Start the game when done", 200}};
    struct Seen {
        int underBox = 0, beside = 0;
    };
    std::map<std::string, Seen> seen;
    uint32_t clearTemp = 0, startClient = 1;
    auto look = [&](const std::string& state) {
        const platform::CapturedFrame& frame = s.system.LastFrame();
        for (const Line& line : lines) {
            Seen& v = seen[state + ": " + line.name];
            for (int y = line.top - 2; y < line.top + 22; ++y)
                for (int x = 186; x < 460; ++x)
                    if (frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] == 0xFFFF)
                        ++(x < 190 + 16 ? v.underBox : v.beside);
        }
    };
    s.Run({
        {4, [&] { s.Click(kOptions); }},
        {6, [&] { look("as opened"); }}, // Delete packs unchecked, Start the game checked
        {7, [&] {
             s.Click({300, kStartClient.y}); // on the words
             s.Click({300, kClearTemp.y});
         }},
        {9, [&] {
             look("both switched");
             clearTemp = Session::Box(VXUPD_CLEAR_TEMP)->IsChecked();
             startClient = Session::Box(VXUPD_START_CLIENT)->IsChecked();
         }},
    });
    EXPECT_EQ(clearTemp, 1u);
    EXPECT_EQ(startClient, 0u);
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& [what, v] : seen) {
        EXPECT_EQ(v.underBox, 0) << what << ": letters under the box";
        EXPECT_GE(v.beside, 30) << what << ": no caption beside the box";
    }
}

// Options that cannot be saved (a folder stands where "UpdatetoolConfig.ini" goes, which root cannot
// write through either): OK shows "Can not write <path>: <reason>" in a message box of the window,
// and the choice holds for this run: the panel opened again shows it, and the run uses it.
TEST(UpdaterOptionsWindow, OptionsThatCannotBeSavedAreSaidAndHoldForTheRun) {
    ThreeServers inst;
    platform::MakeDirectories(inst.Config());
    Session s(inst.folder.Path());
    uint32_t reopened = 0;
    size_t boxesBeforeOk = 99;
    s.Run({
        {4, [&] { s.Click(kOptions); }},
        {6, [&] { s.Click(kClearTemp); }}, // "Delete packs after installing" ticked
        {8, [&] {
             boxesBeforeOk = s.system.MessageBoxes().size();
             s.Click(kOk);
         }},
        {10, [&] { s.Click(kOptions); }},
        {12, [&] { reopened = Session::Box(VXUPD_CLEAR_TEMP)->IsChecked(); }},
    });
    EXPECT_EQ(boxesBeforeOk, 0u);
    ASSERT_EQ(s.system.MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::ToUtf8(s.system.MessageBoxes()[0].text),
              "Can not write " + inst.Config() + ": Is a directory");
    EXPECT_EQ(reopened, 1u);
    EXPECT_EQ(VXUpdaterApp::Get().GetOptions().clearTempFiles, 1);
}
