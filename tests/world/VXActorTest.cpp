// The player's actor on a map from vxmap and a fake clock: the attack and gathering ticks,
// gathering and striking with their refusals, and the actor's own overrides.
#include "platform/Utf.h"
#include "resources/VXFontManager.h"
#include "tests/world/ActorTestKit.h"
#include "tests/world/PerformerFixture.h"
#include "world/VXPerformerLife.h"

#include <gtest/gtest.h>

using namespace actortest;
using namespace performertest;

namespace {

// Open ground in the fixture's right half.
constexpr int32_t kCellX = 70, kCellY = 20;
constexpr uint32_t kActorId = 1, kNpcId = 2, kOtherId = 3;
constexpr uint32_t kInterval = 1000;

// Puts one actor on open ground in posture 1 with a recording host and a recording skill check.
// Tests then move the clock, set raw properties and read back what was sent, queued or shown.
class ActorTest : public PerformerZoneTest {
protected:
    void SetUp() override {
        PerformerZoneTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // looked for here before the zone is used.
        if (HasFatalFailure()) return;
        world.objects = &objects;
        VXSetScriptDataHost(&world);
        actor = Enter<VXActor>(kActorId, CentreX(kCellX), CentreY(kCellY));
        actor->Words()[VXInfo::kAttackInterval] = kInterval;
        actor->Words()[VXInfo::kPosture] = 1;
        Ready();
    }

    // The defaults make something the actor can gather without any skill. Passing state 0 makes it
    // a thing to strike instead. It stands in the actor's own row, so cellsRight is the whole
    // distance.
    VXNPC* Npc(int32_t cellsRight, uint32_t state = 4, uint32_t kind = 14, int32_t level = 5) {
        VXNPC* npc = Enter<VXNPC>(kNpcId, CentreX(kCellX + cellsRight), CentreY(kCellY));
        Set(npc, 1006, state);
        Set(npc, 1018, kind);
        Set(npc, 3000, uint32_t(level));
        Set(npc, 3007, 100);
        return npc;
    }

    static void Set(VXSimulationObject* o, uint32_t property, uint32_t value) {
        uint32_t* word = nullptr;
        // The fatal assertion leaves this helper before the null word is written through; the
        // calling test itself carries on.
        ASSERT_EQ(o->GetFieldOffset(property, &word, nullptr), VX_OK) << property;
        *word = value;
    }
    static uint32_t Get(VXSimulationObject* o, uint32_t property) {
        uint32_t* word = nullptr;
        // An unknown property gives a value that no test expects, where 0 could pass for a real
        // reading.
        return o->GetFieldOffset(property, &word, nullptr) == VX_OK ? *word : 0xDEADBEEF;
    }
    uint32_t Posture() const { return actor->Words()[VXInfo::kPosture]; }
    // Compares the message identifier alone; tests that care about the parameters compare the
    // whole entry.
    size_t Count(uint32_t message) const {
        return size_t(std::count_if(world.sent.begin(), world.sent.end(),
                                    [&](const SentMessage& m) { return m.id == message; }));
    }

    RecordingWorld<FakeWorldHost> world;
    RecordingSkillUse skillUse;
    ScopedSkillUse skillUseScope{&skillUse};
    VXActor* actor = nullptr;
};

const std::u16string kWrongTarget = u"You select the wrong target.";
const std::u16string kTooFar = u"Too far away.";

} // namespace

