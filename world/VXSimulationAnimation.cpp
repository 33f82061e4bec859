/*
 * Plays loaded animations against a clock, in three layers. The loaded animation keeps the
 * durations and sound events read once from its resource; a frame set decodes pictures on demand
 * and is shared by the channels playing that animation; the channel holds the time. Bind must come
 * first, after which Advance turns elapsed time into a place in the cycle, walks the durations to
 * a frame, gathers the sounds passed and asks the frame set for surfaces. Those surfaces are plain
 * pointers owned by the frame set, so they last only while that set is held.
 */
#include "world/VXSimulationAnimation.h"

#include "resources/VXFrameSurfaces.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXSurfaceHolder.h"

#include <new>

// ---- VXLoadedAnimation ----

VXLoadedAnimation::VXLoadedAnimation(std::unique_ptr<VXResourceAnimation> resource) : resource_(std::move(resource)) {
    // Without a resource the frame count and cycle stay 0, which Advance and PeekFrame answer with
    // VX_E_NOT_FOUND.
    if (!resource_)
        return;
    // Frames beyond those really found are never counted, so a damaged count allocates nothing.
    uint32_t count = resource_->GetChannelFrameCount(0);
    // Summed in 64 bits so that long durations cannot wrap before the clamp to 32 bits below.
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        VXScaFrame* frame = resource_->GetFrame(i, 0);
        if (!frame)
            break;
        // Reading stops at the first gap, so an index into durations_ is also the resource's own
        // frame index; Get and Advance pass it back to GetFrame unchanged.
        durations_.push_back(frame->GetDuration());
        total += frame->GetDuration();
    }
    cycle_ = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
    if (resource_->GetSoundChannelCount() > 0) {
        uint32_t units = resource_->GetSoundUnitCount(0);
        for (uint32_t u = 0; u < units; ++u) {
            uint32_t id = 0, time = 0;
            if (resource_->GetSoundUnit(u, &id, &time, 0) == VX_OK)
                events_.push_back({time, id});
        }
    }
}

// Defined here because deleting through the unique_ptr needs the complete VXResourceAnimation,
// which the header only declares.
VXLoadedAnimation::~VXLoadedAnimation() = default;

