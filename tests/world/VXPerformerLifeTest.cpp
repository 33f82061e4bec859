// Life, damage and timed effects of performers on a small skill table written here, with the
// results worked out by hand.
#include "platform/Clock.h"
#include "tests/world/ActorTestKit.h"
#include "world/VXPerformerLife.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <climits>

using namespace actortest;
using namespace VXLifeWord;

namespace {

// Skill identifiers for the table below. They are arbitrary but distinct, and small enough to fit
// the upper 16 bits of a packed skill word.
constexpr uint32_t kAbsorb = 10, kShield = 11, kReflect = 12, kThorns = 13, kSteal = 14, kBuff = 15, kOperation = 16,
                   kItemShield = 17;

// A bank slot holds skill and level in one word, the skill in the upper half: skill 15 at level 1
// gives 0xF0001. A level above 0xFFFF would spill into the skill bits.
uint32_t Packed(uint32_t skill, uint32_t level) { return skill << 16 | level; }

// Each entry gives the skill, the fields shared by its levels, then one field list per level,
// starting with level 1. kBuff therefore has levels 1 and 2, and level 3 is unknown to the tests.
std::vector<SkillSpec> Skills() {
    // Fields of a state of kind 1, whose StateContent bit goes into the status flags while the
    // effect is held. No StateType is given, so removal by type 7 passes these skills by.
    auto state = [](const char16_t* content) {
        return Fields{{u"StateControl", u"1"}, {u"StateContent", content}};
    };
    return {
        {kAbsorb, state(u"0x80"),
         {{{u"StateValue01", u"1"}, {u"StateValue02", u"512"}},
          {{u"StateValue01", u"3"}, {u"StateValue02", u"1024"}},
          {{u"StateValue01", u"3"}, {u"StateValue02", u"4096"}}}},
        {kShield, state(u"0x400"), {{{u"StateValue01", u"3"}, {u"Continuance", u"30000"}}}},
        {kReflect, state(u"0x800"), {{{u"StateValue01", u"3"}, {u"StateValue02", u"256"}}}},
        {kThorns, state(u"0x4000"), {{{u"StateValue02", u"100"}, {u"WeaponDamage", u"512"}}}},
        {kSteal, state(u"0x1000"), {{{u"StateValue01", u"100"}}}},
        {kBuff,
         {{u"StateControl", u"1"}, {u"StateContent", u"0x20"}, {u"StateType", u"7"}},
         {{{u"Continuance", u"5000"}, {u"Alternation", u"1000"}}, {{u"Continuance", u"0x7FFFFFFF"}}}},
        {kOperation,
         {{u"StateControl", u"2"}, {u"StateContent", u"0x40"}, {u"StateType", u"7"}},
         {{{u"Continuance", u"3000"}}}},
        {kItemShield,
         {{u"MagicType", u"1"}, {u"StateControl", u"1"}, {u"StateContent", u"0x400"}},
         {{{u"StateValue01", u"3"}}}},
    };
}

// Two performers, victim 1 and attacker 2, stand in a real object manager, so rules that receive
// an attacker's identifier can find the object. Time comes from a fake clock and moves only when a
// test moves it.
class PerformerLifeTest : public ::testing::Test {
protected:
    // The table is filled before any performer exists. The host gets its object manager before it
    // is installed, so code reaching the performers through it finds the manager in place.
    void SetUp() override {
        MakeSkillTable(table, Skills());
        ASSERT_EQ(objects.Init(), VX_OK);
        host.objects = &objects;
        VXSetScriptDataHost(&host);
        victim = Enter(1);
        attacker = Enter(2);
    }
    // The performers are deleted while the host, clock and skill table are still installed. The
    // global host pointer is then cleared, because the host is a member and dies with the fixture.
    void TearDown() override {
        objects.DeleteAll();
        VXSetScriptDataHost(nullptr);
    }

    // The manager owns the performer from Add on, and DeleteAll frees it. The identifier is set
    // before Add because the object is found by it later. EXPECT is used because ASSERT cannot
    // return from a function with a result.
    VXActor* Enter(uint32_t id) {
        auto* a = new VXActor;
        EXPECT_EQ(a->Init(), VX_OK);
        a->SetId(id);
        EXPECT_EQ(objects.Add(a), VX_OK);
        return a;
    }

