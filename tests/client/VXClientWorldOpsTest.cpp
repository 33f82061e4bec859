// The client's world and effect operations: removing objects with their effects, the draw order
// against a literal exchange sort, picking, selecting targets on the fake clock, the selection
// markers and the world clears.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"
#include "tests/client/WorldOpsKit.h"

#include "client/VXClientFunctionHost.h"

#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "core/VXRandom.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSkillUseHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::InstallationSpec;
using vxtest::ServerEvent;

namespace {

using namespace worldkit;

// A plain object with a square that answers hits.
class Box : public VXSimulationObject {
public:
    Box(uint32_t id, int32_t x, int32_t y, int32_t half) : x_(x), y_(y), half_(half) {
        SetId(id);
        SetType(2);
    }
    VXResult GetMapPosition(int32_t* x, int32_t* y) override {
        *x = x_;
        *y = y_;
        return VX_OK;
    }
    VXResult HitTest(int32_t x, int32_t y, uint32_t* hit) override {
        *hit = std::abs(x - x_) <= half_ && std::abs(y - y_) <= half_;
        return VX_OK;
    }

private:
    int32_t x_, y_, half_;
};

// Records every effect player the client starts (the real one is started too).
class MarkerClient : public VXSimulationClientManager {
public:
    struct Call {
        uint32_t object, animation;
        uint32_t layer, looping, effect;
    };
    std::vector<Call> calls;
    VXResult CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t start, uint32_t layer,
                                uint32_t looping, uint32_t* effectId) override {
        VXResult r = VXSimulationClientManager::CreateEffectPlayer(objectId, animationId, start, layer, looping,
                                                                   effectId);
        calls.push_back({objectId, animationId, layer, looping, effectId ? *effectId : 0});
        return r;
    }
};

class RecordingSkillHost : public VXSkillUseHost {
public:
    struct Use {
        uint32_t caster, target, skill;
    };
    std::vector<Use> uses;
    VXResult answer = VX_OK;
    VXResult UseSkillOnTarget(VXPerformer* caster, VXPerformer* target, uint32_t skill) override {
        uses.push_back({caster->GetId(), target->GetId(), skill});
        return answer;
    }
};

struct SkillHostScope {
    explicit SkillHostScope(VXSkillUseHost* host) { VXSetSkillUseHost(host); }
    ~SkillHostScope() { VXSetSkillUseHost(nullptr); }
};

void SetPreparedSkill(VXActor* actor, uint32_t skill) {
    uint32_t* at = nullptr;
    uint32_t left = 0;
    ASSERT_EQ(actor->GetFieldOffset(5201, &at, &left), VX_OK);
    *at = skill;
}

} // namespace

