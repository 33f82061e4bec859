#include "client/VXObjectFactory.h"

#include "core/VXEvent.h"
#include "resources/VXResourceFactory.h"
#include "ui/VXUIFactory.h"
#include "world/VXWorldFactory.h"
#include "world/effects/VXEffectFactory.h"

#include <memory>
#include <new>

namespace {

// The resource classes a file or a caller may ask for by identifier; the family's own factory
// knows more (the per-file managers), which are not made from an identifier alone.
bool IsResourceClass(uint32_t classId) {
    const uint32_t low = classId & 0xFFFF;
    return (low >= 0x01 && low <= 0x14 && low != 0x0b) || low == 0x1e || low == 0x1f || low == 0x21 ||
           low == 0x23 || low == 0x24;
}

template <class T> VXObject* MakeInitialised() {
    std::unique_ptr<T> object(new (std::nothrow) T);
    if (!object || object->Init() != VX_OK)
        return nullptr;
    return object.release();
}

} // namespace

VXObject* VXCreateObjectByClassId(uint32_t classId) {
    switch (classId >> 16) {
    case 0x1000:
        return IsResourceClass(classId) ? VXCreateResourceObjectByClassId(classId) : nullptr;
    case 0x3000:
        return VXUICreateObjectByClassId(classId);
    case 0x4000:
        return VXCreateWorldObject(classId);
    case 0x5000:
        return VXCreateEffectObject(classId);
    case 0x6000:
        if (classId == VX_CLASS_EVENT)
            return MakeInitialised<VXEvent>();
        if (classId == VX_CLASS_USER_EVENT)
            return MakeInitialised<VXUserEvent>();
        return nullptr;
    default:
        return nullptr;
    }
}