    // Record words are unsigned, but life and power are judged as signed numbers, so they are read
    // back through a cast.
    static int32_t Word(VXActor* a, uint32_t i) { return int32_t(a->Words()[i]); }
    // The 64-bit parameter takes both signed and unsigned 32-bit values without a narrowing
    // warning; -5 is stored as 0xFFFFFFFB.
    static void Set(VXActor* a, uint32_t i, int64_t v) { a->Words()[i] = uint32_t(v); }

    // Declaration order matters here: each scope object takes the member above it, so that member
    // must be built first and destroyed last.
    platform::FakeClock clock{500000};
    platform::ScopedClock clockScope{clock};
    SkillTable table;
    SkillTableScope tableScope{&table};
    RecordingSkillUse skillUse;
    ScopedSkillUse skillUseScope{&skillUse};
    VXSimulationObjectManager objects;
    RecordingWorld<BareWorldHost> host;
    VXActor* victim = nullptr;
    VXActor* attacker = nullptr;
};

// One row of the damage table. Rows are filled by position, so a field added or moved here shifts
// the meaning of every row.
struct DamageCase {
    const char* name;
    std::vector<uint32_t> bank1;                         // packed skills in slots 0, 1, ...
    std::vector<std::pair<uint32_t, uint32_t>> items;    // item entries: skill, level
    // Written straight into the status word instead of being computed from the slots, so a row
    // must set the StateContent bit of the effects it wants to act, such as 0x80 for kAbsorb.
    uint32_t flags;
    // Points left in the shield, kept in word 0 of the skill block and not in the effect slot.
    // Shields in several slots draw on this one pool.
    int32_t shield;
    int32_t life;
    int32_t damage;
    // Matched against StateValue01 as a number, not as bits: in "absorb of another kind" the
    // second kind 7 shares a bit with 1, yet nothing is absorbed. A StateValue01 of 3 accepts kind
    // 1, as the shield and reflect rows show.
    uint32_t kind;
    uint32_t flag;
    bool withAttacker;
    uint32_t attackerFlags;
    std::vector<uint32_t> attackerBank1;
    // Expected:
    VXResult result;
    int32_t lifeAfter;
    int32_t attackerLifeAfter;
    int32_t shieldAfter;
    // Only the slots listed are compared, so an empty list checks nothing. A 0 means that the
    // effect must have been removed.
    std::vector<uint32_t> bank1After;
};

} // namespace

