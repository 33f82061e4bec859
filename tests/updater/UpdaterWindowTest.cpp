// The updater window on the headless window system and the fake clock: the real application
// object runs page 9 from a folder made by the update tool builder, a person's clicks and keys
// are scripted frame by frame, and the update fetches from nginx or the fault server.
#include "Nginx.h"
#include "PatchServer.h"
#include "PatchTree.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include "core/VXEvent.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "platform/Utf.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXAniProgressControl.h"
#include "updater/CMyApplication.h"
#include "updater/VXUpdater.h"
#include "updater/VXUpdaterApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vxtest;

namespace {

using platform::EventKind;

// Where page 9 puts its buttons (centres, screen positions).
constexpr int kEnterX = 560, kEnterY = 435;

std::string Utf8(const VXChar* text) { return text ? platform::ToUtf8(text) : std::string(); }

// The application with its pointer moves counted (what reaches the page).
class ProbeApp : public CMyApplication {
public:
    using CMyApplication::CMyApplication;
    GfxResult PenMove(int32_t x, int32_t y) override {
        ++penMoves;
        return CMyApplication::PenMove(x, y);
    }
    GfxResult WindowProc(const platform::Event& event) override {
        GfxResult r = CMyApplication::WindowProc(event);
        if (event.kind == EventKind::CloseRequest && onClose)
            onClose();
        return r;
    }
    int penMoves = 0;
    std::function<void()> onClose;
};

// One window run over an installation folder: headless, on a fake clock, its texts recorded.
class WindowRun {
public:
    explicit WindowRun(const std::string& installation) : folder_(installation) {
        std::string error;
        EXPECT_TRUE(VXBuildUpdateTool(installation, kVXDejaVuFolder, &error)) << error;
        VXUpdaterApp::Get().SetProgramFolder(platform::FromUtf8(installation).c_str());
        VXUpdaterApp::Get().SetTextObserver([this](uint32_t id, const VXChar* text) {
            std::string t = Utf8(text);
            if (id == VXUPD_STATUS) {
                clock.Advance(statusStepMs);
                status.push_back(t);
                statusTicks.push_back(clock.TickCount());
                if (auto* bar = dynamic_cast<VXAniProgressControl*>(VXUpdaterApp::Get().GetUIManager()->FindControl(VXUPD_TOTAL_BAR)))
                    totalAtStatus[t] = bar->value;
            } else {
                detail.push_back(t);
            }
            if (auto* bar = dynamic_cast<VXAniProgressControl*>(VXUpdaterApp::Get().GetUIManager()->FindControl(VXUPD_FILE_BAR)))
                fileBarMaximum = std::max(fileBarMaximum, bar->maximum);
        });
    }
    ~WindowRun() { VXUpdaterApp::Get().SetTextObserver(nullptr); }

    // Runs the application until its window closes or frames run out (then it is closed).
    GfxResult Run(uint64_t frameLimit = 3000) {
        static const int instance = 0;
        app = std::make_unique<ProbeApp>(VXUpdaterApplicationConfig(&instance));
        app->SetInstanceLock(nullptr);
        system.onPresent = [this, frameLimit](uint64_t frame) {
            if (script.count(frame))
                script[frame]();
            if (onFrame)
                onFrame();
            if (frame == frameLimit) {
                timedOut = true;
                platform::Event close;
                close.kind = EventKind::CloseRequest;
                system.PushEvent(close);
            }
        };
        return app->Run();
    }
    void Click(int x, int y) {
        system.PushPointer(EventKind::PointerDown, x, y);
        system.PushPointer(EventKind::PointerUp, x, y);
    }

    platform::FakeClock clock{5000};
    platform::ScopedClock useClock{clock};
    platform::HeadlessWindowSystem system{1920, 1080};
    platform::ScopedWindowSystem useSystem{system};
    std::unique_ptr<ProbeApp> app;
    std::map<uint64_t, std::function<void()>> script;
    std::function<void()> onFrame; // after every picture shown, the update's own included
    // Time that passes with each status line: on a slow link the window redraws between them.
    uint32_t statusStepMs = 0;
    std::vector<std::string> status, detail;
    std::vector<uint32_t> statusTicks;
    std::map<std::string, int32_t> totalAtStatus;
    int32_t fileBarMaximum = 0;
    bool timedOut = false;

private:
    std::string folder_;
};

// Keeps a picture shown as build/.../<name> for a person to look at.
void KeepPicture(const platform::CapturedFrame& frame, const std::string& name) {
    CGfxImage shot;
    shot.width = frame.width;
    shot.height = frame.height;
    shot.rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
    for (size_t i = 0; i < frame.pixels.size() && i * 4 < shot.rgba.size(); ++i) {
        uint16_t p = frame.pixels[i];
        uint8_t* o = &shot.rgba[i * 4];
        o[0] = uint8_t((p >> 11) << 3), o[1] = uint8_t((p >> 5 & 0x3F) << 2), o[2] = uint8_t((p & 0x1F) << 3), o[3] = 255;
    }
    std::vector<uint8_t> png;
    if (EncodePngImage(shot, png) == 0)
        WriteImageFile(std::string(VX_BINARY_DIR) + "/" + name, png);
}

size_t Find(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return i;
    return std::string::npos;
}

// Filled pixels (the green fill picture) along the middle row of a bar whose top is barTop; the
// empty frame is dark blue.
int BarFill(const platform::CapturedFrame& frame, int barTop) {
    int count = 0;
    for (int x = 20; x < 620; ++x) {
        uint16_t p = frame.pixels[size_t(barTop + 7) * size_t(frame.width) + size_t(x)];
        int r = (p >> 11) << 3, g = (p >> 5 & 0x3F) << 2, b = (p & 0x1F) << 3;
        count += g >= 100 && g > r + 40 && g > b + 40;
    }
    return count;
}

} // namespace

