// Whole updates of a fresh installation folder by the console front end, from nginx (and, for
// the interrupted run, from the fault server), with packs made by the pack writer.
#include "Nginx.h"
#include "PatchServer.h"
#include "PatchTree.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace vxtest;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

bool StartConsole(ChildProcess& console, const Installation& inst, const std::string& outFile) {
    ChildOptions options;
    options.output = outFile;
    return console.Start(Console(), {"--folder", inst.Path(), "--server", "0", "--lock", inst.Path() + "updater.lock"},
                         options);
}

// The console's run to its end (a generous limit for a loaded machine, then it is ended).
RunResult RunConsole(const Installation& inst) {
    RunResult r;
    std::string out = inst.Path() + "console-output.txt";
    ChildProcess console;
    int status = 0;
    if (StartConsole(console, inst, out) && console.Wait(180000, &status) && WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    r.output = vxtest::ReadFile(out);
    return r;
}

// Lines of the console's output that are exactly text.
int LinesEqualTo(const std::string& output, const std::string& text) {
    int n = 0;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        n += line == text;
        at = end + 1;
    }
    return n;
}

std::map<std::string, int> Count(const std::vector<std::string>& lines) {
    std::map<std::string, int> m;
    for (const std::string& l : lines)
        ++m[l.substr(0, l.rfind(' ', l.rfind(' ') - 1))]; // drop status and bytes
    return m;
}

// Texts that must appear in this order in the output.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& t : texts) {
        size_t found = output.find(t, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << t << "\n" << output;
        at = found + t.size();
    }
}

} // namespace

