/*
 * Keeps a list of rain drops or snow flakes and moves, recycles and draws them once a frame. Init
 * and SetSource prepare the speeds or sway paths and the animations that Draw needs. Each Draw
 * first asks the spawner for the frame's mode and its single chance to add or remove a particle,
 * then walks the list from the end. A particle that is done starts again near the top, unless the
 * list is shrinking and the chance is still free. Rain follows elapsed time and the view's scroll;
 * snow moves by frames and stays with the screen.
 */
#include "world/effects/VXEffectWeather.h"

#include "core/VXText.h"
#include "platform/Clock.h"
#include "resources/VXSurfaceHolder.h"

#include <cmath>

namespace {

// Draws a decoded frame with its mask at (x, y), clipped to the target.
void BlitWithMask(VXSurfaceHolder* target, VXSurfaceHolder* picture, VXSurfaceHolder* mask, int32_t x, int32_t y) {
    if (!target || !picture || !mask)
        return;
    VXRect source{0, 0, picture->GetWidth(), mask->GetHeight()};
    VXSize sourceSize{picture->GetWidth(), picture->GetHeight()};
    VXSize targetSize{target->GetWidth(), target->GetHeight()};
    if (!ClipBlitRect(&sourceSize, &targetSize, &source, &x, &y))
        return;
    target->AlphaBlt(x, y, picture, &source, mask, &source, 0, nullptr);
}

// The frame a looping control shows now, without touching its counters.
uint32_t FrameNow(const VXScaCtrl& control, uint32_t now) {
    // The time runs from the control's start, so particles that share a control show the same
    // frame. Started at 1000 with a total of 400, the control shows at 2100 the frame for time
    // 300. A total of 0 must not reach the remainder.
    uint32_t total = control.GetTotalDuration();
    if (total == 0)
        return 0;
    return control.FrameAtTime((now - control.GetStartTime()) % total);
}

void LoadLooping(VXScaCtrl& control, VXAnimationSource* source, uint32_t id) {
    control.Init();
    control.SetSource(source);
    control.Load(id, -1);
    control.Play(-1);
}

} // namespace

void VXWeatherSpawner::BeginFrame(uint32_t now, size_t count, uint32_t wanted) {
    chance_ = false;
    // The first frame gets a chance at once. After a chance at 1000, a frame at 1299 gets none and
    // one at 1300 does. The time is noted even if the chance is not taken, so chances do not pile
    // up.
    if (!started_ || now - lastSpawn_ >= kSpawnInterval) {
        started_ = true;
        chance_ = true;
        lastSpawn_ = now;
    }
    // One mode and one chance for the whole frame move the count by one at most, so it cannot
    // overshoot the wanted count.
    mode_ = count > wanted ? kShrink : count == wanted ? kSteady : kGrow;
}

// ---- VXEffectRain ----

VXResult VXEffectRain::Init() {
    // Speeds are in 1/1024 pixel a step: 5120 is 5 pixels, 7168 is 7 and 9216 is 9.
    static const int32_t kSpeedY[3] = {5120, 7168, 9216};
    static const int32_t kSpeedX[3] = {1000, 1600, 2020};
    for (int i = 0; i < 3; ++i) {
        speedY_[i] = kSpeedY[i];
        speedX_[i] = kSpeedX[i];
        baseInterval_[i] = 0;
    }
    drops_.reserve(16);
    return VX_OK;
}

VXResult VXEffectRain::SetParam(uint32_t id, int32_t value) {
    switch (id) {
    case 1:
        wanted_ = value < 0 ? 0 : uint32_t(value);
        return VX_OK;
    case 2:
        // NewDrop bounds the kind by mode_ + 1, and kinds index arrays of three, so a larger mode
        // must not get in.
        if (value >= 0 && value <= 2)
            mode_ = value;
        return VX_OK;
    case 3:
    case 4:
    case 5:
        speedY_[id - 3] = value;
        return VX_OK;
    case 6:
    case 7:
    case 8:
        speedX_[id - 6] = value;
        return VX_OK;
    default:
        return VX_E_RANGE;
    }
}

void VXEffectRain::SetSource(VXAnimationSource* source) {
    // The pointer is kept for the mirrored frames in DrawDrop, so the source has to outlive the
    // drawing.
    source_ = source;
    for (int i = 0; i < 3; ++i) {
        LoadLooping(dropControls_[i], source, 23 + i);
        LoadLooping(splashControls_[i], source, 26 + i);
    }
    drops_.reserve(16);
}

void VXEffectRain::Stop() {
    // Drops on the screen are not cut off: Draw removes one at the end of its splash, at most one
    // per spawn interval, and restarts the others until their turn comes.
    wanted_ = 0;
    mode_ = 2;
}

void VXEffectRain::Clear() {
    wanted_ = 0;
    drops_.clear();
    drops_.shrink_to_fit();
}