std::shared_ptr<VXLoadedAnimation> VXLoadedAnimation::Create(std::unique_ptr<VXResourceAnimation> resource) {
    if (!resource)
        return nullptr;
    try {
        // make_shared also gives the object the shared owner that shared_from_this needs in
        // AcquireFrames.
        return std::make_shared<VXLoadedAnimation>(std::move(resource));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::shared_ptr<VXAnimationFrames> VXLoadedAnimation::AcquireFrames() {
    std::shared_ptr<VXAnimationFrames> frames = frames_.lock();
    if (frames)
        return frames;
    try {
        frames = std::make_shared<VXAnimationFrames>(shared_from_this());
    } catch (const std::exception&) {
        return nullptr; // not held by a shared_ptr, or out of memory
    }
    // Only a weak reference is kept: the frame set holds the animation strongly, so a strong one
    // here would close a ring that never frees.
    frames_ = frames;
    return frames;
}

// ---- VXAnimationFrames ----

VXAnimationFrames::VXAnimationFrames(std::shared_ptr<VXLoadedAnimation> animation)
    : animation_(std::move(animation)), slots_(animation_ ? animation_->GetFrameCount() : 0) {}

// The slots own both surfaces; a slot never decoded holds nulls, which delete accepts.
VXAnimationFrames::~VXAnimationFrames() {
    for (Slot& slot : slots_) {
        delete slot.picture;
        delete slot.mask;
    }
}

VXResult VXAnimationFrames::Get(uint32_t i, VXSurfaceHolder** picture, VXSurfaceHolder** mask) {
    *picture = *mask = nullptr;
    // Without an animation there are no slots, so this check also keeps the code below from
    // dereferencing a null animation_.
    if (i >= slots_.size())
        return VX_E_NOT_FOUND;
    Slot& slot = slots_[i];
    if (!slot.tried) {
        slot.tried = true;
        ++decodes_;
        VXResult result = VXMakeFrameSurfaces(animation_->GetResource()->GetFrame(i, 0), &slot.picture, &slot.mask);
        if (result == VX_E_NOT_FOUND)
            slot.tried = false; // nothing there to decode; nothing to remember either
    }
    // The answer comes from the slot rather than from this call's result, so a failed decode gives
    // VX_E_DATA the first time and on later calls alike.
    if (!slot.picture)
        return slot.tried ? VX_E_DATA : VX_E_NOT_FOUND;
    *picture = slot.picture;
    *mask = slot.mask;
    return VX_OK;
}

// ---- VXSimulationAnimation ----

VXSimulationAnimation::~VXSimulationAnimation() = default;

VXResult VXSimulationAnimation::Init() {
    try {
        // Clearing a vector keeps its capacity, so an Advance that passes up to eight sounds then
        // needs no allocation.
        events_.reserve(8);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    return VX_OK;
}

VXResult VXSimulationAnimation::Bind(uint32_t owner, std::shared_ptr<VXLoadedAnimation> animation, uint32_t mode) {
    owner_ = owner;
    // Acquired before the playback members change, so a failure leaves the previous animation and
    // its clock as they were.
    std::shared_ptr<VXAnimationFrames> frames = animation ? animation->AcquireFrames() : nullptr;
    if (animation && !frames)
        return VX_E_OUT_OF_MEMORY;
    animation_ = std::move(animation);
    frames_ = std::move(frames);
    mode_ = animation_ ? mode : 0;
    frameCount_ = animation_ ? animation_->GetFrameCount() : 0;
    cycle_ = animation_ ? animation_->GetCycleLength() : 0;
    played_ = 0;
    frameIndex_ = 0;
    time_ = 0;
    frameStart_ = 0;
    fresh_ = true;
    // These pointed into the previous frame set, which the assignment to frames_ may just have
    // freed.
    picture_ = mask_ = nullptr;
    offsetX_ = offsetY_ = 0;
    events_.clear();
    return VX_OK;
}

VXResourceAnimation* VXSimulationAnimation::GetResource() const {
    return animation_ ? animation_->GetResource() : nullptr;
}

uint32_t VXSimulationAnimation::GetDecodeCount() const { return frames_ ? frames_->GetDecodeCount() : 0; }

// Adds up durations until one span holds t. With durations 100, 50 and 200, t = 120 from frame 0
// passes the first span and stops in the second: it returns 1 with *start = 100. Starting at the
// current frame saves walking the earlier ones again.
uint32_t VXSimulationAnimation::FrameAt(uint32_t t, uint32_t from, uint32_t fromStart, uint32_t* start) const {
    uint64_t at = fromStart;
    uint32_t i = from;
    for (; i < frameCount_; ++i) {
        uint32_t d = animation_->GetDuration(i);
        // A frame of duration 0 holds the animation until the cycle wraps.
        if (d == 0 || t < at + d)
            break;
        at += d;
    }
    if (i >= frameCount_) { // only when t lies past the cycle, which callers never ask
        i = frameCount_ - 1;
        at -= animation_->GetDuration(i);
    }
    *start = uint32_t(at);
    return i;
}

void VXSimulationAnimation::CollectEvents(uint32_t oldTime, uint32_t elapsed) {
    events_.clear();
    if (elapsed == 0)
        return;
    // The window [oldTime, oldTime + elapsed) on the unrolled time line; an event lies in it
    // when one of its repetitions does, and is reported once however many pass.
    uint64_t end = uint64_t(oldTime) + elapsed;
    for (const VXLoadedAnimation::Event& event : animation_->GetEvents()) {
        // Time within the cycle stays below cycle_, so an event at or past its end is never
        // reached.
        if (event.time >= cycle_)
            continue;
        // With a cycle of 1000, oldTime 900 and elapsed 300, end is 1200: an event at 950 matches
        // the second test, one at 150 the third (150 < 200), and one at 500 neither. A step of a
        // whole cycle or more passes them all.
        bool inside = elapsed >= cycle_ || (event.time >= oldTime && event.time < end) ||
                      (end > cycle_ && event.time < end - cycle_);
        if (inside)
            events_.push_back(event.soundId);
    }
}

VXResult VXSimulationAnimation::Advance(uint32_t elapsed, VXSurfaceHolder** frame, VXSurfaceHolder** mask,
                                        int32_t* offsetX, int32_t* offsetY, const uint32_t** events,
                                        uint32_t* eventCount, uint32_t* frameIndex) {
    if (events)
        *events = nullptr;
    if (eventCount)
        *eventCount = 0;
    if (!animation_ || cycle_ == 0 || frameCount_ == 0)
        return VX_E_NOT_FOUND;

    // With a cycle of 350, time_ 300 and elapsed 500, t is 800: two cycles are added to the played
    // count and the new time is 100.
    uint64_t t = uint64_t(time_) + elapsed;
    uint64_t cycles = t / cycle_;
    uint64_t played = uint64_t(played_) + cycles;
    played_ = played > UINT32_MAX ? UINT32_MAX : uint32_t(played);
    uint32_t now = uint32_t(t % cycle_);

    uint32_t from = frameIndex_, fromStart = frameStart_;
    // FrameAt needs a starting point no later than the time sought, so after a wrap the walk
    // begins again at frame 0.
    if (cycles > 0 || now < frameStart_)
        from = fromStart = 0; // the cycle wrapped
    uint32_t start = 0;
    uint32_t index = FrameAt(now, from, fromStart, &start);
    // fresh_ makes the first call after Bind fetch frame 0 although the index has not moved. A
    // null picture counts as a change too, so a frame that does not decode reports its error on
    // each call, not just the first.
    bool changed = fresh_ || index != frameIndex_ || !picture_;
    // Needs the time before this step, so it must run before time_ is overwritten.
    CollectEvents(time_, elapsed);
    frameIndex_ = index;
    frameStart_ = start;
    time_ = now;
    fresh_ = false;

    VXResult result = VX_OK;
    if (changed) {
        result = frames_->Get(index, &picture_, &mask_);
        // The anchor is taken even when the picture failed, so the offsets still follow the frame.
        if (VXScaFrame* record = animation_->GetResource()->GetFrame(index, 0)) {
            offsetX_ = record->GetAnchorX();
            offsetY_ = record->GetAnchorY();
        }
    }
    if (frame)
        *frame = picture_;
    if (mask)
        *mask = mask_;
    if (offsetX)
        *offsetX = offsetX_;
    if (offsetY)
        *offsetY = offsetY_;
    // The pointer leads into the channel's own list and holds only until the next Advance or Bind
    // clears it.
    if (events)
        *events = events_.empty() ? nullptr : events_.data();
    if (eventCount)
        *eventCount = uint32_t(events_.size());
    if (frameIndex)
        *frameIndex = index;
    return result;
}

// Repeats Advance's time arithmetic on locals, so the clock, played count, events and current
// surfaces stay put. The frame may still be decoded into the shared set, where a later Advance
// finds it ready. If the picture does not decode, width and height come out as 0.
VXResult VXSimulationAnimation::PeekFrame(uint32_t elapsed, uint32_t* frameIndex, int32_t* width, int32_t* height,
                                          int32_t* offsetX, int32_t* offsetY) {
    if (!animation_ || cycle_ == 0 || frameCount_ == 0)
        return VX_E_NOT_FOUND;
    uint64_t t = uint64_t(time_) + elapsed;
    uint32_t now = uint32_t(t % cycle_);
    uint32_t from = frameIndex_, fromStart = frameStart_;
    if (t >= cycle_ || now < frameStart_)
        from = fromStart = 0;
    uint32_t start = 0;
    uint32_t index = FrameAt(now, from, fromStart, &start);
    VXSurfaceHolder *picture = nullptr, *mask = nullptr;
    VXResult result = frames_->Get(index, &picture, &mask);
    VXScaFrame* record = animation_->GetResource()->GetFrame(index, 0);
    if (frameIndex)
        *frameIndex = index;
    if (width)
        *width = picture ? picture->GetWidth() : 0;
    if (height)
        *height = picture ? picture->GetHeight() : 0;
    if (offsetX)
        *offsetX = record ? record->GetAnchorX() : 0;
    if (offsetY)
        *offsetY = record ? record->GetAnchorY() : 0;
    return result;
}

// Hands back what the last Advance stored; the outputs are written even when there is no picture.
VXResult VXSimulationAnimation::GetFrame(VXSurfaceHolder** surface, int32_t* offsetX, int32_t* offsetY) const {
    if (surface)
        *surface = picture_;
    if (offsetX)
        *offsetX = offsetX_;
    if (offsetY)
        *offsetY = offsetY_;
    return picture_ ? VX_OK : VX_E_NOT_FOUND;
}

VXResult VXSimulationAnimation::GetExtent(int32_t* x, int32_t* y) const {
    VXResourceAnimation* resource = GetResource();
    if (!resource || !resource->GetHeader(0))
        return VX_E_NOT_FOUND;
    uint32_t a = 0, b = 0;
    // The pair is read unsigned and then taken as signed, so 0xFFFFFFF6 comes out as -10.
    resource->GetChannelExtent(&a, &b, 0);
    if (x)
        *x = int32_t(a);
    if (y)
        *y = int32_t(b);
    return VX_OK;
}
