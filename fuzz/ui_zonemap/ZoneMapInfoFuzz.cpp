// Zone-map information files: UTF-16 with a mark or one byte a character, any line lengths,
// keys and numbers. The reader sets at most one key a line and reads nothing past its cap.
#include "ui/controls/VXZoneMapControl.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so a read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    VXZoneMapInfo info;
    int keys = VXReadZoneMapInfo(bytes.data(), bytes.size(), &info);
    size_t lines = 1;
    for (size_t i = 0; i < bytes.size() && i < VX_ZONE_MAP_INFO_MAX_BYTES; ++i)
        lines += bytes[i] == '\n';
    if (keys < 0 || size_t(keys) > lines)
        __builtin_trap();
    // Reading again over the values it gave changes nothing.
    VXZoneMapInfo again = info;
    VXReadZoneMapInfo(bytes.data(), bytes.size(), &again);
    if (again.zoneWidth != info.zoneWidth || again.smallHeight != info.smallHeight || again.xOffset != info.xOffset)
        __builtin_trap();
    return 0;
}
