/*
 * Keeps the map-level state of a zone: the base path and map identifier are handed to the map, and
 * OpenMap then opens it and takes its size as the extent. Players and non-player characters are
 * held as bare identifiers in two separate lists. Each add or remove also goes to the inherited
 * child list.
 */
#include "world/VXZone.h"

#include "resources/VXClientServices.h"

VXZone::~VXZone() {
    if (soundHandle_ != 0) {
        if (VXSoundService* sound = VXClientGetSoundService()) sound->StopSound(uint32_t(soundHandle_));
    }
}

VXResult VXZone::SetName(const VXChar* text) {
    name_ = text ? text : u"";
    return VX_OK;
}

VXResult VXZone::GetName(VXString* text) {
    if (text) *text = name_;
    return VX_OK;
}

VXResult VXZone::SetMapId(uint32_t id) {
    mapId_ = id;
    map_.SetMapId(id);
    VXString leaf;
    leaf.Format(u"%05d.s14", id);
    // The folder is read after the map has the new identifier. The picture path is built only
    // here, so SetBasePath has to come first; identifier 42 gives the leaf 00042.s14.
    picturePath_ = map_.GetZoneFolder();
    picturePath_ += leaf;
    return VX_OK;
}

VXResult VXZone::SetBasePath(const VXChar* path) {
    map_.SetBasePath(path ? path : u"");
    return VX_OK;
}

VXResult VXZone::GetMapId(uint32_t* id) const {
    if (id) *id = mapId_;
    return VX_OK;
}

VXResult VXZone::OpenMap(const std::function<void()>& beforeTheBox) {
    VXResult result = map_.OpenMap(beforeTheBox);
    // A failed open leaves the previous extent in place.
    if (result == VX_OK) SetExtent(map_.GetMapWidth(), map_.GetMapHeight());
    return result;
}

namespace {

VXResult AddTo(VXPointerArray& list, uint32_t id) {
    return list.Append(VXPointerArray::Slot(id));
}

VXResult RemoveFrom(VXPointerArray& list, uint32_t id) {
    // Find takes an inclusive last index, and with an empty list GetCount() - 1 would wrap to the
    // largest unsigned value.
    if (list.GetCount() == 0) return VX_E_NOT_FOUND;
    uint32_t index = 0;
    VXResult result = list.Find(VXPointerArray::Slot(id), 0, list.GetCount() - 1, &index);
    return result == VX_OK ? list.RemoveAt(index) : result;
}

VXResult IdAt(const VXPointerArray& list, uint32_t index, uint32_t* id) {
    // The range is checked even when id is null, so a call without an output still tells whether
    // the index exists.
    if (index >= list.GetCount()) return VX_E_RANGE;
    if (id) *id = uint32_t(list[index]);
    return VX_OK;
}

} // namespace

VXResult VXZone::AddPlayerId(uint32_t id) {
    AddChild(id);
    return AddTo(players_, id);
}

VXResult VXZone::AddNpcId(uint32_t id) {
    AddChild(id);
    return AddTo(npcs_, id);
}

VXResult VXZone::RemovePlayerId(uint32_t id) {
    RemoveChild(id);
    return RemoveFrom(players_, id);
}

VXResult VXZone::RemoveNpcId(uint32_t id) {
    RemoveChild(id);
    return RemoveFrom(npcs_, id);
}

VXResult VXZone::GetPlayerCount(uint32_t* count) const {
    if (count) *count = players_.GetCount();
    return VX_OK;
}

VXResult VXZone::GetNpcCount(uint32_t* count) const {
    if (count) *count = npcs_.GetCount();
    return VX_OK;
}

VXResult VXZone::GetPlayerIdAt(uint32_t index, uint32_t* id) const {
    return IdAt(players_, index, id);
}

VXResult VXZone::GetNpcIdAt(uint32_t index, uint32_t* id) const {
    return IdAt(npcs_, index, id);
}
