// Base of every typed record stored in a numbered resource file. Records refer to each other
// by resource identifier (file id in the high 16 bits, index in the low 16 bits), never by
// pointer; references are resolved through the registry each time they are followed.
#pragma once

#include "core/VXFile.h"
#include "core/VXObject.h"
#include "resources/VXResourceIO.h"

#include <cstdint>
#include <type_traits>

class VXLocalResourceObjectManager;

// Type codes (class identifiers) of the resource family.
enum : uint32_t {
    VX_RES_OBJECT = 0x10000000,
    VX_RES_MAP_ZONE = 0x10000001,
    VX_RES_MAP_MASS = 0x10000002,
    VX_RES_PATH_UNIT = 0x10000003,
    VX_RES_PATH_INFO = 0x10000004,
    VX_RES_PATH_MNGR = 0x10000005,
    VX_RES_INNER_MASS_INDEX = 0x10000006,
    VX_RES_MAP_ZONE_INFO = 0x10000007,
    VX_RES_CONVERING_INFO = 0x10000008,
    VX_RES_MAP_MASS_INFO = 0x10000009,
    VX_RES_ANIMATION = 0x1000000a,
    VX_RES_SCA_FRAME = 0x1000000c,
    VX_RES_SCA_HEADER = 0x1000000d,
    VX_RES_SOUND_UNIT = 0x1000000e,
    VX_RES_SOUND_INFO = 0x1000000f,
    VX_RES_ANI_CHANNEL = 0x10000010,
    VX_RES_SOUND_CHANNEL = 0x10000011,
    VX_RES_ANI_TYPE = 0x10000012,
    VX_RES_RIVER_WAVE_GROUP_UNIT = 0x10000013,
    VX_RES_RIVER_WAVE_GROUP_MNGR = 0x10000014,
    VX_RES_MULTI_ANI_HEAD = 0x1000001e,
    VX_RES_MULTI_ANI_FRAME_INFO = 0x1000001f,
    VX_RES_PACK_MAP_MASS_INFO = 0x10000021,
    VX_RES_SCA_PACK = 0x10000022,
    VX_RES_ACTION_MANAGER = 0x10000023,
    VX_RES_ACTION_INFO = 0x10000024,
};

inline constexpr uint32_t VXResourceFileId(uint32_t id) { return id & 0xFFFF0000u; }
inline constexpr uint32_t VXResourceIndex(uint32_t id) { return id & 0xFFFFu; }

class VXResourceObject : public VXObject {
public:
    // Bytes of the common part as it counts in the stored size; the payload follows.
    static constexpr uint32_t kCommonSize = 32;

    // Unregisters this object from the registry when one is installed.
    ~VXResourceObject() override;
    VXResult Init() override { return VX_OK; }
    uint32_t GetClassId() const override { return typeCode_; }
    virtual uint32_t GetSize() const = 0;
    virtual uint32_t ReservedE() { return 0; }
    // One object image (its type code has been read by the caller). A fileId of 0 draws a new
    // file id. VX_E_BAD_ARG without a registry; VX_E_RECORD_SIZE when it states a size below
    // its class's (its file must not load); VX_E_DATA when the image is cut short.
    virtual VXResult LoadFromStream(VXFile* file, uint32_t fileId);
    virtual VXResult LoadFromBuffer(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t fileId);
    virtual uint32_t ReservedF() { return 0; }
    // Type code and object image; VX_E_FILE when the file takes fewer bytes.
    virtual VXResult SaveToStream(VXFile* file);

    uint32_t GetId() const { return id_; }
    void SetId(uint32_t id) { id_ = id; }
    uint32_t GetWord() const { return word_; }
    void SetWord(uint32_t word) { word_ = word; }
    uint32_t GetParent() const { return parent_; }
    void SetParent(uint32_t id) { parent_ = id; }
    uint32_t GetFirstChild() const { return firstChild_; }
    void SetFirstChild(uint32_t id) { firstChild_ = id; }
    uint32_t GetNextSibling() const { return nextSibling_; }
    void SetNextSibling(uint32_t id) { nextSibling_ = id; }