TEST(UpdaterWindow, EnterRunsTheWholeUpdateFromNginxStartsTheClientOnceAndCloses) {
    PatchTree tree;
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    StubReaper clients(inst.Path() + "client-started", inst.Path());
    WindowRun run(inst.Path());

    uint32_t pressTick = 0;
    bool timerSet = false;
    run.script[3] = [&] {
        run.Click(kEnterX, kEnterY);
        run.Click(kEnterX, kEnterY); // a second Enter does nothing: the button is disabled
        run.system.PushKey(platform::vk::kReturn, true);
        run.system.PushKey(platform::vk::kReturn, false);
        pressTick = run.clock.TickCount();
    };
    uint16_t background = 0, strip = 0;
    int32_t rows = -1, columns = -1;
    std::string server;
    run.script[4] = [&] {
        auto* list = dynamic_cast<VXAniListControl*>(VXUpdaterApp::Get().GetUIManager()->FindControl(VXUPD_SERVER_LIST));
        rows = list ? list->GetRowCount() : -2;
        columns = list ? list->GetColumnCount() : -2;
        if (rows > 0 && columns > 0)
            server = Utf8(list->GetRow(0).cells[0].control->GetText());
        timerSet = run.system.CurrentWindow()->Timers().Has(VXUPD_TIMER_UPDATE);
        // The page's pictures are drawn: the main background and the drag strip.
        background = run.system.LastFrame().pixels[size_t(400) * 640 + 300];
        strip = run.system.LastFrame().pixels[size_t(10) * 640 + 400];
    };
    ASSERT_EQ(run.Run(), 0);
    nginx.Stop();
    ASSERT_FALSE(run.timedOut) << "the window did not close by itself";
    EXPECT_TRUE(timerSet);
    EXPECT_NE(background, 0);
    EXPECT_NE(strip, 0);
    EXPECT_NE(strip, background);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(server, "Local");

    // The prompt, then the update once timer 800 has run 300 ms after the press.
    ASSERT_FALSE(run.status.empty());
    EXPECT_EQ(run.status[0], "Please select a sever then press 'Enter' button.");
    size_t first = Find(run.status, "Downloading");
    ASSERT_NE(first, std::string::npos);
    EXPECT_GE(run.statusTicks[first] - pressTick, kVXUpdateDelayMs);
    EXPECT_LT(run.statusTicks[first] - pressTick, kVXUpdateDelayMs + 200);

    // Status lines of both versions in order, the total bar full at the end.
    size_t at = 0;
    for (const char* line : {"Downloading Version List...", "Downloading 00.00.00.01.vxs (", "Downloading 00.00.00.01.vxp (",
                             "Download finish", "Unpacking 00.00.00.01 ( 0%)...", "Unpacking 00.00.00.01 (",
                             "Downloading 00.00.00.02.vxp (", "Download finish", "Unpacking 00.00.00.02 (", "All finish"}) {
        size_t found = Find(run.status, line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line;
        at = found + 1;
    }
    // The packs' trailers are not unpacked bytes: the bar ends just short of full or at it.
    EXPECT_GE(run.totalAtStatus["All finish"], 95);
    EXPECT_GT(run.fileBarMaximum, 0);
    ASSERT_FALSE(run.detail.empty());
    EXPECT_NE(Find(run.detail, "0% of total, Download rate:(estimating...), Time left: 00:00:00"), std::string::npos);
    bool unpackLine = false;
    for (const std::string& line : run.detail)
        unpackLine |= line.find("% of total, Unpack rate") != std::string::npos;
    EXPECT_TRUE(unpackLine);

    for (const auto& [name, bytes] : tree.Installed(2))
        EXPECT_TRUE(ReadFile(inst.Path() + name) == bytes) << name;
    std::vector<StartedStub> started = WaitForStubs(inst.Path() + "client-started", 1);
    ASSERT_EQ(started.size(), 1u);
    ExpectOnItsOwn(started[0], inst.Path());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(StartedStubs(inst.Path() + "client-started").size(), 1u); // once
    int lists = 0;
    for (const std::string& line : nginx.AccessLines())
        lists += line.rfind("/patch/versionlist.htm ", 0) == 0;
    EXPECT_EQ(lists, 1) << "one update for three presses";
    EXPECT_FALSE(VXUpdaterApp::Get().IsBuilt()); // everything released with the window
}

// Both bars as a person sees them part-way through a slow download: on each picture shown while
// the status line reads "Downloading 00.00.00.01.vxp (NN%)...", the file bar is filled over NN% of
// its width and the total bar over that pack's share of the whole update (every pack counts once
// downloaded and once unpacked), both of the same moment as the line. One picture is kept as
// build/.../updater_bars.png.
TEST(UpdaterWindow, BothBarsFillWithTheirSharePartWayThroughASlowDownload) {
    PatchTree tree;
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www(), "512k")) << nginx.Error();
    Installation inst(nginx.Url(""));
    WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
    WindowRun run(inst.Path());
    run.statusStepMs = 60; // more than the pause between redraws: every status line is drawn
    const double pack1 = double(tree.versions[0].summary.packSize);
    const double all = 2 * (pack1 + double(tree.versions[1].summary.packSize));
    // Pixels of the total bar for NN% of the first pack downloaded.
    auto totalPixels = [&](double percent) { return 600 * (percent * pack1 / 100) / all; };

    struct Sample {
        int percent, before, fileFill, totalFill;
    };
    std::vector<Sample> samples;
    int before = -1; // the percent of the picture before, while it showed the same pack
    bool kept = false;
    run.script[3] = [&] { run.Click(kEnterX, kEnterY); };
    run.onFrame = [&] {
        VXUIManager* ui = VXUpdaterApp::Get().GetUIManager();
        VXUIObject* status = ui ? ui->FindControl(VXUPD_STATUS) : nullptr;
        int percent = -1;
        if (!status || std::sscanf(Utf8(status->GetText()).c_str(), "Downloading 00.00.00.01.vxp (%d%%)", &percent) != 1) {
            before = -1;
            return;
        }
        const platform::CapturedFrame& frame = run.system.LastFrame();
        const bool midway = before >= 0 && percent >= 10 && percent <= 90;
        if (midway)
            samples.push_back({percent, before, BarFill(frame, 302), BarFill(frame, 346)});
        before = percent;
        if (!kept && midway && percent >= 40) {
            kept = true;
            KeepPicture(frame, "updater_bars.png");
        }
    };
    ASSERT_EQ(run.Run(), 0);
    nginx.Stop();
    ASSERT_FALSE(run.timedOut);
    ASSERT_NE(Find(run.status, "All finish"), std::string::npos);
    ASSERT_GE(samples.size(), 3u) << "too few pictures part-way through the first pack";
    for (const Sample& s : samples) {
        SCOPED_TRACE("status at " + std::to_string(s.percent) + "%, before it " + std::to_string(s.before) + "%");
        // 600 pixels wide; a percent is cut down to a whole one, so allow one percent and a pixel.
        EXPECT_GE(s.fileFill, 6 * s.percent - 1);
        EXPECT_LE(s.fileFill, 6 * (s.percent + 1) + 1);
        EXPECT_GE(s.totalFill, totalPixels(s.percent) - 7);
        EXPECT_LE(s.totalFill, totalPixels(s.percent + 1) + 1);
    }
}


