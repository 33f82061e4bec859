/*
 * Works the life, power and timed effects of a performer directly on the words of its information
 * record. TakeDamage gathers the effect and item entries from those words, lets absorb, shield,
 * reflect, thorns and life steal change the hit in that order, and takes what is left from life;
 * CheckLife and Die settle the outcome. StartTimedEffect fills a slot's words, and
 * ComputeNextExpiry notes the earliest pending tick so that ExpireEffects can return early until
 * then. RemoveTimedEffect frees a slot and rebuilds the status flags, which TakeDamage tests
 * before it looks at the entries. Ticks wrap, so they are compared by signed difference, and 0
 * stands for none.
 */
#include "world/VXPerformerLife.h"

#include "platform/Clock.h"
#include "world/VXScriptData.h"
#include "world/VXSkillUseHost.h"
#include "world/skills/VXSkillTable.h"

#include <algorithm>
#include <climits>

namespace {

using namespace VXLifeWord;

// Stops at the ends of the 32-bit range instead of wrapping: 2147483647 + 10 stays 2147483647,
// where a wrapped sum would be negative and read as death.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Ticks wrap: a tick has come when now is not before it by the signed difference.
bool HasCome(uint32_t now, uint32_t tick) { return int32_t(now - tick) >= 0; }

// 0 means "none" in a tick word, so a tick that lands on 0 is kept as 1.
uint32_t TickWord(uint32_t tick) { return tick ? tick : 1; }

// The information record when it holds every word the life rules use.
uint32_t* LifeRecord(VXPerformer& performer) {
    // The result of GetInfoRecord is not tested: if it fills neither output, null and 0 remain and
    // the check below gives null.
    uint32_t* words = nullptr;
    uint32_t count = 0;
    performer.GetInfoRecord(&words, &count);
    // kRecordNeeded is 426 + 6 = 432, so the life words, item words and both banks lie inside the
    // record and the callers index them without further checks.
    return words && count >= kRecordNeeded ? words : nullptr;
}

// The record keeps unsigned words; life pushed below zero must be read as signed, or it would look
// like a huge amount of life.
int32_t Signed(const uint32_t* words, uint32_t index) { return int32_t(words[index]); }
void Store(uint32_t* words, uint32_t index, int64_t value) { words[index] = uint32_t(Clamp32(value)); }

// Null for id 0, for an id the manager does not find and for an object that is not a performer, so
// callers treat these three cases alike.
VXPerformer* FindPerformer(uint32_t id) {
    if (!id) return nullptr;
    VXSimulationObjectManager* objects = VXGetScriptDataHost().GetObjectManager();
    VXSimulationObject* object = nullptr;
    if (!objects || objects->Find(id, &object) != VX_OK) return nullptr;
    return dynamic_cast<VXPerformer*>(object);
}

// One of the 52 entries that may protect or punish: a timed-effect slot (bank 1 or 2) or an
// item entry (bank 0), with its skill and level records when both exist.
struct EffectEntry {
    // Add stores an entry only when both records exist, so Counts and KindMatches read these
    // pointers without a null test.
    const VXSkillRecord* skill = nullptr;
    const VXSkillLevel* level = nullptr;
    uint32_t bank = 0;
    uint32_t slot = 0;
};

struct EffectEntries {
    // Room for 2 x 6 slots and 40 item entries, 52 in all: as many as CollectEntries can add,
    // which is why Add checks no bound.
    EffectEntry entries[2 * VX_EFFECT_SLOTS + kItemEntries];
    uint32_t count = 0;
};

// Skips an entry with no skill, no level or no record, so the list has no gaps and count can be
// lower than the number of words walked.
void Add(EffectEntries& out, const SkillTable* table, uint32_t skillId, uint32_t level, uint32_t bank, uint32_t slot) {
    if (!table || !skillId || !level) return;
    const VXSkillRecord* skill = table->FindSkill(skillId);
    const VXSkillLevel* record = skill ? table->GetLevel(skillId, level) : nullptr;
    if (record) out.entries[out.count++] = EffectEntry{skill, record, bank, slot};
}

// Entries with records, in walking order: bank 2's slots from the last, bank 1's, then the
// item entries from the last.
void CollectEntries(const uint32_t* words, EffectEntries& out) {
    const SkillTable* table = GetSkillTable();
    out.count = 0;
    for (uint32_t bank : {2u, 1u}) {
        const uint32_t first = bank == 1 ? kBank1Skills : kBank2Skills;
        // Counts 5 down to 0; testing before the decrement keeps the unsigned slot from wrapping
        // below zero inside the body.
        for (uint32_t slot = VX_EFFECT_SLOTS; slot-- > 0;) {
            // Skill in the high half, level in the low half: 0x00120003 is skill 18 at level 3. A
            // free slot is 0 and Add drops it.
            const uint32_t packed = words[first + slot];
            Add(out, table, packed >> 16, packed & 0xFFFF, bank, slot);
        }
    }
    // Item entries keep skill and level in two separate words, and bank 0 marks them as having no
    // slot that could be removed.
    for (uint32_t i = kItemEntries; i-- > 0;) Add(out, table, words[kItemSkills + i], words[kItemLevels + i], 0, i);
}

// The state control must be exactly 1; a skill with a higher value does not count here, though
// StartTimedEffect still applies its values.
bool Counts(const EffectEntry& e, uint32_t bit) {
    return e.skill->StateControl() == 1 && (uint32_t(e.skill->StateContent()) & bit) != 0;
}

// An entry whose first state value is 3 matches whatever the kind. Otherwise it must equal one of
// the two kinds of the hit: with kinds 1 and 2, entries holding 1, 2 or 3 match.
bool KindMatches(const EffectEntry& e, uint32_t kind, uint32_t secondKind) {
    const int32_t k = e.level->StateValue01();
    return k == int32_t(kind) || k == 3 || k == int32_t(secondKind);
}

// value x damage / 1024 in 64 bits.
int64_t PerMille(int64_t value, int64_t damage) { return (value * damage) >> 10; }

} // namespace

