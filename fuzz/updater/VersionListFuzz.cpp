// The patch server's version list and a pack's block check list, both read from a file the
// server sent, and the same bytes read as server.ini. First byte: bit 0 picks an installed
// version to compare against (else none). Whatever the list holds, every kept entry has its crc,
// is newer than the installed one, and the totals are the sums of the kept sizes; every server
// has an address ending in "/" and a name of whole UTF-16 characters.
#include "updater/VXPackFormat.h"
#include "updater/VXServerList.h"
#include "updater/VXVersionList.h"

#include "platform/Utf.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string& TempPath() {
    static const std::string path = "/tmp/fuzz_updater_versions." + std::to_string(::getpid());
    return path;
}

bool WriteAll(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(TempPath().c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    if (!WriteAll(data + 1, size - 1))
        return 0;
    const std::u16string path = platform::FromUtf8(TempPath());

    VXVersionEntry installed;
    installed.SetVersion(0, 2, 0, 4);
    VXVersionList list;
    uint32_t kept = list.Load(path.c_str(), (data[0] & 1) ? &installed : nullptr);
    if (kept != list.GetCount())
        __builtin_trap();
    uint64_t zip = 0, unzip = 0;
    for (uint32_t i = 0; i < kept; ++i) {
        const VXVersionEntry* entry = list.GetEntry(i);
        if (!entry || entry->crc.GetLength() == 0)
            __builtin_trap();
        if ((data[0] & 1) && !entry->IsNewerThan(installed))
            __builtin_trap();
        // The base name becomes a file name: digits, signs and dots only.
        for (const VXChar c : entry->baseName.View())
            if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'.'))
                __builtin_trap();
        zip += uint32_t(entry->zipSize);
        unzip += uint32_t(entry->unzipSize);
    }
    if (list.GetEntry(kept) || zip != list.zipTotal || unzip != list.unzipTotal)
        __builtin_trap();

    VXServerList servers;
    servers.Load(path.c_str());
    for (uint32_t z = 0; z < servers.ZoneCount(); ++z) {
        const VXServerZone* zone = servers.GetZone(z);
        for (uint32_t i = 0; zone && i < zone->servers.GetCount(); ++i) {
            const VXServerInfo* server = zone->servers.GetAt(i);
            std::u16string_view address = server->serverAddr.View(), name = server->serverName.View();
            if (address.empty() || address.back() != u'/')
                __builtin_trap();
            // The name went through UTF-8: a surrogate stands only in a whole pair.
            for (size_t k = 0; k < name.size(); ++k) {
                const bool high = name[k] >= 0xD800 && name[k] < 0xDC00, low = name[k] >= 0xDC00 && name[k] < 0xE000;
                if (low || (high && (k + 1 == name.size() || name[k + 1] < 0xDC00 || name[k + 1] >= 0xE000)))
                    __builtin_trap();
                k += high;
            }
        }
    }

    int32_t figure = 0;
    std::vector<uint32_t> crcs;
    if (ReadBlockList(path.c_str(), &figure, &crcs) && crcs.size() * 4 + 8 != size - 1)
        __builtin_trap();
    return 0;
}
