// Skill use on the builder's default skill table: the caster and target checks, the script
// function's requests, the reply's reactions, moves and cooldowns, attributes, states and buffs.
// Expected values are worked out by hand from the skill rules.
// Replies are written with designated initializers that leave the rest at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "core/VXByteReader.h"
#include "platform/Utf.h"
#include "tests/world/SkillUseTestKit.h"
#include "world/VXPerformerLife.h"

#include <climits>
#include <functional>
#include <sstream>
#include <string>

using namespace skilltest;

namespace {

// Skills of the default table by identifier.
enum : uint32_t {
    // Plain uint32_t values, so the names can be passed as skill identifiers and packed without a
    // cast. The numbers must match the identifiers in the default table. A gap such as 13 to 15 is
    // just an identifier that no test here names.
    kMend = 1, kFirebolt = 2, kHealingCircle = 3, kQuake = 4, kBlessing = 5, kCleanse = 6, kMeteor = 7, kWard = 8,
    kChain = 9, kCharge = 10, kBash = 11, kManaShield = 12, kSilence = 16, kPassive = 17, kCleave = 18,
    kPiercing = 19, kEmptyHands = 20, kArrowStorm = 21, kAuraBelow = 22, kAuraFront = 25, kDrain = 26,
    kOverflow = 27, kStarfall = 28,
};

// Builds the word that holds a skill and its level: the skill in the high 16 bits, the level in
// the low 16. Packed(16, 1) is 0x00100001. The shift binds tighter than the or, and a level of
// 65536 or more would spill into the skill number.
uint32_t Packed(uint32_t skill, uint32_t level) { return skill << 16 | level; }

// Reads a request's extra block as little-endian words so that expectations can be written as
// numbers. The test i + 4 <= size avoids subtracting from an unsigned size, which would wrap for
// blocks under four bytes. One to three trailing bytes are dropped, so a test that cares about the
// exact length has to check the size itself.
std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) out.push_back(VXLoadLE32(bytes.data() + i));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Caster checks

TEST_F(SkillWorld, CanUseSkillStepsInOrder) {
    // One row per answer of the caster check. setup changes the cleared caster just before the
    // call, so a row describes its difference from a plain, ready player and does not depend on
    // the rows above it.
    struct Row {
        const char* what;
        uint32_t skill;
        std::function<void()> setup;
        VXResult expected;
    };
    // Read once, so that the last-use ticks in the rows and the check's own reading share one
    // moment. The test clock is not advanced here; with a tick 999 before it Firebolt's 1000 ms
    // have not passed, with 1000 they have.
    const uint32_t now = platform::TickCount();
    // A skill found in no slot is judged by the level in slot 0, so Mend at level 1 there lets an
    // unlearnt Firebolt through. Levels 0 and 60000 fail the range test with 0x20008, while 59999
    // passes it and fails later, at the lookup of its level record, with 0x20001. The two codes
    // therefore show which step refused.
    const std::vector<Row> rows = {
        {"no caster", kFirebolt, [&] { client.local = 77; }, 0x20002},
        {"unknown skill", 9000, [] {}, 0x20001},
        {"not held: slot 0's level", kFirebolt, [&] { Learn(kMend, 1); }, VX_OK},
        {"level 0", kFirebolt, [&] { Learn(kFirebolt, 0); }, 0x20008},
        {"level 60000", kFirebolt, [&] { Learn(kFirebolt, 60000); }, 0x20008},
        {"level 59999 has no record", kFirebolt, [&] { Learn(kFirebolt, 59999); }, 0x20001},
        {"passive", kPassive, [&] { Learn(kPassive, 1); }, 0x20010},
        {"never used", kFirebolt, [&] { Learn(kFirebolt, 1, 3); }, VX_OK},
        {"one below the cooldown", kFirebolt,
         [&] { Learn(kFirebolt, 1, 3); Set(player, 4135 + 3, now - 999); }, 0x20006},
        {"exactly the cooldown", kFirebolt,
         [&] { Learn(kFirebolt, 1, 3); Set(player, 4135 + 3, now - 1000); }, VX_OK},
        {"magic forbidden (0x4)", kFirebolt, [&] { Learn(kFirebolt, 1); Set(player, 1031, 0x4); }, 0x2000b},
        {"magic forbidden (0x10)", kFirebolt, [&] { Learn(kFirebolt, 1); Set(player, 1031, 0x10); }, 0x2000b},
        {"other flags allow", kFirebolt, [&] { Learn(kFirebolt, 1); Set(player, 1031, 0x100); }, VX_OK},
        {"power below the cost", kFirebolt, [&] { Learn(kFirebolt, 1); Set(player, 3010, 7); }, 0x20005},
        {"power at the cost", kFirebolt, [&] { Learn(kFirebolt, 1); Set(player, 3010, 8); }, VX_OK},
        {"cleave, sword", kCleave, [&] { Learn(kCleave, 1); Set(player, 1052, 1); }, VX_OK},
        {"cleave, spear", kCleave, [&] { Learn(kCleave, 1); Set(player, 1052, 2); }, 0x2000d},
        {"cleave, no weapon kind", kCleave, [&] { Learn(kCleave, 1); Set(player, 1052, 7); }, 0x2000d},
        {"piercing, bow", kPiercing, [&] { Learn(kPiercing, 1); Set(player, 1052, 3); }, VX_OK},
        {"empty hands, none held", kEmptyHands, [&] { Learn(kEmptyHands, 1); Set(player, 5004, 0); }, VX_OK},
        {"empty hands, one held", kEmptyHands, [&] { Learn(kEmptyHands, 1); Set(player, 5004, 1); }, 0x2000d},
        {"arrows, some", kArrowStorm, [&] { Learn(kArrowStorm, 1); Set(player, 5005, 1); }, VX_OK},
        {"arrows, none", kArrowStorm, [&] { Learn(kArrowStorm, 1); Set(player, 5005, 0); }, 0x2000d},
    };
    for (const Row& row : rows) {
        // Clears all 40 skill slots: the skill at 4050 + 2i, its level at 4051 + 2i and its
        // last-use tick at 4135 + i. A skill left over from an earlier row could otherwise be
        // found first and decide the answer.
        for (uint32_t i = 0; i < 40; ++i) {
            Set(player, 4050 + 2 * i, 0);
            Set(player, 4051 + 2 * i, 0);
            Set(player, 4135 + i, 0);
        }
        // Restores the status flags, the magic power, the weapon kind and the local player, which
        // the rows alter. Attributes 5004 and 5005 are not restored, because the rows that depend
        // on them set them themselves.
        Set(player, 1031, 0);
        Set(player, 3010, 200);
        Set(player, 1052, 0);
        client.local = 1;
        row.setup();
        // The five trailing pointers are optional outputs. Passing null for all of them checks
        // that the answer can be had alone.
        EXPECT_EQ(CanUseSkill(client.local, row.skill, nullptr, nullptr, nullptr, nullptr, nullptr), row.expected)
            << row.what;
    }
}

// Checks the cost that CanUseSkill reports against the cost rule itself. Drain and Overflow cost a
// share of the power of 200: 100 is half of it and -50 a quarter with the sign turned, so such a
// cost is negative. Status flag 0x100 halves whichever kind it is: 8 becomes 4, 100 becomes 50,
// -50 becomes -25.
TEST_F(SkillWorld, CostsAreAbsoluteOrSharesOfThePower) {
    struct Row {
        uint32_t skill;
        uint32_t flags;
        int32_t cost;
    } rows[] = {
        {kFirebolt, 0, 8},  {kFirebolt, 0x100, 4}, {kDrain, 0, 100},
        {kDrain, 0x100, 50}, {kOverflow, 0, -50},  {kOverflow, 0x100, -25},
    };
    for (const Row& row : rows) {
        Learn(row.skill, 1);
        Set(player, 1031, row.flags);
        int32_t cost = 0;
        // Starts at a slot the skill is not in, so the later comparison with 0 proves that the
        // call wrote the slot it found.
        uint32_t slot = 9;
        EXPECT_EQ(CanUseSkill(1, row.skill, nullptr, nullptr, nullptr, &slot, &cost), VX_OK);
        EXPECT_EQ(cost, row.cost) << row.skill << " " << row.flags;
        EXPECT_EQ(slot, 0u);
    }
    // Beyond 10000 in either direction the excess counts in 1024ths of the base: 10512 leaves 512,
    // and 512 x 200 >> 10 is 100. Exactly 10000 is still an absolute cost, which the next pair of
    // lines fixes as the boundary.
    EXPECT_EQ(ScaleCost(10512, 200), 100);
    EXPECT_EQ(ScaleCost(-10512, 200), -100);
    EXPECT_EQ(ScaleCost(10000, 200), 10000);
    EXPECT_EQ(ScaleCost(-10000, 200), -10000);
    // INT_MIN has no positive counterpart in 32 bits, so its magnitude must be taken in 64.
    // 2147483648 - 10000 is 2147473648; times 200 and shifted right by 10 gives 419428446, and the
    // sign goes back on last.
    EXPECT_EQ(ScaleCost(INT_MIN, 200), int32_t(-(((int64_t(2147483648) - 10000) * 200) >> 10)));
    // A share of a huge base is held at the limit instead of wrapping.
    EXPECT_EQ(ScaleCost(INT_MAX, INT_MAX), INT_MAX);
    // The lower limit needs its own case, since a clamp that guards the upper end alone would let
    // this product wrap to a positive cost.
    EXPECT_EQ(ScaleCost(INT_MIN, INT_MAX), INT_MIN);
}

// Cleave is refused to a player whose weapon kind is 2 or 7, yet a creature with no weapon set may
// use it. The weapon test must therefore depend on the caster being a player. The creature's first
// slot is written by hand, with the same attribute numbers as a player's.
TEST_F(SkillWorld, NonPlayersPassWeaponsAndCooldowns) {
    VXNPC* npc = AddNpc(5, 1000, 1000, kFriend);
    Set(npc, 4050, kCleave);
    Set(npc, 4051, 1);
    EXPECT_EQ(CanUseSkill(5, kCleave, nullptr, nullptr, nullptr, nullptr, nullptr), VX_OK);
}

// ---------------------------------------------------------------------------------------------
// Target checks

TEST_F(SkillWorld, CheckSkillTargetByAimAndHostility) {
    // Where the caster stands: within every skill's range, Assault 0 included.
    VXActor* ally = AddActor(2, 1000, 1000, kFriend);
    // The enemy shares the caster's spot too, so that distance cannot be the cause of a refusal
    // and the aim and the side alone decide.
    VXActor* enemy = AddActor(3, 1000, 1000, kEnemy);
    // The two refusals mirror each other: 0x20009 when a hostile skill is aimed at a friend,
    // 0x2000a when a helpful one is aimed at an enemy. Mend accepts both because the named target
    // is ignored.
    struct Row {
        uint32_t skill;
        VXResult onFriend, onEnemy;
    } rows[] = {
        {kMend, VX_OK, VX_OK}, // aim 0 takes the caster whatever is named
        {kFirebolt, 0x20009, VX_OK},   {kHealingCircle, VX_OK, 0x2000a}, {kQuake, 0x20009, VX_OK},
        {kBlessing, VX_OK, 0x2000a},   {kCleanse, VX_OK, 0x2000a},  {kMeteor, 0x20009, VX_OK},
        {kWard, VX_OK, 0x2000a},      {kChain, 0x20009, VX_OK},
    };
    for (const Row& row : rows) {
        const VXSkillRecord* skill = table.FindSkill(row.skill);
        const VXSkillLevel* level = skill->GetLevel(1);
        VXPerformer* target = nullptr;
        EXPECT_EQ(CheckSkillTarget(player, skill, level, ally->GetId(), &target), row.onFriend) << row.skill;
        EXPECT_EQ(CheckSkillTarget(player, skill, level, enemy->GetId(), nullptr), row.onEnemy) << row.skill;
        // For aim 0 the call succeeds and hands back the caster instead of the ally that was
        // named. A caller has to go on with the returned performer, not with the identifier it
        // passed in.
        if (row.skill == kMend) {
            EXPECT_EQ(target, player);
        }
    }
}

