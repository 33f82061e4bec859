// The program's one object factory: a new, initialised object of any family from its class
// identifier alone (0x1000xxxx resources, 0x3000xxxx user interface, 0x4000xxxx world, 0x5000xxxx
// effects, 0x6000xxxx events). Each family keeps its own factory; this one only picks the family.
#pragma once

#include "core/VXObject.h"

#include <cstdint>

// Owned by the caller; null for an identifier without a class, when memory runs out or when the
// object's Init fails (the object is then deleted).
VXObject* VXCreateObjectByClassId(uint32_t classId);
