// World objects: the common base of everything that stands in the game world (zone, players,
// non-player characters, scenery), the two classes that add only a class identifier, and the
// manager that owns every world object by its 32-bit identifier.
#pragma once

#include "core/VXObject.h"
#include "core/VXPointerArray.h"
#include "core/VXResult.h"
#include "core/VXString.h"
#include "core/VXTypes.h"
#include "resources/VXIdHashMap.h"

#include <cstdint>

class VXClientZone;
class VXSurfaceHolder;

inline constexpr uint32_t VX_CLASS_SIMULATION_OBJECT = 0x40000001;
inline constexpr uint32_t VX_CLASS_AREA = 0x40000002;
inline constexpr uint32_t VX_CLASS_ZONE = 0x40000003;
inline constexpr uint32_t VX_CLASS_CLIENT_ZONE = 0x40000004;
inline constexpr uint32_t VX_CLASS_PERFORMER = 0x40000006;
inline constexpr uint32_t VX_CLASS_ACTOR = 0x40000007;
inline constexpr uint32_t VX_CLASS_NON_PERFORMER = 0x40000008;
inline constexpr uint32_t VX_CLASS_NPC = 0x40000009;

// Object types: which of the zone's lists an object is entered in.
inline constexpr uint32_t VX_OBJECT_PLAYER = 0;
inline constexpr uint32_t VX_OBJECT_NPC = 1;

class VXSimulationObject : public VXObject {
public:
    VXSimulationObject() = default;
    ~VXSimulationObject() override = default;

    VXResult Init() override;
    uint32_t GetClassId() const override { return VX_CLASS_SIMULATION_OBJECT; }

    // Where the field named by a property identifier lies: its first word and the words from
    // there to the end of the block it lives in (a text may run that far, never further).
    virtual VXResult GetFieldOffset(uint32_t propertyId, uint32_t** location, uint32_t* wordsLeft);
    // Told after words were written into the block GetFieldOffset gave for propertyId. An object
    // that shows there a copy of values it keeps elsewhere takes the written values in; when a
    // written field is one it derives and cannot keep, it puts the block back and refuses, so
    // nothing changed.
    virtual VXResult CommitFieldWrite(uint32_t /*propertyId*/) { return VX_OK; }
    virtual VXResult SetMapPosition(int32_t, int32_t) { return VX_OK; }
    virtual VXResult SetExtent(int32_t width, int32_t height);
    virtual VXResult SetName(const VXChar*) { return VX_OK; }
    virtual VXResult SetType(uint32_t type);
    virtual VXResult SetZone(VXClientZone* zone);
    virtual VXResult SetUserValue(uint32_t value);
    virtual VXResult SetActive(uint32_t) { return VX_OK; }
    virtual VXResult SetVisible(uint32_t) { return VX_OK; }
    virtual VXResult SetDrawPosition(int32_t, int32_t) { return VX_OK; }
    virtual VXResult SetUserFlags(uint32_t flags);
    virtual VXResult SetSound(uint32_t soundId, uint32_t extra);
    virtual VXResult GetSurface(VXSurfaceHolder** surface);
    virtual VXResult GetMapPosition(int32_t*, int32_t*) { return VX_OK; }
    virtual VXResult GetDrawPosition(int32_t* x, int32_t* y);
    virtual VXResult HitTest(int32_t, int32_t, uint32_t*) { return VX_OK; }
    virtual VXResult GetExtent(int32_t* width, int32_t* height);
    virtual VXResult GetName(VXString*) { return VX_OK; }
    virtual VXResult GetUserValue(uint32_t* value);
    virtual VXResult IsActive(uint32_t*) { return VX_OK; }
    virtual VXResult IsVisible(uint32_t*) { return VX_OK; }
    virtual VXResult AddChild(uint32_t id);
    virtual VXResult RemoveChild(uint32_t id);
    virtual VXResult ClearChildren();
    virtual VXResult GetChildCount(uint32_t* count);
    virtual VXResult GetChild(uint32_t index, uint32_t* id);
    virtual VXResult GetZone(VXClientZone** zone);
    virtual VXResult OnTick() { return VX_OK; }
    virtual VXResult Step() { return VX_OK; }
    virtual VXResult Update() { return VX_OK; }

    // Not virtual: classes that keep the identifier in a record of their own mirror it there.
    void SetId(uint32_t id);
    uint32_t GetId() const { return id_; }
    uint32_t GetType() const { return type_; }

    void SetFrameDrawOffset(int32_t x, int32_t y) {
        frameDrawOffset_[0] = x;
        frameDrawOffset_[1] = y;
    }
    void SetSurface(VXSurfaceHolder* surface) { surface_ = surface; }
    uint32_t GetUserFlags() const { return userFlags_; }
    uint32_t GetSoundId() const { return soundId_; }
    uint32_t GetSoundExtra() const { return soundExtra_; }

protected:
    // Called by SetId after the identifier is stored.
    virtual void MirrorId() {}

    uint32_t id_ = 0;
    uint32_t type_ = 0;
    VXPointerArray children_;
    int32_t lastFrameOffset_[2] = {0, 0};
    int32_t frameDrawOffset_[2] = {0, 0};
    uint32_t spare_[2] = {0, 0};
    int32_t extent_[2] = {0, 0};
    VXClientZone* zone_ = nullptr;
    uint32_t userValue_ = 0;
    VXSurfaceHolder* surface_ = nullptr;
    uint32_t userFlags_ = 0;
    uint32_t soundId_ = 0;
    uint32_t soundExtra_ = 0;
    uintptr_t soundHandle_ = 0;
};

// Created under 0x40000002; reports the base's class identifier.
class VXArea : public VXSimulationObject {};

class VXNonPerformer : public VXSimulationObject {
public:
    uint32_t GetClassId() const override { return VX_CLASS_NON_PERFORMER; }
};

// Owns every world object the client knows, found by object identifier (16 buckets).
class VXSimulationObjectManager : public VXObject {
public:
    VXSimulationObjectManager() = default;
    // Deletes whatever is still held, so nothing leaks when the caller forgot DeleteAll.
    ~VXSimulationObjectManager() override;

    VXResult Init() override;
    uint32_t GetClassId() const override { return 0; }

    // Takes ownership under the object's identifier. An identifier already held is refused with
    // VX_E_BAD_ARG and the caller keeps the object.
    VXResult Add(VXSimulationObject* object);
    // Inline: skill replies and records find several objects each.
    VXResult Find(uint32_t id, VXSimulationObject** object) const {
        VXSimulationObject* found = nullptr;
        VXResult result = map_.Find(id, &found);
        if (result == VX_OK && object)
            *object = found;
        return result;
    }
    // Forgets the object without deleting it (the caller takes it back).
    VXResult Remove(uint32_t id);
    VXResult First(uint32_t* id, VXSimulationObject** object);
    VXResult Next(uint32_t* id, VXSimulationObject** object);
    VXResult DeleteAll();
    uint32_t GetCount() const { return map_.GetCount(); }
    VXIdHashMap& GetMap() { return map_; }

private:
    VXIdHashMap map_;
};