// Shares are in 1024ths, rounded down. Reflecting 100 at 256 sends 100 x 256 >> 10 = 25 to the
// attacker and leaves 75 for the victim, also when there is no attacker. Stealing at 100 gives 100
// x 100 >> 10 = 9, so 500 becomes 509; for damage 5 the share is 0 and is raised to 1.
TEST_F(PerformerLifeTest, TakeDamageTable) {
    const uint32_t absorb1 = Packed(kAbsorb, 1), absorb2 = Packed(kAbsorb, 2), absorb3 = Packed(kAbsorb, 3);
    const uint32_t shield = Packed(kShield, 1), reflect = Packed(kReflect, 1), thorns = Packed(kThorns, 1);
    const uint32_t steal = Packed(kSteal, 1);
    // A shield of 60 against 100 lets 40 through, leaving life at 960, and its effect is removed.
    // A shield that exactly matches the damage drops to 0 but keeps its slot. Among item entries
    // only the skill with MagicType 1 shields. The 2^30 rows need 64-bit products: 2^30 x 4096 is
    // 2^42, and even after the shift 2^32 does not fit a signed word.
    const DamageCase cases[] = {
        {"plain", {}, {}, 0, 0, 1000, 100, 1, 0, true, 0, {}, VX_OK, 900, 500, 0, {}},
        {"below one does nothing", {}, {}, 0, 0, 1000, 0, 1, 0, true, 0, {}, VX_OK, 1000, 500, 0, {}},
        {"absorb 512", {absorb1}, {}, 0x80, 0, 1000, 100, 1, 0, false, 0, {}, VX_E_SKILL_EVADED, 950, 500, 0, {absorb1}},
        {"absorb 1024", {absorb2}, {}, 0x80, 0, 1000, 100, 2, 0, false, 0, {}, VX_OK, 900, 500, 0, {absorb2}},
        {"absorb of another kind", {absorb1}, {}, 0x80, 0, 1000, 100, 2, 0, false, 0, {}, VX_OK, 900, 500, 0, {absorb1}},
        {"absorb by the second kind", {absorb1}, {}, 0x80, 0, 1000, 100, 2, 0, false, 0, {}, VX_E_SKILL_EVADED, 950, 500, 0, {absorb1}},
        {"shield above the damage", {shield}, {}, 0x400, 150, 1000, 100, 1, 0, false, 0, {}, VX_OK, 1000, 500, 50, {shield}},
        {"shield equal to the damage", {shield}, {}, 0x400, 100, 1000, 100, 1, 0, false, 0, {}, VX_OK, 1000, 500, 0, {shield}},
        {"shield below the damage", {shield}, {}, 0x400, 60, 1000, 100, 1, 0, false, 0, {}, VX_OK, 960, 500, 0, {0}},
        {"two shields pay once", {shield, shield}, {}, 0x400, 60, 1000, 100, 1, 0, false, 0, {}, VX_OK, 960, 500, 0, {shield, 0}},
        {"item shield of a passive skill", {}, {{kItemShield, 1}}, 0x400, 60, 1000, 100, 1, 0, false, 0, {}, VX_OK, 960, 500, 0, {}},
        {"item shield of an active skill", {}, {{kShield, 1}}, 0x400, 60, 1000, 100, 1, 0, false, 0, {}, VX_OK, 900, 500, 60, {}},
        {"reflect with attacker", {reflect}, {}, 0x800, 0, 1000, 100, 1, 0, true, 0, {}, VX_OK, 925, 475, 0, {reflect}},
        {"reflect without attacker", {reflect}, {}, 0x800, 0, 1000, 100, 1, 0, false, 0, {}, VX_OK, 925, 500, 0, {reflect}},
        {"thorns", {thorns}, {}, 0x4000, 0, 1000, 100, 1, 1, true, 0, {}, VX_OK, 1000, 300, 0, {thorns}},
        {"thorns without the flag", {thorns}, {}, 0x4000, 0, 1000, 100, 1, 0, true, 0, {}, VX_OK, 900, 500, 0, {thorns}},
        {"life steal", {}, {}, 0, 0, 1000, 100, 1, 0, true, 0x1000, {steal}, VX_OK, 900, 509, 0, {}},
        {"life steal at least 1", {}, {}, 0, 0, 1000, 5, 1, 0, true, 0x1000, {steal}, VX_OK, 995, 501, 0, {}},
        {"damage equal to life kills", {}, {}, 0, 0, 100, 100, 1, 0, true, 0, {}, VX_OK, 0, 500, 0, {}},
        {"damage 2^30 x value 4096", {absorb3}, {}, 0x80, 0, 1000, 1 << 30, 1, 0, false, 0, {}, VX_OK, 0, 500, 0, {0}},
        {"reflect of 2^30", {reflect}, {}, 0x800, 0, 1000, 1 << 30, 1, 0, true, 0, {}, VX_OK, 0, 0, 0, {0}}, // both die,
    };
    skillUse.thornsValue = 200; // 512 x 200 >> 10 = 100 more for the thorns
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Die(0) is the reset between rows. The loops below write only the slots a row lists, so
        // without it the shield that "two shields pay once" leaves in slot 0 would still be there
        // for the item rows.
        victim->Die(0);
        attacker->Die(0);
        // Dying leaves the dead posture behind, so both are put back on their feet with posture 1.
        // Item entries and the shield pool are zeroed by hand, so no row depends on the one
        // before.
        for (VXActor* a : {victim, attacker}) {
            Set(a, VXInfo::kPosture, 1);
            Set(a, kMaxLife, 2000);
            a->GetSkillBlock()[0] = 0;
            for (uint32_t i = 0; i < kItemEntries; ++i) Set(a, kItemSkills + i, 0), Set(a, kItemLevels + i, 0);
        }
        // Life is written after Die, which would otherwise leave the performers without any. Both
        // stay well below the maximum of 2000, so a steal is not cut off by it.
        Set(victim, kLife, c.life);
        Set(attacker, kLife, 500);
        for (size_t i = 0; i < c.bank1.size(); ++i) Set(victim, kBank1Skills + i, c.bank1[i]);
        for (size_t i = 0; i < c.items.size(); ++i)
            Set(victim, kItemSkills + i, c.items[i].first), Set(victim, kItemLevels + i, c.items[i].second);
        for (size_t i = 0; i < c.attackerBank1.size(); ++i) Set(attacker, kBank1Skills + i, c.attackerBank1[i]);
        Set(victim, VXInfo::kStatusFlags, c.flags);
        Set(attacker, VXInfo::kStatusFlags, c.attackerFlags);
        victim->GetSkillBlock()[0] = uint32_t(c.shield);
        // The row is picked by its name, so renaming it changes what is tested. Elsewhere 7 is
        // passed, which matches no StateValue01 in the table.
        const uint32_t second = std::string(c.name) == "absorb by the second kind" ? 1 : 7;

        // The attacker is passed by identifier: 2 is the one entered in SetUp, 0 means there is
        // none.
        EXPECT_EQ(victim->TakeDamage(c.withAttacker ? 2 : 0, c.damage, c.kind, c.flag, second), c.result);
        EXPECT_EQ(Word(victim, kLife), c.lifeAfter);
        EXPECT_EQ(Word(attacker, kLife), c.attackerLifeAfter);
        EXPECT_EQ(int32_t(victim->GetSkillBlock()[0]), c.shieldAfter);
        for (size_t i = 0; i < c.bank1After.size(); ++i) EXPECT_EQ(victim->Words()[kBank1Skills + i], c.bank1After[i]) << i;
        if (c.lifeAfter == 0) {
            EXPECT_EQ(Word(victim, VXInfo::kPosture), int32_t(VX_POSTURE_DEAD));
        } else {
            EXPECT_EQ(Word(victim, VXInfo::kPosture), 1);
        }
    }
}