// ---------------------------------------------------------------------------------------------
// The banks

VXTimedEffects::VXTimedEffects(VXPerformer& performer) : performer_(performer), words_(LifeRecord(performer)) {}

// The performer keeps these ticks outside the record, bank 1's six before bank 2's: bank 2, slot 3
// is at (2 - 1) x 6 + 3 = 9. A record that lacks the banks still gives null, so the four parts of
// a slot are present or absent together.
uint32_t* VXTimedEffects::RepeatTickWord(uint32_t bank, uint32_t slot) {
    if (!words_ || slot >= VX_EFFECT_SLOTS) return nullptr;
    return performer_.GetRepeatTicks() + (Bank(bank) - 1) * VX_EFFECT_SLOTS + slot;
}

uint32_t VXTimedEffects::RepeatTick(uint32_t bank, uint32_t slot) const {
    // The cast lets the reader share the index calculation with the writer; nothing is written
    // through the pointer here.
    const uint32_t* w = const_cast<VXTimedEffects*>(this)->RepeatTickWord(bank, slot);
    return w ? *w : 0;
}

void VXTimedEffects::SetRepeatTick(uint32_t bank, uint32_t slot, uint32_t v) {
    if (uint32_t* w = RepeatTickWord(bank, slot)) *w = v;
}

// Leaves the status flags and the next expiry as they were; a caller that needs them current must
// recompute them afterwards.
void VXTimedEffects::Clear(uint32_t bank, uint32_t slot) {
    SetSkill(bank, slot, 0);
    SetEndTick(bank, slot, 0);
    SetValue(bank, slot, 0);
    SetRepeatTick(bank, slot, 0);
}

// ---------------------------------------------------------------------------------------------
// Life

VXResult VXPerformer::Die(uint32_t value) {
    uint32_t* words = LifeRecord(*this);
    if (!words) return VX_E_NOTHING;
    // CheckLife passes the performer's current target here; TakeDamage passes the attacker's
    // identifier, or 0 when there is no usable attacker.
    words[kDeathValue] = value;
    words[VXInfo::kPosture] = VX_POSTURE_DEAD;
    VXTimedEffects banks(*this);
    // Clears the slots directly instead of through RemoveTimedEffect, so the flags are not rebuilt
    // for each one. The next expiry is left too; ExpireEffects zeroes it once it sees the dead
    // posture.
    for (uint32_t bank : {1u, 2u})
        for (uint32_t slot = 0; slot < VX_EFFECT_SLOTS; ++slot) banks.Clear(bank, slot);
    return VX_OK;
}

