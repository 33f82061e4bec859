// A performer's life, power, status flags and timed effects as its information record holds
// them: the words the life rules read, the status bits, and the two banks of six timed-effect
// slots (skill word, end tick, further value, and the repeat tick the performer keeps), for
// the life rules, the incoming messages and the skill-use code alike.
#pragma once

#include "world/VXPerformer.h"

#include <cstdint>

namespace VXLifeWord {
inline constexpr uint32_t kLife = 58;            // property 3007
inline constexpr uint32_t kMaxLife = 59;         // 3008
inline constexpr uint32_t kPower = 60;           // 3010
inline constexpr uint32_t kMaxPower = 61;        // 3011
inline constexpr uint32_t kDeathValue = 102;     // 1010: the target when it died
inline constexpr uint32_t kLifeRegeneration = 164;  // 3029
inline constexpr uint32_t kPowerRegeneration = 165; // 3031
inline constexpr uint32_t kItemSkills = 302;     // 4050, 4052, ...: 40 skill identifiers
inline constexpr uint32_t kItemLevels = 342;     // 4051, 4053, ...: their levels
inline constexpr uint32_t kItemEntries = 40;
inline constexpr uint32_t kBank1Skills = 382;    // 5501, 5503, ...: skill << 16 | level
inline constexpr uint32_t kBank1Ends = 388;      // 5502, 5504, ...
inline constexpr uint32_t kBank2Skills = 394;    // 5513, ...
inline constexpr uint32_t kBank2Ends = 400;      // 5514, ...
inline constexpr uint32_t kNextExpiry = 406;     // the earliest pending end tick, 0 when none
inline constexpr uint32_t kBank1Values = 420;    // 14020, 14022, ...
inline constexpr uint32_t kBank2Values = 426;    // 14021, 14023, ...
// A record must reach this far for the life rules to work on it.
inline constexpr uint32_t kRecordNeeded = kBank2Values + 6;
} // namespace VXLifeWord

// Status flag bits (word 54) of the active effects.
inline constexpr uint32_t VX_STATUS_ABSORB = 0x80;
inline constexpr uint32_t VX_STATUS_SHIELD = 0x400;
inline constexpr uint32_t VX_STATUS_REFLECT = 0x800;
inline constexpr uint32_t VX_STATUS_LIFE_STEAL = 0x1000;
inline constexpr uint32_t VX_STATUS_THORNS = 0x4000;

inline constexpr uint32_t VX_EFFECT_SLOTS = 6;
// Regeneration runs at most once in this many milliseconds.
inline constexpr uint32_t VX_REGENERATION_MS = 10001;

// The two timed-effect banks of one performer. Bank 1 is bank 1; any other bank number is
// bank 2. Slots outside 0-5, and a performer whose record does not hold the banks, read 0 and
// take no writes.
class VXTimedEffects {
public:
    explicit VXTimedEffects(VXPerformer& performer);
    bool Valid() const { return words_ != nullptr; }

    static uint32_t Bank(uint32_t bank) { return bank == 1 ? 1 : 2; }
    // skill << 16 | level; 0 when the slot is free.
    uint32_t Skill(uint32_t bank, uint32_t slot) const { return Read(SkillIndex(bank), slot); }
    uint32_t EndTick(uint32_t bank, uint32_t slot) const { return Read(EndIndex(bank), slot); }
    uint32_t Value(uint32_t bank, uint32_t slot) const { return Read(ValueIndex(bank), slot); }
    uint32_t RepeatTick(uint32_t bank, uint32_t slot) const;
    void SetSkill(uint32_t bank, uint32_t slot, uint32_t v) { Write(SkillIndex(bank), slot, v); }
    void SetEndTick(uint32_t bank, uint32_t slot, uint32_t v) { Write(EndIndex(bank), slot, v); }
    void SetValue(uint32_t bank, uint32_t slot, uint32_t v) { Write(ValueIndex(bank), slot, v); }
    void SetRepeatTick(uint32_t bank, uint32_t slot, uint32_t v);
    // The words themselves, for StartTimedEffect's outputs; null outside the banks.
    uint32_t* SkillWord(uint32_t bank, uint32_t slot) { return At(SkillIndex(bank), slot); }
    uint32_t* EndTickWord(uint32_t bank, uint32_t slot) { return At(EndIndex(bank), slot); }
    uint32_t* RepeatTickWord(uint32_t bank, uint32_t slot);
    // Frees the slot: skill, end tick, further value and repeat tick.
    void Clear(uint32_t bank, uint32_t slot);

private:
    static uint32_t SkillIndex(uint32_t bank) { return Bank(bank) == 1 ? VXLifeWord::kBank1Skills : VXLifeWord::kBank2Skills; }
    static uint32_t EndIndex(uint32_t bank) { return Bank(bank) == 1 ? VXLifeWord::kBank1Ends : VXLifeWord::kBank2Ends; }
    static uint32_t ValueIndex(uint32_t bank) { return Bank(bank) == 1 ? VXLifeWord::kBank1Values : VXLifeWord::kBank2Values; }
    uint32_t* At(uint32_t first, uint32_t slot) { return words_ && slot < VX_EFFECT_SLOTS ? words_ + first + slot : nullptr; }
    uint32_t Read(uint32_t first, uint32_t slot) const {
        return words_ && slot < VX_EFFECT_SLOTS ? words_[first + slot] : 0;
    }
    void Write(uint32_t first, uint32_t slot, uint32_t v) {
        if (uint32_t* w = At(first, slot)) *w = v;
    }

    VXPerformer& performer_;
    uint32_t* words_ = nullptr;
};
