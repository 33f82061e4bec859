// The client's one entry to zlib decompression (compressed batch frames, map data, packs).
#pragma once

#include "core/VXResult.h"

#include <cstdint>

class ZContext {
public:
    // zlib here keeps its decoding tables static, so there is no working area to hold; Alloc and
    // Free stay for the callers' sake.
    VXResult Alloc() { return VX_OK; }
    void Free() {}

    // Inflates one complete zlib stream (RFC 1950 around deflate data) from source into
    // destination. *destinationLength is the capacity on entry and the bytes produced on
    // success. Every failure (too small, damaged, needs a dictionary, bad arguments) is 0x10006;
    // the destination's contents are then undefined.
    VXResult Uncompress(const void* source, uint32_t sourceLength, void* destination,
                        uint32_t* destinationLength);
};
