// A reference to one value that scripts, effects and bound controls read or write: a field of a
// world object (object and property identifier) or one of the client script's globals. Only the
// record lives here; the client supplies the access, so bindings need no client to exist.
#pragma once

#include "core/VXResult.h"

#include <cstdint>

// Kinds of reference.
inline constexpr uint32_t VX_DATAREF_OBJECT = 0;  // the object named by objectId
inline constexpr uint32_t VX_DATAREF_ACTOR = 1;   // the local actor
inline constexpr uint32_t VX_DATAREF_TARGET = 2;  // the locked target
inline constexpr uint32_t VX_DATAREF_ZONE = 3;    // the current zone
inline constexpr uint32_t VX_DATAREF_GLOBAL = 4;  // a script global; propertyId is its number

struct VXScriptDataRef {
    uint32_t kind = 0;
    // For kinds 1-3 overwritten with the resolved id on every access.
    uint32_t objectId = 0;
    // Property identifier (1000-17040), or the variable number for kind 4.
    uint32_t propertyId = 0;
    // 0, or an offset added to the field's value to form a string resource id (string reads).
    uint32_t stringBase = 0;

    VXResult Set(uint32_t newKind, uint32_t newObjectId, uint32_t newPropertyId, uint32_t newStringBase) {
        kind = newKind;
        objectId = newObjectId;
        propertyId = newPropertyId;
        stringBase = newStringBase;
        return VX_OK;
    }
};
