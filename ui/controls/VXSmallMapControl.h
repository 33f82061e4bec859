// The page control "SmallMap": the mini-map of the player's zone. A window of the zone's map
// picture centred on the player, markers for points of interest and other players, the
// player's own marker, the position as text, and a tip naming what lies under the pointer.
// Bound values: 0 zone, 1 map width, 2 map height, 3 player x, 4 player y (map pixels).
#pragma once

#include "ui/controls/VXAnimationControl.h"
#include "ui/VXUIHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr uint32_t VX_MAP_OWN_MARKER = 36001;
inline constexpr uint32_t VX_MAP_MARKER_SPECIAL = 36004; // kinds 2 and 6
inline constexpr uint32_t VX_MAP_MARKER_OTHER = 36005;
inline constexpr uint32_t VX_MAP_MARKER_PLAYER = 36006;
inline constexpr uint32_t VX_MAP_MARKER_SUB2 = 36007;
inline constexpr uint32_t VX_MAP_MARKER_SUB1 = 36008;
inline constexpr int32_t VX_MAP_MAX_SIZE = 99999999;
inline constexpr uint32_t VX_MAP_TEXT_COLOUR = 0xC8C8C8;

// One marker the last draw showed: the marker, its animation and the screen point of its centre.
struct VXSmallMapShown {
    VXZoneMarker marker;
    uint32_t animation = 0;
    int32_t x = 0, y = 0;
};

class VXSmallMapControl : public VXAnimationControl {
public:
    VXSmallMapControl();
    ~VXSmallMapControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_SMALL_MAP; }
    VXResult Draw() override;
    VXResult Unload() override;
    VXResult Offset(int32_t dx, int32_t dy) override;
    int HandleMessage(VXUserEvent* event) override;

    VXResult LoadZone(uint32_t zone);
    // The tip text for a pointer at (x, y) on the surface.
    std::u16string BuildTip(int32_t x, int32_t y);
    void SetSmallMapOffset(const VXPoint& offset) {
        positionOffsetX = offset.x;
        positionOffsetY = offset.y;
    }

    // Values used when nothing is bound.
    uint32_t zone = 0;
    int32_t mapWidth = 0, mapHeight = 0;
    int32_t playerX = 0, playerY = 0;
    // From the page; kept for the page's layout, not used in drawing.
    int32_t positionOffsetX = 0, positionOffsetY = 0;

    // Fields, in the order the system keeps them.
    uint32_t loadedZone = 0;
    std::unique_ptr<VXAnimPlayer> map;
    int32_t pictureWidth = 0, pictureHeight = 0;
    std::vector<VXZoneMarker> markers;
    std::unique_ptr<VXAnimPlayer> markerPlayers[6];
    int64_t scaleX = 0, scaleY = 0; // map pixels per picture pixel x 1024
    // The zone's markers and the other players the last draw showed (not the player's own).
    std::vector<VXSmallMapShown> shown;
    // The player's own marker as the last draw placed it (animation 0 when it was not drawn).
    VXSmallMapShown own;

private:
    bool ReadValues();
    // A map position in picture pixels; false without scales.
    bool ToPicture(int64_t mx, int64_t my, int64_t* px, int64_t* py) const;
    VXRect Window() const;
    // The screen point of a picture point, when it falls inside the control's rectangle (screen)
    // with the window of the picture it shows.
    static bool InFrame(const VXUIRect& screen, const VXRect& window, int64_t px, int64_t py, int32_t* x, int32_t* y);
    void DrawMarker(uint32_t animation, int32_t x, int32_t y);
    void Gather(std::vector<VXZoneMarker>* all);
};
