/*
 * Plays Sca animations by turning elapsed time into a frame and blitting it through its mask onto
 * a target. Load comes first and starts the sound cues; Play then sets the loop count and start
 * time, and Update, given the current tick, picks and draws the frame. Both controllers share the
 * timing and blit helpers and keep one built frame at a time, owned or borrowed from the source.
 * VXScaCtrl plays from a table of frames that have an image, while VXScaBufferCtrl asks the
 * animation itself.
 */
#include "resources/VXScaCtrl.h"

#include "core/VXText.h"
#include "platform/Clock.h"
#include "resources/VXClientServices.h"
#include "resources/VXFrameSurfaces.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXSurfaceHolder.h"


namespace {

// Drawing flag that applies an effect while copying a frame onto the scratch surface.
constexpr uint32_t kEffectDrawFlag = 16;

// Starts every sound unit of the animation's sound channel 0; the handles are not kept.
void StartSoundCues(VXResourceAnimation* animation) {
    VXSoundService* sound = VXClientGetSoundService();
    if (!sound || animation->GetSoundChannelCount() == 0)
        return;
    uint32_t units = animation->GetSoundUnitCount(0);
    // The units are all handed over at once, each with its own delay, so later cues need no
    // further call.
    for (uint32_t unit = 0; unit < units; ++unit) {
        uint32_t soundId = 0, delay = 0, handle = 0;
        if (animation->GetSoundUnit(unit, &soundId, &delay, 0) == VX_OK)
            sound->PlaySound(soundId, 0, &handle, delay, VX_SCA_CUE_VOLUME, 0);
    }
}

// The shared timing step: moves the period start forward past completed periods and counts
// one completed period (however many passed); returns the time into the current period.
uint32_t NextPeriod(uint32_t total, uint32_t now, uint32_t& start, int16_t& counter) {
    // Unsigned subtraction stays right when the tick count wraps past zero. With total 100, start
    // 1000 and now 1250, elapsed is 250, start moves to 1200, the counter rises by one and 50 is
    // returned. The total must not be 0, since it divides; both Update methods return before that.
    uint32_t elapsed = now - start;
    if (elapsed > total) {
        start = now - elapsed % total;
        // A negative counter means endless play and is left alone; the cap keeps a long run from
        // overflowing into that negative range.
        if (counter >= 0 && counter < 0x7FFF)
            ++counter;
    }
    return now - start;
}

// Play(loops): a count of periods to play, or a negative count for play without end.
void StartPlay(int16_t loops, int16_t& limit, int16_t& counter, uint32_t& start) {
    // Update draws while the counter is below the limit. Play(2) gives 0 against 2 and stops after
    // two counted periods, Play(0) draws nothing, and Play(-1) gives -1 against 0, which stays
    // true because a negative counter is not advanced.
    if (loops >= 0) {
        limit = loops;
        counter = 0;
    } else {
        limit = 0;
        counter = loops;
    }
    start = platform::TickCount();
}

// Blits a frame (through the scratch surface when an effect is set) at the position less the
// anchor, clipped against the target.
void BlitFrame(VXSurfaceHolder* target, VXSurfaceHolder* frame, VXSurfaceHolder* mask, VXSurfaceHolder*& scratch,
               int32_t x, int32_t y, int16_t anchorX, int16_t anchorY, uint32_t effectFlag, uint32_t effectValue) {
    if (!target || !frame || !mask)
        return;
    VXRect source{0, 0, frame->GetWidth(), mask->GetHeight()};
    // The anchor is the picture's point that lands on x, y: with x 100 and anchorX 30 the blit
    // starts at 70.
    int32_t dx = x - anchorX, dy = y - anchorY;
    VXSize sourceSize{frame->GetWidth(), frame->GetHeight()};
    VXSize targetSize{target->GetWidth(), target->GetHeight()};
    if (!ClipBlitRect(&sourceSize, &targetSize, &source, &dx, &dy))
        return;
    // The effect goes onto a copy, because the frame is kept for later draws and may belong to the
    // source. If the scratch surface cannot be created, the frame is drawn without the effect.
    VXSurfaceHolder* picture = frame;
    if (effectFlag) {
        if (!scratch)
            scratch = new VXSurfaceHolder;
        if (scratch->CreateSurface(VX_SURFACE_FRAME, frame->GetWidth(), frame->GetHeight()) == GFX_OK) {
            CGfxBltFx fx;
            fx[3] = effectValue;
            VXRect whole{0, 0, frame->GetWidth(), frame->GetHeight()};
            scratch->BltFast(0, 0, frame, &whole, kEffectDrawFlag, &fx);
            picture = scratch;
        }
    }
    target->AlphaBlt(dx, dy, picture, &source, mask, &source, 0, nullptr);
}

} // namespace

