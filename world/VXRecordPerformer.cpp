/*
 * Implements performers whose state lives in an array of record words: the shared accessors, the
 * actor and the non-player character. Properties are resolved through the property table to a
 * place in that array, so scripts and the life rules work on the same words as the methods here.
 * On each tick an actor acts by its posture: attacking leads through AttackTick to Attack,
 * gathering through GatherTick and TryCollect to Gather, and death makes it inactive. Attack and
 * Gather limit their pace by ticks, tell the world by message and queue the action to be shown.
 */
#include "world/VXRecordPerformer.h"

#include "core/VXText.h"
#include "platform/Clock.h"
#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "world/VXClientZone.h"
#include "world/VXPerformerLife.h"
#include "world/VXScriptData.h"
#include "world/VXSkillUseHost.h"

#include <algorithm>

namespace {
constexpr uint32_t kStateWord = 36; // property 1006
constexpr uint32_t kStateRecordName = 7;
constexpr uint32_t kStateGatherable = 4;

// Equipment entries of four words, the first the appearance value.
constexpr uint32_t kEquipEntryWords = 4;
constexpr uint32_t kActorEquipBase = 905; // properties 8200-8519: 80 entries
constexpr uint32_t kActorEquipEntries = 80;
constexpr uint32_t kNpcEquipBase = 507;   // properties 12001-12020: 5 entries
constexpr uint32_t kNpcEquipEntries = 5;

constexpr uint32_t kChosenSkillProperty = 5201;
constexpr uint32_t kAttackStyleProperty = 1040; // 3: the attack action is 8
constexpr uint32_t kAttackRangeProperty = 3034;
constexpr uint32_t kGatherKindProperty = 1018;  // a non-player character's, 14 to 23
constexpr uint32_t kLevelProperty = 3000;
constexpr uint32_t kGatherSkillProperty = 4000; // 4000-4009 for kinds 14 to 23
constexpr uint32_t kFirstGatherKind = 14, kLastGatherKind = 23;

constexpr int32_t kActionGather = 11;
constexpr int32_t kActionHitReaction = 12;
constexpr int32_t kActionStrikeA = 6, kActionStrikeB = 7, kActionStrikeStyled = 8;

constexpr uint32_t kTitleWord = 18; // property 1084: 16 words, 32 units
constexpr uint32_t kTitleColour = 0xFFFFFF;

constexpr uint32_t kMessageWalkToward = 0x42009;
constexpr uint32_t kMessageStrike = 0x4200C;
constexpr uint32_t kMessageGather = 0x4200D;

// A word of another object by property identifier; 0 when it has none.
uint32_t PropertyOf(VXSimulationObject* object, uint32_t propertyId) {
    // An object without the property reads as 0, the same as one whose word is 0; callers cannot
    // tell the two apart.
    uint32_t* word = nullptr;
    uint32_t left = 0;
    if (!object || object->GetFieldOffset(propertyId, &word, &left) != VX_OK || !word || !left) return 0;
    return *word;
}

// Because a missing property reads 0, an object without a life word counts as dead to the tests
// for life below 1.
int32_t LifeOf(VXSimulationObject* object) { return int32_t(PropertyOf(object, 3007)); }

VXSimulationObject* FindObject(uint32_t id) {
    VXSimulationObjectManager* objects = VXGetScriptDataHost().GetObjectManager();
    VXSimulationObject* object = nullptr;
    if (!id || !objects || objects->Find(id, &object) != VX_OK) return nullptr;
    return object;
}

// The last action was long enough ago (none yet counts as long ago); ticks compare by signed
// difference, so the wrap neither blocks nor hurries the next one.
bool IntervalPassed(uint32_t now, uint32_t last, uint32_t interval) {
    // The time must be strictly longer: with an interval of 1000, a difference of 1000 is refused
    // and 1001 passes.
    return last == 0 || int64_t(int32_t(now - last)) > int64_t(interval);
}

// A stored 0 would mean "no action yet" to IntervalPassed and let the next action through at once.
uint32_t TickWord(uint32_t tick) { return tick ? tick : 1; }
} // namespace