// On every picture shown during a whole update, each text agrees with its bar: the status line's
// "(NN%)" with the upper bar (600 pixels: 6 a percent, the percent cut down to a whole one), and
// the line below's "NN% of total" with the lower bar. The texts are read from the labels at the
// moment the picture is shown, the bars from its pixels. One case downloads a pack of several
// blocks, one unpacks files of unequal sizes (whose last picture, "(100%)", must show the upper
// bar full).
TEST(UpdaterWindow, OnEveryPictureEachPercentAgreesWithItsBar) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files; // of the one version served
        const char* statusPrefix;                 // the pictures counted for this case
        std::vector<int> mustSee;                 // status percents that must be on a picture
    };
    const Case cases[] = {
        {"downloading a pack of three blocks", {{"data/big.bin", PatternBytes(2 * kMiB + kMiB / 2, 7)}},
         "Downloading 00.00.00.01.vxp (", {100}},
        {"unpacking three files of unequal size",
         {{"a.bin", PatternBytes(kMiB + 300000, 5)}, {"b.txt", "small"}, {"data/c.bin", PatternBytes(400000, 9)}},
         "Unpacking 00.00.00.01 (", {33, 66, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Version v{"0.0.0.1", "00.00.00.01", c.files, {}};
        PatchTree tree({v});
        Nginx nginx;
        ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
        Installation inst(nginx.Url(""));
        WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
        WindowRun run(inst.Path());
        run.statusStepMs = 60; // more than the pause between redraws: every status line is drawn
        std::vector<std::string> upper, lower; // pictures whose bar disagrees with its text
        std::set<int> seen;   // status percents of the case's pictures
        int totalChecked = 0; // pictures whose "% of total" was compared
        run.script[3] = [&] { run.Click(kEnterX, kEnterY); };
        run.onFrame = [&] {
            VXUIManager* ui = VXUpdaterApp::Get().GetUIManager();
            VXUIObject* status = ui ? ui->FindControl(VXUPD_STATUS) : nullptr;
            VXUIObject* detail = ui ? ui->FindControl(VXUPD_DETAIL) : nullptr;
            if (!status || !detail)
                return;
            const platform::CapturedFrame& frame = run.system.LastFrame();
            const std::string text = Utf8(status->GetText()), line = Utf8(detail->GetText());
            int percent = -1, total = -1;
            if ((text.rfind("Downloading ", 0) == 0 || text.rfind("Unpacking ", 0) == 0) &&
                std::sscanf(text.c_str(), "%*[^(](%d%%)", &percent) == 1) {
                const int fill = BarFill(frame, 302);
                if (fill < 6 * percent - 2 || fill > 6 * (percent + 1) + 2)
                    upper.push_back("\"" + text + "\" with the upper bar at " + std::to_string(fill) + " of 600");
                if (text.rfind(c.statusPrefix, 0) == 0)
                    seen.insert(percent);
            }
            if (std::sscanf(line.c_str(), "%d%% of total", &total) == 1) {
                const int fill = BarFill(frame, 346);
                ++totalChecked;
                if (fill < 6 * total - 2 || fill > 6 * total + 2)
                    lower.push_back("\"" + line + "\" with the lower bar at " + std::to_string(fill) + " of 600");
            }
        };
        ASSERT_EQ(run.Run(), 0);
        nginx.Stop();
        ASSERT_FALSE(run.timedOut);
        ASSERT_NE(Find(run.status, "All finish"), std::string::npos);
        EXPECT_GE(seen.size(), 3u) << "too few pictures of " << c.statusPrefix;
        for (int percent : c.mustSee)
            EXPECT_TRUE(seen.count(percent)) << "no picture at " << percent << "%";
        EXPECT_GE(totalChecked, 5);
        for (const std::vector<std::string>* faults : {&upper, &lower}) {
            for (size_t i = 0; i < faults->size() && i < 5; ++i)
                ADD_FAILURE() << (*faults)[i];
            EXPECT_TRUE(faults->empty()) << faults->size() << " pictures disagree";
        }
    }
}

// The lower bar through an unpacking, as a person sees it: one version of six files of equal size,
// so each file unpacked adds a sixth of the pack's unpacking share (the other half of the whole
// update, its download, is done by then). On each picture shown while the status line reads
// "Unpacking 00.00.00.01 (NN%)..." the total bar covers 50% + NN/2 % of its width, and on the
// picture of "All finish" all of it. The pictures at 50% and at the end are kept as
// build/.../updater_unpacking.png and updater_done.png.
TEST(UpdaterWindow, TheLowerBarFillsThroughTheUnpackingAndIsFullAtItsEnd) {
    Version v{"0.0.0.1", "00.00.00.01", {}, {}};
    for (int i = 0; i < 6; ++i)
        v.files["data/part" + std::to_string(i) + ".bin"] = PatternBytes(200 * 1024, uint32_t(11 + i));
    PatchTree tree({v});
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
    WindowRun run(inst.Path());
    run.statusStepMs = 60; // more than the pause between redraws: every status line is drawn

    auto totalFill = [](const platform::CapturedFrame& frame) {
        int count = 0;
        for (int x = 20; x < 620; ++x) {
            uint16_t p = frame.pixels[size_t(346 + 7) * size_t(frame.width) + size_t(x)];
            int r = (p >> 11) << 3, g = (p >> 5 & 0x3F) << 2, b = (p & 0x1F) << 3;
            count += g >= 100 && g > r + 40 && g > b + 40;
        }
        return count;
    };
    std::map<int, int> fillAtPercent; // unpack percent on the status line -> lower bar pixels
    int fillAtEnd = -1;
    run.script[3] = [&] { run.Click(kEnterX, kEnterY); };
    run.onFrame = [&] {
        VXUIManager* ui = VXUpdaterApp::Get().GetUIManager();
        VXUIObject* status = ui ? ui->FindControl(VXUPD_STATUS) : nullptr;
        if (!status)
            return;
        const std::string text = Utf8(status->GetText());
        int percent = -1;
        const platform::CapturedFrame& frame = run.system.LastFrame();
        if (std::sscanf(text.c_str(), "Unpacking 00.00.00.01 (%d%%)", &percent) == 1) {
            if (!fillAtPercent.count(percent) && percent == 50)
                KeepPicture(frame, "updater_unpacking.png");
            fillAtPercent[percent] = totalFill(frame);
        } else if (text == "All finish" && fillAtEnd < 0) {
            KeepPicture(frame, "updater_done.png");
            fillAtEnd = totalFill(frame);
        }
    };
    ASSERT_EQ(run.Run(), 0);
    nginx.Stop();
    ASSERT_FALSE(run.timedOut);
    // Files 1 to 5 of 6 part-way; each percent is cut down to a whole one.
    for (int percent : {16, 33, 50, 66, 83}) {
        SCOPED_TRACE("unpacked " + std::to_string(percent) + "%");
        ASSERT_TRUE(fillAtPercent.count(percent)) << "no picture at this percent";
        const double expected = 600 * (50 + percent / 2.0) / 100;
        EXPECT_GE(fillAtPercent[percent], expected - 7);
        EXPECT_LE(fillAtPercent[percent], expected + 7);
    }
    EXPECT_EQ(fillAtEnd, 600) << "the lower bar at the end of the update";
}

// An installation whose version list cannot be written (a folder stands where the file goes, which
// root cannot write through either): the server answers, so asking it again changes nothing. The
// status line names the file and the reason, and the window closes by itself as after any error.
TEST(UpdaterWindow, AFileThatCannotBeWrittenIsNamedAndTheWindowCloses) {
    PatchTree tree;
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    platform::MakeDirectories(inst.Path() + "packs/versionlist.htm");
    WindowRun run(inst.Path());
    run.script[3] = [&] { run.Click(kEnterX, kEnterY); };
    ASSERT_EQ(run.Run(), 0);
    nginx.Stop();
    EXPECT_FALSE(run.timedOut) << "the window did not close by itself";
    ASSERT_FALSE(run.status.empty());
    EXPECT_EQ(run.status.back(), "Can not write " + inst.Path() + "packs/versionlist.htm: Is a directory");
    EXPECT_EQ(Find(run.status, "Connection failed"), std::string::npos);
    int lists = 0;
    for (const std::string& line : nginx.AccessLines())
        lists += line.rfind("/patch/versionlist.htm ", 0) == 0;
    EXPECT_EQ(lists, 1) << "the server was asked again";
}

// A version whose files the server does not have: nginx answers 404, and the status line says so
// for the address asked, "404 Not Found for http://.../00.00.00.02.vxs.txt, retrying...", again at
// each retry, until the person closes the window.
TEST(UpdaterWindow, AServerThatAnswersAnErrorIsNamedWithTheAddressAsked) {
    struct Case {
        const char* missing; // under the server's patch folder
        const char* asked;   // the address the status names, under the server
    };
    const Case cases[] = {
        {"00.00.00.02.vxs.txt", "/patch/00.00.00.02.vxs.txt"},
        {"00.00.00.02.vxp.txt", "/patch/00.00.00.02.vxp.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        PatchTree tree;
        ASSERT_EQ(std::remove((tree.Www() + "patch/" + c.missing).c_str()), 0);
        Nginx nginx;
        ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
        Installation inst(nginx.Url(""));
        WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
        WindowRun run(inst.Path());
        const std::string said = "404 Not Found for " + nginx.Url(c.asked) + ", retrying...";
        int shown = 0; // pictures showing it
        bool closed = false;
        run.script[3] = [&] { run.Click(kEnterX, kEnterY); };
        run.onFrame = [&] {
            VXUIObject* status = VXUpdaterApp::Get().GetUIManager()->FindControl(VXUPD_STATUS);
            shown += status && Utf8(status->GetText()) == said;
            // Three retries said, or three said otherwise: either way the person has seen enough.
            const bool otherwise = std::count_if(run.status.begin(), run.status.end(), [](const std::string& t) {
                                       return t.rfind("Connection failed", 0) == 0;
                                   }) >= 3;
            if (!closed && (std::count(run.status.begin(), run.status.end(), said) >= 3 || otherwise)) {
                closed = true;
                platform::Event close;
                close.kind = EventKind::CloseRequest;
                run.system.PushEvent(close);
            }
        };
        ASSERT_EQ(run.Run(20000), 0);
        nginx.Stop();
        EXPECT_EQ(std::count(run.status.begin(), run.status.end(), said), 3)
            << "said: " << (run.status.empty() ? "" : run.status.back());
        EXPECT_GT(shown, 0) << "never on a picture";
        EXPECT_EQ(Find(run.status, "Connection failed"), std::string::npos);
        int asked = 0;
        for (const std::string& line : nginx.AccessLines())
            asked += line.rfind(std::string(c.asked) + " ", 0) == 0 && line.find(" 404 ") != std::string::npos;
        EXPECT_GE(asked, 3) << "the server was not asked again";
    }
}

// Patch notes in Chinese, Japanese and Korean are drawn in their own letters: the notes panel with
// one letter differs from the panel with any other (a font without them draws one box for all).
TEST(UpdaterWindow, PatchNotesInChineseJapaneseAndKoreanShowTheirLetters) {
    Installation inst("http://127.0.0.1:9");
    WindowRun run(inst.Path());
    const std::vector<std::string> letters = {"\u4E2D", "\u6587", "\u3042", "\u30AB", "\uD55C", "\uAE00"};
    const std::string notes = inst.Path() + "notes.txt";
    std::vector<std::vector<uint16_t>> panels(letters.size());
    for (size_t i = 0; i < letters.size(); ++i) {
        run.script[3 + 2 * i] = [&, i] {
            WriteFile(notes, letters[i] + letters[i] + letters[i]);
            VXUpdaterApp::OnPatchNotes(u"", platform::FromUtf8(notes).c_str());
        };
        run.script[4 + 2 * i] = [&, i] {
            const platform::CapturedFrame& frame = run.system.LastFrame();
            if (i == 0)
                KeepPicture(frame, "updater_notes_cjk.png");
            for (int y = 40; y < 236; ++y)
                for (int x = 236; x < 620; ++x)
                    panels[i].push_back(frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)]);
        };
    }
    run.script[4 + 2 * letters.size()] = [&] {
        platform::Event close;
        close.kind = EventKind::CloseRequest;
        run.system.PushEvent(close);
    };
    ASSERT_EQ(run.Run(100), 0);
    for (size_t i = 0; i < letters.size(); ++i) {
        ASSERT_FALSE(panels[i].empty());
        for (size_t j = i + 1; j < letters.size(); ++j)
            EXPECT_TRUE(panels[i] != panels[j]) << letters[i] << " and " << letters[j] << " are drawn alike";
    }
}

