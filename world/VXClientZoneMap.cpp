/*
 * Keeps the view, the loaded piece range and the path grid of one zone map in step, working in map
 * pixels, 16 x 8 pixel cells and 512 x 256 pixel pieces. SetMapId comes before OpenMap, which
 * needs the folder it builds, and PrepareBuffers must have run before BuildPathGrid can succeed.
 * UpdateCamera moves the view, derives the piece range from it and flags the grid for rebuilding
 * when that range changes. BuildPathGrid then fills the finder's grid for the range, and
 * IsBlocked, FindPath and MarkArea work on that grid, turning map cells into grid cells by
 * subtracting the range's first cell.
 */
#include "world/VXClientZoneMap.h"

#include "platform/FileProblem.h"
#include "platform/Files.h"
#include "platform/Utf.h"
#include "platform/Window.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceMapZone.h"
#include "resources/VXSurfaceHolder.h"

#include <algorithm>
#include <new>

namespace {

constexpr int32_t kPieceW = 512, kPieceH = 256, kCellW = 16, kCellH = 8, kPieceCells = 32;
// What the view shows where no picture of the map is: black, the display's clear colour.
constexpr uint32_t kEmptyGround = 0x000000;

// The map file's companion, which holds the pieces' cell data: the same name ending ".s14".
std::u16string CellDataPath(const std::u16string& map) {
    // The last four characters are taken to be the extension: "00007.s08" becomes "00007.s14",
    // while a name shorter than four characters just gets the ending added.
    return (map.size() >= 4 ? map.substr(0, map.size() - 4) : map) + u".s14";
}

// "open map faild", then the file that stopped it and why: the map file itself, or its companion
// when the map file is there to be read.
std::u16string MapProblemText(const VXString& mapPath) {
    const std::u16string map(mapPath.GetBuffer() ? mapPath.GetBuffer() : u"");
    std::string file = platform::HostPath(map);
    // An empty reason means the file can be read, so the companion is looked at only when the map
    // file is not itself to blame.
    if (platform::WhyUnreadable(file).empty()) {
        const std::string companion = platform::HostPath(CellDataPath(map));
        if (!platform::WhyUnreadable(companion).empty())
            file = companion;
    }
    return u"open map faild\n" + platform::FromUtf8(platform::CannotRead("The map", file, "not a map file"));
}

} // namespace

VXClientZoneMap::VXClientZoneMap() = default;
// The streamer works with a plain pointer to the map that map_ owns, so its pieces are released
// here, while the map still exists; members are destroyed only after this body.
VXClientZoneMap::~VXClientZoneMap() { streamer_.ReleaseAll(); }

// Id 7 gives the base path followed by "resource\map\00007\". Only the folder changes here; the
// map itself is replaced by OpenMap.
void VXClientZoneMap::SetMapId(uint32_t id) {
    mapId_ = id;
    VXString leaf;
    leaf.Format(u"resource\\map\\%05d\\", id);
    zoneFolder_ = basePath_;
    zoneFolder_ += leaf;
    streamer_.SetZoneFolder(zoneFolder_.GetBuffer());
}

