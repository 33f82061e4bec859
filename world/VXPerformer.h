// Performers: world objects that move and are animated. This holds what the player's actor and
// the non-player characters share of their data; motion, drawing and combat build on it.
#pragma once

#include "world/VXSimulationObject.h"

#include <cstdint>

// Words of the information record that the world itself reads or writes.
namespace VXInfo {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kCategory = 1;
inline constexpr uint32_t kName = 2;        // 16 words: 32 UTF-16 units
inline constexpr uint32_t kNameWords = 16;
inline constexpr uint32_t kPosture = 53;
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
} // namespace VXInfo

inline constexpr uint32_t VX_ACTION_DIE = 13;

class VXPerformer : public VXSimulationObject {
public:
    static constexpr uint32_t kNameChars = 32;

    uint32_t GetClassId() const override { return VX_CLASS_PERFORMER; }
    VXResult SetName(const VXChar* text) override;
    VXResult GetName(VXString* text) override;

    virtual VXResult SetAppearance(uint32_t value);
    virtual VXResult SetCategory(uint32_t) { return VX_OK; }
    virtual VXResult SetAction(int32_t) { return VX_OK; }
    virtual VXResult SetPosture(uint32_t) { return VX_OK; }
    virtual VXResult SetDirection(int32_t) { return VX_OK; }
    virtual VXResult SetSpeed(uint32_t) { return VX_OK; }
    virtual VXResult GetAction(int32_t*) { return VX_OK; }
    virtual VXResult GetPosture(uint32_t*) { return VX_OK; }
    virtual VXResult GetDirection(int32_t*) { return VX_OK; }
    virtual VXResult GetSpeed(uint32_t*) { return VX_OK; }
    // The class's information record: its words and their count (null and 0 for a bare performer).
    virtual VXResult GetInfoRecord(uint32_t** words, uint32_t* count);

    // The effect attached to the performer (0 when none); removal reads it, never the record.
    uint32_t GetAttachedEffectId() const { return attachedEffectId_; }
    void SetAttachedEffectId(uint32_t id) { attachedEffectId_ = id; }
    uint32_t GetAppearance() const { return appearance_; }
    // The name set with SetName (the performer's own, not the record's).
    const VXChar* GetOwnName() const { return name_; }

protected:
    void MirrorId() override;

    uint32_t appearance_ = 0;
    VXChar name_[kNameChars] = {};
    uint32_t attachedEffectId_ = 0;
};

// The record of a performer class, stored inline: zeroed at construction, with the word
// conventions the actor and the non-player character share.
template <uint32_t Words> class VXInfoRecord {
public:
    static constexpr uint32_t kWords = Words;
    uint32_t words[Words] = {};
};
