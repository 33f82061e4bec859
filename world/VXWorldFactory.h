// The world family of the object factory (class identifiers 0x4000xxxx).
#pragma once

#include "core/VXObject.h"

#include <cstdint>

// A new, initialised world object owned by the caller; null for an identifier without a class
// when memory runs out or Init fails.
VXObject* VXCreateWorldObject(uint32_t classId);