TEST(UpdateEndToEnd, AFreshInstallationGetsBothVersionsFromNginx) {
    PatchTree tree;
    vxtest::Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    StubReaper clients(inst.Path() + "client-started", inst.Path());

    RunResult run = RunConsole(inst); // the console has ended, and its process group with it
    nginx.Stop(); // its log is complete once it has stopped
    ASSERT_EQ(run.exitCode, 0) << run.output;

    for (const auto& [name, bytes] : tree.Installed(2))
        EXPECT_TRUE(vxtest::ReadFile(inst.Path() + name) == bytes) << name;
    struct stat st {};
    ASSERT_EQ(::stat((inst.Path() + "VEXClient").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(vxtest::ReadFile(inst.Path() + "version.ver"), "[Main]\r\nMainVer=0\r\nSubVer=0\r\nMicroVer=0\r\nAttachVer=2\r\n");

    ExpectInOrder(run.output, {"Fetching " + nginx.Url("/patch/versionlist.htm"),
                               "Fetching " + nginx.Url("/patch/00.00.00.01.vxp"), "Fetching Patch Notes of 0.0.0",
                               "Notes of 0.0.0", "Download finish", "Unpacking 00.00.00.01 ( 0%)...",
                               "Fetching " + nginx.Url("/patch/00.00.00.02.vxp"), "Download finish",
                               "Unpacking 00.00.00.02", "All finish", "Starting the client"});
    EXPECT_EQ(run.output.find("Patch Notes of 0.0.0", run.output.find("00.00.00.02.vxp")), std::string::npos)
        << "the notes of 0.0.0 are fetched once";

    // Nothing but what the console says: the version texts the list loader meets are no lines of its own.
    EXPECT_EQ(LinesEqualTo(run.output, "0.0.0.1") + LinesEqualTo(run.output, "0.0.0.2"), 0) << run.output;

    std::vector<StartedStub> started = WaitForStubs(inst.Path() + "client-started", 1);
    ASSERT_EQ(started.size(), 1u);
    ExpectOnItsOwn(started[0], inst.Path());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(StartedStubs(inst.Path() + "client-started").size(), 1u); // once

    // Every request once: the list, the notes, and per pack its block list and each block.
    std::map<std::string, int> fetched = Count(nginx.AccessLines());
    std::map<std::string, int> expected = {{"/patch/versionlist.htm -", 1},
                                           {"/PatchNotes/0.0.0.txt -", 1},
                                           {"/patch/00.00.00.01.vxs.txt -", 1},
                                           {"/patch/00.00.00.02.vxs.txt -", 1},
                                           {"/patch/00.00.00.02.vxp.txt bytes=0-1048575", 1}};
    uint64_t size1 = tree.versions[0].summary.packSize;
    ASSERT_GT(size1, 2 * kMiB);
    for (uint64_t start = 0; start < size1; start += kMiB)
        expected["/patch/00.00.00.01.vxp.txt bytes=" + std::to_string(start) + "-" + std::to_string(start + kMiB - 1)] = 1;
    EXPECT_EQ(fetched, expected);

    // A second run finds nothing newer and starts the client again.
    vxtest::Nginx again;
    ASSERT_TRUE(again.Start(tree.Www()));
    vxtest::WriteFile(inst.Path() + "server.ini",
                      vxtest::ReadFile(inst.Path() + "server.ini").replace(
                          vxtest::ReadFile(inst.Path() + "server.ini").find(nginx.Url("")), nginx.Url("").size(),
                          again.Url("")));
    RunResult second = RunConsole(inst);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    ExpectInOrder(second.output, {"The client is up to date.", "Starting the client"});
    started = WaitForStubs(inst.Path() + "client-started", 2);
    ASSERT_EQ(started.size(), 2u);
    ExpectOnItsOwn(started[1], inst.Path());
}

TEST(UpdateEndToEnd, ATruncatedPackResumesFromItsFirstMissingBlock) {
    PatchTree tree;
    vxtest::Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    vxtest::WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\nClearTempFiles=1\r\n");
    std::string pack = vxtest::ReadFile(tree.Www() + "patch/00.00.00.01.vxp.txt");
    vxtest::WriteFile(inst.Path() + "packs/00.00.00.01.vxp", pack.substr(0, kMiB + kMiB / 2));

    RunResult run = RunConsole(inst);
    nginx.Stop();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const auto& [name, bytes] : tree.Installed(2))
        EXPECT_TRUE(vxtest::ReadFile(inst.Path() + name) == bytes) << name;
    std::map<std::string, int> fetched = Count(nginx.AccessLines());
    EXPECT_EQ(fetched.count("/patch/00.00.00.01.vxp.txt bytes=0-1048575"), 0u);
    EXPECT_EQ(fetched["/patch/00.00.00.01.vxp.txt bytes=1048576-2097151"], 1);
    EXPECT_EQ(::access((inst.Path() + "client-started").c_str(), F_OK), -1); // StartClient=0
    EXPECT_EQ(::access((inst.Path() + "packs/00.00.00.01.vxp").c_str(), F_OK), -1); // ClearTempFiles=1
}

TEST(UpdateEndToEnd, AKilledRunResumesFromTheBlockItWasFetching) {
    PatchTree tree;
    vxtest::PatchServer server;
    ASSERT_TRUE(server.Start(tree.Www()));
    Installation inst(server.Url(""));
    vxtest::WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
    const std::string block1 = "/patch/00.00.00.01.vxp.txt 1048576";
    server.SetFaults(R"([{"path":"/patch/00.00.00.01.vxp.txt","start":1048576,"fault":"stall","after":300000,"seconds":20}])");

    ChildProcess first;
    ASSERT_TRUE(StartConsole(first, inst, inst.Path() + "first-output.txt"));
    bool seen = false;
    for (int i = 0; i < 2000 && !seen; ++i) {
        for (const std::string& l : server.LogLines())
            seen = seen || l.rfind(block1, 0) == 0;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    first.Stop(SIGKILL);
    ASSERT_TRUE(seen);
    EXPECT_EQ(vxtest::ReadFile(inst.Path() + "packs/00.00.00.01.vxp").size(), kMiB); // block 0 only

    server.SetFaults("[]");
    server.ClearLog();
    RunResult run = RunConsole(inst);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const auto& [name, bytes] : tree.Installed(2))
        EXPECT_TRUE(vxtest::ReadFile(inst.Path() + name) == bytes) << name;
    std::map<std::string, int> fetched;
    for (const std::string& l : server.LogLines())
        ++fetched[l.substr(0, l.rfind(' ', l.rfind(' ') - 1))];
    EXPECT_EQ(fetched.count("/patch/00.00.00.01.vxp.txt 0"), 0u);
    EXPECT_EQ(fetched[block1], 1);
}

TEST(UpdateEndToEnd, ASecondUpdaterIsTurnedAwayAndTheCopyRunsTheUpdate) {
    PatchTree tree;
    vxtest::Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    vxtest::WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");

    platform::InstanceLock held;
    ASSERT_EQ(held.Acquire(inst.Path() + "updater.lock"), platform::InstanceLock::kAcquired);
    RunResult refused = RunConsole(inst);
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.output.find("Vexmoor Updater is already running."), std::string::npos);
    EXPECT_EQ(::access((inst.Path() + "version.ver").c_str(), F_OK), -1);
    held.Release();

    // Through a ".tmp" copy of the program placed in the installation folder.
    std::string program = inst.Path() + "vxupdate-console";
    ASSERT_TRUE(platform::CopyFileReplacing(Console(), program));
    std::string out = inst.Path() + "copy-output.txt";
    // The copy stays in the first process's group, so an early end of the test ends it too.
    ChildProcess first;
    ChildOptions options;
    options.output = out;
    ASSERT_TRUE(first.Start(program, {"--folder", inst.Path(), "--lock", inst.Path() + "updater.lock", "--self-copy"},
                            options));
    // The first process waits for its copy: when it ends, with the copy's status, the copy's
    // output is all there.
    int status = 0;
    ASSERT_TRUE(first.Wait(180000, &status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(::access((program + ".tmp").c_str(), X_OK), 0);
    EXPECT_NE(vxtest::ReadFile(out).find("All finish"), std::string::npos) << vxtest::ReadFile(out);
    for (const auto& [name, bytes] : tree.Installed(2))
        EXPECT_TRUE(vxtest::ReadFile(inst.Path() + name) == bytes) << name;
}