// ---- VXScaCtrl ----

VXScaCtrl::~VXScaCtrl() { Release(); }

VXResult VXScaCtrl::Init() {
    if (!m_scratch)
        m_scratch = new VXSurfaceHolder;
    return VX_OK;
}

VXResult VXScaCtrl::Load(uint32_t animationId, int32_t variant) {
    if (!m_source)
        return VX_E_FILE;
    // The kept frame is known only by its index, so it must go before the table changes, or the
    // new animation's frame with that index would show the old picture. A failed lookup below
    // leaves a zero duration, and Update then draws nothing.
    FreeFrame();
    m_table.clear();
    m_table.reserve(16);
    m_totalDuration = 0;
    m_animation = nullptr;
    VXResourceAnimation* animation = nullptr;
    m_source->GetAnimation(animationId, &animation, variant);
    if (!animation)
        return VX_E_BAD_ARG;
    m_animation = animation;
    m_animationId = animationId;
    m_variant = variant;
    uint32_t frames = animation->GetChannelCount() ? animation->GetChannelFrameCount(0) : 0;
    for (uint32_t i = 0; i < frames; ++i) {
        VXScaFrame* frame = animation->GetFrame(i, 0);
        if (!frame || frame->GetImageSize() == 0)
            continue;
        m_totalDuration += frame->GetDuration();
        // The entry keeps the frame's own index: frames left out must not shift the pictures
        // against their anchors.
        m_table.push_back({frame->GetDuration(), frame->GetAnchorX(), frame->GetAnchorY(), i});
    }
    if (m_totalDuration == 0)
        return VX_E_FILE;
    StartSoundCues(animation);
    return VX_OK;
}

void VXScaCtrl::FreeFrame() {
    // Borrowed surfaces belong to the source and are only forgotten here, not deleted.
    if (!m_sharedFrame) {
        delete m_frameSurface;
        delete m_mask;
    }
    m_sharedFrame = false;
    m_frameSurface = nullptr;
    m_mask = nullptr;
    m_currentFrame = -1;
}

void VXScaCtrl::Release() {
    m_table.clear();
    m_table.shrink_to_fit();
    FreeFrame();
    delete m_scratch;
    m_scratch = nullptr;
}

void VXScaCtrl::Play(int16_t loops) { StartPlay(loops, m_loopLimit, m_playCounter, m_startTime); }

uint32_t VXScaCtrl::FrameAtTime(uint32_t t) const {
    // Durations are given by table index, so the result is a table index and not the animation's
    // frame number.
    return ScaFrameAtTime(static_cast<uint32_t>(m_table.size()), t, [this](uint32_t i) { return m_table[i].duration; });
}

void VXScaCtrl::Update(VXSurfaceHolder* target, uint32_t now) {
    if (m_totalDuration == 0)
        return;
    uint32_t t = NextPeriod(m_totalDuration, now, m_startTime, m_playCounter);
    if (m_playCounter < m_loopLimit)
        DrawFrame(target, FrameAtTime(t));
}

void VXScaCtrl::BuildFrame(uint32_t frame) {
    // Callers check the frame against the table and m_animation first. The index compared here is
    // a table index, while the source is asked with the stored one: if frame 1 of three has no
    // image, table index 1 stands for frame 2.
    if (int32_t(frame) == m_currentFrame)
        return;
    FreeFrame();
    VXFrameSurfaces shared;
    if (m_source &&
        m_source->GetFrameSurfaces(m_animationId, m_variant, m_table[frame].frame, false, &shared) == VX_OK) {
        m_frameSurface = shared.picture;
        m_mask = shared.mask;
        m_sharedFrame = true;
    } else {
        VXMakeFrameSurfaces(m_animation->GetFrame(m_table[frame].frame, 0), &m_frameSurface, &m_mask, m_source);
    }
    m_currentFrame = int32_t(frame);
}

void VXScaCtrl::DrawFrame(VXSurfaceHolder* target, uint32_t frame) {
    if (frame >= m_table.size() || !m_animation)
        return;
    BuildFrame(frame);
    // A frame whose mask did not decode is not drawn.
    BlitFrame(target, m_frameSurface, m_mask, m_scratch, m_x, m_y, m_table[frame].anchorX, m_table[frame].anchorY,
              m_effectFlag, m_effectValue);
}