// Removing a performer takes it out of the zone list of its type, removes its attached effect
// and deletes it; the local actor, the zone and unknown ids are refused and nothing changes.
TEST(ClientWorldOps, RemoveWorldObjectTakesTheAttachedEffectAndRefusesWhatTheClientHolds) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    EnterGame(c);
    ASSERT_TRUE(c.IsInGame());

    Appear(c, 0x500, 1, 420, 300);
    Appear(c, 0x501, 0, 440, 300);
    VXRecordPerformer* npc = Performer(c, 0x500);
    ASSERT_NE(npc, nullptr);
    uint32_t effect = 0;
    ASSERT_EQ(c.ReplaceObjectEffect(0x500, 4321, -1, &effect), VX_OK);
    ASSERT_NE(effect, 0u);
    EXPECT_EQ(npc->GetAttachedEffectId(), effect);
    EXPECT_EQ(npc->Words()[VXInfo::kAttachedAnimation], 4321u);
    EXPECT_TRUE(Contains(c.GetEffects().GetIds(), effect));
    uint32_t other = 0;
    ASSERT_EQ(c.CreateEffectPlayer(0x501, 4322, -1, 2, 0, &other), VX_OK);

    EXPECT_EQ(c.RemoveWorldObject(0x500), VX_OK);
    EXPECT_EQ(Performer(c, 0x500), nullptr);
    EXPECT_FALSE(Contains(c.GetEffects().GetIds(), effect));
    EXPECT_EQ(c.GetEffects().Find(effect), nullptr);
    EXPECT_TRUE(Contains(c.GetEffects().GetIds(), other));
    EXPECT_FALSE(Contains(ZoneChildren(c.GetZone()), 0x500));
    uint32_t npcs = 9;
    c.GetZone()->GetNpcCount(&npcs);
    EXPECT_EQ(npcs, 0u);

    const uint32_t count = c.GetObjectManager().GetCount();
    EXPECT_EQ(c.RemoveWorldObject(kActorId), VX_E_BAD_ARG);
    EXPECT_EQ(c.RemoveWorldObject(kZoneId), VX_E_BAD_ARG);
    EXPECT_EQ(c.RemoveWorldObject(0x777), VX_E_NOT_FOUND);
    EXPECT_EQ(c.GetObjectManager().GetCount(), count);
    EXPECT_NE(c.GetLocalActor(), nullptr);
    EXPECT_NE(c.GetZone(), nullptr);
    EXPECT_TRUE(Contains(ZoneChildren(c.GetZone()), kActorId));

    // Replacing with animation 0 leaves the performer without an attached effect.
    ASSERT_EQ(c.ReplaceObjectEffect(0x501, 4323, 0, &effect), VX_OK);
    ASSERT_EQ(c.ReplaceObjectEffect(0x501, 0, 0, &effect), VX_OK);
    EXPECT_EQ(effect, 0u);
    EXPECT_EQ(c.ReplaceObjectEffect(0x999, 4323, 0, &effect), VX_OK); // unknown: nothing done
    EXPECT_EQ(c.RemoveEffectById(0x7777), VX_E_NOT_FOUND);
}

// The draw order is the exchange sort's, ties included, over the zone's objects and the ground
// effects; an object whose id has bit 31 set stays an object.
TEST(ClientWorldOps, DrawOrderMatchesALiteralExchangeSort) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    EnterGame(c);
    ASSERT_TRUE(c.IsInGame());

    VXRandom random;
    random.SeedWith(20261212);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 40; ++i) {
        // Few rows, so many keys tie.
        const uint32_t id = i == 7 ? 0x80000123u : 0x600 + i;
        Appear(c, id, i % 3 == 0 ? 0 : 1, 300 + int32_t(random.Next() % 200), 250 + 8 * int32_t(random.Next() % 5));
        ASSERT_NE(Performer(c, id), nullptr) << i;
        ids.push_back(id);
    }
    for (uint32_t i = 0; i < 40; i += 3) {
        uint32_t effect = 0;
        ASSERT_EQ(c.CreateEffectPlayer(ids[i], 5000 + i, -1, 2, 1, &effect), VX_OK);
    }
    // A fixed-point effect and a number (not a ground effect: drawn after the objects).
    ASSERT_EQ(c.UpdateSkillEffect(350, 266, 5100, 1), VX_OK);
    ASSERT_EQ(c.ShowNumberOverHead(ids[1], 12, 0, 0, 1, 1), VX_OK);

    ASSERT_EQ(c.BuildDrawOrder(), VX_OK);

    struct Entry {
        int32_t key;
        uint32_t id;
        bool effect;
    };
    std::vector<Entry> want;
    for (uint32_t id : ZoneChildren(c.GetZone())) {
        VXSimulationObject* object = nullptr;
        ASSERT_EQ(c.GetObjectManager().Find(id, &object), VX_OK);
        int32_t x = 0, y = 0;
        object->GetMapPosition(&x, &y);
        want.push_back({y, id, false});
    }
    size_t effects = 0;
    for (uint32_t id : c.GetEffects().GetIds()) {
        VXEffectObject* effect = c.GetEffects().Find(id);
        if (effect->GetClassId() != VX_CLASS_GROUND_EFFECT)
            continue;
        int32_t x = 0, y = 0;
        ASSERT_EQ(effect->GetSortPoint(&x, &y), VX_OK);
        want.push_back({y, id | 0x80000000u, true});
        ++effects;
    }
    EXPECT_EQ(effects, 15u);
    for (size_t i = 0; i < want.size(); ++i)
        for (size_t j = i + 1; j < want.size(); ++j)
            if (want[j].key < want[i].key)
                std::swap(want[i], want[j]);

    const std::vector<uint32_t>& got = c.GetDrawOrder();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i], want[i].id) << i;
        EXPECT_EQ(c.IsDrawOrderEffect(i), want[i].effect) << i;
    }
}

