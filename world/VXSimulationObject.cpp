/*
 * Holds the plain state of a world object and the manager that owns such objects. The base setters
 * store values and the getters copy them out, skipping null outputs; derived classes override what
 * they handle differently. Children are kept as identifiers, not pointers, so the list neither
 * owns them nor dangles when one is deleted. The manager files an object under the identifier it
 * has at Add, and a later SetId does not refile it.
 */
#include "world/VXSimulationObject.h"

// Empties the child list and leaves the other fields alone, so a second Init is no full reset.
VXResult VXSimulationObject::Init() {
    children_.RemoveAll();
    return VX_OK;
}

// The base offers no block of fields, so it refuses any identifier and leaves both outputs
// unwritten.
VXResult VXSimulationObject::GetFieldOffset(uint32_t, uint32_t**, uint32_t*) { return VX_E_NOT_FOUND; }

VXResult VXSimulationObject::SetExtent(int32_t width, int32_t height) {
    extent_[0] = width;
    extent_[1] = height;
    return VX_OK;
}

VXResult VXSimulationObject::SetType(uint32_t type) {
    type_ = type;
    return VX_OK;
}

VXResult VXSimulationObject::SetZone(VXClientZone* zone) {
    zone_ = zone;
    return VX_OK;
}

VXResult VXSimulationObject::SetUserValue(uint32_t value) {
    userValue_ = value;
    return VX_OK;
}

VXResult VXSimulationObject::SetUserFlags(uint32_t flags) {
    userFlags_ = flags;
    return VX_OK;
}

VXResult VXSimulationObject::SetSound(uint32_t soundId, uint32_t extra) {
    soundId_ = soundId;
    soundExtra_ = extra;
    return VX_OK;
}

VXResult VXSimulationObject::GetSurface(VXSurfaceHolder** surface) {
    if (surface)
        *surface = surface_;
    return VX_OK;
}

VXResult VXSimulationObject::GetDrawPosition(int32_t* x, int32_t* y) {
    // A class without a map position draws at its frame offset from the origin.
    int32_t mapX = 0, mapY = 0;
    // The zeros above stand when the base GetMapPosition runs, as it writes nothing. A map
    // position of 100, 40 with a frame offset of -16, -32 gives 84, 8.
    GetMapPosition(&mapX, &mapY);
    if (x)
        *x = mapX + frameDrawOffset_[0];
    if (y)
        *y = mapY + frameDrawOffset_[1];
    return VX_OK;
}

VXResult VXSimulationObject::GetExtent(int32_t* width, int32_t* height) {
    if (width)
        *width = extent_[0];
    if (height)
        *height = extent_[1];
    return VX_OK;
}

VXResult VXSimulationObject::GetUserValue(uint32_t* value) {
    if (value)
        *value = userValue_;
    return VX_OK;
}

// Does not look for the identifier first, so adding one twice lists it twice.
VXResult VXSimulationObject::AddChild(uint32_t id) { return children_.Append(VXPointerArray::Slot(id)); }

VXResult VXSimulationObject::RemoveChild(uint32_t id) {
    uint32_t count = children_.GetCount();
    // An empty list has to leave here, since count - 1 would wrap to 0xFFFFFFFF as the last index
    // to search.
    if (count == 0)
        return VX_E_NOT_FOUND;
    uint32_t index = 0;
    if (children_.Find(VXPointerArray::Slot(id), 0, count - 1, &index) != VX_OK)
        return VX_E_NOT_FOUND;
    return children_.RemoveAt(index);
}

VXResult VXSimulationObject::ClearChildren() {
    children_.RemoveAll();
    return VX_OK;
}

VXResult VXSimulationObject::GetChildCount(uint32_t* count) {
    if (count)
        *count = children_.GetCount();
    return VX_OK;
}

VXResult VXSimulationObject::GetChild(uint32_t index, uint32_t* id) {
    if (index >= children_.GetCount())
        return VX_E_RANGE;
    if (id)
        *id = uint32_t(children_[index]);
    return VX_OK;
}

VXResult VXSimulationObject::GetZone(VXClientZone** zone) {
    if (zone)
        *zone = zone_;
    return VX_OK;
}

void VXSimulationObject::SetId(uint32_t id) {
    id_ = id;
    MirrorId();
}

// ---------------------------------------------------------------------------------------------

VXSimulationObjectManager::~VXSimulationObjectManager() {
    uint32_t id = 0;
    VXSimulationObject* object = nullptr;
    // Deletes the objects but leaves their entries in the map, so the walk can go on from one to
    // the next.
    for (VXResult r = First(&id, &object); r == VX_OK; r = Next(&id, &object))
        delete object;
}

VXResult VXSimulationObjectManager::Init() { return map_.Init(); }

VXResult VXSimulationObjectManager::Add(VXSimulationObject* object) {
    if (!object)
        return VX_E_BAD_ARG;
    VXIdHashMap::Value held = 0;
    // Two objects under one id would leave the second unreachable and leaked.
    if (map_.Find(object->GetId(), &held) == VX_OK)
        return VX_E_BAD_ARG;
    return map_.Insert(object->GetId(), object);
}

VXResult VXSimulationObjectManager::Remove(uint32_t id) { return map_.Remove(id); }

VXResult VXSimulationObjectManager::First(uint32_t* id, VXSimulationObject** object) {
    VXIdHashMap::Value value = 0;
    uint32_t key = 0;
    VXResult result = map_.First(&key, &value);
    if (result == VX_OK) {
        if (id)
            *id = key;
        if (object)
            *object = reinterpret_cast<VXSimulationObject*>(value);
    }
    return result;
}

// The id passed in is not read: the walk's place is kept by the map, so starting another walk
// inside one would disturb it.
VXResult VXSimulationObjectManager::Next(uint32_t* id, VXSimulationObject** object) {
    VXIdHashMap::Value value = 0;
    uint32_t key = 0;
    VXResult result = map_.Next(&key, &value);
    if (result == VX_OK) {
        if (id)
            *id = key;
        if (object)
            *object = reinterpret_cast<VXSimulationObject*>(value);
    }
    return result;
}

VXResult VXSimulationObjectManager::DeleteAll() {
    uint32_t id = 0;
    VXSimulationObject* object = nullptr;
    for (VXResult r = First(&id, &object); r == VX_OK; r = Next(&id, &object))
        delete object;
    // Until Free the map holds pointers to deleted objects, so nothing may look one up in between.
    // Buckets are made again if there were some, which leaves the manager ready for Add.
    bool hadBuckets = map_.HasBuckets();
    map_.Free();
    if (hadBuckets)
        map_.Init();
    return VX_OK;
}
