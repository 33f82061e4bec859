// The skill table against what it stands on: loading the builder's folder of 1,000 skills of
// 10 levels each against reading the same record tables alone, and FindSkill against indexing
// an array by identifier.
#include "bench/common/BenchRatio.h"
#include "core/RecordTable.h"
#include "core/VXText.h"
#include "platform/Utf.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/skills/VXSkillTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSkills = 1000;
constexpr uint32_t kLevels = 10;
constexpr uint32_t kLookups = 100000;

// Identifiers spread over much of the 16-bit range, as a real table's families are.
uint32_t SkillId(uint32_t i) { return 1 + i * 61; }

// Writes a skill folder through the resource builder and keeps its path, the identifiers in it and
// a fixed list of lookups. The benchmarks read these and leave them unchanged, so the order they
// run in does not alter their input.
struct Fixture {
    std::filesystem::path folder;
    std::u16string wideFolder;
    std::vector<uint32_t> ids;
    std::vector<uint32_t> lookups;

    Fixture() {
        char pattern[] = "/tmp/vx-bench-skills-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        std::string description = "skills skill\n";
        for (uint32_t i = 0; i < kSkills; ++i) {
            // The identifiers run from 1 to 1 + 999 * 61 = 60940. They stay within 16 bits, and
            // the constant step keeps them distinct.
            uint32_t id = SkillId(i);
            ids.push_back(id);
            description += "skill " + std::to_string(id) + "\n  ScreenName = Skill " + std::to_string(id) +
                           "\n  MagicShow = A skill of the benchmark\n  MagicAim = " + std::to_string(i % 9) +
                           "\n  MagicAttributeType01 = 3007\n  StateControl = 1\n  StateContent = 0x400\n"
                           "  WeaponType = 0x3\n  BufferEffectId = 3001\n  BufferEffectMode = 0\n";
            for (uint32_t level = 1; level <= kLevels; ++level) {
                std::string n = std::to_string(level);
                // The level number is pasted in as text, so digits next to it join it. Level 3
                // gives ConsumeMP 30, DamageMin 3, DamageMax 23 and MagicAttributeValue01 -35;
                // level 10 gives 100, 10, 210 and -105. DamageMax therefore stays above DamageMin
                // at every level.
                description += "level\n  ConsumeMP = " + n + "0\n  Assault = 6\n  Cooldown = 1500\n"
                               "  Continuance = 30000\n  DamageMin = " + n + "\n  DamageMax = 2" + n +
                               "\n  Bound = 3\n  MagicAttributeValue01 = -" + n + "5\n  MagicAttackScale = 1024\n"
                               "  AttackNub = 5\n  MagicAct = 3\n  Effect1 = 1101\n  Effect3 = 1103\n"
                               "  EffectEight = 0x5\n  StateValue01 = 3\n  StateValue02 = 200\n  LearnLevel = " +
                               n + "\n";
            }
        }
        description += "end\n";
        std::string error;
        if (!VXResBuild(description, folder.string(), &error)) {
            std::fprintf(stderr, "skill fixture: %s\n", error.c_str());
            std::abort();
        }
        // The last part is the name given after `skills` in the description; the two have to
        // change together.
        wideFolder = platform::FromUtf8((folder / "skill").string());
        // A fixed scatter over the identifiers, the same for both lookups.
        uint32_t state = 12345;
        // Only identifiers that exist are drawn, about 100 lookups for each skill, so the figures
        // cover hits and say nothing of failed searches. The shift drops the generator's low bits,
        // which repeat soonest.
        for (uint32_t i = 0; i < kLookups; ++i) {
            state = state * 1103515245u + 12345u;
            lookups.push_back(ids[(state >> 8) % kSkills]);
        }
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The table is made inside the loop so that each pass loads into an empty one; its destruction is
// timed too, as it is for the record tables below.
void BM_SkillTableLoad(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        SkillTable table;
        table.Load(f.wideFolder.c_str());
        benchmark::DoNotOptimize(table.GetSkillCount());
    }
}

// The same files read with the record table alone, named the same way.
void BM_RecordTableLoad(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::u16string base = f.wideFolder + u"\\";
    for (auto _ : state) {
        RecordTable main;
        main.Load((base + u"main.s07").c_str());
        uint32_t records = 0;
        // Walks the main table with its own cursor and opens one level table per record. `levels`
        // is a separate object made anew each time, so loading it cannot disturb the walk over
        // `main`.
        for (RecordTableRecord* r = main.FirstRecord(); r; r = main.NextRecord()) {
            VXChar number[16];
            // `%04d` pads to at least four digits and never cuts: identifier 62 gives 0062.s07 and
            // 60940 gives 60940.s07. Five digits and the terminator fit well within 16 characters.
            FormatWide(number, 16, u"%04d", static_cast<int32_t>(r->id));
            RecordTable levels;
            levels.Load((base + number + u".s07").c_str());
            records += levels.RecordCount();
        }
        benchmark::DoNotOptimize(records);
    }
}

// Loading happens before the timed loop. Adding up the returned pointers makes every result count,
// so no lookup can be dropped as unused; the sum may wrap, which is harmless for an unsigned type.
// One iteration is a pass over all 100,000 lookups, not a single one.
void BM_FindSkill(benchmark::State& state) {
    Fixture& f = TheFixture();
    SkillTable table;
    table.Load(f.wideFolder.c_str());
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (uint32_t id : f.lookups)
            sum += reinterpret_cast<uintptr_t>(table.FindSkill(id));
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ArrayIndex(benchmark::State& state) {
    Fixture& f = TheFixture();
    SkillTable table;
    table.Load(f.wideFolder.c_str());
    // One slot for each identifier from 0 to `kSkillMaxId`, hence the + 1; slots without a skill
    // stay null. The records still belong to `table`, which has to outlive this array.
    std::vector<VXSkillRecord*> byId(kSkillMaxId + 1, nullptr);
    for (uint32_t i = 0; i < table.GetSkillCount(); ++i)
        byId[table.GetSkillAt(i)->Id()] = table.GetSkillAt(i);
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (uint32_t id : f.lookups)
            sum += reinterpret_cast<uintptr_t>(byId[id]);
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

// A load takes about 0.1 s: a longer run keeps one slow pass from setting the figure.
BENCHMARK(BM_SkillTableLoad)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RecordTableLoad)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FindSkill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayIndex)->Unit(benchmark::kMicrosecond);
// A benchmark given a MinTime carries it in its reported name, so the suffix here must follow any
// change to the MinTime calls above.
VX_BENCH_RATIO("world.skills.load.vs_recordtable", "BM_SkillTableLoad/min_time:1.000",
               "BM_RecordTableLoad/min_time:1.000");
VX_BENCH_RATIO("world.skills.find.vs_array", "BM_FindSkill", "BM_ArrayIndex");
