// The zone's path finder against a plain textbook A* written here from the same rules: a binary
// heap with the same sift rules, a linear scan of the heap for a cell whose cost fell, every
// list cleared for each search, the same step costs, turn penalty, heuristic and goal test.
// The paths are compared first: the heuristic overestimates diagonals, so a different tie
// order could find a costlier path and the timing would compare different work.
#include "bench/common/BenchRatio.h"
#include "world/VXPathFindingAStar.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSize = 192;

struct Grid {
    std::string name;
    std::vector<uint8_t> cells; // 1 blocked
    std::vector<std::pair<int, int>> ends; // start, target, start, target, ...
};

Grid OpenGrid() {
    Grid g{"open", std::vector<uint8_t>(kSize * kSize, 0), {}};
    g.ends = {{0, 0}, {191, 191}, {191, 0}, {0, 191}, {10, 100}, {180, 90}, {96, 2}, {96, 189}};
    return g;
}

Grid RandomGrid() {
    Grid g{"random30", std::vector<uint8_t>(kSize * kSize, 0), {}};
    std::mt19937 random(2024);
    for (uint8_t& c : g.cells)
        c = random() % 100 < 30 ? 1 : 0;
    // Ends on free cells, far apart.
    const std::pair<int, int> wanted[] = {{2, 2}, {188, 188}, {188, 3}, {3, 188}, {5, 96}, {186, 96}, {96, 5}, {96, 186}};
    for (auto [x, y] : wanted) {
        g.cells[size_t(y) * kSize + x] = 0;
        g.ends.push_back({x, y});
    }
    return g;
}

// A perfect maze of corridors one cell wide (odd cells are rooms), carved depth first.
Grid MazeGrid() {
    Grid g{"maze", std::vector<uint8_t>(kSize * kSize, 1), {}};
    std::mt19937 random(99);
    const int rooms = (kSize - 1) / 2; // rooms at odd coordinates 1 .. 2 * rooms - 1
    std::vector<uint8_t> seen(size_t(rooms) * rooms, 0);
    std::vector<std::pair<int, int>> stack = {{0, 0}};
    seen[0] = 1;
    g.cells[size_t(1) * kSize + 1] = 0;
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    while (!stack.empty()) {
        auto [rx, ry] = stack.back();
        int options[4], n = 0;
        for (int d = 0; d < 4; ++d) {
            int nx = rx + dx[d], ny = ry + dy[d];
            if (nx >= 0 && ny >= 0 && nx < rooms && ny < rooms && !seen[size_t(ny) * rooms + nx])
                options[n++] = d;
        }
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        int d = options[random() % n];
        int nx = rx + dx[d], ny = ry + dy[d];
        seen[size_t(ny) * rooms + nx] = 1;
        g.cells[size_t(2 * ry + 1 + dy[d]) * kSize + (2 * rx + 1 + dx[d])] = 0;
        g.cells[size_t(2 * ny + 1) * kSize + (2 * nx + 1)] = 0;
        stack.push_back({nx, ny});
    }
    g.ends = {{1, 1}, {2 * rooms - 1, 2 * rooms - 1}, {2 * rooms - 1, 1}, {1, 2 * rooms - 1}};
    return g;
}

const std::vector<Grid>& Grids() {
    static const std::vector<Grid> grids = {OpenGrid(), RandomGrid(), MazeGrid()};
    return grids;
}

// ---- the textbook search ----

struct Textbook {
    struct Node {
        uint32_t g = 0, h = 0, f = 0;
        int parent = -1;
        uint8_t state = 0; // 0 untouched, 1 open, 2 closed
    };
    std::vector<Node> nodes;
    std::vector<int> heap; // 1-based cell indexes

    bool Blocked(const std::vector<uint8_t>& grid, int x, int y) const { return grid[size_t(y) * kSize + x] == 1; }

    void Up(size_t m) {
        while (m > 1 && nodes[heap[m]].f <= nodes[heap[m / 2]].f) {
            std::swap(heap[m], heap[m / 2]);
            m /= 2;
        }
    }

    void Down() {
        size_t u = 1, count = heap.size() - 1;
        for (;;) {
            size_t v = u;
            if (2 * v + 1 <= count) {
                if (nodes[heap[u]].f >= nodes[heap[2 * v]].f)
                    u = 2 * v;
                if (nodes[heap[u]].f >= nodes[heap[2 * v + 1]].f)
                    u = 2 * v + 1;
            } else if (2 * v <= count && nodes[heap[u]].f >= nodes[heap[2 * v]].f) {
                u = 2 * v;
            }
            if (u == v)
                return;
            std::swap(heap[u], heap[v]);
        }
    }

