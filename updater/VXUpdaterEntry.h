// The updater program's entry: run from a ".tmp" copy of itself (so that a pack may replace the
// program file), one updater at a time, then the window until it closes.
#pragma once

#include <string>
#include <vector>

// The whole program; arguments without the program name. 0 in every case the updater ends
// normally (also when it only started its copy, or another updater was running); 1 when no
// display could be opened (the copy is then not started) or the window could not be made.
int UpdaterWinMain(const std::vector<std::string>& arguments);

// Fills the configuration, takes the locks (lockPath empty: the updater's own; and the one in the
// program's folder), builds and runs the application; 0 unless the window could not be made.
int RunUpdater(const void* instance, const std::string& lockPath = "");