// Picking asks the zone's objects from the last to the first in map pixels (screen + view).
TEST(ClientWorldOps, PickObjectAtPrefersTheLastChild) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    EnterGame(c);
    ASSERT_TRUE(c.IsInGame());
    c.GetZone()->SetViewOrigin(100, 50); // top, left
    int32_t left = 0, top = 0;
    c.GetZone()->GetViewOrigin(&left, &top);

    ASSERT_EQ(c.AddWorldObject(new Box(0x700, 300, 200, 20)), VX_OK);
    ASSERT_EQ(c.AddWorldObject(new Box(0x701, 310, 200, 20)), VX_OK);
    ASSERT_EQ(c.AddWorldObject(new Box(0x702, 600, 400, 5)), VX_OK);

    struct Case {
        int32_t mapX, mapY;
        uint32_t hit, id;
    } cases[] = {
        {305, 200, 1, 0x701}, // both: the later child
        {285, 200, 1, 0x700},
        {600, 400, 1, 0x702},
        {450, 300, 0, 0},
    };
    for (const Case& k : cases) {
        uint32_t hit = 7, id = 7;
        EXPECT_EQ(c.PickObjectAt(k.mapX - left, k.mapY - top, &hit, &id), VX_OK);
        EXPECT_EQ(hit, k.hit) << k.mapX;
        EXPECT_EQ(id, k.id) << k.mapX;
    }
}

