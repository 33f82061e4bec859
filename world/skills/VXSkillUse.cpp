/*
 * Carries a skill use from the script call to the request, and from the reply back to the screen.
 * ClientUseSkill checks the caster with CanUseSkill, branches on the skill's aim, checks targets
 * with CheckSkillTarget, lets a charge or knock-back append its data, then sends the request and
 * starts the cooldown without waiting for an answer. UseSkill later reads the reply, shows misses,
 * stops the cooldown of a refused use and applies the moves the reply lists. Outgoing uses share
 * one request object, so its target count and extra length must be set afresh before each use. The
 * remaining functions apply attribute, state and buff changes to performers, and VXSkillUse offers
 * some of them to the performer code.
 */
#include "world/skills/VXSkillUse.h"

#include "core/VXByteReader.h"
#include "core/VXText.h"
#include "platform/Clock.h"
#include "world/VXClientZone.h"
#include "world/VXPerformer.h"
#include "world/VXPerformerLife.h"
#include "world/VXRecordPerformer.h"
#include "world/VXScriptData.h"
#include "world/effects/VXEffectPlayer.h"
#include "world/skills/VXSkillTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Properties read and written here.
enum : uint32_t {
    kPropNpcState = 1006,
    kPropCamp = 1007,
    kPropTarget = 1011,
    kPropPosture = 1021,
    kPropFlags = 1031,
    kPropVisual = 1042,
    kPropWeaponKind = 1052,
    kPropWeaponSubKind = 1053,
    kPropReach = 1063,
    kPropDirection = 2007,
    kPropLevel = 3000,
    kPropLife = 3007,
    kPropMaxLife = 3008,
    kPropPower = 3010,
    kPropMaxPower = 3011,
    kPropAttack = 3027,
    kPropAttackRange = 3034,
    kPropSkillId = 4050,    // + 2i
    kPropSkillLevel = 4051, // + 2i
    kPropLastUse = 4135,    // + i
    kPropWeaponCountA = 5004,
    kPropWeaponCountB = 5005,
    kPropPhysicalSkill = 5201,
};

// Status flag bits.
constexpr uint32_t kFlagHalfCost = 0x100;
constexpr uint32_t kFlagNoPhysical = 0x12;
constexpr uint32_t kFlagTranslucent = 0x40;
// The two masks share bit 0x10: that bit bars both physical attacks and magic, while 0x2 bars only
// the physical attack and 0x4 only magic.
constexpr uint32_t kFlagNoMagic = 0x14;
constexpr uint32_t kStateShield = 0x400;
constexpr uint32_t kStateChain = 0x2000;

constexpr uint32_t kNpcUntouchable = 4;
// Posture of a player gathering (the target cannot be attacked, only gathered).
constexpr uint32_t kPostureGathering = 5;
constexpr uint32_t kMaxLevel = 59999;
constexpr uint32_t kBuffWords = 420; // buff slot i is info word 420 + i
constexpr uint32_t kBuffSlots = 12;
constexpr uint32_t kStateSlots = 12;
// Request entries: {1, x, y} and {2, id, x, y}.
constexpr uint32_t kChargeBytes = 12;
constexpr uint32_t kKnockBackBytes = 16;

// Reused by each use, so it still holds the last use's targets and extra data until the next one
// overwrites them. The sending paths set targetCount and extraLength themselves before sending.
VXSkillUseRequest gRequest;
uint32_t gLastPhysicalTick = 0; // 0: none yet
VXSkillUse gSkillUse;

VXScriptDataHost& Host() { return VXGetScriptDataHost(); }

// Saturates instead of wrapping. Positions, ranges and scaled values are computed in 64 bits here
// and narrowed through this at the end.
int32_t Clamp32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v); }

// A tick as stored: 0 means never, so a use at tick 0 is kept as 1.
uint32_t StoredTick(uint32_t tick) { return tick ? tick : 1; }

// Gives a pointer to the property's own word, so a write through it changes the object directly.
// Null means there is no object, the object lacks the property, or no words are left at its
// offset.
uint32_t* Field(VXSimulationObject* object, uint32_t propertyId) {
    uint32_t* at = nullptr;
    uint32_t left = 0;
    if (!object || object->GetFieldOffset(propertyId, &at, &left) != VX_OK || !at || left == 0)
        return nullptr;
    return at;
}

// A missing property reads as 0 and cannot be told from a stored 0. Thus an object without life
// counts as dead and one without flags as having no status.
int32_t Prop(VXSimulationObject* object, uint32_t propertyId) {
    const uint32_t* at = Field(object, propertyId);
    return at ? int32_t(*at) : 0;
}

// The fallen (posture 3) lie still: they neither strike nor cast, nor can they be struck.
bool IsFallen(VXSimulationObject* performer) { return Prop(performer, kPropPosture) == VX_POSTURE_DEAD; }

// A use's result that reached its target (a hit, or a miss or evasion the target shows); any other
// result is a refusal to be said.
bool ReachedTarget(VXResult code) {
    return code == VX_OK || code == VX_E_SKILL_MISSED || code == VX_E_SKILL_EVADED;
}

// Writes nothing and returns false when the object lacks the property. The callers here ignore
// that result, so setting a property an object does not have simply has no effect.
bool SetProp(VXSimulationObject* object, uint32_t propertyId, int32_t value) {
    uint32_t* at = Field(object, propertyId);
    if (!at)
        return false;
    *at = uint32_t(value);
    return true;
}

// Id 0 stands for no object and is answered without asking the manager, so an unset lock or source
// id can be passed straight in.
VXSimulationObject* FindObjectIn(const VXSimulationObjectManager* objects, uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (!id || !objects || objects->Find(id, &object) != VX_OK)
        return nullptr;
    return object;
}

VXSimulationObject* FindObject(uint32_t id) { return FindObjectIn(Host().GetObjectManager(), id); }

// Only the actor and the non-player character carry these class ids, so the common case needs
// no dynamic_cast (whose type-name comparisons showed in the reply's profile).
VXPerformer* AsPerformer(VXSimulationObject* object) {
    if (!object)
        return nullptr;
    switch (object->GetClassId()) {
    case VX_CLASS_ACTOR:
        return static_cast<VXActor*>(object);
    case VX_CLASS_NPC:
        return static_cast<VXNPC*>(object);
    default:
        return dynamic_cast<VXPerformer*>(object);
    }
}

VXPerformer* FindPerformer(uint32_t id) { return AsPerformer(FindObject(id)); }

bool IsPlayer(VXSimulationObject* object) { return object && object->GetClassId() == VX_CLASS_ACTOR; }
bool IsNpc(VXSimulationObject* object) { return object && object->GetClassId() == VX_CLASS_NPC; }

uint32_t LocalPlayerId() {
    uint32_t id = 0;
    return Host().GetLocalActorId(&id) == VX_OK ? id : 0;
}

// The target's camp bits and the caster's ally mask have no bit in common.
bool IsHostile(VXPerformer* caster, VXSimulationObject* target) {
    // Starts as 1 so that without a caster the answer is hostile.
    uint32_t missing = 1;
    if (caster)
        caster->TestFlagMissing(uint32_t(Prop(target, kPropCamp)), &missing);
    return missing != 0;
}

