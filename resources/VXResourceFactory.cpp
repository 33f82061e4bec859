/*
 * Turns a numeric class code into a newly built object by way of two switches. The record switch
 * serves the stream and buffer readers, which pass it codes taken straight from the data. The
 * class-id switch handles the three per-file managers itself and leaves everything else to the
 * record switch. Both return a plain pointer that the caller then owns.
 */
#include "resources/VXResourceFactory.h"

#include "resources/VXMapRecords.h"
#include "resources/VXMultiAniRecords.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceMapZone.h"
#include "resources/VXScaRecords.h"

namespace {
template <class T> T* Make() { return VXNewInitialised<T>(nullptr); }
} // namespace

VXResourceObject* VXCreateResourceRecord(uint32_t typeCode) {
    switch (typeCode) {
    case VX_RES_PATH_UNIT: return Make<VXPathUnit>();
    case VX_RES_PATH_INFO: return Make<VXPathInfo>();
    case VX_RES_PATH_MNGR: return Make<VXPathMngr>();
    case VX_RES_INNER_MASS_INDEX: return Make<VXInnerMassIndex>();
    case VX_RES_MAP_ZONE_INFO: return Make<VXMapZoneInfo>();
    case VX_RES_CONVERING_INFO: return Make<VXConveringInfo>();
    case VX_RES_MAP_MASS_INFO: return Make<VXMapMassInfo>();
    case VX_RES_SCA_FRAME: return Make<VXScaFrame>();
    case VX_RES_SCA_HEADER: return Make<VXScaHeader>();
    case VX_RES_SOUND_UNIT: return Make<VXSoundUnit>();
    case VX_RES_SOUND_INFO: return Make<VXSoundInfo>();
    case VX_RES_ANI_CHANNEL: return Make<VXAniChannel>();
    case VX_RES_SOUND_CHANNEL: return Make<VXSoundChannel>();
    case VX_RES_ANI_TYPE: return Make<VXAniType>();
    case VX_RES_RIVER_WAVE_GROUP_UNIT: return Make<VXRiverWaveGroupUnit>();
    case VX_RES_RIVER_WAVE_GROUP_MNGR: return Make<VXRiverWaveGroupMngr>();
    case VX_RES_MULTI_ANI_HEAD: return Make<VXMultiAniHead>();
    case VX_RES_MULTI_ANI_FRAME_INFO: return Make<VXMultiAniFrameInfo>();
    case VX_RES_PACK_MAP_MASS_INFO: return Make<VXPackMapMassInfo>();
    case VX_RES_ACTION_MANAGER: return Make<VXActionManager>();
    case VX_RES_ACTION_INFO: return Make<VXActionInfo>();
    // The record readers turn this null into VX_E_OUT_OF_MEMORY, so an unknown code and a failed
    // creation look the same to their callers.
    default: return nullptr;
    }
}

VXObject* VXCreateResourceObjectByClassId(uint32_t classId) {
    switch (classId) {
    case VX_RES_MAP_ZONE: return Make<VXResourceMapZone>();
    case VX_RES_MAP_MASS: return Make<VXResourceMapMass>();
    case VX_RES_ANIMATION: return Make<VXResourceAnimation>();
    // A new manager class needs its own case above; falling through to the record switch would
    // give null for it.
    default: return VXCreateResourceRecord(classId);
    }
}