// Only notes where the record is and writes nothing to it. The first writes come from StartRecord,
// called in the constructor bodies of VXActor and VXNPC, when their members exist.
VXRecordPerformer::VXRecordPerformer(uint32_t* words, uint32_t count, VXPropertyClass cls, uint32_t equipBase,
                                     uint32_t equipEntries)
    : words_(words), count_(count), class_(cls), equipBase_(equipBase), equipEntries_(equipEntries) {}

VXResult VXRecordPerformer::GetEquipSlot(uint32_t index, uint32_t* value) {
    // An index past the class's entries gives 0 rather than an error. For an actor, index 2 reads
    // word 905 + 2 x 4 = 913.
    if (!value) return VX_OK;
    *value = index < equipEntries_ ? words_[equipBase_ + index * kEquipEntryWords] : 0;
    return VX_OK;
}

void VXRecordPerformer::StartRecord() {
    words_[VXInfo::kVisible] = 1;
    words_[VXInfo::kActive] = 1;
}

// Hands out a pointer into the live record, so a write through it changes the object at once,
// without the checks the setters make.
VXResult VXRecordPerformer::GetFieldOffset(uint32_t propertyId, uint32_t** location, uint32_t* wordsLeft) {
    uint32_t word = 0;
    VXResult result = VXPropertyWord(class_, propertyId, &word);
    if (result != VX_OK)
        return result;
    if (location)
        *location = words_ + word;
    // Counted from the property's own word to the end of the record. The record must be longer
    // than the highest word the table maps, or this would wrap.
    if (wordsLeft)
        *wordsLeft = count_ - word;
    return VX_OK;
}

VXResult VXRecordPerformer::SetMapPosition(int32_t x, int32_t y) {
    words_[VXInfo::kMapX] = uint32_t(x);
    words_[VXInfo::kMapY] = uint32_t(y);
    return VX_OK;
}

VXResult VXRecordPerformer::GetMapPosition(int32_t* x, int32_t* y) {
    if (x)
        *x = int32_t(words_[VXInfo::kMapX]);
    if (y)
        *y = int32_t(words_[VXInfo::kMapY]);
    return VX_OK;
}

VXResult VXRecordPerformer::SetDrawPosition(int32_t x, int32_t y) {
    words_[VXInfo::kDrawX] = uint32_t(x);
    words_[VXInfo::kDrawY] = uint32_t(y);
    return VX_OK;
}

