// Animations tied to world objects: the effect player plays one animation on or beside an
// object (casts, hits, buffs, marks on the ground); the track flies an animation in a straight
// line to an object (missiles). Both sort among the world objects by map row.
#pragma once

#include "resources/VXScaCtrl.h"
#include "world/effects/VXEffectObject.h"
#include "world/effects/VXLineStepper.h"

#include <memory>

class VXAnimationSource;

// Where a player draws: D the object's display position, M its map position, V the view.
enum VXEffectLayer : int32_t {
    VX_LAYER_TOWARD_MAP = 1,  // D - V two thirds of the way toward M - V
    VX_LAYER_DISPLAY = 2,     // D - V (also every value not listed)
    VX_LAYER_FIXED_POINT = 3, // the fixed map point less V
    VX_LAYER_DISPLAY_4 = 4,   // D - V
    VX_LAYER_HALFWAY = 5,     // halfway from D - V to M - V
    VX_LAYER_MAP = 6,         // M - V
};

class VXEffectPlayer : public VXEffectObject {
public:
    uint32_t GetClassId() const override { return VX_CLASS_GROUND_EFFECT; }

    // Loads (animation, variant) from the source and plays it once on a layer; nothing without
    // a source. A load that fails leaves the player finished.
    void PlayAt(VXAnimationSource* source, uint32_t animationId, int32_t variant, int32_t layer);
    VXResult BindToObject(uint32_t objectId) override;
    void SetFixedPoint(int32_t x, int32_t y) {
        fixedX_ = x;
        fixedY_ = y;
    }
    void SetLoops(int32_t count) override;
    void Stop() override { playing_ = false; }
    void Clear() override { playing_ = false; }
    // The object's map position; one row earlier on layer 6, and on layer 3 when the fixed point
    // lies before the object. The reference's error with the outputs untouched.
    VXResult GetSortPoint(int32_t* x, int32_t* y) override;
    uint32_t GetStatus() override;
    VXResult Draw() override;

    // The screen point of the layer (64-bit sums, clamped). The reference's error on failure.
    VXResult GetLayerPoint(int32_t* x, int32_t* y);
    int32_t GetLayer() const { return layer_; }
    bool IsPlaying() const { return playing_; }
    uint32_t GetObjectId() const { return objectId_; }
    VXScaCtrl& GetControl() { return control_; }

private:
    VXScaCtrl control_;
    bool playing_ = false;
    bool loaded_ = false;
    int32_t layer_ = 1;
    VXScriptDataRef mapX_, mapY_;
    uint32_t objectId_ = 0;
    int32_t fixedX_ = 0, fixedY_ = 0;
};

class VXEffectTrack : public VXEffectObject {
public:
    static constexpr int32_t kUnaimed = int32_t(0xABCDDCBA);

    VXEffectTrack();
    ~VXEffectTrack() override;
    uint32_t GetClassId() const override { return VX_CLASS_GROUND_EFFECT; }

    // The animation whose variants 0-7 are the eight directions; nothing without a source.
    void SetAnimation(VXAnimationSource* source, uint32_t animationId);
    VXResult BindToObject(uint32_t objectId) override;
    // Binds the view references again (the current zone's 8003 and 8002).
    void BindView(uint32_t zoneId);
    // Aims from a screen point at the destination; the reference's error when it is gone (the
    // track then stops).
    VXResult Aim(int32_t x, int32_t y);
    void SetLoops(int32_t count) override { loops_ = static_cast<int16_t>(count); }
    void Stop() override;
    VXResult GetSortPoint(int32_t* x, int32_t* y) override;
    uint32_t GetStatus() override { return stepper_.IsActive() ? VX_EFFECT_RUNNING : VX_EFFECT_FINISHED; }
    VXResult Draw() override;

    void SetStepsPerFrame(uint32_t steps) { stepsPerFrame_ = steps; }
    int32_t GetDirection() const { return direction_; }
    int32_t GetEndX() const { return endX_; }
    int32_t GetEndY() const { return endY_; }
    uint32_t GetAimCount() const { return aims_; }
    const LineStepper& GetStepper() const { return stepper_; }

private:
    // The destination's layer-1 point on the screen and the view it was taken with.
    VXResult Destination(int64_t* x, int64_t* y, int64_t* left, int64_t* top);
    void AimFrom(int32_t x, int32_t y, int64_t px, int64_t py, int64_t left, int64_t top);

    std::unique_ptr<VXScaBufferCtrl> controls_[8];
    bool active_ = false;
    VXAnimationSource* source_ = nullptr;
    uint32_t animationId_ = 0;
    int16_t loops_ = 1;
    int32_t direction_ = 0;
    VXScriptDataRef mapX_, mapY_;
    LineStepper stepper_;
    int32_t endX_ = kUnaimed, endY_ = kUnaimed;
    int64_t aimLeft_ = 0, aimTop_ = 0;
    uint32_t stepsPerFrame_ = 1;
    uint32_t aims_ = 0;
};

// The layer arithmetic on its own: a = D - V and b = M - V, both in 64 bits.
int64_t VXLayerCoordinate(int32_t layer, int64_t a, int64_t b);
