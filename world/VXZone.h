// Zones: the map the player is in. VXZone keeps the map-level data (identifier, folders, name,
// the identifiers of the players and non-player characters in it, the map itself);
// VXClientZone adds the camera, drawing, the streamed pieces and the walkability grid.
#pragma once

#include "core/VXPointerArray.h"
#include "core/VXString.h"
#include "world/VXClientZoneMap.h"
#include "world/VXSimulationObject.h"

#include <cstdint>
#include <functional>

class VXZone : public VXArea {
public:
    VXZone() = default;
    // Stops the zone's sound; the objects whose identifiers it lists are not its own.
    ~VXZone() override;

    uint32_t GetClassId() const override { return VX_CLASS_ZONE; }
    VXResult SetName(const VXChar* text) override;
    VXResult GetName(VXString* text) override;

    // Builds the zone folder and the zone-map picture path.
    virtual VXResult SetMapId(uint32_t id);
    virtual VXResult IsBlocked(int32_t, int32_t, int32_t, int32_t, uint32_t*) { return VX_OK; }
    virtual VXResult BuildPathGrid() { return VX_OK; }
    virtual VXResult GetCellAttribute(int32_t, int32_t, uint32_t*) { return VX_OK; }
    virtual VXResult FindPath(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t*, const VXPathPoint**,
                              uint32_t) {
        return VX_OK;
    }

    // The installation folder, ending in a backslash.
    VXResult SetBasePath(const VXChar* path);
    VXResult GetMapId(uint32_t* id) const;
    // Opens zone folder + "%05d.s08" and takes the map's size in pixels as the extent; on
    // failure the "open map faild" box has been shown (beforeTheBox run just before it) and the
    // error is returned.
    VXResult OpenMap(const std::function<void()>& beforeTheBox = nullptr);

    VXResult AddPlayerId(uint32_t id);
    VXResult AddNpcId(uint32_t id);
    VXResult RemovePlayerId(uint32_t id);
    VXResult RemoveNpcId(uint32_t id);
    VXResult GetPlayerCount(uint32_t* count) const;
    VXResult GetNpcCount(uint32_t* count) const;
    VXResult GetPlayerIdAt(uint32_t index, uint32_t* id) const;
    VXResult GetNpcIdAt(uint32_t index, uint32_t* id) const;

    const VXString& GetZoneFolder() const { return map_.GetZoneFolder(); }
    const VXString& GetMapPicturePath() const { return picturePath_; }

    void SetSoundHandle(uintptr_t handle) { soundHandle_ = handle; }

protected:
    uint32_t mapId_ = 0;
    VXPointerArray players_;
    VXPointerArray npcs_;
    VXString name_;
    VXString picturePath_;
    // The map resource, the piece streamer and the path finder with their grid.
    VXClientZoneMap map_;
};
