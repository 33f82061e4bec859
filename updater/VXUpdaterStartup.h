// Start-up of the updater program that needs no window: running from a temporary copy (so a
// pack may replace the updater's own program file), the single-instance lock, and starting
// the client or the new updater from the program folder.
#pragma once

#include "core/VXTypes.h"
#include "platform/Process.h"

#include <string>
#include <vector>

// The marker that tells the copy it is the copy; a blank before it, as the copy's command line.
inline constexpr const char* kUpdaterCopyMarker = " *_*";

// True when "*_*" occurs anywhere in the arguments.
bool HasUpdaterCopyMarker(const std::vector<std::string>& arguments);

enum VXSelfCopy {
    VXSELFCOPY_IS_COPY,     // this process is the copy: go on
    VXSELFCOPY_STARTED,     // the copy was started: this process ends now
    VXSELFCOPY_RUN_IN_PLACE // the copy or its start failed: go on here (message says why)
};

// Copies the running program to its own path with ".tmp" appended (replacing an older copy)
// and starts it with the given arguments followed by the marker.
// pid (optional) receives the copy's process id when it was started.
VXSelfCopy UpdaterSelfCopy(const std::vector<std::string>& arguments, std::string* message, int* pid = nullptr);

// The lock file an updater holds inside the installation folder for its whole run, so that two
// updaters never write one installation, whoever started them and from whatever environment.
inline constexpr const char* kInstallationLockName = "VEXUpdater.lock";

// The two locks of a running updater: the user's ("Vexmoor" in $XDG_RUNTIME_DIR, or the file
// given) and the installation's. Both are released when the object goes or the process ends.
class VXUpdaterLocks {
public:
    // lockPath empty: the lock named "Vexmoor"; folder: the installation (with or without its
    // trailing '/', empty: none). False with the message to show when another updater holds
    // either; a lock file that cannot be made does not keep the user from updating.
    bool Take(const std::string& lockPath, const std::string& folder, std::string* message);
    void Release();

private:
    platform::InstanceLock user_, installation_;
};

// Takes the user's lock of the updater alone (lockPath empty: the lock named "Vexmoor"). False
// with the message to show when another updater holds it.
bool TakeUpdaterLock(platform::InstanceLock& lock, const std::string& lockPath, std::string* message);

// The file name a program of the installation has here: "VEXClient.exe" is "VEXClient".
std::string HostProgramFileName(const VXChar* fileName);

// Starts folder + fileName with no arguments as a program of its own (own session, folder as
// its working folder, only the standard descriptors), up to five attempts; the process id or -1
// (then *problem, when given, is "<path>: <reason>").
int LaunchProgram(const std::string& folder, const VXChar* fileName, std::string* problem = nullptr);