int32_t VXScaCtrl::GetFrameWidth(uint32_t frame) {
    VXSurfaceHolder* s = GetFrameSurface(frame);
    return s ? s->GetWidth() : 0;
}

int32_t VXScaCtrl::GetFrameHeight(uint32_t frame) {
    VXSurfaceHolder* s = GetFrameSurface(frame);
    return s ? s->GetHeight() : 0;
}

VXSurfaceHolder* VXScaCtrl::GetFrameSurface(uint32_t frame) {
    if (frame >= m_table.size() || !m_animation)
        return nullptr;
    BuildFrame(frame);
    // The surface is only lent: it lasts until another frame is built, or until Load or Release
    // drops it.
    return m_frameSurface;
}

VXSurfaceHolder* VXScaCtrl::GetFrameMaskSurface(uint32_t frame) {
    if (frame >= m_table.size() || !m_animation)
        return nullptr;
    BuildFrame(frame);
    return m_mask;
}

// ---- VXScaBufferCtrl ----

VXScaBufferCtrl::~VXScaBufferCtrl() {
    if (!m_sharedFrame) {
        delete m_mask;
        delete m_frameSurface;
    }
    delete m_scratch;
}

VXResult VXScaBufferCtrl::Init() {
    if (!m_scratch)
        m_scratch = new VXSurfaceHolder;
    return VX_OK;
}

VXResult VXScaBufferCtrl::Load(uint32_t animationId, int32_t variant) {
    if (!m_source)
        return VX_E_FILE;
    VXResourceAnimation* animation = nullptr;
    m_source->GetAnimation(animationId, &animation, variant);
    // A failed lookup returns before any state changes, so an animation loaded earlier can play
    // on.
    if (!animation)
        return VX_E_BAD_ARG;
    m_animation = animation;
    m_animationId = animationId;
    m_variant = variant;
    if (!m_sharedFrame) {
        delete m_mask;
        delete m_frameSurface;
    }
    m_sharedFrame = false;
    m_mask = m_frameSurface = nullptr;
    m_currentFrame = -1;
    m_totalDuration = animation->GetChannelCount() ? animation->GetChannelDuration(0) : 0;
    if (m_totalDuration == 0)
        return VX_E_FILE;
    m_frameCount = animation->GetChannelFrameCount(0);
    StartSoundCues(animation);
    return VX_OK;
}

void VXScaBufferCtrl::Play(int16_t loops) { StartPlay(loops, m_loopLimit, m_playCounter, m_startTime); }

uint32_t VXScaBufferCtrl::FrameAtTime(uint32_t t) const {
    if (!m_animation)
        return 0;
    // There is no table here: the index is the animation's own, and a frame without an image still
    // takes up its duration.
    return ScaFrameAtTime(m_frameCount, t, [this](uint32_t i) {
        VXScaFrame* frame = m_animation->GetFrame(i, 0);
        return frame ? frame->GetDuration() : 0u;
    });
}

void VXScaBufferCtrl::Update(VXSurfaceHolder* target, uint32_t now) {
    if (m_totalDuration == 0)
        return;
    uint32_t t = NextPeriod(m_totalDuration, now, m_startTime, m_playCounter);
    if (m_playCounter < m_loopLimit)
        DrawFrame(target, FrameAtTime(t));
}

void VXScaBufferCtrl::DrawFrame(VXSurfaceHolder* target, uint32_t frame) {
    if (!m_animation || frame >= m_frameCount)
        return;
    VXScaFrame* record = m_animation->GetFrame(frame, 0);
    // While such a frame is due nothing is drawn, and the surfaces built before stay cached.
    if (!record || record->GetImageSize() == 0)
        return;
    if (int32_t(frame) != m_currentFrame) {
        if (!m_sharedFrame) {
            delete m_frameSurface;
            delete m_mask;
        }
        m_frameSurface = m_mask = nullptr;
        VXFrameSurfaces shared;
        // The flag must be set at each build, since it decides whether these surfaces are deleted
        // later.
        m_sharedFrame = m_source && m_source->GetFrameSurfaces(m_animationId, m_variant, frame, false, &shared) == VX_OK;
        if (m_sharedFrame) {
            m_frameSurface = shared.picture;
            m_mask = shared.mask;
        } else {
            VXMakeFrameSurfaces(record, &m_frameSurface, &m_mask, m_source);
        }
        m_anchorX = record->GetAnchorX();
        m_anchorY = record->GetAnchorY();
        m_currentFrame = int32_t(frame);
    }
    BlitFrame(target, m_frameSurface, m_mask, m_scratch, x, y, m_anchorX, m_anchorY, m_effectFlag, m_effectValue);
}