// Selecting objects on the fake clock: the lock, the shown names, the marker, and the prepared
// skill used only on a second selection of the same object within 300 ms.
TEST(ClientWorldOps, HandleTargetMessageUsesThePreparedSkillOnARepeatWithin300Ms) {
    GameServer server;
    ASSERT_TRUE(server.Start("client-world-target", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    EnterGame(c);
    ASSERT_TRUE(c.IsInGame());
    RecordingSkillHost skills;
    SkillHostScope scope(&skills);

    const uint32_t a = 0x800, b = 0x801, ore = 0x802, hidden = 0x803, player4 = 0x804;
    Appear(c, a, 1, 420, 300, {{2, 'A'}});
    Appear(c, b, 0, 440, 300, {{2, 'B'}});
    Appear(c, ore, 1, 460, 300, {{2, 'O'}, {36, 4}});
    Appear(c, hidden, 1, 480, 300, {{56, 0}});
    Appear(c, player4, 0, 500, 300, {{2, 'P'}, {36, 4}}); // a player whose state word is 4
    VXActor* actor = c.GetLocalActor();
    ASSERT_NE(actor, nullptr);

    EXPECT_EQ(c.HandleTargetMessage(0x999), VX_E_NOT_FOUND);
    EXPECT_EQ(c.HandleTargetMessage(hidden), VX_E_BAD_ARG);
    EXPECT_EQ(c.HandleTargetMessage(kZoneId), VX_E_BAD_ARG); // the zone is no target
    EXPECT_EQ(c.GetLockedTarget(), 0u);

    struct Case {
        const char* what;
        uint32_t skill;
        uint32_t first, second;
        uint32_t gapMs;
        VXResult answer;
        bool used;
        uint32_t posture; // 0: not changed
    };
    const Case cases[] = {
        {"no prepared skill", 0, a, a, 10, VX_OK, false, 0},
        {"attack at 300 ms", 9999, a, a, 300, VX_OK, true, 2},
        {"attack at 301 ms", 9999, a, a, 301, VX_OK, false, 0},
        {"other target", 9999, a, b, 100, VX_OK, false, 0},
        {"gatherable", 9999, ore, ore, 200, VX_OK, true, 5},
        {"too far still attacks", 9999, b, b, 50, VX_E_SKILL_TOO_FAR, true, 2},
        {"refused", 9999, a, a, 50, VX_E_SKILL_BAD_TARGET, false, 0},
        // A gatherable refuses the strike with 0x2000a: that is the way into gathering.
        {"gatherable answers 0x2000a", 9999, ore, ore, 200, VX_E_SKILL_BAD_TARGET, true, 5},
        {"gatherable of the own side", 9999, ore, ore, 50, VXResult(0x20009), false, 0},
        {"gatherable, actor's status", 9999, ore, ore, 50, VXResult(0x2000B), false, 0},
        {"player in state 4 answers 0x2000a", 9999, player4, player4, 50, VX_E_SKILL_BAD_TARGET, false, 0},
        {"skill 1234 on a gatherable answers 0x2000a", 1234, ore, ore, 50, VX_E_SKILL_BAD_TARGET, false, 0},
        {"skill 1234", 1234, b, b, 50, VX_OK, true, 0},
    };
    size_t attacks = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Apart from the case before: more than 300 ms, a new target first.
        h.clock.Advance(1000);
        c.HandleTargetMessage(k.first == a ? b : a);
        h.clock.Advance(1000);
        SetPreparedSkill(actor, k.skill);
        actor->SetPosture(1);
        actor->Words()[VXInfo::kTarget] = 0;
        c.GetScriptGlobals()[1].SetInteger(0);
        skills.uses.clear();
        skills.answer = k.answer;

        ASSERT_EQ(c.HandleTargetMessage(k.first), VX_OK);
        h.clock.Advance(k.gapMs);
        ASSERT_EQ(c.HandleTargetMessage(k.second), VX_OK);
        EXPECT_EQ(c.GetLockedTarget(), k.second);
        // The skill-use code is asked on every repeat; its refusal leaves the actor alone.
        const bool repeat = k.skill != 0 && k.first == k.second && k.gapMs <= 300;
        ASSERT_EQ(skills.uses.size(), repeat ? 1u : 0u);
        if (repeat) {
            EXPECT_EQ(skills.uses[0].caster, kActorId);
            EXPECT_EQ(skills.uses[0].target, k.second);
            EXPECT_EQ(skills.uses[0].skill, k.skill);
        }
        uint32_t posture = 0;
        actor->GetPosture(&posture);
        if (k.used && k.skill == 9999) {
            ++attacks;
            EXPECT_EQ(posture, k.posture);
            EXPECT_EQ(actor->Words()[VXInfo::kTarget], k.second);
        } else {
            EXPECT_EQ(posture, 1u);
            EXPECT_EQ(actor->Words()[VXInfo::kTarget], 0u);
        }
        int32_t variable = -1;
        c.GetScriptGlobals()[1].GetInteger(&variable);
        // #1 takes the skill to function 1 and its result back: 1, skill 1234 is in no table.
        EXPECT_EQ(variable, k.used && k.skill != 9999 ? 1 : 0);
    }

    // Names: the locked target shows its record's name, the one before shows none.
    h.clock.Advance(1000);
    c.HandleTargetMessage(a);
    c.HandleTargetMessage(b);
    uint32_t value = 9;
    Performer(c, a)->GetUserValue(&value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(std::u16string(Performer(c, a)->GetOwnName()), u"");
    Performer(c, b)->GetUserValue(&value);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(std::u16string(Performer(c, b)->GetOwnName()), u"B");

    // A previous target that vanished is skipped and the selection goes on.
    h.clock.Advance(1000);
    ASSERT_EQ(c.RemoveWorldObject(b), VX_OK);
    ASSERT_EQ(c.HandleTargetMessage(a), VX_OK);
    EXPECT_EQ(c.GetLockedTarget(), a);
    EXPECT_EQ(std::u16string(Performer(c, a)->GetOwnName()), u"A");
    EXPECT_NE(c.GetSelectionMarkerId(), 0u);

    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return FramesSeen(server, 0x42000).size() >= attacks; }));
    h.Frames(3);
    std::vector<ServerEvent> strikes = FramesSeen(server, 0x42000);
    ASSERT_EQ(strikes.size(), attacks);
    EXPECT_EQ(strikes[0].body, Words({kActorId, 0, a}));
    // The last selection told the server.
    std::vector<ServerEvent> locks = FramesSeen(server, 0x42003);
    ASSERT_FALSE(locks.empty());
    EXPECT_EQ(locks.back().body, Words({kActorId, a}));
}

