// TakeDamage on a performer with twelve timed effects and forty item entries over a table of
// 1,000 skills, against the same walk with its records taken from a plain array by identifier.
#include "bench/common/BenchRatio.h"
#include "core/RecordTable.h"
#include "world/VXPerformerLife.h"
#include "world/VXRecordPerformer.h"
#include "world/skills/VXSkillTable.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Builds one skill table for the process and, from it, an array of record pointers indexed by id.
// Each benchmark dresses its own actor with the same 52 entries and hits it 10,000 times an
// iteration, either through TakeDamage with the table in scope or through a local copy of the walk
// that reads the array. The shield entry comes last in the walk, so each hit pays for all the
// entries. The shield's store is refilled before each batch, which keeps life unchanged.
constexpr uint32_t kSkills = 1000;
constexpr uint32_t kLevels = 10;
constexpr uint32_t kCalls = 10000;

// Spreads the ids out with gaps between them. The highest, 1 + 999 * 61 = 60940, still fits the 16
// bits that an effect word has for it.
uint32_t SkillId(uint32_t i) { return 1 + i * 61; }

// Every skill is a kind-1 state; only the first (a passive one) shields, so a hit walks all 52
// entries before the shield takes it.
struct Fixture {
    SkillTable table;
    // Ids without a skill stay null. The pointers lead into the table's own records, so the table
    // must not be reloaded after they are taken.
    std::vector<const VXSkillRecord*> byId = std::vector<const VXSkillRecord*>(kSkillMaxId + 1, nullptr);

    Fixture() {
        RecordTable main;
        for (uint32_t i = 0; i < kSkills; ++i) {
            RecordTableRecord* r = main.AddRecord(SkillId(i));
            main.SetValue(r, u"StateControl", u"1");
            main.SetValue(r, u"StateContent", i == 0 ? u"0x400" : u"0x20");
            main.SetValue(r, u"MagicType", i == 0 ? u"1" : u"0");
        }
        // The callback ignores the skill id, so all skills get the same ten levels. A StateValue01
        // of 3 is one of the kinds the shield rule accepts.
        table.LoadTables(main, [](uint32_t, RecordTable& levels) {
            for (uint32_t n = 1; n <= kLevels; ++n) {
                RecordTableRecord* r = levels.AddRecord(n);
                levels.SetValue(r, u"StateValue01", u"3");
                levels.SetValue(r, u"StateValue02", u"512");
            }
            return true;
        });
        for (uint32_t i = 0; i < table.GetSkillCount(); ++i) byId[table.GetSkillAt(i)->Id()] = table.GetSkillAt(i);
    }

