// The zone as the client shows and walks it: back buffer, camera following the local actor,
// the loaded pieces around the view, the walkability grid and the zone's properties.
#pragma once

#include "world/VXZone.h"

#include <cstdint>

class VXClientZone : public VXZone {
public:
    // Fields of the zone's property block, in the order VXZonePropertyField numbers them.
    static constexpr uint32_t kPropertyCount = 10;

    uint32_t GetClassId() const override { return VX_CLASS_CLIENT_ZONE; }
    // The block holds a snapshot taken at this call. A write through it is kept by
    // CommitFieldWrite when it changed only the view top and left (the view moves there until
    // the camera moves it again); any other field is derived, so such a write is refused.
    VXResult GetFieldOffset(uint32_t propertyId, uint32_t** location, uint32_t* wordsLeft) override;
    VXResult CommitFieldWrite(uint32_t propertyId) override;
    VXResult Step() override;
    VXResult Update() override;

    VXResult IsBlocked(int32_t x, int32_t y, int32_t exceptX, int32_t exceptY, uint32_t* blocked) override;
    // The grid over the loaded pieces, with the cells of the players and non-player
    // characters in the zone blocked (a state of 7 does not block).
    VXResult BuildPathGrid() override;
    VXResult GetCellAttribute(int32_t x, int32_t y, uint32_t* attribute) override;
    VXResult FindPath(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint32_t performerId,
                      uint32_t* count, const VXPathPoint** points, uint32_t limit) override;
    virtual VXResult MarkArea(int32_t cellX, int32_t cellY, int32_t radius, uint32_t clear);

    void SetBackBuffer(VXSurfaceHolder* surface) { surface_ = surface; }
    void GetBackBuffer(VXSurfaceHolder** surface) const { *surface = surface_; }
    void SetViewSize(int32_t width, int32_t height) { map_.SetViewSize(width, height); }
    void GetViewSize(int32_t* width, int32_t* height) const;
    void SetViewOrigin(int32_t top, int32_t left) { map_.SetViewOrigin(top, left); }
    void GetViewOrigin(int32_t* left, int32_t* top) const;
    void SetFollowedObjectId(uint32_t id) { followedId_ = id; }
    uint32_t GetFollowedObjectId() const { return followedId_; }
    void SetObjectManager(VXSimulationObjectManager* manager) { objects_ = manager; }

    void CenterViewOn(int32_t x, int32_t y) { map_.CenterViewOn(x, y); }
    // Centres the view on the followed object and asks for the pieces around it. The manager's
    // error when the object is not there (the view stays).
    VXResult UpdateCamera();
    void GetLoadedMapRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const {
        map_.GetLoadedMapRect(left, top, right, bottom);
    }
    VXResult PrepareBuffers() { return map_.PrepareBuffers(); }
    VXResult IsPointCovered(int32_t x, int32_t y, uint32_t* inside) {
        return map_.IsPointCovered(x, y, inside);
    }
    // Whether another player or non-player character stands so near the point that the two
    // would overlap: within the sum of both reaches less 2, in cells.
    VXResult TestOverlap(int32_t x, int32_t y, uint32_t selfId, uint32_t* overlap);

    VXClientZoneMap& GetMap() { return map_; }

private:
    VXResult Lookup(uint32_t id, VXSimulationObject** object) const;
    // The zone's own values of the property block.
    void ReadProperties(uint32_t* values) const;

    uint32_t followedId_ = 0;
    VXSimulationObjectManager* objects_ = nullptr;
    uint32_t properties_[kPropertyCount] = {};
};
