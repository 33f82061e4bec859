/*
 * Inflates a zlib stream in one call, after checking that a null pointer comes only with a length
 * of 0. On failure *destinationLength keeps the capacity.
 */
#include "core/ZContext.h"

#include <zlib.h>

VXResult ZContext::Uncompress(const void* source, uint32_t sourceLength, void* destination,
                              uint32_t* destinationLength) {
    if (!destinationLength || (!source && sourceLength) || (!destination && *destinationLength))
        return VX_E_DATA;
    // Gives zlib a valid address where a null pointer with length 0 was passed.
    static uint8_t empty = 0;
    uLongf produced = *destinationLength;
    int status = ::uncompress(destination ? static_cast<Bytef*>(destination) : &empty, &produced,
                              source ? static_cast<const Bytef*>(source) : &empty, sourceLength);
    if (status != Z_OK)
        return VX_E_DATA;
    *destinationLength = static_cast<uint32_t>(produced);
    return VX_OK;
}
