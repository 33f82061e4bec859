// Skill use against what it stands on: 10,000 uses (the caster checks, the target checks and
// the world server's reply) drawn from the builder's default skill table among 50 performers,
// against the caster checks alone; and the reply handling of 10,000 replies of 8 targets
// against copying the same bodies. Effects are off: the client stand-in creates none.
#include "bench/common/BenchRatio.h"
#include "core/VXByteReader.h"
#include "platform/Clock.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/VXScriptData.h"
#include "world/VXSimulationObject.h"
#include "world/skills/VXSkillTable.h"
#include "world/skills/VXSkillUse.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kUses = 10000;
constexpr uint32_t kPerformers = 50;
constexpr uint32_t kSkills = 29; // the default table's identifiers 1-29
constexpr uint32_t kReplyTargets = 8;

// The client as the skill code sees it, doing nothing: no requests, cooldowns or effects.
class NullClient : public VXScriptDataHost {
public:
    // Borrowed, not owned: `World` points it at its own manager before it installs this client as
    // the host.
    VXSimulationObjectManager* objects = nullptr;
    VXSimulationObjectManager* GetObjectManager() override { return objects; }
    // Identifier 1 is one of the player characters `World` creates, since only multiples of five
    // become non-player characters.
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = 1;
        return VX_OK;
    }
    uint32_t GetLockedTargetId() override { return 0; }
    // The same number that `World` gives its zone through `SetId`; the two must stay equal for the
    // client and the zone to agree on where the performers are.
    VXResult GetZoneId(uint32_t* id) override {
        *id = 9000;
        return VX_OK;
    }
    VXMsgParam* GetGlobal(uint32_t) override { return nullptr; }
    bool GetClientString(uint32_t, VXString*) override { return false; }
};

// Open ground without a map.
class OpenZone : public VXClientZone {
public:
    // Reports every cell as free, so no use in the benchmark can be refused because of the ground.
    VXResult IsBlocked(int32_t, int32_t, int32_t, int32_t, uint32_t* out) override {
        *out = 0;
        return VX_OK;
    }
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "skill use bench: %s\n", what.c_str());
    std::abort();
}

// Writes one property word in place, keeping the low 32 bits of the value. A property the object
// does not have stops the program, because a performer lacking a value would quietly change which
// uses pass their checks.
void Set(VXSimulationObject* object, uint32_t property, int64_t value) {
    uint32_t* at = nullptr;
    uint32_t left = 0;
    if (object->GetFieldOffset(property, &at, &left) != VX_OK || !at) Fail("no property " + std::to_string(property));
    *at = uint32_t(value);
}

// One drawn use: the three identifiers go to the checks, and `reply` is the body that carries the
// same three as the server would answer them.
struct Use {
    uint32_t caster, skill, target;
    std::vector<uint8_t> reply;
};

// Builds a reply body: five words (caster, skill, level, centre, target count), four zero bytes
// and a zero word, 28 bytes in all, then the targets and their results. One target makes 28 + 4 +
// 4 = 36 bytes and eight make 28 + 32 + 32 = 92.
std::vector<uint8_t> Reply(uint32_t caster, uint32_t skill, uint32_t level, uint32_t centre,
                           const std::vector<uint32_t>& targets, uint32_t result) {
    VXByteWriter w;
    w.U32(caster);
    w.U32(skill);
    w.U32(level);
    w.U32(centre);
    w.U32(uint32_t(targets.size()));
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U32(0);
    for (uint32_t t : targets) w.U32(t);
    // The results form a second run after all the targets and are not interleaved with them;
    // result i belongs to target i, and here they all share one value.
    for (size_t i = 0; i < targets.size(); ++i) w.U32(result);
    return w.Bytes();
}

// Holds the whole scene for the four benchmarks. The clock stands still once set, so all uses
// happen at the same moment. `table` and `clock` are declared above the scopes that refer to them
// and so outlive them.
struct World {
    std::filesystem::path folder;
    platform::FakeClock clock{1000000};
    std::unique_ptr<platform::ScopedClock> clockScope;
    SkillTable table;
    std::unique_ptr<SkillTableScope> tableScope;
    VXSimulationObjectManager objects;
    OpenZone zone;
    NullClient client;
    std::vector<Use> uses;
    std::vector<std::vector<uint8_t>> replies8;

