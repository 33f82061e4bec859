// Records of an Sca animation file: the kind nodes, animation channels with their header and
// frames, sound channels with their sound info and sound units.
#pragma once

#include "resources/VXResourceObject.h"

#include <cstdint>
#include <vector>

// Kind node: 1 heads the animation channels, 2 the sound channels.
class VXAniType : public VXResourceRecord<VX_RES_ANI_TYPE, 52> {
public:
    static constexpr uint32_t kAnimation = 1;
    static constexpr uint32_t kSound = 2;
    uint32_t GetKind() const { return GetPayloadWord(0); }
    void SetKind(uint32_t kind) { SetPayloadWord(0, kind); }
};

class VXAniChannel : public VXResourceRecord<VX_RES_ANI_CHANNEL, 52> {};

class VXScaHeader : public VXResourceRecord<VX_RES_SCA_HEADER, 72> {
public:
    uint32_t GetDuration() const { return GetPayloadWord(2); }
    void SetDuration(uint32_t ms) { SetPayloadWord(2, ms); }
    uint32_t GetFrameCount() const { return GetPayloadWord(3); }
    void SetFrameCount(uint32_t count) { SetPayloadWord(3, count); }
    void GetExtent(uint32_t* a, uint32_t* b) const {
        *a = GetPayloadWord(4);
        *b = GetPayloadWord(5);
    }
    void SetExtent(uint32_t a, uint32_t b) {
        SetPayloadWord(4, a);
        SetPayloadWord(5, b);
    }
};

// One frame: an encoded picture (for the surface loader), its duration and anchor, and a
// second buffer that playback does not use.
class VXScaFrame : public VXResourceRecord<VX_RES_SCA_FRAME, 64> {
public:
    uint32_t GetImageSize() const { return GetPayloadWord(0); }
    const uint8_t* GetImageData() const { return image_.empty() ? nullptr : image_.data(); }
    void SetImage(const uint8_t* data, uint32_t size);
    uint32_t GetDuration() const { return GetPayloadWord(1); }
    void SetDuration(uint32_t ms) { SetPayloadWord(1, ms); }
    // The anchor is stored as x in the high half and y in the low half; both are signed, so
    // a frame may hang left of or above its position.
    uint32_t GetAnchor() const { return GetPayloadWord(2); }
    int16_t GetAnchorX() const { return static_cast<int16_t>(GetAnchor() >> 16); }
    int16_t GetAnchorY() const { return static_cast<int16_t>(GetAnchor() & 0xFFFF); }
    void SetAnchor(int16_t x, int16_t y) { SetPayloadWord(2, uint32_t(uint16_t(x)) << 16 | uint16_t(y)); }
    uint32_t GetSecondSize() const { return GetPayloadWord(3); }
    const uint8_t* GetSecondData() const { return second_.empty() ? nullptr : second_.data(); }
    void SetSecond(const uint8_t* data, uint32_t size);

protected:
    VXResult LoadTrailing(VXResourceReader& reader) override;
    VXResult SaveTrailing(VXFile* file) const override;
    void FreeTrailing() override;

private:
    std::vector<uint8_t> image_;
    std::vector<uint8_t> second_;
};

class VXSoundChannel : public VXResourceRecord<VX_RES_SOUND_CHANNEL, 52> {};

class VXSoundInfo : public VXResourceRecord<VX_RES_SOUND_INFO, 52> {
public:
    // Counts the children again and keeps the count.
    uint32_t GetUnitCount();
    uint32_t GetStoredUnitCount() const { return GetPayloadWord(0); }
};

class VXSoundUnit : public VXResourceRecord<VX_RES_SOUND_UNIT, 56> {
public:
    // Number of the ".s03" sound file.
    uint32_t GetSoundId() const { return GetPayloadWord(0); }
    void SetSoundId(uint32_t id) { SetPayloadWord(0, id); }
    uint32_t GetDelay() const { return GetPayloadWord(1); }
    void SetDelay(uint32_t ms) { SetPayloadWord(1, ms); }
};
