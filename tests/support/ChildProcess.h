// A process a test starts (a server, Xvfb, nginx, a program under test) that ends on every way
// out of the test: it runs in a process group of its own, the kernel sends it a signal when the
// test process dies (a runner's SIGKILL on a time-out cannot be caught), and Stop or the
// destructor end its whole group, so what it started in turn goes with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vxtest {

struct ChildOptions {
    // Standard output and error go to this file (created or emptied); empty keeps ours.
    std::string output;
    // Descriptors the child keeps besides 0, 1 and 2 (every other one is closed in the child).
    std::vector<int> keepFds;
    // Sent to the child when the test process dies. SIGKILL by default: a program under test may
    // treat SIGTERM as a request it is free to refuse.
    int deathSignal = SIGKILL;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program (a path, not looked up in PATH) with arguments (argv[1...]) in the current
    // folder and environment. False when it could not be started (missing, not executable, the
    // output file not writable). The death signal is tied to the calling thread: start children
    // from the thread that runs the test.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options = {}) {
        Stop();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The child reports a failed start through this pipe; a successful exec closes it.
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return false;
        std::vector<int> keep = options.keepFds;
        keep.push_back(report[1]);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(report[0]);
            ::close(report[1]);
            return false;
        }
        if (pid == 0) {
            // Only async-signal-safe calls from here on: the test may have other threads.
            auto fail = [&] {
                const int error = errno;
                if (::write(report[1], &error, sizeof error) < 0) {
                }
                ::_exit(127);
            };
            ::close(report[0]);
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, options.deathSignal);
            if (::getppid() != parent) // the test died before the signal was set
                ::_exit(127);
            if (!options.output.empty()) {
                const int fd = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0)
                    fail();
                ::dup2(fd, 1);
                ::dup2(fd, 2);
                if (fd > 2)
                    ::close(fd);
            }
            // Close what the test holds open (sockets, pipes) except the descriptors asked for.
            unsigned from = 3;
            for (;;) {
                unsigned next = UINT_MAX;
                for (int k : keep)
                    if (k >= int(from) && unsigned(k) < next)
                        next = unsigned(k);
                if (next > from)
                    ::close_range(from, next == UINT_MAX ? UINT_MAX : next - 1, 0);
                if (next == UINT_MAX)
                    break;
                from = next + 1;
            }
            for (int k : options.keepFds)
                ::fcntl(k, F_SETFD, 0); // kept across the exec even when opened close-on-exec
            ::execve(program.c_str(), argv.data(), environ);
            fail();
        }
        ::close(report[1]);
        int error = 0;
        ssize_t got;
        while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        ::close(report[0]);
        pid_ = pid;
        if (got > 0) { // nothing runs: reap the child that reported it
            Stop();
            return false;
        }
        return true;
    }

    pid_t Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }

    // True while the child has not ended (an ended child is kept unreaped until Stop, so its
    // group can still be signalled).
    bool Running() const {
        if (pid_ <= 0)
            return false;
        siginfo_t info{};
        return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // Waits up to limitMs for the child to end by itself; true with its wait status in *status.
    // The rest of its group runs on (a program may hand its work to a copy of itself) until Stop
    // or the destructor ends it.
    bool Wait(int limitMs, int* status = nullptr) const {
        siginfo_t info{};
        if (pid_ <= 0 || !WaitForEnd(limitMs) || ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) != 0)
            return false;
        if (status)
            *status = info.si_code == CLD_EXITED ? (info.si_status & 0xff) << 8
                                                 : info.si_status | (info.si_code == CLD_DUMPED ? 0x80 : 0);
        return true;
    }

    // Ends the child's group: signal first, SIGKILL to the whole group once the child has ended
    // or after graceMs. Returns the child's wait status (0 when nothing was running).
    int Stop(int signal = SIGTERM, int graceMs = 10000) {
        if (pid_ <= 0)
            return 0;
        ::kill(-pid_, signal);
        WaitForEnd(graceMs);
        // The child is not reaped yet, so its group's number cannot have been given to another.
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    bool WaitForEnd(int limitMs) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (Running()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    pid_t pid_ = -1;
};

} // namespace vxtest
