// Skill use on the client: the checks that decide whether a performer may use a skill now and
// on whom, the skill-use request to the world server (0x45000) and the handling of its reply
// (0x45001), the local application of a skill's attributes and states, the buff effects shown on
// performers, and the skill error messages. What it needs of the client (sending, the cooldown
// display, the information line, the script globals, the local player, the locked target and
// effects) comes through VXScriptDataHost.
#pragma once

#include "core/VXMsgParam.h"
#include "core/VXResult.h"
#include "core/VXString.h"
#include "world/VXSkillUseHost.h"

#include <cstddef>
#include <cstdint>

class VXPerformer;
class VXSkillLevel;
class VXSkillRecord;

// Skill error codes (VX_E_SKILL, VX_E_SKILL_UNKNOWN, VX_E_SKILL_TOO_FAR, VX_E_SKILL_BAD_TARGET
// and VX_E_SKILL_EVADED live with the skill-use host).
inline constexpr VXResult VX_E_SKILL_NO_USER = 0x20002;
inline constexpr VXResult VX_E_SKILL_NO_TARGET = 0x20003;
inline constexpr VXResult VX_E_SKILL_NO_POWER = 0x20005;
inline constexpr VXResult VX_E_SKILL_NOT_READY = 0x20006;
inline constexpr VXResult VX_E_SKILL_MISSED = 0x20007;      // also a hit result
inline constexpr VXResult VX_E_SKILL_BAD_LEVEL = 0x20008;
inline constexpr VXResult VX_E_SKILL_SAME_CAMP = 0x20009;
inline constexpr VXResult VX_E_SKILL_STATUS = 0x2000B;
inline constexpr VXResult VX_E_SKILL_CONFIG = 0x2000C;
inline constexpr VXResult VX_E_SKILL_WEAPON = 0x2000D;
inline constexpr VXResult VX_E_SKILL_BAD_MOVES = 0x2000F;   // a malformed displacement list
inline constexpr VXResult VX_E_SKILL_PASSIVE = 0x20010;
inline constexpr VXResult VX_E_SKILL_LOW_LEVEL = 0x20011;
inline constexpr VXResult VX_E_SKILL_NO_PHYSICAL = 0x20012;

inline constexpr uint32_t VX_SKILL_SLOTS = 40;
// Skills in these slots are never started by ClientUseSkill.
inline constexpr uint32_t VX_SKILL_RESERVED_SLOT_A = 38;
inline constexpr uint32_t VX_SKILL_RESERVED_SLOT_B = 39;
// At most one physical attack in this many milliseconds.
inline constexpr uint32_t VX_PHYSICAL_ATTACK_MS = 3000;

// Request and reply limits.
inline constexpr uint32_t VX_SKILL_EXTRA_BYTES = 2048;
inline constexpr uint32_t VX_SKILL_MOVES_BYTES = 1024;
// A 0x45000 frame (48 + 4n + m bytes) may not pass 16,384 bytes.
inline constexpr uint32_t VX_SKILL_REQUEST_FRAME_LIMIT = 16384;
inline constexpr uint32_t VX_SKILL_REQUEST_FIXED = 48;
inline constexpr uint32_t VX_SKILL_MAX_TARGETS = (VX_SKILL_REQUEST_FRAME_LIMIT - VX_SKILL_REQUEST_FIXED) / 4;
// The reply's fixed fields before its target identifiers.
inline constexpr uint32_t VX_SKILL_REPLY_FIXED = 28;

// Effects the reactions play.
inline constexpr uint32_t VX_EFFECT_MISSED = 70025;
inline constexpr uint32_t VX_EFFECT_EVADED = 70024;
inline constexpr uint32_t VX_EFFECT_GATHERING = 16;

// The one skill-use request, filled just before it is sent.
struct VXSkillUseRequest {
    uint32_t casterId = 0;
    uint32_t skillId = 0;
    uint32_t centreId = 0;
    uint32_t targetCount = 0;
    uint32_t extraLength = 0; // bytes
    uint32_t targets[VX_SKILL_MAX_TARGETS] = {};
    uint8_t extra[VX_SKILL_EXTRA_BYTES] = {};
};

// The process's request record.
VXSkillUseRequest& VXGetSkillUseRequest();
// Forgets the last physical attack (tests; the record lives for the whole run otherwise).
void VXResetSkillUse();

// Script function 1. Argument: the skill as an integer or a number in text; without one the
// skill is taken from #1. The script result goes to #1: 1 when the caster or (single target)
// target checks refused the skill, else 0. Returns the check's or the send's code.
uint32_t ClientUseSkill(int32_t count, VXMsgParam* args);
// The world server's skill-use reply (0x45001): the body after the frame header.
VXResult UseSkill(const uint8_t* body, size_t length);

// The caster checks; each out-argument may be null.
VXResult CanUseSkill(uint32_t casterId, uint32_t skillId, VXPerformer** caster, const VXSkillRecord** skill,
                     const VXSkillLevel** level, uint32_t* slot, int32_t* cost);
