#include "world/VXPathFindingAStar.h"

#include <algorithm>
#include <cstdlib>
#include <new>

int32_t VXDirectionOf(int32_t dx, int32_t dy) {
    static const int32_t kTable[3][3] = {
        // dx = -1, 0, 1
        {VX_DIR_UP_LEFT, VX_DIR_UP, VX_DIR_UP_RIGHT},       // dy = -1
        {VX_DIR_LEFT, VX_DIR_NONE, VX_DIR_RIGHT},           // dy = 0
        {VX_DIR_DOWN_LEFT, VX_DIR_DOWN, VX_DIR_DOWN_RIGHT}, // dy = 1
    };
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
        return VX_DIR_NONE;
    return kTable[dy + 1][dx + 1];
}

VXResult VXPathFindingAStar::Setup(uint32_t width, uint32_t height, uint32_t walkerCount, uint32_t cellSize) {
    allocWidth_ = width;
    allocHeight_ = height;
    walkerCount_ = walkerCount;
    cellSize_ = cellSize;
    return Init();
}

VXResult VXPathFindingAStar::Init() {
    allocated_ = false;
    const uint64_t cells = uint64_t(allocWidth_) * allocHeight_;
    const uint64_t bordered = uint64_t(allocWidth_ + 2ull) * (allocHeight_ + 2ull);
    // A grid past what one heap can number is refused rather than wrapped.
    if (cells > 0x3FFFFFFFull || walkerCount_ == 0xFFFFFFFFu)
        return VX_E_OUT_OF_MEMORY;
    try {
        grid_.assign(cells, 0);
        heap_.assign(cells + 2, HeapEntry{});
        which_.assign(bordered, kUntouched);
        cells_.assign(cells, CellState{});
        slots_.assign(size_t(walkerCount_) + 1, Slot{});
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    width_ = allocWidth_;
    height_ = allocHeight_;
    allocated_ = true;
    return VX_OK;
}

VXResult VXPathFindingAStar::SetSize(uint32_t width, uint32_t height) {
    if (width > allocWidth_ || height > allocHeight_)
        return VX_E_RANGE;
    width_ = width;
    height_ = height;
    return VX_OK;
}

VXResult VXPathFindingAStar::GetGrid(uint8_t** grid) {
    if (!allocated_ || grid_.empty())
        return VX_E_BAD_ARG;
    *grid = grid_.data();
    return VX_OK;
}

VXResult VXPathFindingAStar::GetPath(uint32_t slot, uint32_t* count, const VXPathPoint** points) const {
    if (slot >= slots_.size())
        return VX_E_RANGE;
    const Slot& s = slots_[slot];
    *count = static_cast<uint32_t>(s.compressed.size());
    *points = s.compressed.empty() ? nullptr : s.compressed.data();
    return VX_OK;
}

// Both sifts carry the moving item in hand and write it once where it stops; items land where
// swapping it step by step would leave them, so ties go the same way.
void VXPathFindingAStar::SiftUp(uint32_t m) {
    const HeapEntry moving = heap_[m];
    while (m != 1) {
        const HeapEntry above = heap_[m / 2];
        if (moving.f > above.f)
            break;
        Place(m, above);
        m /= 2;
    }
    Place(m, moving);
}

// Step by step, the moving item goes below the smaller child (the right one on ties) while it is
// not smaller than that child. The children on that path only grow, so the same place is found
// by lifting the whole path to a leaf and then bringing the moving item back up past the
// children larger than it; the item taken from the end of the heap mostly belongs near the
// bottom, so this saves a comparison on each level.
void VXPathFindingAStar::SiftDown() {
    const HeapEntry moving = heap_[1];
    const uint32_t count = heapCount_;
    uint32_t v = 1;
    while (2 * v + 1 <= count) {
        const uint32_t child = 2 * v + (heap_[2 * v].f >= heap_[2 * v + 1].f ? 1u : 0u);
        Place(v, heap_[child]);
        v = child;
    }
    if (2 * v == count) {
        Place(v, heap_[2 * v]);
        v *= 2;
    }
    while (v != 1) {
        const HeapEntry above = heap_[v / 2];
        if (above.f <= moving.f)
            break;
        Place(v, above);
        v /= 2;
    }
    Place(v, moving);
}

int VXPathFindingAStar::Search(uint32_t slotIndex, int32_t sx, int32_t sy, int32_t tx, int32_t ty, uint32_t limit) {
    if (!allocated_ || slotIndex >= slots_.size())
        return kNotFound;
    // Coordinates are unsigned: a negative one is far outside the grid, and dividing it as a
    // signed number would round it into cell 0.
    uint32_t cells[4] = {uint32_t(sx), uint32_t(sy), uint32_t(tx), uint32_t(ty)};
    if (cellSize_ > 1)
        for (uint32_t& c : cells) c /= cellSize_;
    if (cells[0] >= width_ || cells[2] >= width_ || cells[1] >= height_ || cells[3] >= height_)
        return kNotFound;
    sx = int32_t(cells[0]);
    sy = int32_t(cells[1]);
    tx = int32_t(cells[2]);
    ty = int32_t(cells[3]);
    const int32_t w = int32_t(width_), h = int32_t(height_);
    if (sx == tx && sy == ty)
        return kNotFound;
    if (Blocked(tx, ty))
        return kNotFound;

    Slot& slot = slots_[slotIndex];
    slot.path.clear();
    slot.compressed.clear();
    // which_ has a closed border one cell wide around the grid and blocked cells start out
    // closed, so one test turns away cells off the grid, blocked cells and closed cells.
    const ptrdiff_t stride = ptrdiff_t(w) + 2;
    std::fill(which_.begin(), which_.begin() + stride, uint8_t(kClosed));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* walk = grid_.data() + size_t(y) * size_t(w);
        uint8_t* row = which_.data() + size_t(y + 1) * size_t(stride);
        row[0] = kClosed;
        std::transform(walk, walk + w, row + 1,
                       [](uint8_t v) { return v == 1 ? uint8_t(kClosed) : uint8_t(kUntouched); });
        row[w + 1] = kClosed;
    }
    std::fill(which_.begin() + size_t(h + 1) * size_t(stride), which_.begin() + size_t(h + 2) * size_t(stride),
              uint8_t(kClosed));
    auto border = [stride](int32_t x, int32_t y) { return ptrdiff_t(y + 1) * stride + (x + 1); };

    // The eight neighbours in the order they are tried (row above first, left to right), which
    // fixes the item numbers and so the order of ties.
    static constexpr int32_t kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int32_t kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    ptrdiff_t borderStep[8], gridStep[8];
    for (int k = 0; k < 8; ++k) {
        borderStep[k] = kDy[k] * stride + kDx[k];
        gridStep[k] = ptrdiff_t(kDy[k]) * w + kDx[k];
    }

    const uint32_t startCell = uint32_t(Cell(sx, sy));
    cells_[startCell].g = 0;
    heapCount_ = 1;
    Place(1, HeapEntry{0, startCell});
    uint32_t highestG = 0;
    const uint64_t firstLimit = limit;
    const uint64_t reopenLimit = 3ull * limit;
    uint8_t* const which = which_.data();
    const uint8_t* const grid = grid_.data();
    CellState* const state = cells_.data();
    const ptrdiff_t targetBorder = border(tx, ty);

    for (;;) {
        const uint32_t parentCell = heap_[1].cell;
        const int32_t px = int32_t(parentCell % uint32_t(w)), py = int32_t(parentCell / uint32_t(w));
        const ptrdiff_t parentBorder = border(px, py);
        which[parentBorder] = kClosed;
        Place(1, heap_[heapCount_]);
        --heapCount_;
        SiftDown();

        // The step that carries on the parent's own step costs no turn; the start cell has no
        // step of its own, so no step out of it is a turn.
        const bool atStart = px == sx && py == sy;
        const CellState& parent = state[parentCell];
        const int32_t stepX = px - parent.parentX, stepY = py - parent.parentY;
        const uint32_t parentG = parent.g;

#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const ptrdiff_t at = parentBorder + borderStep[k];
            const uint8_t seen = which[at];
            if (seen == kClosed)
                continue;
            const int32_t dx = kDx[k], dy = kDy[k];
            const bool diagonal = dx != 0 && dy != 0;
            if (diagonal && (grid[ptrdiff_t(parentCell) + dx] == 1 || grid[ptrdiff_t(parentCell) + ptrdiff_t(dy) * w] == 1))
                continue;
            uint32_t cost = diagonal ? 14 : 10;
            if (!atStart && !(dx == stepX && dy == stepY))
                cost += 20;
            const uint32_t newG = parentG + cost;
            const uint32_t cell = uint32_t(ptrdiff_t(parentCell) + gridStep[k]);
            CellState& c = state[cell];
            if (seen != kOpen) {
                c.parentX = px;
                c.parentY = py;
                c.g = newG;
                if (newG > highestG) {
                    highestG = newG;
                    if (highestG / 10 > firstLimit)
                        return kNotFound;
                }
                const uint32_t x = uint32_t(px + dx), y = uint32_t(py + dy);
                heap_[++heapCount_] = HeapEntry{newG + Heuristic(x, y, tx, ty), cell};
                SiftUp(heapCount_);
                which[at] = kOpen;
            } else if (newG < c.g) {
                c.parentX = px;
                c.parentY = py;
                c.g = newG;
                if (newG > highestG) {
                    highestG = newG;
                    if (highestG / 10 > reopenLimit)
                        return kNotFound;
                }
                const uint32_t x = uint32_t(px + dx), y = uint32_t(py + dy);
                heap_[c.heapPos].f = newG + Heuristic(x, y, tx, ty);
                SiftUp(c.heapPos);
            }
        }
        if (which[targetBorder] == kOpen)
            return Finish(slot, sx, sy, tx, ty);
        if (heapCount_ == 0)
            return kNotFound;
    }
}

