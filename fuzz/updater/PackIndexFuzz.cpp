// Pack index reader on untrusted bytes. First byte 0: the rest is an inflated index (the next
// four bytes bound the data offsets); otherwise the rest is a whole pack held in memory.
#include "core/VXByteReader.h"
#include "updater/VXPackFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VXByteReader in(data, size);
    uint8_t mode = in.U8();
    if (in.Failed())
        return 0;
    PackIndex index;
    if (mode == 0) {
        uint64_t dataEnd = in.U32();
        if (in.Failed())
            return 0;
        if (ParsePackIndex(in.Current(), in.Left(), dataEnd, &index) == kPackOk) {
            // Every kept entry must be safe and inside the data area.
            for (uint32_t i = 0; i < index.rootFiles.GetCount(); ++i)
                if (!IsSafePackName(index.rootFiles[i]->name) || uint64_t(index.rootFiles[i]->offset) + 4 > dataEnd)
                    __builtin_trap();
            for (uint32_t d = 0; d < index.dirs.GetCount(); ++d)
                if (!IsSafePackName(index.dirs[d]->name))
                    __builtin_trap();
        }
    } else {
        ReadPackIndexFromMemory(in.Current(), in.Left(), &index);
    }
    index.FileCount();
    return 0;
}
