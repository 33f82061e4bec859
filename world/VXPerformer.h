// Performers: world objects that move and are animated (the player's actor, other players and
// non-player characters). This holds what they share: a path of cells to walk, a queue of
// timed actions, free walking by direction, the idle actions, ten animation channels and
// their drawing (sounds, highlight, tint, colour effects, the blend behind scenery), hit tests,
// the name, and the slots through which their life and timed effects are handled.
#pragma once

#include "core/VXPointerArray.h"
#include "world/VXSimulationObject.h"

#include <cstdint>
#include <memory>

class VXSimulationAnimation;
class VXSimulationAnimationResourceManager;

// Words of the information record that the world itself reads or writes.
namespace VXInfo {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kCategory = 1;
inline constexpr uint32_t kName = 2;        // 16 words: 32 UTF-16 units
inline constexpr uint32_t kNameWords = 16;
inline constexpr uint32_t kState = 36;      // property 1006: 7 does not block paths
inline constexpr uint32_t kVariantA = 37;   // properties 1041, 1036, 1008: the composite variant
inline constexpr uint32_t kVariantB = 46;
inline constexpr uint32_t kVariantC = 50;
inline constexpr uint32_t kReach = 51;      // property 1063, in cells
inline constexpr uint32_t kPosture = 53;
inline constexpr uint32_t kStatusFlags = 54;
inline constexpr uint32_t kTarget = 55;
inline constexpr uint32_t kVisible = 56;
inline constexpr uint32_t kActive = 57;
inline constexpr uint32_t kSpeed = 62;
inline constexpr uint32_t kPositionBlock = 63; // 63-69
inline constexpr uint32_t kMapX = 64;
inline constexpr uint32_t kMapY = 65;
inline constexpr uint32_t kDrawX = 66;
inline constexpr uint32_t kDrawY = 67;
inline constexpr uint32_t kDirection = 68;
inline constexpr uint32_t kAction = 69;
inline constexpr uint32_t kAttachedAnimation = 153; // property 3050: what AddWorldObject starts
inline constexpr uint32_t kAttackInterval = 158;    // property 3015
inline constexpr uint32_t kAllyFlags = 184;         // property 2020
} // namespace VXInfo

inline constexpr uint32_t VX_ACTION_STAND = 0;
inline constexpr uint32_t VX_ACTION_WALK = 2;
inline constexpr uint32_t VX_ACTION_ATTACK_STAND = 3;
inline constexpr uint32_t VX_ACTION_DIE = 13;
inline constexpr uint32_t VX_ACTION_RUN_STAND = 14;
inline constexpr uint32_t VX_ACTION_RUN = 15;

inline constexpr uint32_t VX_POSTURE_ATTACKING = 2;
inline constexpr uint32_t VX_POSTURE_DEAD = 3;
inline constexpr uint32_t VX_POSTURE_RUNNING = 4;

// One entry of the action queue.
struct VXPendingAction {
    int32_t action;
    int32_t direction;
    uint32_t repeat; // cycles of the frame channel to play
};

// One frame of a channel as the performer draws it.
struct VXFrameDraw {
    VXSurfaceHolder* frame = nullptr;
    VXSurfaceHolder* mask = nullptr;
    int32_t offsetX = 0; // the frame's anchor: its top-left lies at position - anchor
    int32_t offsetY = 0;
    bool tint = false;
    bool covered = false;
    uint32_t effectMode = 0; // 1, 2 or 3: a colour effect; 0 none
    uint32_t effectValue1 = 0;
    uint32_t effectValue2 = 0;
    uint32_t soundCount = 0;
    const uint32_t* sounds = nullptr;
    uint32_t opacity = 255;
};

class VXPerformer : public VXSimulationObject {
public:
    static constexpr uint32_t kChannels = 10;
    // The font the names are drawn in.
    static constexpr int32_t kNameFont = 0;
    // Frame sounds play at a quarter of unity.
    static constexpr uint32_t kFrameSoundVolume = 4096;
    static constexpr uint32_t kNameChars = 32;
    static constexpr uint32_t kQueueLimit = 10;
    // Elapsed time a step may use: a long stall does not move a performer further.
    static constexpr uint32_t kMaxStepMs = 250;
    static constexpr uint32_t kFractionBits = 13;

    VXPerformer();
    ~VXPerformer() override;

    // Both step ticks start now, so the first step moves nothing.
    VXResult Init() override;
    uint32_t GetClassId() const override { return VX_CLASS_PERFORMER; }
    VXResult SetName(const VXChar* text) override;
    VXResult GetName(VXString* text) override;
    VXResult Step() override;
    // Draws the performer on its zone's back buffer, then runs its queued actions and draws its name.
    VXResult Update() override;
    // hit = 1 for a point (map pixels) on the name or on an opaque pixel of the current frame.
    VXResult HitTest(int32_t x, int32_t y, uint32_t* hit) override;

