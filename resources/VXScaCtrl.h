// Playback of the first channel of an Sca animation on a target surface by wall-clock time,
// looped a set number of times, with the animation's sound cues started at load.
#pragma once

#include "core/VXResult.h"

#include <cstdint>
#include <vector>

class VXResourceAnimation;
class VXSurfaceHolder;

// The decoded picture and alpha mask of one animation frame, kept by the source that gave them.
struct VXFrameSurfaces {
    VXSurfaceHolder* picture = nullptr;
    VXSurfaceHolder* mask = nullptr;
};

// Where the playback controls get their animations and frame surfaces (the effect resource
// manager of the world implements it).
class VXAnimationSource {
public:
    virtual ~VXAnimationSource() = default;
    // A cached or newly loaded animation; a negative variant names the file without a variant.
    virtual VXResult GetAnimation(uint32_t id, VXResourceAnimation** animation, int32_t variant) = 0;
    // A new holder whose surface is made from an image in memory; null on failure.
    virtual VXSurfaceHolder* CreateSurfaceHolderFromMemory(const void* data, uint32_t size, uint32_t flags) = 0;
    // Frame `frame` of channel 0 of animation (id, variant), decoded once and kept by the source,
    // optionally mirrored left to right. VX_E_NOTHING from a source that keeps no frames: the
    // control then decodes its own copy.
    virtual VXResult GetFrameSurfaces(uint32_t /*id*/, int32_t /*variant*/, uint32_t /*frame*/, bool /*mirrored*/,
                                      VXFrameSurfaces* /*out*/) {
        return VX_E_NOTHING;
    }
};

// Surface flags of the frame picture and of its alpha mask.
inline constexpr uint32_t VX_SURFACE_FRAME = 256;
inline constexpr uint32_t VX_SURFACE_MASK = 258;
// Volume of the sound cues: a quarter of unity.
inline constexpr uint32_t VX_SCA_CUE_VOLUME = 4096;

// The frame playing at time t of frames with the given durations: the first whose start lies
// nearer to t than its end; the last when none does.
// duration(i) gives frame i's duration; no table is built on the per-frame path.
template <class Duration> uint32_t ScaFrameAtTime(uint32_t count, uint32_t t, Duration&& duration) {
    if (count <= 1)
        return 0;
    int64_t start = 0;
    int64_t at = static_cast<int32_t>(t);
    for (uint32_t i = 0; i < count; ++i) {
        int64_t d = static_cast<int32_t>(duration(i));
        int64_t toStart = start - at, toEnd = start + d - at;
        if ((toStart < 0 ? -toStart : toStart) < (toEnd < 0 ? -toEnd : toEnd))
            return i;
        start += d;
    }
    return count - 1;
}
inline uint32_t ScaFrameAtTime(const std::vector<uint32_t>& durations, uint32_t t) {
    return ScaFrameAtTime(static_cast<uint32_t>(durations.size()), t, [&](uint32_t i) { return durations[i]; });
}

class VXScaCtrl {
public:
    struct Entry {
        uint32_t duration;
        int16_t anchorX, anchorY;
        uint32_t frame; // index of the frame in the animation's channel 0
    };

    VXScaCtrl() = default;
    virtual ~VXScaCtrl();
    VXScaCtrl(const VXScaCtrl&) = delete;
    VXScaCtrl& operator=(const VXScaCtrl&) = delete;

    virtual VXResult Init();
    virtual VXResult Load(uint32_t animationId, int32_t variant);
    virtual void Release();
    virtual void Update(VXSurfaceHolder* target, uint32_t now);
    virtual void DrawFrame(VXSurfaceHolder* target, uint32_t frame);
    virtual void SetPosition(int32_t x, int32_t y) {
        m_x = x;
        m_y = y;
    }

