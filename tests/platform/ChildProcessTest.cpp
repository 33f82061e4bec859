// The tests' own child processes (tests/support/ChildProcess.h) must not outlive the test: ended
// with their group by Stop, and by the kernel when the test process is killed outright.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string Folder() {
    const std::string folder =
        std::string(VX_BINARY_DIR) + "/test-scratch/platform/child-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

// A process is gone once it no longer exists or is a zombie nobody waits for.
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool GoneWithin(pid_t pid, int limitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!Gone(pid)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The number a child wrote to a file, once it is there.
pid_t ReadPid(const std::string& path) {
    for (int i = 0; i < 3000; ++i) {
        std::ifstream in(path);
        long pid = 0;
        if (in >> pid && pid > 0)
            return pid_t(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

} // namespace

TEST(ChildProcess, StopEndsWhatTheChildStartedToo) {
    struct Case {
        const char* name;
        const char* script; // writes the pid of a process it started in the background to $0
    } cases[] = {
        {"answers SIGTERM", "sleep 300 & echo $! > \"$0\"; wait"},
        {"ignores SIGTERM", "trap '' TERM; sleep 300 & echo $! > \"$0\"; wait"},
    };
    const std::string folder = Folder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pidFile = folder + "background";
        std::remove(pidFile.c_str());
        vxtest::ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sh", {"-c", c.script, pidFile}));
        const pid_t shell = child.Pid();
        const pid_t background = ReadPid(pidFile);
        ASSERT_GT(background, 0);
        EXPECT_TRUE(child.Running());
        child.Stop(SIGTERM, 300);
        EXPECT_FALSE(child.Running());
        EXPECT_TRUE(GoneWithin(shell, 10000));
        EXPECT_TRUE(GoneWithin(background, 10000));
    }
}

TEST(ChildProcess, ATestKilledOutrightTakesItsChildrenWithIt) {
    // The middle process plays a test that a runner kills with SIGKILL on a time-out.
    const std::string pidFile = Folder() + "killed-test-child";
    std::remove(pidFile.c_str());
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        vxtest::ChildProcess child;
        if (!child.Start("/bin/sleep", {"300"}))
            ::_exit(1);
        std::ofstream(pidFile) << child.Pid() << "\n";
        ::pause();
        ::_exit(0);
    }
    const pid_t child = ReadPid(pidFile);
    ::kill(test, SIGKILL);
    int status = 0;
    ::waitpid(test, &status, 0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(GoneWithin(child, 10000));
}

TEST(ChildProcess, WaitGivesTheExitStatusAndAMissingProgramDoesNotStart) {
    vxtest::ChildProcess child;
    EXPECT_FALSE(child.Start("/nonexistent/program", {}));
    EXPECT_FALSE(child.Started());

    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "exit 7"}));
    int status = 0;
    ASSERT_TRUE(child.Wait(30000, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(child.Stop(), status);
}