    // The cells from start to target; empty when there is no path.
    std::vector<std::pair<int, int>> Find(const std::vector<uint8_t>& grid, int sx, int sy, int tx, int ty) {
        std::vector<std::pair<int, int>> path;
        if ((sx == tx && sy == ty) || Blocked(grid, tx, ty))
            return path;
        nodes.assign(size_t(kSize) * kSize, Node{});
        heap.assign(1, 0);
        const int start = sy * kSize + sx, target = ty * kSize + tx;
        heap.push_back(start);
        nodes[start].state = 1;
        while (heap.size() > 1) {
            const int p = heap[1];
            nodes[p].state = 2;
            heap[1] = heap.back();
            heap.pop_back();
            Down();
            const int px = p % kSize, py = p / kSize;
            const int gp = nodes[p].parent;
            for (int y = py - 1; y <= py + 1; ++y) {
                for (int x = px - 1; x <= px + 1; ++x) {
                    if (x < 0 || y < 0 || x >= kSize || y >= kSize)
                        continue;
                    const int c = y * kSize + x;
                    if (nodes[c].state == 2 || Blocked(grid, x, y))
                        continue;
                    const bool diagonal = x != px && y != py;
                    if (diagonal && (Blocked(grid, x, py) || Blocked(grid, px, y)))
                        continue;
                    uint32_t cost = diagonal ? 14 : 10;
                    // A step that does not carry on the parent's own step turns; the start has none.
                    if (p != start && !(gp % kSize + x == 2 * px && gp / kSize + y == 2 * py))
                        cost += 20;
                    const uint32_t g = nodes[p].g + cost;
                    Node& n = nodes[c];
                    if (n.state == 0) {
                        n.parent = p;
                        n.g = g;
                        n.h = uint32_t(std::abs(x - tx) + std::abs(y - ty)) * 10;
                        n.f = g + n.h;
                        n.state = 1;
                        heap.push_back(c);
                        Up(heap.size() - 1);
                    } else if (g < n.g) {
                        n.parent = p;
                        n.g = g;
                        n.f = g + n.h;
                        for (size_t m = 1; m < heap.size(); ++m)
                            if (heap[m] == c) {
                                Up(m);
                                break;
                            }
                    }
                }
            }
            if (nodes[target].state == 1) {
                for (int c = target; c != start; c = nodes[c].parent)
                    path.push_back({c % kSize, c / kSize});
                path.push_back({sx, sy});
                return {path.rbegin(), path.rend()};
            }
        }
        return path;
    }
};

struct Ours {
    VXPathFindingAStar finder;
    Ours() { finder.Setup(kSize, kSize, 1, 1); }
    void Load(const Grid& grid) {
        uint8_t* cells = nullptr;
        finder.GetGrid(&cells);
        std::copy(grid.cells.begin(), grid.cells.end(), cells);
    }
    std::vector<std::pair<int, int>> Find(int sx, int sy, int tx, int ty) {
        std::vector<std::pair<int, int>> out;
        if (finder.Search(0, sx, sy, tx, ty, VXPathFindingAStar::kNoLimit) != VXPathFindingAStar::kFound)
            return out;
        for (const VXPathPoint& p : finder.GetFullPath(0))
            out.push_back({p.x, p.y});
        return out;
    }
};

// Both searches give the same path on every grid and pair of ends.
bool SamePaths() {
    static const bool same = [] {
        Ours ours;
        Textbook book;
        for (const Grid& g : Grids()) {
            ours.Load(g);
            for (size_t i = 0; i + 1 < g.ends.size(); i += 2) {
                auto [sx, sy] = g.ends[i];
                auto [tx, ty] = g.ends[i + 1];
                auto a = ours.Find(sx, sy, tx, ty);
                auto b = book.Find(g.cells, sx, sy, tx, ty);
                if (a != b || a.empty())
                    return false;
            }
        }
        return true;
    }();
    return same;
}

void BM_SearchOurs(benchmark::State& state) {
    if (!SamePaths()) {
        state.SkipWithError("the two searches found different paths");
        return;
    }
    Ours ours;
    for (auto _ : state) {
        for (const Grid& g : Grids()) {
            ours.Load(g);
            for (size_t i = 0; i + 1 < g.ends.size(); i += 2)
                benchmark::DoNotOptimize(ours.finder.Search(0, g.ends[i].first, g.ends[i].second, g.ends[i + 1].first,
                                                            g.ends[i + 1].second, VXPathFindingAStar::kNoLimit));
        }
    }
}

void BM_SearchTextbook(benchmark::State& state) {
    if (!SamePaths()) {
        state.SkipWithError("the two searches found different paths");
        return;
    }
    Textbook book;
    for (auto _ : state) {
        for (const Grid& g : Grids()) {
            // The same copy of the grid as ours makes, so only the searches differ.
            std::vector<uint8_t> cells(g.cells);
            for (size_t i = 0; i + 1 < g.ends.size(); i += 2)
                benchmark::DoNotOptimize(book.Find(cells, g.ends[i].first, g.ends[i].second, g.ends[i + 1].first,
                                                   g.ends[i + 1].second));
        }
    }
}

} // namespace

BENCHMARK(BM_SearchOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTextbook)->Unit(benchmark::kMillisecond);
VX_BENCH_RATIO("world.astar.vs_textbook", "BM_SearchOurs", "BM_SearchTextbook");