// The target checks (MagicAim 0 checks the caster itself).
VXResult CheckSkillTarget(VXPerformer* caster, const VXSkillRecord* skill, const VXSkillLevel* level,
                          uint32_t targetId, VXPerformer** target);
// The checks alone, without a request (9999: the physical attack).
VXResult UseSkillOnTarget(VXPerformer* caster, VXPerformer* target, uint32_t skillId);
// The plain attack's check refuses a gatherable (a non-player character in state 4) with
// 0x2000a, "not attackable"; on the ways into gathering that refusal is the way in.
bool RefusalLetsGather(VXPerformer* target, VXResult refusal);
// Player characters and non-player characters other than the caster strictly within (rangeX,
// rangeY) of the point, in the zone's order; at most max into ids. With chain the point moves to
// each one taken. Returns the count.
uint32_t FindTargetsInRange(VXPerformer* caster, int32_t x, int32_t y, int64_t rangeX, int64_t rangeY, uint32_t max,
                            uint32_t* ids, bool chain);

VXResult PlayCastEffects(VXPerformer* caster, const VXSkillLevel* level, VXPerformer* centre);
VXResult PlayTrackEffect(VXPerformer* from, VXPerformer* to, uint32_t animationId, uint32_t speed);
void ShowHitReaction(uint32_t targetId, VXResult code);
VXResult ApplyDisplacements(VXPerformer* caster, const VXSkillRecord* skill, const VXSkillLevel* level,
                            const uint8_t* list, uint32_t length);

// The special skills' extra data into the request (its length cleared first).
VXResult BuildSpecialSkillData(VXSkillUseRequest& request, VXPerformer* caster, const VXSkillRecord* skill,
                               const VXSkillLevel* level, VXPerformer* target);
VXResult BuildChargeData(VXSkillUseRequest& request, VXPerformer* caster, const VXSkillLevel* level,
                         VXPerformer* target);
VXResult BuildKnockBackData(VXSkillUseRequest& request, VXPerformer* caster, const VXSkillLevel* level,
                            VXPerformer* target);
// Appends while the request's extra data stays within its 2048 bytes; false when it would not.
bool AppendRequestData(VXSkillUseRequest& request, const void* bytes, uint32_t count);

// 1 when some value changed.
int32_t ApplyAttributeEffects(VXPerformer* performer, const VXSkillRecord* skill, const VXSkillLevel* level,
                              bool apply, uint32_t sourceId);
void ScaleByLevelDifference(int32_t* value, VXPerformer* source, VXPerformer* target);
VXResult ApplyStateSkill(VXPerformer* performer, const VXSkillRecord* skill, const VXSkillLevel* level);
VXResult ApplyTriggeredSkills(VXPerformer* performer, uint32_t triggerMask, uint32_t flag, VXPerformer* other);
// Rebuilds the performer's buff effects from its buff slots.
VXResult RefreshBuffEffects(VXPerformer* performer);
VXResult GetPerformerDrawStyle(VXPerformer* performer, uint32_t* alpha, uint32_t* colourMode, uint32_t* colourValue);
// ItemIconId + 10000 of the skill in the high 16 bits; 0 when unknown.
uint32_t GetGridSkillIconId(uint32_t packed);
// The text of a skill error; null for a code without one.
const VXChar* SkillErrorText(VXResult code);
// Shows the text on the information line; codes without a text show nothing.
void SkillErrorMessage(VXResult code);
int32_t RandomBetween(int32_t a, int32_t b);

bool IsMagicAllowed(uint32_t flags);
bool IsTargetAlive(VXPerformer* performer);
// Values above 10000 and below -10000 are shares of base per 1024; others are absolute.
int32_t ScaleCost(int32_t value, int32_t base);

// Buff effect slots in the performer's skill block (word 0 is the shield points).
inline constexpr uint32_t VX_BUFF_POSITIONS = 4;
inline constexpr uint32_t VX_SKILL_BLOCK_BUFFS = 1;

// The skill-use code as the world's performers ask for it.
class VXSkillUse : public VXSkillUseHost {
public:
    VXResult GetPerformerDrawStyle(VXPerformer* performer, uint32_t* opacity, uint32_t* colourMode,
                                   uint32_t* colourValue) override;
    VXResult UseSkillOnTarget(VXPerformer* caster, VXPerformer* target, uint32_t skillId) override;
    void ApplySkillValues(VXPerformer* performer, const VXSkillRecord* skill, const VXSkillLevel* level) override;
    void ShowHit(VXPerformer* target, VXPerformer* attacker, int32_t damage) override;
    void StartEffectOnTarget(VXPerformer* target, uint32_t effect) override;
    int32_t GetThornsAttackValue(VXPerformer* performer) override;
};

// Installs the process's skill-use code as the performers' skill-use host.
void VXInstallSkillUse();
