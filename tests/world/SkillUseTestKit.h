// What the skill-use tests share: a client stand-in that records every request, cooldown,
// effect and information line the skill code asks for, a zone whose blocked spots a test names,
// and a small world of performers on the builder's default skill table.
#pragma once

#include "platform/Clock.h"
#include "tests/world/ActorTestKit.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/effects/VXEffectPlayer.h"
#include "world/skills/VXSkillUse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace skilltest {

// A null effect also answers false, since dynamic_cast of a null pointer yields null.
inline bool IsTrack(const VXEffectObject* effect) { return dynamic_cast<const VXEffectTrack*>(effect) != nullptr; }

// The target and extra lists are copies, because the request passes them as a pointer with a
// count. A test can therefore read them after the call that sent the request has returned.
struct SentRequest {
    uint32_t caster = 0, skill = 0, centre = 0;
    std::vector<uint32_t> targets;
    std::vector<uint8_t> extra;
};

struct StartedPlayer {
    uint32_t object, animation;
    int32_t direction;
    uint32_t layer, looping;
    bool operator==(const StartedPlayer&) const = default;
};

struct StartedPoint {
    int32_t x, y;
    uint32_t animation, layer;
    bool operator==(const StartedPoint&) const = default;
};

// Answers the skill code from the fields a test sets and appends each call to a list, in order.
// Player effects, point effects and added objects draw their identifiers from the one counter: a
// player started first gets 500, and an object added next gets 501.
class SkillClient : public actortest::RecordingWorld<actortest::BareWorldHost> {
public:
    uint32_t local = 0;
    uint32_t locked = 0;
    VXMsgParam globals[4];
    // Returned only after the request has been recorded, so a send that a test makes fail still
    // shows in requests.
    VXResult sendResult = VX_OK;
    std::vector<SentRequest> requests;
    std::vector<std::pair<uint32_t, uint32_t>> cooldownStarts;
    std::vector<uint32_t> cooldownStops;
    std::vector<StartedPlayer> players;
    std::vector<StartedPoint> points;
    std::vector<uint32_t> removed;
    std::vector<std::unique_ptr<VXEffectObject>> added;
    uint32_t nextEffect = 500;

    void ClearAdded() { added.clear(); }

    // A local of 0 means there is no local actor: the identifier is still written, as 0, but the
    // result is VX_E_NOT_FOUND.
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = local;
        return local ? VX_OK : VX_E_NOT_FOUND;
    }
    uint32_t GetLockedTargetId() override { return locked; }
    VXMsgParam* GetGlobal(uint32_t n) override { return n < 4 ? &globals[n] : nullptr; }
    VXResult SendSkillUseRequest(const VXSkillUseRequest& r) override {
        SentRequest s{r.casterId, r.skillId, r.centreId, {}, {}};
        s.targets.assign(r.targets, r.targets + r.targetCount);
        s.extra.assign(r.extra, r.extra + r.extraLength);
        requests.push_back(std::move(s));
        return sendResult;
    }
    void StartGridItemCooldown(uint32_t skill, uint32_t ms) override { cooldownStarts.emplace_back(skill, ms); }
    void StopGridItemCooldown(uint32_t skill) override { cooldownStops.push_back(skill); }
    VXResult CreateEffectPlayer(uint32_t object, uint32_t animation, int32_t direction, uint32_t layer,
                                uint32_t looping, uint32_t* effectId) override {
        players.push_back({object, animation, direction, layer, looping});
        *effectId = nextEffect++;
        return VX_OK;
    }
    VXResult CreateEffectAtPoint(int32_t x, int32_t y, uint32_t animation, uint32_t layer, uint32_t* effectId) override {
        points.push_back({x, y, animation, layer});
        *effectId = nextEffect++;
        return VX_OK;
    }
    // Records the identifier and nothing else: an object held in added stays alive until
    // ClearAdded or the end of the client.
    VXResult RemoveEffectById(uint32_t id) override {
        removed.push_back(id);
        return VX_OK;
    }
    // Takes ownership of the object, so the caller must not delete it. The identifier is assigned
    // here, before the object is stored.
    VXResult AddEffect(VXEffectObject* effect) override {
        effect->SetId(nextEffect++);
        added.emplace_back(effect);
        return VX_OK;
    }
    // The animations of the players started, in order.
    std::vector<uint32_t> Animations() const {
        std::vector<uint32_t> out;
        for (const StartedPlayer& p : players) out.push_back(p.animation);
        return out;
    }
};

// A zone whose listed map points are blocked.
class BlockingZone : public VXClientZone {
public:
    std::set<std::pair<int32_t, int32_t>> blocked;
    // Matches the exact point against the set and ignores the other two coordinates, so a line or
    // an area is not examined.
    VXResult IsBlocked(int32_t x, int32_t y, int32_t, int32_t, uint32_t* out) override {
        *out = blocked.count({x, y}) ? 1 : 0;
        return VX_OK;
    }
};

