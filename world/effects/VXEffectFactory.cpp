#include "world/effects/VXEffectFactory.h"

VXObject* VXCreateEffectObject(uint32_t classId) {
    switch (classId) {
    case VX_CLASS_EFFECT_RAIN:     // pending: weather
    case VX_CLASS_EFFECT_SNOW:     // pending: weather
    case VX_CLASS_NUM_OVER_HEAD:   // pending: overhead effects
    case VX_CLASS_BUBBLE_BOX:      // pending: overhead effects
    default:
        return nullptr;
    }
}