    void Play(int16_t loops);
    bool IsPlaying() const { return m_playCounter < m_loopLimit; }
    int32_t GetFrameWidth(uint32_t frame);
    int32_t GetFrameHeight(uint32_t frame);
    VXSurfaceHolder* GetFrameSurface(uint32_t frame);
    VXSurfaceHolder* GetFrameMaskSurface(uint32_t frame);

    void SetSource(VXAnimationSource* source) { m_source = source; }
    void SetEffect(uint32_t flag, uint32_t value) {
        m_effectFlag = flag;
        m_effectValue = value;
    }
    uint32_t GetTotalDuration() const { return m_totalDuration; }
    uint32_t GetStartTime() const { return m_startTime; }
    int16_t GetPlayCounter() const { return m_playCounter; }
    int16_t GetLoopLimit() const { return m_loopLimit; }
    int32_t GetCurrentFrame() const { return m_currentFrame; }
    const std::vector<Entry>& GetTable() const { return m_table; }
    uint32_t FrameAtTime(uint32_t t) const;
    uint32_t GetAnimationId() const { return m_animationId; }
    int32_t GetVariant() const { return m_variant; }

private:
    // Builds the frame and mask surfaces of a table entry when it is not the current one.
    void BuildFrame(uint32_t frame);
    void FreeFrame();

    VXResourceAnimation* m_animation = nullptr;
    VXSurfaceHolder* m_mask = nullptr;
    VXSurfaceHolder* m_frameSurface = nullptr;
    // The frame surfaces belong to the source (its frame cache), not to the control.
    bool m_sharedFrame = false;
    uint32_t m_animationId = 0;
    int32_t m_variant = -1;
    int32_t m_currentFrame = -1;
    std::vector<Entry> m_table;
    VXAnimationSource* m_source = nullptr;
    int32_t m_x = 400, m_y = 400;
    uint32_t m_totalDuration = 0;
    uint32_t m_startTime = 0;
    int16_t m_loopLimit = 2;
    int16_t m_playCounter = 0;
    uint32_t m_effectFlag = 0;
    uint32_t m_effectValue = 0;
    VXSurfaceHolder* m_scratch = nullptr;
};

class VXScaBufferCtrl {
public:
    VXScaBufferCtrl() = default;
    virtual ~VXScaBufferCtrl();
    VXScaBufferCtrl(const VXScaBufferCtrl&) = delete;
    VXScaBufferCtrl& operator=(const VXScaBufferCtrl&) = delete;

    virtual VXResult Init();
    virtual VXResult Load(uint32_t animationId, int32_t variant);
    virtual void Update(VXSurfaceHolder* target, uint32_t now);
    virtual void DrawFrame(VXSurfaceHolder* target, uint32_t frame);

    void Play(int16_t loops);
    void SetSource(VXAnimationSource* source) { m_source = source; }
    uint32_t FrameAtTime(uint32_t t) const;

    // The owner writes the position directly.
    int32_t x = 400, y = 400;

    uint32_t GetFrameCount() const { return m_frameCount; }
    uint32_t GetTotalDuration() const { return m_totalDuration; }
    int16_t GetPlayCounter() const { return m_playCounter; }
    int32_t GetCurrentFrame() const { return m_currentFrame; }

private:
    VXResourceAnimation* m_animation = nullptr;
    VXAnimationSource* m_source = nullptr;
    uint32_t m_frameCount = 0;
    uint32_t m_totalDuration = 0;
    uint32_t m_startTime = 0;
    int16_t m_loopLimit = 2;
    int16_t m_playCounter = 0;
    int32_t m_currentFrame = -1;
    VXSurfaceHolder* m_mask = nullptr;
    VXSurfaceHolder* m_frameSurface = nullptr;
    int16_t m_anchorX = 0, m_anchorY = 0;
    bool m_sharedFrame = false; // as VXScaCtrl's
    uint32_t m_animationId = 0;
    int32_t m_variant = -1;
    uint32_t m_effectFlag = 0;
    uint32_t m_effectValue = 0;
    VXSurfaceHolder* m_scratch = nullptr;
};
