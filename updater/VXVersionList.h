// The versions a patch server offers ("versionlist.htm"): only those newer than the installed
// one are kept, in the list's order, with the sums of their pack sizes.
#pragma once

#include "core/VXString.h"
#include "updater/VXGrowArray.h"

#include <cstdint>

struct VXVersionEntry {
    int32_t a = 0, b = 0, c = 0, d = 0;
    VXString baseName; // "%02d.%02d.%02d.%02d": the pack's file name without extension
    VXString crc;      // CRC-32 of the pack's block check list, "%08X"
    int32_t zipSize = 0;
    int32_t unzipSize = 0;

    void SetVersion(int32_t a, int32_t b, int32_t c, int32_t d);
    // Compares a, then b, then c, then d.
    bool IsNewerThan(const VXVersionEntry& other) const;
};

class VXVersionList {
public:
    VXVersionList() = default;
    VXVersionList(const VXVersionList&) = delete;
    VXVersionList& operator=(const VXVersionList&) = delete;

    // Reads the tool values and the versions newer than installed (all when it is null). Starts
    // from an empty list. A version without its crc ends the reading (logged). Returns the
    // number of entries kept.
    uint32_t Load(const VXChar* path, const VXVersionEntry* installed);
    // Entry i, or null when i is not below the count.
    const VXVersionEntry* GetEntry(uint32_t index) const { return entries_.GetAt(index); }
    uint32_t GetCount() const { return entries_.GetCount(); }

    // [ToolVersion] values.
    int32_t toolMainVer = 0;
    int32_t toolSubVer = 0;
    int32_t toolUnzipSize = 0;
    int32_t toolZipSize = 0;
    VXString toolCrc;
    // Sums of the kept entries' sizes, each taken as an unsigned 32-bit value.
    uint64_t zipTotal = 0;
    uint64_t unzipTotal = 0;

private:
    VXGrowArray<VXVersionEntry> entries_{64};
};

// Parses "a.b.c.d" (blanks, CR, LF and TAB around it ignored); false with fewer than three dots.
bool ParseVersionText(const VXString& text, VXVersionEntry* entry);
