#include "platform/Process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string TempFolder() {
    char pattern[] = "/tmp/vxproc.XXXXXX";
    const char* d = ::mkdtemp(pattern);
    return d ? std::string(d) + "/" : std::string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int WaitExit(int pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(Process, ProgramPathNamesThisTestProgram) {
    std::string self = platform::ProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
    EXPECT_EQ(self.substr(self.rfind('/') + 1), "test_platform");
    EXPECT_EQ(platform::FolderOf("/a/b/c"), "/a/b/");
    EXPECT_EQ(platform::FolderOf("plain"), "");
}

TEST(Process, StartsAProgramWithItsArgumentsAndReportsAMissingOne) {
    std::string dir = TempFolder();
    int pid = platform::StartProcess("/bin/sh", {"-c", "printf '%s' \"$0\" > " + dir + "out", "two words"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_EQ(ReadAll(dir + "out"), "two words");

    EXPECT_EQ(platform::StartProcess(dir + "missing", {}), -1);
    std::ofstream(dir + "plain") << "not a program";
    EXPECT_EQ(platform::StartProcess(dir + "plain", {}), -1); // not executable
}

// A program of its own: its own session, the given working folder, none of our descriptors
// beyond the standard three, and no signal mask or ignored signal of ours.
TEST(Process, ADetachedProgramRunsOnItsOwn) {
    std::string dir = TempFolder();
    std::string work = TempFolder();
    int leaked = ::open("/dev/null", O_RDONLY); // not close-on-exec
    ASSERT_GE(leaked, 3);
    struct sigaction ignore {}, oldHup {}, oldInt {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &oldHup);
    ::sigaction(SIGINT, &ignore, &oldInt);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &block, &oldMask);

    // "exec >" moves the shell's output without keeping a copy of the old one. Nothing is read
    // beside the shell while it starts a command: a pipe's ends sit in its table until the second
    // command has started, and it blocks every signal meanwhile. So ls lists the table of a shell
    // that waits for it, and the masks are read by the started process itself once grep has
    // replaced the shell.
    int pid = platform::StartDetachedProcess(
        "/bin/sh",
        {"-c", "exec > " + dir + "out; cut -d' ' -f6 /proc/$$/stat; pwd -P; ls /proc/$$/fd;"
               " exec grep -E '^Sig(Blk|Ign)' /proc/self/status"},
        work);

    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGHUP, &oldHup, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::close(leaked);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid), 0);

    std::istringstream out(ReadAll(dir + "out"));
    std::string session, folder, line, fds, blocked, ignored;
    std::getline(out, session);
    std::getline(out, folder);
    while (std::getline(out, line)) {
        if (line.rfind("SigBlk:", 0) == 0)
            blocked = line;
        else if (line.rfind("SigIgn:", 0) == 0)
            ignored = line;
        else
            fds += line + " "; // ls puts one a line
    }
    EXPECT_EQ(session, std::to_string(pid));
    EXPECT_EQ(folder + "/", work);
    EXPECT_EQ(fds, "0 1 2 ");
    EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
    ASSERT_EQ(ignored.rfind("SigIgn:\t", 0), 0u) << ignored;
    const unsigned long long ignoredBits = std::stoull(ignored.substr(8), nullptr, 16);
    EXPECT_EQ(ignoredBits & ((1ull << (SIGHUP - 1)) | (1ull << (SIGINT - 1))), 0u) << ignored;
}

TEST(Process, ADetachedStartReportsAMissingProgramOrFolder) {
    std::string dir = TempFolder();
    std::ofstream(dir + "plain") << "not a program";
    struct Case {
        std::string program, folder;
    } cases[] = {{dir + "missing", dir}, {dir + "plain", dir}, {"/bin/true", dir + "no-such-folder"}, {"", dir}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::StartDetachedProcess(c.program, {}, c.folder), -1) << c.program << " in " << c.folder;
}

TEST(Process, CopyReplacesTheTargetAndKeepsItExecutable) {
    std::string dir = TempFolder();
    std::string src = dir + "prog", dst = dir + "prog.tmp";
    std::ofstream(src) << "#!/bin/sh\nexit 7\n";
    ::chmod(src.c_str(), 0755);
    std::ofstream(dst) << "an older and longer copy that must disappear";

    ASSERT_TRUE(platform::CopyFileReplacing(src, dst));
    EXPECT_EQ(ReadAll(dst), "#!/bin/sh\nexit 7\n");
    struct stat st {};
    ASSERT_EQ(::stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    int pid = platform::StartProcess(dst, {});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid), 7);

    EXPECT_FALSE(platform::CopyFileReplacing(dir + "missing", dst));
    EXPECT_EQ(ReadAll(dst), "#!/bin/sh\nexit 7\n"); // a failed copy leaves the target alone
    EXPECT_FALSE(platform::CopyFileReplacing(src, dir + "no/such/folder/x"));
}

TEST(Process, FreeDiskSpaceIsKnownForAFolderAndNotForAMissingOne) {
    EXPECT_GT(platform::FreeDiskSpace("/tmp"), 0);
    EXPECT_EQ(platform::FreeDiskSpace("/no/such/folder/at/all"), -1);
}

TEST(Process, InstanceLockAdmitsOneHolderAtATime) {
    std::string path = TempFolder() + "Vexmoor.lock";
    platform::InstanceLock first, second;
    EXPECT_EQ(first.Acquire(path), platform::InstanceLock::kAcquired);
    EXPECT_EQ(second.Acquire(path), platform::InstanceLock::kHeldElsewhere);
    EXPECT_FALSE(second.Held());

    // Another process sees it taken as well.
    int pid = platform::StartProcess("/usr/bin/flock", {"-n", path, "true"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(WaitExit(pid), 0);

    first.Release();
    EXPECT_EQ(second.Acquire(path), platform::InstanceLock::kAcquired);
    EXPECT_EQ(first.Acquire("/no/such/folder/x.lock"), platform::InstanceLock::kFailed);
}

TEST(Process, LockPathsFollowTheRuntimeFolder) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(platform::InstanceLock::PathForName("Vexmoor"), "/run/user/1234/Vexmoor.lock");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::InstanceLock::PathForName("Vexmoor"), "/tmp/Vexmoor-" + std::to_string(::getuid()) + ".lock");
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