// Tab walks the focus over the page's buttons; wherever it stands, its frame lies on the button's
// own picture, never on the page's background beside it (a control wider than its picture).
TEST(UpdaterWindow, TheFocusFrameStaysOnEachButtonsPicture) {
    Installation inst("http://127.0.0.1:9");
    WindowRun run(inst.Path());
    std::vector<uint16_t> plain; // the page before any focus
    std::map<uint32_t, std::string> faults;
    std::map<uint32_t, int> framePixels; // per button, pixels its frame changed
    const int kTabs = 20;
    run.script[3] = [&] { plain = run.system.LastFrame().pixels; };
    for (int k = 0; k < kTabs; ++k) {
        run.script[4 + 2 * k] = [&] {
            // Tab as the window system gives it: the key, and its character.
            run.system.PushKey(platform::vk::kTab, true);
            run.system.PushChar(u'\t');
            run.system.PushKey(platform::vk::kTab, false);
        };
        run.script[5 + 2 * k] = [&] {
            VXUIObject* h = VXUpdaterApp::Get().GetUIManager()->highlight;
            if (!h || h->GetClassId() != VX_CLASS_UI_BUTTON)
                return;
            const platform::CapturedFrame& frame = run.system.LastFrame();
            VXUIRect r;
            h->GetScreenRect(&r);
            int changed = 0;
            for (int y = std::max(r.top, 24); y <= std::min(r.bottom, 479); ++y)
                for (int x = std::max(r.left, 0); x <= std::min(r.right, 639); ++x) {
                    const size_t at = size_t(y) * 640 + size_t(x);
                    if (frame.pixels[at] == plain[at])
                        continue;
                    ++changed;
                    // Column 10 is the page's background on every row below the strip.
                    if (plain[at] == plain[size_t(y) * 640 + 10] && !faults.count(h->id))
                        faults[h->id] = "frame over the background at " + std::to_string(x) + "," + std::to_string(y);
                }
            framePixels[h->id] = std::max(framePixels[h->id], changed);
        };
    }
    run.script[5 + 2 * kTabs] = [&] {
        platform::Event close;
        close.kind = EventKind::CloseRequest;
        run.system.PushEvent(close);
    };
    ASSERT_EQ(run.Run(100), 0);
    for (uint32_t id : {VXUPD_SERVER_UP, VXUPD_SERVER_DOWN, VXUPD_NOTES_UP, VXUPD_ENTER})
        EXPECT_GT(framePixels[id], 0) << "no focus frame seen on " << id;
    for (const auto& [id, fault] : faults)
        ADD_FAILURE() << "button " << id << ": " << fault;
}