TEST_F(SkillWorld, CheckSkillTargetRangeLifeAndBlocks) {
    const VXSkillRecord* bolt = table.FindSkill(kFirebolt); // Assault 8: 128 across, 64 up or down
    const VXSkillLevel* level = bolt->GetLevel(1);
    // Default life and posture, so the first part of the test is about distance alone. The states
    // that make a target invalid are set one at a time further down.
    VXActor* enemy = AddActor(3, 1000, 1000, kEnemy);
    // reach is given to both performers, and both count. With 1 each, Assault 8 acts as 10: 10 x
    // 16 = 160 across and 10 x 8 = 80 up or down. So 160, 80 passes and 161 across does not.
    struct Row {
        const char* what;
        int32_t dx, dy, reach;
        VXResult expected;
    } rows[] = {
        {"R x 16 across", 128, 0, 0, VX_OK},      {"one further", 129, 0, 0, 0x20004},
        {"R x 16 left", -128, 0, 0, VX_OK},       {"R x 8 down", 0, 64, 0, VX_OK},
        {"one lower", 0, 65, 0, 0x20004},         {"one higher", 0, -65, 0, 0x20004},
        {"both reaches add", 160, 80, 1, VX_OK},  {"past both reaches", 161, 0, 1, 0x20004},
    };
    for (const Row& row : rows) {
        enemy->SetMapPosition(1000 + row.dx, 1000 + row.dy);
        Set(player, 1063, row.reach);
        Set(enemy, 1063, row.reach);
        EXPECT_EQ(CheckSkillTarget(player, bolt, level, 3, nullptr), row.expected) << row.what;
    }
    // Takes the reaches and the offset back out. Otherwise the next refusals could come from the
    // distance instead of from the cause each line names.
    Set(player, 1063, 0);
    Set(enemy, 1063, 0);
    enemy->SetMapPosition(1000, 1000);
    EXPECT_EQ(CheckSkillTarget(player, bolt, level, 77, nullptr), 0x20003) << "missing";
    // Life and posture are separate conditions with the same code. Life is put back to 10 before
    // posture 3 is set, so that each of the two is shown to refuse by itself.
    Set(enemy, 3007, 0);
    EXPECT_EQ(CheckSkillTarget(player, bolt, level, 3, nullptr), 0x20003) << "no life";
    Set(enemy, 3007, 10);
    Set(enemy, 1021, 3);
    EXPECT_EQ(CheckSkillTarget(player, bolt, level, 3, nullptr), 0x20003) << "dead";
    Set(enemy, 1021, 1);
    // A null caster and a null level give the same 0x20002, before anything is read through them.
    // The enemy is made valid again just above, so the target is not the cause.
    EXPECT_EQ(CheckSkillTarget(nullptr, bolt, level, 3, nullptr), 0x20002);
    EXPECT_EQ(CheckSkillTarget(player, bolt, nullptr, 3, nullptr), 0x20002);

    // A blocking state (StateControl 3) sharing a state bit refuses a state skill, in either bank.
    const VXSkillRecord* shield = table.FindSkill(kManaShield);
    // Shows first that the shield passes on a player without states. This has to hold before the
    // refusals below can be put down to the word being written.
    ASSERT_EQ(CheckSkillTarget(player, shield, shield->GetLevel(1), 1, nullptr), VX_OK);
    // Word 394 and word 387 each lie in a different bank of packed skills, so a scan that covers
    // just one bank would miss one of them. Word 387 is directly followed by the end tick at 388,
    // which the last check uses to show that the scan stops in time.
    for (uint32_t word : {394u, 382u + 5u}) {
        player->Words()[word] = Packed(kSilence, 1);
        EXPECT_EQ(CheckSkillTarget(player, shield, shield->GetLevel(1), 1, nullptr), 0x2000a) << word;
        // Empties the word again so that the second pass, and the end tick check after the loop,
        // see a single value at a time.
        player->Words()[word] = 0;
    }
    // An end tick that happens to hold a blocking skill's number is no state.
    player->Words()[388] = Packed(kSilence, 1);
    EXPECT_EQ(CheckSkillTarget(player, shield, shield->GetLevel(1), 1, nullptr), VX_OK);
}

TEST_F(SkillWorld, LowLevelPlayersAndUntouchableCreatures) {
    VXActor* enemy = AddActor(3, 1000, 1000, kEnemy);
    VXActor* ally = AddActor(2, 1000, 1000, kFriend);
    VXNPC* creature = AddNpc(4, 1000, 1000, kEnemy);
    // Runs the target check for level 1 of a skill with the player as caster, which keeps the
    // level cases below to one line each. The skill must be in the table, since its record is used
    // without a test.
    auto check = [&](uint32_t skill, uint32_t target) {
        const VXSkillRecord* s = table.FindSkill(skill);
        return CheckSkillTarget(player, s, s->GetLevel(1), target, nullptr);
    };
    // The protection ends at level 10: 9 is refused, 10 is allowed. It applies to strikes between
    // players and works from both sides, as the later case with a caster of level 9 shows.
    Set(enemy, 3000, 9);
    EXPECT_EQ(check(kFirebolt, 3), 0x2000a) << "hostile, GoodBad 0, aim 1";
    EXPECT_EQ(check(kChain, 3), 0x2000a) << "aim 8";
    Set(enemy, 3000, 10);
    EXPECT_EQ(check(kFirebolt, 3), VX_OK);
    // The player stays at level 9 for the rest of the test. The helpful skills that follow pass
    // with both players under 10, and Firebolt on the creature passes with both the caster and the
    // creature under 10, so none of them depends on a high-level caster.
    Set(player, 3000, 9);
    EXPECT_EQ(check(kFirebolt, 3), 0x2000a) << "the caster below 10";
    Set(ally, 3000, 5);
    EXPECT_EQ(check(kBlessing, 2), VX_OK) << "GoodBad 1";
    EXPECT_EQ(check(kHealingCircle, 2), VX_OK) << "aim 2, GoodBad 0";
    EXPECT_EQ(check(kWard, 2), VX_OK) << "aim 7, GoodBad 1";
    EXPECT_EQ(check(kMend, 2), VX_OK) << "aim 0 is the caster";
    // Creatures have no level rule; state 4 cannot be a skill's target.
    Set(creature, 3000, 1);
    EXPECT_EQ(check(kFirebolt, 4), VX_OK);
    // State 4 refuses even though the same creature was a valid target one line earlier, so its
    // state is the cause and not its side or its level.
    Set(creature, 1006, 4);
    EXPECT_EQ(check(kFirebolt, 4), 0x2000a);
}

// Builds its own small world instead of using the fixture, with a single performer that is both
// caster and target. Aim 9 and an absent aim must end in the general skill error 0x20000 and not
// in a camp or range refusal.
TEST(SkillUseAims, AimsOutsideTheTableAreSkillErrors) {
    SkillTable own;
    // Each entry is an identifier, the record's columns and a list of levels. The pair of braces
    // around nothing gives one level with all defaults, which is needed for GetLevel(id, 1) to
    // find a record.
    actortest::MakeSkillTable(own, {{40, {{u"MagicAim", u"9"}}, {{}}}, {41, {}, {{}}}});
    SkillTableScope scope(&own);
    VXSimulationObjectManager objects;
    ASSERT_EQ(objects.Init(), VX_OK);
    auto* a = new VXActor;
    ASSERT_EQ(a->Init(), VX_OK);
    a->SetId(1);
    a->Words()[58] = 10;
    ASSERT_EQ(objects.Add(a), VX_OK);
    actortest::BareWorldHost host;
    host.objects = &objects;
    // The host gives the skill code its view of the world, and it keeps pointers to this
    // function's locals. It has to be installed before the checks and withdrawn before those
    // locals go.
    VXSetScriptDataHost(&host);
    a->Words()[184] = 1; // its own camp: not hostile to itself
    a->Words()[35] = 1;
    for (uint32_t id : {40u, 41u}) // MagicAim 9, and absent (-1)
        EXPECT_EQ(CheckSkillTarget(a, own.FindSkill(id), own.GetLevel(id, 1), 1, nullptr), 0x20000) << id;
    // Withdrawn first, so that nothing can reach the object manager through the host while its
    // performers are being deleted.
    VXSetScriptDataHost(nullptr);
    objects.DeleteAll();
}

// Covers skill 9999, the plain attack, which has its own target rules: a dead target and a
// low-level player both give 0x2000a here, where a skill answers 0x20003 for the dead. Each
// refusal is undone before the next one is set up.
TEST_F(SkillWorld, PhysicalAttackChecks) {
    VXActor* enemy = AddActor(3, 1000 + 32, 1000, kEnemy);
    VXActor* ally = AddActor(2, 1000, 1000, kFriend);
    VXNPC* creature = AddNpc(4, 1000, 1000, kEnemy);
    // Attribute 3034 is the attack's reach: 2 x 16 = 32 across and 2 x 8 = 16 up or down. The
    // enemy stands at exactly 32, which still counts as within reach.
    Set(player, 3034, 2);
    EXPECT_EQ(UseSkillOnTarget(player, enemy, 9999), VX_OK);
    EXPECT_EQ(UseSkillOnTarget(player, ally, 9999), 0x20009);
    Set(creature, 1006, 4);
    EXPECT_EQ(UseSkillOnTarget(player, creature, 9999), 0x2000a);
    // Of the two flag values tried here, 0x10 forbids the strike and 0x1 does not. The first
    // attack has already shown that the same enemy is a valid target.
    Set(player, 1031, 0x10);
    EXPECT_EQ(UseSkillOnTarget(player, enemy, 9999), 0x2000b);
    Set(player, 1031, 0x1);
    EXPECT_EQ(UseSkillOnTarget(player, enemy, 9999), VX_OK) << "only 0x12 forbids the strike";
    Set(enemy, 3007, 0);
    EXPECT_EQ(UseSkillOnTarget(player, enemy, 9999), 0x2000a);
    Set(enemy, 3007, 10);
    Set(enemy, 3000, 3);
    EXPECT_EQ(UseSkillOnTarget(player, enemy, 9999), 0x2000a);
    // Back above level 10, because the two distance checks that follow would otherwise be answered
    // by the level rule.
    Set(enemy, 3000, 30);
    enemy->SetMapPosition(1000 + 33, 1000);
    EXPECT_EQ(UseSkillOnTarget(player, enemy, 9999), 0x20004);
    enemy->SetMapPosition(1000, 1000 + 17);
    EXPECT_EQ(UseSkillOnTarget(player, enemy, 9999), 0x20004);
    // Another skill: the caster checks first, then the target's.
    EXPECT_EQ(UseSkillOnTarget(player, enemy, kFirebolt), 0x20008) << "not learnt: slot 0 holds level 0";
    Learn(kFirebolt, 1);
    EXPECT_EQ(UseSkillOnTarget(player, ally, kFirebolt), 0x20009);
    // The enemy still stands 17 lower, outside the plain attack's 16, but within Firebolt's 64.
    // The range therefore comes from the skill in use and not from attribute 3034.
    EXPECT_EQ(UseSkillOnTarget(player, enemy, kFirebolt), VX_OK);
}

// ---------------------------------------------------------------------------------------------
// ClientUseSkill

class ClientUseSkillTest : public SkillWorld {
protected:
    // Calls the script function with one integer argument, the way a script passes a skill. It
    // takes a signed value so that negative skills can be tried as well.
    uint32_t Use(int32_t skill) {
        VXMsgParam arg;
        arg.SetInteger(skill);
        return ClientUseSkill(1, &arg);
    }
    // Reads script global #1, where the function leaves 0 for accepted or ignored and 1 for
    // refused. If the global cannot be read as an integer the result stays -1, which matches
    // neither.
    int32_t Result() {
        int32_t v = -1;
        client.globals[1].GetInteger(&v);
        return v;
    }
};

