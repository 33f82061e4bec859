/*
 * Connects a zone's map with the objects in the zone and offers the view as a block of properties.
 * Child ids become objects through Lookup, and their positions and property words then feed the
 * path grid and the overlap test, while the map work itself is passed to map_. Step rebuilds the
 * grid and advances the streamer; Update draws. GetFieldOffset and CommitFieldWrite share
 * properties_: the first fills it, the caller writes into it, and the second applies or undoes
 * that write.
 */
#include "world/VXClientZone.h"

#include "world/VXPropertyTable.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kStateProperty = 1006;
constexpr uint32_t kReachProperty = 1063;
constexpr uint32_t kStateNoBlock = 7;

// A word of an object's record by property; 0 for a class that has no such field.
uint32_t ReadProperty(VXSimulationObject* object, uint32_t propertyId) {
    uint32_t* word = nullptr;
    uint32_t left = 0;
    // A missing field reads like a stored 0. A player without a state word therefore still blocks
    // its cell, as 0 is not 7, and one without a reach word adds nothing to the reach sum in
    // TestOverlap.
    if (object->GetFieldOffset(propertyId, &word, &left) != VX_OK || !word || left == 0) return 0;
    return *word;
}

bool IsPlayerOrNpc(const VXSimulationObject* object) {
    return object->GetType() == VX_OBJECT_PLAYER || object->GetType() == VX_OBJECT_NPC;
}

} // namespace

VXResult VXClientZone::Lookup(uint32_t id, VXSimulationObject** object) const {
    *object = nullptr;
    if (!objects_) return VX_E_NOT_FOUND;
    VXResult result = objects_->Find(id, object);
    // VX_OK with a null object becomes an error, so callers can use the object after testing the
    // result alone.
    if (result == VX_OK && !*object) return VX_E_NOT_FOUND;
    return result;
}

void VXClientZone::ReadProperties(uint32_t* values) const {
    int32_t viewWidth = 0, viewHeight = 0;
    GetViewSize(&viewWidth, &viewHeight);
    // The order must match the indexes VXZonePropertyField gives, with top before left; values
    // needs room for kPropertyCount words.
    const uint32_t zone[kPropertyCount] = {
        id_,
        mapId_,
        uint32_t(extent_[0]),
        uint32_t(extent_[1]),
        uint32_t(map_.GetViewTop()),
        uint32_t(map_.GetViewLeft()),
        uint32_t(viewWidth),
        uint32_t(viewHeight),
        uint32_t(map_.GetViewCentreX()),
        uint32_t(map_.GetViewCentreY()),
    };
    std::copy(zone, zone + kPropertyCount, values);
}

VXResult VXClientZone::GetFieldOffset(uint32_t propertyId, uint32_t** location, uint32_t* wordsLeft) {
    uint32_t i = 0;
    if (VXZonePropertyField(propertyId, &i) != VX_OK) return VX_E_NOT_FOUND;
    // Each call refills the whole block, so a write that was not committed is lost at the next
    // call, whichever property that one asks for.
    ReadProperties(properties_);
    if (location) *location = &properties_[i];
    // The count includes the field itself: index 4 of 10 leaves 6 words.
    if (wordsLeft) *wordsLeft = kPropertyCount - i;
    return VX_OK;
}

VXResult VXClientZone::CommitFieldWrite(uint32_t) {
    uint32_t zone[kPropertyCount];
    // The block is compared with the zone as it is now, not as it was at the snapshot. If the
    // view's centre or size changed in between, the commit is refused, so it should follow the
    // write directly.
    ReadProperties(zone);
    uint32_t top = 0, left = 0;
    VXZonePropertyField(VX_PROP_VIEW_TOP, &top);
    VXZonePropertyField(VX_PROP_VIEW_LEFT, &left);
    for (uint32_t i = 0; i < kPropertyCount; ++i) {
        if (properties_[i] == zone[i] || i == top || i == left) continue;
        // The whole block is restored, so a refused write that also changed top or left does not
        // move the view.
        std::copy(zone, zone + kPropertyCount, properties_);
        return VX_E_BAD_ARG;
    }
    map_.SetViewOrigin(int32_t(properties_[top]), int32_t(properties_[left]));
    // Read back so that the fields derived from the origin, such as the centre, agree with the
    // view after the move.
    ReadProperties(properties_);
    return VX_OK;
}