// The words set in slots 3 and 5 belong to no skill. They show that death wipes whole arrays and
// not just the occupied slots, including the repeat ticks, which are reached apart from the record
// words.
TEST_F(PerformerLifeTest, DeathByDamageNamesTheAttackerAndClearsEveryEffect) {
    Set(victim, kLife, 50);
    Set(victim, kMaxLife, 100);
    Set(victim, kBank1Skills, Packed(kBuff, 1));
    Set(victim, kBank2Ends + 3, 12345);
    Set(victim, kBank2Values + 5, 9);
    victim->GetRepeatTicks()[7] = 77;
    EXPECT_EQ(victim->TakeDamage(2, 80, 1, 0, 0), VX_OK);
    EXPECT_EQ(Word(victim, kLife), 0);
    // The death value holds the identifier of the killer.
    EXPECT_EQ(Word(victim, kDeathValue), 2);
    EXPECT_EQ(victim->Words()[kBank1Skills], 0u);
    EXPECT_EQ(victim->Words()[kBank2Ends + 3], 0u);
    EXPECT_EQ(victim->Words()[kBank2Values + 5], 0u);
    EXPECT_EQ(victim->GetRepeatTicks()[7], 0u);
    ASSERT_EQ(skillUse.hits.size(), 1u);
    // The hit is reported with the victim's identifier and the full damage of 80, not the 50
    // points of life that were left to lose.
    EXPECT_EQ(skillUse.hits[0], std::make_pair(1u, 80));
    // A performer without a record has no life to take.
    VXPerformer bare;
    EXPECT_EQ(bare.TakeDamage(0, 10, 1, 0, 0), VX_E_NOTHING);
}

// CheckLife handles both ends: 150 is cut to the maximum of 100, while -5 becomes 0 and kills. No
// attacker is known here, so the death value is taken from the victim's current target, 42.
TEST_F(PerformerLifeTest, CheckLifeLimitsAndKills) {
    Set(victim, kMaxLife, 100);
    Set(victim, VXInfo::kTarget, 42);
    Set(victim, kLife, 150);
    victim->CheckLife();
    EXPECT_EQ(Word(victim, kLife), 100);
    Set(victim, kBank2Skills, Packed(kBuff, 1));
    Set(victim, kLife, -5);
    victim->CheckLife();
    EXPECT_EQ(Word(victim, kLife), 0);
    EXPECT_EQ(Word(victim, VXInfo::kPosture), int32_t(VX_POSTURE_DEAD));
    EXPECT_EQ(Word(victim, kDeathValue), 42);
    EXPECT_EQ(victim->Words()[kBank2Skills], 0u);
}

