/*
 * Draws animations that follow a world object through data references, in one of two ways. The
 * player turns its layer into a screen point at each draw and hands that point to a single
 * playback control. The track flies a line to the object: Destination finds the current end point,
 * AimFrom starts the stepper toward it, and Draw moves the stepper and shows the control for the
 * flight direction. BindToObject has to come before drawing, and a reference that cannot be read
 * ends the call with its error.
 */
#include "world/effects/VXEffectPlayer.h"

#include "core/VXText.h"
#include "platform/Clock.h"

int64_t VXLayerCoordinate(int32_t layer, int64_t a, int64_t b) {
    switch (layer) {
    case VX_LAYER_TOWARD_MAP:
        // With a = 100 and b = 40 this gives 100 - 120 / 3 = 60. Multiplying first leaves only the
        // last division to truncate.
        return a + (b - a) * 2 / 3;
    case VX_LAYER_HALFWAY:
        // The shift rounds down: for b - a = -5 it gives -3, where a division by 2 would give -2.
        return a + ((b - a) >> 1);
    case VX_LAYER_MAP:
        return b;
    default:
        return a;
    }
}

// ---- VXEffectPlayer ----

void VXEffectPlayer::PlayAt(VXAnimationSource* source, uint32_t animationId, int32_t variant, int32_t layer) {
    if (!source)
        return;
    control_.Init();
    control_.SetSource(source);
    // The result is kept because playing_ becomes true either way; GetStatus needs it to end a
    // player whose load failed.
    loaded_ = control_.Load(animationId, variant) == VX_OK;
    control_.Play(1);
    playing_ = true;
    layer_ = layer;
}

VXResult VXEffectPlayer::BindToObject(uint32_t objectId) {
    VXEffectObject::BindToObject(objectId);
    mapX_.Set(VX_DATAREF_OBJECT, objectId, VX_PROP_MAP_X, 0);
    mapY_.Set(VX_DATAREF_OBJECT, objectId, VX_PROP_MAP_Y, 0);
    objectId_ = objectId;
    return VX_OK;
}

void VXEffectPlayer::SetLoops(int32_t count) { control_.Play(static_cast<int16_t>(count)); }

VXResult VXEffectPlayer::GetSortPoint(int32_t* x, int32_t* y) {
    int64_t mx = 0, my = 0;
    VXResult result = VXEffectRead(mapX_, &mx);
    if (result == VX_OK)
        result = VXEffectRead(mapY_, &my);
    if (result != VX_OK)
        return result;
    int64_t sortY = my;
    // With the object at (50, 20), a fixed point at (60, 19) or (40, 20) lies before it and gives
    // row 19, while (60, 20) gives row 20.
    if (layer_ == VX_LAYER_MAP)
        sortY = my - 1;
    else if (layer_ == VX_LAYER_FIXED_POINT && (fixedY_ < my || (fixedY_ == my && fixedX_ < mx)))
        sortY = my - 1;
    if (x)
        *x = VXClampToInt32(mx);
    if (y)
        *y = VXClampToInt32(sortY);
    return VX_OK;
}

uint32_t VXEffectPlayer::GetStatus() {
    // An object that is gone or hidden takes its effects with it.
    VXScriptDataRef shown;
    shown.Set(VX_DATAREF_OBJECT, objectId_, VX_PROP_SHOWN, 0);
    int64_t flag = 0;
    if (VXEffectRead(shown, &flag) != VX_OK || flag == 0)
        return VX_EFFECT_FINISHED;
    // An animation that never loaded would otherwise stay for ever.
    if (!loaded_)
        return VX_EFFECT_FINISHED;
    return control_.IsPlaying() ? VX_EFFECT_RUNNING : VX_EFFECT_FINISHED;
}

VXResult VXEffectPlayer::GetLayerPoint(int32_t* x, int32_t* y) {
    int64_t left = 0, top = 0;
    VXResult result = GetView(&left, &top);
    if (result != VX_OK)
        return result;
    int64_t px = 0, py = 0;
    if (layer_ == VX_LAYER_FIXED_POINT) {
        px = int64_t(fixedX_) - left;
        py = int64_t(fixedY_) - top;
    } else {
        int64_t dx = 0, dy = 0, mx = 0, my = 0;
        result = VXEffectRead(displayX_, &dx);
        if (result == VX_OK)
            result = VXEffectRead(displayY_, &dy);
        // The map position is read only for layers that use it, so a failed map read cannot stop
        // the others.
        bool needsMap = layer_ == VX_LAYER_TOWARD_MAP || layer_ == VX_LAYER_HALFWAY || layer_ == VX_LAYER_MAP;
        if (result == VX_OK && needsMap)
            result = VXEffectRead(mapX_, &mx);
        if (result == VX_OK && needsMap)
            result = VXEffectRead(mapY_, &my);
        if (result != VX_OK)
            return result;
        px = VXLayerCoordinate(layer_, dx - left, mx - left);
        py = VXLayerCoordinate(layer_, dy - top, my - top);
    }
    if (x)
        *x = VXClampToInt32(px);
    if (y)
        *y = VXClampToInt32(py);
    return VX_OK;
}

VXResult VXEffectPlayer::Draw() {
    if (!playing_)
        return VX_OK;
    int32_t x = 0, y = 0;
    VXResult result = GetLayerPoint(&x, &y);
    if (result != VX_OK)
        return result;
    control_.SetPosition(x, y);
    control_.Update(target_, platform::TickCount());
    return VX_OK;
}