// Each row places a fresh NPC, tries to gather it and checks the full outcome: one message, one
// effect and one queued action on success, or one information line and posture 1 on refusal.
TEST_F(ActorTest, GatheringTable) {
    struct Case {
        const char* name;
        int32_t cellsRight;
        uint32_t state, kind;
        int32_t level;
        uint32_t skillValue;
        std::u16string info; // empty: gathered
    };
    // The rows sit on both sides of each limit. Distance 8 is accepted and 9 refused, kinds 14 and
    // 23 are accepted while 13 and 24 are refused, and a skill of 149 falls one short of 150. The
    // last row is likewise one below its requirement, at the top of the signed range.
    const Case cases[] = {
        {"level 5 needs nothing", 3, 4, 14, 5, 0, u""},
        {"level 25 needs 150, 149 is short", 3, 4, 14, 25, 149, u"You can't collect it until your skill has reached 150."},
        {"level 25 with 150", 3, 4, 14, 25, 150, u""},
        {"distance 8", 8, 4, 14, 5, 0, u""},
        {"distance 9", 9, 4, 14, 5, 0, kTooFar},
        {"kind 13", 3, 4, 13, 5, 0, kWrongTarget},
        {"kind 23", 3, 4, 23, 25, 150, u""},
        {"kind 24", 3, 4, 24, 5, 0, kWrongTarget},
        {"kind 0xFFFFFFFF", 3, 4, 0xFFFFFFFF, 5, 0, kWrongTarget},
        {"not gatherable", 3, 0, 14, 5, 0, kWrongTarget},
        {"level 2^31 - 1 needs a skill held at 2^31 - 1", 3, 4, 14, INT32_MAX, 0x7FFFFFFE,
         u"You can't collect it until your skill has reached 2147483647."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXNPC* npc = Npc(c.cellsRight, c.state, c.kind, c.level);
        // Kinds 14 to 23 map to skill properties 4000 to 4009, so kind 23 sets 4009. The other
        // kinds have no such property and must not be used to compute one.
        if (c.kind >= 14 && c.kind <= 23) Set(actor, 4000 + (c.kind - 14), c.skillValue);
        actor->Words()[VXInfo::kPosture] = VX_POSTURE_GATHERING;
        // The clock stands still through the whole loop and the actor is shared, so timers, queue
        // and records are cleared by hand. Otherwise the counts of exactly one below would add up
        // from row to row.
        actor->ResetActivities();
        actor->ClearPendingActions();
        world.sent.clear();
        world.info.clear();
        skillUse.effects.clear();

        // A refusal returns VX_OK as well; only the information line, the messages, the queue and
        // the posture tell the two outcomes apart.
        EXPECT_EQ(actor->TryCollect(npc), VX_OK);
        if (c.info.empty()) {
            EXPECT_TRUE(world.info.empty());
            ASSERT_EQ(world.sent.size(), 1u);
            EXPECT_EQ(world.sent[0].id, 0x4200Du);
            ASSERT_EQ(skillUse.effects.size(), 1u);
            EXPECT_EQ(skillUse.effects[0], std::make_pair(kNpcId, 16u));
            ASSERT_EQ(actor->GetPendingActionCount(), 1u);
            EXPECT_EQ(actor->GetPendingAction(0).action, 11);
            EXPECT_EQ(actor->GetPendingAction(0).direction, 3); // right
            EXPECT_EQ(actor->GetPendingAction(0).repeat, 1u);
            // This is the facing, the same 3 as in the queued action, and not the distance: the
            // row at 8 cells expects 3 too.
            EXPECT_EQ(Get(actor, 2007), 3u);
            EXPECT_EQ(Posture(), VX_POSTURE_GATHERING);
        } else {
            ASSERT_EQ(world.info.size(), 1u);
            EXPECT_EQ(world.info[0], c.info);
            EXPECT_TRUE(world.sent.empty());
            EXPECT_EQ(actor->GetPendingActionCount(), 0u);
            EXPECT_EQ(Posture(), 1u);
        }
        // The NPC leaves both the object manager and the zone before it is deleted, because the
        // next row enters a new one under the same identifier.
        objects.Remove(kNpcId);
        zone->RemoveNpcId(kNpcId);
        delete npc;
    }
    // Only a non-player character can be gathered.
    VXActor* other = Enter<VXActor>(kOtherId, CentreX(kCellX + 1), CentreY(kCellY));
    world.info.clear();
    EXPECT_EQ(actor->TryCollect(other), VX_OK);
    ASSERT_EQ(world.info.size(), 1u);
    EXPECT_EQ(world.info[0], kWrongTarget);
    // A null target is refused like a wrong one. The list is not cleared in between, so its line
    // is the second.
    EXPECT_EQ(actor->TryCollect(nullptr), VX_OK);
    EXPECT_EQ(world.info.size(), 2u);
}

// With an interval of 1000, the second tick gathers at once, a tick exactly 1000 later does
// nothing, and one at 1001 gathers again.
TEST_F(ActorTest, GatheringTicksWaitTheirIntervalAfterAFirstTickThatOnlyResets) {
    VXNPC* npc = Npc(2);
    // Property 5201 holds the chosen skill and 1011 the target's identifier; the ticks find their
    // work through these two.
    Set(actor, 5201, VX_SKILL_PHYSICAL_ATTACK);
    Set(actor, 1011, kNpcId);
    actor->Words()[VXInfo::kPosture] = VX_POSTURE_GATHERING;
    actor->OnTick(); // first tick: the activity starts, nothing else
    EXPECT_TRUE(world.sent.empty());
    EXPECT_EQ(actor->GetActivity(VX_POSTURE_GATHERING).running, 1u);
    EXPECT_EQ(actor->GetActivity(VX_POSTURE_ATTACKING).start, 1u);

    actor->OnTick();
    EXPECT_EQ(Count(0x4200D), 1u);
    clock.Advance(kInterval);
    actor->OnTick(); // not more than the interval yet
    EXPECT_EQ(Count(0x4200D), 1u);
    clock.Advance(1);
    actor->OnTick();
    EXPECT_EQ(Count(0x4200D), 2u);
    // Three checks for two gatherings: the tick that came too early asked as well, so the skill
    // check runs before the interval test. The very first tick did not ask.
    EXPECT_EQ(skillUse.checkedSkills, std::vector<uint32_t>(3, VX_SKILL_PHYSICAL_ATTACK));

    // A refused check other than "cannot use on that target" ends the gathering.
    skillUse.useResult = 0x20009;
    // No time has passed since the last gathering, yet the refusal takes effect, as it does not
    // wait for the interval.
    actor->OnTick();
    EXPECT_EQ(Posture(), 1u);

    // A target that died is marked dead and the gathering ends.
    actor->Words()[VXInfo::kPosture] = VX_POSTURE_GATHERING;
    skillUse.useResult = VX_OK;
    Set(npc, 3007, 0);
    // Queued beforehand so that the empty queue below shows the ending drops actions still
    // waiting.
    actor->AddPendingAction(11, 3, 1);
    actor->OnTick();
    EXPECT_EQ(Get(npc, 1021), VX_POSTURE_DEAD);
    EXPECT_EQ(Posture(), 1u);
    EXPECT_EQ(actor->GetPendingActionCount(), 0u);
}

// The second attack comes at the same clock time and returns VX_OK without queueing, sending or
// drawing a random number.
TEST_F(ActorTest, TwoAttacksWithinTheIntervalQueueOneAction) {
    VXNPC* npc = Npc(1, 0);
    Set(actor, 3034, 2);
    // An attack draws two numbers, first for its own action and then for the target's reaction.
    // The first attack uses 1 and 3: action 6, and the target reacts. The later one uses 3 and 1:
    // action 7, no reaction. The first parameter of message 0x4200C is 1 when the target reacts
    // and 0 when it does not.
    world.randoms = {1, 3, 3, 1};
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    ASSERT_EQ(actor->GetPendingActionCount(), 1u);
    EXPECT_EQ(actor->GetPendingAction(0).action, 6);     // 1 is not divisible by 3
    EXPECT_EQ(actor->GetPendingAction(0).direction, 3);
    ASSERT_EQ(npc->GetPendingActionCount(), 1u);         // 3 is: the target reacts
    EXPECT_EQ(npc->GetPendingAction(0).action, 12);
    ASSERT_EQ(world.sent.size(), 1u);
    EXPECT_EQ(world.sent[0], (SentMessage{0x4200C, 1, 0, 0}));

    // The interval must be exceeded, not just reached, hence the extra millisecond.
    clock.Advance(kInterval + 1);
    actor->ClearPendingActions();
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    EXPECT_EQ(actor->GetPendingAction(0).action, 7);
    // The NPC's queue is never cleared in this test, so 1 means that nothing was added to it.
    EXPECT_EQ(npc->GetPendingActionCount(), 1u);
    EXPECT_EQ(world.sent.back(), (SentMessage{0x4200C, 0, 0, 0}));

    // Property 1040 at 3 strikes with action 8 and draws only the reaction's number.
    Set(actor, 1040, 3);
    // The only draw is 6, which is divisible by 3, so the target reacts and its queue grows to 2.
    world.randoms = {6};
    clock.Advance(kInterval + 1);
    actor->ClearPendingActions();
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    EXPECT_EQ(actor->GetPendingAction(0).action, 8);
    EXPECT_EQ(npc->GetPendingActionCount(), 2u);
    EXPECT_EQ(world.sent.back(), (SentMessage{0x4200C, 1, 0, 0}));
}

TEST_F(ActorTest, AttackingARunnerStopsItAndAGatherableThingIsGathered) {
    Set(actor, 3034, 2);
    VXActor* other = Enter<VXActor>(kOtherId, CentreX(kCellX + 1), CentreY(kCellY));
    other->Words()[VXInfo::kPosture] = VX_POSTURE_RUNNING;
    EXPECT_EQ(actor->Attack(other), VX_OK);
    EXPECT_EQ(other->Words()[VXInfo::kPosture], 1u);
    EXPECT_EQ(Count(0x4200C), 1u);

    VXNPC* npc = Npc(1, 4, 14, 25); // skill 0 is short of 150: no message, posture 1
    // Past the interval, so the missing strike below cannot be blamed on the attack timer.
    clock.Advance(kInterval + 1);
    actor->Words()[VXInfo::kPosture] = VX_POSTURE_ATTACKING;
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    // Attack stays silent where TryCollect, called directly with too low a skill, would show a
    // line.
    EXPECT_TRUE(world.info.empty());
    EXPECT_EQ(Posture(), 1u);
    EXPECT_EQ(Count(0x4200C), 1u);
    // At level 5 a skill of 0 is enough, so the same NPC is now gathered. The strike count stays
    // at the one blow given to the runner.
    Set(npc, 3000, 5);
    clock.Advance(kInterval + 1);
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    EXPECT_EQ(Count(0x4200D), 1u);
    EXPECT_EQ(Count(0x4200C), 1u);
    // Scenery is not struck.
    VXSimulationObject scenery;
    EXPECT_EQ(actor->Attack(&scenery), VX_OK);
    // One strike and one gathering so far; the attack on the scenery adds neither.
    EXPECT_EQ(world.sent.size(), 2u);
}

TEST_F(ActorTest, OutOfRangeWalksTowardTheTargetOncePer401Ms) {
    VXNPC* npc = Npc(10, 0);
    clock.Advance(401); // the walk tick starts at construction
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    ASSERT_EQ(Count(0x42009), 1u);
    // The message carries the centre of the target's own cell, not of a cell next to it.
    EXPECT_EQ(world.sent.back(), (SentMessage{0x42009, uint32_t(CentreX(kCellX + 10)), uint32_t(CentreY(kCellY)), 0}));
    EXPECT_GT(actor->GetPathLength(), 0u);
    int32_t action = 0;
    actor->GetAction(&action);
    EXPECT_EQ(action, int32_t(VX_ACTION_WALK));
    // After 400 ms it is still too early, and one more makes 401, which is enough. Unlike the
    // attack interval, this one counts from the moment it is reached.
    clock.Advance(400);
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    EXPECT_EQ(Count(0x42009), 1u);
    clock.Advance(1);
    EXPECT_EQ(actor->Attack(npc), VX_OK);
    EXPECT_EQ(Count(0x42009), 2u);

    // Status bits 0x01 or 0x10 hold the actor where it is.
    for (uint32_t flags : {0x01u, 0x10u}) {
        actor->Words()[VXInfo::kStatusFlags] = flags;
        // Enough time passes for another walk on each round, so the unchanged count is owed to the
        // status bits alone.
        clock.Advance(401);
        EXPECT_EQ(actor->Attack(npc), VX_OK);
        EXPECT_EQ(Count(0x42009), 2u);
    }
    EXPECT_EQ(Count(0x4200C), 0u);
}

// Walks one attack through its ticks: start, wrong skill, strike, refusal, dead target, missing
// target. Posture is set back to attacking before each new ending, because the previous one left
// it at 1.
TEST_F(ActorTest, AttackTicks) {
    VXNPC* npc = Npc(1, 0);
    Set(actor, 3034, 2);
    Set(actor, 1011, kNpcId);
    actor->Words()[VXInfo::kPosture] = VX_POSTURE_ATTACKING;
    actor->OnTick(); // first tick only starts
    EXPECT_TRUE(world.sent.empty());
    actor->OnTick(); // the chosen skill is not the physical attack: nothing
    EXPECT_TRUE(world.sent.empty());
    // The chosen skill is compared first, so the skill check is not even asked about another one.
    EXPECT_TRUE(skillUse.checkedSkills.empty());

    Set(actor, 5201, VX_SKILL_PHYSICAL_ATTACK);
    actor->OnTick();
    EXPECT_EQ(Count(0x4200C), 1u);
    skillUse.useResult = VX_E_SKILL_TOO_FAR; // too far still strikes or walks
    clock.Advance(kInterval + 1);
    actor->OnTick();
    EXPECT_EQ(Count(0x4200C), 2u);
    EXPECT_EQ(Posture(), VX_POSTURE_ATTACKING);
    skillUse.useResult = 0x20009;
    // The clock has not moved since the last strike, so this shows that a refusal ends the attack
    // within the interval too.
    actor->OnTick();
    EXPECT_EQ(Posture(), 1u);

    // A dead target is marked dead and the attack ends.
    skillUse.useResult = VX_OK;
    actor->Words()[VXInfo::kPosture] = VX_POSTURE_ATTACKING;
    Set(npc, 3007, 0);
    actor->OnTick();
    EXPECT_EQ(Get(npc, 1021), VX_POSTURE_DEAD);
    EXPECT_EQ(Posture(), 1u);

    // A target that is gone ends the attack once the actor may stop.
    actor->Words()[VXInfo::kPosture] = VX_POSTURE_ATTACKING;
    Set(actor, 1011, 777);
    actor->OnTick();
    EXPECT_EQ(Posture(), 1u);
}

TEST_F(ActorTest, DeadActorIsInactiveAndTakesOnlyActionThirteen) {
    // Queued while the actor is still alive, to show that the tick after death empties the queue.
    actor->AddPendingAction(6, 3, 1);
    actor->Words()[VXInfo::kPosture] = VX_POSTURE_DEAD;
    actor->OnTick();
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint32_t active = 1;
    actor->IsActive(&active);
    EXPECT_EQ(active, 0u);
    int32_t action = 0;
    actor->GetAction(&action);
    EXPECT_EQ(action, int32_t(VX_ACTION_DIE));
    EXPECT_EQ(actor->GetPendingActionCount(), 0u);
    // Asking for another action is ignored while the actor is dead; the dying action stays.
    actor->SetAction(0);
    actor->GetAction(&action);
    EXPECT_EQ(action, int32_t(VX_ACTION_DIE));
}

TEST_F(ActorTest, TitleLineForTheLocalActorOnly) {
    const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(font)) GTEST_SKIP() << "no DejaVu font";
    fs::create_directories(install / "resource" / "font");
    fs::copy_file(font, install / "resource" / "font" / "00001.fnt");
    VXFontManager fonts;
    ASSERT_EQ(fonts.Init(), VX_OK);
    ASSERT_EQ(fonts.LoadFonts(platform::FromUtf8(install.string()).c_str()), 1);
    // The global pointer now refers to a local object, so it is set back to null at the end of the
    // test.
    VXClientSetFontManager(&fonts);
    const int32_t h = fonts.GetHeight(0);

    uint32_t* word = nullptr;
    ASSERT_EQ(actor->GetFieldOffset(1002, &word, nullptr), VX_OK);
    const std::u16string name = u"Ayla";
    // Text properties hold UTF-16 units packed two to a word, so the word pointer is read as a
    // char16_t array.
    for (size_t i = 0; i < name.size(); ++i) reinterpret_cast<char16_t*>(word)[i] = name[i];
    ASSERT_EQ(actor->GetFieldOffset(1084, &word, nullptr), VX_OK);
    // A title of 32 units without a terminator is read as 32 units, not into the next field.
    for (int i = 0; i < 32; ++i) reinterpret_cast<char16_t*>(word)[i] = u'T';
    Set(actor, 1003, 0x00FF00);
    EXPECT_EQ(actor->Title(), VXString(std::u16string(32, u'T').c_str()));

    // Draws before it asks, so the rectangle belongs to the state the test has just set up.
    auto rect = [&](int32_t* r) {
        actor->DrawName();
        return actor->GetNameRect(&r[0], &r[1], &r[2], &r[3]);
    };
    int32_t r[4] = {};
    ASSERT_TRUE(rect(r)); // not the local actor: the name alone
    EXPECT_EQ(r[3] - r[1], h);
    world.localActor = kActorId;
    ASSERT_TRUE(rect(r));
    EXPECT_EQ(r[3] - r[1], 2 * h);
    // The bottom edge rests on the actor's cell centre, so a second line makes the block grow
    // upward.
    EXPECT_EQ(r[3], CentreY(kCellY));
    // The title is drawn in brackets, which count towards the width: 34 units for a title of 32.
    const int32_t titleWidth = fonts.GetTextWidth((u"(" + std::u16string(32, u'T') + u")").c_str(), 0);
    EXPECT_EQ(r[2] - r[0], titleWidth); // wider than the name
    // The title line is white, the name in its colour, each above its black shadow.
    CGfxSurface& back = *backHolder->GetSurface();
    // The rectangle is split at one line height. The upper part, the name, is searched for pure
    // green, 0x07E0 in 5-6-5 format, and the lower part, the title, for white, 0xFFFF.
    int white = 0, green = 0;
    for (int32_t yy = r[1]; yy < r[3]; ++yy)
        for (int32_t xx = r[0]; xx < r[2]; ++xx) {
            const uint16_t px = Px(back, xx, yy);
            (yy < r[1] + h ? green : white) += px == (yy < r[1] + h ? 0x07E0 : 0xFFFF);
        }
    // Loose lower bounds, as the number of fully coloured pixels depends on how the glyphs are
    // rasterised.
    EXPECT_GT(white, 20);
    EXPECT_GT(green, 10);
    // Without a title the local actor's name stands alone.
    ASSERT_EQ(actor->GetFieldOffset(1084, &word, nullptr), VX_OK);
    // Clearing one word zeroes the first two units, which makes the title empty although the rest
    // of the T's remain.
    word[0] = 0;
    ASSERT_TRUE(rect(r));
    EXPECT_EQ(r[3] - r[1], h);
    VXClientSetFontManager(nullptr);
}