// The first strike goes out and starts a three-second interval. At 2999 ms a second call still
// returns VX_OK but sends nothing and shows the preparation message, so a caller cannot tell from
// the result that it was held back. At 3000 ms the next request goes out.
TEST_F(ClientUseSkillTest, PhysicalAttackAtMostEveryThreeSeconds) {
    AddActor(3, 1010, 1000, kEnemy);
    client.locked = 3;
    Set(player, 5201, 9999);
    Set(player, 3034, 2);
    EXPECT_EQ(Use(9999), VX_OK);
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].caster, 1u);
    EXPECT_EQ(client.requests[0].skill, 9999u);
    EXPECT_EQ(client.requests[0].centre, 3u);
    EXPECT_EQ(client.requests[0].targets, std::vector<uint32_t>{3});
    EXPECT_TRUE(client.requests[0].extra.empty());
    // The attack state and the target are set on the player as soon as the request is sent,
    // without waiting for a reply.
    EXPECT_EQ(Get(player, 1021), 2) << "attacking";
    EXPECT_EQ(Get(player, 1011), 3);
    clock.Advance(2999);
    EXPECT_EQ(Use(9999), VX_OK);
    EXPECT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.info, std::vector<std::u16string>{u"The skill has not been prepared."}) << "held back unsaid";
    clock.Advance(1);
    EXPECT_EQ(Use(9999), VX_OK);
    EXPECT_EQ(client.requests.size(), 2u);
}

TEST_F(ClientUseSkillTest, PhysicalAttackRefusalsAndGathering) {
    VXNPC* herb = AddNpc(4, 1010, 1000, kEnemy);
    Set(herb, 1006, 4);
    client.locked = 4;
    Set(player, 5201, 9999);
    // Flag 0x2 forbids the plain attack before the target matters. The function answers 0x20012
    // for it, while the check behind it, asked directly in the test above, uses 0x2000b.
    Set(player, 1031, 0x2);
    EXPECT_EQ(Use(9999), 0x20012u);
    EXPECT_EQ(client.info.back(), u"Your current status does not allow you to use physics attack.");
    EXPECT_TRUE(client.requests.empty());
    Set(player, 1031, 0);

    // The check's answer decides: 0 and 0x20004 strike, a gatherable's 0x2000a gathers, every
    // other refusal stops with no request and says the check's reason.
    VXNPC* farHerb = AddNpc(5, 3000, 1000, kEnemy);
    Set(farHerb, 1006, 4);
    AddNpc(6, 1010, 1000, kEnemy);                 // monster
    AddNpc(7, 3000, 1000, kEnemy);                 // monster out of reach
    Set(AddNpc(8, 1010, 1000, kEnemy), 3007, 0);   // dead monster
    Set(AddNpc(9, 1010, 1000, kFriend), 1006, 7);  // trader
    Set(AddNpc(10, 1010, 1000, kFriend), 1006, 4); // a gatherable of the player's own side
    VXActor* rookie = AddActor(11, 1010, 1000, kEnemy);
    Set(rookie, 3000, 5); // a player below level 10 also answers 0x2000a
    Set(rookie, 1006, 4); // and its state word says nothing about gathering
    // state is the player's 1021 after the call: 2 for attacking, 5 for gathering, 1 when nothing
    // began. Being out of reach is not a refusal at this point, and the near and the far target of
    // each kind must give the same outcome.
    struct Case {
        const char* what;
        uint32_t target;
        uint32_t result;
        int32_t state; // the player's 1021 after; 1 when untouched
        const char16_t* said; // the chat view's line; none when null
    } cases[] = {
        {"gatherable", 4, VX_OK, 5, nullptr},
        {"gatherable out of reach", 5, VX_OK, 5, nullptr},
        {"monster", 6, VX_OK, 2, nullptr},
        {"monster out of reach", 7, VX_OK, 2, nullptr},
        {"dead monster", 8, 0x20012, 1, u"You cannot use the skill at that target."},
        {"trader", 9, 0x20012, 1, u"You two are in the same camp."},
        {"friendly gatherable", 10, 0x20012, 1, u"You two are in the same camp."},
        {"low-level player", 11, 0x20012, 1, u"You cannot use the skill at that target."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Steps over the three-second interval, so that a strike in an earlier case cannot hold
        // this one back and be taken for a refusal.
        clock.Advance(3000);
        // State and target are put back to neutral values, which lets a refusal be recognised by
        // both of them being unchanged.
        Set(player, 1021, 1);
        Set(player, 1011, 0);
        client.requests.clear();
        client.info.clear();
        client.locked = k.target;
        EXPECT_EQ(Use(9999), k.result);
        EXPECT_EQ(client.info, k.said ? std::vector<std::u16string>{k.said} : std::vector<std::u16string>{});
        EXPECT_EQ(Get(player, 1021), k.state);
        // The target is recorded together with the change of state and not on its own. A refused
        // attack must leave 0 here, or the player would seem to be engaged with something it never
        // attacked.
        EXPECT_EQ(Get(player, 1011), k.state == 1 ? 0 : int32_t(k.target));
        if (k.result == VX_OK) {
            ASSERT_EQ(client.requests.size(), 1u);
            EXPECT_EQ(client.requests[0].skill, 9999u);
            EXPECT_EQ(client.requests[0].targets, std::vector<uint32_t>{k.target});
        } else {
            EXPECT_TRUE(client.requests.empty());
        }
    }

    // Without a player or target the request still goes out for the server to judge.
    VXResetSkillUse();
    client.requests.clear();
    client.local = 0;
    client.locked = 0;
    EXPECT_EQ(Use(9999), VX_OK);
    ASSERT_EQ(client.requests.size(), 1u);
    // With nothing locked the list still has one entry, and that entry is 0. The plain attack does
    // not send an empty list, unlike an area skill that finds no one.
    EXPECT_EQ(client.requests[0].targets, std::vector<uint32_t>{0});
}

// Script global #1 is both the fallback input and the output. With no argument the skill is read
// from it, and the call then overwrites it with 0 or 1, so the skill number is gone afterwards.
TEST_F(ClientUseSkillTest, ArgumentsAndResult) {
    Learn(kFirebolt, 1);
    AddActor(3, 1010, 1000, kEnemy);
    client.locked = 3;
    // From #1 when no argument is given, as the target handling and the grid call it.
    client.globals[1].SetInteger(kFirebolt);
    EXPECT_EQ(ClientUseSkill(0, nullptr), VX_OK);
    EXPECT_EQ(Result(), 0);
    ASSERT_EQ(client.requests.size(), 1u);
    // A number in text; the cooldown refuses it: result 1 and the message.
    VXMsgParam text;
    // Text is accepted as a number, with the hexadecimal prefix understood: "0x2" is 2, Firebolt.
    // No time has passed since the first use, so the cooldown refusal also proves that the text
    // named the same skill.
    text.SetString(u"0x2");
    EXPECT_EQ(ClientUseSkill(1, &text), 0x20006u);
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(client.info.back(), u"The skill has not been prepared.");
    EXPECT_EQ(client.requests.size(), 1u);
    // Outside 1-10000 nothing happens.
    for (int32_t skill : {0, -1, 10001}) {
        // Any value other than 0 and 1 serves here. Finding 0 afterwards shows that the result is
        // written even when the skill number is out of range and nothing else is done.
        client.globals[1].SetInteger(7);
        EXPECT_EQ(Use(skill), VX_OK);
        EXPECT_EQ(Result(), 0);
    }
    EXPECT_EQ(client.requests.size(), 1u);
}

// Learns the skill in slot 2, so that the last-use tick can be told apart from a write to slot 0.
// The request, the effects and the cooldown all have to come from one call, before any reply.
TEST_F(ClientUseSkillTest, SingleTargetSendsAndStartsTheCooldown) {
    Learn(kFirebolt, 1, 2);
    VXActor* enemy = AddActor(3, 1000 + 64, 1000, kEnemy);
    client.locked = 3;
    EXPECT_EQ(Use(kFirebolt), VX_OK);
    ASSERT_EQ(client.requests.size(), 1u);
    const SentRequest& r = client.requests[0];
    EXPECT_EQ(r.caster, 1u);
    EXPECT_EQ(r.skill, kFirebolt);
    EXPECT_EQ(r.centre, 3u);
    EXPECT_EQ(r.targets, std::vector<uint32_t>{3});
    // Cast effects: the caster faces east (3) and queues MagicAct 3; Effect3 on the target,
    // layer 6, no direction; Effect5 a track toward it.
    EXPECT_EQ(Get(player, 2007), 3);
    ASSERT_EQ(player->GetPendingActionCount(), 1u);
    EXPECT_EQ(player->GetPendingAction(0).action, 3);
    // The fields are the performer the effect plays on, the animation, the direction, the layer
    // and whether it repeats. -1 stands for no direction and 0 for a single run.
    EXPECT_EQ(client.players, (std::vector<StartedPlayer>{{3, 1201, -1, 6, 0}}));
    ASSERT_EQ(client.added.size(), 1u);
    EXPECT_TRUE(IsTrack(client.added[0].get()));
    // The display gets the skill and its duration in milliseconds. The tick below is the other
    // half of the cooldown, the one that the caster check compares with.
    EXPECT_EQ(client.cooldownStarts, (std::vector<std::pair<uint32_t, uint32_t>>{{kFirebolt, 1000}}));
    // Attributes are signed while ticks are unsigned, so the stored value is cast back before the
    // comparison. Without that, a tick in the upper half of the range would be compared as a
    // negative number.
    EXPECT_EQ(uint32_t(Get(player, 4135 + 2)), platform::TickCount());
    (void)enemy;
}

// A helpful skill with an enemy locked is not refused; it goes to the caster, so target 1 is sent.
// With a friend locked it goes to that friend, which shows that the fallback depends on the
// target's side and is not the rule for each use.
TEST_F(ClientUseSkillTest, FriendlySkillsFallBackToTheCaster) {
    Learn(kBlessing, 1);
    AddActor(3, 1010, 1000, kEnemy);
    AddActor(2, 1010, 1000, kFriend);
    client.locked = 3; // hostile: the caster is the target
    EXPECT_EQ(Use(kBlessing), VX_OK);
    client.locked = 2;
    // Lets the first use's cooldown run out. Otherwise the second call would be refused and there
    // would be one request instead of two.
    clock.Advance(2000);
    EXPECT_EQ(Use(kBlessing), VX_OK);
    ASSERT_EQ(client.requests.size(), 2u);
    EXPECT_EQ(client.requests[0].targets, std::vector<uint32_t>{1});
    EXPECT_EQ(client.requests[1].targets, std::vector<uint32_t>{2});
}

// A hostile skill has no such fallback. A friend as target ends the use with the check's own code,
// 1 in the script result and its text in the chat view, and the cooldown must not start for a use
// that was not sent.
TEST_F(ClientUseSkillTest, TargetRefusalSetsTheResult) {
    Learn(kFirebolt, 1);
    AddActor(2, 1010, 1000, kFriend);
    client.locked = 2;
    EXPECT_EQ(Use(kFirebolt), 0x20009u);
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(client.info.back(), u"You two are in the same camp.");
    EXPECT_TRUE(client.requests.empty());
    EXPECT_TRUE(client.cooldownStarts.empty());
}

// A fallen player (posture 3) is told its status, for a skill whatever it aims at and for the
// plain attack, and nothing is sent; a self-aimed skill must not blame a missing target.
TEST_F(ClientUseSkillTest, TheFallenAreToldTheirStatus) {
    AddActor(3, 1010, 1000, kEnemy);
    Set(player, 5201, 9999);
    const std::u16string magic = u"Your current status does not allow you to use this magic skill.";
    const std::u16string physical = u"Your current status does not allow you to use physics attack.";
    // said refers to one of the two strings above, which outlive the rows. The skills return the
    // check's 0x2000b as it is, while the plain attack returns 0x20012 with a different text.
    struct Row {
        uint32_t skill;
        uint32_t locked;
        VXResult result;
        const std::u16string& said;
    } rows[] = {
        {kMend, 0, 0x2000b, magic},     {kFirebolt, 3, 0x2000b, magic}, {kQuake, 0, 0x2000b, magic},
        {kBlessing, 3, 0x2000b, magic}, {9999, 0, 0x20012, physical},   {9999, 3, 0x20012, physical},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.skill);
        // Long enough that neither a cooldown nor the attack interval could be the reason for the
        // refusal, which leaves the posture.
        clock.Advance(10000);
        Learn(row.skill, 1);
        Set(player, 1021, 3);
        client.requests.clear();
        client.info.clear();
        client.locked = row.locked;
        EXPECT_EQ(Use(int32_t(row.skill)), row.result);
        EXPECT_EQ(client.info, std::vector<std::u16string>{row.said});
        EXPECT_TRUE(client.requests.empty());
    }
}