int32_t VXEffectRain::Wrap(int64_t v, int32_t size) {
    // The remainder keeps the sign of v. For a side of 800, -900 gives -100 and then 700, while
    // -10 stays -10, so a drop can slide in over the edge.
    int64_t r = v % size;
    if (r < -20)
        r += size;
    return static_cast<int32_t>(r);
}

void VXEffectRain::NewDrop(Drop& drop) {
    drop.state = 0;
    drop.frame = 0;
    drop.timer = 0;
    drop.x = RandomInRange(-40, width_ + 40) * 1024;
    drop.y = RandomInRange(-16, 0) * 1024;
    drop.splashLine = RandomInRange(8, height_ + 10) * 1024;
    drop.kind = RandomInRange(0, mode_ + 1);
    // With a base of 0 the interval lies around zero; at zero or below, the drop steps on every
    // frame.
    int32_t base = baseInterval_[drop.kind];
    drop.interval = RandomInRange(base - 10, base + 10);
}

void VXEffectRain::DrawDrop(const Drop& drop, int64_t left, int64_t top, uint32_t now) {
    int32_t x = Wrap(int64_t(drop.x / 1024) - left, width_);
    int32_t y = Wrap(int64_t(drop.y / 1024) - top, height_);
    // The splash pictures are separate controls and frame picks one. Draw restarts a drop before
    // frame can reach kSplashFrames here.
    if (drop.state != 0) {
        VXScaCtrl& splash = splashControls_[drop.frame];
        splash.SetPosition(x, y);
        splash.DrawFrame(target_, FrameNow(splash, now));
        return;
    }
    VXScaCtrl& control = dropControls_[drop.kind];
    uint32_t frame = FrameNow(control, now);
    if (speedX_[drop.kind] < 0 || !source_ || frame >= control.GetTable().size()) {
        control.SetPosition(x, y);
        control.DrawFrame(target_, frame);
        return;
    }
    // Drops falling to the right show their picture mirrored: decoded once by the source.
    const VXScaCtrl::Entry& entry = control.GetTable()[frame];
    VXFrameSurfaces mirrored;
    if (source_->GetFrameSurfaces(control.GetAnimationId(), control.GetVariant(), entry.frame, true, &mirrored) ==
        VX_OK)
        BlitWithMask(target_, mirrored.picture, mirrored.mask, x - entry.anchorX, y - entry.anchorY);
}

VXResult VXEffectRain::Draw() {
    if (!target_)
        return VX_E_BAD_ARG;
    if (wanted_ == 0 && drops_.empty())
        return VX_E_EFFECT_LOCAL;
    uint32_t now = platform::TickCount();
    // The first frame has no earlier one to measure from.
    uint32_t dt = framed_ ? now - lastFrame_ : 0;
    framed_ = true;
    lastFrame_ = now;
    spawner_.BeginFrame(now, drops_.size(), wanted_);
    if (spawner_.GetMode() == VXWeatherSpawner::kGrow && spawner_.TakeChance()) {
        drops_.emplace_back();
        NewDrop(drops_.back());
    }
    int64_t left = 0, top = 0;
    // Without a zone the view stands at the origin.
    if (GetView(&left, &top) != VX_OK)
        left = top = 0;

    // Going backward, an erase shifts only drops already handled, and drops added at the end are
    // not visited in this frame.
    for (size_t i = drops_.size(); i-- > 0;) {
        Drop& drop = drops_[i];
        if (drop.state == 0) {
            // The signed 64-bit sum keeps a negative interval comparable. With interval 9 and dt
            // 3, a timer of 4 goes to 7, and the next frame steps at 10 and starts from 0. However
            // long the frame, the drop makes one step.
            if (int64_t(drop.timer) + dt < drop.interval) {
                drop.timer += dt;
            } else {
                drop.timer = 0;
                drop.x += speedX_[drop.kind];
                drop.y += speedY_[drop.kind];
            }
            if (drop.y > drop.splashLine) {
                drop.state = 1;
                drop.frame = 0;
                drop.timer = 0;
                int32_t splashWidth = splashControls_[0].GetFrameWidth(0);
                int32_t dropWidth = dropControls_[drop.kind].GetFrameWidth(0);
                // Puts the splash's centre under the drop's: a splash 20 wide and a drop 4 wide
                // give 16 / 2 = 8 pixels to the left, or 8192 units.
                drop.x -= (splashWidth - dropWidth) / 2 * 1024;
                drop.y += splashControls_[0].GetFrameHeight(0) * 1024;
            }
        } else {
            if (int64_t(drop.timer) + dt < kSplashFrameTime) {
                drop.timer += dt;
            } else {
                ++drop.frame;
                drop.timer = 0;
            }
            if (drop.frame >= kSplashFrames) {
                VXWeatherSpawner::Mode mode = spawner_.GetMode();
                if (mode == VXWeatherSpawner::kShrink && spawner_.TakeChance()) {
                    drops_.erase(drops_.begin() + ptrdiff_t(i));
                    // Index i now holds a drop already drawn, or none, so the draw below must be
                    // skipped.
                    continue;
                }
                if (mode == VXWeatherSpawner::kGrow && spawner_.TakeChance()) {
                    drops_.emplace_back();
                    NewDrop(drops_.back());
                }
                // Indexed again because emplace_back may have moved the storage and left the
                // reference drop dangling.
                NewDrop(drops_[i]);
            }
        }
        DrawDrop(drops_[i], left, top, now);
    }
    if (drops_.capacity() >= 32 && drops_.size() <= drops_.capacity() / 2)
        drops_.shrink_to_fit();
    return VX_OK;
}

