// The factory of the resource family: creates and initialises an object from its class
// identifier (deleting it when Init fails).
#pragma once

#include "core/VXObject.h"
#include "resources/VXResourceObject.h"

#include <cstdint>

// The record classes that a resource file may hold; null for any other code, the per-file
// manager codes included, so a file can never make the loader build a manager.
VXResourceObject* VXCreateResourceRecord(uint32_t typeCode);

// Every creatable class of the family: the records and the per-file managers of map zones,
// map masses and animations. Null for 0x10000000, the Sca pack and unknown codes.
VXObject* VXCreateResourceObjectByClassId(uint32_t classId);