VXResult VXClientZoneMap::OpenMap(const std::function<void()>& beforeTheBox) {
    map_.reset();
    streamer_.SetMap(nullptr, 0);
    // The non-throwing new turns a failed allocation into a null pointer, so it can be reported as
    // a result code, without the message box.
    auto map = std::unique_ptr<VXResourceMapZone>(new (std::nothrow) VXResourceMapZone);
    if (!map)
        return VX_E_OUT_OF_MEMORY;
    VXString path = zoneFolder_;
    VXString leaf;
    leaf.Format(u"%05d.s08", mapId_);
    path += leaf;
    VXResult result = map->Init();
    if (result == VX_OK)
        result = map->LoadFile(path.GetBuffer());
    uint32_t kept = 0, cellsWide = 0, cellsHigh = 0;
    if (result == VX_OK) {
        map->GetZoneInfo(&kept, &cellsWide, &cellsHigh);
        // Pieces are keyed by 16-bit columns and rows.
        if (cellsWide == 0 || cellsHigh == 0)
            result = VX_E_DATA;
        // The products are taken in 64 bits so that huge counts cannot wrap past the test. The
        // widest map accepted is 65536 * 512 = 33554432 pixels, which also keeps the later
        // conversions to int32_t in range.
        if (uint64_t(cellsWide) * kCellW > uint64_t(0x10000) * kPieceW ||
            uint64_t(cellsHigh) * kCellH > uint64_t(0x10000) * kPieceH)
            result = VX_E_DATA;
    }
    if (result != VX_OK) {
        if (beforeTheBox)
            beforeTheBox();
        platform::ShowMessageBox(nullptr, u"open map faild", MapProblemText(path));
        return result;
    }
    // From here the map is owned by map_, and the streamer gets a borrowed pointer to it, so the
    // two must be changed together.
    map_ = std::move(map);
    mapWidth_ = int32_t(cellsWide * kCellW);
    mapHeight_ = int32_t(cellsHigh * kCellH);
    streamer_.SetMap(map_.get(), uint32_t(mapHeight_), CellDataPath(path.GetBuffer()).c_str());
    return VX_OK;
}