// ---- VXEffectSnow ----

VXResult VXEffectSnow::Init() {
    flakes_.reserve(16);
    // The rotation is -pi/2 in single precision, as the paths were always built.
    const double r = double(float(-1.5707963267948966));
    // The turn makes a sine wave along x run down the screen: x is about -s and y about t. In
    // single precision cosR falls just below zero, and truncation makes that count: t = 90 with s
    // = 20 gives (-20, 89), where double precision would give y = 90.
    const double sinR = std::sin(r), cosR = std::cos(r);
    for (int path = 0; path < kPaths; ++path) {
        int32_t amplitude = RandomInRange(4, 36);
        int32_t phase = RandomInRange(0, 6);
        for (int t = 0; t < kPathLength; ++t) {
            int32_t s = static_cast<int32_t>(std::sin(t * 3.141592653589793 / 180.0 + phase) * amplitude);
            paths_[path][t].x = static_cast<int32_t>(t * cosR + s * sinR);
            paths_[path][t].y = static_cast<int32_t>(s * cosR - t * sinR);
        }
    }
    return VX_OK;
}

VXResult VXEffectSnow::SetParam(uint32_t id, int32_t value) {
    switch (id) {
    case 1:
        wanted_ = value < 0 ? 0 : uint32_t(value);
        return VX_OK;
    case 2:
        if (value >= 0 && value <= 2)
            mode_ = value;
        return VX_OK;
    default:
        return VX_E_RANGE;
    }
}

void VXEffectSnow::SetSource(VXAnimationSource* source) {
    for (int i = 0; i < 3; ++i)
        LoadLooping(flakeControls_[i], source, 20 + i);
}

void VXEffectSnow::Stop() {
    wanted_ = 0;
    mode_ = 2;
}

void VXEffectSnow::Clear() {
    wanted_ = 0;
    flakes_.clear();
    flakes_.shrink_to_fit();
}

void VXEffectSnow::NewFlake(Flake& flake) {
    flake.kind = RandomInRange(0, 3);
    flake.path = RandomInRange(0, kPaths);
    flake.position = 0;
    flake.baseX = RandomInRange(-5, width_ + 5);
    flake.baseY = RandomInRange(-20, 0);
    // Speed counts path points a frame, so kind 0 takes 360 frames for a path and kind 2 takes
    // 120.
    flake.speed = flake.kind + 1;
}

VXResult VXEffectSnow::Draw() {
    if (!target_)
        return VX_E_BAD_ARG;
    uint32_t now = platform::TickCount();
    spawner_.BeginFrame(now, flakes_.size(), wanted_);
    if (spawner_.GetMode() == VXWeatherSpawner::kGrow && spawner_.TakeChance()) {
        flakes_.emplace_back();
        NewFlake(flakes_.back());
    }
    for (size_t i = flakes_.size(); i-- > 0;) {
        Flake& flake = flakes_[i];
        flake.position += flake.speed;
        if (flake.position >= kPathLength) {
            // The base moves down by the path's last height, so the flake goes on falling from
            // there instead of jumping back up.
            flake.baseY += paths_[flake.path][kPathLength - 1].y;
            flake.position = 0;
        }
        const Point& point = paths_[flake.path][flake.position];
        int32_t x = flake.baseX + point.x, y = flake.baseY + point.y;
        VXScaCtrl& control = flakeControls_[flake.kind];
        control.SetPosition(x, y);
        control.DrawFrame(target_, FrameNow(control, now));
        if (y >= height_) {
            VXWeatherSpawner::Mode mode = spawner_.GetMode();
            if (mode == VXWeatherSpawner::kShrink && spawner_.TakeChance()) {
                flakes_.erase(flakes_.begin() + ptrdiff_t(i));
                continue;
            }
            if (mode == VXWeatherSpawner::kGrow && spawner_.TakeChance()) {
                flakes_.emplace_back();
                NewFlake(flakes_.back());
            }
            NewFlake(flakes_[i]);
        }
    }
    if (flakes_.capacity() >= 32 && flakes_.size() <= flakes_.capacity() / 2)
        flakes_.shrink_to_fit();
    return VX_OK;
}