// The interval must be exceeded, not just reached: nothing happens after 10000 ms, and one
// millisecond more triggers the next gain. Life and power share this timer.
TEST_F(PerformerLifeTest, RegenerationEvery10001Ms) {
    Set(victim, kLife, 100);
    Set(victim, kMaxLife, 200);
    Set(victim, kLifeRegeneration, 30);
    Set(victim, kPower, 10);
    Set(victim, kMaxPower, 50);
    Set(victim, kPowerRegeneration, 25);
    victim->Regenerate(); // the first one runs at once
    EXPECT_EQ(Word(victim, kLife), 130);
    EXPECT_EQ(Word(victim, kPower), 35);
    clock.Advance(10000);
    victim->Regenerate();
    EXPECT_EQ(Word(victim, kLife), 130);
    clock.Advance(1);
    victim->Regenerate();
    EXPECT_EQ(Word(victim, kLife), 160);
    EXPECT_EQ(Word(victim, kPower), 50); // not past the maximum
    // Two more gains of 30 take life from 160 to 190 and then to 220, which is cut to the maximum
    // of 200.
    clock.Advance(10001);
    victim->Regenerate();
    clock.Advance(10001);
    victim->Regenerate();
    EXPECT_EQ(Word(victim, kLife), 200);

    // The dead regain no life, but power.
    Set(victim, kLife, 0);
    Set(victim, kPower, 0);
    clock.Advance(10001);
    victim->Regenerate();
    EXPECT_EQ(Word(victim, kLife), 0);
    EXPECT_EQ(Word(victim, kPower), 25);

    // Near the top of 32 bits the sum is held, not wrapped.
    Set(victim, kLife, INT32_MAX - 5);
    Set(victim, kMaxLife, INT32_MAX);
    Set(victim, kLifeRegeneration, 100);
    clock.Advance(10001);
    victim->Regenerate();
    EXPECT_EQ(Word(victim, kLife), INT32_MAX);
}

// The clock starts 4096 ms before the wrap, so 10000 ms later it reads 5904, a smaller number than
// at the start. Only the unsigned difference of the ticks still gives 10000.
TEST_F(PerformerLifeTest, RegenerationAcrossTheTickWrap) {
    clock.SetTick(0xFFFFF000u);
    Set(victim, kLife, 100);
    Set(victim, kMaxLife, 1000);
    Set(victim, kLifeRegeneration, 1);
    victim->Regenerate();
    clock.Advance(10000); // past the wrap, 10000 ms later
    victim->Regenerate();
    // The 101 comes from the first call, which runs at once; the call after exactly 10000 ms added
    // nothing.
    EXPECT_EQ(Word(victim, kLife), 101);
    clock.Advance(1);
    victim->Regenerate();
    EXPECT_EQ(Word(victim, kLife), 102);
}