// Only a click on the Enter button starts the update: keys, after Tab or a click on the server list
// too, leave the prompt standing, the button enabled and timer 800 unset.
TEST(UpdaterWindow, NoKeyStartsTheUpdateOnlyAClickOnEnter) {
    struct Case {
        const char* name;
        bool clickList;
        std::vector<uint32_t> keys; // pressed and released in order
    };
    using namespace platform::vk;
    const Case cases[] = {
        {"Enter", false, {kReturn}},
        {"Tab, Enter", false, {kTab, kReturn}},
        {"Tab three times, Enter", false, {kTab, kTab, kTab, kReturn}},
        {"Space", false, {kSpace}},
        {"a server clicked, Enter", true, {kReturn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst("http://127.0.0.1:9");
        WindowRun run(inst.Path());
        bool timerSet = true, enabled = false;
        run.script[2] = [&] {
            if (c.clickList)
                run.Click(60, 50);
            for (uint32_t key : c.keys) {
                run.system.PushKey(key, true);
                run.system.PushKey(key, false);
            }
        };
        run.script[30] = [&] {
            timerSet = run.system.CurrentWindow()->Timers().Has(VXUPD_TIMER_UPDATE);
            VXUIObject* enter = VXUpdaterApp::Get().GetUIManager()->FindControl(VXUPD_ENTER);
            enabled = enter && (enter->flags & VX_UI_ENABLED);
            run.Click(80, 435); // Exit
        };
        ASSERT_EQ(run.Run(200), 0);
        EXPECT_FALSE(run.timedOut);
        EXPECT_FALSE(timerSet);
        EXPECT_TRUE(enabled);
        ASSERT_FALSE(run.status.empty());
        EXPECT_EQ(run.status.back(), "Please select a sever then press 'Enter' button.");
    }
}

TEST(UpdaterWindow, WithoutServerIniEnterReportsItAndTheWindowStaysUntilExit) {
    TempFolder inst;
    WindowRun run(inst.Path());
    uint32_t pressTick = 0;
    bool closeTimer = true;
    run.script[2] = [&] {
        run.Click(kEnterX, kEnterY);
        pressTick = run.clock.TickCount();
    };
    // A notice, not an error: no close timer; the exit button closes.
    run.script[40] = [&] {
        closeTimer = run.system.CurrentWindow()->Timers().Has(VXUPD_TIMER_CLOSE);
        run.Click(80, 435);
    };
    ASSERT_EQ(run.Run(1000), 0);
    ASSERT_FALSE(run.timedOut);
    size_t notice = Find(run.status, "Can not find server info");
    ASSERT_NE(notice, std::string::npos);
    EXPECT_GE(run.statusTicks[notice] - pressTick, kVXUpdateDelayMs);
    EXPECT_FALSE(closeTimer);
    EXPECT_EQ(run.system.FrameCount(), 40u); // the click closed at once
}

TEST(UpdaterWindow, TheTopStripMovesTheWindowOnlyWithTheLeftButtonAlone) {
    TempFolder inst;
    WindowRun run(inst.Path());
    struct Case {
        int y;
        uint32_t buttons;
        bool moves; // the window follows; otherwise the page sees the move
    };
    const Case cases[] = {
        {0, platform::mk::kLeftButton, true},
        {21, platform::mk::kLeftButton, true},
        {22, platform::mk::kLeftButton, false},
        {10, platform::mk::kLeftButton | platform::mk::kRightButton, false},
        {10, platform::mk::kLeftButton | platform::mk::kShift, false},
        {10, 0, false},
    };
    int expectedStarts = 0, expectedMoves = 0;
    std::vector<std::string> failures;
    uint64_t frame = 2;
    for (const Case& c : cases) {
        run.script[frame] = [&run, c] { run.system.PushPointer(EventKind::PointerMove, 300, c.y, c.buttons); };
        expectedStarts += c.moves;
        expectedMoves += !c.moves;
        const int starts = expectedStarts, moves = expectedMoves;
        run.script[frame + 1] = [&run, &failures, c, starts, moves] {
            if (run.system.CurrentWindow()->MoveWithPointerStarts() != starts || run.app->penMoves != moves)
                failures.push_back("row " + std::to_string(c.y) + " buttons " + std::to_string(c.buttons));
        };
        frame += 2;
    }
    // While inactive a move does nothing at all.
    run.script[frame] = [&run] {
        platform::Event e;
        e.kind = EventKind::MinimizeRequest;
        run.system.PushEvent(e);
        run.system.PushPointer(EventKind::PointerMove, 300, 5, platform::mk::kLeftButton);
        run.system.PushPointer(EventKind::PointerMove, 300, 100, 0);
        e.kind = EventKind::CloseRequest;
        run.system.PushEvent(e);
    };
    ASSERT_EQ(run.Run(), 0);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(run.app->penMoves, expectedMoves);
    EXPECT_EQ(run.system.CurrentWindow(), nullptr);
}

TEST(UpdaterWindow, TheWindowIsBorderlessCentredOrAtTheCornerOfASmallScreen) {
    struct Case {
        int screenW, screenH, x, y;
    };
    for (const Case& c : {Case{1920, 1080, 640, 300}, Case{640, 480, 0, 0}, Case{1024, 480, 0, 0}, Case{641, 481, 0, 0}}) {
        platform::FakeClock clock;
        platform::ScopedClock useClock(clock);
        platform::HeadlessWindowSystem system(c.screenW, c.screenH);
        platform::ScopedWindowSystem useSystem(system);
        static const int instance = 0;
        CMyApplication app(VXUpdaterApplicationConfig(&instance));
        ASSERT_EQ(app.CreateMainWindow(), 0);
        const platform::WindowConfig& wc = system.CurrentWindow()->Config();
        EXPECT_TRUE(wc.borderless);
        EXPECT_FALSE(wc.resizable);
        EXPECT_EQ(wc.width, 640);
        EXPECT_EQ(wc.height, 480);
        EXPECT_EQ(wc.title, u"Vexmoor");
        EXPECT_EQ(wc.x, c.x) << c.screenW << "x" << c.screenH;
        EXPECT_EQ(wc.y, c.y) << c.screenW << "x" << c.screenH;
        app.DestroyMainWindow();
    }
    // A window the system refuses: the error text and the failure code.
    platform::HeadlessWindowSystem system;
    platform::ScopedWindowSystem useSystem(system);
    system.failCreateWindow = true;
    static const int instance = 0;
    CMyApplication app(VXUpdaterApplicationConfig(&instance));
    EXPECT_EQ(uint32_t(app.CreateMainWindow()), 0x80004005u);
    EXPECT_EQ(std::u16string(app.GetErrorText()), u"Could not create main window.");
}

TEST(UpdaterWindow, HandlersActOnAReleaseOverTheControlOrEnterAndStartKeysOnly) {
    VXUIObject control;
    control.SetRect({100, 100, 200, 140});
    struct Case {
        uint32_t code;
        int32_t x, y;
        uint32_t key;
        bool acts;
    };
    const Case cases[] = {
        {VX_INPUT_POINTER_UP, 150, 120, 0, true},
        {VX_INPUT_POINTER_UP, 250, 120, 0, false}, // released outside
        {VX_INPUT_POINTER_DOWN, 150, 120, 0, false},
        {VX_INPUT_POINTER_MOVE, 150, 120, 0, false},
        {VX_INPUT_KEY_UP, 0, 0, 0x0D, true},
        {VX_INPUT_KEY_UP, 0, 0, 0x7015, true},
        {VX_INPUT_KEY_UP, 0, 0, 0x20, false},
        {VX_INPUT_KEY_UP, 0, 0, 0x7011, false},
        {VX_INPUT_KEY_DOWN, 0, 0, 0x0D, false},
    };
    for (const Case& c : cases) {
        VXUserEvent event(c.code, c.x, c.y, c.key);
        EXPECT_EQ(VXUpdaterApp::HandlerActs(&event, &control), c.acts)
            << std::hex << c.code << " " << c.key << " at " << std::dec << c.x << "," << c.y;
    }
    EXPECT_FALSE(VXUpdaterApp::HandlerActs(nullptr, &control));
}

TEST(UpdaterWindow, PatchNotesWidenAsUtf8) {
    struct Case {
        std::string bytes;
        bool cut;
        std::u16string text;
    };
    const Case cases[] = {
        {"plain", false, u"plain"},
        {"caf\xC3\xA9", true, u"caf\u00E9"},          // whole at the limit: kept
        {"caf\xC3", true, u"caf"},                    // a two-byte sequence cut by the limit
        {"x\xE2\x82", true, u"x"},                    // three bytes, two kept
        {"x\xF0\x9F\x98", true, u"x"},                // four bytes, three kept
        {"x\xF0\x9F\x98\x80", true, u"x\U0001F600"},  // whole
        {"caf\xC3", false, u"caf\uFFFD"},             // the file itself ends short: a bad byte
        {"a\xFF" "b", false, u"a\uFFFDb"},
        {"a\x80", true, u"a\uFFFD"},                  // a stray continuation byte is no cut sequence
    };
    for (const Case& c : cases)
        EXPECT_EQ(VXWidenPatchNotes(c.bytes.data(), c.bytes.size(), c.cut), c.text) << c.bytes;
}

TEST(UpdaterWindow, AClosingDuringAStalledDownloadStopsTheDriverAndDrawsNothingAfter) {
    PatchTree tree;
    PatchServer server;
    ASSERT_TRUE(server.Start(tree.Www()));
    // The first block of the first pack stalls for a long time after a few bytes.
    server.SetFaults(R"([{"path": "/patch/00.00.00.01.vxp.txt", "fault": "stall", "after": 100, "seconds": 30, "times": -1}])");
    Installation inst(server.Url(""));
    WindowRun run(inst.Path());
    run.script[2] = [&] { run.Click(kEnterX, kEnterY); };
    uint64_t redrawsAtClose = 0, framesAtClose = 0;
    int waits = 0;
    bool closeSent = false;
    run.system.onIdleWait = [&] {
        // The pack's first block waits for data that does not come: the user closes the window.
        if (!closeSent && Find(run.status, "Downloading 00.00.00.01.vxs") != std::string::npos && ++waits == 20) {
            closeSent = true;
            platform::Event close;
            close.kind = EventKind::CloseRequest;
            run.system.PushEvent(close);
        }
    };
    uint32_t closeTick = 0;
    run.script[1] = [&] {
        run.app->onClose = [&] {
            closeTick = run.clock.TickCount();
            redrawsAtClose = VXUpdaterApp::Get().GetRedrawCount();
            framesAtClose = run.system.FrameCount();
        };
    };
    ASSERT_EQ(run.Run(), 0);
    ASSERT_TRUE(closeSent);
    EXPECT_FALSE(run.timedOut);
    ASSERT_NE(closeTick, 0u);
    // The driver stopped at its next question: well before the stall's 30 seconds end.
    EXPECT_LT(run.clock.TickCount() - closeTick, 1000u);
    EXPECT_EQ(VXUpdaterApp::Get().GetRedrawCount(), redrawsAtClose) << "a redraw after the close";
    EXPECT_EQ(run.system.FrameCount(), framesAtClose) << "a frame shown after the close";
    EXPECT_EQ(Find(run.status, "All finish"), std::string::npos);
    EXPECT_NE(::access((inst.Path() + "client-started").c_str(), F_OK), 0);
    EXPECT_FALSE(VXUpdaterApp::Get().IsBuilt());
}

// The server's name is seen in its row: pixels of the selected row's text colour (where the glyphs
// cover them whole) inside the row; the selection picture must not hide them.
TEST(UpdaterWindow, TheServerNameIsDrawnInItsRow) {
    Installation inst("http://127.0.0.1:9");
    WindowRun run(inst.Path());
    int textPixels = -1;
    uint32_t colour = 0;
    run.script[3] = [&] {
        auto* list = dynamic_cast<VXAniListControl*>(VXUpdaterApp::Get().GetUIManager()->FindControl(VXUPD_SERVER_LIST));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetRowCount(), 1);
        colour = list->selectedColour;
        const uint16_t want = uint16_t((colour >> 19 & 0x1F) << 11 | (colour >> 10 & 0x3F) << 5 | (colour >> 3 & 0x1F));
        const VXUIRect cell = list->GetRow(0).cells[0].control->GetRect();
        const platform::CapturedFrame& frame = run.system.LastFrame();
        textPixels = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                textPixels += frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] == want;
        platform::Event close;
        close.kind = EventKind::CloseRequest;
        run.system.PushEvent(close);
    };
    ASSERT_EQ(run.Run(100), 0);
    EXPECT_GE(textPixels, 8) << "no text of colour " << std::hex << colour << " in the server's row";
}

