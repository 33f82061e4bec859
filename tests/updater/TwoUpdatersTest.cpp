// Updaters as programs on one installation: a second updater started from another environment
// while the first fetches from a slow nginx, the console's --self-copy status, and an updater
// pack that the console installs before the versions.
#include "Nginx.h"
#include "PatchServer.h"
#include "PatchTree.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include "tests/support/XvfbServer.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vxtest;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1; // exit status, -1 when it did not end by itself in time
    std::string out;
};

// Starts program through env, so each updater has an environment of its own (env "-u NAME"
// drops a variable, "NAME=value" sets one).
bool StartWith(ChildProcess& child, const std::vector<std::string>& environment, const std::string& program,
               const std::vector<std::string>& arguments, const std::string& outFile) {
    std::vector<std::string> all = environment;
    all.push_back(program);
    all.insert(all.end(), arguments.begin(), arguments.end());
    ChildOptions options;
    options.output = outFile;
    return child.Start("/usr/bin/env", all, options);
}

// Runs to the end: limitMs bounds a program that should end by itself.
Outcome RunWith(const std::vector<std::string>& environment, const std::string& program,
            const std::vector<std::string>& arguments, const std::string& outFile, int limitMs = 180000) {
    ChildProcess child;
    Outcome run;
    int status = 0;
    if (StartWith(child, environment, program, arguments, outFile) && child.Wait(limitMs, &status) &&
        WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = ReadFile(outFile); // before the rest of its group ends, as a shell's prompt comes back
    child.Stop(SIGKILL);
    return run;
}

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// A file as the second updater could have changed it: which file, of what size, written when.
struct Stamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const std::string& path) {
    struct stat st {};
    Stamp s;
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool WaitForFile(const std::string& path, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (platform::FileExists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string Runtime(const TempFolder& folder) { return "XDG_RUNTIME_DIR=" + folder.Path(); }

} // namespace

// The first updater (the console, or the window after a click on Enter) fetches the first pack
// from nginx at 16 KB/s; a second one started on the same installation from another
// XDG_RUNTIME_DIR, as cron or ssh would, ends at once with "another updater runs" and writes
// nothing: the version list and block list the first fetched stay as they are, and nginx is
// asked nothing more.
TEST(TwoUpdaters, ASecondUpdaterOnTheInstallationFromAnotherEnvironmentEndsAtOnceAndWritesNothing) {
    PatchTree tree;
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www(), "16k")) << nginx.Error();
    Xvfb display;
    const bool haveDisplay = fs::exists("/usr/bin/xdotool") && display.Start("vx_upd_two_");
    const std::string displayVar = "DISPLAY=:" + std::to_string(display.Display());