VXResult VXClientZoneMap::PrepareBuffers() {
    VXResult result = streamer_.Init();
    if (result != VX_OK)
        return result;
    // An empty range cannot be expressed, since the last column and row are inclusive: all zeros
    // means the single piece (0, 0).
    firstColumn_ = firstRow_ = lastColumn_ = lastRow_ = 0;
    // A cell size of 1 makes the finder take cell coordinates as they are, so callers convert
    // pixels to cells before searching.
    result = finder_.Setup(kGridCells, kGridCells, 1, 1);
    if (result != VX_OK)
        return result;
    try {
        staticGrid_.assign(size_t(kGridCells) * kGridCells, 0);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    rebuild_ = true;
    return VX_OK;
}

void VXClientZoneMap::SetViewSize(int32_t width, int32_t height) {
    viewWidth_ = std::max(0, width);
    viewHeight_ = std::max(0, height);
    DeriveView();
}

// Takes top before left and, unlike CenterViewOn, does not hold the view inside the map.
void VXClientZoneMap::SetViewOrigin(int32_t top, int32_t left) {
    top_ = top;
    left_ = left;
    DeriveView();
}

// Must run after each change of origin or size, as the other edges and the centre are stored, not
// computed on reading. Right and bottom are exclusive: left 600 and width 800 give right 1400 and
// centre (800 + 1200) / 2 = 1000.
void VXClientZoneMap::DeriveView() {
    right_ = left_ + viewWidth_;
    bottom_ = top_ + viewHeight_;
    centreX_ = (viewWidth_ + 2 * left_) / 2;
    centreY_ = (viewHeight_ + 2 * top_) / 2;
}

void VXClientZoneMap::CenterViewOn(int32_t x, int32_t y) {
    const int64_t w = viewWidth_, h = viewHeight_;
    int64_t left = int64_t(x) - w / 2;
    // With a view 600 high and y = 1000, top is 1000 - 37 - 300 = 663, so the point sits 37 pixels
    // below the view's centre at 963. Near the map's edges the clamp wins and the point moves off
    // that place.
    int64_t top = int64_t(y) - h / 16 - h / 2;
    // A map narrower than the view makes the upper bound negative; raising it to 0 keeps the
    // clamp's bounds in order and pins the view to the left edge.
    left = std::clamp<int64_t>(left, 0, std::max<int64_t>(0, mapWidth_ - w));
    top = std::clamp<int64_t>(top, 0, std::max<int64_t>(0, mapHeight_ - h));
    left_ = int32_t(left);
    top_ = int32_t(top);
    DeriveView();
}

bool VXClientZoneMap::UpdateCamera(int32_t x, int32_t y) {
    CenterViewOn(x, y);
    if (mapWidth_ <= 0 || mapHeight_ <= 0)
        return false;
    // Shifts by 9 and 8 divide by the piece size of 512 and 256. The last pixel is used, so a map
    // exactly 1024 wide ends at column 1, not 2.
    const int32_t lastPieceColumn = (mapWidth_ - 1) >> 9, lastPieceRow = (mapHeight_ - 1) >> 8;
    // The range reaches one piece beyond the view on each side, so pieces are requested before
    // they scroll in. A view from 600 to 1400 wants columns (600 - 512) >> 9 = 0 to (1400 + 512)
    // >> 9 = 3.
    int32_t firstColumn = std::max(0, (left_ - kPieceW) >> 9);
    int32_t firstRow = std::max(0, (top_ - kPieceH) >> 8);
    int32_t lastColumn = std::min((right_ + kPieceW) >> 9, lastPieceColumn);
    int32_t lastRow = std::min((bottom_ + kPieceH) >> 8, lastPieceRow);
    // The grid holds six pieces each way.
    lastColumn = std::min(lastColumn, firstColumn + int32_t(kMaxPieces) - 1);
    // Without this cap a large view would ask for more than the 192 x 192 cells the finder was set
    // up with, and BuildPathGrid's SetSize would refuse it.
    lastRow = std::min(lastRow, firstRow + int32_t(kMaxPieces) - 1);
    // Stopping here while the range stands still avoids repeating the requests on every call and
    // leaves the stored static grid valid.
    if (firstColumn == firstColumn_ && firstRow == firstRow_ && lastColumn == lastColumn_ && lastRow == lastRow_)
        return false;
    rebuild_ = true;
    for (int32_t c = firstColumn; c <= lastColumn; ++c)
        for (int32_t r = firstRow; r <= lastRow; ++r) streamer_.GetMapImage(uint32_t(c), uint32_t(r), nullptr, 0);
    for (int32_t c = firstColumn; c <= lastColumn; ++c)
        for (int32_t r = firstRow; r <= lastRow; ++r) streamer_.GetMapMass(uint32_t(c), uint32_t(r), nullptr, 0);
    firstColumn_ = firstColumn;
    firstRow_ = firstRow;
    lastColumn_ = lastColumn;
    lastRow_ = lastRow;
    return true;
}

void VXClientZoneMap::GetPieceRange(int32_t* firstColumn, int32_t* firstRow, int32_t* lastColumn,
                                    int32_t* lastRow) const {
    *firstColumn = firstColumn_;
    *firstRow = firstRow_;
    *lastColumn = lastColumn_;
    *lastRow = lastRow_;
}

// The last piece is inclusive, hence the + 1: columns 0 to 3 span pixels 0 to 2048. The rectangle
// covers whole pieces, so it can reach past the map's edge.
void VXClientZoneMap::GetLoadedMapRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const {
    *left = firstColumn_ * kPieceW;
    *top = firstRow_ * kPieceH;
    *right = (lastColumn_ + 1) * kPieceW;
    *bottom = (lastRow_ + 1) * kPieceH;
}

void VXClientZoneMap::DrawMap(VXSurfaceHolder* backBuffer) {
    if (!backBuffer || right_ <= left_ || bottom_ <= top_)
        return;
    // The back buffer still holds the last frame: whatever no picture covers is drawn as empty
    // ground, or a piece that cannot be read (and the view past the map's edge) would show what
    // stood there before, smeared by every performer that walks over it.
    auto clear = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { // map pixels
        // Clips the map rectangle to the view and shifts it to back buffer coordinates; a
        // rectangle wholly outside the view comes out empty or inverted and is dropped.
        VXRect r;
        r.left = std::max(x0, left_) - left_;
        r.top = std::max(y0, top_) - top_;
        r.right = std::min(x1, right_) - left_;
        r.bottom = std::min(y1, bottom_) - top_;
        if (r.right > r.left && r.bottom > r.top)
            backBuffer->FillRect(&r, kEmptyGround, 0, 0);
    };
    if (mapWidth_ <= 0 || mapHeight_ <= 0) {
        clear(left_, top_, right_, bottom_);
        return;
    }
    clear(mapWidth_, top_, right_, bottom_);
    // Stops at the map's right edge because the strip beyond it was already filled by the call
    // above.
    clear(left_, mapHeight_, std::min(right_, mapWidth_), bottom_);
    // The right edge is exclusive, so one is taken off first: a view ending at 1024 needs column 1
    // but not column 2.
    const int32_t lastColumn = std::min((right_ - 1) >> 9, (mapWidth_ - 1) >> 9);
    const int32_t lastRow = std::min((bottom_ - 1) >> 8, (mapHeight_ - 1) >> 8);
    for (int32_t c = std::max(0, left_ >> 9); c <= lastColumn; ++c)
        for (int32_t r = std::max(0, top_ >> 8); r <= lastRow; ++r) {
            const int32_t px = c * kPieceW, py = r * kPieceH;
            // The piece as far as the map goes.
            const int32_t pieceRight = std::min(px + kPieceW, mapWidth_), pieceBottom = std::min(py + kPieceH, mapHeight_);
            VXRect source;
            // The source rectangle is in the piece's own pixels. With the view at 600, column 1
            // starts at 512, so its first 88 pixels are skipped and the copy lands at buffer x =
            // 0.
            source.left = std::max(0, left_ - px);
            source.top = std::max(0, top_ - py);
            source.right = std::min(kPieceW, right_ - px);
            source.bottom = std::min(kPieceH, bottom_ - py);
            if (source.right <= source.left || source.bottom <= source.top)
                continue;
            VXSurfaceHolder* picture = nullptr;
            // The last argument is 1 here, unlike the requests in UpdateCamera that do not wait.
            if (streamer_.GetMapImage(uint32_t(c), uint32_t(r), &picture, 1) != VX_OK || !picture ||
                !picture->GetSurface()) {
                clear(px, py, pieceRight, pieceBottom);
                continue;
            }
            // A picture smaller than a piece draws as far as it goes; the rest is empty ground.
            if (picture->GetWidth() < pieceRight - px || picture->GetHeight() < pieceBottom - py)
                clear(px, py, pieceRight, pieceBottom);
            // The copy must not read beyond the picture, and after this cut nothing may be left of
            // it in view, so the rectangle is tested again.
            source.right = std::min(source.right, picture->GetWidth());
            source.bottom = std::min(source.bottom, picture->GetHeight());
            if (source.right <= source.left || source.bottom <= source.top)
                continue;
            backBuffer->BltFast(std::max(0, px - left_), std::max(0, py - top_), picture, &source, 0, nullptr);
        }
}

// The piece comes from the high part of the coordinate and the cell from the rest: x = 600 is
// column 1, cell (600 & 511) >> 4 = 5. On failure the attribute stays 0xFFFF, whose low bit is
// set, so IsBlocked can ignore the result and still count the cell as blocked.
VXResult VXClientZoneMap::GetCellAttribute(int32_t x, int32_t y, uint32_t* attribute) {
    *attribute = 0xFFFF;
    if (!map_ || x < 0 || y < 0 || x >= mapWidth_ || y >= mapHeight_)
        return VX_E_NOT_FOUND;
    VXResourceMapMass* mass = nullptr;
    if (streamer_.GetMapMass(uint32_t(x >> 9), uint32_t(y >> 8), &mass, 1) != VX_OK || !mass)
        return VX_E_NOT_FOUND;
    *attribute = uint16_t(mass->GetCell(uint16_t((x & 511) >> 4), uint16_t((y & 255) >> 3)));
    return VX_OK;
}

// Inside the grid the answer includes performers and areas marked since the last build; outside it
// only the map's own attribute counts. The exception is compared by cell, so any pixel in the same
// 16 x 8 cell as (exceptX, exceptY) is treated as the own cell.
VXResult VXClientZoneMap::IsBlocked(int32_t x, int32_t y, int32_t exceptX, int32_t exceptY, uint32_t* blocked) {
    *blocked = 0;
    const int32_t cx = (x >> 4) - firstColumn_ * kPieceCells, cy = (y >> 3) - firstRow_ * kPieceCells;
    const bool own = (x >> 4) == (exceptX >> 4) && (y >> 3) == (exceptY >> 3);
    uint8_t* grid = nullptr;
    if (!own && cx >= 0 && cy >= 0 && uint32_t(cx) < finder_.GetWidth() && uint32_t(cy) < finder_.GetHeight() &&
        finder_.GetGrid(&grid) == VX_OK) {
        *blocked = grid[size_t(cy) * finder_.GetWidth() + cx] == 1 ? 1 : 0;
        return VX_OK;
    }
    // The own cell reads the map only, so a performer is not stopped by its own mark.
    uint32_t attribute = 0;
    GetCellAttribute(x, y, &attribute);
    *blocked = attribute & 1;
    return VX_OK;
}

VXResult VXClientZoneMap::IsPointCovered(int32_t x, int32_t y, uint32_t* inside) {
    *inside = 0;
    if (!map_ || x < 0 || y < 0 || x >= mapWidth_ || y >= mapHeight_)
        return VX_E_NOT_FOUND;
    VXResourceMapMass* mass = nullptr;
    if (streamer_.GetMapMass(uint32_t(x >> 9), uint32_t(y >> 8), &mass, 1) != VX_OK || !mass)
        return VX_E_NOT_FOUND;
    const int64_t px = x, py = y;
    for (uint32_t i = 0; i < mass->GetCoveringCount(); ++i) {
        uint32_t start = 0, size = 0, limit = 0;
        if (mass->GetCovering(i, &start, &size, &limit) != VX_OK)
            break;
        // Both words pack a horizontal value above a vertical one, in cells of the whole map.
        // Start 0x000A0014 with size 0x00020003 is column 10, row 20, covering x from 160 to 208
        // inclusive and y from 160 up to but not including 192. The limit is a further row that y
        // must stay above on the screen.
        const int64_t column = start >> 16, row = start & 0xFFFF;
        const int64_t columns = size >> 16, rows = size & 0xFFFF;
        if (px >= column * kCellW && px <= (columns + 1 + column) * kCellW && py >= row * kCellH &&
            py < (row + rows) * kCellH + kCellH && py < int64_t(limit) * kCellH) {
            *inside = 1;
            break;
        }
    }
    return VX_OK;
}

VXResult VXClientZoneMap::BuildPathGrid(const std::vector<VXMapPoint>& performers) {
    // Rows are packed to the current width, not to 192: columns 0 to 3 give rows of 128 cells. A
    // saved grid therefore fits only the range it was built for.
    const uint32_t width = uint32_t(lastColumn_ - firstColumn_ + 1) * kPieceCells;
    const uint32_t height = uint32_t(lastRow_ - firstRow_ + 1) * kPieceCells;
    VXResult result = finder_.SetSize(width, height);
    if (result != VX_OK)
        return result;
    uint8_t* grid = nullptr;
    // The saved grid is empty until PrepareBuffers has run, and copying without this test would
    // run past its end.
    if ((result = finder_.GetGrid(&grid)) != VX_OK || staticGrid_.size() < size_t(width) * height)
        return result != VX_OK ? result : VX_E_RANGE;
    if (rebuild_) {
        rebuild_ = false;
        // One cell data fetch a piece; cells past the map's edge or without data are blocked.
        for (int32_t c = firstColumn_; c <= lastColumn_; ++c)
            for (int32_t r = firstRow_; r <= lastRow_; ++r) {
                VXResourceMapMass* mass = nullptr;
                if (streamer_.GetMapMass(uint32_t(c), uint32_t(r), &mass, 1) != VX_OK)
                    mass = nullptr;
                for (int32_t y = 0; y < kPieceCells; ++y)
                    for (int32_t x = 0; x < kPieceCells; ++x) {
                        const int32_t mapCellX = c * kPieceCells + x, mapCellY = r * kPieceCells + y;
                        uint8_t value = 1;
                        if (mass && mapCellX * kCellW < mapWidth_ && mapCellY * kCellH < mapHeight_)
                            value = (uint16_t(mass->GetCell(uint16_t(x), uint16_t(y))) & 1) ? 1 : 0;
                        const size_t gx = size_t(c - firstColumn_) * kPieceCells + x;
                        const size_t gy = size_t(r - firstRow_) * kPieceCells + y;
                        grid[gy * width + gx] = value;
                    }
            }
        // Saved before the performers are marked, so the next call starts from bare terrain and
        // their old positions do not stay blocked.
        std::copy(grid, grid + size_t(width) * height, staticGrid_.begin());
    } else {
        std::copy(staticGrid_.begin(), staticGrid_.begin() + size_t(width) * height, grid);
    }
    for (const VXMapPoint& p : performers) {
        const int32_t cx = (p.x >> 4) - firstColumn_ * kPieceCells, cy = (p.y >> 3) - firstRow_ * kPieceCells;
        if (cx >= 0 && cy >= 0 && uint32_t(cx) < width && uint32_t(cy) < height)
            grid[size_t(cy) * width + cx] = 1;
    }
    return VX_OK;
}

// The points returned are grid cells, so a caller must add the first column and row times 32 to
// get map cells. They lie in the finder's slot 0 and are lost at the next search. A blocked
// target, or one in the starting cell, is not found, so a goal under a performer's mark has to be
// opened first, which MarkArea can do.
VXResult VXClientZoneMap::FindPath(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint32_t* count,
                                   const VXPathPoint** points, uint32_t limit) {
    const int32_t originX = firstColumn_ * kPieceCells, originY = firstRow_ * kPieceCells;
    const int32_t fx = fromX >> 4, fy = fromY >> 3, tx = toX >> 4, ty = toY >> 3;
    if (fx < originX || tx < originX || fy < originY || ty < originY)
        return VX_E_NOT_FOUND;
    if (finder_.Search(0, fx - originX, fy - originY, tx - originX, ty - originY, limit) != VXPathFindingAStar::kFound)
        return VX_E_NOT_FOUND;
    return finder_.GetPath(0, count, points);
}

// Marks a diamond of cells whose horizontal plus vertical distance is below the radius: 1 gives
// one cell, 2 gives five. The centre is a map cell, not a pixel. Clearing also opens cells that
// the terrain blocks, and the marks last only until the next BuildPathGrid, which overwrites the
// grid.
void VXClientZoneMap::MarkArea(int32_t cellX, int32_t cellY, int32_t radius, uint32_t clear) {
    uint8_t* grid = nullptr;
    if (radius < 1 || finder_.GetGrid(&grid) != VX_OK)
        return;
    const int64_t w = finder_.GetWidth(), h = finder_.GetHeight();
    const int64_t cx = int64_t(cellX) - int64_t(firstColumn_) * kPieceCells;
    const int64_t cy = int64_t(cellY) - int64_t(firstRow_) * kPieceCells;
    // Only the grid is walked, whatever the radius.
    for (int64_t y = std::max<int64_t>(0, cy - radius + 1); y <= std::min<int64_t>(h - 1, cy + radius - 1); ++y)
        for (int64_t x = std::max<int64_t>(0, cx - radius + 1); x <= std::min<int64_t>(w - 1, cx + radius - 1); ++x)
            if ((x > cx ? x - cx : cx - x) + (y > cy ? y - cy : cy - y) < radius)
                grid[y * w + x] = clear ? 0 : 1;
}