// Server names saved in UTF-8 (by an editor that may put a byte-order mark first) are seen as
// written: each row draws exactly what its name set as the program's own text draws, and a name
// longer than its row is cut at the row's right edge.
TEST(UpdaterWindow, ServerNamesFromAUtf8ServerIniDrawAsWrittenAndStayInTheirRows) {
    const std::vector<std::u16string> names = {
        u"\u955C\u50CF\u670D\u52A1\u5668 \u4E8C\u53F7",                  // Chinese
        u"Caf\u00E9 \u00DCn\u00EFcode \u65E5\u672C\u8A9E",               // accented Latin and Japanese
        u"A server whose name is far longer than the row it has to fit in", // wider than its row
    };
    for (bool bom : {false, true}) {
        SCOPED_TRACE(bom ? "with a byte-order mark" : "without a byte-order mark");
        Installation inst("http://127.0.0.1:9");
        std::string ini = std::string(bom ? "\xEF\xBB\xBF" : "") + "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=Local\r\nserverCount=" +
                          std::to_string(names.size()) + "\r\n";
        for (size_t i = 0; i < names.size(); ++i)
            ini += "serverName" + std::to_string(i + 1) + "=" + platform::ToUtf8(names[i]) + "\r\nserverAddr" +
                   std::to_string(i + 1) + "=http://127.0.0.1:9/patch\r\n";
        WriteFile(inst.Path() + "server.ini", ini);
        WindowRun run(inst.Path());
        VXAniListControl* list = nullptr;
        bool listed = false; // the rows are there to be compared
        VXUIRect area, longRow;
        std::vector<uint16_t> fromIni, asWritten, longRowEmpty;
        // The list's whole height, from its left to the frame's right edge.
        auto capture = [&](std::vector<uint16_t>& out) {
            const platform::CapturedFrame& frame = run.system.LastFrame();
            for (int y = area.top; y <= area.bottom; ++y)
                for (int x = area.left; x < int(frame.width); ++x)
                    out.push_back(frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)]);
        };
        run.script[3] = [&] {
            list = dynamic_cast<VXAniListControl*>(VXUpdaterApp::Get().GetUIManager()->FindControl(VXUPD_SERVER_LIST));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->GetRowCount(), int32_t(names.size()));
            area = list->GetRect();
            longRow = list->GetRow(2).cells[0].control->GetRect();
            capture(fromIni);
            KeepPicture(run.system.LastFrame(), bom ? "updater_server_names_bom.png" : "updater_server_names.png");
            for (size_t i = 0; i < names.size(); ++i) {
                VXAnimationControl* cell = list->GetRow(int32_t(i)).cells[0].control.get();
                EXPECT_EQ(std::u16string(cell->GetText()), names[i]) << "row " << i;
                cell->SetText(names[i].c_str());
            }
            listed = true;
        };
        run.script[5] = [&] {
            if (!listed)
                return;
            capture(asWritten);
            list->GetRow(2).cells[0].control->SetText(u"");
        };
        run.script[7] = [&] {
            if (listed)
                capture(longRowEmpty);
            platform::Event close;
            close.kind = EventKind::CloseRequest;
            run.system.PushEvent(close);
        };
        ASSERT_EQ(run.Run(100), 0);
        ASSERT_FALSE(fromIni.empty());
        ASSERT_EQ(asWritten.size(), fromIni.size());
        ASSERT_EQ(longRowEmpty.size(), fromIni.size());
        EXPECT_TRUE(fromIni == asWritten) << "the rows do not draw the names as written";
        // Right of the long row's edge nothing changes whether its name is drawn or not; inside, it does.
        const size_t width = asWritten.size() / size_t(area.bottom - area.top + 1);
        size_t past = 0, inside = 0;
        for (size_t i = 0; i < asWritten.size(); ++i) {
            if (asWritten[i] == longRowEmpty[i])
                continue;
            (area.left + int(i % width) >= longRow.right ? past : inside)++;
        }
        EXPECT_EQ(past, 0u) << "pixels of the long name past its row's right edge at x " << longRow.right;
        EXPECT_GT(inside, 0u) << "the long name is not drawn at all";
    }
}

