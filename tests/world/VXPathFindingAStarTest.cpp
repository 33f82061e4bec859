/*
 * Checks the path finder against two slower searches written here and against small hand-made
 * grids. A grid is built, Load sizes the finder and copies the cells into its buffer, Search fills
 * a path slot, and the test reads the full or the compressed path from that slot. StepAllowed
 * holds the move rules that both reference searches and the path check share, so a change to the
 * finder's moves has to be made there too. Cheapest proves reachability and a lower bound on cost,
 * while SlowSearch must give exactly the same cells, ties included.
 */
#include "world/VXPathFindingAStar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Grids are written as rows of '.' (free) and '#' (blocked).
struct Grid {
    int w = 0, h = 0;
    std::vector<uint8_t> cells;
    // Cells are stored row by row, and there is no bounds check here: StepAllowed tests the range
    // before it asks.
    bool Blocked(int x, int y) const { return cells[size_t(y) * w + x] == 1; }
};

// The first row sets the width, so there must be at least one row and all rows must be equally
// long, or the cells shift against their coordinates.
Grid Parse(const std::vector<std::string>& rows) {
    Grid g;
    g.h = int(rows.size());
    g.w = int(rows[0].size());
    for (const std::string& r : rows)
        for (char c : r) g.cells.push_back(c == '#' ? 1 : 0);
    return g;
}

// The size is set before the copy because the cells go in row by row with no gap at the width g.w.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void Load(VXPathFindingAStar& finder, const Grid& g) {
    ASSERT_EQ(finder.SetSize(g.w, g.h), VX_OK);
    uint8_t* grid = nullptr;
    ASSERT_EQ(finder.GetGrid(&grid), VX_OK);
    std::copy(g.cells.begin(), g.cells.end(), grid);
}

// Only the cell stepped onto is tested for being blocked, not the one stepped from, so a search
// may walk out of a blocked start.
bool StepAllowed(const Grid& g, int x, int y, int nx, int ny) {
    if (nx < 0 || ny < 0 || nx >= g.w || ny >= g.h || g.Blocked(nx, ny))
        return false;
    if (std::abs(nx - x) > 1 || std::abs(ny - y) > 1 || (nx == x && ny == y))
        return false;
    // A diagonal step needs both cells beside it free: going from (0, 0) to (1, 1) requires (1, 0)
    // and (0, 1). Both are inside the grid because each takes its coordinates from two cells that
    // are.
    if (nx != x && ny != y && (g.Blocked(nx, y) || g.Blocked(x, ny)))
        return false;
    return true;
}

// Plain uniform-cost search over the same moves (10 straight, 14 diagonal, no turn cost):
// the cheapest cost of any path, or -1 when the target cannot be reached.
int Cheapest(const Grid& g, int sx, int sy, int tx, int ty) {
    // -1 marks a cell not reached yet, and it is also what the function returns if the target
    // still has it at the end.
    std::vector<int> dist(size_t(g.w) * g.h, -1);
    using Item = std::pair<int, int>; // cost, cell
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    dist[size_t(sy) * g.w + sx] = 0;
    queue.push({0, sy * g.w + sx});
    while (!queue.empty()) {
        auto [d, c] = queue.top();
        queue.pop();
        // A cell whose cost falls is pushed again and its old entry stays in the queue. Such an
        // entry no longer matches dist and is dropped here.
        if (d != dist[c])
            continue;
        int x = c % g.w, y = c / g.w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!StepAllowed(g, x, y, x + dx, y + dy))
                    continue;
                int n = (y + dy) * g.w + x + dx;
                int nd = d + (dx && dy ? 14 : 10);
                if (dist[n] < 0 || nd < dist[n]) {
                    dist[n] = nd;
                    queue.push({nd, n});
                }
            }
    }
    return dist[size_t(ty) * g.w + tx];
}

// A turn is a step whose direction differs from the step before it, so a path of fewer than three
// points has none.
int Turns(const std::vector<VXPathPoint>& path) {
    int turns = 0;
    for (size_t i = 2; i < path.size(); ++i)
        if (path[i].x - path[i - 1].x != path[i - 1].x - path[i - 2].x ||
            path[i].y - path[i - 1].y != path[i - 1].y - path[i - 2].y)
            ++turns;
    return turns;
}

