// The client services beside the script functions, over the recording client: small-map
// markers, slot icons and skill cooldowns from a small skill table, skill use from a grid slot,
// the window's close box and menu, the tip's height and the test client's random input.
#include "client/VXClientWorldServices.h"
#include "client/VXSimulationClientManager.h"
#include "tests/client/ClientFunctionFake.h"
#include "tests/ui/UIPageFixture.h"

#include "core/RecordTable.h"
#include "platform/HeadlessWindow.h"
#include "ui/controls/VXTipBox.h"
#include "world/VXPropertyTable.h"
#include "world/skills/VXSkillTable.h"

#include <set>

namespace {

// Shared ground for the tests below: a recording client over the fixture's UI and clock, installed
// as the client function host for as long as the test lives. Members are destroyed in reverse
// order, so scopedClient goes before the client it refers to, and scopedSkills before skills; keep
// that order when adding members.
struct Services : UIPageFixture {
    RecordingClient client{ui, clock};
    VXScopedClientFunctionHost scopedClient{client};

    void SetUp() override {
        UIPageFixture::SetUp();
        // The id must match the performer added next, because calls about the local player find
        // their record through it. SkillCooldownAtTheLearntLevel later sets an id that no
        // performer has, and gets VX_E_NO_LOCAL_PLAYER.
        client.localPlayerId = 7;
        me = client.AddPerformer<VXActor>(7);
        ASSERT_TRUE(me);
    }

    // Skill 12 with three levels: (Cooldown, Continuance) = (1000, 31), (2000, 32), (3000, 33);
    // skill 0x1234 with one level (700, 40).
    void LoadSkills() {
        // The main table only names the skills. The levels come from the callback, called with a
        // skill's id to fill that skill's own table. The columns are stored as text, as SetValue
        // takes strings here.
        RecordTable main;
        main.AddRecord(12);
        main.AddRecord(0x1234);
        skills.LoadTables(main, [](uint32_t id, RecordTable& levels) {
            int n = id == 12 ? 3 : 1;
            for (int i = 1; i <= n; ++i) {
                RecordTableRecord* r = levels.AddRecord(uint32_t(50 + i)); // record numbers do not count
                // Builds the number from one digit, so i = 2 gives "2000" here and "32" below.
                // This holds only while a skill has fewer than ten levels.
                std::u16string cooldown = id == 12 ? std::u16string(1, char16_t(u'0' + i)) + u"000" : u"700";
                std::u16string continuance = id == 12 ? u"3" + std::u16string(1, char16_t(u'0' + i)) : u"40";
                levels.SetValue(r, u"Cooldown", cooldown.c_str());
                levels.SetValue(r, u"Continuance", continuance.c_str());
            }
            return true;
        });
    }

    VXActor* me = nullptr;
    SkillTable skills;
    // Takes the address of a table that is still empty. LoadSkills fills the same object later, so
    // tests that need no skills can leave the call out.
    SkillTableScope scopedSkills{&skills};
};

} // namespace

TEST_F(Services, ZoneAndPlayer) {
    client.zoneMapId = 33;
    EXPECT_EQ(GetCurrentZoneId(), 33u);
    EXPECT_EQ(GetLocalPlayerId(), 7u);
    client.zoneMapId = 0;
    EXPECT_EQ(GetCurrentZoneId(), 0u);
}

