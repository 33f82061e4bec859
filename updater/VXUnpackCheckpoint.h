// The unpack checkpoint in "record.ini": under [main], the pack's base name holds the number
// of its files already written, and "crc_" + base name the CRC text of the pack it counted
// (older readers ignore that key). A count without a matching CRC, or one larger than the
// pack's file count, restarts the pack from its first file.
#pragma once

#include "core/VXTypes.h"
#include "updater/VXIniFile.h"

#include <cstdint>

class VXUnpackCheckpoint {
public:
    VXUnpackCheckpoint() = default;
    explicit VXUnpackCheckpoint(const VXChar* path) { Load(path); }

    // A missing file gives an empty checkpoint.
    void Load(const VXChar* path) { ini_.Load(path); }
    // Files of the pack to skip. packCrc is the version list's CRC text of the pack.
    uint32_t StartIndex(const VXChar* baseName, const VXChar* packCrc, uint32_t fileCount) const;
    // Records filesDone for the pack and rewrites the file; false when it could not be written.
    bool Save(const VXChar* baseName, const VXChar* packCrc, uint32_t filesDone);

    VXIniFile& File() { return ini_; }

private:
    VXIniFile ini_;
};