// Checks a found path cell by cell and its compressed form against the full one; returns its cost.
int CheckPath(const VXPathFindingAStar& finder, const Grid& g, int sx, int sy, int tx, int ty) {
    const std::vector<VXPathPoint>& path = finder.GetFullPath(0);
    EXPECT_GE(path.size(), 2u);
    // A failed EXPECT does not stop the function, so a short path has to leave here before front
    // and back are used.
    if (path.size() < 2)
        return -1;
    EXPECT_EQ(path.front().x, sx);
    EXPECT_EQ(path.front().y, sy);
    EXPECT_EQ(path.back().x, tx);
    EXPECT_EQ(path.back().y, ty);
    // Turn costs are left out, so that the sum can be compared with the result of Cheapest.
    int cost = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        EXPECT_TRUE(StepAllowed(g, path[i - 1].x, path[i - 1].y, path[i].x, path[i].y))
            << "step " << i << " to " << path[i].x << "," << path[i].y;
        cost += path[i].x != path[i - 1].x && path[i].y != path[i - 1].y ? 14 : 10;
    }
    // Expanding the compressed runs gives the full path back.
    uint32_t count = 0;
    const VXPathPoint* points = nullptr;
    EXPECT_EQ(finder.GetPath(0, &count, &points), VX_OK);
    std::vector<VXPathPoint> expanded{{points[0].x, points[0].y, 0}};
    for (uint32_t i = 1; i < count; ++i) {
        // A compressed point carries the direction of the run that ends at it. The first point
        // ends no run and repeats the direction of the first one, which is checked below.
        const int dir = points[i].direction;
        // Directions 0 to 3 are up, down, left and right, and 4 to 7 are the diagonals: 3 steps by
        // (1, 0) and 7 by (1, 1).
        static const int kDx[] = {0, 0, -1, 1, 1, -1, -1, 1}, kDy[] = {-1, 1, 0, 0, -1, 1, -1, 1};
        EXPECT_GE(dir, 0);
        if (i == 1) {
            EXPECT_EQ(points[0].direction, dir);
        }
        while (expanded.back().x != points[i].x || expanded.back().y != points[i].y) {
            expanded.push_back({expanded.back().x + kDx[dir], expanded.back().y + kDy[dir], 0});
            // A wrong direction would step past the point and never meet it. Stopping one cell
            // beyond the full length ends the loop and makes the size check below fail.
            if (expanded.size() > path.size())
                break;
        }
    }
    EXPECT_EQ(expanded.size(), path.size());
    for (size_t i = 0; i < std::min(expanded.size(), path.size()); ++i) {
        EXPECT_EQ(expanded[i].x, path[i].x);
        EXPECT_EQ(expanded[i].y, path[i].y);
    }
    return cost;
}

// The finder's own rules done the slow way: a heap of cell indexes sifted by F with the same
// tie rules, and a cost that falls found by scanning the heap. Cells whose cost fell are
// counted, so a test can show it exercised them. Empty when there is no path.
std::vector<std::pair<int, int>> SlowSearch(const Grid& g, int sx, int sy, int tx, int ty, int* lowered) {
    const int n = g.w * g.h, start = sy * g.w + sx, target = ty * g.w + tx;
    std::vector<uint32_t> gCost(n), f(n);
    std::vector<int> parent(n, -1), state(n, 0); // 0 untouched, 1 open, 2 closed
    // Slot 0 is a dummy that makes the heap start at 1, so the children of m are 2m and 2m + 1 and
    // its parent is m / 2.
    std::vector<int> heap = {-1, start};
    // Equal F also moves up, so among equal cells the one changed last comes out first. With < in
    // place of <= the ties would fall differently and the paths would no longer match the
    // finder's.
    auto up = [&](size_t m) {
        for (; m > 1 && f[heap[m]] <= f[heap[m / 2]]; m /= 2) std::swap(heap[m], heap[m / 2]);
    };
    while (heap.size() > 1) {
        const int p = heap[1];
        state[p] = 2;
        heap[1] = heap.back();
        heap.pop_back();
        // The right child is compared with the winner of the first test, so of two equal children
        // the right one moves up. This is part of the tie rule too.
        for (size_t u = 1, count = heap.size() - 1;;) {
            const size_t v = u;
            if (2 * v <= count && f[heap[u]] >= f[heap[2 * v]])
                u = 2 * v;
            if (2 * v + 1 <= count && f[heap[u]] >= f[heap[2 * v + 1]])
                u = 2 * v + 1;
            if (u == v)
                break;
            std::swap(heap[u], heap[v]);
        }
        const int px = p % g.w, py = p / g.w;
        // Neighbours are opened row by row from the top and left to right. The order decides which
        // of two equal cells was changed last, so it affects the path found.
        for (int y = py - 1; y <= py + 1; ++y) {
            for (int x = px - 1; x <= px + 1; ++x) {
                if (!StepAllowed(g, px, py, x, y) || state[y * g.w + x] == 2)
                    continue;
                const int c = y * g.w + x, gp = parent[p];
                // The step goes straight on when the current cell is the midpoint of its parent
                // and the next cell: 1 + 3 = 2 * 2 for x = 1, 2, 3. The start has parent -1 and is
                // tested first, so its first step costs no turn.
                const bool straightOn = p == start || (gp % g.w + x == 2 * px && gp / g.w + y == 2 * py);
                // A turn costs 20, as much as two straight steps.
                const uint32_t cost = gCost[p] + (x != px && y != py ? 14 : 10) + (straightOn ? 0 : 20);
                if (state[c] == 0) {
                    state[c] = 1;
                    heap.push_back(c);
                } else if (cost < gCost[c]) {
                    ++*lowered;
                } else {
                    continue;
                }
                parent[c] = p;
                gCost[c] = cost;
                // The estimate counts steps along both axes, so it gives 20 for a diagonal
                // neighbour that costs 14. Together with the turn cost this means that the path
                // need not be the cheapest one.
                f[c] = cost + uint32_t(std::abs(x - tx) + std::abs(y - ty)) * 10;
                // The position is searched for afresh each time, so it cannot go stale. The search
                // skips the dummy, and since F has only fallen or the cell is new at the end,
                // moving up is enough.
                up(std::find(heap.begin() + 1, heap.end(), c) - heap.begin());
            }
        }
        // The search ends as soon as the target has been opened, without waiting for it to be
        // popped, so its parent is the first cell that reached it.
        if (state[target] == 1) {
            std::vector<std::pair<int, int>> path;
            for (int c = target; c != -1; c = parent[c]) path.push_back({c % g.w, c / g.w});
            return {path.rbegin(), path.rend()};
        }
    }
    return {};
}