TEST_F(Services, ZoneMarkersAreTheLivingAndTheKind3) {
    struct Object {
        uint32_t id;
        bool npc;
        uint32_t kind;
        int32_t hitPoints;
        bool taken;
    };
    // Kinds 2 and 6 count only with hit points above 0, so 20 and 22 stay while 21 (0) and 23 (-3)
    // drop out. Kind 3 stays even at 0, as 24 shows. Kinds 5 and 0 are left out although 25 and 26
    // have 9 hit points. 22 is a VXActor, so the class does not decide.
    const std::vector<Object> objects = {
        {20, true, 2, 5, true},  {21, true, 2, 0, false},  {22, false, 6, 1, true}, {23, true, 6, -3, false},
        {24, true, 3, 0, true},  {25, true, 5, 9, false},  {26, true, 0, 9, false},
    };
    for (const Object& o : objects) {
        VXRecordPerformer* p = o.npc ? static_cast<VXRecordPerformer*>(client.AddPerformer<VXNPC>(o.id))
                                     : client.AddPerformer<VXActor>(o.id);
        ASSERT_TRUE(p);
        p->Words()[36] = o.kind;
        // The words are unsigned, so -3 is stored as 0xFFFFFFFD. The collector has to read the
        // word as signed, or 23 would pass as living.
        p->Words()[58] = uint32_t(o.hitPoints);
        // The values derive from the id so that a mixed-up word or entry shows: object 22 gets
        // sub-kind 22 % 3 = 1, position block 1022, x 122, y 222 and the name "N2", which are
        // checked below.
        p->Words()[47] = o.id % 3;
        p->Words()[63] = 1000 + o.id;
        p->Words()[64] = 100 + o.id;
        p->Words()[65] = 200 + o.id;
        RecordingClient::PutText(p, 2, u"N" + std::u16string(1, char16_t(u'0' + o.id % 10)));
        client.visible.push_back(o.id);
    }
    auto* scenery = new VXNonPerformer;
    scenery->SetId(30);
    ASSERT_EQ(client.objects.Add(scenery), VX_OK);
    client.visible.push_back(30); // not a performer
    client.visible.push_back(31); // not held

    uint32_t count = 0;
    std::unique_ptr<VXZoneMarkerEntry[]> entries;
    ASSERT_EQ(CollectZoneMarkers(&count, &entries), VX_OK);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(entries[i].objectId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{20, 22, 24}));
    const VXZoneMarkerEntry& e = entries[1];
    EXPECT_EQ(e.positionBlock, 1022u);
    EXPECT_EQ(e.x, 122u);
    EXPECT_EQ(e.y, 222u);
    EXPECT_EQ(e.kind, 6u);
    EXPECT_EQ(e.subKind, 1u);
    EXPECT_EQ(std::u16string(e.name), u"N2");

    // Both ids fail the test for kind and life. The call must also clear what the earlier one
    // left: entries still holds three markers here, and has to come back null with a count of 0.
    client.visible = {21, 25};
    ASSERT_EQ(CollectZoneMarkers(&count, &entries), VX_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(entries, nullptr);
}

TEST_F(Services, SmallMapTakesTheMarkersThroughTheUIHost) {
    VXNPC* npc = client.AddPerformer<VXNPC>(40);
    ASSERT_TRUE(npc);
    npc->Words()[36] = 3;
    npc->Words()[47] = 2;
    npc->Words()[64] = 640;
    npc->Words()[65] = 480;
    RecordingClient::PutText(npc, 2, u"Well");
    client.visible = {40};
    VXSimulationClientManager manager; // lends the host its client; not started
    // Starts with three blank markers, so a size of 1 afterwards proves that the old content is
    // replaced and not added to.
    std::vector<VXZoneMarker> markers(3);
    manager.GetUIHost().CollectZoneMarkers(&markers);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].x, 640);
    EXPECT_EQ(markers[0].y, 480);
    EXPECT_EQ(markers[0].kind, 3u);
    EXPECT_EQ(markers[0].subKind, 2u);
    EXPECT_EQ(markers[0].name, u"Well");
}