    virtual VXResult SetAppearance(uint32_t value);
    virtual VXResult SetCategory(uint32_t) { return VX_OK; }
    virtual VXResult SetAction(int32_t) { return VX_OK; }
    virtual VXResult SetPosture(uint32_t) { return VX_OK; }
    virtual VXResult SetDirection(int32_t) { return VX_OK; }
    virtual VXResult SetSpeed(uint32_t) { return VX_OK; }
    virtual VXResult SetAnimationManager(VXSimulationAnimationResourceManager* manager);
    virtual VXResult DrawFrame(const VXFrameDraw& draw);
    // The getters below read the class's record by property (base animation 1004, animation
    // 1042, the extra value 1039, reach 1063, composite 1035, the three values 1012-1014, name
    // colour 1003); a class without the property leaves the output alone.
    virtual VXResult GetBaseAnimationId(uint32_t* id);
    virtual VXResult GetAnimationId(uint32_t* id);
    virtual VXResult GetExtraValue(uint32_t* value);
    virtual VXResult SetExtraValue(uint32_t value);
    virtual VXResult GetAction(int32_t*) { return VX_OK; }
    virtual VXResult GetPosture(uint32_t*) { return VX_OK; }
    virtual VXResult GetDirection(int32_t*) { return VX_OK; }
    virtual VXResult GetSpeed(uint32_t*) { return VX_OK; }
    virtual VXResult GetAttackInterval(uint32_t* ms);
    virtual VXResult GetReach(uint32_t* cells);
    virtual VXResult GetCompositeId(uint32_t* id);
    // The value in an equipment slot, which a composite part adds to its animation base.
    virtual VXResult GetEquipSlot(uint32_t, uint32_t*) { return VX_OK; }
    virtual VXResult GetTriple(uint32_t* a, uint32_t* b, uint32_t* c);
    virtual VXResult GetNameColour(uint32_t* colour);
    virtual VXResult SetNameColour(uint32_t colour);

    // Binds the animations of the current identifier, action and direction to the channels;
    // nothing when none of the three changed. VX_E_NOT_FOUND when an animation is missing.
    virtual VXResult RefreshAnimation();
    // Walks one step's worth in the current direction when the action is walk or run.
    virtual VXResult Move();
    virtual VXResult AddPathPoint(int32_t cellX, int32_t cellY, int32_t direction);
    // VX_E_DATA when the performer stands on a blocked cell and may not stop (the path stays).
    virtual VXResult StopPath();
    // Plans a walk to the map pixel (x, y). limit bounds the search (0xFFFFFFFF none); with
    // retry the target is drawn one cell nearer after each failed search. VX_E_STEP_TIMEOUT
    // when retries ran past 50 ms, VX_E_STEP_PENDING when they came next to the performer
    // without a path, the zone's error when a single search failed.
    virtual VXResult WalkTo(int32_t x, int32_t y, uint32_t limit, uint32_t retry);
    // The nearest of the zone's players (list 0) or non-player characters (list 1), by the
    // Manhattan distance in pixels. VX_E_NOT_FOUND for another list or an empty one.
    virtual VXResult FindNearest(uint32_t list, uint32_t* id, int32_t* x, int32_t* y, uint32_t* distance);
    // The name in the name font above the frame, in black one pixel down and right and then
    // in the name colour; the rectangle it covers is kept for hit tests.
    virtual VXResult DrawName();
    // The class's information record: its words and their count (null and 0 for a bare performer).
    virtual VXResult GetInfoRecord(uint32_t** words, uint32_t* count);
    virtual VXResult GetIdleAction(int32_t* action);

    // Life and timed effects over the record's words (world/VXPerformerLife.cpp); each gives
    // VX_E_NOTHING for a performer without a record that holds them.
    virtual VXResult Die(uint32_t value);
    virtual VXResult Regenerate();
    virtual VXResult TakeDamage(uint32_t attackerId, int32_t damage, uint32_t kind, uint32_t flag, uint32_t secondKind);
    virtual VXResult CheckLife();
    virtual VXResult RemoveEffectsOfType(uint32_t type, uint32_t bank);
    virtual VXResult RemoveTimedEffect(int32_t slot, uint32_t bank, uint32_t extra);
    virtual VXResult ComputeNextExpiry();
    virtual VXResult ComputeStatusFlags();
    virtual VXResult RecheckEffects();
    virtual VXResult ExpireEffects();
    virtual VXResult StartTimedEffect(uint32_t skill, uint32_t level, uint32_t* packed, uint32_t* end, uint32_t* repeat);
    // The next repeat tick of each timed-effect slot: bank 1 in 0-5, bank 2 in 6-11.
    uint32_t* GetRepeatTicks() { return effectTimers_; }

    // Appends to the action queue; ignored when it is full.
    VXResult AddPendingAction(int32_t action, int32_t direction, uint32_t repeat);
    void ClearPendingActions();
    uint32_t GetPendingActionCount() const { return queueCount_; }
    uint32_t GetPendingActionCursor() const { return queueCursor_; }
    const VXPendingAction& GetPendingAction(uint32_t i) const { return queue_[i < kQueueLimit ? i : 0]; }