// ---- VXEffectTrack ----

VXEffectTrack::VXEffectTrack() = default;
VXEffectTrack::~VXEffectTrack() = default;

void VXEffectTrack::SetAnimation(VXAnimationSource* source, uint32_t animationId) {
    if (!source)
        return;
    source_ = source;
    animationId_ = animationId;
    active_ = true;
}

VXResult VXEffectTrack::BindToObject(uint32_t objectId) {
    VXEffectObject::BindToObject(objectId);
    mapX_.Set(VX_DATAREF_OBJECT, objectId, VX_PROP_MAP_X, 0);
    mapY_.Set(VX_DATAREF_OBJECT, objectId, VX_PROP_MAP_Y, 0);
    return VX_OK;
}

void VXEffectTrack::BindView(uint32_t zoneId) {
    viewLeft_.Set(VX_DATAREF_ZONE, zoneId, VX_PROP_VIEW_LEFT, 0);
    viewTop_.Set(VX_DATAREF_ZONE, zoneId, VX_PROP_VIEW_TOP, 0);
}

void VXEffectTrack::Stop() {
    active_ = false;
    stepper_.Stop();
}

VXResult VXEffectTrack::GetSortPoint(int32_t* x, int32_t* y) {
    int64_t mx = 0, my = 0;
    VXResult result = VXEffectRead(mapX_, &mx);
    if (result == VX_OK)
        result = VXEffectRead(mapY_, &my);
    if (result != VX_OK)
        return result;
    if (x)
        *x = VXClampToInt32(mx);
    // One row past the object, so the missile sorts after what it flies to.
    if (y)
        *y = VXClampToInt32(my + 1);
    return VX_OK;
}

VXResult VXEffectTrack::Destination(int64_t* x, int64_t* y, int64_t* left, int64_t* top) {
    int64_t dx = 0, dy = 0, mx = 0, my = 0;
    VXResult result = GetView(left, top);
    if (result == VX_OK)
        result = VXEffectRead(displayX_, &dx);
    if (result == VX_OK)
        result = VXEffectRead(displayY_, &dy);
    if (result == VX_OK)
        result = VXEffectRead(mapX_, &mx);
    if (result == VX_OK)
        result = VXEffectRead(mapY_, &my);
    if (result != VX_OK)
        return result;
    *x = VXClampToInt32(VXLayerCoordinate(VX_LAYER_TOWARD_MAP, dx - *left, mx - *left));
    *y = VXClampToInt32(VXLayerCoordinate(VX_LAYER_TOWARD_MAP, dy - *top, my - *top));
    return VX_OK;
}

void VXEffectTrack::AimFrom(int32_t x, int32_t y, int64_t px, int64_t py, int64_t left, int64_t top) {
    endX_ = static_cast<int32_t>(px);
    endY_ = static_cast<int32_t>(py);
    stepper_.Init(x, y, endX_, endY_);
    direction_ = DirectionTo(x, y, endX_, endY_);
    // The stepper's points are screen points under this view. Draw needs it to carry them over to
    // a later view.
    aimLeft_ = left;
    aimTop_ = top;
    ++aims_;
}

VXResult VXEffectTrack::Aim(int32_t x, int32_t y) {
    int64_t px = 0, py = 0, left = 0, top = 0;
    VXResult result = Destination(&px, &py, &left, &top);
    if (result != VX_OK) {
        Stop();
        return result;
    }
    AimFrom(x, y, px, py, left, top);
    return VX_OK;
}

VXResult VXEffectTrack::Draw() {
    if (!active_)
        return VX_OK;
    int64_t px = 0, py = 0, left = 0, top = 0;
    VXResult result = Destination(&px, &py, &left, &top);
    if (result != VX_OK) {
        // The destination is gone: the missile has nowhere to fly.
        Stop();
        return result;
    }
    // A stepper at 300, aimed with the view's left at 1000, starts again at 300 + 1000 - 1040 =
    // 260 once the view is at 1040, which is the same map point.
    if (px != endX_ || py != endY_) {
        // Start again from where the missile stands on today's screen.
        int32_t x = VXClampToInt32(int64_t(stepper_.GetX()) + aimLeft_ - left);
        int32_t y = VXClampToInt32(int64_t(stepper_.GetY()) + aimTop_ - top);
        AimFrom(x, y, px, py, left, top);
    }
    // The direction indexes eight controls, so a value outside 0 to 7 falls back to the first.
    if (direction_ < 0 || direction_ > 7)
        direction_ = 0;
    // Each direction gets its control on first use and keeps it, so a missile that turns back goes
    // on with the earlier one. The source, animation and loop count are read only at that moment.
    auto& control = controls_[direction_];
    if (!control) {
        control = std::make_unique<VXScaBufferCtrl>();
        control->Init();
        control->SetSource(source_);
        control->Load(animationId_, direction_);
        control->Play(loops_);
    }
    int32_t x = 0, y = 0;
    // Step gives 0 on arrival as well as when idle, so the end point itself is not drawn.
    if (stepper_.Step(&x, &y, stepsPerFrame_) == 0)
        return VX_OK;
    // The object can move along with the view and leave the end point unchanged, so no new aim
    // happens and the scroll since the last aim is taken off here. After a new aim the two views
    // cancel out.
    control->x = VXClampToInt32(int64_t(x) + aimLeft_ - left);
    control->y = VXClampToInt32(int64_t(y) + aimTop_ - top);
    control->Update(target_, platform::TickCount());
    return VX_OK;
}
