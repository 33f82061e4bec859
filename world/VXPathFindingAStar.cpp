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
    const uint64_t padded = uint64_t(allocWidth_ + 1ull) * (allocHeight_ + 1ull);
    // A grid past what one heap can number is refused rather than wrapped.
    if (cells > 0x3FFFFFFFull || walkerCount_ == 0xFFFFFFFFu)
        return VX_E_OUT_OF_MEMORY;
    try {
        grid_.assign(cells, 0);
        heap_.assign(cells + 2, HeapEntry{});
        heapPos_.assign(cells + 2, 0);
        itemOf_.assign(cells, 0);
        which_.assign(padded, kUntouched);
        openX_.assign(cells + 2, 0);
        openY_.assign(cells + 2, 0);
        parentX_.assign(padded, 0);
        parentY_.assign(padded, 0);
        h_.assign(cells + 2, 0);
        g_.assign(padded, 0);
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

// Both sifts carry the moving item in hand and write it once where it stops; the comparisons
// are those of swapping it step by step, so ties go the same way.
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

void VXPathFindingAStar::SiftDown() {
    const HeapEntry moving = heap_[1];
    const uint32_t f = moving.f;
    uint32_t v = 1;
    for (;;) {
        uint32_t u = v;
        if (2 * v + 1 <= heapCount_) {
            uint32_t chosen = f;
            const uint32_t left = heap_[2 * v].f;
            if (chosen >= left) {
                u = 2 * v;
                chosen = left;
            }
            if (chosen >= heap_[2 * v + 1].f)
                u = 2 * v + 1;
        } else if (2 * v <= heapCount_) {
            if (f >= heap_[2 * v].f)
                u = 2 * v;
        }
        if (u == v)
            break;
        Place(v, heap_[u]);
        v = u;
    }
    Place(v, moving);
}

int VXPathFindingAStar::Search(uint32_t slotIndex, int32_t sx, int32_t sy, int32_t tx, int32_t ty, uint32_t limit) {
    if (!allocated_ || slotIndex >= slots_.size())
        return kNotFound;
    if (cellSize_ > 1) {
        sx /= int32_t(cellSize_);
        sy /= int32_t(cellSize_);
        tx /= int32_t(cellSize_);
        ty /= int32_t(cellSize_);
    }
    const int32_t w = int32_t(width_), h = int32_t(height_);
    if (sx < 0 || sy < 0 || tx < 0 || ty < 0 || sx >= w || tx >= w || sy >= h || ty >= h)
        return kNotFound;
    if (sx == tx && sy == ty)
        return kNotFound;
    if (Blocked(tx, ty))
        return kNotFound;

    Slot& slot = slots_[slotIndex];
    slot.path.clear();
    slot.compressed.clear();
    // Blocked cells start out closed, so one test turns away both kinds of neighbour.
    std::transform(grid_.begin(), grid_.begin() + size_t(width_) * height_, which_.begin(),
                   [](uint8_t walk) { return walk == 1 ? uint8_t(kClosed) : uint8_t(kUntouched); });
    g_[Cell(sx, sy)] = 0;
    heapCount_ = 1;
    openX_[1] = sx;
    openY_[1] = sy;
    Place(1, HeapEntry{0, 1});
    uint32_t items = 0;
    uint32_t highestG = 0;
    const uint64_t firstLimit = limit;
    const uint64_t reopenLimit = 3ull * limit;

    for (;;) {
        const uint32_t top = heap_[1].item;
        const int32_t px = openX_[top], py = openY_[top];
        const size_t parentCell = Cell(px, py);
        which_[parentCell] = kClosed;
        Place(1, heap_[heapCount_]);
        --heapCount_;
        SiftDown();

        // The start cell has no step of its own, so no step out of it is a turn.
        const bool atStart = px == sx && py == sy;
        const int32_t gx = parentX_[parentCell], gy = parentY_[parentCell];
        const uint32_t parentG = g_[parentCell];

        for (int32_t y = py - 1; y <= py + 1; ++y) {
            for (int32_t x = px - 1; x <= px + 1; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h)
                    continue;
                const size_t cell = Cell(x, y);
                if (which_[cell] == kClosed)
                    continue;
                const bool diagonal = x != px && y != py;
                if (diagonal && (Blocked(x, py) || Blocked(px, y)))
                    continue;
                uint32_t cost = diagonal ? 14 : 10;
                if (!atStart && !(gx + x == 2 * px && gy + y == 2 * py))
                    cost += 20;
                const uint32_t newG = parentG + cost;
                if (which_[cell] != kOpen) {
                    const uint32_t item = ++items;
                    openX_[item] = x;
                    openY_[item] = y;
                    parentX_[cell] = px;
                    parentY_[cell] = py;
                    g_[cell] = newG;
                    if (newG > highestG) {
                        highestG = newG;
                        if (highestG / 10 > firstLimit)
                            return kNotFound;
                    }
                    h_[item] = uint32_t(std::abs(x - tx) + std::abs(y - ty)) * 10;
                    itemOf_[cell] = item;
                    heap_[++heapCount_] = HeapEntry{newG + h_[item], item};
                    SiftUp(heapCount_);
                    which_[cell] = kOpen;
                } else if (newG < g_[cell]) {
                    parentX_[cell] = px;
                    parentY_[cell] = py;
                    g_[cell] = newG;
                    if (newG > highestG) {
                        highestG = newG;
                        if (highestG / 10 > reopenLimit)
                            return kNotFound;
                    }
                    const uint32_t item = itemOf_[cell];
                    heap_[heapPos_[item]].f = newG + h_[item];
                    SiftUp(heapPos_[item]);
                }
            }
        }
        if (which_[Cell(tx, ty)] == kOpen)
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
        const int32_t nx = parentX_[cell], ny = parentY_[cell];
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