VXResult VXPerformer::CheckLife() {
    uint32_t* words = LifeRecord(*this);
    if (!words) return VX_E_NOTHING;
    // Life and its maximum are compared as signed values, so a rule may push life below zero and
    // leave this method to settle it.
    const int32_t life = Signed(words, kLife), maximum = Signed(words, kMaxLife);
    if (life > 0) {
        // A maximum not yet known (below 1) limits nothing.
        if (maximum >= 1 && life > maximum) words[kLife] = uint32_t(maximum);
        return VX_OK;
    }
    // Brings negative life up to 0 before the death is recorded. A performer already at 0 goes
    // through Die again on each call.
    words[kLife] = 0;
    return Die(words[VXInfo::kTarget]);
}

VXResult VXPerformer::Regenerate() {
    uint32_t* words = LifeRecord(*this);
    if (!words) return VX_E_NOTHING;
    const uint32_t now = platform::TickCount();
    // 0: never regenerated yet.
    if (lastRegenerationTick_ && int32_t(now - lastRegenerationTick_) < int32_t(VX_REGENERATION_MS)) return VX_OK;
    // Adds one rate without passing the maximum: life 95 of 100 with a rate of 10 becomes 100. A
    // value already at or above its maximum is left alone, so an unknown maximum of 0 gives
    // nothing.
    auto regain = [&](uint32_t value, uint32_t maximum, uint32_t rate, int32_t least) {
        const int64_t v = Signed(words, value), m = Signed(words, maximum);
        if (v >= least && v < m) Store(words, value, std::min<int64_t>(v + Signed(words, rate), m));
    };
    regain(kLife, kMaxLife, kLifeRegeneration, 1); // the dead regain no life
    regain(kPower, kMaxPower, kPowerRegeneration, 0);
    // Set even when nothing was regained, so the next interval runs from this pass. TickWord keeps
    // a tick of 0 from reading as "never regenerated".
    lastRegenerationTick_ = TickWord(now);
    return VX_OK;
}

