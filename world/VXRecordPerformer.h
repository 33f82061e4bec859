// What the actor and the non-player character share: an inline information record and the
// accessors that read and write its words. The classes differ in the record's size, in the
// property table and in when action and direction may change.
#pragma once

#include "world/VXPerformer.h"
#include "world/VXPropertyTable.h"

#include <cstdint>

class VXRecordPerformer : public VXPerformer {
public:
    VXResult GetFieldOffset(uint32_t propertyId, uint32_t** location, uint32_t* wordsLeft) override;
    VXResult SetMapPosition(int32_t x, int32_t y) override;
    VXResult GetMapPosition(int32_t* x, int32_t* y) override;
    VXResult SetDrawPosition(int32_t x, int32_t y) override;
    VXResult SetActive(uint32_t v) override;
    VXResult SetVisible(uint32_t v) override;
    VXResult IsActive(uint32_t* v) override;
    VXResult IsVisible(uint32_t* v) override;
    VXResult SetCategory(uint32_t v) override;
    VXResult SetPosture(uint32_t v) override;
    VXResult SetSpeed(uint32_t v) override;
    VXResult GetAction(int32_t* a) override;
    VXResult GetPosture(uint32_t* v) override;
    VXResult GetDirection(int32_t* d) override;
    VXResult GetSpeed(uint32_t* v) override;
    VXResult GetInfoRecord(uint32_t** words, uint32_t* count) override;

    // The value of equipment entry i (the first of its four words); 0 past the class's entries.
    VXResult GetEquipSlot(uint32_t index, uint32_t* value) override;

    uint32_t* Words() { return words_; }
    const uint32_t* Words() const { return words_; }
    uint32_t WordCount() const { return count_; }
    // The record's name (words 2 to 17), cut at its terminator or at the 32nd unit.
    VXString RecordName() const;

protected:
    // words is the derived class's own array, not yet built when this runs: the derived
    // constructor calls StartRecord once its record exists.
    VXRecordPerformer(uint32_t* words, uint32_t count, VXPropertyClass cls, uint32_t equipBase, uint32_t equipEntries);
    void StartRecord();

    uint32_t* words_;
    uint32_t count_;
    VXPropertyClass class_;
    uint32_t equipBase_;
    uint32_t equipEntries_;
};

// What one activity (attacking, gathering, ...) keeps between ticks.
struct VXActivity {
    uint32_t start = 1;   // the next tick is its first
    uint32_t running = 0;
    uint32_t lastAction = 0; // tick of the last strike or gathering; 0 for none yet
};

inline constexpr uint32_t VX_POSTURE_NORMAL = 1;
inline constexpr uint32_t VX_POSTURE_GATHERING = 5;

class VXNPC;

// A player's character: the local player's own and every other player in the zone.
class VXActor : public VXRecordPerformer {
public:
    // 1,620 named words and two more that the server sends and gets back.
    static constexpr uint32_t kRecordWords = 1622;
    static constexpr uint32_t kActivities = 5; // one per posture 1 to 5
    // Gathering and attacking reach this far beyond both reaches, in cells.
    static constexpr uint32_t kGatherDistance = 8;
    // A walk toward an attack's target is planned at most this often.
    static constexpr uint32_t kWalkIntervalMs = 401;

    VXActor();
    uint32_t GetClassId() const override { return VX_CLASS_ACTOR; }
    VXResult GetName(VXString* text) override;
    // Taken only while active (a death's action 13 always), and only when it differs.
    VXResult SetAction(int32_t action) override;
    // Turns only while active and when the direction differs.
    VXResult SetDirection(int32_t direction) override;
    // The local player's activity by posture: attacking, dying, gathering.
    VXResult OnTick() override;
    // The local player's own actor with a title draws its name above "(" + title + ")" in white.
    VXResult DrawName() override;
    // The title (property 1084), cut at its terminator or at the 32nd unit.
    VXString Title() const;

    // The loaded map rectangle in pixels, kept for the state report.
    void SetMapRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void GetMapRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    // Every activity back to its first tick.
    void ResetActivities();
    const VXActivity& GetActivity(uint32_t posture) const { return activities_[ActivityIndex(posture)]; }
    // Gathers a non-player character within reach; refusals go to the information line and
    // end the activity (posture 1).
    VXResult TryCollect(VXSimulationObject* target);
    // Strikes an actor or a non-player character within the attack range, else walks toward it.
    VXResult Attack(VXSimulationObject* target);

private:
    static uint32_t ActivityIndex(uint32_t posture) {
        return posture >= 1 && posture <= kActivities ? posture - 1 : 0;
    }
    VXActivity& CurrentActivity();
    // The first tick of an activity only starts it; true when the activity is running.
    bool Begin(uint32_t posture);
    void AttackTick();
    void GatherTick();
    // The gathering itself (step 3 of TryCollect), without the interval when Attack has kept it.
    void Gather(VXNPC* target, bool messages, bool waitInterval);
    void TurnToward(VXSimulationObject* target, int32_t* direction);
    void Refuse(const VXChar* text);

    uint32_t record_[kRecordWords] = {};
    VXActivity activities_[kActivities];
    uint32_t lastWalkTick_ = 0;
    int32_t mapRect_[4] = {};
};

// Monsters, traders and things to gather.
class VXNPC : public VXRecordPerformer {
public:
    // Properties name words 0-526; the wide record of 0x4001d writes up to word 556.
    static constexpr uint32_t kRecordWords = 557;

    VXNPC();
    uint32_t GetClassId() const override { return VX_CLASS_NPC; }
    // The performer's own name, or the record's when the state is 7.
    VXResult GetName(VXString* text) override;
    // A non-player character acts and turns whenever asked, active or not.
    VXResult SetAction(int32_t action) override;
    VXResult SetDirection(int32_t direction) override;

private:
    uint32_t record_[kRecordWords] = {};
};
