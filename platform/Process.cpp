#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

std::string ProgramPath() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size())
        return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

// Spawns program with no descriptor of ours but 0, 1 and 2 (ours are not all close-on-exec: a
// library may open one without it). detached: a session of its own (so neither the end of our
// process group nor a signal to our terminal reaches it), default signal handling and an empty
// signal mask, started in folder.
int Spawn(const std::string& program, const std::vector<std::string>& arguments, bool detached,
          const std::string& folder) {
    if (program.empty())
        return -1;
    std::string path = program;
    // A folder change would move a relative program path with it.
    if (detached && !folder.empty() && path[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return -1;
        path = std::string(cwd) + "/" + path;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (::posix_spawnattr_init(&attr) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    bool ready = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    if (detached) {
        if (!folder.empty())
            ready = ready && ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
        sigset_t none, standard;
        sigemptyset(&none);
        sigemptyset(&standard);
        for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2})
            sigaddset(&standard, s);
        ready = ready && ::posix_spawnattr_setsigmask(&attr, &none) == 0 &&
                ::posix_spawnattr_setsigdefault(&attr, &standard) == 0 &&
                ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    pid_t pid = -1;
    // The C library's spawn reports a failed exec (or folder change) as an error, so a missing
    // program is seen here.
    int result = ready ? ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ) : -1;
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&actions);
    if (result > 0)
        errno = result; // spawn answers its error rather than setting errno: the caller names it
    return result == 0 ? static_cast<int>(pid) : -1;
}

} // namespace

int StartProcess(const std::string& program, const std::vector<std::string>& arguments) {
    return Spawn(program, arguments, false, {});
}

int WaitProcess(int pid) {
    int status = 0;
    for (;;) {
        if (::waitpid(pid_t(pid), &status, 0) == pid_t(pid))
            break;
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder) {
    return Spawn(program, arguments, true, folder);
}

bool CopyFileReplacing(const std::string& source, const std::string& target) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        ::close(in);
        return false;
    }
    std::string temp = target + ".part";
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    ok = ::fchmod(out, st.st_mode & 07777) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    // Rename over the target: a running program keeps its old file, and a reader never sees half.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int64_t FreeDiskSpace(const std::string& path) {
    struct statvfs s {};
    if (::statvfs(path.empty() ? "." : path.c_str(), &s) != 0)
        return -1;
    return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

InstanceLock::~InstanceLock() { Release(); }

InstanceLock::Result InstanceLock::Acquire(const std::string& lockFilePath) {
    Release();
    int fd = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return kFailed;
    // flock belongs to the open file, so a second Acquire in the same process also sees it taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        return e == EWOULDBLOCK ? kHeldElsewhere : kFailed;
    }
    fd_ = fd;
    return kAcquired;
}

void InstanceLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing drops the lock; the file stays for the next instance
        fd_ = -1;
    }
}

std::string InstanceLock::PathForName(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

} // namespace platform
