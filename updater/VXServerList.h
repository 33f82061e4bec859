// The patch servers offered to the user, read once at start-up from "server.ini".
#pragma once

#include "core/VXString.h"
#include "updater/VXGrowArray.h"

#include <cstdint>

struct VXServerInfo {
    VXString serverName; // as written in UTF-8 (a byte that is no UTF-8 shows as U+FFFD)
    VXString serverAddr; // base URL of the server's files, always ending in "/"
    VXString patchnotes; // base URL of the patch notes, always ending in "/"
};

struct VXServerZone {
    VXString name;
    VXGrowArray<VXServerInfo> servers{64};
};

class VXServerList {
public:
    // Zone and server numbers beyond these are not read: no real list comes near them, and a
    // mistyped count must not make the updater read for minutes.
    static constexpr int32_t kMaxZones = 1024;
    static constexpr int32_t kMaxServers = 1024;

    VXServerList() = default;
    ~VXServerList() { Free(); }
    VXServerList(const VXServerList&) = delete;
    VXServerList& operator=(const VXServerList&) = delete;

    // Replaces the list by the zones of the file; a missing file leaves it empty.
    void Load(const VXChar* path);
    // Server i of the first zone, or null when there is no zone or i is not below its count.
    const VXServerInfo* GetServer(uint32_t index) const;
    uint32_t ZoneCount() const { return zones_.GetCount(); }
    const VXServerZone* GetZone(uint32_t index) const {
        VXServerZone* const* zone = zones_.GetAt(index);
        return zone ? *zone : nullptr;
    }
    void Free();

private:
    VXGrowArray<VXServerZone*> zones_{64};
};
