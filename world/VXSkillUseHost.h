// What the performers ask of the skill-use code. The skill-use code installs its own; until
// then every performer draws fully opaque without a colour effect, every strike is allowed and
// the skill effects of life, gathering and timed effects show nothing.
#pragma once

#include "core/VXResult.h"

#include <cstdint>

class VXPerformer;
class VXSkillLevel;
class VXSkillRecord;

// Skill results: failures of their own range, two of which double as hit results.
inline constexpr VXResult VX_E_SKILL = 0x20000;
inline constexpr VXResult VX_E_SKILL_UNKNOWN = 0x20001;       // no such skill or level
inline constexpr VXResult VX_E_SKILL_TOO_FAR = 0x20004;
inline constexpr VXResult VX_E_SKILL_BAD_TARGET = 0x2000A;
inline constexpr VXResult VX_E_SKILL_EVADED = 0x2000E;        // a hit result: the target evaded

// The plain (physical) attack's skill identifier.
inline constexpr uint32_t VX_SKILL_PHYSICAL_ATTACK = 9999;

// A state word allows moving and striking when it is 0 or has neither bit of 0x11.
inline bool IsStateAllowing(uint32_t state) { return state == 0 || (state & 0x11) == 0; }

class VXSkillUseHost {
public:
    virtual ~VXSkillUseHost() = default;
    // Opacity (0-255; below 1 the performer is not drawn), colour mode (1, 2, 3 or 0 for none)
    // and the colour value of that mode.
    virtual VXResult GetPerformerDrawStyle(VXPerformer* performer, uint32_t* opacity, uint32_t* colourMode,
                                           uint32_t* colourValue);
    // The checks of a skill (9999: the physical attack) by caster on target, without a request.
    virtual VXResult UseSkillOnTarget(VXPerformer* /*caster*/, VXPerformer* /*target*/, uint32_t /*skillId*/) {
        return VX_OK;
    }
    // A timed effect has started: its skill's values apply to the performer.
    virtual void ApplySkillValues(VXPerformer* /*performer*/, const VXSkillRecord* /*skill*/,
                                  const VXSkillLevel* /*level*/) {}
    // A hit of damage points on target (attacker may be null).
    virtual void ShowHit(VXPerformer* /*target*/, VXPerformer* /*attacker*/, int32_t /*damage*/) {}
    // Starts one of the skill-use code's effects on a target (16: gathering).
    virtual void StartEffectOnTarget(VXPerformer* /*target*/, uint32_t /*effect*/) {}
    // The attack value that thorns scale by their level's WeaponDamage (per 1024).
    virtual int32_t GetThornsAttackValue(VXPerformer* /*performer*/) { return 0; }
};

// The host in force (not owned); null restores the default.
void VXSetSkillUseHost(VXSkillUseHost* host);
VXSkillUseHost& VXGetSkillUseHost();
