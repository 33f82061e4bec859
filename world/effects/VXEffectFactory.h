// The effect family of the object factory (class identifiers 0x5000xxxx). Effect players and
// tracks are made directly by the client and have no row here.
#pragma once

#include "core/VXObject.h"

#include <cstdint>

inline constexpr uint32_t VX_CLASS_EFFECT_RAIN = 0x50000001;
inline constexpr uint32_t VX_CLASS_EFFECT_SNOW = 0x50000002;
inline constexpr uint32_t VX_CLASS_NUM_OVER_HEAD = 0x50000003;
inline constexpr uint32_t VX_CLASS_BUBBLE_BOX = 0x50000004;

// A new, initialised effect owned by the caller, or null.
VXObject* VXCreateEffectObject(uint32_t classId);
