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

    uint32_t* Words() { return words_; }
    const uint32_t* Words() const { return words_; }
    uint32_t WordCount() const { return count_; }
    // The record's name (words 2 to 17), cut at its terminator or at the 32nd unit.
    VXString RecordName() const;

protected:
    // words is the derived class's own array, not yet built when this runs: the derived
    // constructor calls StartRecord once its record exists.
    VXRecordPerformer(uint32_t* words, uint32_t count, VXPropertyClass cls);
    void StartRecord();

    uint32_t* words_;
    uint32_t count_;
    VXPropertyClass class_;
};

// A player's character: the local player's own and every other player in the zone.
class VXActor : public VXRecordPerformer {
public:
    // 1,620 named words and two more that the server sends and gets back.
    static constexpr uint32_t kRecordWords = 1622;

    VXActor();
    uint32_t GetClassId() const override { return VX_CLASS_ACTOR; }
    VXResult GetName(VXString* text) override;
    // Taken only while active (a death's action 13 always), and only when it differs.
    VXResult SetAction(int32_t action) override;
    // Turns only while active and when the direction differs.
    VXResult SetDirection(int32_t direction) override;

private:
    uint32_t record_[kRecordWords] = {};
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