class AStarTest : public ::testing::Test {
protected:
    // Allocates 64 x 64 cells at one unit a cell, so coordinates are cell indexes. No test grid
    // may be larger: the random sizes below reach 64 and no more.
    void SetUp() override { ASSERT_EQ(finder.Setup(64, 64, 1, 1), VX_OK); }
    VXPathFindingAStar finder;
};

} // namespace

TEST_F(AStarTest, RandomGridsAgreeWithAPlainSearch) {
    // The seed is fixed and the raw generator output is used without a distribution, so every run
    // sees the same grids.
    std::mt19937 random(7);
    int found = 0, unreachable = 0;
    for (int round = 0; round < 400; ++round) {
        Grid g;
        // Widths run from 2 to 21, heights from 1 to 20, and 0 to 44 percent of the cells are
        // blocked. Single-row grids are included.
        g.w = 2 + int(random() % 20);
        g.h = 1 + int(random() % 20);
        const int density = int(random() % 45);
        for (int i = 0; i < g.w * g.h; ++i) g.cells.push_back(int(random() % 100) < density ? 1 : 0);
        Load(finder, g);
        const int sx = int(random() % g.w), sy = int(random() % g.h);
        const int tx = int(random() % g.w), ty = int(random() % g.h);
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The finder refuses a start equal to the target and a blocked target, which Cheapest does
        // not treat as special in the first case, so both are set to -1 here.
        const int cheapest = (sx == tx && sy == ty) || g.Blocked(tx, ty) ? -1 : Cheapest(g, sx, sy, tx, ty);
        const int result = finder.Search(0, sx, sy, tx, ty, VXPathFindingAStar::kNoLimit);
        // A limit whose triple does not fit 32 bits must still act as a large limit.
        EXPECT_EQ(finder.Search(0, sx, sy, tx, ty, 0x55555556u), result);
        ASSERT_EQ(result, cheapest >= 0 ? VXPathFindingAStar::kFound : VXPathFindingAStar::kNotFound);
        if (result == VXPathFindingAStar::kFound) {
            // The cost may be above the cheapest because the finder also weighs turns, but a lower
            // one would mean an illegal step.
            EXPECT_GE(CheckPath(finder, g, sx, sy, tx, ty), cheapest);
            ++found;
        } else {
            ++unreachable;
        }
    }
    // These counts make sure that the random grids produced enough of both outcomes for the
    // comparison to mean something.
    EXPECT_GT(found, 100);
    EXPECT_GT(unreachable, 20);
}