// Widens to 64 bits so that differences and offsets of two positions cannot overflow. A null
// object is placed at 0, 0.
void Position(VXSimulationObject* object, int64_t* x, int64_t* y) {
    int32_t px = 0, py = 0;
    if (object)
        object->GetMapPosition(&px, &py);
    *x = px;
    *y = py;
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// The first of the 40 slots holding the skill; slot 0 when none does.
uint32_t FindSlot(VXSimulationObject* performer, uint32_t skillId) {
    for (uint32_t i = 0; i < VX_SKILL_SLOTS; ++i)
        if (uint32_t(Prop(performer, kPropSkillId + 2 * i)) == skillId)
            return i;
    return 0;
}

bool IsReservedSlot(uint32_t slot) { return slot == VX_SKILL_RESERVED_SLOT_A || slot == VX_SKILL_RESERVED_SLOT_B; }

// The packed skill of state slot 0-11: slots 0-5 are bank 2's skill words, 6-11 bank 1's.
uint32_t StateSlot(VXPerformer* performer, uint32_t slot, uint32_t* bank, uint32_t* index) {
    // The packed word holds the skill id in its upper 16 bits and the level in its lower 16. Slot
    // 7, for example, is bank 1, index 1; callers need bank and index to remove the effect again.
    VXTimedEffects banks(*performer);
    *bank = slot < VX_EFFECT_SLOTS ? 2 : 1;
    *index = slot % VX_EFFECT_SLOTS;
    return banks.Skill(*bank, *index);
}

// Restricts player characters only. A weapon type of 0 allows any weapon. 1024 and 512 are
// compared as whole values, not as bits, so a mask that mixes them with others goes to the
// weapon-kind switch instead.
bool WeaponAllows(VXPerformer* caster, const VXSkillRecord* skill) {
    if (!IsPlayer(caster))
        return true;
    const uint32_t bits = uint32_t(skill->WeaponType());
    if (bits == 0)
        return true;
    if (bits == 1024)
        return Prop(caster, kPropWeaponCountA) <= 0;
    if (bits == 512)
        return Prop(caster, kPropWeaponCountB) > 0;
    // Weapon kinds 1 to 3 have two bits each: the first accepts the kind as such, the second only
    // sub-kind 11. With bits 0x2 and kind 1, a weapon of sub-kind 11 passes and one of sub-kind 4
    // fails.
    const bool special = Prop(caster, kPropWeaponSubKind) == 11;
    switch (Prop(caster, kPropWeaponKind)) {
    case 1: return (bits & 0x1) || ((bits & 0x2) && special);
    case 2: return (bits & 0x4) || ((bits & 0x8) && special);
    case 3: return (bits & 0x10) || ((bits & 0x20) && special);
    case 4: return (bits & 0x40) != 0;
    case 5: return (bits & 0x80) != 0;
    case 6: return (bits & 0x100) != 0;
    default: return false;
    }
}

bool WithinRange(int64_t dx, int64_t dy, int64_t range) {
    // The area is a box with its edge included, twice as wide as it is high. A range of 5 reaches
    // 80 in x and 40 in y, and a negative range contains nothing, not even the caster's own spot.
    return Abs64(dx) <= range * 16 && Abs64(dy) <= range * 8;
}

// Two different player characters of whom one is below level 10.
bool LowLevelDuel(VXPerformer* caster, VXPerformer* target) {
    return caster != target && IsPlayer(caster) && IsPlayer(target) &&
           (Prop(caster, kPropLevel) < 10 || Prop(target, kPropLevel) < 10);
}

// The except position is where the mover stands now, as both callers pass it. A mover without a
// zone counts as unblocked, so the searches for a free spot then accept their first choice.
bool IsBlocked(VXPerformer* mover, int64_t x, int64_t y, int64_t exceptX, int64_t exceptY) {
    VXClientZone* zone = nullptr;
    if (!mover || mover->GetZone(&zone) != VX_OK || !zone)
        return false;
    uint32_t blocked = 0;
    zone->IsBlocked(Clamp32(x), Clamp32(y), Clamp32(exceptX), Clamp32(exceptY), &blocked);
    return blocked != 0;
}

// A skill's state bits; an absent StateContent (the table's -1) has none, rather than all.
uint32_t StateBits(const VXSkillRecord* skill) {
    const int32_t content = skill->StateContent();
    return content < 0 ? 0 : uint32_t(content);
}

void StopMoving(VXPerformer* performer) {
    performer->StopPath();
    performer->ClearMovementRemainders();
}

// Stores the word in little-endian order whatever the machine's own order is. Returns false, with
// nothing added, when the extra data is full.
bool AppendWord(VXSkillUseRequest& request, uint32_t word) {
    uint8_t bytes[4];
    VXStoreLE32(bytes, word);
    return AppendRequestData(request, bytes, 4);
}

VXResult CreatePlayer(uint32_t objectId, uint32_t animationId, int32_t direction, uint32_t layer, uint32_t looping,
                      uint32_t* effectId = nullptr) {
    uint32_t id = 0;
    const VXResult r = Host().CreateEffectPlayer(objectId, animationId, direction, layer, looping, &id);
    // The id is set to 0 on failure, so a caller that keeps it, such as RefreshBuffEffects, does
    // not hold an id that no player has.
    if (effectId)
        *effectId = r == VX_OK ? id : 0;
    return r;
}

// Effect1 and Effect2 where the caster stood, Effect4 on the caster, Effect5 toward the target:
// the effects of a charge and of a knock-back.
void PlayMoveEffects(VXPerformer* caster, const VXSkillLevel* level, VXPerformer* target, int64_t oldX, int64_t oldY) {
    // These two are created at map coordinates rather than on an object, which is why the caller
    // passes the caster's position from before the move.
    for (uint32_t n : {1u, 2u})
        if (level->Effect(n) > 0) {
            uint32_t id = 0;
            Host().CreateEffectAtPoint(Clamp32(oldX), Clamp32(oldY), uint32_t(level->Effect(n)), 1, &id);
        }
    if (level->Effect4() > 0)
        CreatePlayer(caster->GetId(), uint32_t(level->Effect4()), -1, 1, 0);
    if (level->Effect5() > 0)
        PlayTrackEffect(caster, target, uint32_t(level->Effect5()), 16);
}

// Builds the special data of one target onto what the request already holds; on failure the
// request's extra data is left as it was.
VXResult AppendSpecialData(VXSkillUseRequest& request, VXPerformer* caster, const VXSkillRecord* skill,
                           const VXSkillLevel* level, VXPerformer* target) {
    if (!caster || !skill || !level || !target)
        return VX_E_DATA;
    const uint32_t before = request.extraLength;
    VXResult r = VX_OK;
    // A skill with neither bit succeeds and appends nothing; UseSingleTarget reads the empty extra
    // data as an ordinary cast. With both bits the charge comes first, and one that succeeds has
    // already moved the caster when the knock-back measures its distances.
    const uint32_t special = uint32_t(skill->SpecialSkill());
    if (special & 0x1)
        r = BuildChargeData(request, caster, level, target);
    if (special & 0x2)
        r = BuildKnockBackData(request, caster, level, target);
    if (r != VX_OK)
        request.extraLength = before;
    return r;
}

// Global 1 is both the result the script reads and the place SkillArgument takes a missing
// argument from, so it must not be written before the argument is read.
void SetScriptResult(int32_t value) {
    if (VXMsgParam* result = Host().GetGlobal(1))
        result->SetInteger(value);
}

// The skill argument: an integer, or a number written as text; from #1 without one.
int32_t SkillArgument(int32_t count, VXMsgParam* args) {
    const VXMsgParam* p = count >= 1 && args ? &args[0] : Host().GetGlobal(1);
    if (!p)
        return 0;
    int32_t value = 0;
    if (p->GetInteger(&value))
        return value;
    const VXChar* text = nullptr;
    if (p->GetString(&text))
        return ParseNumber(text);
    // Neither form could be read: 0 lies below the valid skill numbers, so ClientUseSkill ends
    // without a message.
    return 0;
}

// Fills only the head. The target list, its count and the extra data remain the caller's task.
void FillRequest(VXSkillUseRequest& request, uint32_t casterId, uint32_t skillId, uint32_t centreId) {
    request.casterId = casterId;
    request.skillId = skillId;
    request.centreId = centreId;
}

// Starts both records of a cooldown: the one shown on the grid, and for a player the slot's
// last-use tick that CanUseSkill compares. NPCs get no tick because CanUseSkill tests the cooldown
// of players alone. A negative cooldown is passed to the grid as 0.
void MarkUsed(VXPerformer* caster, const VXSkillLevel* level, uint32_t skillId, uint32_t slot) {
    Host().StartGridItemCooldown(skillId, uint32_t(std::max(0, level->Cooldown())));
    if (IsPlayer(caster))
        SetProp(caster, kPropLastUse + slot, int32_t(StoredTick(platform::TickCount())));
}

// Sends the plain attack, which has its own delay and no skill record. The local checks run only
// when both player and locked target are found as performers. If the locked id finds none, the
// request still goes out with that id.
uint32_t PhysicalAttack() {
    const uint32_t now = platform::TickCount();
    // The unsigned subtraction stays right when the tick counter wraps: a last tick of 0xFFFFFFF0
    // and a present one of 0x10 give 0x20, that is 32.
    if (gLastPhysicalTick && now - gLastPhysicalTick < VX_PHYSICAL_ATTACK_MS) {
        // Said, as a skill still cooling is: a click that does nothing must tell the player why.
        SkillErrorMessage(VX_E_SKILL_NOT_READY);
        return VX_OK;
    }
    const uint32_t playerId = LocalPlayerId();
    const uint32_t targetId = Host().GetLockedTargetId();
    if (VXPerformer* player = FindPerformer(playerId)) {
        const uint32_t flags = uint32_t(Prop(player, kPropFlags));
        // The fallen strike nothing either.
        if ((flags & kFlagNoPhysical) || IsFallen(player)) {
            SkillErrorMessage(VX_E_SKILL_NO_PHYSICAL);
            return VX_E_SKILL_NO_PHYSICAL;
        }
        if (VXPerformer* target = FindPerformer(targetId)) {
            // Checks the skill number held in the player's own property 5201. A target that is
            // merely too far still gets the posture change and the request.
            const VXResult r = UseSkillOnTarget(player, target, uint32_t(Prop(player, kPropPhysicalSkill)));
            // Every refusal stands but a gatherable's, which the gathering tick takes too.
            if (r != VX_OK && r != VX_E_SKILL_TOO_FAR && !RefusalLetsGather(target, r)) {
                SkillErrorMessage(r); // the check's own reason: the answer's text would blame the status
                return VX_E_SKILL_NO_PHYSICAL;
            }
            // Posture and target are set before the request goes out, without waiting for a reply.
            // An untouchable NPC gives the gathering posture instead of the attacking one.
            if (!IsFallen(target) && IsHostile(player, target)) {
                player->SetPosture(Prop(target, kPropNpcState) == kNpcUntouchable ? kPostureGathering
                                                                                   : VX_POSTURE_ATTACKING);
                SetProp(player, kPropTarget, int32_t(targetId));
            }
        }
    }
    VXSkillUseRequest& request = gRequest;
    FillRequest(request, playerId, VX_SKILL_PHYSICAL_ATTACK, targetId);
    request.targets[0] = targetId;
    request.targetCount = 1;
    // The shared request may still hold the charge or knock-back data of an earlier skill, which
    // would otherwise be sent with the attack.
    request.extraLength = 0;
    Host().SendSkillUseRequest(request);
    // Keeps the tick taken on entry, and keeps it only once an attack was sent: a refused click
    // does not start the delay.
    gLastPhysicalTick = StoredTick(now);
    return VX_OK;
}

uint32_t UseSingleTarget(VXPerformer* caster, const VXSkillRecord* skill, const VXSkillLevel* level, uint32_t slot) {
    const int32_t aim = skill->MagicAim();
    const uint32_t locked = Host().GetLockedTargetId();
    uint32_t targetId = locked;
    // These aims take friends. With no target locked, or with a foe locked, the skill falls back
    // on the caster instead of being refused.
    if (aim == 0 || aim == 4 || aim == 5) {
        VXPerformer* lockedTarget = FindPerformer(locked);
        targetId = lockedTarget && !IsHostile(caster, lockedTarget) ? locked : caster->GetId();
    }
    VXPerformer* target = nullptr;
    if (VXResult r = CheckSkillTarget(caster, skill, level, targetId, &target); r != VX_OK) {
        SetScriptResult(1);
        SkillErrorMessage(r);
        return r;
    }
    VXSkillUseRequest& request = gRequest;
    // Clears the old extra data, then runs a charge or knock-back on this client at once. It must
    // therefore come after the target check: a refused use must not have moved anyone.
    if (VXResult r = BuildSpecialSkillData(request, caster, skill, level, target); r != VX_OK) {
        SkillErrorMessage(r);
        return r;
    }
    // Takes the id from the checked target, not from targetId: for aim 0 CheckSkillTarget puts the
    // caster there even when a friend is locked.
    FillRequest(request, caster->GetId(), skill->Id(), target->GetId());
    request.targets[0] = target->GetId();
    request.targetCount = 1;
    const VXResult sent = Host().SendSkillUseRequest(request);
    // Extra data means a charge or knock-back, and those have already played their own effects
    // through PlayMoveEffects.
    if (request.extraLength == 0)
        PlayCastEffects(caster, level, target);
    // The cooldown begins now, whatever the send returned. If the reply refuses the use, UseSkill
    // stops the grid's cooldown again.
    MarkUsed(caster, level, skill->Id(), slot);
    return sent;
}

uint32_t UseArea(VXPerformer* caster, const VXSkillRecord* skill, const VXSkillLevel* level, uint32_t slot) {
    const int32_t aim = skill->MagicAim();
    VXPerformer* centre = nullptr;
    // These two aims centre on the caster and need no locked target; the others centre on the
    // locked performer.
    if (aim == 3 || aim == 8) {
        centre = caster;
    } else if (VXResult r = CheckSkillTarget(caster, skill, level, Host().GetLockedTargetId(), &centre); r != VX_OK) {
        // Around a target (2 a friend, 6 a foe) the target itself must be one the skill may take,
        // and its refusal is said as a single target's is: rain aimed at a friend would strike
        // the monsters beside them unasked.
        SkillErrorMessage(r);
        return r;
    }
    // Comes before the search, so the cast is visible even when no target is found.
    PlayCastEffects(caster, level, centre);

    int64_t x = 0, y = 0;
    Position(aim == 3 ? caster : centre, &x, &y);
    // Raises a count below 1 to 1 in the level record itself. Turned to unsigned, -1 would become
    // a huge number and the min below would choose the full VX_SKILL_MAX_TARGETS; 0 would find no
    // one.
    if (level->AttackNub() < 1)
        const_cast<VXSkillLevel*>(level)->SetAttackNub(1);
    const uint32_t wanted = std::min<uint32_t>(uint32_t(level->AttackNub()), VX_SKILL_MAX_TARGETS);
    std::vector<uint32_t> found(wanted);
    // A bound of 3 searches less than 48 in x and less than 24 in y around the centre.
    const int64_t bound = level->Bound();
    const uint32_t count = FindTargetsInRange(caster, Clamp32(x), Clamp32(y), bound * 16, bound * 8, wanted,
                                              found.data(), (StateBits(skill) & kStateChain) != 0);

    // Every target's entry goes into one extra data block, and no more targets than the
    // request's frame holds.
    VXSkillUseRequest& request = gRequest;
    request.extraLength = 0;
    request.targetCount = 0;
    // Walks the found ids from last to first, so the request lists them in reverse, and when the
    // frame is full it is the earliest found that are left out.
    for (uint32_t i = count; i-- > 0;) {
        VXPerformer* target = nullptr;
        // The search looked only at class and distance from the centre. Camp, life, states and
        // distance from the caster are tested here for each one, and a refusal just skips that
        // target without a message.
        if (CheckSkillTarget(caster, skill, level, found[i], &target) != VX_OK)
            continue;
        // Remembered so that the entry can be taken out again if the target does not fit: an entry
        // must not stay for a target that is missing from the list. With two knock-back targets
        // listed, the third is measured as the fixed part + 4 * 3 + 16 * 3 bytes.
        const uint32_t before = request.extraLength;
        if (AppendSpecialData(request, caster, skill, level, target) != VX_OK)
            continue;
        if (VX_SKILL_REQUEST_FIXED + 4ull * (request.targetCount + 1) + request.extraLength >
            VX_SKILL_REQUEST_FRAME_LIMIT) {
            request.extraLength = before;
            break;
        }
        request.targets[request.targetCount++] = target->GetId();
    }
    // A use that reaches no one sends nothing, costs nothing and says why; only aim 8 around the
    // caster goes out with an empty list.
    if (request.targetCount == 0 && aim != 8) {
        SkillErrorMessage(VX_E_SKILL_NO_TARGET);
        return VX_E_SKILL_NO_TARGET;
    }
    FillRequest(request, caster->GetId(), skill->Id(), centre->GetId());
    Host().SendSkillUseRequest(request); // an area skill goes on whatever the send gave
    MarkUsed(caster, level, skill->Id(), slot);
    return VX_OK;
}

} // namespace