// A skill held in slot 38 or 39 is ignored quietly: the call returns VX_OK with result 0, sends
// nothing and says nothing. Neither the return value nor the script result tells this apart from a
// use that worked.
TEST_F(ClientUseSkillTest, ReservedSlotsAreNeverStarted) {
    AddActor(3, 1010, 1000, kEnemy);
    client.locked = 3;
    for (uint32_t slot : {38u, 39u}) {
        Learn(kFirebolt, 1, slot);
        EXPECT_EQ(Use(kFirebolt), VX_OK);
        EXPECT_EQ(Result(), 0);
        // Empties the slot, or the second pass would still find the skill in slot 38 and slot 39
        // would go untested.
        Set(player, 4050 + 2 * slot, 0);
    }
    EXPECT_TRUE(client.requests.empty());
    EXPECT_TRUE(client.info.empty());
}

TEST_F(ClientUseSkillTest, AreaSkillsWithoutTargets) {
    AddActor(2, 1010, 1000, kFriend); // no hostile target within anyone's reach
    Set(AddNpc(3, 1020, 1000, kEnemy), 1006, 4); // a gatherable: a foe no skill strikes
    // 16 x 11 is 176 across, past the 10 x 16 = 160 that Assault 10 allows. Locking it must
    // therefore give the distance refusal and not the message about having no target.
    AddNpc(4, 1000 + 16 * 11, 1000, kEnemy);     // a monster beyond Meteor Rain's Assault 10
    // A use that would reach no one sends nothing, spends nothing and says why; around a target,
    // that target's own refusal is the reason, as the single-target skills give it.
    struct Row {
        uint32_t skill;
        uint32_t locked;
        VXResult result;
        const char16_t* said; // nullptr: sent (empty) and nothing said
    } rows[] = {
        {kHealingCircle, 0, 0x20003, u"Do not have a target."}, // its centre must pass the target check
        {kQuake, 0, 0x20003, u"Do not have a target."},         // no one around: said, nothing sent
        {kMeteor, 0, 0x20003, u"Do not have a target."},        // no centre to strike around
        {kMeteor, 2, 0x20009, u"You two are in the same camp."},
        {kMeteor, 3, 0x2000a, u"You cannot use the skill at that target."},
        {kMeteor, 4, 0x20004, u"Too far away."},
        {kChain, 0, VX_OK, nullptr},
    };
    for (const Row& row : rows) {
        client.requests.clear();
        client.info.clear();
        client.cooldownStarts.clear();
        client.locked = row.locked;
        // Longer than Meteor Rain's 8000 ms, the longest cooldown checked in these tests, so that
        // no row can be refused because of the one before it.
        clock.Advance(10000);
        Learn(row.skill, 1);
        Set(player, 3010, 200);
        EXPECT_EQ(Use(row.skill), row.result) << row.skill << " on " << row.locked;
        ASSERT_EQ(client.requests.size(), row.said ? 0u : 1u) << row.skill << " on " << row.locked;
        EXPECT_EQ(client.info, row.said ? std::vector<std::u16string>{row.said} : std::vector<std::u16string>{})
            << row.skill << " on " << row.locked;
        EXPECT_EQ(client.cooldownStarts.size(), row.said ? 0u : 1u) << "only a use that went out starts its veil";
        EXPECT_EQ(Get(player, 4135), row.said ? 0 : int32_t(platform::TickCount())) << "nor counts as used";
        // Cleared after the comparison, so the next row's check that a refused use leaves 0 is not
        // met by an old tick.
        Set(player, 4135, 0);
        if (!row.said) {
            // The chained skill goes out with no targets and names the caster as its centre,
            // because there is no target to stand in for it.
            EXPECT_TRUE(client.requests[0].targets.empty());
            EXPECT_EQ(client.requests[0].centre, 1u);
        }
    }
}

TEST_F(ClientUseSkillTest, AreaSkillTakesTargetsFromTheLastFound) {
    {
        // Around the caster (aim 3), Bound 4 (strictly within 64 across, 32 down), AttackNub 0.
        SkillTable own;
        // Bound 4 gives 4 x 16 = 64 across and 4 x 8 = 32 up or down. AttackNub 0 is read back as
        // 1, so a level that leaves the count at zero still searches for one target.
        actortest::MakeSkillTable(own, {{60, {{u"MagicAim", u"3"}},
                                         {{{u"Assault", u"4"}, {u"Bound", u"4"}, {u"AttackNub", u"0"}}}}});
        // The scope makes this table the current one until the inner block closes. Meteor Rain
        // below needs the default table back, hence the block.
        SkillTableScope scope(&own);
        Learn(60, 1);
        AddActor(3, 1000 + 10, 1000, kEnemy);
        AddActor(4, 1000 + 20, 1000, kEnemy);
        EXPECT_EQ(Use(60), VX_OK);
        ASSERT_EQ(client.requests.size(), 1u);
        EXPECT_EQ(client.requests[0].targets, std::vector<uint32_t>{3}) << "AttackNub 0 searches one";
        EXPECT_EQ(own.GetLevel(60, 1)->AttackNub(), 1);
    }

    // Meteor Rain (aim 6): around the locked target (4), hostile ones; Bound 5 (strictly within
    // 80 x 40).
    clock.Advance(10000);
    // Distances are now counted from the locked target at 1020 and not from the caster: 1099 is 79
    // away and 1100 is 80. Performers 3 and 4 from the inner block are still in the zone and take
    // part.
    Learn(kMeteor, 1);
    AddActor(5, 1000 + 99, 1000, kEnemy);  // 79 from the target
    AddActor(6, 1000 + 60, 1000, kFriend); // near, but a friend
    AddActor(7, 1000 + 100, 1000, kEnemy); // exactly 80: not strictly within
    client.locked = 4;
    client.requests.clear();
    // The locked target is not added separately; it is found by the search like the others and
    // takes its place in their order.
    EXPECT_EQ(Use(kMeteor), VX_OK);
    ASSERT_EQ(client.requests.size(), 1u);
    // Zone order 1, 3, 4, 5, 6, 7; the caster, the friend and 7 drop out; last found first.
    EXPECT_EQ(client.requests[0].targets, (std::vector<uint32_t>{5, 4, 3}));
    EXPECT_EQ(client.requests[0].centre, 4u);
    EXPECT_EQ(client.cooldownStarts.back(), (std::pair<uint32_t, uint32_t>{kMeteor, 8000}));
}

TEST_F(ClientUseSkillTest, QuakeAndMeteorRainStrikeTheMonstersWhateverStandsFirst) {
    // The zone lists a crowd before two monsters, all within Quake's area around the player and
    // Meteor Rain's around the first monster: another player, the trader, a gatherable, a fallen
    // monster and eight more friends. The search takes performers in the zone's order whatever
    // their side, so the sample's levels must search past the crowd.
    AddActor(2, 1008, 1000, kFriend);
    Set(AddNpc(3, 992, 1000, kFriend), 1006, 7);
    Set(AddNpc(4, 1000, 1008, kEnemy), 1006, 4);
    Set(AddNpc(5, 1000, 992, kEnemy), 1021, 3);
    // Eight friends on a diagonal, from 1006, 994 to 1013, 987. Together with performers 2 to 5
    // they put twelve others ahead of the first monster.
    for (uint32_t id = 6; id < 14; ++id) AddActor(id, 1000 + int32_t(id), 1000 - int32_t(id), kFriend);
    AddNpc(20, 1016, 1000, kEnemy);
    AddNpc(21, 968, 1008, kEnemy);
    // Quake needs no locked target because it searches around the caster. Meteor Rain gets monster
    // 20 as its centre, and both areas must yield the same two monsters.
    const struct {
        uint32_t skill, locked;
    } rows[] = {{kQuake, 0}, {kMeteor, 20}};
    for (const auto& row : rows) {
        client.requests.clear();
        client.info.clear();
        clock.Advance(10000);
        Learn(row.skill, 1);
        client.locked = row.locked;
        EXPECT_EQ(Use(row.skill), VX_OK) << row.skill;
        EXPECT_TRUE(client.info.empty()) << row.skill << ": " << platform::ToUtf8(client.info.empty() ? u"" : client.info[0]);
        ASSERT_EQ(client.requests.size(), 1u) << row.skill;
        // Last found first, so 21 stands before 20. None of the crowd may appear, whether it is
        // left out for its side, its state or its posture.
        EXPECT_EQ(client.requests[0].targets, (std::vector<uint32_t>{21, 20})) << row.skill;
    }
}

TEST_F(ClientUseSkillTest, ChainedSearchMovesThePoint) {
    // Chain Lightning (aim 8, Bound 3: strictly within 48 x 24; chain bit): each hop from the last.
    Learn(kChain, 1);
    // Adds 20 x 16 = 320 across to the caster's range. What limits the chain is then the length of
    // each hop and not the distance from the caster.
    Set(player, 1063, 20);
    AddActor(3, 1000 + 40, 1000, kEnemy);
    AddActor(4, 1000 + 80, 1000, kEnemy);
    AddActor(5, 1000 + 120, 1000, kEnemy);
    // The first three stand 40 apart, under the 48 a hop may cover, so each is reached from the
    // one before although 80 and 120 are out of bounds from the caster. This one is 80 from the
    // last and ends the chain.
    AddActor(6, 1000 + 200, 1000, kEnemy);
    EXPECT_EQ(Use(kChain), VX_OK);
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].targets, (std::vector<uint32_t>{5, 4, 3}));
}

