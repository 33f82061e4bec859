// Animation instances of performers: one channel plays one loaded animation (channel 0 of a
// direction block of an ".s15" file), advancing with time and yielding the current frame's
// picture, mask and anchor and the sound events passed.
#pragma once

#include "core/VXObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class VXResourceAnimation;
class VXSurfaceHolder;
class VXAnimationFrames;

// One loaded animation as the cache hands it out. Shared: the cache, and every channel bound
// to it, hold it; it goes when the last holder lets go.
class VXLoadedAnimation : public std::enable_shared_from_this<VXLoadedAnimation> {
public:
    struct Event {
        uint32_t time;    // ms into the cycle
        uint32_t soundId; // the ".s03" sound the performer plays
    };

    explicit VXLoadedAnimation(std::unique_ptr<VXResourceAnimation> resource);
    ~VXLoadedAnimation();
    VXLoadedAnimation(const VXLoadedAnimation&) = delete;
    VXLoadedAnimation& operator=(const VXLoadedAnimation&) = delete;

    // Wraps an animation already loaded (tests, tools); null for a null resource.
    static std::shared_ptr<VXLoadedAnimation> Create(std::unique_ptr<VXResourceAnimation> resource);

    VXResourceAnimation* GetResource() const { return resource_.get(); }
    // Channel 0's frames as found under its header (never more than it holds), their
    // durations, the cycle (their sum, held at 2^32 - 1) and sound channel 0's events.
    uint32_t GetFrameCount() const { return uint32_t(durations_.size()); }
    uint32_t GetDuration(uint32_t frame) const { return frame < durations_.size() ? durations_[frame] : 0; }
    uint32_t GetCycleLength() const { return cycle_; }
    const std::vector<Event>& GetEvents() const { return events_; }
    // The decoded frames of channel 0, shared by every channel playing this animation while
    // any of them does; made again (and decoded again on use) once none holds them.
    std::shared_ptr<VXAnimationFrames> AcquireFrames();

private:
    std::unique_ptr<VXResourceAnimation> resource_;
    std::vector<uint32_t> durations_;
    uint32_t cycle_ = 0;
    std::vector<Event> events_;
    std::weak_ptr<VXAnimationFrames> frames_;
};

// The pictures and masks of an animation's frames (channel 0), each decoded on first use.
class VXAnimationFrames {
public:
    explicit VXAnimationFrames(std::shared_ptr<VXLoadedAnimation> animation);
    ~VXAnimationFrames();
    VXAnimationFrames(const VXAnimationFrames&) = delete;
    VXAnimationFrames& operator=(const VXAnimationFrames&) = delete;

    // Picture and mask of frame i: VX_E_NOT_FOUND for a missing frame, VX_E_DATA when its
    // picture does not decode (then not tried again).
    VXResult Get(uint32_t i, VXSurfaceHolder** picture, VXSurfaceHolder** mask);
    // How many frames were decoded (tests; decoding is the costly step).
    uint32_t GetDecodeCount() const { return decodes_; }

private:
    struct Slot {
        VXSurfaceHolder* picture = nullptr;
        VXSurfaceHolder* mask = nullptr;
        bool tried = false;
    };
    std::shared_ptr<VXLoadedAnimation> animation_;
    std::vector<Slot> slots_;
    uint32_t decodes_ = 0;
};

class VXSimulationAnimation : public VXObject {
public:
    VXSimulationAnimation() = default;
    ~VXSimulationAnimation() override;
    VXResult Init() override;

    // Binds a loaded animation (null unbinds): owner, animation and mode; frame count and cycle
    // length from its channel 0; counters, frame index and times reset; offsets cleared.
    VXResult Bind(uint32_t owner, std::shared_ptr<VXLoadedAnimation> animation, uint32_t mode = 1);
    void Unbind() { Bind(owner_, nullptr, 0); }

    // Moves the animation on by elapsed ms: the frame shown is the one whose span holds the
    // time within the cycle (a frame of duration 0 holds until the cycle wraps); the played
    // count grows by the whole cycles passed. Gives the frame's picture, mask and anchor
    // (where the frame's top-left lies: the drawer subtracts it from the position), and the
    // sound identifiers of the events passed: the window [old time, old time + elapsed) across
    // the wrap, each event at most once a call. Outputs may be null. VX_E_NOT_FOUND when the
    // cycle length is 0 or the frame is missing; VX_E_DATA when its picture does not decode
    // (the counters have moved all the same).
    VXResult Advance(uint32_t elapsed, VXSurfaceHolder** frame, VXSurfaceHolder** mask, int32_t* offsetX,
                     int32_t* offsetY, const uint32_t** events, uint32_t* eventCount, uint32_t* frameIndex);
    // The frame that would show after elapsed ms, without moving the instance.
    VXResult PeekFrame(uint32_t elapsed, uint32_t* frameIndex, int32_t* width, int32_t* height, int32_t* offsetX,
                       int32_t* offsetY);
    // The current frame's picture (null before the first Advance) and anchor.
    VXResult GetFrame(VXSurfaceHolder** surface, int32_t* offsetX, int32_t* offsetY) const;
    VXSurfaceHolder* GetFrameSurface() const { return picture_; }
    VXSurfaceHolder* GetMaskSurface() const { return mask_; }
    // The channel-0 extent pair of the bound animation, read signed (the performer's draw
    // offset); VX_E_NOT_FOUND when nothing is bound or the animation has no header.
    VXResult GetExtent(int32_t* x, int32_t* y) const;

    bool IsBound() const { return animation_ != nullptr; }
    const std::shared_ptr<VXLoadedAnimation>& GetAnimation() const { return animation_; }
    VXResourceAnimation* GetResource() const;
    uint32_t GetOwner() const { return owner_; }
    uint32_t GetMode() const { return mode_; }
    uint32_t GetCycleLength() const { return cycle_; }
    uint32_t GetFrameCount() const { return frameCount_; }
    uint32_t GetPlayedCount() const { return played_; }
    uint32_t GetFrameIndex() const { return frameIndex_; }
    uint32_t GetTimeInCycle() const { return time_; }
    // Decodes done for the frames this channel plays (shared with other channels of the same
    // animation).
    uint32_t GetDecodeCount() const;

private:
    // The frame showing at time t within the cycle, stepping on from frame `from` that began
    // at `fromStart` (<= t); the start of that frame comes back in *start.
    uint32_t FrameAt(uint32_t t, uint32_t from, uint32_t fromStart, uint32_t* start) const;
    void CollectEvents(uint32_t oldTime, uint32_t elapsed);

    uint32_t owner_ = 0;
    uint32_t cycle_ = 0;
    uint32_t mode_ = 0;
    uint32_t frameCount_ = 0;
    uint32_t played_ = 0;
    uint32_t frameIndex_ = 0;
    uint32_t time_ = 0;
    uint32_t frameStart_ = 0;
    bool fresh_ = true; // no frame fetched since binding
    std::shared_ptr<VXLoadedAnimation> animation_;
    std::shared_ptr<VXAnimationFrames> frames_;
    VXSurfaceHolder* picture_ = nullptr; // held by frames_
    VXSurfaceHolder* mask_ = nullptr;
    int32_t offsetX_ = 0, offsetY_ = 0;
    std::vector<uint32_t> events_;
};
