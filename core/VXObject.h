// Root of the program's own object families. The first seven virtual operations are shared
// so that the factory can create, initialise and delete any object through this base.
#pragma once

#include "core/VXResult.h"

#include <cstdint>
#include <new>

// Class identifier families (high digit).
inline constexpr uint32_t VX_FAMILY_RESOURCE = 0x10000000;
inline constexpr uint32_t VX_FAMILY_UI = 0x30000000;
inline constexpr uint32_t VX_FAMILY_WORLD = 0x40000000;
inline constexpr uint32_t VX_FAMILY_EFFECT = 0x50000000;
inline constexpr uint32_t VX_FAMILY_EVENT = 0x60000000;

inline constexpr uint32_t ClassFamily(uint32_t classId) { return classId & 0xF0000000u; }

class VXObject {
public:
    VXObject() = default;
    virtual ~VXObject() = default;
    virtual uint32_t ReservedA(uint32_t) { return 0; }
    virtual uint32_t ReservedB(uint32_t) { return 0; }
    virtual VXResult Init() { return VX_OK; }
    virtual uint32_t GetClassId() const { return 0; }
    virtual uint32_t ReservedC() { return 0; }
    virtual uint32_t ReservedD(uint32_t) { return 0; }

    VXObject(const VXObject&) = delete;
    VXObject& operator=(const VXObject&) = delete;
};

// Creates with new, calls Init and deletes the object when Init fails.
template <class T, class... Args> T* VXNewInitialised(VXResult* result, Args&&... args) {
    T* object = new (std::nothrow) T(static_cast<Args&&>(args)...);
    VXResult code = object ? object->Init() : VX_E_OUT_OF_MEMORY;
    if (code != VX_OK && object) {
        delete object;
        object = nullptr;
    }
    if (result)
        *result = code;
    return object;
}
