// The updater window's options in "UpdatetoolConfig.ini", section [Main]: ClearTempFiles
// (default 0), StartClient (default 1) and SelectedServer (default 0).
#pragma once

#include "core/VXTypes.h"

#include <cstdint>

struct VXUpdaterOptions {
    int32_t clearTempFiles = 0;
    int32_t startClient = 1;
    int32_t selectedServer = 0;

    // A missing file or key (or an empty value) gives the default; a stored value, 0 included,
    // is taken as it is.
    void Load(const VXChar* path);
    // Writes the three keys into the file, keeping whatever else it holds. False when the file
    // could not be written.
    bool Save(const VXChar* path) const;
};