// Hands out the shared object itself, not a copy, so its contents change with the next skill use.
VXSkillUseRequest& VXGetSkillUseRequest() { return gRequest; }

// Back to none yet: the next physical attack is sent without waiting out the delay.
void VXResetSkillUse() { gLastPhysicalTick = 0; }

// ---------------------------------------------------------------------------------------------
// Small tests

bool IsMagicAllowed(uint32_t flags) { return flags == 0 || (flags & kFlagNoMagic) == 0; }

// A performer without a life property reads as life 0 and so counts as not alive.
bool IsTargetAlive(VXPerformer* performer) {
    return performer && Prop(performer, kPropLife) >= 1 && !IsFallen(performer);
}

// Values from -10000 to 10000 are plain amounts. Beyond that the excess is a share of base in
// 1/1024 parts: 10512 with base 2000 gives 512 * 2000 / 1024 = 1000, and -10512 gives -1000. The
// negative case is computed on the positive amount and then negated, so for a positive base both
// signs round toward zero.
int32_t ScaleCost(int32_t value, int32_t base) {
    if (value > 10000)
        return Clamp32(((int64_t(value) - 10000) * base) >> 10);
    if (value < -10000)
        return Clamp32(-(((-(int64_t(value) + 10000)) * base) >> 10));
    return value;
}