    // Children on the list that the registry knows, up to the first unknown identifier.
    VXResult CountChildren(uint32_t* count) const;
    // Appends at the end of the child list and makes this object the child's parent.
    VXResult AddChild(VXResourceObject* child);
    VXResult AddChild(uint32_t childId);
    // The i-th child (an i below 1 gives the first); 0 when the list is shorter.
    uint32_t GetChildId(int32_t i) const;
    // Saves the object with that id, its first child's subtree and its next sibling's subtree,
    // in that order. Stops at the first failure (a registry miss gives the registry's code).
    VXResult SaveSubtree(VXFile* file, uint32_t id) const;

    // Payload word i (little-endian, at payload byte 4 i); 0 past the class's payload.
    uint32_t GetPayloadWord(uint32_t index) const;
    void SetPayloadWord(uint32_t index, uint32_t value);
    // Bytes of the class's payload (class size - 32).
    uint32_t GetPayloadCapacity() const { return ClassSize() - kCommonSize; }

protected:
    explicit VXResourceObject(uint32_t typeCode) : typeCode_(typeCode) {}

    virtual uint8_t* PayloadData() = 0;
    virtual const uint8_t* PayloadData() const = 0;
    virtual uint32_t ClassSize() const = 0;
    // Buffers that follow the image, read after the payload.
    virtual VXResult LoadTrailing(VXResourceReader& reader) { return VX_OK; }
    virtual VXResult SaveTrailing(VXFile* file) const { return VX_OK; }
    virtual void FreeTrailing() {}

private:
    VXResult Load(VXResourceReader& reader, uint32_t fileId);

    uint32_t typeCode_;
    uint32_t id_ = 0;
    uint32_t word_ = 0;
    uint32_t parent_ = 0;
    uint32_t firstChild_ = 0;
    uint32_t nextSibling_ = 0;
};

// A record class with its type code, class size and payload storage. Every record answers
// GetSize with its class size: a longer stored one loads the class's part, a shorter one is
// refused.
template <uint32_t Code, uint32_t Size>
class VXResourceRecord : public VXResourceObject {
    static_assert(Size > kCommonSize && Size % 4 == 0);

public:
    static constexpr uint32_t kTypeCode = Code;
    static constexpr uint32_t kClassSize = Size;

    VXResourceRecord() : VXResourceObject(Code) {}
    uint32_t GetSize() const override { return Size; }

protected:
    uint8_t* PayloadData() override { return payload_; }
    const uint8_t* PayloadData() const override { return payload_; }
    uint32_t ClassSize() const override { return Size; }

private:
    uint8_t payload_[Size - kCommonSize] = {};
};

// The object as T when its class is T's, else null (stored links may point anywhere).
template <class T> T* VXResourceCast(VXResourceObject* object) {
    if constexpr (std::is_same_v<T, VXResourceObject>)
        return object;
    else
        return object && object->GetClassId() == T::kTypeCode ? static_cast<T*>(object) : nullptr;
}

// Reads one record (type code, then image) and hands it to the local manager, which owns it
// from then on. VX_E_FILE at the end (type code 0 or missing); VX_E_OUT_OF_MEMORY when the
// code names no record class (unknown codes and per-file manager codes alike); the load's
// failure when the image is bad (the object is then discarded), VX_E_RECORD_SIZE among them.
VXResult VXResourceObjectReadFromStream(VXResourceObject** out, VXFile* file, uint32_t fileId,
                                        VXLocalResourceObjectManager* local);
VXResult VXResourceObjectReadFromBuffer(VXResourceObject** out, const uint8_t* buffer, uint32_t size,
                                        uint32_t* offset, uint32_t fileId, VXLocalResourceObjectManager* local);