// Level 1 of kBuff lasts 5000 ms and repeats every 1000 ms. The caller passes pointers to the
// three words of a slot, here bank 1, slot 2, and the effect is written through them.
TEST_F(PerformerLifeTest, StartTimedEffectFillsTheSlotAndTheNextExpiry) {
    VXTimedEffects banks(*victim);
    const uint32_t now = clock.TickCount();
    EXPECT_EQ(victim->StartTimedEffect(kBuff, 1, banks.SkillWord(1, 2), banks.EndTickWord(1, 2),
                                       banks.RepeatTickWord(1, 2)),
              VX_OK);
    EXPECT_EQ(banks.Skill(1, 2), Packed(kBuff, 1));
    EXPECT_EQ(banks.EndTick(1, 2), now + 5000);
    EXPECT_EQ(banks.RepeatTick(1, 2), now + 1000);
    EXPECT_EQ(victim->Words()[kNextExpiry], now + 1000); // the repeat comes first
    ASSERT_EQ(skillUse.applied.size(), 1u);
    EXPECT_EQ(skillUse.applied[0], std::make_pair(1u, kBuff));

    // Refused: unknown skill, unknown level, and identifiers that do not fit 16 bits.
    uint32_t packed = 0, end = 0, repeat = 0;
    EXPECT_EQ(victim->StartTimedEffect(99, 1, &packed, &end, &repeat), VX_E_SKILL_UNKNOWN);
    EXPECT_EQ(victim->StartTimedEffect(kBuff, 3, &packed, &end, &repeat), VX_E_SKILL_UNKNOWN);
    // Cut to 16 bits, both oversized values would pass for a valid effect: 15 + 0x10000 becomes 15
    // again, and level 0x10001 packed with skill 15 gives 0xF0001, the word for level 1.
    EXPECT_EQ(victim->StartTimedEffect(kBuff + 0x10000, 1, &packed, &end, &repeat), VX_E_SKILL_UNKNOWN);
    EXPECT_EQ(victim->StartTimedEffect(kBuff, 1 + 0x10000, &packed, &end, &repeat), VX_E_SKILL_UNKNOWN);
    // A refused start leaves the caller's words as they were.
    EXPECT_EQ(packed, 0u);
    // A state operation (kind 2) applies no values.
    EXPECT_EQ(victim->StartTimedEffect(kOperation, 1, &packed, &end, &repeat), VX_OK);
    EXPECT_EQ(skillUse.applied.size(), 2u);
}

// Starting 5000 ms before the wrap, an effect of 5000 ms would end at tick 0. That is the value of
// a cleared slot, so the end is moved to 1 and the effect lasts a millisecond longer.
TEST_F(PerformerLifeTest, AnEndTickThatLandsOnZeroIsKeptAsOne) {
    clock.SetTick(0u - 5000u);
    uint32_t packed = 0, end = 0, repeat = 0;
    ASSERT_EQ(victim->StartTimedEffect(kBuff, 1, &packed, &end, &repeat), VX_OK);
    EXPECT_EQ(end, 1u);
}

// The clock stands 2001 ms before the wrap, so the 3000 ms effect ends at tick 999, numerically
// far below the current tick. Comparing ticks directly would expire it at once; the signed
// difference puts it ahead. 2^31 - 1 is the longest duration that such a difference can still tell
// from the past.
TEST_F(PerformerLifeTest, EffectsExpireOnTimeAcrossTheTickWrap) {
    clock.SetTick(0xFFFFFFFFu - 2000u);
    VXTimedEffects banks(*victim);
    ASSERT_EQ(victim->StartTimedEffect(kBuff, 2, banks.SkillWord(2, 4), banks.EndTickWord(2, 4),
                                       banks.RepeatTickWord(2, 4)),
              VX_OK); // ends in 2^31 - 1 ms: far ahead, never "already past"
    ASSERT_EQ(victim->StartTimedEffect(kOperation, 1, banks.SkillWord(1, 0), banks.EndTickWord(1, 0), nullptr),
              VX_OK); // ends in 3000 ms, after the wrap
    victim->ComputeStatusFlags();
    // Only kBuff contributes. kOperation has StateControl 2, so its content 0x40 does not enter
    // the flags.
    EXPECT_EQ(victim->Words()[VXInfo::kStatusFlags], 0x20u);
    EXPECT_EQ(victim->Words()[kNextExpiry], banks.EndTick(1, 0));

    // The effect is still there 1 ms before its end and gone on the very tick of it, unlike
    // regeneration, which needs one millisecond more.
    clock.Advance(2999);
    victim->ExpireEffects();
    EXPECT_EQ(banks.Skill(1, 0), Packed(kOperation, 1));
    clock.Advance(1);
    victim->ExpireEffects();
    EXPECT_EQ(banks.Skill(1, 0), 0u);
    EXPECT_EQ(banks.Skill(2, 4), Packed(kBuff, 2));
    // Expiry also recomputes the next one, which moves on to the remaining effect. Otherwise that
    // effect would never be looked at.
    EXPECT_EQ(victim->Words()[kNextExpiry], banks.EndTick(2, 4));
    EXPECT_EQ(victim->Words()[VXInfo::kStatusFlags], 0x20u);
}

