// The page control "ZoneMap": the small picture of one zone with the local player's marker,
// markers for other players (parameter table 10) and party members (table 11), and while the
// pen hovers over it a tip naming who is near the pen and the zone coordinates under it. The
// picture is "resource\zonemap\%05d.s01" and its scale comes from "%05d.inf" beside it.
// Bound values: 0 the player's zone, 1 and 2 the player's position (zone units).
#pragma once

#include "ui/controls/VXAnimationControl.h"
#include "ui/controls/VXTipBox.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

inline constexpr uint32_t VX_ZONE_MAP_OTHER_MARKER = 36005;
inline constexpr uint32_t VX_ZONE_MAP_PARTY_MARKER = 36006;
inline constexpr uint32_t VX_ZONE_MAP_OTHER_TABLE = 10;
inline constexpr uint32_t VX_ZONE_MAP_PARTY_TABLE = 11;
inline constexpr uint32_t VX_ZONE_MAP_TIP_WIDTH = 120;
// An information file is a handful of short lines; anything past this is not read.
inline constexpr size_t VX_ZONE_MAP_INFO_MAX_BYTES = 64 * 1024;

// The values an information file gives; a key it lacks leaves its value as it was.
struct VXZoneMapInfo {
    int32_t zoneWidth = 0, zoneHeight = 0;
    int32_t xOffset = 0, yOffset = 0;
    int32_t smallWidth = 0, smallHeight = 0;
};

// Reads the bytes of an information file over `info`: UTF-16 LE after a byte-order mark, else
// one byte a character; lines of at most 127 characters (the rest of a longer line is not
// read), a line counting when it holds "=", keys without regard to case. The number of keys set.
int VXReadZoneMapInfo(const uint8_t* data, size_t size, VXZoneMapInfo* info);

class VXZoneMapControl : public VXAnimationControl {
public:
    VXZoneMapControl();
    ~VXZoneMapControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_ZONE_MAP; }
    VXResult Draw() override;
    VXResult Unload() override;
    // The zone code as text: a new non-zero code loads that zone's picture and information.
    VXResult SetText(const VXChar* text) override;
    int HandleMessage(VXUserEvent* event) override;
    VXResult Offset(int32_t dx, int32_t dy) override;

    // The local player's marker animation; the marker is made again at the next draw.
    void SetMarkerAnimation(uint32_t id);
    void LoadZoneInfo();
    // The tip text for a pen at (x, y) on the surface; empty when the picture has no size.
    std::u16string BuildTip(int32_t x, int32_t y);

    // Fields, in the order the system keeps them.
    uint32_t zoneCode = 1;
    VXZoneMapInfo info;
    int32_t boundZone = 0, boundX = 0, boundY = 0;
    uint32_t markerAnimation = 0;
    std::unique_ptr<VXAnimPlayer> playerMarker, partyMarker, otherMarker;
    std::unique_ptr<VXTipBox> hoverTip;
    int32_t hoverX = 0, hoverY = 0;
    // The page's data source; the tables shown are 10 and 11 whatever it says.
    uint32_t dataSource = 0;

private:
    // The marker player of an animation, made when missing or not loaded; null while the last
    // attempt failed (tried again after SetText or SetMarkerAnimation).
    VXAnimPlayer* Marker(std::unique_ptr<VXAnimPlayer>& slot, uint32_t animation, uint8_t failBit);
    // Draws a marker centred on a zone position.
    void DrawMarker(VXAnimPlayer* marker, int64_t x, int64_t y, const VXUIRect& screen);
    uint8_t failedMarkers_ = 0;
    // The zone whose files were last looked for: a missing picture is not looked for every frame.
    uint32_t triedZone_ = 0;
};
