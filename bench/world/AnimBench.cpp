// The performers' composite lookup: 200 hits among 256 cached records (16 composites, 16
// action-direction pairs each) through the cache, against indexing a flat array of the same
// records. Both hand back a shared hold, as a performer keeps one.
#include "bench/common/BenchRatio.h"
#include "platform/Utf.h"
#include "resources/VXResourceObjectManager.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/VXSimulationAnimationResourceManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds a temporary folder of composite files once per process, loads each record through the
// manager and keeps the same holds in a flat array. A fixed pseudo-random list of lookups then
// drives both benchmarks, one through GetComposite and one by index, so they differ only in how a
// record is found. Since the fixture has loaded all 256 records beforehand, the cache benchmark
// can end by checking that no lookup opened a file again.
constexpr uint32_t kComposites = 16;
constexpr uint32_t kPairs = 16; // actions 0-1, directions 0-7
constexpr uint32_t kLookups = 200;

struct Lookup {
    uint32_t id;
    int32_t action, direction;
    uint32_t index; // into the flat array
};

// Members are destroyed in reverse order, so the manager and then the scope go before the registry
// that the scope points to.
struct Fixture {
    std::filesystem::path folder;
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    VXSimulationAnimationResourceManager manager;
    std::vector<std::shared_ptr<const VXSimulationComposite>> flat;
    std::vector<Lookup> lookups;

    Fixture() {
        // mkdtemp writes the chosen name over the six X characters, so the pattern must be a
        // writable array.
        char pattern[] = "/tmp/vx-bench-anim-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        registry.Init();
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        std::string description;
        for (uint32_t c = 0; c < kComposites; ++c) {
            char name[64];
            std::snprintf(name, sizeof name, "resource/ani/%05u.s16", 500 + c);
            description += std::string("s16 ") + name + "\n  record 0 * 2 1:" + std::to_string(1000 + c) +
                           " 2:2000 3:3000\n  record 1 * 0 1:" + std::to_string(1100 + c) + " 4:4000\nend\n";
        }
        std::string error;
        if (!VXResBuild(description, folder.string(), &error)) {
            std::fprintf(stderr, "composite fixture: %s\n", error.c_str());
            std::abort();
        }
        manager.Init();
        std::u16string base = platform::FromUtf8(folder.string() + "/");
        manager.SetBasePath(base.c_str());
        for (uint32_t c = 0; c < kComposites; ++c) {
            // Pair p splits into action p / 8 and direction p % 8, and its record lands at c * 16
            // + p in the array, the order the lookup indexes rely on.
            for (uint32_t p = 0; p < kPairs; ++p) {
                std::shared_ptr<const VXSimulationComposite> record;
                if (manager.GetComposite(500 + c, int32_t(p / 8), int32_t(p % 8), &record) != VX_OK)
                    std::abort();
                flat.push_back(record);
            }
        }
        uint32_t state = 777;
        for (uint32_t i = 0; i < kLookups; ++i) {
            // The product wraps modulo 2^32. The shift by 8 drops the low bits, which repeat with
            // short periods in such a generator. Index 45 gives id 502, action 1 (45 % 16 / 8) and
            // direction 5.
            state = state * 1103515245u + 12345u;
            uint32_t index = (state >> 8) % (kComposites * kPairs);
            lookups.push_back({500 + index / kPairs, int32_t(index % kPairs / 8), int32_t(index % 8), index});
        }
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_CompositeLookup(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::shared_ptr<const VXSimulationComposite> record;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const Lookup& l : f.lookups) {
            f.manager.GetComposite(l.id, l.action, l.direction, &record);
            sum += record->frameChannel;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Filling the cache accounts for 256 opens, one per record, so a higher count means a timed
    // lookup went back to a file.
    if (f.manager.GetFileOpenCount() != kComposites * kPairs)
        state.SkipWithError("a lookup missed the cache");
}

void BM_CompositeArray(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::shared_ptr<const VXSimulationComposite> record;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const Lookup& l : f.lookups) {
            record = f.flat[l.index];
            sum += record->frameChannel;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_CompositeLookup);
BENCHMARK(BM_CompositeArray);
VX_BENCH_RATIO("world.composite_lookup.vs_array", "BM_CompositeLookup", "BM_CompositeArray");