// A next expiry of 0 means that nothing is pending, and the slots are not examined even if one has
// run out. Code that writes an end tick directly must therefore update the next expiry too.
TEST_F(PerformerLifeTest, ExpireEffectsWithNothingPendingAndWhenDead) {
    VXTimedEffects banks(*victim);
    banks.SetSkill(1, 1, Packed(kBuff, 1));
    banks.SetEndTick(1, 1, clock.TickCount() - 10); // past, but no expiry is pending
    victim->ExpireEffects();
    EXPECT_EQ(banks.Skill(1, 1), Packed(kBuff, 1));

    // The next expiry lies far ahead, so the clearing below can only come from the dead posture
    // and not from time running out.
    Set(victim, kNextExpiry, clock.TickCount() + 100000);
    banks.SetSkill(2, 5, Packed(kShield, 1));
    banks.SetValue(2, 5, 3);
    Set(victim, VXInfo::kPosture, VX_POSTURE_DEAD);
    victim->ExpireEffects();
    EXPECT_EQ(banks.Skill(1, 1), 0u);
    EXPECT_EQ(banks.Skill(2, 5), 0u);
    EXPECT_EQ(banks.Value(2, 5), 0u);
    EXPECT_EQ(victim->Words()[kNextExpiry], 0u);
}

// RemoveTimedEffect takes the slot first and the bank second, the reverse of the bank accessors.
// Slots run from 0 to 5.
TEST_F(PerformerLifeTest, RemoveTimedEffectRefusals) {
    VXTimedEffects banks(*victim);
    EXPECT_EQ(victim->RemoveTimedEffect(6, 1, 0), VX_E_RANGE);
    EXPECT_EQ(victim->RemoveTimedEffect(-1, 1, 0), VX_E_RANGE);
    // Skill 77 is not in the table, as when a record names a skill the client does not know. The
    // error is reported, but the slot must not stay occupied.
    banks.SetSkill(1, 3, Packed(77, 1));
    banks.SetEndTick(1, 3, 5);
    EXPECT_EQ(victim->RemoveTimedEffect(3, 1, 0), VX_E_SKILL_UNKNOWN);
    EXPECT_EQ(banks.Skill(1, 3), 0u); // cleared all the same
    EXPECT_EQ(banks.EndTick(1, 3), 0u);
    EXPECT_EQ(victim->RemoveTimedEffect(3, 1, 0), VX_E_SKILL_UNKNOWN); // a free slot

    banks.SetSkill(2, 0, Packed(kBuff, 1));
    banks.SetSkill(2, 1, Packed(kAbsorb, 1));
    victim->ComputeStatusFlags();
    EXPECT_EQ(victim->RemoveTimedEffect(0, 2, 0), VX_OK);
    // Removal rebuilds the flags from what is left: the 0x20 of kBuff is gone and the 0x80 of
    // kAbsorb stays.
    EXPECT_EQ(victim->Words()[VXInfo::kStatusFlags], 0x80u);
}

TEST_F(PerformerLifeTest, RemoveEffectsOfTypeByBankAndFlagsOr) {
    VXTimedEffects banks(*victim);
    banks.SetSkill(1, 0, Packed(kBuff, 1));      // type 7, kind 1, 0x20
    banks.SetSkill(1, 4, Packed(kOperation, 1)); // type 7, kind 2 (no flags)
    banks.SetSkill(1, 5, Packed(kAbsorb, 1));    // type -1, kind 1, 0x80
    banks.SetSkill(2, 2, Packed(kBuff, 1));
    banks.SetSkill(2, 3, Packed(kReflect, 1));   // 0x800
    victim->ComputeStatusFlags();
    // Flags are the union over both banks, so a bit held by two effects disappears only with the
    // last of them.
    EXPECT_EQ(victim->Words()[VXInfo::kStatusFlags], 0x20u | 0x80u | 0x800u);

    EXPECT_EQ(victim->RemoveEffectsOfType(7, 1), VX_OK);
    EXPECT_EQ(banks.Skill(1, 0), 0u);
    EXPECT_EQ(banks.Skill(1, 4), 0u);
    EXPECT_EQ(banks.Skill(1, 5), Packed(kAbsorb, 1));
    EXPECT_EQ(banks.Skill(2, 2), Packed(kBuff, 1));
    EXPECT_EQ(victim->Words()[VXInfo::kStatusFlags], 0x20u | 0x80u | 0x800u); // bank 2's buff still holds 0x20

    EXPECT_EQ(victim->RemoveEffectsOfType(7, 5), VX_OK); // any other bank is bank 2
    EXPECT_EQ(banks.Skill(2, 2), 0u);
    EXPECT_EQ(victim->Words()[VXInfo::kStatusFlags], 0x80u | 0x800u);
}