int32_t RandomBetween(int32_t a, int32_t b) {
    // Equal ends must return early, since the remainder by a span of 0 is undefined. With a below
    // b the upper end is left out: 3 and 7 give 3 to 6.
    if (a == b)
        return a;
    const uint64_t span = uint64_t(Abs64(int64_t(b) - a));
    return Clamp32(int64_t(a) + int64_t(Host().NextRandom() % span));
}

// ---------------------------------------------------------------------------------------------
// Checks

VXResult CanUseSkill(uint32_t casterId, uint32_t skillId, VXPerformer** casterOut, const VXSkillRecord** skillOut,
                     const VXSkillLevel** levelOut, uint32_t* slotOut, int32_t* costOut) {
    // The first check that fails decides the message the player sees, so the order of the checks
    // matters. The out parameters are written only on success, and a caller may pass null for
    // those it does not need.
    VXPerformer* caster = FindPerformer(casterId);
    if (!caster)
        return VX_E_SKILL_NO_USER;
    const uint32_t slot = FindSlot(caster, skillId);
    const SkillTable* table = GetSkillTable();
    const VXSkillRecord* skill = table ? table->FindSkill(skillId) : nullptr;
    if (!skill)
        return VX_E_SKILL_UNKNOWN;
    // The level comes from the caster's own slot, not from the table, and the table must then have
    // a record for that level.
    const uint32_t levelNumber = uint32_t(Prop(caster, kPropSkillLevel + 2 * slot));
    if (levelNumber < 1 || levelNumber > kMaxLevel)
        return VX_E_SKILL_BAD_LEVEL;
    if (skill->IsPassive())
        return VX_E_SKILL_PASSIVE;
    const VXSkillLevel* level = skill->GetLevel(levelNumber);
    if (!level)
        return VX_E_SKILL_UNKNOWN;
    if (IsPlayer(caster)) {
        // A last use of 0 is none: a skill never used is ready.
        const uint32_t last = uint32_t(Prop(caster, kPropLastUse + slot));
        // The difference is taken in unsigned ticks, so it survives a wrap of the counter. It is
        // then compared in 64 bits, so a negative cooldown reads as negative and the skill is
        // ready.
        if (last != 0 && int64_t(platform::TickCount() - last) < int64_t(level->Cooldown()))
            return VX_E_SKILL_NOT_READY;
    }
    const uint32_t flags = uint32_t(Prop(caster, kPropFlags));
    // A fallen caster casts nothing; said as its status, before a self-aimed skill would blame
    // the missing target.
    if (!IsMagicAllowed(flags) || IsFallen(caster))
        return VX_E_SKILL_STATUS;
    // A relative cost is a share of the power the caster has now, not of its maximum: 10256 with
    // power 400 costs 256 * 400 / 1024 = 100, and 50 under the half-cost flag. Nothing is deducted
    // here.
    const int32_t power = Prop(caster, kPropPower);
    int32_t cost = ScaleCost(level->ConsumeMP(), power);
    if (flags & kFlagHalfCost)
        cost /= 2;
    if (power < cost)
        return VX_E_SKILL_NO_POWER;
    if (!WeaponAllows(caster, skill))
        return VX_E_SKILL_WEAPON;
    if (casterOut) *casterOut = caster;
    if (skillOut) *skillOut = skill;
    if (levelOut) *levelOut = level;
    if (slotOut) *slotOut = slot;
    if (costOut) *costOut = cost;
    return VX_OK;
}

// Decides whether one performer may be the skill's target and hands it back through targetOut on
// success only. Callers must use that pointer rather than their own id, because aim 0 ignores
// targetId and takes the caster.
VXResult CheckSkillTarget(VXPerformer* caster, const VXSkillRecord* skill, const VXSkillLevel* level,
                          uint32_t targetId, VXPerformer** targetOut) {
    if (!caster || !skill || !level)
        return VX_E_SKILL_NO_USER;
    const int32_t aim = skill->MagicAim();
    VXPerformer* target = aim == 0 ? caster : FindPerformer(targetId);
    if (!target || Prop(target, kPropLife) <= 0 || IsFallen(target))
        return VX_E_SKILL_NO_TARGET;
    const bool hostile = IsHostile(caster, target);
    // Aims 1, 3, 6 and 8 want a foe and 0, 2, 4, 5 and 7 a friend. A number outside 0 to 8 is
    // refused whoever the target is.
    switch (aim) {
    case 1: case 3: case 6: case 8:
        if (!hostile)
            return VX_E_SKILL_SAME_CAMP;
        break;
    case 0: case 2: case 4: case 5: case 7:
        if (hostile)
            return VX_E_SKILL_BAD_TARGET;
        break;
    default:
        return VX_E_SKILL;
    }
    int64_t cx, cy, tx, ty;
    Position(caster, &cx, &cy);
    Position(target, &tx, &ty);
    // The reach of both performers extends the skill's own: an assault of 4 with reaches of 1 and
    // 1 gives 6, a box of 96 by 48 to either side.
    const int64_t range = int64_t(level->Assault()) + Prop(caster, kPropReach) + Prop(target, kPropReach);
    if (!WithinRange(tx - cx, ty - cy, range))
        return VX_E_SKILL_TOO_FAR;
    // A skill that would set a state is refused if the target holds a state of control 3 sharing
    // at least one bit with it. Held bits 0x6 keep out a skill with bits 0x2 but not one with 0x8.
    if (skill->StateControl() == 1) {
        const SkillTable* table = GetSkillTable();
        for (uint32_t i = 0; i < kStateSlots; ++i) {
            uint32_t bank = 0, index = 0;
            const uint32_t packed = StateSlot(target, i, &bank, &index);
            const VXSkillRecord* state = table ? table->FindSkill(packed >> 16) : nullptr;
            if (state && state->StateControl() == 3 && (StateBits(state) & StateBits(skill)))
                return VX_E_SKILL_BAD_TARGET;
        }
    }
    // When one of two different players is below level 10, a skill passes only if its GoodBad is 1
    // or its aim is 0, 2 or 5.
    if (LowLevelDuel(caster, target) && skill->GoodBad() != 1 && aim != 0 && aim != 2 && aim != 5)
        return VX_E_SKILL_BAD_TARGET;
    if (IsNpc(target) && Prop(target, kPropNpcState) == int32_t(kNpcUntouchable))
        return VX_E_SKILL_BAD_TARGET;
    if (targetOut)
        *targetOut = target;
    return VX_OK;
}

// VX_E_SKILL_BAD_TARGET has several causes, so the NPC's state is read again to pick out the one
// refusal that still allows gathering.
bool RefusalLetsGather(VXPerformer* target, VXResult refusal) {
    return refusal == VX_E_SKILL_BAD_TARGET && IsNpc(target) &&
           Prop(target, kPropNpcState) == int32_t(kNpcUntouchable);
}

// Only tests; it sends nothing and changes nothing. A numbered skill passes through the same two
// checks as a cast, while the physical attack has its own shorter list below.
VXResult UseSkillOnTarget(VXPerformer* caster, VXPerformer* target, uint32_t skillId) {
    if (!caster)
        return VX_E_SKILL_NO_USER;
    if (!target)
        return VX_E_SKILL_NO_TARGET;
    if (skillId != VX_SKILL_PHYSICAL_ATTACK) {
        const VXSkillRecord* skill = nullptr;
        const VXSkillLevel* level = nullptr;
        if (VXResult r = CanUseSkill(caster->GetId(), skillId, nullptr, &skill, &level, nullptr, nullptr); r != VX_OK)
            return r;
        return CheckSkillTarget(caster, skill, level, target->GetId(), nullptr);
    }
    if (!IsHostile(caster, target))
        return VX_E_SKILL_SAME_CAMP;
    // Stands before the status, life and range tests, so a hostile untouchable NPC gives the
    // refusal RefusalLetsGather looks for even when it is also out of range.
    if (IsNpc(target) && Prop(target, kPropNpcState) == int32_t(kNpcUntouchable))
        return VX_E_SKILL_BAD_TARGET;
    if (uint32_t(Prop(caster, kPropFlags)) & kFlagNoPhysical)
        return VX_E_SKILL_STATUS;
    if (!IsTargetAlive(target))
        return VX_E_SKILL_BAD_TARGET;
    if (LowLevelDuel(caster, target))
        return VX_E_SKILL_BAD_TARGET;
    int64_t cx, cy, tx, ty;
    Position(caster, &cx, &cy);
    Position(target, &tx, &ty);
    // Uses the attacker's range property alone; the two reaches CheckSkillTarget adds play no part
    // here.
    if (!WithinRange(tx - cx, ty - cy, Prop(caster, kPropAttackRange)))
        return VX_E_SKILL_TOO_FAR;
    return VX_OK;
}