// The order of the rules decides the result. A matching absorb or reflect ends the hit, and so do
// thorns whose sum is at least 1; a shield only sets the damage to 0 and lets the later rules run.
// The flag argument does nothing but permit thorns.
VXResult VXPerformer::TakeDamage(uint32_t attackerId, int32_t damage, uint32_t kind, uint32_t flag,
                                 uint32_t secondKind) {
    uint32_t* words = LifeRecord(*this);
    if (!words) return VX_E_NOTHING;
    // A hit of 0 or less ends here, before ShowHit and before any rule.
    if (damage < 1) return VX_OK;
    VXPerformer* attacker = FindPerformer(attackerId);
    uint32_t* attackerWords = attacker ? LifeRecord(*attacker) : nullptr;
    // An attacker without a usable record counts as none, so one test of attacker below also
    // covers attackerWords.
    if (!attackerWords) attacker = nullptr;
    VXSkillUseHost& skills = VXGetSkillUseHost();
    // Runs before the rules, so it receives the damage as it came in, not what is finally taken
    // from life.
    skills.ShowHit(this, attacker, damage);

    EffectEntries own;
    // The entries and the flags below are copies from the start of the hit. A shield removed
    // midway changes the record but not what the later rules see.
    CollectEntries(words, own);
    const uint32_t flags = words[VXInfo::kStatusFlags];
    // An entry of the rules that match a damage kind.
    auto guards = [&](const EffectEntry& e, uint32_t bit) { return Counts(e, bit) && KindMatches(e, kind, secondKind); };
    // The status flag says only that some effect has the bit. This asks whether one also fits the
    // damage kind; if none does, the hit goes on to the next rule.
    auto any = [&](uint32_t bit) {
        for (uint32_t i = 0; i < own.count; ++i)
            if (guards(own.entries[i], bit)) return true;
        return false;
    };

    // Absorb: each entry takes its share of the damage from life. An absorb of another damage
    // kind does not apply (it would make this hit harmless).
    if ((flags & VX_STATUS_ABSORB) && any(VX_STATUS_ABSORB)) {
        VXResult result = VX_OK;
        for (uint32_t i = 0; i < own.count; ++i) {
            const EffectEntry& e = own.entries[i];
            if (!guards(e, VX_STATUS_ABSORB)) continue;
            const int32_t value = e.level->StateValue02();
            // The share is out of 1024: value 512 on a hit of 100 costs 51200 >> 10 = 50 life.
            // Each matching entry is worked out on the full damage, so two of them cost 50 each.
            Store(words, kLife, int64_t(Signed(words, kLife)) - PerMille(value, damage));
            // One matching value from 0 to 999 is enough to report the hit as evaded, even though
            // its share has been taken from life.
            if (value >= 0 && value <= 999) result = VX_E_SKILL_EVADED;
        }
        // If the share killed the performer, CheckLife handles it and records the performer's own
        // target, not the attacker; the value returned here does not tell of the death.
        CheckLife();
        return result;
    }

    // Shield: its points pay the damage once; what they cannot pay comes from life, and a
    // timed effect whose shield ran out is removed.
    if (flags & VX_STATUS_SHIELD) {
        bool paid = false;
        for (uint32_t i = 0; i < own.count && !paid; ++i) {
            const EffectEntry& e = own.entries[i];
            // An item entry shields only when its magic type is 1; a timed effect needs no
            // particular type.
            if (!guards(e, VX_STATUS_SHIELD) || (e.bank == 0 && e.skill->MagicType() != 1)) continue;
            // The points are one pool in the first word of the skill block, not a value per entry,
            // which is why the loop stops after one payment.
            uint32_t& shield = GetSkillBlock()[0];
            // With 30 points and a hit of 50, left is -20: life 100 drops to 80 and the shield to
            // 0. With 80 points, 30 remain and life is untouched.
            const int64_t left = int64_t(int32_t(shield)) - damage;
            if (left < 0) {
                Store(words, kLife, int64_t(Signed(words, kLife)) + left);
                shield = 0;
                // An item entry has no slot to free, so only entries of bank 1 or 2 are removed.
                if (e.bank) RemoveTimedEffect(int32_t(e.slot), e.bank, 0);
            } else {
                // A shield paid down to exactly 0 keeps its effect; the next hit it has to pay for
                // finds too few points and removes it.
                shield = uint32_t(int32_t(left));
            }
            // The later rules still run with 0: reflect moves nothing, thorns can hurt as before,
            // and life steal gives its minimum of 1.
            damage = 0;
            paid = true;
        }
        if (paid) CheckLife();
    }

    // Reflect: each entry sends its share back to the attacker and spares this performer as much.
    if ((flags & VX_STATUS_REFLECT) && any(VX_STATUS_REFLECT)) {
        for (uint32_t i = 0; i < own.count; ++i) {
            const EffectEntry& e = own.entries[i];
            if (!guards(e, VX_STATUS_REFLECT)) continue;
            // With one entry of value 256 and a hit of 100, r is 25: the attacker loses 25 and
            // this performer 75. Without an attacker the 25 is still spared.
            const int64_t r = PerMille(e.level->StateValue02(), damage);
            if (attacker) Store(attackerWords, kLife, int64_t(Signed(attackerWords, kLife)) - r);
            Store(words, kLife, int64_t(Signed(words, kLife)) + r - damage);
        }
        CheckLife();
        // Reflected damage can kill the attacker, so its life is checked as well.
        if (attacker) attacker->CheckLife();
        return VX_OK;
    }

    // Thorns: the attacker is hurt by the sum of the entries, of any damage kind.
    if (flag && attacker && (flags & VX_STATUS_THORNS)) {
        int64_t sum = 0;
        const VXSkillLevel* last = nullptr;
        for (uint32_t i = 0; i < own.count; ++i)
            if (Counts(own.entries[i], VX_STATUS_THORNS)) {
                sum += own.entries[i].level->StateValue02();
                // Keeps the last entry in walking order; its level alone decides the weapon part
                // below. It is set whenever sum reaches 1, since a sum other than 0 needs an
                // entry.
                last = own.entries[i].level;
            }
        sum = Clamp32(sum);
        // A sum below 1 is no thorns at all, and the hit goes on to life steal and plain damage.
        if (sum >= 1) {
            if (last->WeaponDamage() > 0)
                sum = Clamp32(sum + PerMille(last->WeaponDamage(), skills.GetThornsAttackValue(this)));
            Store(attackerWords, kLife, int64_t(Signed(attackerWords, kLife)) - sum);
            attacker->CheckLife();
            CheckLife();
            // Returns before the plain damage step, so a hit answered by thorns takes no life from
            // this performer here.
            return VX_OK;
        }
    }

    // Life steal: the attacker's own entries give it a share of the damage, at least 1 each.
    if (attacker && (attackerWords[VXInfo::kStatusFlags] & VX_STATUS_LIFE_STEAL)) {
        EffectEntries theirs;
        CollectEntries(attackerWords, theirs);
        for (uint32_t i = 0; i < theirs.count; ++i) {
            const EffectEntry& e = theirs.entries[i];
            if (!Counts(e, VX_STATUS_LIFE_STEAL)) continue;
            // Here the first state value is the share, not a damage kind, so kinds are not
            // compared. Value 100 on a hit of 50 gives 5000 >> 10 = 4; value 10 gives 0, raised to
            // 1.
            const int64_t gain = std::max<int64_t>(1, PerMille(e.level->StateValue01(), damage));
            Store(attackerWords, kLife, int64_t(Signed(attackerWords, kLife)) + gain);
            // Checked after each gain, so life above a known maximum is cut before the next entry
            // adds to it.
            attacker->CheckLife();
        }
    }

    // A shield that took the whole hit leaves life as it is.
    if (damage < 1) return VX_OK;
    const int32_t life = Signed(words, kLife);
    // Damage equal to life kills: with life 50, a hit of 49 leaves 1 and a hit of 50 goes on to
    // Die.
    if (damage < life) {
        words[kLife] = uint32_t(life - damage);
        return VX_OK;
    }
    words[kLife] = 0;
    return Die(attacker ? attackerId : 0);
}