int VXPathFindingAStar::Finish(Slot& slot, int32_t sx, int32_t sy, int32_t tx, int32_t ty) {
    const int32_t w = int32_t(width_), h = int32_t(height_);
    int32_t x = tx, y = ty;
    slot.path.push_back({x, y, VX_DIR_NONE});
    while (x != sx || y != sy) {
        const size_t cell = Cell(x, y);
        const int32_t nx = cells_[cell].parentX, ny = cells_[cell].parentY;
        // Every cell is walked at most once; more steps than cells means the parents loop.
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || slot.path.size() > size_t(width_) * height_) {
            slot.path.clear();
            return kNotFound;
        }
        x = nx;
        y = ny;
        slot.path.push_back({x, y, VX_DIR_NONE});
    }
    std::reverse(slot.path.begin(), slot.path.end());

    const size_t n = slot.path.size() - 1; // steps
    if (n == 0) {
        slot.compressed.push_back({sx, sy, VX_DIR_NONE});
        return kFound;
    }
    auto stepDir = [&](size_t i) {
        return VXDirectionOf(slot.path[i + 1].x - slot.path[i].x, slot.path[i + 1].y - slot.path[i].y);
    };
    slot.compressed.push_back({sx, sy, stepDir(0)});
    for (size_t i = 1; i <= n; ++i) {
        const int32_t previous = stepDir(i - 1);
        if (i == n || stepDir(i) != previous)
            slot.compressed.push_back({slot.path[i].x, slot.path[i].y, previous});
    }
    return kFound;
}