// Records as a server could send them: extreme values in every word the rules read, and any
// damage, kind and attacker. Nothing may overflow (the sanitizers stop the test) and life stays
// within the 32-bit range the rules store.
TEST_F(PerformerLifeTest, HostileRecordWords) {
    const uint32_t extremes[] = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000, 1000, 1024};
    // Effects that reach the arithmetic of the damage rules, plus 0xFFFFFFFF for a skill and level
    // that do not exist.
    const uint32_t skills[] = {Packed(kAbsorb, 3), Packed(kShield, 1), Packed(kReflect, 1), Packed(kThorns, 1),
                               Packed(kSteal, 1), Packed(kBuff, 1), Packed(kItemShield, 1), 0xFFFFFFFF};
    // A fixed seed for a linear congruential generator makes the run repeatable. Its arithmetic is
    // unsigned, so its own wrapping is defined and does not trip the sanitizers.
    uint32_t state = 2024;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    // About one value in three is arbitrary; the others come from the list of extremes, which
    // random numbers would hardly ever hit.
    auto pick = [&] { return next() % 3 == 0 ? next() : extremes[next() % std::size(extremes)]; };
    // Effect values and repeat ticks are not rewritten below, so whatever one round leaves in them
    // is carried into the next.
    for (int round = 0; round < 400; ++round) {
        for (VXActor* a : {victim, attacker}) {
            uint32_t* w = a->Words();
            for (uint32_t i : {kLife, kMaxLife, kPower, kMaxPower, kLifeRegeneration, kPowerRegeneration, kNextExpiry,
                               uint32_t(VXInfo::kStatusFlags), uint32_t(VXInfo::kPosture)})
                w[i] = pick();
            for (uint32_t s = 0; s < VX_EFFECT_SLOTS; ++s) {
                w[kBank1Skills + s] = skills[next() % std::size(skills)];
                w[kBank2Skills + s] = next() % 2 ? skills[next() % std::size(skills)] : pick();
                w[kBank1Ends + s] = pick();
                w[kBank2Ends + s] = pick();
            }
            // Half of the entries name the working item shield, and half of the levels are 1, so
            // that valid pairs turn up often enough to reach the shield code.
            for (uint32_t i = 0; i < kItemEntries; ++i) {
                w[kItemSkills + i] = next() % 2 ? kItemShield : pick();
                w[kItemLevels + i] = next() % 2 ? 1 : pick();
            }
            a->GetSkillBlock()[0] = pick();
        }
        // The clock may jump in either direction between rounds, so stored ticks can lie anywhere
        // relative to it.
        clock.SetTick(pick());
        // C++ leaves the order in which these arguments are evaluated open, so the values drawn
        // can differ between compilers, and a failing round need not be the same one everywhere.
        victim->TakeDamage(next() % 3 ? 2 : pick(), int32_t(pick()), pick(), next() % 2, pick());
        victim->Regenerate();
        victim->ExpireEffects();
        victim->ComputeNextExpiry();
        uint32_t packed = 0, end = 0, repeat = 0;
        victim->StartTimedEffect(pick(), pick(), &packed, &end, &repeat);
        victim->RemoveTimedEffect(int32_t(pick()), pick(), 0);
        victim->RemoveEffectsOfType(pick(), pick());
        // CheckLife has to come last. The words start out arbitrary, and this call brings life
        // back into the range checked below.
        victim->CheckLife();
        // With a maximum below 1 there is no meaningful upper limit, so only the lower bound is
        // checked.
        if (int32_t(victim->Words()[kMaxLife]) >= 1) {
            EXPECT_LE(int32_t(victim->Words()[kLife]), int32_t(victim->Words()[kMaxLife]));
        }
        EXPECT_GE(int32_t(victim->Words()[kLife]), 0);
    }
}