// ---------------------------------------------------------------------------------------------
// Timed effects

VXResult VXPerformer::StartTimedEffect(uint32_t skill, uint32_t level, uint32_t* packed, uint32_t* end,
                                       uint32_t* repeat) {
    // The record is required even though the results go through the pointers, since
    // ComputeNextExpiry and the banks work on it.
    if (!LifeRecord(*this)) return VX_E_NOTHING;
    // Skill and level share one word: neither may pass 16 bits.
    if (!skill || !level || skill > 0xFFFF || level > 0xFFFF) return VX_E_SKILL_UNKNOWN;
    const SkillTable* table = GetSkillTable();
    const VXSkillRecord* record = table ? table->FindSkill(skill) : nullptr;
    const VXSkillLevel* levelRecord = record ? table->GetLevel(skill, level) : nullptr;
    if (!levelRecord) return VX_E_SKILL_UNKNOWN;
    const uint32_t now = platform::TickCount();
    if (packed) *packed = skill << 16 | level;
    // TickWord matters here: an end tick that wrapped to exactly 0 would read as no end, and the
    // effect would never expire.
    if (end) *end = TickWord(now + uint32_t(levelRecord->Continuance()));
    // Written even for a skill that does not repeat; ComputeNextExpiry ignores it when the
    // alternation is below 1.
    if (repeat) *repeat = TickWord(now + uint32_t(levelRecord->Alternation()));
    // Must follow the writes above: it reads the banks, so the new ticks count when the pointers
    // lead into a slot.
    ComputeNextExpiry();
    if (record->StateControl() >= 1) VXGetSkillUseHost().ApplySkillValues(this, record, levelRecord);
    return VX_OK;
}

VXResult VXPerformer::ExpireEffects() {
    uint32_t* words = LifeRecord(*this);
    if (!words) return VX_E_NOTHING;
    // Nothing is pending, so the slots need no look.
    if (!words[kNextExpiry]) return VX_OK;
    VXTimedEffects banks(*this);
    // A dead performer loses its effects at once, whatever their end ticks.
    if (words[VXInfo::kPosture] == VX_POSTURE_DEAD) {
        for (uint32_t bank : {1u, 2u})
            for (uint32_t slot = 0; slot < VX_EFFECT_SLOTS; ++slot) banks.Clear(bank, slot);
        words[kNextExpiry] = 0;
        return VX_OK;
    }
    const uint32_t now = platform::TickCount();
    // The stored tick may be a repeat tick. It passes this gate too, but the loop removes only
    // slots whose end tick has come.
    if (!HasCome(now, words[kNextExpiry])) return VX_OK;
    for (uint32_t slot = 0; slot < VX_EFFECT_SLOTS; ++slot)
        for (uint32_t bank : {1u, 2u}) {
            const uint32_t end = banks.EndTick(bank, slot);
            if (end && HasCome(now, end)) RemoveTimedEffect(int32_t(slot), bank, 0);
        }
    // RemoveTimedEffect does not update the next expiry, so it is worked out once after the loop.
    return ComputeNextExpiry();
}