// Each direction is tried twice, first with a free landing spot and then with a blocked one. The
// landing spot lies beside the target and depends on the direction of the charge. The spot is sent
// in the request and the caster is moved there at once.
TEST_F(ClientUseSkillTest, ChargeInEightDirectionsWithBlockedSpots) {
    Learn(kCharge, 1); // Assault 6: within 96 x 48
    VXActor* enemy = AddActor(3, 0, 0, kEnemy);
    client.locked = 3;
    // Target offsets that give directions 0 to 7, and the spot each direction lands on.
    struct Row {
        int32_t dx, dy;
        int32_t spotX, spotY; // relative to the target
    } rows[] = {{0, -40, 16, -8}, {0, 40, -16, 8},  {-60, 0, -16, -8}, {60, 0, 16, 8},
                {60, -40, 16, 0}, {-60, 40, -16, 0}, {-60, -40, 0, -8}, {60, 40, 0, 8}};
    // The spots in the order they are tried once the aimed one is blocked. Entry d is also the
    // spot that direction d aims for, so the aimed spot appears in this list again and has to be
    // passed over.
    static constexpr int32_t kRows[8][2] = {{16, -8}, {-16, 8}, {-16, -8}, {16, 8}, {16, 0}, {-16, 0}, {0, -8}, {0, 8}};
    for (int d = 0; d < 8; ++d) {
        for (int blockFirst : {0, 1}) {
            // The clock stands still in this loop. Clearing the last-use tick, refilling the power
            // and moving the caster back are what make each of the sixteen uses independent.
            Set(player, 4135, 0);
            Set(player, 3010, 200);
            player->SetMapPosition(1000, 1000);
            const int32_t tx = 1000 + rows[d].dx, ty = 1000 + rows[d].dy;
            enemy->SetMapPosition(tx, ty);
            zone.blocked.clear();
            int32_t wantX = tx + rows[d].spotX, wantY = ty + rows[d].spotY;
            if (blockFirst) {
                // The aimed spot and row 0 are blocked: the first free row is 1, unless it is
                // the aimed one, then 2.
                zone.blocked.insert({wantX, wantY});
                zone.blocked.insert({tx + kRows[0][0], ty + kRows[0][1]});
                // In direction 1 the aimed spot is -16, 8, which is row 1 itself. Rows 0 and 1 are
                // then both blocked and row 2 is the first free one: with the target at 1000, 1040
                // the caster lands on 984, 1032.
                const int free = (kRows[1][0] == rows[d].spotX && kRows[1][1] == rows[d].spotY) ? 2 : 1;
                wantX = tx + kRows[free][0];
                wantY = ty + kRows[free][1];
            }
            client.requests.clear();
            client.points.clear();
            client.players.clear();
            EXPECT_EQ(Use(kCharge), VX_OK) << d;
            ASSERT_EQ(client.requests.size(), 1u) << d;
            // The charge's entry in the extra block is three words: the kind 1 and the landing
            // spot in map coordinates, not as an offset.
            EXPECT_EQ(Words(client.requests[0].extra), (std::vector<uint32_t>{1, uint32_t(wantX), uint32_t(wantY)}))
                << "direction " << d << " blocked " << blockFirst;
            // The player's own position must agree with the spot in the request, or the screen and
            // the server would start from different places.
            int32_t x = 0, y = 0;
            player->GetMapPosition(&x, &y);
            EXPECT_EQ(x, wantX);
            EXPECT_EQ(y, wantY);
            // Effect1 and Effect2 where the caster stood, Effect4 on the caster, Effect5 a
            // track; no cast effects when extra data was built.
            EXPECT_EQ(client.points, (std::vector<StartedPoint>{{1000, 1000, 2001, 1}, {1000, 1000, 2002, 1}}));
            EXPECT_EQ(client.players, (std::vector<StartedPlayer>{{1, 2004, -1, 1, 0}}));
        }
    }
    // Every spot blocked: too far, shown, nothing sent.
    player->SetMapPosition(1000, 1000);
    enemy->SetMapPosition(1060, 1000);
    VXResetSkillUse();
    Set(player, 4135, 0);
    // Blocks all eight spots around the target. The target itself is in range, so 0x20004 here
    // means that there is nowhere to land, and it shares its text with a target that is too far
    // away.
    for (const auto& r : kRows) zone.blocked.insert({1060 + r[0], 1000 + r[1]});
    client.requests.clear();
    EXPECT_EQ(Use(kCharge), 0x20004u);
    EXPECT_EQ(client.info.back(), u"Too far away.");
    EXPECT_TRUE(client.requests.empty());
    // Beyond Assault x 16.
    zone.blocked.clear();
    enemy->SetMapPosition(1000 + 97, 1000);
    EXPECT_EQ(Use(kCharge), 0x20004u);
}

TEST_F(ClientUseSkillTest, KnockBackPushesAndShrinksAtWalls) {
    Learn(kBash, 1); // Assault 2 (32 x 16), SpecialSkillParam 3
    VXActor* enemy = AddActor(3, 1000 + 30, 1000, kEnemy);
    client.locked = 3;
    // East (3): kx = 3 x 16 x 30 / 30 = 48, ky = 0; two walls shrink it by 16 twice.
    zone.blocked = {{1030 + 48, 1000}, {1030 + 32, 1000}};
    EXPECT_EQ(Use(kBash), VX_OK);
    ASSERT_EQ(client.requests.size(), 1u);
    // The knock-back's entry is four words: the kind 2, the pushed performer and where it ends up.
    // The target's position is changed on this side as well, as the lines below check.
    EXPECT_EQ(Words(client.requests[0].extra), (std::vector<uint32_t>{2, 3, 1030 + 16, 1000}));
    int32_t x = 0, y = 0;
    enemy->GetMapPosition(&x, &y);
    EXPECT_EQ(x, 1046);
    EXPECT_EQ(Get(enemy, 2007), 2) << "faces back west";
    EXPECT_EQ(Get(player, 2007), 3);

    // Diagonal south-east (7): ax 20, ay 10: kx = 48 x 20 / 30 = 32, ky = 24 x 10 / 30 = 8;
    // every spot blocked shrinks both to 0, never past the target's own spot.
    VXResetSkillUse();
    Set(player, 4135, 0);
    player->SetMapPosition(1000, 1000);
    enemy->SetMapPosition(1020, 1010);
    // The tries go from a push of 32, 8 to 16, 0 and then 0, 0. The last spot is blocked too and
    // is still the result, because a push that has shrunk to nothing leaves the target where it
    // stands.
    zone.blocked = {{1052, 1018}, {1036, 1010}, {1020, 1010}};
    client.requests.clear();
    EXPECT_EQ(Use(kBash), VX_OK);
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(Words(client.requests[0].extra), (std::vector<uint32_t>{2, 3, 1020, 1010}));
}

TEST_F(ClientUseSkillTest, AreaKnockBackSendsEveryEntryWithinTheRequest) {
    // An area knock-back over many creatures: every target's entry is in the one extra block,
    // which ends at 2048 bytes (128 entries of 16 bytes); targets past it are not sent.
    SkillTable own;
    // Bound and Assault 100 take in the whole crowd, and an AttackNub of 200 is above its size.
    // What cuts the list is then the size of the extra block and not the search.
    actortest::MakeSkillTable(own, {{60,
                                     {{u"MagicAim", u"3"}, {u"SpecialSkill", u"2"}},
                                     {{{u"Assault", u"100"}, {u"Bound", u"100"}, {u"AttackNub", u"200"},
                                       {u"SpecialSkillParam", u"1"}}}}});
    SkillTableScope scope(&own);
    Learn(60, 1);
    // 130 creatures in rows of 13, so that x stays within 1000 to 1012 and y within 1001 to 1010.
    // Their entries would need 130 x 16 = 2080 bytes, 32 more than fit.
    for (uint32_t i = 0; i < 130; ++i) AddNpc(100 + i, 1000 + int32_t(i % 13), 1000 + int32_t(i / 13) + 1, kEnemy);
    EXPECT_EQ(Use(60), VX_OK);
    ASSERT_EQ(client.requests.size(), 1u);
    const SentRequest& r = client.requests[0];
    EXPECT_EQ(r.extra.size(), 2048u);
    ASSERT_EQ(r.targets.size(), 128u);
    const std::vector<uint32_t> words = Words(r.extra);
    // Target i and entry i must name the same creature. If the two lists were cut or ordered
    // differently, pushes would be credited to the wrong performers.
    for (size_t i = 0; i < r.targets.size(); ++i) {
        EXPECT_EQ(words[4 * i], 2u);
        EXPECT_EQ(words[4 * i + 1], r.targets[i]) << i;
    }
    // Starting from the last one found, 229, the 128 entries reach down to 102. The two that are
    // left out are those found first, 100 and 101.
    EXPECT_EQ(r.targets.front(), 229u) << "the last found first";
}

// Using an aim that the function does not know ends in VX_E_DATA and sends nothing. This differs
// from the target check, which answers 0x20000 for an aim outside its table.
TEST_F(ClientUseSkillTest, OtherAimsFailWithoutTarget) {
    SkillTable own;
    actortest::MakeSkillTable(own, {{61, {{u"MagicAim", u"12"}}, {{}}}});
    SkillTableScope scope(&own);
    Learn(61, 1);
    EXPECT_EQ(Use(61), VX_E_DATA);
    EXPECT_TRUE(client.requests.empty());
}

// ---------------------------------------------------------------------------------------------
// The reply (0x45001)

struct Reply {
    // The defaults describe the local player's Firebolt at performer 3, so that a test writes down
    // just what it changes. targets and results are separate lists and Body writes both as they
    // are; it is up to the test to give them the same length.
    uint32_t caster = 1, skill = kFirebolt, level = 1, centre = 3;
    std::vector<uint32_t> targets, results;
    uint8_t noCooldown = 0;
    std::vector<uint32_t> moves;

    // The header is 28 bytes: four words, the target count at offset 16, four single bytes of
    // which the first is the no-cooldown flag, and the length of the moves at offset 24. Then come
    // the targets, all the results, and the moves. Tests that patch a body or skip its header rely
    // on these offsets.
    std::vector<uint8_t> Body() const {
        VXByteWriter w;
        w.U32(caster);
        w.U32(skill);
        w.U32(level);
        w.U32(centre);
        w.U32(uint32_t(targets.size()));
        w.U8(noCooldown);
        w.U8(0);
        w.U8(0);
        w.U8(0);
        // The moves are counted in bytes while the targets are counted in entries, so a list of
        // four words is announced as 16.
        w.U32(uint32_t(moves.size() * 4));
        for (uint32_t t : targets) w.U32(t);
        for (uint32_t r : results) w.U32(r);
        for (uint32_t m : moves) w.U32(m);
        return w.Bytes();
    }
};

// Gives the local player Firebolt in slot 0 and two enemies in range: 3 as the default centre, 4
// as a second target and as another caster. Handle turns a Reply into bytes and passes it on.
class UseSkillTest : public SkillWorld {
protected:
    void SetUp() override {
        SkillWorld::SetUp();
        Learn(kFirebolt, 1);
        enemy = AddActor(3, 1064, 1000, kEnemy);
        other = AddActor(4, 1064, 1010, kEnemy);
    }
    VXResult Handle(const Reply& reply) {
        const std::vector<uint8_t> body = reply.Body();
        // An exact copy on the heap, so reading past the end is caught.
        auto exact = std::make_unique<uint8_t[]>(body.size());
        // The copy lives until the handler has returned, so the handler may read from it but must
        // not keep pointers into it.
        std::copy(body.begin(), body.end(), exact.get());
        return UseSkill(exact.get(), body.size());
    }
    VXActor* enemy = nullptr;
    VXActor* other = nullptr;
};

TEST_F(UseSkillTest, ResultsReactionsCastEffectsAndCooldowns) {
    // The result of the first target decides about the cooldown: it restarts when that is 0 and
    // the no-cooldown byte is clear. The cast effect depends on the count instead: a single target
    // that was missed suppresses it, several targets do not. Reactions such as 70025 come before
    // the cast effect in the list.
    struct Row {
        const char* what;
        Reply reply;
        std::vector<uint32_t> animations; // effect players started, in order
        bool cooldown;                    // stopped and started again
    } rows[] = {
        {"one hit", {.targets = {3}, .results = {0}}, {1201}, true},
        {"one miss: 70025, no cast", {.targets = {3}, .results = {0x20007}}, {70025}, false},
        {"one evasion: 70024", {.targets = {3}, .results = {0x2000e}}, {70024}, false},
        {"no-cooldown byte", {.targets = {3}, .results = {0}, .noCooldown = 1}, {1201}, false},
        {"several: cast effects always", {.targets = {3, 4}, .results = {0x20007, 0}}, {70025, 1201}, false},
        {"several, first a hit", {.targets = {4, 3}, .results = {0, 0x2000e}}, {70024, 1201}, true},
        {"none: the first counts 0", {}, {1201}, true},
        {"centre missing", {.centre = 99, .targets = {3}, .results = {0}}, {}, true},
    };
    for (const Row& row : rows) {
        client.players.clear();
        client.cooldownStarts.clear();
        client.cooldownStops.clear();
        // Drops the track effects that the previous row added, so that they do not pile up from
        // row to row.
        client.ClearAdded();
        EXPECT_EQ(Handle(row.reply), VX_OK) << row.what;
        EXPECT_EQ(client.Animations(), row.animations) << row.what;
        EXPECT_EQ(client.cooldownStarts.size(), row.cooldown ? 1u : 0u) << row.what;
        // A restart is a stop followed by a start. A display that is already running from the use
        // itself is replaced and does not run beside the new one.
        if (row.cooldown) {
            EXPECT_EQ(client.cooldownStops, std::vector<uint32_t>{kFirebolt}) << row.what;
            EXPECT_EQ(client.cooldownStarts[0], (std::pair<uint32_t, uint32_t>{kFirebolt, 1000}));
        }
    }
    // Reactions play on the target, layer 1, without direction, once.
    client.players.clear();
    Handle({.targets = {4}, .results = {0x20007}});
    EXPECT_EQ(client.players, (std::vector<StartedPlayer>{{4, 70025, -1, 1, 0}}));
}

