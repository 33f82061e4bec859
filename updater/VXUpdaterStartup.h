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
VXSelfCopy UpdaterSelfCopy(const std::vector<std::string>& arguments, std::string* message);

// Takes the system-wide lock of the updater (lockPath empty: the lock named "Vexmoor"). False
// with the message to show when another updater holds it.
bool TakeUpdaterLock(platform::InstanceLock& lock, const std::string& lockPath, std::string* message);

// The file name a program of the installation has here: "VEXClient.exe" is "VEXClient".
std::string HostProgramFileName(const VXChar* fileName);

// Starts folder + fileName with no arguments as a program of its own (own session, folder as
// its working folder, only the standard descriptors), up to five attempts; the process id or -1
// (then *problem, when given, is "<path>: <reason>").
int LaunchProgram(const std::string& folder, const VXChar* fileName, std::string* problem = nullptr);