// The small map's other players: performers of the player class in the zone's visible list,
// whatever their kind or life, but not the local player; through the UI host as well.
TEST_F(Services, ZonePlayersAreTheOtherPlayersInView) {
    struct Object {
        uint32_t id;
        bool player;
        uint32_t kind;
        int32_t hitPoints;
    };
    // Each kind appears once as a player and once as an NPC, so only the class can explain the
    // result: 50 and 52 stay, the latter with 0 hit points, while 51 and 53 drop out.
    const Object objects[] = {{50, true, 0, 10}, {51, false, 0, 10}, {52, true, 3, 0}, {53, false, 3, 5}};
    for (const Object& o : objects) {
        VXRecordPerformer* p = o.player ? static_cast<VXRecordPerformer*>(client.AddPerformer<VXActor>(o.id))
                                        : client.AddPerformer<VXNPC>(o.id);
        ASSERT_TRUE(p);
        p->Words()[36] = o.kind;
        p->Words()[58] = uint32_t(o.hitPoints);
        p->Words()[64] = 10 * o.id;
        p->Words()[65] = 20 * o.id;
        RecordingClient::PutText(p, 2, u"P" + std::u16string(1, char16_t(u'0' + o.id % 10)));
    }
    // The order is neither rising nor falling, and the local player 7 stands among the others. The
    // expected {52, 50} therefore shows that the result follows the visible list and is not sorted
    // by id.
    client.visible = {53, 7, 52, 51, 50, 99}; // 99: not held

    std::vector<uint32_t> ids;
    for (const VXZoneMarkerEntry& e : CollectZonePlayers())
        ids.push_back(e.objectId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{52, 50}));

    VXSimulationClientManager manager; // lends the host its client; not started
    // Already has the size of the expected result, so the size alone proves little; the fields of
    // players[1] show that the entries were written. For id 50 they are x = 10 * 50, y = 20 * 50
    // and the last digit in "P0".
    std::vector<VXZoneMarker> players(2);
    manager.GetUIHost().CollectZonePlayers(&players);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].objectId, 50u);
    EXPECT_EQ(players[1].x, 500);
    EXPECT_EQ(players[1].y, 1000);
    EXPECT_EQ(players[1].name, u"P0");

    client.visible = {7, 51};
    EXPECT_TRUE(CollectZonePlayers().empty());
}

TEST_F(Services, ZoneMarkerNameFillingItsWordsIsTerminatedInside) {
    VXNPC* npc = client.AddPerformer<VXNPC>(40);
    ASSERT_TRUE(npc);
    npc->Words()[36] = 3;
    // 32 units of 16 bits fill 16 words, 2 to 17, leaving no room for a terminator. Both halves of
    // word 18 are set non-zero below, so a copy that looked for the end of the text would run on
    // past the name.
    std::u16string full(32, u'W');
    RecordingClient::PutText(npc, 2, full);
    npc->Words()[18] = 0x00430042; // the words after the name hold no terminator either
    client.visible = {40};
    uint32_t count = 0;
    std::unique_ptr<VXZoneMarkerEntry[]> entries;
    ASSERT_EQ(CollectZoneMarkers(&count, &entries), VX_OK);
    ASSERT_EQ(count, 1u);
    // The string is built by reading up to a terminator, so it equals the 32 units only if the
    // entry puts one directly after them.
    EXPECT_EQ(std::u16string(entries[0].name), full);
}

TEST_F(Services, BoundReads) {
    int32_t value = 0;
    EXPECT_EQ(GetBoundInteger(VX_DATAREF_ACTOR, VX_PROP_ID, &value), VX_OK);
    EXPECT_EQ(value, 7);
    uint32_t nameWord = 0;
    // Asks the property table where the name lies, so this test does not depend on a fixed word
    // number.
    ASSERT_EQ(VXPropertyWord(VXPropertyClass::Actor, VX_PROP_NAME, &nameWord), VX_OK);
    RecordingClient::PutText(me, nameWord, u"Ann");
    VXString text;
    EXPECT_EQ(GetBoundString(VX_DATAREF_ACTOR, VX_PROP_NAME, &text), VX_OK);
    EXPECT_EQ(std::u16string(text.GetBuffer()), u"Ann");
    // No target is locked in this test, so the reference leads to no object. That is a different
    // result from the bad argument below, where the global's index itself is refused.
    EXPECT_EQ(GetBoundInteger(VX_DATAREF_TARGET, VX_PROP_ID, &value), VX_E_NOT_FOUND);
    EXPECT_EQ(GetBoundInteger(VX_DATAREF_GLOBAL, 256, &value), VX_E_BAD_ARG);
}