    // missing = 1 when there is no record or none of the bits is set in word 184.
    VXResult TestFlagMissing(uint32_t bits, uint32_t* missing);
    // Cells between this performer and the object beyond both reaches; 0 when they touch.
    VXResult DistanceTo(uint32_t id, uint32_t* distance);
    // The variant of a composite animation for an actor (0 below 80000 or for another class).
    uint64_t AnimationKey(uint32_t animationId);

    uint32_t GetPathLength() const { return pathX_.GetCount(); }
    // Point i of the path in absolute cells.
    void GetPathPoint(uint32_t i, int32_t* cellX, int32_t* cellY, int32_t* direction) const;
    void SetKeyWalking(bool on) { keyWalking_ = on; }
    bool IsKeyWalking() const { return keyWalking_; }
    uint32_t GetPreviousTick() const { return prevTick_; }
    uint32_t GetThisTick() const { return thisTick_; }
    // The step's elapsed time, held at kMaxStepMs.
    uint32_t GetElapsed() const;
    VXSimulationAnimation* GetChannel(uint32_t i) const { return i < kChannels ? channels_[i] : nullptr; }
    uint32_t GetFrameChannelIndex() const { return frameChannel_; }
    bool IsComposite() const { return composite_; }
    // The name's rectangle in map pixels; false when no name was drawn.
    bool GetNameRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    // Movement remainders (1/8192 pixel), kept between steps.
    void ClearMovementRemainders() { spare_[0] = spare_[1] = 0; }

    // The effect attached to the performer (0 when none); removal reads it, never the record.
    uint32_t GetAttachedEffectId() const { return attachedEffectId_; }
    void SetAttachedEffectId(uint32_t id) { attachedEffectId_ = id; }
    uint32_t GetAppearance() const { return appearance_; }
    // The name set with SetName (the performer's own, not the record's).
    const VXChar* GetOwnName() const { return name_; }
    // The block whose first word holds the shield points; the rest serves the skill-use code.
    uint32_t* GetSkillBlock() { return skillBlock_; }

protected:
    void MirrorId() override;
    // A word of the information record; 0 without a record or past its end.
    uint32_t InfoWord(uint32_t index);
    // A word by property identifier into *value; false when the class has no such property.
    bool ReadProperty(uint32_t propertyId, uint32_t* value);
    bool WriteProperty(uint32_t propertyId, uint32_t value);
    // Action 14 in posture 4 (running), else 0: what a performer does on arriving.
    int32_t ArrivalAction();
    bool IsBlockedAt(int32_t x, int32_t y, int32_t exceptX, int32_t exceptY);
    void FollowPath();
    void ApplyQueuedAction();
    void AdvanceQueue();
    void UnbindFrom(uint32_t first);
    VXResult BindPlain(uint32_t id, int32_t action, int32_t direction);
    VXResult BindComposite(uint32_t id, int32_t action, int32_t direction);
    void DrawGameGrid(VXSurfaceHolder* backBuffer);
    void PlayFrameSounds(const VXFrameDraw& draw);
    // The blend of the frame's mask with the map's coverings under it into alpha.
    bool BuildCoveredAlpha(const VXFrameDraw& draw, const VXRect& source, VXSurfaceHolder* alpha);

    uint32_t appearance_ = 0;
    uint32_t prevTick_ = 0;
    uint32_t thisTick_ = 0;
    VXPointerArray pathX_, pathY_, pathDir_;
    // The animation identifier, action and direction last applied (-1: none yet), and what
    // applying them gave.
    int64_t appliedId_ = -1;
    VXResult appliedResult_ = VX_OK;
    int32_t appliedAction_ = -1;
    int32_t appliedDirection_ = -1;
    uint32_t effectTimers_[12] = {};
    uint32_t lastRegenerationTick_ = 0;
    VXChar name_[kNameChars] = {};
    bool composite_ = false;
    uint32_t frameChannel_ = 0;
    // The ten channels in one block: every frame looks at each, for 200 performers.
    std::unique_ptr<VXSimulationAnimation[]> channelStore_;
    VXSimulationAnimation* channels_[kChannels] = {};
    uint32_t boundMask_ = 0; // bit i: channel i is bound (kept by RefreshAnimation)
    VXSimulationAnimationResourceManager* animations_ = nullptr;
    uint32_t attachedEffectId_ = 0;
    uint32_t queueCount_ = 0;
    uint32_t queueCursor_ = 0;
    VXPendingAction queue_[kQueueLimit] = {};
    // Cycles of the frame channel played since the entry began.
    uint32_t entryPlayed_ = 0;
    uint32_t seenPlayed_ = 0;
    bool nameRectValid_ = false;
    int32_t nameRect_[4] = {};
    bool keyWalking_ = false;
    uint32_t skillBlock_[16] = {};
};

// The record of a performer class, stored inline: zeroed at construction, with the word
// conventions the actor and the non-player character share.
template <uint32_t Words> class VXInfoRecord {
public:
    static constexpr uint32_t kWords = Words;
    uint32_t words[Words] = {};
};
