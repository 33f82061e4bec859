// Screen effects (class family 0x5000xxxx): the base every effect shares and the manager that
// registers them by identifier. The client's effect list owns them (VXClientEffects.h).
#pragma once

#include "core/VXObject.h"
#include "core/VXRandom.h"
#include "core/VXScriptDataRef.h"
#include "resources/VXIdHashMap.h"
#include "world/VXPropertyTable.h"

#include <cstdint>

class CGfxSurface;
class VXSurfaceHolder;

inline constexpr uint32_t VX_CLASS_EFFECT = 0x50000000;
// Effect players and tracks: drawn among the world objects by map row.
inline constexpr uint32_t VX_CLASS_GROUND_EFFECT = 0x50000005;

// Status of an effect.
inline constexpr uint32_t VX_EFFECT_NOT_STARTED = 0;
inline constexpr uint32_t VX_EFFECT_RUNNING = 1;
inline constexpr uint32_t VX_EFFECT_FINISHED = 2;

// Properties the effects read through script data references.
inline constexpr uint32_t VX_PROP_SHOWN = 1022;
inline constexpr uint32_t VX_PROP_MAP_X = 2003;
inline constexpr uint32_t VX_PROP_MAP_Y = 2004;
// VX_PROP_DRAW_X, VX_PROP_DRAW_Y and the view's top and left come with the property table.

// The random numbers of the effects (drops, flakes, sway paths). Tests install scripted ones.
class VXEffectRandomSource {
public:
    virtual ~VXEffectRandomSource() = default;
    virtual uint32_t Next() = 0;
};
// The source in force; a tick-seeded generator when none is installed.
VXEffectRandomSource& VXGetEffectRandom();
// Installs a source (not owned) for the life of the scope.
class VXEffectRandomScope {
public:
    explicit VXEffectRandomScope(VXEffectRandomSource& source);
    ~VXEffectRandomScope();
    VXEffectRandomScope(const VXEffectRandomScope&) = delete;
    VXEffectRandomScope& operator=(const VXEffectRandomScope&) = delete;

private:
    VXEffectRandomSource* previous_;
};

// Clamps a 64-bit screen coordinate into 32 bits.
inline int32_t VXClampToInt32(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

class VXEffectObject : public VXObject {
public:
    VXEffectObject() = default;
    ~VXEffectObject() override = default;

    uint32_t GetClassId() const override { return VX_CLASS_EFFECT; }

    virtual void SetTarget(VXSurfaceHolder* target) { target_ = target; }
    // VX_E_BAD_ARG for a side below 1 or above 65535 (wrapping divides by it, x 1024 overflows).
    virtual VXResult SetSize(int32_t width, int32_t height);
    // The followed object's display position and the current zone's view.
    virtual VXResult BindToObject(uint32_t objectId);
    virtual void SetPosition(int32_t x, int32_t y) {
        x_ = x;
        y_ = y;
    }
    virtual VXResult Draw() { return VX_OK; }
    virtual void SetLoops(int32_t) {}
    virtual uint32_t GetStatus() { return VX_EFFECT_NOT_STARTED; }
    virtual void SetDuration(uint32_t value) { duration_ = value; }
    virtual VXResult GetSortPoint(int32_t*, int32_t*) { return VX_E_NOTHING; }
    virtual void Stop() {}
    virtual void Clear() {}
    virtual VXResult SetParam(uint32_t, int32_t) { return VX_OK; }
    // A random integer in [a, b); a when the range is empty.
    virtual int32_t RandomInRange(int32_t a, int32_t b);
    // The followed object's position on the screen (display position less the view). On failure
    // the reference's error, and the outputs are left alone.
    virtual VXResult GetScreenOffset(int32_t* x, int32_t* y);

    uint32_t GetId() const { return id_; }
    void SetId(uint32_t id) { id_ = id; }
    VXSurfaceHolder* GetTarget() const { return target_; }
    int32_t GetX() const { return x_; }
    int32_t GetY() const { return y_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    uint32_t GetDurationValue() const { return duration_; }

protected:
    // The view's left and top (the zone's 8003 and 8002).
    VXResult GetView(int64_t* left, int64_t* top);

    int32_t x_ = 0, y_ = 0;
    VXSurfaceHolder* target_ = nullptr;
    int32_t width_ = 800, height_ = 600;
    uint32_t id_ = 0;
    uint32_t duration_ = 0;
    VXScriptDataRef displayX_, displayY_, viewLeft_, viewTop_;
};

// Reads an integer through a reference; the reference's error on failure.
VXResult VXEffectRead(VXScriptDataRef& ref, int64_t* value);

// Effects by identifier (16 buckets). Holds pointers only: the client's effect list deletes.
class VXEffectObjectManager : public VXObject {
public:
    VXEffectObjectManager();
    ~VXEffectObjectManager() override = default;

    VXResult Init() override;
    // A fresh identifier: low 31 bits of the manager's generator, never 0, never one held.
    uint32_t NewId();
    // Seeds the identifier generator (tests).
    void SeedIds(uint32_t seed) { random_.SeedWith(seed); }
    // VX_E_BAD_ARG for a null effect, identifier 0 or an identifier already held.
    VXResult Add(VXEffectObject* effect);
    VXResult Find(uint32_t id, VXEffectObject** effect) const;
    VXResult Remove(uint32_t id);
    void Clear();
    uint32_t GetCount() const { return map_.GetCount(); }
    VXIdHashMap& GetMap() { return map_; }

private:
    VXIdHashMap map_;
    VXRandom random_;
};