    World() {
        char pattern[] = "/tmp/vx-bench-skilluse-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        std::string error;
        if (!VXResBuild("skills skill\n  default\nend\n", folder.string(), &error)) {
            std::fprintf(stderr, "skill fixture: %s\n", error.c_str());
            std::abort();
        }
        clockScope = std::make_unique<platform::ScopedClock>(clock);
        table.Load((folder / "skill").u16string().append(u"/").c_str());
        if (table.GetSkillCount() < kSkills) Fail("the default table is short");
        tableScope = std::make_unique<SkillTableScope>(&table);
        if (objects.Init() != VX_OK) std::abort();
        client.objects = &objects;
        zone.SetId(9000);
        // From here the skill code reaches the performers through `client`, whose `objects`
        // pointer was set just above. The destructor takes the host away again before `client`
        // itself is destroyed.
        VXSetScriptDataHost(&client);
        VXResetSkillUse();

        // The standard fixes this generator's output for a given seed, and the values are reduced
        // with `%` because the standard distributions may differ between libraries.
        std::mt19937 random(29);
        // Most of the table's skills have one level, one has ten.
        uint32_t levels[kSkills + 1] = {};
        for (uint32_t id = 1; id <= kSkills; ++id) {
            const VXSkillRecord* skill = table.FindSkill(id);
            if (!skill) Fail("no skill " + std::to_string(id));
            while (levels[id] < 10 && skill->GetLevel(levels[id] + 1)) ++levels[id];
            // `levelOf` divides by this count, so a zero must not get past here.
            if (!levels[id]) Fail("a skill without levels");
        }
        // Gives a level from 1 to the skill's count: always 1 for a skill with one level, 1 to 10
        // for one with ten. It draws a number in either case.
        auto levelOf = [&](uint32_t skill) { return 1 + uint32_t(random() % levels[skill]); };
        // Two camps side by side, every performer within a few cells of the others, each
        // player knowing every skill at some level (every fifth is a non-player character).
        for (uint32_t id = 1; id <= kPerformers; ++id) {
            // Every fifth identifier gives a VXNPC, 10 of the 50, and the other 40 are VXActor.
            // The cast gives both arms of the conditional a common type.
            VXPerformer* p = id % 5 == 0 ? static_cast<VXPerformer*>(new VXNPC) : new VXActor;
            if (p->Init() != VX_OK) std::abort();
            p->SetId(id);
            p->SetMapPosition(1000 + int32_t(random() % 96), 1000 + int32_t(random() % 48));
            p->SetZone(&zone);
            // Odd identifiers get 1 and even ones 2, which makes the two camps.
            Set(p, 1007, id % 2 ? 1 : 2);
            Set(p, 2020, 1);
            Set(p, 3007, 100);
            Set(p, 3008, 100);
            Set(p, 3010, 200);
            Set(p, 3011, 200);
            Set(p, 3000, 20);
            Set(p, 1021, 1);
            // Non-player characters have no skill slots; they are only targets.
            for (uint32_t slot = 0; id % 5 != 0 && slot < kSkills; ++slot) {
                // Each slot takes two neighbouring properties, the skill's identifier and then its
                // level. Slot 0 uses 4050 and 4051, and slot 28 puts skill 29 in 4106 and its
                // level in 4107.
                Set(p, 4050 + 2 * slot, slot + 1);
                Set(p, 4051 + 2 * slot, levelOf(slot + 1));
            }
            if (objects.Add(p) != VX_OK) std::abort();
            zone.AddChild(id);
        }
        // Each round draws one single-target use and one eight-target reply from the same
        // generator, so adding or removing a draw changes everything drawn after it.
        for (uint32_t i = 0; i < kUses; ++i) {
            Use u;
            // Drawn again until it is no multiple of five, because non-player characters have no
            // skill slots to use.
            do u.caster = 1 + random() % kPerformers;
            while (u.caster % 5 == 0);
            u.skill = 1 + random() % kSkills;
            // The target may be the caster itself, a member of its own camp or a non-player
            // character, so some uses are expected to fail the target check.
            u.target = 1 + random() % kPerformers;
            // About one reply in eight reports a miss, so that path through the reply handling is
            // timed as well.
            const uint32_t result = random() % 8 == 0 ? uint32_t(VX_E_SKILL_MISSED) : 0u;
            u.reply = Reply(u.caster, u.skill, levelOf(u.skill), u.target, {u.target}, result);
            uses.push_back(std::move(u));
            std::vector<uint32_t> targets;
            // The same performer can be drawn more than once for one reply. The first one drawn
            // also serves as the centre.
            for (uint32_t t = 0; t < kReplyTargets; ++t) targets.push_back(1 + random() % kPerformers);
            uint32_t caster = 0;
            do caster = 1 + random() % kPerformers;
            while (caster % 5 == 0);
            const uint32_t skill = 1 + random() % kSkills;
            replies8.push_back(Reply(caster, skill, levelOf(skill), targets[0], targets, 0));
        }
    }
    // The host is cleared while `client` and `objects` still exist, so the skill code is not left
    // with a pointer to either. The error code overload keeps a folder that cannot be removed from
    // throwing out of a destructor.
    ~World() {
        VXResetSkillUse();
        VXSetScriptDataHost(nullptr);
        objects.DeleteAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// Runs the steps of a use in order: caster checks, target check, reply. The second check needs the
// caster, skill and level that the first fills in, and `&&` keeps it from running when the first
// refuses. The reply is handled whatever the checks say, so each iteration handles all 10,000.
void BM_SkillUse(benchmark::State& state) {
    World& w = TheWorld();
    uint32_t passed = 0;
    for (auto _ : state) {
        for (const Use& u : w.uses) {
            VXPerformer* caster = nullptr;
            const VXSkillRecord* skill = nullptr;
            const VXSkillLevel* level = nullptr;
            VXPerformer* target = nullptr;
            if (CanUseSkill(u.caster, u.skill, &caster, &skill, &level, nullptr, nullptr) == VX_OK &&
                CheckSkillTarget(caster, skill, level, u.target, &target) == VX_OK)
                ++passed;
            benchmark::DoNotOptimize(UseSkill(u.reply.data(), u.reply.size()));
        }
    }
    // If every use were refused, the loop would time little more than early exits, so that counts
    // as an error. Otherwise the counter reports how many of the 10,000 uses passed in one
    // iteration.
    if (!passed) state.SkipWithError("no use passed its checks");
    state.counters["passed_per_run"] = double(passed) / double(state.iterations());
}

void BM_CanUseSkillOnly(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state)
        for (const Use& u : w.uses) {
            VXPerformer* caster = nullptr;
            const VXSkillRecord* skill = nullptr;
            const VXSkillLevel* level = nullptr;
            benchmark::DoNotOptimize(CanUseSkill(u.caster, u.skill, &caster, &skill, &level, nullptr, nullptr));
        }
}

// Counts refusals inside the loop and reports them after it, so that a run in which any reply was
// turned down gives an error instead of a figure.
void BM_SkillReply8(benchmark::State& state) {
    World& w = TheWorld();
    uint32_t failed = 0;
    for (auto _ : state)
        for (const std::vector<uint8_t>& body : w.replies8)
            failed += UseSkill(body.data(), body.size()) != VX_OK;
    if (failed) state.SkipWithError("a reply was refused");
}

void BM_SkillReply8Memcpy(benchmark::State& state) {
    World& w = TheWorld();
    // The first reply's size fits them all, since each body is built with eight targets.
    std::vector<uint8_t> out(w.replies8[0].size());
    for (auto _ : state)
        for (const std::vector<uint8_t>& body : w.replies8) {
            std::memcpy(out.data(), body.data(), body.size());
            benchmark::ClobberMemory();
        }
}

} // namespace

BENCHMARK(BM_SkillUse);
BENCHMARK(BM_CanUseSkillOnly);
BENCHMARK(BM_SkillReply8);
BENCHMARK(BM_SkillReply8Memcpy);

VX_BENCH_RATIO("world.skill_use.vs_checks_only", "BM_SkillUse", "BM_CanUseSkillOnly");
VX_BENCH_RATIO("world.skill_reply.vs_memcpy", "BM_SkillReply8", "BM_SkillReply8Memcpy");
