/*
 * Provides what the effects share: replaceable random numbers, positions read through script data
 * references, and the identifier map. BindToObject only points the references at an object and the
 * zone; GetScreenOffset reads them at each call, so an effect follows its object as it moves. The
 * manager issues identifiers and finds effects but never deletes them.
 */
#include "world/effects/VXEffectObject.h"

#include "world/VXScriptData.h"

namespace {

class TickSeededRandom : public VXEffectRandomSource {
public:
    uint32_t Next() override { return random_.Next(); }

private:
    VXRandom random_;
};

VXEffectRandomSource* gRandom = nullptr;

} // namespace

VXEffectRandomSource& VXGetEffectRandom() {
    if (!gRandom) {
        // Built on first use and kept, so later calls continue one sequence instead of seeding
        // again.
        static TickSeededRandom fallback;
        return fallback;
    }
    return *gRandom;
}

// The former source is remembered, so scopes can nest; they must end in reverse order for the
// right one to return.
VXEffectRandomScope::VXEffectRandomScope(VXEffectRandomSource& source) : previous_(gRandom) { gRandom = &source; }
VXEffectRandomScope::~VXEffectRandomScope() { gRandom = previous_; }

VXResult VXEffectRead(VXScriptDataRef& ref, int64_t* value) {
    int32_t v = 0;
    VXResult result = VXScriptDataGetInteger(ref, &v);
    if (result == VX_OK)
        *value = v;
    return result;
}

// ---- VXEffectObject ----

VXResult VXEffectObject::SetSize(int32_t width, int32_t height) {
    // Both sides are checked before either is stored, so a refused size leaves the old one whole.
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return VX_E_BAD_ARG;
    width_ = width;
    height_ = height;
    return VX_OK;
}

VXResult VXEffectObject::BindToObject(uint32_t objectId) {
    displayX_.Set(VX_DATAREF_OBJECT, objectId, VX_PROP_DRAW_X, 0);
    displayY_.Set(VX_DATAREF_OBJECT, objectId, VX_PROP_DRAW_Y, 0);
    viewLeft_.Set(VX_DATAREF_ZONE, 0, VX_PROP_VIEW_LEFT, 0);
    viewTop_.Set(VX_DATAREF_ZONE, 0, VX_PROP_VIEW_TOP, 0);
    return VX_OK;
}

int32_t VXEffectObject::RandomInRange(int32_t a, int32_t b) {
    // The span is taken in 64 bits because b - a can exceed 32. For a = -5 and b = 5 it is 10, and
    // a draw of 23 gives -5 + 3 = -2.
    int64_t span = int64_t(b) - a;
    if (span <= 0)
        return a;
    return static_cast<int32_t>(a + int64_t(VXGetEffectRandom().Next() % uint64_t(span)));
}

VXResult VXEffectObject::GetView(int64_t* left, int64_t* top) {
    int64_t l = 0, t = 0;
    VXResult result = VXEffectRead(viewLeft_, &l);
    if (result == VX_OK)
        result = VXEffectRead(viewTop_, &t);
    // The outputs are written together, only once both reads have succeeded.
    if (result == VX_OK) {
        *left = l;
        *top = t;
    }
    return result;
}

VXResult VXEffectObject::GetScreenOffset(int32_t* x, int32_t* y) {
    int64_t dx = 0, dy = 0, left = 0, top = 0;
    VXResult result = VXEffectRead(displayX_, &dx);
    if (result == VX_OK)
        result = VXEffectRead(displayY_, &dy);
    if (result == VX_OK)
        result = GetView(&left, &top);
    if (result != VX_OK)
        return result;
    if (x)
        *x = VXClampToInt32(dx - left);
    if (y)
        *y = VXClampToInt32(dy - top);
    return VX_OK;
}

// ---- VXEffectObjectManager ----

VXEffectObjectManager::VXEffectObjectManager() = default;

VXResult VXEffectObjectManager::Init() { return map_.Init(); }

uint32_t VXEffectObjectManager::NewId() {
    for (;;) {
        // The mask keeps the top bit clear for VX_DRAW_ORDER_EFFECT. The identifier is not
        // reserved until Add stores it.
        uint32_t id = random_.Next() & 0x7FFFFFFFu;
        VXEffectObject* held = nullptr;
        if (id != 0 && map_.Find(id, &held) != VX_OK)
            return id;
    }
}

VXResult VXEffectObjectManager::Add(VXEffectObject* effect) {
    if (!effect || effect->GetId() == 0)
        return VX_E_BAD_ARG;
    VXEffectObject* held = nullptr;
    if (map_.Find(effect->GetId(), &held) == VX_OK)
        return VX_E_BAD_ARG;
    return map_.Insert(effect->GetId(), effect);
}

VXResult VXEffectObjectManager::Find(uint32_t id, VXEffectObject** effect) const { return map_.Find(id, effect); }

VXResult VXEffectObjectManager::Remove(uint32_t id) { return map_.Remove(id); }

void VXEffectObjectManager::Clear() {
    map_.Free();
    // Init follows Free so that the map is set up again for later effects.
    map_.Init();
}