TEST_F(Services, SlotIconsOfBothBanksAndTheTarget) {
    LoadSkills();
    for (uint32_t slot = 0; slot < 12; ++slot) {
        // Each bank holds six codes followed by six values. Slots 0 to 5 have codes in words 382
        // to 387 and values in 388 to 393; slots 6 to 11 have codes in 394 to 399 and values in
        // 400 to 405. The second base is 388 because slot already counts the first six: 388 + 6 =
        // 394.
        uint32_t codeWord = slot < 6 ? 382 + slot : 388 + slot;
        // A code carries the skill id in its upper half and the level in its lower half. Slot 4
        // gets level 4 % 3 + 1 = 2, whose Continuance of 32 is the icon expected below.
        me->Words()[codeWord] = 12u << 16 | (slot % 3 + 1);
        me->Words()[codeWord + 6] = 500 + slot;
    }
    struct Slot {
        uint32_t who, slot, icon, value;
    };
    // who 1 is the local player and 2 the locked target, which is not set yet. Slot 12 is one past
    // the last, and 3 names nobody. In these cases both outputs must be set to 0, not left at 99.
    for (const Slot& s : std::vector<Slot>{{1, 0, 31, 500}, {1, 4, 32, 504}, {1, 5, 33, 505}, {1, 6, 31, 506},
                                           {1, 11, 33, 511}, {1, 12, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}) {
        SCOPED_TRACE("who " + std::to_string(s.who) + " slot " + std::to_string(s.slot));
        uint32_t icon = 99, value = 99;
        GetPerformerSlotIcon(s.who, s.slot, &icon, &value);
        EXPECT_EQ(icon, s.icon);
        EXPECT_EQ(value, s.value);
    }
    // The locked target's slots; a code naming no level leaves the icon 0 beside its value.
    VXNPC* target = client.AddPerformer<VXNPC>(9);
    ASSERT_TRUE(target);
    target->Words()[382] = 0x1234u << 16 | 1;
    target->Words()[388] = 77;
    // Skill 12 has only three levels, so level 9 finds no icon, yet the value 78 is still handed
    // out.
    target->Words()[383] = 12u << 16 | 9;
    target->Words()[389] = 78;
    client.lockedTarget = 9;
    uint32_t icon = 99, value = 99;
    GetPerformerSlotIcon(2, 0, &icon, &value);
    EXPECT_EQ(icon, 40u);
    EXPECT_EQ(value, 77u);
    GetPerformerSlotIcon(2, 1, &icon, &value);
    EXPECT_EQ(icon, 0u);
    EXPECT_EQ(value, 78u);
}

TEST_F(Services, SkillCooldownAtTheLearntLevel) {
    LoadSkills();
    // Skill ids start at word 302 and their levels at word 342, in the same places. The level
    // found there picks the Cooldown row, so level 2 gives 2000.
    me->Words()[302 + 4] = 12; // skill 12 in place 4, at level 2
    me->Words()[342 + 4] = 2;
    me->Words()[342] = 3;      // place 0's level, taken for a skill that is not there
    uint32_t ms = 1;
    EXPECT_EQ(GetSkillCooldown(12, &ms), VX_OK);
    EXPECT_EQ(ms, 2000u);
    EXPECT_EQ(GetSkillCooldown(0x1234, &ms), VX_OK); // level 3 of a one-level skill
    EXPECT_EQ(ms, 0u);
    me->Words()[342] = 1;
    EXPECT_EQ(GetSkillCooldown(0x1234, &ms), VX_OK);
    EXPECT_EQ(ms, 700u);
    ms = 1;
    // 9999 is neither learnt nor in the skill table. The call still succeeds, and writes 0 over
    // the 1 set above.
    EXPECT_EQ(GetSkillCooldown(9999, &ms), VX_OK);
    EXPECT_EQ(ms, 0u);
    client.localPlayerId = 8;
    EXPECT_EQ(GetSkillCooldown(12, &ms), VX_E_NO_LOCAL_PLAYER);
    // The local player is still missing here, so the changed result shows that being out of game
    // is checked first.
    client.inGame = false;
    EXPECT_EQ(GetSkillCooldown(12, &ms), VX_E_NOTHING);
}

TEST_F(Services, SkillUseFromAGridSlot) {
    LoadSkills();
    // Skill 12 in place 0 at level 3 gives the cooldown of 3000 in the rows below.
    me->Words()[302] = 12;
    me->Words()[342] = 3;
    struct Use {
        const char* what;
        uint32_t skill;
        bool inGame;
        VXResult useResult;
        int32_t answer; // #2 after the use
        uint32_t result, cooldown, flag;
        bool used;
    };
    // Ids 0 and 10000 answer 1 without reaching the client, while out of game answers 0. A failed
    // use does reach the client, but leaves cooldown and flag at 0 although #2 holds 1. 9999 is
    // the highest id shown to be used, and has no cooldown.
    for (const Use& u : std::vector<Use>{
             {"skill 0 is no skill", 0, true, VX_OK, 1, 1, 0, 0, false},
             {"10000 is no skill", 10000, true, VX_OK, 1, 1, 0, 0, false},
             {"out of game", 12, false, VX_OK, 1, 0, 0, 0, false},
             {"used, #2 says 1", 12, true, VX_OK, 1, 1, 3000, 1, true},
             {"used, #2 says 0", 12, true, VX_OK, 0, 1, 3000, 0, true},
             {"the use failed", 12, true, VX_E_NOTHING, 1, 0, 0, 0, true},
             {"plain attack", 9999, true, VX_OK, 1, 1, 0, 1, true},
         }) {
        SCOPED_TRACE(u.what);
        client.inGame = u.inGame;
        client.skillUses.clear();
        // Sets global 2 during the use itself, so the expected flag appears only if the global is
        // read after the client has returned. The captures by reference are good for this pass
        // only; the next one installs its own function.
        client.useSkill = [&] {
            client.globals[2].SetInteger(u.answer);
            return u.useResult;
        };
        uint32_t cooldown = 99, flag = 99;
        EXPECT_EQ(UseSkillFromGrid(u.skill, &cooldown, &flag), u.result);
        EXPECT_EQ(cooldown, u.cooldown);
        EXPECT_EQ(flag, u.flag);
        EXPECT_EQ(client.skillUses, u.used ? std::vector<int32_t>{int32_t(u.skill)} : std::vector<int32_t>{});
    }
}

TEST_F(Services, CloseBoxAndMenuCommands) {
    client.inGame = false;
    // Out of game the answer is 1 and nothing is posted. In game it is 0, and the request becomes
    // an event instead.
    EXPECT_EQ(OnCloseRequest(), 1u);
    EXPECT_TRUE(client.posted.empty());
    client.inGame = true;
    EXPECT_EQ(OnCloseRequest(), 0u);
    // The current page travels as the second parameter of the menu event, after the command, so it
    // must be set before the call.
    ui.pageId = 6;
    PostMenuCommandEvent(3);
    ASSERT_EQ(client.posted.size(), 2u);
    EXPECT_EQ(client.posted[0].kind, VX_EVENT_CLIENT);
    EXPECT_EQ(client.posted[0].id, 11u);
    ASSERT_EQ(client.posted[0].params.size(), 1u);
    int32_t v = 0;
    // GetInteger comes first in the condition, as v would otherwise still hold the number from an
    // earlier check.
    EXPECT_TRUE(client.posted[0].params[0].GetInteger(&v) && v == 50050);
    EXPECT_EQ(client.posted[1].id, 193u);
    ASSERT_EQ(client.posted[1].params.size(), 2u);
    EXPECT_TRUE(client.posted[1].params[0].GetInteger(&v) && v == 3);
    EXPECT_TRUE(client.posted[1].params[1].GetInteger(&v) && v == 6);
}

TEST_F(Services, WithoutAClientNothingHappens) {
    VXSetClientFunctionHost(nullptr); // and no client manager either
    EXPECT_EQ(OnCloseRequest(), 1u);
    PostMenuCommandEvent(1);
    // Non-zero starting values show that the calls clear their outputs even with no client to ask.
    uint32_t count = 5, icon = 5, value = 5;
    std::unique_ptr<VXZoneMarkerEntry[]> entries;
    EXPECT_EQ(CollectZoneMarkers(&count, &entries), VX_OK);
    EXPECT_EQ(count, 0u);
    GetPerformerSlotIcon(1, 0, &icon, &value);
    EXPECT_EQ(icon + value, 0u);
    EXPECT_EQ(CallFunction(u"VXGetGameStatus", {}), VX_E_NOTHING);
    EXPECT_TRUE(client.posted.empty());
    // Puts back the host that the fixture installed, so scopedClient ends over the same state it
    // set up.
    VXSetClientFunctionHost(&client);
}

TEST_F(Services, PopupHeight) {
    EXPECT_EQ(GetPopupHeight(nullptr), 0);
    VXTipBox tip;
    // The height is that of the box's content plus 32, or 0 for a tip that has no box. The
    // expectation covers both, whichever a fresh VXTipBox gives.
    int32_t expected = tip.GetBox() ? tip.GetBox()->contentHeight + 32 : 0;
    EXPECT_EQ(GetPopupHeight(&tip), expected);
}

TEST_F(Services, RandomInputGoesToTheWindow) {
    platform::HeadlessWindowSystem system;
    std::string error;
    std::unique_ptr<platform::Window> window = system.CreateWindow(platform::WindowConfig{}, error);
    ASSERT_TRUE(window);
    VXRandomClickDriver(); // no window yet: nothing
    client.window = window.get();
    // Empties the window's queue, so each check sees only the events of the latest call.
    auto drain = [&] {
        std::vector<platform::Event> events;
        platform::Event e;
        while (window->PollEvent(e))
            events.push_back(e);
        return events;
    };
    std::set<int> kinds;
    for (int call = 0; call < 64; ++call) {
        // The tick is the seed, so without this step all 64 calls would repeat one input and the
        // count of kinds below would be 1.
        clock.Advance(1);
        VXRandomClickDriver();
        std::vector<platform::Event> events = drain();
        ASSERT_FALSE(events.empty());
        // A call gives either one character with a key from 10 to 127, or a press and release at
        // the same point inside 1024 by 768. The first event's kind tells which.
        if (events[0].kind == platform::EventKind::Char) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_GE(events[0].key, 10u);
            EXPECT_LE(events[0].key, 127u);
        } else {
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].kind, platform::EventKind::PointerDown);
            EXPECT_EQ(events[1].kind, platform::EventKind::PointerUp);
            EXPECT_EQ(events[0].x, events[1].x);
            EXPECT_EQ(events[0].y, events[1].y);
            EXPECT_TRUE(events[0].x >= 0 && events[0].x < 1024 && events[0].y >= 0 && events[0].y < 768);
        }
        kinds.insert(int(events[0].kind));
    }
    EXPECT_EQ(kinds.size(), 2u); // both halves come up
    // Seeded from the tick on every call: the same tick gives the same input.
    VXRandomClickDriver();
    std::vector<platform::Event> first = drain();
    // The clock has not moved since the last call, so this one starts from the same seed.
    VXRandomClickDriver();
    std::vector<platform::Event> second = drain();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first[0].key, second[0].key);
    EXPECT_EQ(first[0].x, second[0].x);
}