VXResult VXClientZone::Step() {
    // The grid's result is not passed on: a failed build neither holds up the streamer nor makes
    // Step fail.
    BuildPathGrid();
    map_.StepStreamer();
    return VX_OK;
}

VXResult VXClientZone::Update() {
    map_.DrawMap(surface_);
    return VX_OK;
}

VXResult VXClientZone::IsBlocked(int32_t x, int32_t y, int32_t exceptX, int32_t exceptY, uint32_t* blocked) {
    return map_.IsBlocked(x, y, exceptX, exceptY, blocked);
}

VXResult VXClientZone::BuildPathGrid() {
    std::vector<VXMapPoint> performers;
    for (uint32_t i = 0; i < children_.GetCount(); ++i) {
        VXSimulationObject* object = nullptr;
        // A child id that finds no object is skipped, so one missing object does not stop the grid
        // from being built for the others.
        if (Lookup(uint32_t(children_[i]), &object) != VX_OK) continue;
        if (!IsPlayerOrNpc(object) || ReadProperty(object, kStateProperty) == kStateNoBlock) continue;
        VXMapPoint p{0, 0};
        object->GetMapPosition(&p.x, &p.y);
        performers.push_back(p);
    }
    return map_.BuildPathGrid(performers);
}

VXResult VXClientZone::GetCellAttribute(int32_t x, int32_t y, uint32_t* attribute) {
    return map_.GetCellAttribute(x, y, attribute);
}

VXResult VXClientZone::FindPath(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint32_t,
                                uint32_t* count, const VXPathPoint** points, uint32_t limit) {
    // The performer id plays no part, so the same end points and limit make the same request
    // whoever walks.
    return map_.FindPath(fromX, fromY, toX, toY, count, points, limit);
}

VXResult VXClientZone::MarkArea(int32_t cellX, int32_t cellY, int32_t radius, uint32_t clear) {
    map_.MarkArea(cellX, cellY, radius, clear);
    return VX_OK;
}

void VXClientZone::GetViewSize(int32_t* width, int32_t* height) const {
    const int32_t w = map_.GetViewRight() - map_.GetViewLeft(), h = map_.GetViewBottom() - map_.GetViewTop();
    if (width) *width = w;
    if (height) *height = h;
}

void VXClientZone::GetViewOrigin(int32_t* left, int32_t* top) const {
    if (left) *left = map_.GetViewLeft();
    if (top) *top = map_.GetViewTop();
}

VXResult VXClientZone::UpdateCamera() {
    VXSimulationObject* followed = nullptr;
    VXResult result = Lookup(followedId_, &followed);
    // Returning here leaves the camera untouched, since the position would otherwise be taken from
    // a missing object.
    if (result != VX_OK) return result;
    int32_t x = 0, y = 0;
    followed->GetMapPosition(&x, &y);
    map_.UpdateCamera(x, y);
    return VX_OK;
}

VXResult VXClientZone::TestOverlap(int32_t x, int32_t y, uint32_t selfId, uint32_t* overlap) {
    *overlap = 0;
    VXSimulationObject* self = nullptr;
    VXResult result = Lookup(selfId, &self);
    // *overlap is already 0 here, so a caller that ignores the error reads no overlap.
    if (result != VX_OK) return result;
    const int64_t selfReach = ReadProperty(self, kReachProperty);
    // A cell is 16 units wide and 8 high: the point (40, 40) lies in column 2, row 5. The 64-bit
    // type keeps the differences below from overflowing.
    const int64_t cellX = x >> 4, cellY = y >> 3;
    for (uint32_t i = 0; i < children_.GetCount(); ++i) {
        const uint32_t id = uint32_t(children_[i]);
        VXSimulationObject* other = nullptr;
        if (id == selfId || Lookup(id, &other) != VX_OK || !IsPlayerOrNpc(other)) continue;
        int32_t ox = 0, oy = 0;
        other->GetMapPosition(&ox, &oy);
        const int64_t dx = cellX - (ox >> 4), dy = cellY - (oy >> 3);
        const int64_t distance = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
        // Distance is columns plus rows, not a straight line. Reaches of 2 and 3 give a limit of
        // 3, so 2 columns and 1 row apart overlaps, while 2 and 2 does not. Signed arithmetic
        // matters: reaches summing to 1 give -1, which no distance meets, where an unsigned limit
        // would wrap and match everything.
        if (distance <= selfReach + int64_t(ReadProperty(other, kReachProperty)) - 2) {
            *overlap = 1;
            break;
        }
    }
    return VX_OK;
}