// An updater pack served with SubVer 2: the first Enter replaces the updater, starts the new one
// and closes; the updater's number is kept, so Enter in the next window installs the versions
// instead of the same pack again, and starts no updater.
TEST(UpdaterWindow, AnUpdaterPackIsInstalledOnceAndTheNextEnterInstallsTheVersions) {
    PatchTree tree(/*toolSubVer=*/2);
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
    StubReaper updaters(inst.Path() + "updater-started", inst.Path());
    struct Pass {
        const char* name;
        bool replaces;   // the updater's pack is fetched and the new updater started
        size_t versions; // versions installed after the pass
    };
    const Pass passes[] = {{"first Enter", true, 0}, {"Enter in the new window", false, 2}};
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.name);
        WindowRun run(inst.Path());
        run.script[3] = [&] { run.Click(kEnterX, kEnterY); };
        ASSERT_EQ(run.Run(), 0);
        EXPECT_FALSE(run.timedOut) << "the window did not close by itself";
        EXPECT_EQ(Find(run.status, "Unpacking updatetool") != std::string::npos, p.replaces);
        EXPECT_EQ(WaitForStubs(inst.Path() + "updater-started", 1).size(), 1u) << "the new updater, once";
        EXPECT_TRUE(ReadFile(inst.Path() + "VEXUpdater") == kUpdaterStub);
        EXPECT_NE(ReadFile(inst.Path() + "version.ver").find("[ToolVersion]\r\nSubVer=2\r\n"), std::string::npos)
            << ReadFile(inst.Path() + "version.ver");
        EXPECT_EQ(Find(run.status, "All finish") != std::string::npos, p.versions == 2);
        for (const auto& [name, bytes] : tree.Installed(p.versions))
            EXPECT_TRUE(ReadFile(inst.Path() + name) == bytes) << name;
        if (p.versions == 0) {
            EXPECT_FALSE(platform::FileExists(inst.Path() + "readme.txt"));
        }
    }
    int toolPacks = 0;
    for (const std::string& line : nginx.AccessLines())
        toolPacks += line.rfind("/patch/updatertool.vxp.txt ", 0) == 0;
    EXPECT_EQ(toolPacks, 1) << "the updater's pack was fetched again";
}
