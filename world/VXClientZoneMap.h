// The map side of the client zone: the zone's map resource and size, the camera over it, the
// range of pieces loaded around the view, the piece streamer, and the walkability grid of
// that range with its path finder. The zone object (identifier lists, followed object) owns
// one and hands it the map positions of the performers that block cells.
#pragma once

#include "core/VXString.h"
#include "world/VXPathFindingAStar.h"
#include "world/VXSimulationMapResourceManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VXResourceMapZone;
class VXSurfaceHolder;

struct VXMapPoint {
    int32_t x;
    int32_t y;
};

class VXClientZoneMap {
public:
    static constexpr uint32_t kGridCells = 192;   // six pieces each way
    static constexpr uint32_t kMaxPieces = 6;

    VXClientZoneMap();
    ~VXClientZoneMap();

    // The installation folder, ending in a backslash.
    void SetBasePath(const VXChar* path) { basePath_ = path; }
    // Builds the zone folder and hands it to the streamer.
    void SetMapId(uint32_t id);
    // Opens zone folder + "%05d.s08" (with its ".s14"); on failure shows "open map faild" with
    // the file that stopped it and why, and returns the error. 0 cells, or more pieces than
    // 16-bit keys can name, count as a bad map (0x10006). beforeTheBox runs once the map has
    // failed, before the box waits on the player.
    VXResult OpenMap(const std::function<void()>& beforeTheBox = nullptr);
    // Streamer, path finder (192 x 192, one walker) and the static grid copy.
    VXResult PrepareBuffers();

    void SetViewSize(int32_t width, int32_t height);
    void SetViewOrigin(int32_t top, int32_t left);
    // Left and top stay in [0, max(0, map - view)]; the point is held h / 16 below the centre.
    void CenterViewOn(int32_t x, int32_t y);
    // Centres on the followed object's position and, when the wanted piece range changed, asks
    // the streamer for every piece of it without waiting. True when the range changed.
    bool UpdateCamera(int32_t x, int32_t y);
    // Serves one queued piece request.
    VXResult StepStreamer() { return streamer_.ProcessRequest(); }
    // Copies the visible parts of the loaded pieces onto the back buffer at (0, 0); what no
    // picture covers (a piece that cannot be read, the view past the map) is empty ground.
    void DrawMap(VXSurfaceHolder* backBuffer);

    VXResult GetCellAttribute(int32_t x, int32_t y, uint32_t* attribute);
    VXResult IsBlocked(int32_t x, int32_t y, int32_t exceptX, int32_t exceptY, uint32_t* blocked);
    VXResult IsPointCovered(int32_t x, int32_t y, uint32_t* inside);

    // The grid over the loaded pieces; the map is read only when the range changed (one cell
    // data fetch a piece). The performers' map positions are then marked blocked.
    VXResult BuildPathGrid(const std::vector<VXMapPoint>& performers);
    VXResult FindPath(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint32_t* count,
                      const VXPathPoint** points, uint32_t limit);
    void MarkArea(int32_t cellX, int32_t cellY, int32_t radius, uint32_t clear);

    int32_t GetMapWidth() const { return mapWidth_; }
    int32_t GetMapHeight() const { return mapHeight_; }
    int32_t GetViewLeft() const { return left_; }
    int32_t GetViewTop() const { return top_; }
    int32_t GetViewRight() const { return right_; }
    int32_t GetViewBottom() const { return bottom_; }
    int32_t GetViewCentreX() const { return centreX_; }
    int32_t GetViewCentreY() const { return centreY_; }
    void GetPieceRange(int32_t* firstColumn, int32_t* firstRow, int32_t* lastColumn, int32_t* lastRow) const;
    void GetLoadedMapRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    const VXString& GetZoneFolder() const { return zoneFolder_; }
    VXSimulationMapResourceManager& GetStreamer() { return streamer_; }
    VXPathFindingAStar& GetPathFinder() { return finder_; }
    const VXResourceMapZone* GetMap() const { return map_.get(); }

private:
    void DeriveView();

    VXString basePath_;
    VXString zoneFolder_;
    uint32_t mapId_ = 0;
    std::unique_ptr<VXResourceMapZone> map_;
    int32_t mapWidth_ = 0, mapHeight_ = 0;
    int32_t viewWidth_ = 0, viewHeight_ = 0;
    int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0, centreX_ = 0, centreY_ = 0;
    int32_t firstColumn_ = 0, firstRow_ = 0, lastColumn_ = 0, lastRow_ = 0;
    VXSimulationMapResourceManager streamer_;
    VXPathFindingAStar finder_;
    bool rebuild_ = true;
    std::vector<uint8_t> staticGrid_;
};
