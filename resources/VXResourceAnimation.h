// Per-file manager of an Sca animation (".s01", ".s15"): loads the file and builds direct
// tables of its channels, frames and sound units for the lookups of playback, the user
// interface and the world.
#pragma once

#include "resources/VXResourceObjectManager.h"
#include "resources/VXScaRecords.h"

#include <cstdint>
#include <vector>

class VXResourceAnimation : public VXLocalResourceObjectManager {
public:
    static constexpr uint32_t kClassId = VX_RES_ANIMATION;

    VXResourceAnimation() = default;
    ~VXResourceAnimation() override;
    VXResult Init() override;
    uint32_t GetClassId() const override { return kClassId; }
    // An empty animation in memory: one animation channel with its header, one sound channel
    // with its sound info.
    virtual VXResult CreateNew();

    // VX_E_FILE when the file cannot be opened or is refused (as Load).
    VXResult OpenFile(const VXChar* path);
    // Reads every record of the file and builds the tables; closes the file. A file that
    // yields no root loads as an animation without channels. VX_E_FILE, with nothing loaded,
    // when a record is stored shorter than its class.
    VXResult Load(VXFile* file);
    // Deletes what was loaded and forgets the file id.
    void Release();

    // Why the last load kept less than the file holds, in words for a person; "" when the
    // file was read to its end.
    const char* LoadProblem() const;

    uint32_t GetRootId() const { return rootId_; }
    uint32_t GetFileId() const { return fileId_; }
    uint32_t GetChannelCount() const { return static_cast<uint32_t>(headers_.size()); }
    uint32_t GetSoundChannelCount() const { return static_cast<uint32_t>(soundInfos_.size()); }

    // Lookups through the tables.
    uint32_t GetChannelFrameCount(uint32_t channel) const;
    uint32_t GetChannelDuration(uint32_t channel) const;
    // Outputs untouched when the channel is out of range or has no header.
    void GetChannelExtent(uint32_t* a, uint32_t* b, uint32_t channel) const;
    VXScaHeader* GetHeader(uint32_t channel) const;
    VXScaFrame* GetFrame(uint32_t frame, uint32_t channel) const;
    // Counts the sound info's children again (and keeps the count in it).
    uint32_t GetSoundUnitCount(uint32_t channel) const;
    // VX_E_DATA for a bad channel, VX_E_RANGE for a unit past those found at load.
    VXResult GetSoundUnit(uint32_t unit, uint32_t* soundId, uint32_t* delay, uint32_t channel) const;
    VXSoundUnit* GetSoundUnitObject(uint32_t unit, uint32_t channel) const;

    // Lookups through the tree, by way of the registry.
    VXAniChannel* FindAniChannel(uint32_t i) const;
    VXSoundChannel* FindSoundChannel(uint32_t i) const;
    uint32_t CountAniChannels() const;
    uint32_t CountSoundChannels() const;
    uint32_t CountChannelFrames(uint32_t channel) const;
    VXScaFrame* FindFrame(uint32_t frame, uint32_t channel) const;

private:
    VXAniType* FindKindNode(uint32_t kind) const;
    void BuildTables();
    void ClearTables();

    uint32_t rootId_ = 0;
    uint32_t fileId_ = 0;
    std::vector<VXScaHeader*> headers_;
    std::vector<VXSoundInfo*> soundInfos_;
    // Per channel: the frames found under its header, at most its frame count of them.
    std::vector<std::vector<VXScaFrame*>> frames_;
    std::vector<std::vector<VXSoundUnit*>> units_;
};

// Names a picture file that is there but gave nothing to draw, or less than it holds (once, as
// VXSayUnusableFile does). animation: what the load gave (LoadProblem and what is left), or
// null when the file did not open or load at all. A missing file is not named: pages and
// effects may ask for pictures an installation need not have.
void VXSayDamagedPicture(const VXChar* path, const VXResourceAnimation* animation);
