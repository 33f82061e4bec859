// Pack index reader on untrusted bytes. First byte 0: the rest is an inflated index (the next
// four bytes bound the data offsets); otherwise the rest is a whole pack held in memory.
#include "updater/VXPackFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    PackIndex index;
    if (data[0] == 0) {
        if (size < 5)
            return 0;
        uint64_t dataEnd = ReadLE32(data + 1);
        if (ParsePackIndex(data + 5, size - 5, dataEnd, &index) == kPackOk) {
            // Every kept entry must be safe and inside the data area.
            for (uint32_t i = 0; i < index.rootFiles.GetCount(); ++i)
                if (!IsSafePackName(index.rootFiles[i]->name) || uint64_t(index.rootFiles[i]->offset) + 4 > dataEnd)
                    __builtin_trap();
            for (uint32_t d = 0; d < index.dirs.GetCount(); ++d)
                if (!IsSafePackName(index.dirs[d]->name))
                    __builtin_trap();
        }
    } else {
        ReadPackIndexFromMemory(data + 1, size - 1, &index);
    }
    index.FileCount();
    return 0;
}