// Failure codes do two things for the local caster: show the text, if the code has one, and stop
// the cooldown display that was started when the request went out. Both depend on who cast the
// skill.
TEST_F(UseSkillTest, ErrorsOfTheLocalPlayerOnly) {
    EXPECT_EQ(Handle({.targets = {3}, .results = {0x20004}}), VX_OK);
    EXPECT_EQ(client.info, std::vector<std::u16string>{u"Too far away."});
    EXPECT_EQ(client.cooldownStops, std::vector<uint32_t>{kFirebolt});
    EXPECT_TRUE(client.players.empty()) << "one target that failed: no cast effects";
    // A code without a text shows nothing but still stops the cooldown display.
    EXPECT_EQ(Handle({.targets = {3}, .results = {0x2000f}}), VX_OK);
    EXPECT_EQ(client.info.size(), 1u);
    EXPECT_EQ(client.cooldownStops.size(), 2u);
    // In slot 38 or 39 the display is left running.
    Learn(kFirebolt, 1, 38);
    // Removes the copy in slot 0, so that the lookup finds the skill in slot 38. The message still
    // appears, which shows that the slot affects the display alone.
    Set(player, 4050, 0);
    EXPECT_EQ(Handle({.targets = {3}, .results = {0x20005}}), VX_OK);
    EXPECT_EQ(client.info.back(), u"You do not have enough magic power.");
    EXPECT_EQ(client.cooldownStops.size(), 2u);
    // Another caster's failures are not ours to show.
    client.info.clear();
    EXPECT_EQ(Handle({.caster = 4, .targets = {3}, .results = {0x20004}}), VX_OK);
    EXPECT_TRUE(client.info.empty());
    EXPECT_EQ(client.cooldownStops.size(), 2u);
    EXPECT_TRUE(client.cooldownStarts.empty());
}

// The plain attack has no skill record, but the local player's refused attack still says why:
// nothing to strike, a status that forbids it. Its hits and misses say nothing; another's
// refusals are not ours.
TEST_F(UseSkillTest, ThePlainAttacksRefusalsAreSaid) {
    // Each row returns 0x20001, since 9999 has no record in the table. What differs is whether
    // something was said on the way: that takes both the local caster and a real refusal. The
    // unknown skill 9000 shows that the exception is made for 9999 and not for each skill without
    // a record.
    struct Row {
        const char* what;
        Reply reply;
        std::vector<std::u16string> said;
    } rows[] = {
        {"nothing targeted", {.skill = 9999, .centre = 0, .targets = {0}, .results = {0x20003}},
         {u"Do not have a target."}},
        {"refused while fallen", {.skill = 9999, .targets = {3}, .results = {0x20012}},
         {u"Your current status does not allow you to use physics attack."}},
        {"a hit", {.skill = 9999, .targets = {3}, .results = {0}}, {}},
        {"a miss", {.skill = 9999, .targets = {3}, .results = {0x20007}}, {}},
        {"another's", {.caster = 4, .skill = 9999, .targets = {0}, .results = {0x20003}}, {}},
        {"an unknown skill", {.skill = 9000, .targets = {0}, .results = {0x20003}}, {}},
    };
    for (const Row& row : rows) {
        client.info.clear();
        client.players.clear();
        EXPECT_EQ(Handle(row.reply), 0x20001u) << row.what;
        EXPECT_EQ(client.info, row.said) << row.what;
        EXPECT_TRUE(client.players.empty()) << row.what;
    }
    EXPECT_TRUE(client.cooldownStarts.empty());
    EXPECT_TRUE(client.cooldownStops.empty());
}

TEST_F(UseSkillTest, RefusedReplies) {
    // The reply is handled in sequence and not checked as a whole first. In the last row target 3
    // is missed and its reaction has already been shown when target 88 turns out to be unknown.
    // The cooldown comes after the targets, so none is started.
    struct Row {
        const char* what;
        Reply reply;
        VXResult expected;
    } rows[] = {
        {"caster unknown", {.caster = 77, .targets = {3}, .results = {0}}, 0x20002},
        {"level 0", {.level = 0, .targets = {3}, .results = {0}}, 0x20008},
        {"level 60000", {.level = 60000}, 0x20008},
        {"unknown skill", {.skill = 9000}, 0x20001},
        {"no such level", {.level = 2}, 0x20001},
        {"aimed target missing", {.targets = {3, 88}, .results = {0x20007, 0}}, 0x20002},
    };
    for (const Row& row : rows) {
        client.players.clear();
        EXPECT_EQ(Handle(row.reply), row.expected) << row.what;
        // Of the two rows with this code, the one with the local caster is meant. The other fails
        // on its caster before any target is looked at.
        if (row.expected == 0x20002 && row.reply.caster == 1) {
            EXPECT_EQ(client.Animations(), std::vector<uint32_t>{70025}) << "stops after the first";
        }
    }
    EXPECT_TRUE(client.cooldownStarts.empty());
}

TEST_F(UseSkillTest, ShortBodiesAreRefusedBeforeAnything) {
    Reply reply{.targets = {3, 4}, .results = {0x20007, 0x20007}, .moves = {1, 0, 500, 600}};
    std::vector<uint8_t> body = reply.Body();
    // The full body is 28 + 8 + 8 + 16 = 60 bytes. The cuts lose one byte, one word and everything
    // after the header, so both a short list and an absent one are covered.
    for (size_t cut : {size_t(1), size_t(4), body.size() - 28}) {
        std::vector<uint8_t> shortBody(body.begin(), body.end() - cut);
        auto exact = std::make_unique<uint8_t[]>(shortBody.size() + 1);
        std::copy(shortBody.begin(), shortBody.end(), exact.get());
        EXPECT_EQ(UseSkill(exact.get(), shortBody.size()), VX_E_DATA) << cut;
    }
    // Counts that overflow 32 bits in the sum are refused the same way.
    for (uint32_t n : {0xFFFFFFFFu, 0x20000000u}) {
        VXStoreLE32(body.data() + 16, n);
        EXPECT_EQ(UseSkill(body.data(), body.size()), VX_E_DATA);
    }
    VXStoreLE32(body.data() + 16, 2);
    // The same for the length of the moves, after the target count has been put back to 2. In 32
    // bits 28 + 16 + 0xFFFFFFF0 wraps to 28, which would again seem to fit.
    VXStoreLE32(body.data() + 24, 0xFFFFFFF0u);
    EXPECT_EQ(UseSkill(body.data(), body.size()), VX_E_DATA);
    EXPECT_EQ(UseSkill(nullptr, 0), VX_E_DATA);
    EXPECT_TRUE(client.players.empty());
    int32_t x = 0, y = 0;
    player->GetMapPosition(&x, &y);
    // The body carries a move to 500, 600. The player still standing at 1000 shows that the size
    // is checked before any part is applied.
    EXPECT_EQ(x, 1000);
}

TEST_F(UseSkillTest, Displacements) {
    auto position = [](VXPerformer* p) {
        int32_t x = 0, y = 0;
        p->GetMapPosition(&x, &y);
        return std::pair<int32_t, int32_t>{x, y};
    };
    // The caster's own move, a target's, a word skipped alone.
    EXPECT_EQ(Handle({.moves = {1, 0, 1100, 1020, 9, 2, 0, 3, 700, 800}}), VX_OK);
    EXPECT_EQ(position(player), (std::pair<int32_t, int32_t>{1100, 1020}));
    EXPECT_EQ(position(enemy), (std::pair<int32_t, int32_t>{700, 800}));
    // With the flag, the local player's moves are its own business.
    EXPECT_EQ(Handle({.moves = {1, 1, 5, 5, 2, 1, 3, 6, 6}}), VX_OK);
    EXPECT_EQ(position(player), (std::pair<int32_t, int32_t>{1100, 1020}));
    EXPECT_EQ(position(enemy), (std::pair<int32_t, int32_t>{700, 800}));
    // Another caster turns toward where it lands (west: 2), flag or not.
    EXPECT_EQ(Handle({.caster = 4, .moves = {1, 1, 600, 1010}}), VX_OK);
    EXPECT_EQ(position(other), (std::pair<int32_t, int32_t>{600, 1010}));
    EXPECT_EQ(Get(other, 2007), 2);
    // An entry cut short stops after the earlier ones.
    const Reply cut{.moves = {2, 0, 3, 10, 20, 1, 0, 30}};
    // This reply has no targets or results, so its moves begin right after the 28-byte header. The
    // first entry takes five words and is applied; the second has three of the four it needs and
    // ends the list with 0x2000f. The temporary body lives until the call has finished.
    EXPECT_EQ(ApplyDisplacements(player, nullptr, nullptr, cut.Body().data() + 28, 32), 0x2000f);
    EXPECT_EQ(position(enemy), (std::pair<int32_t, int32_t>{10, 20}));
    EXPECT_EQ(position(player), (std::pair<int32_t, int32_t>{1100, 1020}));
    // An unknown object stops the list; more than 1024 bytes is refused.
    const Reply unknown{.moves = {2, 0, 55, 1, 1, 1, 0, 2, 2}};
    // Performer 55 does not exist, so the list ends there and the valid entry behind it, a move of
    // the caster to 2, 2, is not carried out.
    EXPECT_EQ(ApplyDisplacements(player, nullptr, nullptr, unknown.Body().data() + 28, 36), 0x20002);
    EXPECT_EQ(position(player), (std::pair<int32_t, int32_t>{1100, 1020}));
    // Filled with 9, so each word is an unknown kind and is skipped by itself. With nothing in it
    // to fail, 1024 bytes are accepted and 1028 are refused for the size alone.
    std::vector<uint8_t> big(1028, 9);
    EXPECT_EQ(ApplyDisplacements(player, nullptr, nullptr, big.data(), 1028), 0x20000);
    EXPECT_EQ(ApplyDisplacements(player, nullptr, nullptr, big.data(), 1024), VX_OK);
}

// ---------------------------------------------------------------------------------------------
// Attributes

// The Part's table as written: "type | a, b" pairs.
const char kAttributeTable[] = R"(
| 0 | 3001, 3004 | 13 | 3019, 3021 |
| 1 | 3058, 3049 | 14 | 3020, 3022 |
| 2 | 3002, 3005 | 15 | 3023, 3025 |
| 3 | 3003, 3006 | 16 | 3024, 3026 |
| 4 | 3008, 3009 | 17 | 3027, 3028 |
| 5 | 3011, 3012 | 18 | 3029, 3030 |
| 6 | 3050, 3054 | 19 | 3031, 3032 |
| 7 | 3051, 3055 | 20 | 3033, 3033 |
| 8 | 3052, 3056 | 21 | 3042, 3042 |
| 9 | 3053, 3057 | 22 | 3043, 3043 |
| 10 | 3013, 3014 | 23 | 3034, 3035 |
| 11 | 3015, 3016 | 25 | 3007 (hit points) |
| 12 | 3017, 3018 | 26 | 3010 (magic power) |
)";

// a is the attribute that the base is taken from and b the one that is changed. Where both are the
// same attribute, the difference between them is 0 and a relative value does nothing.
struct TypeRow {
    int type;
    uint32_t a, b;
};

// Reads the table text into rows, two to a line, and drops blank cells such as the one before the
// first bar. std::stoul skips leading spaces and stops at the first character that is not a digit,
// so "3007 (hit points)" gives 3007 and "3001, 3004" gives 3001. A cell without a comma sets b to
// a.
std::vector<TypeRow> ParseAttributeTable() {
    std::vector<TypeRow> rows;
    std::istringstream lines(kAttributeTable);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream parts(line);
        std::string cell;
        while (std::getline(parts, cell, '|'))
            if (cell.find_first_not_of(' ') != std::string::npos) cells.push_back(cell);
        // Takes the cells in pairs. The test i + 1 < size also covers the empty first line of the
        // text, which yields no cells at all.
        for (size_t i = 0; i + 1 < cells.size(); i += 2) {
            TypeRow row{std::stoi(cells[i]), 0, 0};
            row.a = uint32_t(std::stoul(cells[i + 1]));
            const size_t comma = cells[i + 1].find(',');
            row.b = comma == std::string::npos ? row.a : uint32_t(std::stoul(cells[i + 1].substr(comma + 1)));
            rows.push_back(row);
        }
    }
    return rows;
}