// Collects players and NPCs other than the caster in the order the zone lists them, not by
// distance, and stops at max. The ids array must have room for max entries. Camp and life are not
// looked at, so the caller has to test each id.
uint32_t FindTargetsInRange(VXPerformer* caster, int32_t x, int32_t y, int64_t rangeX, int64_t rangeY, uint32_t max,
                            uint32_t* ids, bool chain) {
    VXClientZone* zone = nullptr;
    if (!caster || !ids || caster->GetZone(&zone) != VX_OK || !zone)
        return 0;
    uint32_t children = 0;
    zone->GetChildCount(&children);
    uint32_t count = 0;
    for (uint32_t i = 0; i < children && count < max; ++i) {
        uint32_t id = 0;
        if (zone->GetChild(i, &id) != VX_OK || id == caster->GetId())
            continue;
        VXSimulationObject* object = FindObject(id);
        if (!IsPlayer(object) && !IsNpc(object))
            continue;
        int64_t ox, oy;
        Position(object, &ox, &oy);
        // The edge itself is outside: with a range of 48, an object 48 away is skipped and one 47
        // away is taken.
        if (Abs64(ox - x) >= rangeX || Abs64(oy - y) >= rangeY)
            continue;
        ids[count++] = id;
        // In a chain each found object becomes the centre for the next. From x = 0 with a range of
        // 48, objects at 40 and then 80 are both taken, while without the chain the second is too
        // far. It is one pass, so objects already skipped are not tried again.
        if (chain) {
            x = int32_t(ox);
            y = int32_t(oy);
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// The script function and the reply

uint32_t ClientUseSkill(int32_t count, VXMsgParam* args) {
    // Must come before the result is reset: without an argument the skill number is read from
    // global 1, which the next line overwrites with 0.
    const int32_t skillId = SkillArgument(count, args);
    SetScriptResult(0);
    if (skillId < 1 || skillId > 10000)
        return VX_OK;
    // Branches off before CanUseSkill, which would refuse the plain attack for having no skill
    // record.
    if (uint32_t(skillId) == VX_SKILL_PHYSICAL_ATTACK)
        return PhysicalAttack();

    VXPerformer* caster = nullptr;
    const VXSkillRecord* skill = nullptr;
    const VXSkillLevel* level = nullptr;
    uint32_t slot = 0;
    if (VXResult r = CanUseSkill(LocalPlayerId(), uint32_t(skillId), &caster, &skill, &level, &slot, nullptr);
        r != VX_OK) {
        SetScriptResult(1);
        SkillErrorMessage(r);
        return r;
    }
    // A skill in a reserved slot passes the checks but is not sent from here; the script still
    // sees result 0.
    if (IsReservedSlot(slot))
        return VX_OK;
    switch (skill->MagicAim()) {
    case 0: case 1: case 4: case 5: case 7:
        return UseSingleTarget(caster, skill, level, slot);
    case 2: case 3: case 6: case 8:
        return UseArea(caster, skill, level, slot);
    default: {
        // Reached for aims outside 0 to 8. The null target makes this fail with VX_E_DATA after
        // clearing the extra data, so no request is sent.
        const VXResult r = BuildSpecialSkillData(gRequest, caster, skill, level, nullptr);
        SkillErrorMessage(r);
        return r;
    }
    }
}

VXResult UseSkill(const uint8_t* body, size_t length) {
    // The head is five words, one byte, three skipped bytes and one more word. After it come n
    // target ids, n results and m bytes of moves: with n = 2 and m = 12 that makes 8 + 8 + 12
    // bytes.
    VXByteReader r(body, length);
    const uint32_t casterId = r.U32();
    const uint32_t skillId = r.U32();
    const uint32_t levelNumber = r.U32();
    const uint32_t centreId = r.U32();
    const uint32_t n = r.U32();
    const uint8_t noCooldown = r.U8();
    r.Skip(3);
    const uint32_t m = r.U32();
    // Nothing is shown or moved unless the whole reply is there.
    if (r.Failed() || VX_SKILL_REPLY_FIXED + 8ull * n + m > length)
        return VX_E_DATA;
    // Ids and results are parallel lists: result i belongs to target i. Their size was checked in
    // 64 bits, because 8 * 0x20000000 in 32 bits would wrap to 0 and let a huge n through.
    const uint8_t* targets = body + VX_SKILL_REPLY_FIXED;
    const uint8_t* results = targets + 4ull * n;

    // One host and one object manager for the whole reply: a reply finds up to ten objects.
    VXScriptDataHost& host = Host();
    const VXSimulationObjectManager* objects = host.GetObjectManager();
    // The centre's first line is one of the reply's slowest loads: start it while the caster's
    // comes in (a prefetch only; the centre is found again where it is used).
    if (VXSimulationObject* early = FindObjectIn(objects, centreId))
        __builtin_prefetch(early);
    VXPerformer* caster = AsPerformer(FindObjectIn(objects, casterId));
    if (!caster)
        return VX_E_SKILL_NO_USER;
    if (levelNumber < 1 || levelNumber > kMaxLevel)
        return VX_E_SKILL_BAD_LEVEL;
    uint32_t local = 0;
    if (host.GetLocalActorId(&local) != VX_OK)
        local = 0;
    // Only the local player's own uses bring up messages and touch the grid's cooldowns; those of
    // others are just shown.
    const bool byLocal = local != 0 && casterId == local;
    const SkillTable* table = GetSkillTable();
    const VXSkillRecord* skill = table ? table->FindSkill(skillId) : nullptr;
    const VXSkillLevel* level = skill ? skill->GetLevel(levelNumber) : nullptr;
    if (!level) {
        // The plain attack has no skill record, but a refusal of it (nothing to strike, a status
        // that forbids it) is said like any skill's, or the player's click does nothing visible.
        if (byLocal && skillId == VX_SKILL_PHYSICAL_ATTACK)
            for (uint32_t i = 0; i < n; ++i)
                if (const VXResult code = VXLoadLE32(results + 4ull * i); !ReachedTarget(code))
                    SkillErrorMessage(code);
        return VX_E_SKILL_UNKNOWN;
    }
    const int32_t aim = skill->MagicAim();
    // With aims 1 to 8 a target that was reached but is not known here ends the reply at once,
    // before the cast effects and moves.
    const bool targetsMustExist = aim >= 1 && aim <= 8;

    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t targetId = VXLoadLE32(targets + 4ull * i);
        const VXResult code = VXLoadLE32(results + 4ull * i);
        if (ReachedTarget(code)) {
            if (targetsMustExist && !FindObjectIn(objects, targetId))
                return VX_E_SKILL_NO_USER;
            if (code != VX_OK)
                ShowHitReaction(targetId, code);
        } else if (byLocal) {
            SkillErrorMessage(code);
            // The grid's cooldown was started when the request was sent; a refusal takes it back
            // so the skill does not appear to be cooling.
            if (!IsReservedSlot(FindSlot(caster, skillId)))
                host.StopGridItemCooldown(skillId);
        }
    }
    // Without targets there is no first result: it counts as a success.
    const VXResult first = n ? VXLoadLE32(results) : VX_OK;
    VXPerformer* centre = AsPerformer(FindObjectIn(objects, centreId));
    // A single target that was missed, evaded or refused brings no cast effects. With several
    // targets, or none, they play whatever the first result was.
    if (centre && (n != 1 || first == VX_OK))
        PlayCastEffects(caster, level, centre);
    if (m > 0)
        ApplyDisplacements(caster, skill, level, results + 4ull * n, m);
    // Restarts the cooldown so that it runs from the reply and not from the moment of sending. A
    // non-zero noCooldown, or a first result other than success, leaves it alone.
    if (byLocal && noCooldown == 0 && first == VX_OK) {
        host.StopGridItemCooldown(skillId);
        host.StartGridItemCooldown(skillId, uint32_t(std::max(0, level->Cooldown())));
    }
    return VX_OK;
}

// ---------------------------------------------------------------------------------------------
// Effects and moves

VXResult PlayCastEffects(VXPerformer* caster, const VXSkillLevel* level, VXPerformer* centre) {
    if (!caster || !level || !centre)
        return VX_E_SKILL;
    // The pointer is kept because the new direction is written back through it. A caster aiming at
    // itself keeps its present facing.
    uint32_t* directionField = Field(caster, kPropDirection);
    int32_t direction = directionField ? int32_t(*directionField) : 0;
    if (caster != centre) {
        int64_t cx, cy, tx, ty;
        Position(caster, &cx, &cy);
        Position(centre, &tx, &ty);
        direction = DirectionTo(int32_t(cx), int32_t(cy), int32_t(tx), int32_t(ty));
        if (directionField)
            *directionField = uint32_t(direction);
    }
    caster->AddPendingAction(level->MagicAct(), direction, 1);
    // Bit n - 1 tells whether effect n follows the cast direction; otherwise it gets -1. A value
    // of 5 turns effects 1 and 3.
    const uint32_t eight = uint32_t(level->EffectEight());
    for (uint32_t n = 1; n <= 4; ++n) {
        if (level->Effect(n) <= 0)
            continue;
        // Effects 1 and 2 belong to the caster, 3 and 4 to the centre; on either, the odd one goes
        // to layer 6 and the even one to layer 1.
        VXPerformer* on = n <= 2 ? caster : centre;
        const uint32_t layer = n % 2 ? 6 : 1;
        const int32_t facing = eight & (1u << (n - 1)) ? direction : -1;
        CreatePlayer(on->GetId(), uint32_t(level->Effect(n)), facing, layer, 0);
    }
    if (level->Effect5() > 0)
        PlayTrackEffect(caster, centre, uint32_t(level->Effect5()), 16);
    return VX_OK;
}

VXResult PlayTrackEffect(VXPerformer* from, VXPerformer* to, uint32_t animationId, uint32_t /*speed*/) {
    if (!from || !to || !animationId)
        return VX_E_BAD_ARG;
    // Owned here until the host accepts it.
    auto track = std::make_unique<VXEffectTrack>();
    track->SetAnimation(Host().GetEffectAnimations(), animationId);
    track->BindToObject(to->GetId());
    int32_t left = 0, top = 0;
    VXClientZone* zone = nullptr;
    if (from->GetZone(&zone) == VX_OK && zone) {
        track->BindView(zone->GetId());
        zone->GetViewOrigin(&left, &top);
    }
    int64_t x, y;
    Position(from, &x, &y);
    // The start point is relative to the zone's view origin: a performer at x = 500 with the view
    // starting at 420 gives 80. Without a zone the map position is used as it is.
    track->Aim(Clamp32(x - left), Clamp32(y - top));
    track->SetLoops(-1);
    // Tracks fly 16 steps a frame whatever speed was asked.
    track->SetStepsPerFrame(16);
    // On success the host has taken the track over, so the pointer must be released or it would be
    // deleted twice. On failure it is destroyed here.
    const VXResult r = Host().AddEffect(track.get());
    if (r == VX_OK)
        track.release();
    return r;
}

// Only these two codes have a reaction. VX_OK may be passed too and shows nothing.
void ShowHitReaction(uint32_t targetId, VXResult code) {
    if (code == VX_E_SKILL_MISSED)
        CreatePlayer(targetId, VX_EFFECT_MISSED, -1, 1, 0);
    else if (code == VX_E_SKILL_EVADED)
        CreatePlayer(targetId, VX_EFFECT_EVADED, -1, 1, 0);
}

// Reads a list of words: {1, flag, x, y} moves the caster and {2, flag, id, x, y} an object. The
// entries have a flag word that those of the request lack. Entries are applied as they are read,
// so those before a bad one stay in effect.
VXResult ApplyDisplacements(VXPerformer* caster, const VXSkillRecord*, const VXSkillLevel*, const uint8_t* list,
                            uint32_t length) {
    if (length > VX_SKILL_MOVES_BYTES)
        return VX_E_SKILL;
    if (!caster || (!list && length))
        return VX_E_SKILL_NO_USER;
    const uint32_t local = LocalPlayerId();
    const bool byLocal = local != 0 && caster->GetId() == local;
    // Up to three odd bytes at the end are ignored.
    const uint32_t words = length / 4;
    auto word = [&](uint32_t i) { return VXLoadLE32(list + 4ull * i); };
    for (uint32_t i = 0; i < words;) {
        const uint32_t kind = word(i);
        if (kind == 1) {
            // The whole entry must lie within the list before its words are read: at word 3 of 6,
            // four words would end at 7, so it is refused.
            if (i + 4 > words)
                return VX_E_SKILL_BAD_MOVES;
            const uint32_t flag = word(i + 1);
            const int32_t x = int32_t(word(i + 2)), y = int32_t(word(i + 3));
            i += 4;
            // With the flag set, the local player's client keeps the position it already has; for
            // a charge that is the one BuildChargeData set when the request was built.
            if (byLocal && flag)
                continue;
            // The facing is worked out from the old position, so it must be set before the move.
            // Where the local player is the caster, its facing is left alone.
            if (!byLocal) {
                int64_t cx, cy;
                Position(caster, &cx, &cy);
                SetProp(caster, kPropDirection, DirectionTo(int32_t(cx), int32_t(cy), x, y));
            }
            StopMoving(caster);
            caster->SetMapPosition(x, y);
        } else if (kind == 2) {
            if (i + 5 > words)
                return VX_E_SKILL_BAD_MOVES;
            const uint32_t flag = word(i + 1);
            VXSimulationObject* object = FindObject(word(i + 2));
            const int32_t x = int32_t(word(i + 3)), y = int32_t(word(i + 4));
            i += 5;
            if (!object)
                return VX_E_SKILL_NO_USER;
            if (!(byLocal && flag))
                object->SetMapPosition(x, y);
        } else {
            // A word that starts no known entry is stepped over singly, and reading resumes at the
            // next word.
            ++i;
        }
    }
    return VX_OK;
}

// Adds the bytes entirely or not at all. The sum is taken in 64 bits so a large count cannot wrap
// past the limit, and a count of 0 is accepted even with null bytes.
bool AppendRequestData(VXSkillUseRequest& request, const void* bytes, uint32_t count) {
    if (uint64_t(request.extraLength) + count > VX_SKILL_EXTRA_BYTES)
        return false;
    if (count)
        std::memcpy(request.extra + request.extraLength, bytes, count);
    request.extraLength += count;
    return true;
}

// For a use with one target: starts from empty extra data. UseArea calls AppendSpecialData
// directly instead, since clearing here would lose the entries of the targets before.
VXResult BuildSpecialSkillData(VXSkillUseRequest& request, VXPerformer* caster, const VXSkillRecord* skill,
                               const VXSkillLevel* level, VXPerformer* target) {
    request.extraLength = 0;
    return AppendSpecialData(request, caster, skill, level, target);
}

// Finds a free spot beside the target, writes it to the request and moves the caster there at
// once, ahead of any reply.
VXResult BuildChargeData(VXSkillUseRequest& request, VXPerformer* caster, const VXSkillLevel* level,
                         VXPerformer* target) {
    if (!caster || !level || !target)
        return VX_E_DATA;
    // An entry goes in whole or not at all: a target's half entry would move the wrong object.
    if (request.extraLength + kChargeBytes > VX_SKILL_EXTRA_BYTES)
        return VX_E_RANGE;
    // Written before the distance and spot checks. When one of them fails, AppendSpecialData cuts
    // the extra data back so this lone word is not sent.
    AppendWord(request, 1);
    int64_t cx, cy, tx, ty;
    Position(caster, &cx, &cy);
    Position(target, &tx, &ty);
    // Measures the skill's own assault without the reaches CheckSkillTarget adds, so a target that
    // passed there can still be too far to charge.
    if (!WithinRange(tx - cx, ty - cy, level->Assault()))
        return VX_E_SKILL_TOO_FAR;
    static constexpr int32_t kSpot[8][2] = {{16, -8}, {-16, 8}, {-16, -8}, {16, 8},
                                            {16, 0},  {-16, 0}, {0, -8},   {0, 8}};
    const int32_t d = DirectionTo(int32_t(cx), int32_t(cy), int32_t(tx), int32_t(ty)) & 7;
    // The direction to the target picks the first choice from the table: for a target at 100, 100
    // and direction 0 that is 116, 92.
    int64_t x = tx + kSpot[d][0], y = ty + kSpot[d][1];
    if (IsBlocked(caster, x, y, cx, cy)) {
        bool found = false;
        // The first choice is blocked, so the eight spots are tried in table order and the first
        // free one wins. If none is free, the caster stays where it is.
        for (const auto& spot : kSpot) {
            x = tx + spot[0];
            y = ty + spot[1];
            if (!IsBlocked(caster, x, y, cx, cy)) {
                found = true;
                break;
            }
        }
        if (!found)
            return VX_E_SKILL_TOO_FAR;
    }
    AppendWord(request, uint32_t(Clamp32(x)));
    AppendWord(request, uint32_t(Clamp32(y)));
    // Must run before the move: the track effect reads the caster's position when it is created
    // and would otherwise start beside the target.
    PlayMoveEffects(caster, level, target, cx, cy);
    StopMoving(caster);
    caster->SetMapPosition(Clamp32(x), Clamp32(y));
    return VX_OK;
}

// Pushes the target away from the caster on this client at once and writes its id and new position
// to the request.
VXResult BuildKnockBackData(VXSkillUseRequest& request, VXPerformer* caster, const VXSkillLevel* level,
                            VXPerformer* target) {
    if (!caster || !level || !target)
        return VX_E_DATA;
    if (request.extraLength + kKnockBackBytes > VX_SKILL_EXTRA_BYTES)
        return VX_E_RANGE;
    AppendWord(request, 2);
    int64_t cx, cy, tx, ty;
    Position(caster, &cx, &cy);
    Position(target, &tx, &ty);
    if (!WithinRange(tx - cx, ty - cy, level->Assault()))
        return VX_E_SKILL_TOO_FAR;
    const int32_t d = DirectionTo(int32_t(cx), int32_t(cy), int32_t(tx), int32_t(ty)) & 7;
    const int64_t ax = Abs64(tx - cx), ay = Abs64(ty - cy);
    const int64_t param = level->SpecialSkillParam();
    // Splits the push between the axes by their share of the distance. With param 4 and distances
    // of 96 and 32, kx is 64 * 96 / 128 = 48 and ky is 32 * 32 / 128 = 8. The zero tests also keep
    // out a division by zero when both stand on the same spot, which gives no push.
    int64_t kx = ax ? param * 16 * ax / (ax + ay) : 0;
    int64_t ky = ay ? param * 8 * ay / (ax + ay) : 0;
    // The push's signs in x and y by direction.
    static constexpr int32_t kSign[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {1, -1}, {-1, 1}, {-1, -1}, {1, 1}};
    // Both lambdas capture by reference, so the loop below sees each shortened push. A push of 48
    // and 8 shrinks to 32 and 0, then 16 and 0, then nothing. A direction along one axis drops the
    // other part through its sign of 0.
    auto spotX = [&] { return tx + kSign[d][0] * kx; };
    auto spotY = [&] { return ty + kSign[d][1] * ky; };
    // Shrinks toward the target's own spot, never past it.
    while (IsBlocked(target, spotX(), spotY(), tx, ty) && (kx > 0 || ky > 0)) {
        if (kx > 0)
            kx = std::max<int64_t>(0, kx - 16);
        if (ky > 0)
            ky = std::max<int64_t>(0, ky - 8);
    }
    const int32_t x = Clamp32(spotX()), y = Clamp32(spotY());
    // Comes before the target is moved, as the effects are meant for the positions before the
    // push.
    PlayMoveEffects(caster, level, target, cx, cy);
    AppendWord(request, target->GetId());
    AppendWord(request, uint32_t(x));
    AppendWord(request, uint32_t(y));
    target->SetMapPosition(x, y);
    // The target ends up facing the caster that pushed it.
    SetProp(target, kPropDirection, OppositeDirection(d));
    SetProp(caster, kPropDirection, d);
    return VX_OK;
}

// ---------------------------------------------------------------------------------------------
// Attributes, states and buffs

namespace {
struct AttributePair {
    uint32_t a, b;
};
// By MagicAttributeType 0-26: b is changed, a - b the base of a relative value (a itself for
// 25 and 26). 24 is not a type.
constexpr AttributePair kAttributes[27] = {
    {3001, 3004}, {3058, 3049}, {3002, 3005}, {3003, 3006}, {3008, 3009}, {3011, 3012}, {3050, 3054},
    {3051, 3055}, {3052, 3056}, {3053, 3057}, {3013, 3014}, {3015, 3016}, {3017, 3018}, {3019, 3021},
    {3020, 3022}, {3023, 3025}, {3024, 3026}, {3027, 3028}, {3029, 3030}, {3031, 3032}, {3033, 3033},
    {3042, 3042}, {3043, 3043}, {3034, 3035}, {0, 0},       {3007, 3007}, {3010, 3010},
};

// Holds a value within 0..maximum, unless the maximum is below 1.
void ClampTo(VXPerformer* performer, uint32_t value, uint32_t maximum) {
    // A life of 130 with a maximum of 100 becomes 100, and -20 becomes 0.
    const int32_t top = Prop(performer, maximum);
    if (top < 1)
        return;
    SetProp(performer, value, std::clamp(Prop(performer, value), 0, top));
}
} // namespace

// Adds the skill's up to four attribute changes, or subtracts them when apply is false. Returns 1
// if at least one property ended up different; a change of the visual alone does not count.
int32_t ApplyAttributeEffects(VXPerformer* performer, const VXSkillRecord* skill, const VXSkillLevel* level,
                              bool apply, uint32_t sourceId) {
    if (!performer || !skill || !level)
        return 0;
    int32_t changed = 0;
    for (uint32_t k = 1; k <= 4; ++k) {
        const int32_t type = skill->MagicAttributeType(k);
        if (type < 0 || type > 26 || type == 24)
            continue;
        const AttributePair pair = kAttributes[type];
        uint32_t* target = Field(performer, pair.b);
        if (!target)
            continue;
        // Types 25 and 26 scale on the property itself. For types 20 to 22 both ids of the pair
        // are the same, so their base is 0: a relative value changes nothing there and only a
        // plain amount has an effect.
        const bool own = type == 25 || type == 26;
        const int32_t base = Clamp32(own ? int64_t(Prop(performer, pair.a))
                                         : int64_t(Prop(performer, pair.a)) - Prop(performer, pair.b));
        // For type 4 with 3008 at 500 and 3009 at 100 the base is 400. A table value of 10512 then
        // gives 200, and applying it raises 3009 to 300.
        int64_t value = ScaleCost(level->MagicAttributeValue(k), base);
        if (type == 25) {
            // A change of life needs a living reference to its source, since the source's attack
            // is part of the amount. With id 0 no source is found and the attribute is skipped.
            VXPerformer* source = FindPerformer(sourceId);
            if (!source)
                continue;
            // A table value of -50 with an attack of 30 and a scale of -2 gives -110. Only a loss
            // being applied is then reduced by the level difference; gains and removals are not.
            int32_t v = Clamp32(value + int64_t(Prop(source, kPropAttack)) * level->MagicAttackScale());
            if (v < 0 && apply)
                ScaleByLevelDifference(&v, source, performer);
            value = v;
        }
        const int32_t before = int32_t(*target);
        const int32_t after = Clamp32(apply ? before + value : before - value);
        *target = uint32_t(after);
        if (after != before)
            changed = 1;
        if (type == 25) {
            // Clamping first brings an overshooting loss back to 0, so the stored life is not left
            // negative when the performer dies.
            ClampTo(performer, kPropLife, kPropMaxLife);
            if (Prop(performer, kPropLife) <= 0)
                performer->Die(uint32_t(Prop(performer, kPropTarget)));
        } else if (type == 26) {
            ClampTo(performer, kPropPower, kPropMaxPower);
        }
    }
    // Removal sets the visual to 0; it does not bring back an earlier one.
    if (level->ChangeVisualize() != 0)
        SetProp(performer, kPropVisual, apply ? level->ChangeVisualize() : 0);
    return changed;
}

// Weakens what a player does to a target at least 2 levels above it; other sources are left
// unchanged. A -200 from a level 10 player becomes -40 on a level 16 NPC (20 percent) and -140 on
// a player of that level (70 percent).
void ScaleByLevelDifference(int32_t* value, VXPerformer* source, VXPerformer* target) {
    if (!value || !source || !target || !IsPlayer(source))
        return;
    const int64_t d = int64_t(Prop(target, kPropLevel)) - Prop(source, kPropLevel);
    const bool npc = IsNpc(target);
    int64_t percent = 100;
    if (d < 2)
        return;
    if (d <= 3)
        percent = npc ? 80 : 90;
    else if (d <= 5)
        percent = npc ? 50 : 80;
    else if (d <= 8)
        percent = npc ? 20 : 70;
    else if (npc) {
        // Far below a creature's level a blow does 1 point, and stays a blow.
        *value = *value < 0 ? -1 : 1;
        return;
    } else
        percent = 50;
    *value = Clamp32(int64_t(*value) * percent / 100);
}

VXResult ApplyStateSkill(VXPerformer* performer, const VXSkillRecord* skill, const VXSkillLevel* level) {
    if (!performer || !skill || !level)
        return VX_E_BAD_ARG;
    // Control 1 adds its bits to the flags, so states already set remain. Control 2 removes
    // effects by reason and kind instead. A skill with another control value changes nothing here
    // and still succeeds.
    if (skill->StateControl() == 1) {
        const uint32_t content = StateBits(skill);
        SetProp(performer, kPropFlags, int32_t(uint32_t(Prop(performer, kPropFlags)) | content));
        // The shield's strength does not fit in a flag bit, so it is kept in the first word of the
        // skill block.
        if (content & kStateShield)
            performer->GetSkillBlock()[0] = uint32_t(level->StateValue02());
    } else if (skill->StateControl() == 2) {
        performer->RemoveEffectsOfType(uint32_t(skill->StateReason()), uint32_t(skill->GoodBad()));
    }
    return VX_OK;
}

// Ends the states that the trigger breaks. The last two parameters are unused.
VXResult ApplyTriggeredSkills(VXPerformer* performer, uint32_t triggerMask, uint32_t, VXPerformer*) {
    if (!performer)
        return VX_E_BAD_ARG;
    if (Prop(performer, kPropFlags) <= 0)
        return VX_OK;
    const SkillTable* table = GetSkillTable();
    if (!table)
        return VX_OK;
    // The decrement inside the test lets the unsigned counter reach slot 0 and stop there without
    // wrapping.
    for (uint32_t slot = kStateSlots; slot-- > 0;) {
        uint32_t bank = 0, index = 0;
        const uint32_t packed = StateSlot(performer, slot, &bank, &index);
        const VXSkillRecord* skill = table->FindSkill(packed >> 16);
        if (!skill || !skill->GetLevel(packed & 0xFFFF) || skill->StateControl() != 1)
            continue;
        // One shared bit is enough: a StateRemove of 6 is ended by a trigger of 2 or 4, but not by
        // 1.
        if (uint32_t(skill->StateRemove()) & triggerMask)
            performer->RemoveTimedEffect(int32_t(index), bank, 1);
    }
    // The counter-action a trigger of 16 would start does nothing on the client.
    return VX_OK;
}

// Rebuilds the looping buff effects from the info record. The ids of those on show are kept in the
// skill block so that the next refresh can remove them.
VXResult RefreshBuffEffects(VXPerformer* performer) {
    if (!performer)
        return VX_E_SKILL_NO_USER;
    uint32_t* effects = performer->GetSkillBlock() + VX_SKILL_BLOCK_BUFFS;
    // The old players must go first: their ids are about to be overwritten, and without them they
    // could not be removed any more.
    for (uint32_t p = 0; p < VX_BUFF_POSITIONS; ++p)
        if (effects[p]) {
            Host().RemoveEffectById(effects[p]);
            effects[p] = 0;
        }
    uint32_t* words = nullptr;
    uint32_t count = 0;
    // The last buff word read is 431, so a record shorter than 432 words is not touched. The old
    // effects are already gone by then.
    if (performer->GetInfoRecord(&words, &count) != VX_OK || !words || count < kBuffWords + kBuffSlots)
        return VX_OK;
    const SkillTable* table = GetSkillTable();
    struct Shown {
        uint32_t effect = 0;
        uint32_t layer = 0;
    } shown[VX_BUFF_POSITIONS];
    // Runs from the last slot to the first, so when two buffs share a position the one in the
    // lower slot is written last and shown.
    for (uint32_t slot = kBuffSlots; slot-- > 0;) {
        const uint32_t skillId = words[kBuffWords + slot] >> 16;
        const VXSkillRecord* skill = skillId >= 1 && table ? table->FindSkill(skillId) : nullptr;
        if (!skill || skill->BufferEffectId() == 0 || skill->BufferEffectMode() != 0)
            continue;
        // Only four positions are shown; a table value outside them shows nothing.
        const int32_t p = skill->BufferEffectPostion();
        if (p < 0 || p >= int32_t(VX_BUFF_POSITIONS))
            continue;
        // Positions 0, 1 and 2 go to layers 4, 5 and 6, and position 3 to layer 1.
        shown[p] = {uint32_t(skill->BufferEffectId()), p <= 2 ? uint32_t(4 + p) : 1u};
    }
    // Created only after the slots are all read, so a position shared by several buffs gets a
    // single player.
    for (uint32_t p = 0; p < VX_BUFF_POSITIONS; ++p)
        if (shown[p].effect)
            CreatePlayer(performer->GetId(), shown[p].effect, -1, shown[p].layer, 1, &effects[p]);
    return VX_OK;
}

VXResult GetPerformerDrawStyle(VXPerformer* performer, uint32_t* alpha, uint32_t* colourMode, uint32_t* colourValue) {
    if (!performer)
        return VX_E_DATA;
    uint32_t opacity = 255;
    if (uint32_t(Prop(performer, kPropFlags)) & kFlagTranslucent) {
        VXPerformer* local = FindPerformer(LocalPlayerId());
        // A translucent performer is hidden completely from a local player it is hostile to. It is
        // half visible to itself, to friends, and when there is no local player.
        opacity = local && local != performer && IsHostile(local, performer) ? 0 : 128;
    }
    if (alpha) *alpha = opacity;
    // No record word names a colour mode: none.
    if (colourMode) *colourMode = 0;
    if (colourValue) *colourValue = 0;
    return VX_OK;
}

// The upper 16 bits of the packed word are the skill id; the rest is ignored. An icon number of 25
// becomes 10025, and an unknown skill gives 0.
uint32_t GetGridSkillIconId(uint32_t packed) {
    const SkillTable* table = GetSkillTable();
    const VXSkillRecord* skill = table ? table->FindSkill(packed >> 16) : nullptr;
    return skill ? uint32_t(int64_t(skill->ItemIconId()) + 10000) : 0;
}

// Returns a string literal, which the caller must not free. A code without a text gives null, and
// SkillErrorMessage then shows nothing.
const VXChar* SkillErrorText(VXResult code) {
    switch (code) {
    case 0x20000: return u"Skill error";
    case 0x20001: return u"That skill does not exist";
    case 0x20002: return u"The user does not exist.";
    case 0x20003: return u"Do not have a target.";
    case 0x20004: return u"Too far away.";
    case 0x20005: return u"You do not have enough magic power.";
    case 0x20006: return u"The skill has not been prepared.";
    case 0x20007: return u"You missed the target.";
    case 0x20008: return u"The level of the skill does not exist.";
    case 0x20009: return u"You two are in the same camp.";
    case 0x2000a: return u"You cannot use the skill at that target.";
    case 0x2000b: return u"Your current status does not allow you to use this magic skill.";
    case 0x2000c: return u"Skill config error.";
    case 0x2000d: return u"You cannot use this weapon with the skill.";
    case 0x20010: return u"The passive skill cannot be used actively.";
    case 0x20011: return u"You can only fight another player when your level has reached 10.";
    case 0x20012: return u"Your current status does not allow you to use physics attack.";
    default: return nullptr;
    }
}

void SkillErrorMessage(VXResult code) {
    if (const VXChar* text = SkillErrorText(code))
        Host().ShowInfoMessage(text);
}

// ---------------------------------------------------------------------------------------------
// The performers' skill-use host

VXResult VXSkillUse::GetPerformerDrawStyle(VXPerformer* performer, uint32_t* opacity, uint32_t* colourMode,
                                           uint32_t* colourValue) {
    // The leading :: is needed: without it the name would find this member, which would then call
    // itself without end.
    return ::GetPerformerDrawStyle(performer, opacity, colourMode, colourValue);
}

VXResult VXSkillUse::UseSkillOnTarget(VXPerformer* caster, VXPerformer* target, uint32_t skillId) {
    return ::UseSkillOnTarget(caster, target, skillId);
}

void VXSkillUse::ApplySkillValues(VXPerformer* performer, const VXSkillRecord* skill, const VXSkillLevel* level) {
    // Source id 0 means no source is found, so a life change of type 25 is skipped on this path;
    // the other attributes and the state are applied.
    ApplyAttributeEffects(performer, skill, level, true, 0);
    ApplyStateSkill(performer, skill, level);
}

void VXSkillUse::ShowHit(VXPerformer* target, VXPerformer*, int32_t) {
    // Damage that lands is a hit: the reaction of result 0.
    if (target)
        ShowHitReaction(target->GetId(), VX_OK);
}

// Reacts to the gathering effect alone and ignores other effect numbers.
void VXSkillUse::StartEffectOnTarget(VXPerformer* target, uint32_t effect) {
    if (target && effect == VX_EFFECT_GATHERING)
        CreatePlayer(target->GetId(), VX_EFFECT_GATHERING, -1, 1, 0);
}

// Gives the performer's attack property, or 0 for a null performer.
int32_t VXSkillUse::GetThornsAttackValue(VXPerformer* performer) { return Prop(performer, kPropAttack); }

// The host is a file-level object, so the pointer handed over stays valid while the program runs
// and needs no freeing.
void VXInstallSkillUse() { VXSetSkillUseHost(&gSkillUse); }