    struct Case {
        const char* name;
        bool firstIsWindow, secondIsWindow;
    };
    // clang-format off
    const Case cases[] = {
        {"console, then console",   false, false},
        {"console, then window",    false, true},
        {"window, then console",    true,  false},
        {"window, then window",     true,  true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.firstIsWindow || c.secondIsWindow) && !haveDisplay) {
            ADD_FAILURE() << "Xvfb or xdotool is missing: the window's case is not run";
            continue;
        }
        Installation inst(nginx.Url(""));
        WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
        std::string error;
        ASSERT_TRUE(VXBuildUpdateTool(inst.Path(), kVXDejaVuFolder, &error)) << error;
        ASSERT_TRUE(platform::CopyFileReplacing(std::string(VX_BINARY_DIR) + "/VEXUpdater", inst.Path() + "VEXUpdater"));
        TempFolder runtimeA, runtimeB;
        const std::vector<std::string> windowEnv = {displayVar, "SDL_VIDEODRIVER=x11", "VX_NO_MESSAGE_BOX=1",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

        ChildProcess first;
        if (c.firstIsWindow) {
            // Started as its own copy; a click on Enter (the window stands in the screen's
            // middle: no window manager runs) starts the update.
            std::vector<std::string> env = windowEnv;
            env.push_back(Runtime(runtimeA));
            ASSERT_TRUE(StartWith(first, env, inst.Path() + "VEXUpdater", {"*_*"}, inst.Path() + "first.txt"));
            const std::string click = std::to_string((1280 - 640) / 2 + 560) + " " + std::to_string((1024 - 480) / 2 + 435);
            for (int i = 0; i < 60 && first.Running() && !platform::FileExists(inst.Path() + "packs/versionlist.htm"); ++i) {
                RunWith({displayVar}, "/bin/sh", {"-c", "xdotool mousemove " + click + " click 1"}, inst.Path() + "xdotool.txt");
                WaitForFile(inst.Path() + "packs/versionlist.htm", 1000);
            }
        } else {
            ASSERT_TRUE(StartWith(first, {"-u", "DISPLAY", Runtime(runtimeA)}, Console(), {"--folder", inst.Path()},
                                  inst.Path() + "first.txt"));
        }
        // The first fetches the pack (at 16 KB/s its first block takes a minute) once the pack file
        // is there: the version list and the block list are whole by then.
        ASSERT_TRUE(WaitForFile(inst.Path() + "packs/00.00.00.01.vxp", 120000)) << ReadFile(inst.Path() + "first.txt");
        const Stamp list = StampOf(inst.Path() + "packs/versionlist.htm"),
                    blocks = StampOf(inst.Path() + "packs/00.00.00.01.vxs");
        const size_t requests = nginx.AccessLines().size();

        // Ending at once is no speed goal: a minute only bounds an updater that went to work.
        Outcome second;
        if (c.secondIsWindow) {
            std::vector<std::string> env = windowEnv;
            env.push_back(Runtime(runtimeB));
            second = RunWith(env, inst.Path() + "VEXUpdater", {}, inst.Path() + "second.txt", 60000);
            EXPECT_EQ(second.status, 0) << second.out;
            EXPECT_TRUE(HasLine(second.out, "[Info:] Vexmoor Updater is already running.")) << second.out;
            EXPECT_FALSE(platform::FileExists(inst.Path() + "VEXUpdater.tmp")) << "it copied itself in";
        } else {
            second = RunWith({"-u", "DISPLAY", Runtime(runtimeB)}, Console(), {"--folder", inst.Path()},
                             inst.Path() + "second.txt", 60000);
            EXPECT_EQ(second.status, 3) << second.out;
            EXPECT_EQ(second.out, "Info: Vexmoor Updater is already running.\n");
        }
        EXPECT_TRUE(StampOf(inst.Path() + "packs/versionlist.htm") == list) << "the version list was written again";
        EXPECT_TRUE(StampOf(inst.Path() + "packs/00.00.00.01.vxs") == blocks) << "the block list was written again";
        EXPECT_EQ(nginx.AccessLines().size(), requests) << "the second asked the server";
        EXPECT_TRUE(first.Running()) << ReadFile(inst.Path() + "first.txt");
        first.Stop(SIGKILL);
    }
}

// `vxupdate-console --self-copy`: the first process waits for its copy and ends with the copy's
// status, once the copy's output is all written (a shell's prompt comes after it).
TEST(ConsoleSelfCopy, TheFirstProcessEndsWithTheCopysStatusAfterItsOutput) {
    const std::string kServer =
        "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=Local\r\nserverCount=1\r\nserverName1=Local\r\n"
        "serverAddr1=http://127.0.0.1:9/patch\r\n";
    struct Case {
        const char* name;
        bool serverIni;
        bool lockHeld; // another updater holds the installation
        int status;
        std::string line;
    };
    // clang-format off
    const Case cases[] = {
        {"a folder without server.ini", false, false, 1, "Can not find server info"},
        {"another updater runs",        true,  true,  3, "Info: Vexmoor Updater is already running."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder, tool, runtime;
        if (c.serverIni)
            WriteFile(folder.Path() + "server.ini", kServer);
        platform::InstanceLock held;
        if (c.lockHeld) {
            ASSERT_EQ(held.Acquire(folder.Path() + "VEXUpdater.lock"), platform::InstanceLock::kAcquired);
        }
        const std::string program = tool.Path() + "vxupdate-console";
        ASSERT_TRUE(platform::CopyFileReplacing(Console(), program));
        Outcome run = RunWith({Runtime(runtime)}, program, {"--folder", folder.Path(), "--self-copy"},
                          tool.Path() + "out.txt");
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_TRUE(HasLine(run.out, c.line)) << run.out;
        EXPECT_TRUE(platform::FileExists(program + ".tmp")) << "no copy ran";
    }
}

// A stop sent to the first process alone (a service manager's, not the terminal's, which reaches
// the whole group) is handed on: the copy says it and ends, and the first ends with status 2.
TEST(ConsoleSelfCopy, AStopSentToTheFirstProcessReachesTheCopy) {
    TempFolder folder, tool, runtime;
    // Nothing listens on port 9: the copy retries the version list until it is stopped.
    WriteFile(folder.Path() + "server.ini",
              "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=Local\r\nserverCount=1\r\nserverName1=Local\r\n"
              "serverAddr1=http://127.0.0.1:9/patch\r\n");
    const std::string program = tool.Path() + "vxupdate-console";
    ASSERT_TRUE(platform::CopyFileReplacing(Console(), program));
    const std::string out = tool.Path() + "out.txt";
    ChildProcess child;
    ASSERT_TRUE(StartWith(child, {Runtime(runtime)}, program, {"--folder", folder.Path(), "--self-copy"}, out));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(out).find("retrying") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ReadFile(out).find("retrying"), std::string::npos) << "the copy never ran: " << ReadFile(out);
    ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(child.Wait(60000, &status)) << "the first process did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << ReadFile(out);
    EXPECT_TRUE(HasLine(ReadFile(out), "The update was stopped by SIGTERM.")) << ReadFile(out);
}