VXResult VXPerformer::RemoveTimedEffect(int32_t slot, uint32_t bank, uint32_t) {
    // Tested while still signed, because the casts below would turn a negative slot into a large
    // number.
    if (slot < 0 || slot >= int32_t(VX_EFFECT_SLOTS)) return VX_E_RANGE;
    VXTimedEffects banks(*this);
    if (!banks.Valid()) return VX_E_NOTHING;
    // Read before Clear, which zeroes the word.
    const uint32_t packed = banks.Skill(bank, uint32_t(slot));
    banks.Clear(bank, uint32_t(slot));
    const uint32_t skill = packed >> 16, level = packed & 0xFFFF;
    const SkillTable* table = GetSkillTable();
    // The slot is already free at this point. An empty slot or an unknown skill gives this result,
    // and the status flags are then not rebuilt.
    if (!skill || !level || !table || !table->GetLevel(skill, level)) return VX_E_SKILL_UNKNOWN;
    ComputeStatusFlags();
    return RecheckEffects();
}

VXResult VXPerformer::RemoveEffectsOfType(uint32_t type, uint32_t bank) {
    VXTimedEffects banks(*this);
    if (!banks.Valid()) return VX_E_NOTHING;
    const SkillTable* table = GetSkillTable();
    for (uint32_t slot = 0; slot < VX_EFFECT_SLOTS; ++slot) {
        const uint32_t packed = banks.Skill(bank, slot);
        const VXSkillRecord* skill = packed && table ? table->FindSkill(packed >> 16) : nullptr;
        // Removal empties a slot without moving the others, so the walk can go on during it. One
        // failed removal does not stop the rest.
        if (skill && skill->StateType() == int32_t(type)) RemoveTimedEffect(int32_t(slot), bank, 0);
    }
    return VX_OK;
}

VXResult VXPerformer::ComputeNextExpiry() {
    uint32_t* words = LifeRecord(*this);
    if (!words) return VX_E_NOTHING;
    VXTimedEffects banks(*this);
    const SkillTable* table = GetSkillTable();
    const uint32_t now = platform::TickCount();
    uint32_t best = 0;
    // Wider than any 32-bit distance, so the first pending tick wins even at the farthest
    // distance.
    int64_t bestAhead = INT64_MAX;
    // The earliest by its signed distance from now, so the tick's wrap orders them rightly.
    auto consider = [&](uint32_t tick) {
        // With now at 0xFFFFFFF0, tick 0x10 is 32 ahead although its number is smaller. A tick
        // already past has a negative distance and comes first.
        if (tick && int32_t(tick - now) < bestAhead) {
            bestAhead = int32_t(tick - now);
            best = tick;
        }
    };
    for (uint32_t bank : {1u, 2u})
        for (uint32_t slot = 0; slot < VX_EFFECT_SLOTS; ++slot) {
            consider(banks.EndTick(bank, slot));
            const uint32_t packed = banks.Skill(bank, slot);
            const VXSkillLevel* level = packed && table ? table->GetLevel(packed >> 16, packed & 0xFFFF) : nullptr;
            if (level && level->Alternation() >= 1) consider(banks.RepeatTick(bank, slot));
        }
    // Stays 0 when nothing is pending, which makes ExpireEffects return at its first test.
    words[kNextExpiry] = best;
    return VX_OK;
}

VXResult VXPerformer::ComputeStatusFlags() {
    uint32_t* words = LifeRecord(*this);
    if (!words) return VX_E_NOTHING;
    VXTimedEffects banks(*this);
    const SkillTable* table = GetSkillTable();
    // Rebuilt from zero, so a bit stays only while some slot still carries it. Two effects may
    // share a bit, which is why removing one cannot simply clear it.
    uint32_t flags = 0;
    for (uint32_t bank : {1u, 2u})
        for (uint32_t slot = 0; slot < VX_EFFECT_SLOTS; ++slot) {
            const uint32_t packed = banks.Skill(bank, slot);
            const VXSkillRecord* skill = packed && table ? table->FindSkill(packed >> 16) : nullptr;
            if (skill && skill->StateControl() == 1) flags |= uint32_t(skill->StateContent());
        }
    words[VXInfo::kStatusFlags] = flags;
    return VX_OK;
}

VXResult VXPerformer::RecheckEffects() {
    VXTimedEffects banks(*this);
    if (!banks.Valid()) return VX_E_NOTHING;
    // Looks each slot's skill up and changes nothing: the place where a change of the skill
    // table would be noticed.
    const SkillTable* table = GetSkillTable();
    for (uint32_t bank : {1u, 2u})
        for (uint32_t slot = 0; slot < VX_EFFECT_SLOTS; ++slot)
            if (const uint32_t packed = banks.Skill(bank, slot); packed && table) (void)table->FindSkill(packed >> 16);
    return VX_OK;
}