TEST_F(AStarTest, LoweredCostsKeepTheHeapInOrder) {
    // On open grids with few blocks the turn cost makes many open cells' G fall after they
    // were opened. A heap that lost track of where such a cell sits pops cells in another
    // order and ends on another path, one the check against the plain search still accepts.
    std::mt19937 random(11);
    int lowered = 0;
    for (int round = 0; round < 200; ++round) {
        Grid g;
        g.w = 8 + int(random() % 57);
        g.h = 8 + int(random() % 57);
        const int density = int(random() % 25);
        for (int i = 0; i < g.w * g.h; ++i) g.cells.push_back(int(random() % 100) < density ? 1 : 0);
        const int sx = int(random() % g.w), sy = int(random() % g.h);
        const int tx = int(random() % g.w), ty = int(random() % g.h);
        if ((sx == tx && sy == ty) || g.Blocked(tx, ty))
            continue;
        Load(finder, g);
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::vector<std::pair<int, int>> expected = SlowSearch(g, sx, sy, tx, ty, &lowered);
        const int result = finder.Search(0, sx, sy, tx, ty, VXPathFindingAStar::kNoLimit);
        ASSERT_EQ(result, expected.empty() ? VXPathFindingAStar::kNotFound : VXPathFindingAStar::kFound);
        std::vector<std::pair<int, int>> path;
        if (result == VXPathFindingAStar::kFound)
            for (const VXPathPoint& p : finder.GetFullPath(0)) path.push_back({p.x, p.y});
        ASSERT_EQ(path, expected);
    }
    // Shows that the grids really exercised falling costs; without such cells the comparison would
    // say nothing about the heap positions.
    EXPECT_GT(lowered, 1000);
}

TEST_F(AStarTest, EdgeCases) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int sx, sy, tx, ty;
        uint32_t limit;
        int result;
        std::vector<VXPathPoint> compressed; // checked when not empty
    };
    const uint32_t none = VXPathFindingAStar::kNoLimit;
    // Result 1 is a path and 2 is none. The limit counts steps: five steps pass with a limit of 5
    // and fail with 4. Where no compressed path is listed, only the result is checked.
    const Case cases[] = {
        {"blocked target", {"..#"}, 0, 0, 2, 0, none, 2, {}},
        {"start is target", {"..."}, 1, 0, 1, 0, none, 2, {}},
        {"target outside", {"..."}, 0, 0, 3, 0, none, 2, {}},
        {"negative start", {"..."}, -1, 0, 2, 0, none, 2, {}},
        {"straight line compresses to two", {"...."}, 0, 0, 2, 0, none, 1, {{0, 0, 3}, {2, 0, 3}}},
        {"corner between blocks is never cut", {".#", "#."}, 0, 0, 1, 1, none, 2, {}},
        {"walled off", {".#.", ".#.", ".#."}, 0, 0, 2, 2, none, 2, {}},
        {"diagonal step", {"..", ".."}, 0, 0, 1, 1, none, 1, {{0, 0, 7}, {1, 1, 7}}},
        {"fewer turns win", {"....", "##.#", "...."}, 0, 0, 3, 2, none, 1, {}},
        {"exact limit", {"......"}, 0, 0, 5, 0, 5, 1, {{0, 0, 3}, {5, 0, 3}}},
        {"limit one short", {"......"}, 0, 0, 5, 0, 4, 2, {}},
        {"limit 0", {".."}, 0, 0, 1, 0, 0, 2, {}},
        {"limit 1 for one step", {".."}, 0, 0, 1, 0, 1, 1, {{0, 0, 3}, {1, 0, 3}}},
        {"blocked start still walks out", {"#.."}, 0, 0, 2, 0, none, 1, {{0, 0, 3}, {2, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = Parse(c.rows);
        Load(finder, g);
        ASSERT_EQ(finder.Search(0, c.sx, c.sy, c.tx, c.ty, c.limit), c.result);
        if (c.result != 1 || c.compressed.empty())
            continue;
        uint32_t count = 0;
        const VXPathPoint* points = nullptr;
        ASSERT_EQ(finder.GetPath(0, &count, &points), VX_OK);
        ASSERT_EQ(count, c.compressed.size());
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(points[i].x, c.compressed[i].x) << i;
            EXPECT_EQ(points[i].y, c.compressed[i].y) << i;
            EXPECT_EQ(points[i].direction, c.compressed[i].direction) << i;
        }
    }
}

TEST_F(AStarTest, EqualLengthsPreferFewerTurns) {
    // Both ways round the pillar take 4 straight steps; the zigzag through the middle gap
    // turns three times and loses to a path with a single turn.
    Grid g = Parse({
        ".....",
        ".#.#.",
        ".....",
    });
    // Every diagonal on this grid would touch a pillar at (1, 1) or (3, 1), so a shortest route is
    // four steps across and two down.
    Load(finder, g);
    ASSERT_EQ(finder.Search(0, 0, 0, 4, 2, VXPathFindingAStar::kNoLimit), 1);
    EXPECT_LE(Turns(finder.GetFullPath(0)), 2);
    CheckPath(finder, g, 0, 0, 4, 2);
}

TEST_F(AStarTest, ASearchDoesNotDependOnTheOneBefore) {
    Grid g = Parse({"......", "......", "......"});
    Load(finder, g);
    ASSERT_EQ(finder.Search(0, 0, 2, 5, 2, VXPathFindingAStar::kNoLimit), 1);
    ASSERT_EQ(finder.Search(0, 2, 0, 2, 2, VXPathFindingAStar::kNoLimit), 1);
    // This has to be a copy: GetFullPath returns a reference to slot 0, which the next two
    // searches fill again.
    std::vector<VXPathPoint> first = finder.GetFullPath(0);
    // Runs an unrelated search the other way, so that costs, parents or closed marks left over
    // from it would disturb the repeated search below.
    ASSERT_EQ(finder.Search(0, 5, 0, 0, 0, VXPathFindingAStar::kNoLimit), 1);
    ASSERT_EQ(finder.Search(0, 2, 0, 2, 2, VXPathFindingAStar::kNoLimit), 1);
    const std::vector<VXPathPoint>& again = finder.GetFullPath(0);
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].y, again[i].y);
    }
}