// The selection marker: 30003 when the target shares no side with the actor, else 30005, on
// layer 6, looping; a new selection replaces the old marker. SetTarget on the locked one sends
// nothing.
TEST(ClientWorldOps, MarkersFollowTheSides) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    auto* client = new MarkerClient;
    h.Create(client);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    EnterGame(c, 400, 300, 0x6);
    ASSERT_TRUE(c.IsInGame());

    struct Case {
        uint32_t id, sides, animation;
    } cases[] = {{0x900, 0x1, 30003}, {0x901, 0x2, 30005}, {0x902, 0x0, 30003}, {0x903, 0x7, 30005}};
    uint32_t previous = 0;
    for (const Case& k : cases) {
        Appear(c, k.id, 1, 420, 300, {{35, k.sides}});
        client->calls.clear();
        h.clock.Advance(1000);
        ASSERT_EQ(c.HandleTargetMessage(k.id), VX_OK);
        ASSERT_EQ(client->calls.size(), 1u);
        EXPECT_EQ(client->calls[0].object, k.id);
        EXPECT_EQ(client->calls[0].animation, k.animation) << std::hex << k.sides;
        EXPECT_EQ(client->calls[0].layer, 6u);
        EXPECT_EQ(client->calls[0].looping, 1u);
        EXPECT_EQ(c.GetSelectionMarkerId(), client->calls[0].effect);
        if (previous) {
            EXPECT_EQ(c.GetEffects().Find(previous), nullptr);
        }
        previous = c.GetSelectionMarkerId();
    }
    EXPECT_EQ(c.GetEffects().GetIds().size(), 1u);
}

