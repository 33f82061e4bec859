/*
 * Prepares an updater process before its real work and launches other programs for it.
 * UpdaterSelfCopy passes the run on to a ".tmp" copy, which recognises itself by the marker in its
 * arguments. VXUpdaterLocks takes the user's lock first and the installation's second, and gives
 * them back in reverse. A failed copy or a lock file that cannot be made is tolerated, whereas a
 * lock held elsewhere makes taking the locks fail.
 */
#include "updater/VXUpdaterStartup.h"

#include "platform/Utf.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

bool HasUpdaterCopyMarker(const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments)
        if (a.find("*_*") != std::string::npos)
            return true;
    return false;
}

VXSelfCopy UpdaterSelfCopy(const std::vector<std::string>& arguments, std::string* message, int* pid) {
    // This test must come before any copying: the copy runs the same code, and without it would
    // copy and start itself again without end.
    if (HasUpdaterCopyMarker(arguments))
        return VXSELFCOPY_IS_COPY;
    const std::string self = platform::ProgramPath();
    const std::string copy = self + ".tmp";
    std::string why;
    if (self.empty())
        why = "the updater cannot find its own program file";
    else if (!platform::CopyFileReplacing(self, copy))
        why = "the updater cannot copy itself to " + copy;
    else {
        std::vector<std::string> args = arguments;
        // The copy finds this with a substring search for "*_*", so the leading blank does no
        // harm.
        args.push_back(kUpdaterCopyMarker);
        const int started = platform::StartProcess(copy, args);
        if (started > 0) {
            if (pid)
                *pid = started;
            return VXSELFCOPY_STARTED;
        }
        why = "the updater cannot start its copy " + copy;
    }
    if (message)
        *message = "Note: " + why + "; it runs in place, so a new updater cannot replace it until it ends.";
    return VXSELFCOPY_RUN_IN_PLACE;
}

bool TakeUpdaterLock(platform::InstanceLock& lock, const std::string& lockPath, std::string* message) {
    const std::string path = lockPath.empty() ? platform::InstanceLock::PathForName("Vexmoor") : lockPath;
    switch (lock.Acquire(path)) {
    case platform::InstanceLock::kAcquired:
        return true;
    case platform::InstanceLock::kHeldElsewhere:
        if (message)
            *message = "Vexmoor Updater is already running.";
        return false;
    // The result is true although nothing is held, so a caller that needs to know must ask Held(),
    // as VXUpdaterLocks::Take does.
    case platform::InstanceLock::kFailed:
        break;
    }
    // A lock file that cannot be made must not keep the user from updating.
    return true;
}

namespace {

// Compares device and inode, so two spellings of a path or a link to the file still match. A file
// that does not exist yet matches nothing.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

bool VXUpdaterLocks::Take(const std::string& lockPath, const std::string& folder, std::string* message) {
    Release();
    const std::string userPath = lockPath.empty() ? platform::InstanceLock::PathForName("Vexmoor") : lockPath;
    if (!TakeUpdaterLock(user_, userPath, message))
        return false;
    if (folder.empty())
        return true;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + kInstallationLockName;
    // One file named twice (a --lock inside the installation) is one lock, already held.
    if (user_.Held() && SameFile(userPath, path))
        return true;
    // Only a lock held elsewhere refuses here. The user's lock is then given back, so a failed
    // Take leaves neither lock held.
    if (installation_.Acquire(path) == platform::InstanceLock::kHeldElsewhere) {
        user_.Release();
        if (message)
            *message = "Vexmoor Updater is already running.";
        return false;
    }
    return true;
}

void VXUpdaterLocks::Release() {
    installation_.Release();
    user_.Release();
}

std::string HostProgramFileName(const VXChar* fileName) {
    std::string name = platform::ToUtf8(fileName ? std::u16string_view(fileName) : std::u16string_view());
    if (name.size() > 4) {
        // The ending is compared in ASCII lower case while the rest keeps its case:
        // "VEXClient.EXE" gives "VEXClient". A name of just ".exe" stays whole, as it would
        // otherwise become empty.
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (tail == ".exe")
            name.resize(name.size() - 4);
    }
    return name;
}

int LaunchProgram(const std::string& folder, const VXChar* fileName, std::string* problem) {
    // The two parts are joined without a separator, so folder must end in '/', unlike the folder
    // given to VXUpdaterLocks::Take.
    const std::string path = folder + HostProgramFileName(fileName);
    int error = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The client (or the new updater) must outlive this updater, which closes at once, and
        // the signals of the terminal that ran it.
        errno = 0;
        int pid = platform::StartDetachedProcess(path, {}, folder);
        if (pid > 0)
            return pid;
        error = errno;
    }
    // errno was cleared before each attempt, so the reason given belongs to the fifth one and not
    // to an earlier call.
    if (problem)
        *problem = path + ": " + (error ? std::strerror(error) : "unknown error");
    return -1;
}