// A word of an object by property identifier.
inline uint32_t* Word(VXSimulationObject* object, uint32_t property) {
    // Stays null when the lookup fails. The expectation below is not fatal, so callers go on
    // running and must test the pointer, as Set and Get do.
    uint32_t* at = nullptr;
    uint32_t left = 0;
    EXPECT_EQ(object->GetFieldOffset(property, &at, &left), VX_OK) << property;
    return at;
}
inline void Set(VXSimulationObject* object, uint32_t property, int64_t value) {
    // Keeps the low 32 bits: -1 is stored as 0xFFFFFFFF, which Get turns back into -1.
    if (uint32_t* at = Word(object, property)) *at = uint32_t(value);
}
inline int32_t Get(VXSimulationObject* object, uint32_t property) {
    uint32_t* at = Word(object, property);
    return at ? int32_t(*at) : 0;
}

// The builder's default skill folder, drawn once per test process under the build tree (one
// folder a process: CTest runs the cases side by side).
inline const std::filesystem::path& DefaultSkillFolder() {
    struct Folder {
        std::filesystem::path root, skills;
        Folder() {
#ifdef VX_EFFECT_INSTALL
            root = std::filesystem::path(VX_EFFECT_INSTALL).parent_path();
#else
            root = std::filesystem::current_path();
#endif
            root /= "skilluse_default_" + std::to_string(::getpid());
            // A process number can come round again, so a folder left by an earlier process is
            // cleared before the build.
            std::filesystem::remove_all(root);
            std::string error;
            // A fatal assertion cannot be used in a constructor, so a failed build is reported
            // here and the fixture's check of the skill count is what stops a test.
            EXPECT_TRUE(VXResBuild("skills skill\n  default\nend\n", root.string(), &error)) << error;
            skills = root / "skill";
        }
        ~Folder() {
            // The overload with an error code keeps a failed removal from throwing out of the
            // destructor at process exit.
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    };
    static const Folder folder;
    return folder.skills;
}

// Camps: friends carry camp bit 1 (the local player's ally mask), enemies bit 2.
inline constexpr uint32_t kFriend = 1, kEnemy = 2;

class SkillWorld : public ::testing::Test {
protected:
    // The object manager and the client must be in place before the player is added. The player's
    // identifier, 1, is the one the client then reports as local.
    void SetUp() override {
        table.Load(std::u16string((DefaultSkillFolder().u16string()) + u"/").c_str());
        ASSERT_GE(table.GetSkillCount(), 29u);
        ASSERT_EQ(objects.Init(), VX_OK);
        client.objects = &objects;
        zone.SetId(9000);
        VXSetScriptDataHost(&client);
        VXResetSkillUse();
        player = AddActor(1, 1000, 1000, kFriend);
        client.local = 1;
    }
    // Skill state is reset while the client is still installed. The global host pointer is then
    // cleared before the client member goes away, and the objects made by Add are deleted last.
    void TearDown() override {
        VXResetSkillUse();
        VXSetScriptDataHost(nullptr);
        objects.DeleteAll();
    }

    // Makes an object on the heap and hands it to the object manager, which frees it in TearDown.
    // The zone learns only the identifier. Property 1007 takes the camp, while 2020 is kFriend for
    // everyone, enemies included.
    template <class T> T* Add(uint32_t id, int32_t x, int32_t y, uint32_t camp) {
        auto* p = new T;
        EXPECT_EQ(p->Init(), VX_OK);
        p->SetId(id);
        p->SetMapPosition(x, y);
        p->SetZone(&zone);
        Set(p, 1007, camp);
        Set(p, 2020, kFriend);
        Set(p, 3007, 100);
        Set(p, 3008, 100);
        Set(p, 3010, 200);
        Set(p, 3011, 200);
        Set(p, 3000, 20);
        Set(p, 1021, 1);
        EXPECT_EQ(objects.Add(p), VX_OK);
        zone.AddChild(id);
        return p;
    }
    VXActor* AddActor(uint32_t id, int32_t x, int32_t y, uint32_t camp) { return Add<VXActor>(id, x, y, camp); }
    VXNPC* AddNpc(uint32_t id, int32_t x, int32_t y, uint32_t camp) { return Add<VXNPC>(id, x, y, camp); }
    // Learns a skill into a slot of the local player.
    void Learn(uint32_t skill, uint32_t level, uint32_t slot = 0) {
        // Each slot takes two neighbouring properties, the skill and then its level: slot 3 uses
        // 4056 and 4057.
        Set(player, 4050 + 2 * slot, skill);
        Set(player, 4051 + 2 * slot, level);
    }

    platform::FakeClock clock{1000000};
    platform::ScopedClock clockScope{clock};
    SkillTable table;
    // Takes the table's address while the table is still empty; SetUp loads the same object later.
    // Being declared after the table, the scope is also destroyed before it.
    SkillTableScope tableScope{&table};
    VXSimulationObjectManager objects;
    BlockingZone zone;
    SkillClient client;
    VXActor* player = nullptr;
};

} // namespace skilltest
