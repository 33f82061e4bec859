// A* path finder over a byte grid (1 blocked, anything else free) with eight neighbours, no
// corner cutting, a turn penalty and a search limit. The arrays are allocated once for the
// largest grid and reused; the width and height in use may be lowered with SetSize.
#pragma once

#include "core/VXObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Direction codes of paths, facing and animations.
inline constexpr int32_t VX_DIR_NONE = -1;
inline constexpr int32_t VX_DIR_UP = 0;
inline constexpr int32_t VX_DIR_DOWN = 1;
inline constexpr int32_t VX_DIR_LEFT = 2;
inline constexpr int32_t VX_DIR_RIGHT = 3;
inline constexpr int32_t VX_DIR_UP_RIGHT = 4;
inline constexpr int32_t VX_DIR_DOWN_LEFT = 5;
inline constexpr int32_t VX_DIR_UP_LEFT = 6;
inline constexpr int32_t VX_DIR_DOWN_RIGHT = 7;

// The direction of a step of (dx, dy), each -1, 0 or 1; VX_DIR_NONE for no step.
int32_t VXDirectionOf(int32_t dx, int32_t dy);

// One point of a compressed path: the last cell of a run and the run's direction.
struct VXPathPoint {
    int32_t x;
    int32_t y;
    int32_t direction;
};

class VXPathFindingAStar : public VXObject {
public:
    static constexpr int kFound = 1;
    static constexpr int kNotFound = 2;
    // A limit that never ends a search.
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

    VXPathFindingAStar() = default;
    ~VXPathFindingAStar() override = default;
    uint32_t GetClassId() const override { return 0; }

    // Stores the four values and allocates (Init).
    VXResult Setup(uint32_t width, uint32_t height, uint32_t walkerCount, uint32_t cellSize);
    VXResult Init() override;
    // The width and height in use, without reallocating. VX_E_RANGE (and nothing changed)
    // when either exceeds the allocated size.
    VXResult SetSize(uint32_t width, uint32_t height);
    // The walkability grid, width in use x height in use bytes row after row; VX_E_BAD_ARG
    // before Init.
    VXResult GetGrid(uint8_t** grid);
    // kFound or kNotFound. Coordinates are cells (after division by the cell size).
    int Search(uint32_t slot, int32_t startX, int32_t startY, int32_t targetX, int32_t targetY, uint32_t limit);
    // The compressed path of the slot's last search; valid until the next search on that slot.
    VXResult GetPath(uint32_t slot, uint32_t* count, const VXPathPoint** points) const;
    // The full path (start first) of the slot's last search.
    const std::vector<VXPathPoint>& GetFullPath(uint32_t slot) const { return slots_[slot].path; }

    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    uint32_t GetAllocatedWidth() const { return allocWidth_; }
    uint32_t GetAllocatedHeight() const { return allocHeight_; }

private:
    enum : uint8_t { kUntouched = 0, kClosed = 1, kOpen = 2 };

    // F sits beside the cell so the sifts compare without a look-up.
    struct HeapEntry {
        uint32_t f = 0;
        uint32_t cell = 0;
    };

    // What a search knows of one cell, together so that opening a cell touches one place.
    struct CellState {
        uint32_t g = 0;
        uint32_t heapPos = 0; // its position in heap_ while open
        int32_t parentX = 0, parentY = 0;
    };

    struct Slot {
        std::vector<VXPathPoint> path;       // direction unused
        std::vector<VXPathPoint> compressed;
    };

    bool Blocked(int32_t x, int32_t y) const { return grid_[size_t(y) * width_ + x] == 1; }
    size_t Cell(int32_t x, int32_t y) const { return size_t(y) * width_ + x; }
    // The estimate of the cost left: ten a straight step, diagonals counted as two.
    static uint32_t Heuristic(uint32_t x, uint32_t y, int32_t tx, int32_t ty) {
        return uint32_t(std::abs(int32_t(x) - tx) + std::abs(int32_t(y) - ty)) * 10;
    }
    void SiftUp(uint32_t position);
    void SiftDown();
    // Every heap move goes through here, so a cell whose cost falls is found without a scan.
    void Place(uint32_t position, HeapEntry entry) {
        heap_[position] = entry;
        cells_[entry.cell].heapPos = position;
    }
    int Finish(Slot& slot, int32_t sx, int32_t sy, int32_t tx, int32_t ty);

    uint32_t allocWidth_ = 0, allocHeight_ = 0;
    uint32_t width_ = 0, height_ = 0;
    uint32_t cellSize_ = 1;
    uint32_t walkerCount_ = 0;
    bool allocated_ = false;

    std::vector<uint8_t> grid_;
    std::vector<HeapEntry> heap_;    // 1-based
    uint32_t heapCount_ = 0;
    std::vector<uint8_t> which_;     // by cell of the grid with a one-cell border
    std::vector<CellState> cells_;   // by cell
    std::vector<Slot> slots_;
};