class AttributeTest : public SkillWorld {
protected:
    // Skill 70 + type with one attribute slot of that type and the given value.
    void MakeTypeSkills(const char16_t* value, const char16_t* scale = u"0") {
        std::vector<actortest::SkillSpec> specs;
        // Goes through 24 and 27 too, although they are not in the table above, because a test
        // needs skills of those types to show that nothing happens. The skills get the identifiers
        // 70 to 97.
        for (int type = 0; type <= 27; ++type) {
            std::u16string t = platform::FromUtf8(std::to_string(type));
            specs.push_back({uint32_t(70 + type),
                             {{u"MagicAttributeType02", t}},
                             {{{u"MagicAttributeValue02", value}, {u"MagicAttackScale", scale}}}});
        }
        // A skill of its own with no attribute slot, used to check the visual change apart from
        // the attributes.
        specs.push_back({100, {}, {{{u"ChangeVisualize", u"4242"}}}});
        actortest::MakeSkillTable(own, specs);
    }
    // Applies or removes one skill's level 1 and returns how many changes were made. A source of 0
    // means that there is none, which matters for hit points.
    int32_t Apply(VXPerformer* p, uint32_t skill, bool apply, uint32_t source = 0) {
        return ApplyAttributeEffects(p, own.FindSkill(skill), own.GetLevel(skill, 1), apply, source);
    }
    // A member, so that it outlives the SkillTableScope that each test opens on it. A table can be
    // built again while its scope is open.
    SkillTable own;
};

TEST_F(AttributeTest, EachTypeChangesItsPropertyByAbsoluteAndRelativeValues) {
    const std::vector<TypeRow> rows = ParseAttributeTable();
    ASSERT_EQ(rows.size(), 26u);
    // The first value is absolute, the second relative: 10512 leaves 512, half of the base in
    // 1024ths.
    for (const char16_t* value : {u"7", u"10512"}) {
        MakeTypeSkills(value);
        SkillTableScope scope(&own);
        for (const TypeRow& row : rows) {
            if (row.type == 25) continue; // needs a source: below
            VXActor* p = AddActor(50 + uint32_t(row.type), 0, 0, kFriend);
            // Large maxima, so that a limit does not hide the change for the types that have one.
            // They are written before row.a, because for types 4 and 5 that is the same attribute.
            Set(p, 3008, 5000);
            Set(p, 3011, 5000);
            Set(p, row.a, 1000);
            if (row.b != row.a) Set(p, row.b, 400);
            const int32_t before = Get(p, row.b);
            // Relative: a share of a - b (0 where a is b), or of a itself for 26.
            const int32_t base = row.type == 26 ? 1000 : row.a == row.b ? 0 : 1000 - 400;
            // For type 0 with the relative value the base is 1000 - 400 = 600, so b goes from 400
            // to 700. A change of 0 is not counted, which is why the expected return value depends
            // on the delta.
            const int32_t delta = value[0] == u'7' ? 7 : (512 * base) >> 10;
            EXPECT_EQ(Apply(p, 70 + row.type, true), delta ? 1 : 0) << row.type;
            EXPECT_EQ(Get(p, row.b), before + delta) << "type " << row.type;
            // Removing takes the share of the base as it stands now.
            const int32_t after = before + delta;
            const int32_t base2 = row.type == 26 ? after : row.a == row.b ? 0 : 1000 - after;
            // Removing is not the exact reverse of applying. After type 0 has raised b to 700 the
            // base is 300, half of it is 150, and b ends at 550 instead of 400.
            const int32_t delta2 = value[0] == u'7' ? 7 : (512 * base2) >> 10;
            EXPECT_EQ(Apply(p, 70 + row.type, false), delta2 ? 1 : 0) << row.type;
            EXPECT_EQ(Get(p, row.b), after - delta2) << "type " << row.type;
            // The next value uses the same identifiers again, so the performer has to leave both
            // the manager and the zone. Remove does not delete it, so the test does.
            objects.Remove(p->GetId());
            zone.RemoveChild(p->GetId());
            delete p;
        }
        // 24 and 27 are no types.
        VXActor* p = AddActor(value[0] == u'7' ? 90 : 91, 0, 0, kFriend);
        EXPECT_EQ(Apply(p, 70 + 24, true), 0);
        EXPECT_EQ(Apply(p, 70 + 27, true), 0);
    }
}

TEST_F(AttributeTest, HitPointsNeedASourceClampAndKill) {
    // Value -30 and attack scale 2, on skill 95, which is type 25. The source's attack times the
    // scale is added to the value, so the same skill can hurt or heal depending on who cast it.
    MakeTypeSkills(u"-30", u"2");
    SkillTableScope scope(&own);
    VXActor* victim = AddActor(2, 0, 0, kFriend);
    Set(victim, 3000, 20);
    // The victim's current target. On death it has to show up in attribute 1010, as checked below.
    Set(victim, 1011, 44);
    EXPECT_EQ(Apply(victim, 95, true), 0) << "type 25 without a source is skipped";
    EXPECT_EQ(Get(victim, 3007), 100);
    // Source attack 5 x scale 2 = 10 added: -20.
    Set(player, 3027, 5);
    EXPECT_EQ(Apply(victim, 95, true, 1), 1);
    EXPECT_EQ(Get(victim, 3007), 80);
    // Healing past the maximum is held at it; removing the same value takes it back below.
    Set(player, 3027, 100); // -30 + 200 = 170
    // 80 + 170 would be 250 and is held at the maximum of 100. The surplus is lost and not
    // remembered.
    EXPECT_EQ(Apply(victim, 95, true, 1), 1);
    EXPECT_EQ(Get(victim, 3007), 100);
    // Down to 0 or less: dies with its target.
    Set(player, 3027, 0);
    // 25 - 30 is below 0, so life is stored as 0 and posture 3 is set in the same step. A caller
    // does not need a separate check for death.
    Set(victim, 3007, 25);
    EXPECT_EQ(Apply(victim, 95, true, 1), 1);
    EXPECT_EQ(Get(victim, 3007), 0);
    EXPECT_EQ(Get(victim, 1021), 3);
    EXPECT_EQ(Get(victim, 1010), 44);
    // Without a maximum the value is not clamped.
    Set(victim, 3008, 0);
    Set(victim, 3007, 500);
    Set(player, 3027, 100);
    Apply(victim, 95, true, 1);
    EXPECT_EQ(Get(victim, 3007), 670);
    // A huge attack times a huge scale is held at the limit.
    Set(player, 3027, INT_MAX);
    // Builds the table again with value 0 and the largest scale, while the scope is open. What is
    // left is the product of attack and scale, which needs more than 32 bits and must stop at
    // INT_MAX instead of turning negative.
    MakeTypeSkills(u"0", u"0x7FFFFFFF");
    Set(victim, 3007, 0);
    Apply(victim, 95, true, 1);
    EXPECT_EQ(Get(victim, 3007), INT_MAX);
}

// 100 - 500 is held at 0, and removing the same value adds 500 and is held at 200. The player ends
// with more power than at the start, so applying and removing do not cancel out once a limit was
// hit.
TEST_F(AttributeTest, MagicPowerClampsAndVisualChanges) {
    MakeTypeSkills(u"-500");
    SkillTableScope scope(&own);
    Set(player, 3010, 100);
    Apply(player, 96, true);
    EXPECT_EQ(Get(player, 3010), 0);
    Apply(player, 96, false);
    EXPECT_EQ(Get(player, 3010), 200) << "held at the maximum";
    Apply(player, 100, true);
    // Applying writes the skill's visual number, removing writes 0. It does not bring back a value
    // that was there before.
    EXPECT_EQ(Get(player, 1042), 4242);
    Apply(player, 100, false);
    EXPECT_EQ(Get(player, 1042), 0);
}

TEST_F(AttributeTest, LevelDifferenceTable) {
    VXActor* target = AddActor(2, 0, 0, kFriend);
    VXNPC* creature = AddNpc(3, 0, 0, kFriend);
    Set(player, 3000, 20);
    // The caster is level 20, so 22 is a difference of 2. The steps begin at 2, 4, 6 and 9 levels
    // above the source: players keep 90, 80, 70 and 50 percent, creatures 80, 50, 20 and 1. A
    // target one level above or any number below takes the full value.
    struct Row {
        int level;
        int32_t onPlayer, onCreature; // of -100
    } rows[] = {{21, -100, -100}, {22, -90, -80}, {23, -90, -80}, {24, -80, -50}, {25, -80, -50},
                {26, -70, -20},   {28, -70, -20}, {29, -50, -1},  {99, -50, -1},  {5, -100, -100}};
    for (const Row& row : rows) {
        Set(target, 3000, row.level);
        Set(creature, 3000, row.level);
        int32_t a = -100, b = -100;
        ScaleByLevelDifference(&a, player, target);
        ScaleByLevelDifference(&b, player, creature);
        EXPECT_EQ(a, row.onPlayer) << row.level;
        EXPECT_EQ(b, row.onCreature) << row.level;
    }
    // Rounding toward zero; a creature as source leaves the value; far below, a heal stays 1.
    int32_t v = -7;
    Set(target, 3000, 22);
    ScaleByLevelDifference(&v, player, target);
    EXPECT_EQ(v, -6);
    v = -100;
    ScaleByLevelDifference(&v, creature, target);
    EXPECT_EQ(v, -100);
    // The creature is 20 levels above, so 1 percent of 40 is 0.4, which would round to nothing. A
    // positive value keeps at least 1.
    v = 40;
    Set(creature, 3000, 40);
    ScaleByLevelDifference(&v, player, creature);
    EXPECT_EQ(v, 1);
    // Half of the lowest value, where a multiplication by 50 in 32 bits would overflow before the
    // division.
    v = INT_MIN;
    Set(target, 3000, 40);
    ScaleByLevelDifference(&v, player, target);
    EXPECT_EQ(v, INT_MIN / 2);
}

// ---------------------------------------------------------------------------------------------
// States, buffs, draw style and the performers' host

TEST_F(SkillWorld, StateSkills) {
    const VXSkillRecord* shield = table.FindSkill(kManaShield);
    // A flag that was set before. The result 0x401 shows that the shield's 0x400 is added to the
    // status word and does not replace it.
    Set(player, 1031, 0x1);
    EXPECT_EQ(ApplyStateSkill(player, shield, shield->GetLevel(1)), VX_OK);
    EXPECT_EQ(Get(player, 1031), 0x401);
    EXPECT_EQ(player->GetSkillBlock()[0], 200u) << "the shield's points";

    // StateControl 2: the state operation removes the bank's effects of StateReason's type.
    SkillTable own;
    actortest::MakeSkillTable(own, {{80, {{u"StateControl", u"2"}, {u"StateReason", u"7"}}, {{}}},
                                    {81, {{u"StateType", u"7"}, {u"StateControl", u"1"}}, {{}}},
                                    {82, {{u"StateType", u"8"}, {u"StateControl", u"1"}}, {{}}}});
    SkillTableScope scope(&own);
    // Works on the player's own words and keeps no copy, so removals made through the player are
    // visible here afterwards.
    VXTimedEffects banks(*player);
    // Three entries that differ from each other in type or bank. Just the first matches both type
    // 7 and bank 2; the second keeps its place for its type, the third for its bank.
    banks.SetSkill(2, 0, Packed(81, 1));
    banks.SetSkill(2, 1, Packed(82, 1));
    banks.SetSkill(1, 0, Packed(81, 1));
    EXPECT_EQ(ApplyStateSkill(player, own.FindSkill(80), own.GetLevel(80, 1)), VX_OK);
    EXPECT_EQ(banks.Skill(2, 0), 0u) << "GoodBad 0: bank 2";
    EXPECT_EQ(banks.Skill(2, 1), Packed(82, 1));
    EXPECT_EQ(banks.Skill(1, 0), Packed(81, 1));
}

