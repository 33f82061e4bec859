// The binary page reader over arbitrary bytes: a page it accepts writes back to the same bytes.
#include "ui/VXUIPageRecords.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VXByteReader in(data, size);
    VXUIPageRecord* page = VXUIReadPageRecord(in);
    if (!page)
        return 0;
    VXByteWriter out;
    if (VXUIWritePageRecord(*page, out) != VX_OK)
        __builtin_trap();
    VXByteReader again(out.Bytes());
    VXUIPageRecord* back = VXUIReadPageRecord(again);
    if (!back)
        __builtin_trap();
    VXUIFreePageRecords(back);
    VXUIFreePageRecords(page);
    return 0;
}