TEST_F(AStarTest, SizeStaysWithinTheAllocation) {
    EXPECT_EQ(finder.SetSize(32, 16), VX_OK);
    EXPECT_EQ(finder.SetSize(65, 16), VX_E_RANGE);
    EXPECT_EQ(finder.SetSize(16, 65), VX_E_RANGE);
    // The two refused sizes must leave the last accepted one, 32 x 16, in place.
    EXPECT_EQ(finder.GetWidth(), 32u);
    EXPECT_EQ(finder.GetHeight(), 16u);
    // Cells in column width are never visited: a one-piece-wide grid cannot reach beyond.
    Grid g = Parse({"..", ".."});
    Load(finder, g);
    // The buffer still has room for 64 x 64 cells, but the target x = 2 is outside the width of 2
    // and has to be refused.
    EXPECT_EQ(finder.Search(0, 0, 0, 2, 0, VXPathFindingAStar::kNoLimit), 2);
    EXPECT_EQ(finder.Search(2, 0, 0, 1, 0, VXPathFindingAStar::kNoLimit), 2); // no such slot

    // Before Setup there is no grid to hand out, and a search simply finds no path.
    VXPathFindingAStar empty;
    uint8_t* grid = nullptr;
    EXPECT_EQ(empty.GetGrid(&grid), VX_E_BAD_ARG);
    EXPECT_EQ(empty.Search(0, 0, 0, 1, 0, VXPathFindingAStar::kNoLimit), 2);
}

TEST_F(AStarTest, CellSizeDividesCoordinates) {
    VXPathFindingAStar scaled;
    ASSERT_EQ(scaled.Setup(8, 8, 0, 16), VX_OK);
    // With 16 units a cell, 5 / 16 is cell 0 and 40 / 16 is cell 2, so the path runs from (0, 0)
    // to (2, 0). Paths are given in cells and not in the units passed in. No grid is loaded, so
    // the cells are free after Setup.
    ASSERT_EQ(scaled.Search(0, 5, 5, 40, 5, VXPathFindingAStar::kNoLimit), 1);
    uint32_t count = 0;
    const VXPathPoint* points = nullptr;
    ASSERT_EQ(scaled.GetPath(0, &count, &points), VX_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(points[1].x, 2);
    EXPECT_EQ(points[1].y, 0);

    // A negative coordinate is far outside the grid, not rounded into its first cell.
    VXPathFindingAStar halves;
    // In C++ -1 / 2 is 0, so a negative coordinate has to be rejected before it is divided. With a
    // cell size of 2, -1 would otherwise pass as cell 0, while -2 would become -1.
    ASSERT_EQ(halves.Setup(8, 8, 0, 2), VX_OK);
    struct Case {
        int sx, sy, tx, ty;
        int result;
    };
    const Case cases[] = {
        {0, 0, 6, 0, 1}, {-1, 0, 6, 0, 2}, {0, -1, 6, 0, 2}, {6, 0, -1, 0, 2}, {6, 0, 0, -1, 2}, {-2, -2, 6, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.tx << "," << c.ty);
        EXPECT_EQ(halves.Search(0, c.sx, c.sy, c.tx, c.ty, VXPathFindingAStar::kNoLimit), c.result);
    }
}
