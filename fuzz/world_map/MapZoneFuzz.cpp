// A zone's map file (".s08") and its companion of packed map masses (".s14") from the input:
// a little-endian 32-bit length, the ".s08" bytes, then the ".s14" bytes. The zone's cells are
// located and each located mass is unpacked as the map streamer does.
#include "core/VXByteReader.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceMapZone.h"
#include "resources/VXResourceObjectManager.h"

#include "platform/Utf.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A single registry serves all inputs, built on the first call and never freed. Inputs therefore
// share its state, and the count check at the end relies on each one leaving it empty.
VXResourceObjectManager* Registry() {
    static VXResourceObjectManager* registry = [] {
        auto* r = new VXResourceObjectManager;
        r->Init();
        r->SeedIds(1);
        return r;
    }();
    return registry;
}

bool WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // The file is closed even after a short write, because fclose comes first in the return
    // expression. A failed close counts as failure too, since buffered bytes may only reach the
    // disk then.
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    VXByteReader in(data, size);
    uint32_t mapBytes = in.U32();
    // Checked before the split pointers are formed. With 10 input bytes, 6 follow the length: a
    // length of 2 gives 2 bytes to ".s08" and 4 to ".s14", while 7 is rejected.
    if (in.Failed() || mapBytes > in.Left())
        return 0;
    // The process id keeps parallel runs from overwriting each other's files; within one process
    // every input reuses the same pair.
    static const std::string base = "/tmp/fuzz_map_zone." + std::to_string(::getpid());
    const uint8_t* map = in.Current();
    const uint8_t* companion = map + mapBytes;
    if (!WriteAll(base + ".s08", map, mapBytes) || !WriteAll(base + ".s14", companion, in.Left() - mapBytes))
        return 0;

    VXResourceRegistryScope scope(Registry());
    {
        VXResourceMapZone zone;
        zone.Init();
        const std::u16string path = platform::FromUtf8(base + ".s08");
        zone.LoadFile(path.c_str());
        uint32_t kept = 0, wide = 0, high = 0;
        zone.GetZoneInfo(&kept, &wide, &high);
        const uint32_t width = zone.GetPackInfo() ? zone.GetPackInfo()->GetWidth() : 0;
        const uint32_t height = zone.GetPackInfo() ? zone.GetPackInfo()->GetHeight() : 0;
        const std::vector<uint8_t>& packed = zone.GetCompanionData();
        // The bounds are inclusive so that one cell past each edge is requested as well: width 2
        // asks for x = 0, 1 and 2. The cap of 4 limits the work when the header claims a huge
        // zone.
        for (uint32_t y = 0; y <= height && y < 4; ++y)
            for (uint32_t x = 0; x <= width && x < 4; ++x) {
                uint32_t offset = 0, length = 0, unpacked = 0;
                if (zone.GetCell(x, y, &offset, &length, &unpacked) != VX_OK)
                    continue;
                VXResourceMapMass mass;
                mass.Init();
                if (mass.LoadFromBuffer(packed.data(), uint32_t(packed.size()), offset, length, unpacked) != VX_OK)
                    continue;
                mass.GetCell(0, 0);
                mass.GetCell(uint16_t(x * 31), uint16_t(y * 63));
                // Also goes one past the last covering, up to 16 reads.
                for (uint32_t i = 0; i <= mass.GetCoveringCount() && i < 16; ++i) {
                    uint32_t a = 0, b = 0, c = 0;
                    mass.GetCovering(i, &a, &b, &c);
                }
            }
        for (uint32_t n = 0; n < 6; ++n)
            zone.GetChainObject(n);
    }
    // Must stay outside the inner block, whose end destroys the zone and its masses.
    if (Registry()->GetObjectCount() != 0 || Registry()->GetFileIdCount() != 0)
        std::abort(); // something of the zone outlived it
    return 0;
}
