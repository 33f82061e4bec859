/*
 * Maps four effect class identifiers to newly built and initialised objects. The null argument
 * asks for no result code, so an unknown identifier and a failed creation both come back as null.
 */
#include "world/effects/VXEffectFactory.h"

#include "world/effects/VXEffectWeather.h"
#include "world/effects/VXOverheadEffects.h"

VXObject* VXCreateEffectObject(uint32_t classId) {
    switch (classId) {
    case VX_CLASS_EFFECT_RAIN:
        return VXNewInitialised<VXEffectRain>(nullptr);
    case VX_CLASS_EFFECT_SNOW:
        return VXNewInitialised<VXEffectSnow>(nullptr);
    case VX_CLASS_NUM_OVER_HEAD:
        return VXNewInitialised<VXNumOverHead>(nullptr);
    case VX_CLASS_BUBBLE_BOX:
        return VXNewInitialised<VXHubbleBubbleBox>(nullptr);
    default:
        return nullptr;
    }
}