// An updater pack served with a SubVer above the one the installation recorded: the console
// installs it, keeps its number in version.ver, starts no window (with a display or without)
// and installs the versions in the same run, with the update's status. The next run installs
// nothing more and fetches no updater pack. With no number recorded the installation counts as
// 1, the updater as shipped: SubVer 0 and 1 replace nothing.
TEST(UpdaterPack, TheConsoleInstallsAnUpdaterPackOnceAndTheVersionsInTheSameRun) {
    Xvfb display;
    const bool haveDisplay = display.Start("vx_upd_pack_");
    struct Case {
        const char* name;
        const char* recorded; // version.ver's text, or null for none
        int served;
        bool withDisplay;
        bool replaces;
        int recordAfter; // [ToolVersion] SubVer after the run, 0: none written
    };
    // clang-format off
    const Case cases[] = {
        {"no record, SubVer 2, no display",   nullptr, 2, false, true,  2},
        {"no record, SubVer 2, a display",    nullptr, 2, true,  true,  2},
        {"no record, SubVer 1",               nullptr, 1, false, false, 0},
        {"no record, SubVer 0",               nullptr, 0, false, false, 0},
        {"2 recorded, SubVer 2",              "[ToolVersion]\r\nSubVer=2\r\n", 2, false, false, 2},
        {"2 recorded, SubVer 3",              "[ToolVersion]\r\nSubVer=2\r\n", 3, false, true,  3},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withDisplay && !haveDisplay) {
            ADD_FAILURE() << "Xvfb is missing: the case with a display is not run";
            continue;
        }
        PatchTree tree(c.served);
        Nginx nginx;
        ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
        Installation inst(nginx.Url(""));
        StubReaper updaters(inst.Path() + "updater-started", inst.Path());
        WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
        if (c.recorded)
            WriteFile(inst.Path() + "version.ver", c.recorded);
        TempFolder runtime;
        std::vector<std::string> env = {Runtime(runtime)};
        if (c.withDisplay)
            env.push_back("DISPLAY=:" + std::to_string(display.Display()));
        else
            env.insert(env.begin(), {"-u", "DISPLAY"});

        Outcome run = RunWith(env, Console(), {"--folder", inst.Path()}, inst.Path() + "out.txt");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(HasLine(run.out, "The updater was replaced from updatetool"), c.replaces) << run.out;
        EXPECT_TRUE(HasLine(run.out, "All finish")) << run.out;
        for (const auto& [name, bytes] : tree.Installed(2))
            EXPECT_TRUE(ReadFile(inst.Path() + name) == bytes) << name;
        EXPECT_EQ(ReadFile(inst.Path() + "VEXUpdater") == kUpdaterStub, c.replaces);
        const std::string ver = ReadFile(inst.Path() + "version.ver");
        if (c.recordAfter)
            EXPECT_NE(ver.find("[ToolVersion]\r\nSubVer=" + std::to_string(c.recordAfter) + "\r\n"), std::string::npos)
                << ver;
        else
            EXPECT_EQ(ver.find("[ToolVersion]"), std::string::npos) << ver;

        Outcome again = RunWith(env, Console(), {"--folder", inst.Path()}, inst.Path() + "again.txt");
        EXPECT_EQ(again.status, 0) << again.out;
        EXPECT_TRUE(HasLine(again.out, "The client is up to date.")) << again.out;
        EXPECT_EQ(again.out.find("updatertool"), std::string::npos) << again.out;
        EXPECT_FALSE(platform::FileExists(inst.Path() + "updater-started")) << "an updater was started";
    }
}