// Every way out of a world forgets what the client kept of it: objects, effects, the local
// actor, the locked target, the nearest object, the marker, the weather and the draw order.
TEST(ClientWorldOps, WorldClearsLeaveNoDanglingIds) {
    struct Way {
        const char* what;
        int kind; // 0 ClearWorld, 1 EnterZone, 2 0x4100d, 3 OnConnectionLost
    } ways[] = {{"ClearWorld", 0}, {"EnterZone", 1}, {"0x4100d", 2}, {"connection lost", 3}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ClientHarness h(Spec());
        BuildMap(h.folder);
        ASSERT_EQ(h.Start(), 0);
        VXSimulationClientManager& c = h.Client();
        EnterGame(c);
        ASSERT_TRUE(c.IsInGame());
        Appear(c, 0xA00, 1, 420, 300);
        Appear(c, 0xA01, 0, 440, 300);
        ASSERT_EQ(c.HandleTargetMessage(0xA00), VX_OK);
        ASSERT_EQ(c.StartRain(), VX_OK);
        ASSERT_EQ(c.ShowChatBubble(0xA01, 5000, u"hello"), VX_OK);
        ASSERT_EQ(c.BuildDrawOrder(), VX_OK);
        ASSERT_NE(c.GetSelectionMarkerId(), 0u);
        ASSERT_NE(c.GetWeatherEffectId(), 0u);
        ASSERT_FALSE(c.GetDrawOrder().empty());

        switch (way.kind) {
        case 0:
            EXPECT_EQ(c.ClearWorld(), VX_OK);
            EXPECT_EQ(c.GetLocalPlayerId(), 0u);
            break;
        case 1:
            EXPECT_EQ(c.EnterZone(kZoneId + 1, kMapId), VX_OK);
            break;
        case 2:
            Deliver(c, 0x4100d, {});
            break;
        case 3:
            EXPECT_EQ(c.OnConnectionLost(), VX_OK);
            break;
        }
        EXPECT_FALSE(c.IsInGame());
        EXPECT_EQ(c.GetLocalActor(), nullptr);
        EXPECT_EQ(c.GetLockedTarget(), 0u);
        EXPECT_EQ(c.GetNearestObjectId(), 0u);
        EXPECT_EQ(c.GetSelectionMarkerId(), 0u);
        EXPECT_EQ(c.GetWeatherEffectId(), 0u);
        EXPECT_TRUE(c.GetDrawOrder().empty());
        EXPECT_TRUE(c.GetEffects().GetIds().empty());
        EXPECT_EQ(c.GetEffects().GetManager().GetCount(), 0u);
        EXPECT_EQ(c.GetObjectManager().GetCount(), way.kind == 1 ? 1u : 0u);
        if (way.kind == 1) {
            ASSERT_NE(c.GetZone(), nullptr);
            EXPECT_EQ(c.GetZone()->GetId(), kZoneId + 1);
            EXPECT_TRUE(ZoneChildren(c.GetZone()).empty());
        } else {
            EXPECT_EQ(c.GetZone(), nullptr);
        }
    }
}

// SetTarget locks and tells the server once; the locked one again sends nothing, even past the
// repeat window.
TEST(ClientWorldOps, SetTargetSendsOnlyOnAChange) {
    GameServer server;
    ASSERT_TRUE(server.Start("client-world-set-target", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    EnterGame(c);
    ASSERT_TRUE(c.IsInGame());
    Appear(c, 0xE00, 1, 420, 300);
    Appear(c, 0xE01, 1, 440, 300);

    ASSERT_EQ(c.SetTarget(0xE00), VX_OK);
    h.clock.Advance(600);
    ASSERT_EQ(c.SetTarget(0xE00), VX_OK);
    h.clock.Advance(600);
    ASSERT_EQ(c.SetTarget(0xE01), VX_OK);
    EXPECT_EQ(c.GetLockedTarget(), 0xE01u);
    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return FramesSeen(server, 0x42003).size() >= 2; }));
    h.Frames(2);
    std::vector<ServerEvent> locks = FramesSeen(server, 0x42003);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].body, Words({kActorId, 0xE00}));
    EXPECT_EQ(locks[1].body, Words({kActorId, 0xE01}));
}

// What the user interface and the script functions reach of the target: the locked target and
// its state word (53, 3 when dead) in game only, and the function host's lock.
TEST(ClientWorldOps, HostsSeeTheLockedTargetAndItsState) {
    ClientHarness h(Spec());
    BuildMap(h.folder);
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    VXClientFunctionHost* functions = VXGetClientFunctionHost();
    ASSERT_NE(functions, nullptr);
    uint32_t state = 9;
    EXPECT_EQ(functions->SetTarget(0xF00), VX_E_NOTHING); // out of game
    EXPECT_EQ(c.GetUIHost().GetObjectState(0xF00, &state), VX_E_NOT_FOUND);

    EnterGame(c);
    ASSERT_TRUE(c.IsInGame());
    Appear(c, 0xF00, 1, 420, 300, {{53, 3}});
    Appear(c, 0xF01, 0, 440, 300, {{53, 2}});
    functions->SetTarget(0xF00); // locked; the send's result is the link's (none here)
    EXPECT_EQ(c.GetUIHost().GetLockedTargetId(), 0xF00u);
    EXPECT_EQ(c.GetUIHost().GetObjectState(0xF00, &state), VX_OK);
    EXPECT_EQ(state, 3u);
    EXPECT_EQ(c.GetUIHost().GetObjectState(0xF01, &state), VX_OK);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(c.GetUIHost().GetObjectState(kZoneId, &state), VX_E_NOT_FOUND);
    EXPECT_EQ(c.GetUIHost().GetObjectState(0xF02, &state), VX_E_NOT_FOUND);

    Deliver(c, 0x4100d, {});
    EXPECT_EQ(c.GetUIHost().GetLockedTargetId(), 0u);
}