    // Twelve timed effects and forty item entries, item entry 0 the shield.
    void Dress(VXActor& actor) const {
        uint32_t* w = actor.Words();
        for (uint32_t s = 0; s < VX_EFFECT_SLOTS; ++s) {
            // The id goes in the upper half and the level in the lower: slot 0 holds 6101 << 16 |
            // 1. The index ranges from 100, from 200 and from 307 do not overlap, so no skill
            // appears twice.
            w[VXLifeWord::kBank1Skills + s] = SkillId(100 + s) << 16 | (1 + s % kLevels);
            w[VXLifeWord::kBank2Skills + s] = SkillId(200 + s) << 16 | (1 + s % kLevels);
        }
        for (uint32_t i = 0; i < VXLifeWord::kItemEntries; ++i) {
            // Entry 0 gets id 1, the shield. The last entry, 39, uses index 573, well inside the
            // 1,000 skills.
            w[VXLifeWord::kItemSkills + i] = SkillId(i == 0 ? 0 : 300 + i * 7);
            w[VXLifeWord::kItemLevels + i] = 1 + i % kLevels;
        }
        w[VXInfo::kStatusFlags] = VX_STATUS_SHIELD;
        w[VXLifeWord::kLife] = 1000;
        w[VXLifeWord::kMaxLife] = 1000;
        actor.GetSkillBlock()[0] = INT32_MAX;
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_TakeDamage(benchmark::State& state) {
    Fixture& f = TheFixture();
    // TakeDamage is not passed a table, so the scope has to last as long as the calls.
    SkillTableScope scope(&f.table);
    VXActor actor;
    f.Dress(actor);
    for (auto _ : state) {
        // One batch takes 10,000 * 7 = 70,000 from the store. Without the refill it would run dry
        // after some 30,000 iterations and hits would reach life.
        actor.GetSkillBlock()[0] = INT32_MAX;
        for (uint32_t i = 0; i < kCalls; ++i) actor.TakeDamage(0, 7, 1, 0, 0);
        benchmark::DoNotOptimize(actor.GetSkillBlock()[0]);
    }
    if (actor.Words()[VXLifeWord::kLife] != 1000) state.SkipWithError("the shield did not take the hits");
}

// The same walk and shield rule with records from an array indexed by identifier.
void BM_TakeDamageArray(benchmark::State& state) {
    Fixture& f = TheFixture();
    VXActor actor;
    f.Dress(actor);
    struct Entry {
        const VXSkillRecord* skill;
        const VXSkillLevel* level;
        uint32_t bank;
    };
    for (auto _ : state) {
        actor.GetSkillBlock()[0] = INT32_MAX;
        for (uint32_t call = 0; call < kCalls; ++call) {
            const uint32_t* w = actor.Words();
            // Room for 12 timed effects and 40 item entries, the most the three loops below can
            // add.
            Entry entries[52];
            uint32_t n = 0;
            auto add = [&](uint32_t id, uint32_t level, uint32_t bank) {
                // The array has kSkillMaxId + 1 places, so the largest id is still a valid index.
                // Unknown ids and level 0 add no entry.
                const VXSkillRecord* skill = id <= kSkillMaxId ? f.byId[id] : nullptr;
                const VXSkillLevel* record = skill && level ? skill->GetLevel(level) : nullptr;
                if (record) entries[n++] = Entry{skill, record, bank};
            };
            // Testing before the decrement lets the unsigned index count down to 0 and stop. Going
            // from high to low puts item entry 0, the shield, last of all.
            for (uint32_t s = VX_EFFECT_SLOTS; s-- > 0;)
                add(w[VXLifeWord::kBank2Skills + s] >> 16, w[VXLifeWord::kBank2Skills + s] & 0xFFFF, 2);
            for (uint32_t s = VX_EFFECT_SLOTS; s-- > 0;)
                add(w[VXLifeWord::kBank1Skills + s] >> 16, w[VXLifeWord::kBank1Skills + s] & 0xFFFF, 1);
            for (uint32_t i = VXLifeWord::kItemEntries; i-- > 0;)
                add(w[VXLifeWord::kItemSkills + i], w[VXLifeWord::kItemLevels + i], 0);
            int32_t damage = 7;
            for (uint32_t i = 0; i < n; ++i) {
                const Entry& e = entries[i];
                if (e.skill->StateControl() != 1 || !(e.skill->StateContent() & VX_STATUS_SHIELD)) continue;
                const int32_t kind = e.level->StateValue01();
                if (kind != 1 && kind != 3 && kind != 0) continue;
                // An item entry shields only through a passive skill, MagicType 1, as entry 0 has.
                if (e.bank == 0 && e.skill->MagicType() != 1) continue;
                actor.GetSkillBlock()[0] -= uint32_t(damage);
                damage = 0;
                break;
            }
            // A shielded hit subtracts 0 here, so the write to life still takes place on each
            // call.
            actor.Words()[VXLifeWord::kLife] -= uint32_t(damage);
        }
        benchmark::DoNotOptimize(actor.GetSkillBlock()[0]);
    }
}

} // namespace

BENCHMARK(BM_TakeDamage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TakeDamageArray)->Unit(benchmark::kMicrosecond);
VX_BENCH_RATIO("world.takedamage.vs_array", "BM_TakeDamage", "BM_TakeDamageArray");