// An effect ends when its StateRemove shares a bit with the trigger. Trigger 0x4 removes skill 83
// from both banks and leaves 84, whose mask is 0x8.
TEST_F(SkillWorld, TriggeredSkillsRemoveTheirStatesFromTheirBank) {
    SkillTable own;
    actortest::MakeSkillTable(own, {{83, {{u"StateControl", u"1"}, {u"StateRemove", u"0x4"}}, {{}}},
                                    {84, {{u"StateControl", u"1"}, {u"StateRemove", u"0x8"}}, {{}}}});
    SkillTableScope scope(&own);
    VXTimedEffects banks(*player);
    banks.SetSkill(2, 3, Packed(83, 1)); // state slot 3
    banks.SetSkill(1, 4, Packed(83, 1)); // state slot 10
    banks.SetSkill(1, 5, Packed(84, 1));
    // With no status flags set the call returns VX_OK without looking at the banks. Setting 0x1
    // below is what lets the same trigger take effect.
    Set(player, 1031, 0);
    EXPECT_EQ(ApplyTriggeredSkills(player, 0x4, 0, nullptr), VX_OK);
    EXPECT_EQ(banks.Skill(2, 3), Packed(83, 1)) << "no condition flags: nothing";
    Set(player, 1031, 0x1);
    EXPECT_EQ(ApplyTriggeredSkills(player, 0x4, 0, player), VX_OK);
    EXPECT_EQ(banks.Skill(2, 3), 0u);
    EXPECT_EQ(banks.Skill(1, 4), 0u);
    EXPECT_EQ(banks.Skill(1, 5), Packed(84, 1));
}

TEST_F(SkillWorld, BuffEffectsByPositionLowerSlotWins) {
    SkillTable own;
    std::vector<actortest::SkillSpec> specs;
    // Makes a buff with one default level. The mode defaults to 0, the one that shows an effect,
    // so the single buff with another mode stands out in the list.
    auto buff = [](uint32_t id, const char16_t* effect, const char16_t* position, const char16_t* mode = u"0") {
        return actortest::SkillSpec{id,
                                    {{u"BufferEffectId", effect}, {u"BufferEffectMode", mode},
                                     {u"BufferEffectPostion", position}},
                                    {{}}};
    };
    actortest::MakeSkillTable(own, {buff(90, u"3101", u"0"), buff(91, u"3102", u"1"), buff(92, u"3103", u"2"),
                                    buff(93, u"3104", u"3"), buff(94, u"3105", u"0"), buff(95, u"3106", u"4"),
                                    buff(96, u"3107", u"-1"), buff(97, u"3108", u"1", u"1"),
                                    {98, {}, {{}}}});
    SkillTableScope scope(&own);
    // The twelve buff slots start at word 420. They are filled out of order on purpose: slot 2 and
    // slot 7 both want position 0, and the lower slot has to win whatever was written first.
    uint32_t* words = player->Words();
    words[420 + 7] = Packed(90, 1);
    words[420 + 2] = Packed(94, 1); // lower slot, same position: wins
    words[420 + 11] = Packed(91, 1);
    words[420 + 0] = Packed(92, 1);
    words[420 + 5] = Packed(93, 1);
    words[420 + 1] = Packed(95, 1); // positions outside 0-3 show nothing
    words[420 + 3] = Packed(96, 1);
    words[420 + 4] = Packed(97, 1); // mode 1
    words[420 + 6] = Packed(98, 1); // no effect
    EXPECT_EQ(RefreshBuffEffects(player), VX_OK);
    // The effects start in the order of their positions and not of their slots. Positions 0 to 3
    // play on layers 4, 5, 6 and 1, without direction, and the last 1 makes them repeat.
    EXPECT_EQ(client.players, (std::vector<StartedPlayer>{{1, 3105, -1, 4, 1},
                                                          {1, 3102, -1, 5, 1},
                                                          {1, 3103, -1, 6, 1},
                                                          {1, 3104, -1, 1, 1}}));
    // Words 1 to 4 of the skill block hold the running effect of each position, and the test
    // client numbers its effects from 500. The refresh depends on these words to know what it has
    // to remove.
    const uint32_t* block = player->GetSkillBlock();
    EXPECT_EQ(block[1], 500u);
    EXPECT_EQ(block[4], 503u);
    // A refresh removes the four first.
    client.players.clear();
    for (uint32_t i = 0; i < 12; ++i) words[420 + i] = 0;
    words[420 + 9] = Packed(93, 1);
    EXPECT_EQ(RefreshBuffEffects(player), VX_OK);
    EXPECT_EQ(client.removed, (std::vector<uint32_t>{500, 501, 502, 503}));
    EXPECT_EQ(client.players, (std::vector<StartedPlayer>{{1, 3104, -1, 1, 1}}));
    // Position 0 has no buff any more, so its word must go back to 0. Otherwise the next refresh
    // would try to remove an effect that is already gone.
    EXPECT_EQ(block[1], 0u);
    // Position 3 shows the same animation as before, but it was stopped and started again and
    // therefore has a new number.
    EXPECT_EQ(block[4], 504u);
    EXPECT_EQ(RefreshBuffEffects(nullptr), 0x20002);
}

TEST_F(SkillWorld, DrawStyle) {
    VXActor* ally = AddActor(2, 0, 0, kFriend);
    VXActor* enemy = AddActor(3, 0, 0, kEnemy);
    // Start values that differ from the expected results, so that the plain case proves all three
    // outputs are written.
    uint32_t alpha = 0, mode = 9, value = 9;
    EXPECT_EQ(GetPerformerDrawStyle(ally, &alpha, &mode, &value), VX_OK);
    EXPECT_EQ(alpha, 255u);
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(value, 0u);
    // Flag 0x40 hides a performer. A friend is drawn at half strength and an enemy not at all, so
    // the answer depends on who is looking.
    Set(ally, 1031, 0x40);
    Set(enemy, 1031, 0x40);
    GetPerformerDrawStyle(ally, &alpha, &mode, &value);
    EXPECT_EQ(alpha, 128u);
    GetPerformerDrawStyle(enemy, &alpha, &mode, &value);
    EXPECT_EQ(alpha, 0u) << "a hidden enemy is not drawn";
    // Without a local player there is no side to compare with, and the hidden enemy is drawn at
    // half strength like a friend.
    client.local = 0;
    GetPerformerDrawStyle(enemy, &alpha, &mode, &value);
    EXPECT_EQ(alpha, 128u);
    EXPECT_EQ(GetPerformerDrawStyle(nullptr, &alpha, &mode, &value), VX_E_DATA);
}

TEST_F(SkillWorld, IconsErrorTextsAndRandom) {
    EXPECT_EQ(GetGridSkillIconId(Packed(kMend, 1)), 10001u);
    // The level in the low half of the word does not matter: level 7 gives the same kind of answer
    // as level 1. The icon is 10000 plus the skill's ItemIconId, while an unknown skill or an
    // empty word gives 0.
    EXPECT_EQ(GetGridSkillIconId(Packed(kFirebolt, 7)), 10002u);
    EXPECT_EQ(GetGridSkillIconId(Packed(kHealingCircle, 1)), 10000u) << "ItemIconId 0";
    EXPECT_EQ(GetGridSkillIconId(Packed(9000, 1)), 0u);
    EXPECT_EQ(GetGridSkillIconId(0), 0u);
    // The rows with a null text check that such codes stay silent: no text is returned and nothing
    // reaches the chat view. This covers success and a code from outside the skill range as well.
    struct Row {
        VXResult code;
        const char16_t* text;
    } rows[] = {{0x20000, u"Skill error"},
                {0x20001, u"That skill does not exist"},
                {0x20006, u"The skill has not been prepared."},
                {0x2000b, u"Your current status does not allow you to use this magic skill."},
                {0x20010, u"The passive skill cannot be used actively."},
                {0x20011, u"You can only fight another player when your level has reached 10."},
                {0x2000e, nullptr}, {0x2000f, nullptr}, {0x20013, nullptr}, {0, nullptr}, {0x10003, nullptr}};
    for (const Row& row : rows) {
        client.info.clear();
        SkillErrorMessage(row.code);
        if (row.text) {
            EXPECT_EQ(std::u16string(SkillErrorText(row.code)), row.text);
            EXPECT_EQ(client.info, std::vector<std::u16string>{row.text});
        } else {
            EXPECT_EQ(SkillErrorText(row.code), nullptr);
            EXPECT_TRUE(client.info.empty());
        }
    }
    // The numbers the client will hand out. RandomBetween(4, 4) takes none of them. The rest are
    // reduced by the difference of the bounds, so the upper bound is not reached: 17 % 5 = 2 gives
    // 12, and for the reversed pair 5 % 3 = 2 also gives 12.
    client.randoms = {17, 17, 5};
    EXPECT_EQ(RandomBetween(4, 4), 4);
    EXPECT_EQ(RandomBetween(10, 15), 12);
    // The difference of these bounds does not fit into a signed 32-bit value, so it has to be
    // formed unsigned. 17 is below it and is added unchanged.
    EXPECT_EQ(RandomBetween(INT_MIN, INT_MAX), INT_MIN + 17);
    EXPECT_EQ(RandomBetween(10, 7), 12) << "a reversed range counts from a";
}

// Goes through the installed host instead of calling the functions directly, which shows that each
// entry is connected to the right one. The host is global, so the test takes it out again at the
// end.
TEST_F(SkillWorld, InstalledHostServesThePerformers) {
    VXInstallSkillUse();
    VXActor* enemy = AddActor(3, 1010, 1000, kEnemy);
    Set(player, 3034, 2);
    VXSkillUseHost& host = VXGetSkillUseHost();
    EXPECT_EQ(host.UseSkillOnTarget(player, enemy, 9999), VX_OK);
    Set(player, 3027, 321);
    EXPECT_EQ(host.GetThornsAttackValue(player), 321);
    // Of the two effects, 16 starts a player on the target and 17 starts none, which is why a
    // single entry is expected.
    host.StartEffectOnTarget(enemy, 16);
    host.StartEffectOnTarget(enemy, 17);
    EXPECT_EQ(client.players, (std::vector<StartedPlayer>{{3, 16, -1, 1, 0}}));
    host.ShowHit(enemy, player, 30);
    EXPECT_EQ(client.players.size(), 1u) << "a hit that lands shows no reaction";
    const VXSkillRecord* shield = table.FindSkill(kManaShield);
    host.ApplySkillValues(player, shield, shield->GetLevel(1));
    EXPECT_EQ(Get(player, 1031) & 0x400, 0x400);
    uint32_t alpha = 0, mode = 0, value = 0;
    Set(enemy, 1031, 0x40);
    host.GetPerformerDrawStyle(enemy, &alpha, &mode, &value);
    EXPECT_EQ(alpha, 0u);
    // Leaves no host behind for the tests that run after this one.
    VXSetSkillUseHost(nullptr);
}

TEST_F(SkillWorld, TrackEffectAimsFromTheSourceAtTheDestination) {
    VXActor* enemy = AddActor(3, 1100, 1000, kEnemy);
    // Adds one track object to the world and starts no effect player on either performer. With no
    // destination or with animation 0 the call answers VX_E_BAD_ARG, and the count at the end
    // shows that nothing was added for those.
    EXPECT_EQ(PlayTrackEffect(player, enemy, 1202, 3), VX_OK);
    ASSERT_EQ(client.added.size(), 1u);
    EXPECT_TRUE(IsTrack(client.added[0].get()));
    EXPECT_EQ(PlayTrackEffect(player, nullptr, 1202, 16), VX_E_BAD_ARG);
    EXPECT_EQ(PlayTrackEffect(player, enemy, 0, 16), VX_E_BAD_ARG);
    EXPECT_EQ(client.added.size(), 1u);
}

} // namespace