// A locked target that leaves the world, whichever way, or falls out of action takes the lock
// and its marker with it: the user interface sees no target, the ring is no effect any more,
// and a new target can be locked.
TEST(ClientWorldOps, ATargetThatGoesTakesTheLockAndItsMarkerWithIt) {
    enum Way { kServerRemoves, kClientRemoves, kWalksOffTheMap, kFallsInactive };
    const std::pair<Way, const char*> ways[] = {{kServerRemoves, "removed by the server (0x42005)"},
                                                {kClientRemoves, "removed by the client"},
                                                {kWalksOffTheMap, "walked off the loaded map"},
                                                {kFallsInactive, "fell out of action (0x40005, word 57 = 0)"}};
    constexpr uint32_t kTarget = 0xD00, kOther = 0xD01;
    for (const auto& [way, what] : ways) {
        SCOPED_TRACE(what);
        ClientHarness h(Spec());
        BuildMap(h.folder);
        ASSERT_EQ(h.Start(), 0);
        VXSimulationClientManager& c = h.Client();
        EnterGame(c);
        ASSERT_TRUE(c.IsInGame());
        Appear(c, kTarget, 1, 420, 300);
        Appear(c, kOther, 1, 440, 300);
        h.clock.Advance(600);
        c.Update();
        ASSERT_EQ(c.HandleTargetMessage(kTarget), VX_OK);
        const uint32_t marker = c.GetSelectionMarkerId();
        ASSERT_NE(marker, 0u);
        ASSERT_NE(c.GetEffects().Find(marker), nullptr);

        switch (way) {
        case kServerRemoves:
            Deliver(c, 0x42005, {0x00, 0x0D, 0, 0});
            break;
        case kClientRemoves:
            ASSERT_EQ(c.RemoveWorldObject(kTarget), VX_OK);
            break;
        case kWalksOffTheMap: {
            int32_t left = 0, top = 0, right = 0, bottom = 0;
            c.GetLocalActor()->GetMapRect(&left, &top, &right, &bottom);
            ASSERT_LT(left, right);
            Performer(c, kTarget)->SetMapPosition(right + 1, 300);
            h.clock.Advance(20);
            c.Update();
            break;
        }
        case kFallsInactive: {
            VXByteWriter w;
            for (uint32_t v : {kTarget, 0u, 3u, 0u, 0u, 1u, 0u, 0u})
                w.U32(v);
            w.Bytes().resize(56);
            Deliver(c, 0x40005, w.Bytes());
            break;
        }
        }
        EXPECT_EQ(Performer(c, kTarget) != nullptr, way == kFallsInactive);
        EXPECT_EQ(c.GetLockedTarget(), 0u);
        EXPECT_EQ(c.GetUIHost().GetLockedTargetId(), 0u);
        EXPECT_EQ(c.GetSelectionMarkerId(), 0u);
        EXPECT_EQ(c.GetEffects().Find(marker), nullptr);
        if (VXRecordPerformer* fallen = Performer(c, kTarget)) {
            uint32_t value = 9;
            fallen->GetUserValue(&value);
            EXPECT_EQ(value, 0u);
            EXPECT_EQ(std::u16string(fallen->GetOwnName()), u"");
        }

        ASSERT_EQ(c.HandleTargetMessage(kOther), VX_OK);
        EXPECT_EQ(c.GetLockedTarget(), kOther);
        EXPECT_NE(c.GetSelectionMarkerId(), 0u);
    }
}
