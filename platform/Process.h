// Programs and processes: the path of the running program, starting another program without
// waiting for it (or as a program of its own), copying a program file, the free space of a
// disk, and the lock that lets only one instance of a program run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Absolute path of the running program file (/proc/self/exe); empty when it cannot be read.
std::string ProgramPath();
// The folder part of a path, with its trailing '/' ("" when the path has no '/').
std::string FolderOf(const std::string& path);

// Starts program with the given arguments (argv[1...]) in the current folder and returns
// its process id, or -1 when it could not be started (missing file, not executable). The
// started program inherits no descriptors of ours beyond stdin, stdout and stderr.
int StartProcess(const std::string& program, const std::vector<std::string>& arguments);

// Waits for a process this one started (StartProcess) to end: its exit status, 128 + the signal
// that ended it, or -1 when it cannot be waited for.
int WaitProcess(int pid);

// Starts program as a program of its own, one that outlives us: in a session of its own (the
// end of our process group and the signals of our terminal do not reach it), with default
// signal handling, no descriptors of ours beyond stdin, stdout and stderr, and folder as its
// working folder (empty: ours). The process id, or -1 when it could not be started (errno
// says why).
int StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder);

// Copies a file over target (replaced whole, by rename), keeping the source's permission
// bits, so a copied program stays executable. False when any step fails.
bool CopyFileReplacing(const std::string& source, const std::string& target);

// Bytes free to an unprivileged caller on the disk that holds path; -1 when the query fails.
int64_t FreeDiskSpace(const std::string& path);

// A system-wide single-instance lock: an exclusive lock on a lock file. It is released when
// the object is destroyed or the process ends in any way, so a crash never leaves it taken.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum Result { kAcquired, kHeldElsewhere, kFailed };
    // Takes the lock on lockFilePath (created when missing).
    Result Acquire(const std::string& lockFilePath);
    void Release();
    bool Held() const { return fd_ >= 0; }

    // The lock file for a name: in $XDG_RUNTIME_DIR, else in /tmp with the user id in its name.
    static std::string PathForName(const std::string& name);

private:
    int fd_ = -1;
};

} // namespace platform