// The table starts at property 8200 in VXActor, with 80 entries, and at 12001 in VXNPC, with 5.
// GetEquipSlot reads the first word of an entry, so index 79 is found at word 316.
TEST(RecordPerformer, EquipmentEntriesOfFourWords) {
    VXActor actor;
    VXNPC npc;
    uint32_t* word = nullptr;
    ASSERT_EQ(actor.GetFieldOffset(8200, &word, nullptr), VX_OK);
    word[0] = 11;       // entry 0
    word[4 * 79] = 22;  // entry 79, the last
    ASSERT_EQ(npc.GetFieldOffset(12001, &word, nullptr), VX_OK);
    word[4 * 4] = 33;   // entry 4, the last
    // An index past the end is no error: the call returns VX_OK and gives 0. Index 80 is the first
    // beyond the actor's table, and 5 the first beyond the NPC's.
    const struct {
        VXPerformer* p;
        uint32_t index, value;
    } cases[] = {{&actor, 0, 11}, {&actor, 79, 22}, {&actor, 80, 0}, {&actor, 0xFFFFFFFF, 0},
                 {&npc, 4, 33},   {&npc, 5, 0},     {&npc, 1u << 30, 0}};
    for (const auto& c : cases) {
        // Starts at 99 so that an output left unwritten cannot pass for the expected 0.
        uint32_t value = 99;
        EXPECT_EQ(c.p->GetEquipSlot(c.index, &value), VX_OK);
        EXPECT_EQ(value, c.value) << c.index;
    }
}