VXResult VXRecordPerformer::SetActive(uint32_t v) {
    words_[VXInfo::kActive] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::SetVisible(uint32_t v) {
    words_[VXInfo::kVisible] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::IsActive(uint32_t* v) {
    if (v)
        *v = words_[VXInfo::kActive];
    return VX_OK;
}

VXResult VXRecordPerformer::IsVisible(uint32_t* v) {
    if (v)
        *v = words_[VXInfo::kVisible];
    return VX_OK;
}

VXResult VXRecordPerformer::SetCategory(uint32_t v) {
    words_[VXInfo::kCategory] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::SetPosture(uint32_t v) {
    words_[VXInfo::kPosture] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::SetSpeed(uint32_t v) {
    words_[VXInfo::kSpeed] = v;
    return VX_OK;
}

VXResult VXRecordPerformer::GetAction(int32_t* a) {
    if (a)
        *a = int32_t(words_[VXInfo::kAction]);
    return VX_OK;
}

VXResult VXRecordPerformer::GetPosture(uint32_t* v) {
    if (v)
        *v = words_[VXInfo::kPosture];
    return VX_OK;
}

VXResult VXRecordPerformer::GetDirection(int32_t* d) {
    if (d)
        *d = int32_t(words_[VXInfo::kDirection]);
    return VX_OK;
}

VXResult VXRecordPerformer::GetSpeed(uint32_t* v) {
    if (v)
        *v = words_[VXInfo::kSpeed];
    return VX_OK;
}

// Gives the record itself, not a copy: the life rules change life, posture and effects through
// this pointer.
VXResult VXRecordPerformer::GetInfoRecord(uint32_t** words, uint32_t* count) {
    if (words)
        *words = words_;
    if (count)
        *count = count_;
    return VX_OK;
}

VXString VXRecordPerformer::RecordName() const {
    // Two UTF-16 units fit in a word, hence twice the number of words.
    return VXRecordText(words_ + VXInfo::kName, 2 * VXInfo::kNameWords);
}

// ---------------------------------------------------------------------------------------------

VXActor::VXActor()
    : VXRecordPerformer(record_, kRecordWords, VXPropertyClass::Actor, kActorEquipBase, kActorEquipEntries),
      lastWalkTick_(platform::TickCount()) {
    // lastWalkTick_ starts at the current tick rather than 0, so the first walk toward a target
    // waits a full interval; 0 would count as long ago.
    StartRecord();
    record_[VXInfo::kAction] = uint32_t(-1);
}

VXResult VXActor::GetName(VXString* text) {
    if (text)
        *text = RecordName();
    return VX_OK;
}

VXResult VXActor::SetAction(int32_t action) {
    // An inactive actor accepts no action but dying. OnTick relies on that exception, as it makes
    // a dead actor inactive before it sets the die action.
    if (!words_[VXInfo::kActive] && action != int32_t(VX_ACTION_DIE))
        return VX_OK;
    words_[VXInfo::kAction] = uint32_t(action);
    return VX_OK;
}

VXResult VXActor::SetDirection(int32_t direction) {
    // An inactive actor keeps its direction; TurnToward writes the word directly to get round
    // this.
    if (words_[VXInfo::kActive] && words_[VXInfo::kDirection] != uint32_t(direction))
        words_[VXInfo::kDirection] = uint32_t(direction);
    return VX_OK;
}

VXString VXActor::Title() const { return VXRecordText(words_ + kTitleWord, 2 * VXInfo::kNameWords); }

VXResult VXActor::DrawName() {
    uint32_t local = 0;
    const VXString title = Title();
    // Only the local player's own actor with a title gets two lines; the rest, and a failed query
    // for the local actor, use the base drawing.
    if (!title.GetLength() || VXGetScriptDataHost().GetLocalActorId(&local) != VX_OK || local != id_)
        return VXPerformer::DrawName();
    // Cleared first, so the early returns below leave no rectangle from an earlier frame marked as
    // valid.
    nameRectValid_ = false;
    VXString name;
    GetName(&name);
    VXFontManager* fonts = VXClientGetFontManager();
    VXSurfaceHolder* backBuffer = nullptr;
    // Without a zone backBuffer stays null and the test below returns, which is why zone_ can be
    // used unchecked after it.
    if (zone_) zone_->GetBackBuffer(&backBuffer);
    if (!name.GetLength() || !fonts || !backBuffer) return VX_OK;
    VXString line(u"(");
    line += title;
    line += u")";
    int32_t x = 0, y = 0, left = 0, top = 0;
    GetMapPosition(&x, &y);
    zone_->GetViewOrigin(&left, &top);
    const int32_t nameWidth = fonts->GetTextWidth(name.GetBuffer(), kNameFont);
    const int32_t titleWidth = fonts->GetTextWidth(line.GetBuffer(), kNameFont);
    const int32_t height = fonts->GetHeight(kNameFont);
    // The title line sits where a name alone would; the name goes one line above it.
    const int64_t centre = int64_t(x) + frameDrawOffset_[0] - left;
    // With y 300, an offset of -60, view top 100 and a height of 12, the title is drawn at 128 and
    // the name at 116.
    const int64_t titleTop = int64_t(y) + frameDrawOffset_[1] - top - height;
    const int64_t nameTop = titleTop - height;
    const int64_t nameLeft = centre - nameWidth / 2, titleLeft = centre - titleWidth / 2;
    // Half the 32-bit range leaves room for the shadow's extra pixel and for adding widths and the
    // view origin after the values are narrowed.
    for (int64_t v : {nameLeft, titleLeft, nameTop, titleTop})
        if (v < INT32_MIN / 2 || v > INT32_MAX / 2) return VX_OK;
    uint32_t colour = 0xFFFFFF;
    GetNameColour(&colour);
    auto shadowed = [&](int64_t sx, int64_t sy, const VXString& text, uint32_t c) {
        // The black copy goes first, one pixel right and down, so the coloured text covers all but
        // its edge.
        fonts->Draw(backBuffer, int32_t(sx) + 1, int32_t(sy) + 1, text.GetBuffer(), kNameFont, 0x000000, 0);
        fonts->Draw(backBuffer, int32_t(sx), int32_t(sy), text.GetBuffer(), kNameFont, c, 0);
    };
    shadowed(nameLeft, nameTop, name, colour);
    shadowed(titleLeft, titleTop, line, kTitleColour);
    // Adding the view origin turns screen positions back into map positions. The rectangle spans
    // the wider of the two lines and the height of both.
    nameRect_[0] = int32_t(std::min(nameLeft, titleLeft) + left);
    nameRect_[1] = int32_t(nameTop + top);
    nameRect_[2] = int32_t(std::max(nameLeft + nameWidth, titleLeft + titleWidth) + left);
    nameRect_[3] = int32_t(titleTop + height + top);
    nameRectValid_ = true;
    return VX_OK;
}

void VXActor::SetMapRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mapRect_[0] = left;
    mapRect_[1] = top;
    mapRect_[2] = right;
    mapRect_[3] = bottom;
}

void VXActor::GetMapRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const {
    if (left) *left = mapRect_[0];
    if (top) *top = mapRect_[1];
    if (right) *right = mapRect_[2];
    if (bottom) *bottom = mapRect_[3];
}

void VXActor::ResetActivities() {
    for (VXActivity& a : activities_) a = VXActivity{};
}

// Chosen by the posture at the moment of the call, so Attack and Gather must take it while the
// posture is still the one they act for.
VXActivity& VXActor::CurrentActivity() { return activities_[ActivityIndex(words_[VXInfo::kPosture])]; }

// Tells whether the activity may act on this tick. A requested start resets the activities, marks
// this one running and returns false, so the work begins on the next tick; with neither start nor
// running set, nothing happens.
bool VXActor::Begin(uint32_t posture) {
    VXActivity& activity = activities_[ActivityIndex(posture)];
    if (activity.start) {
        ResetActivities();
        activities_[ActivityIndex(posture)].start = 0;
        activities_[ActivityIndex(posture)].running = 1;
        return false;
    }
    return activity.running != 0;
}

VXResult VXActor::OnTick() {
    switch (words_[VXInfo::kPosture]) {
    case VX_POSTURE_ATTACKING:
        AttackTick();
        break;
    case VX_POSTURE_DEAD:
        // Inactive first, then the die action, which SetAction still lets through. This repeats on
        // each tick while the actor is dead.
        SetActive(0);
        SetAction(VX_ACTION_DIE);
        ClearPendingActions();
        break;
    case VX_POSTURE_GATHERING:
        GatherTick();
        break;
    default:
        break;
    }
    return VX_OK;
}

void VXActor::AttackTick() {
    if (!Begin(VX_POSTURE_ATTACKING)) return;
    VXSimulationObject* object = FindObject(words_[VXInfo::kTarget]);
    auto* target = dynamic_cast<VXPerformer*>(object);
    // Covers no target, a target that has gone and an object that is no performer. If the path
    // cannot be stopped yet, the posture stays and the next tick tries again.
    if (!target) {
        if (StopPath() == VX_OK) SetPosture(VX_POSTURE_NORMAL);
        return;
    }
    if (LifeOf(target) < 1) {
        // The target's life may have run out without its posture showing it yet, so it is set here
        // before the attack ends.
        target->SetPosture(VX_POSTURE_DEAD);
        SetPosture(VX_POSTURE_NORMAL);
        return;
    }
    uint32_t skill = 0;
    ReadProperty(kChosenSkillProperty, &skill);
    // With any other chosen skill nothing is struck here, and the attacking posture is kept.
    if (skill != VX_SKILL_PHYSICAL_ATTACK) return;
    const VXResult checked = VXGetSkillUseHost().UseSkillOnTarget(this, target, VX_SKILL_PHYSICAL_ATTACK);
    // Too far is not a refusal: Attack answers it by walking toward the target. Any other failure
    // ends the attack.
    if (checked != VX_OK && checked != VX_E_SKILL_TOO_FAR)
        SetPosture(VX_POSTURE_NORMAL);
    else
        Attack(target);
}

void VXActor::GatherTick() {
    if (!Begin(VX_POSTURE_GATHERING)) return;
    auto* target = dynamic_cast<VXPerformer*>(FindObject(words_[VXInfo::kTarget]));
    if (target && LifeOf(target) < 1) {
        target->SetPosture(VX_POSTURE_DEAD);
        ClearPendingActions();
        SetPosture(VX_POSTURE_NORMAL);
        return;
    }
    uint32_t skill = 0;
    ReadProperty(kChosenSkillProperty, &skill);
    if (target && skill == VX_SKILL_PHYSICAL_ATTACK) {
        const VXResult checked = VXGetSkillUseHost().UseSkillOnTarget(this, target, VX_SKILL_PHYSICAL_ATTACK);
        // A bad target for an attack may still be something to gather, so both results go on to
        // TryCollect, which makes its own checks of object, distance and state.
        if (checked == VX_OK || checked == VX_E_SKILL_BAD_TARGET) {
            TryCollect(target);
            return;
        }
    }
    // Reached when there is no target, when another skill is chosen or when the check gave any
    // other result; gathering then ends.
    SetPosture(VX_POSTURE_NORMAL);
}

// A null text refuses silently; either way the actor returns to the normal posture and so stops
// attacking or gathering.
void VXActor::Refuse(const VXChar* text) {
    if (text) VXGetScriptDataHost().ShowInfoMessage(text);
    SetPosture(VX_POSTURE_NORMAL);
}

void VXActor::TurnToward(VXSimulationObject* target, int32_t* direction) {
    int32_t x = 0, y = 0, tx = 0, ty = 0;
    GetMapPosition(&x, &y);
    target->GetMapPosition(&tx, &ty);
    *direction = DirectionTo(x, y, tx, ty);
    // Stored as it is, active or not: the queued action carries it.
    words_[VXInfo::kDirection] = uint32_t(*direction);
}

VXResult VXActor::TryCollect(VXSimulationObject* target) {
    auto* npc = dynamic_cast<VXNPC*>(target);
    if (!npc) {
        Refuse(u"You select the wrong target.");
        return VX_OK;
    }
    uint32_t distance = 0;
    DistanceTo(npc->GetId(), &distance);
    // A target at exactly kGatherDistance can still be collected.
    if (distance > kGatherDistance) {
        Refuse(u"Too far away.");
        return VX_OK;
    }
    if (PropertyOf(npc, 1006) != kStateGatherable) {
        Refuse(u"You select the wrong target.");
        return VX_OK;
    }
    // Asks for messages and for the interval check, since nothing on this path has tested the
    // interval yet.
    Gather(npc, true, true);
    return VX_OK;
}

// Attack passes false for waitInterval because it has just stamped the same activity's last
// action; a second check would find no time passed and never gather.
void VXActor::Gather(VXNPC* target, bool messages, bool waitInterval) {
    if (waitInterval) {
        uint32_t interval = 0;
        GetAttackInterval(&interval);
        const uint32_t now = platform::TickCount();
        VXActivity& activity = CurrentActivity();
        if (!IntervalPassed(now, activity.lastAction, interval)) return;
        // Stamped before the checks below, so a refused attempt uses up the interval as well.
        activity.lastAction = TickWord(now);
    }
    // Kinds 14 to 23 name the skill values 4000 to 4009; any other names none of them.
    const uint32_t kind = PropertyOf(target, kGatherKindProperty);
    // Also protects the subtraction below: kind 16 reads property 4002, while a kind under 14
    // would wrap.
    if (kind < kFirstGatherKind || kind > kLastGatherKind) {
        Refuse(messages ? u"You select the wrong target." : nullptr);
        return;
    }
    uint32_t skill = 0;
    ReadProperty(kGatherSkillProperty + (kind - kFirstGatherKind), &skill);
    // Whole tens only: level 35 gives 3 and needs a skill of 3 x 100 - 50 = 250, level 10 needs
    // 50, and a level below 10 needs none.
    const int64_t tens = int64_t(int32_t(PropertyOf(target, kLevelProperty))) / 10;
    if (tens != 0) {
        const int64_t needed = std::clamp<int64_t>(tens * 100 - 50, INT32_MIN, INT32_MAX);
        if (int32_t(skill) < needed) {
            if (messages) {
                VXString text;
                text.Format(u"You can't collect it until your skill has reached %d.", int32_t(needed));
                Refuse(text.GetBuffer());
            } else {
                Refuse(nullptr);
            }
            return;
        }
    }
    VXGetScriptDataHost().SendWorldMessage(kMessageGather, 0, 0, 0);
    VXGetSkillUseHost().StartEffectOnTarget(target, 16);
    int32_t direction = 0;
    // Comes before the action is queued, because the action takes the direction worked out here.
    TurnToward(target, &direction);
    AddPendingAction(kActionGather, direction, 1);
}

VXResult VXActor::Attack(VXSimulationObject* object) {
    // A null object or one not kept in a record is ignored, still with VX_OK.
    auto* target = dynamic_cast<VXRecordPerformer*>(object);
    if (!target) return VX_OK;
    VXScriptDataHost& host = VXGetScriptDataHost();
    const uint32_t now = platform::TickCount();
    uint32_t distance = 0, range = 0;
    DistanceTo(target->GetId(), &distance);
    ReadProperty(kAttackRangeProperty, &range);
    if (distance > range) {
        // IntervalPassed wants strictly more, so taking 1 off lets a walk start when exactly
        // kWalkIntervalMs has gone by.
        if (!IntervalPassed(now, lastWalkTick_, kWalkIntervalMs - 1)) return VX_OK;
        // Tested before the tick is stored, so an actor held by its status can walk on the first
        // tick that allows it.
        if (!IsStateAllowing(words_[VXInfo::kStatusFlags])) return VX_OK;
        lastWalkTick_ = TickWord(now);
        int32_t tx = 0, ty = 0;
        target->GetMapPosition(&tx, &ty);
        WalkTo(tx, ty, 0x0FFFFFFF, 1);
        host.SendWorldMessage(kMessageWalkToward, uint32_t(tx), uint32_t(ty), 0);
        return VX_OK;
    }
    // In range the walk stops at once, even when the strike itself must still wait for its
    // interval.
    StopPath();
    uint32_t interval = 0;
    GetAttackInterval(&interval);
    VXActivity& activity = CurrentActivity();
    if (!IntervalPassed(now, activity.lastAction, interval)) return VX_OK;
    activity.lastAction = TickWord(now);
    if (auto* npc = dynamic_cast<VXNPC*>(target); npc && PropertyOf(npc, 1006) == kStateGatherable) {
        // A thing to gather is gathered, not struck.
        Gather(npc, false, false);
        return VX_OK;
    }
    // Only another actor is taken out of running by a strike; a non-player character keeps its
    // posture.
    if (target->GetClassId() == VX_CLASS_ACTOR && target->Words()[VXInfo::kPosture] == VX_POSTURE_RUNNING)
        target->SetPosture(VX_POSTURE_NORMAL);
    int32_t direction = 0;
    TurnToward(target, &direction);
    uint32_t style = 0;
    ReadProperty(kAttackStyleProperty, &style);
    // Style 3 always gives action 8 and draws no random number. Otherwise remainders 1 and 2 give
    // action 6 and remainder 0 gives 7, about two to one.
    const int32_t action = style == 3 ? kActionStrikeStyled : host.NextRandom() % 3 != 0 ? kActionStrikeA : kActionStrikeB;
    AddPendingAction(action, direction, 1);
    // A separate draw: about one strike in three makes the target react.
    const bool reacted = host.NextRandom() % 3 == 0;
    if (reacted) {
        int32_t own = 0;
        // The reaction is played in the direction the target already faces; it does not turn
        // toward the attacker.
        target->GetDirection(&own);
        target->AddPendingAction(kActionHitReaction, own, 1);
    }
    // The first argument tells whether the target reacted, so the receiver need not draw that
    // chance itself.
    host.SendWorldMessage(kMessageStrike, reacted ? 1 : 0, 0, 0);
    return VX_OK;
}

VXNPC::VXNPC() : VXRecordPerformer(record_, kRecordWords, VXPropertyClass::Npc, kNpcEquipBase, kNpcEquipEntries) {
    StartRecord();
}

VXResult VXNPC::GetName(VXString* text) {
    if (!text)
        return VX_OK;
    // Only in state 7 does the name come from the record's text; in other states it is the
    // separately kept name_.
    if (words_[kStateWord] == kStateRecordName)
        *text = RecordName();
    else
        *text = VXString(name_);
    return VX_OK;
}

// Unlike an actor, a non-player character takes any action even while inactive; the same goes for
// its direction below.
VXResult VXNPC::SetAction(int32_t action) {
    words_[VXInfo::kAction] = uint32_t(action);
    return VX_OK;
}

VXResult VXNPC::SetDirection(int32_t direction) {
    words_[VXInfo::kDirection] = uint32_t(direction);
    return VX_OK;
}
