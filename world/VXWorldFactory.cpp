/*
 * Turns a class identifier into a new world object through one switch, in which each row names the
 * concrete type to build and initialise.
 */
#include "world/VXWorldFactory.h"

#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"

VXObject* VXCreateWorldObject(uint32_t classId) {
    // Receives the outcome of Init but is not passed on, so a caller sees a failure only as null.
    VXResult result = VX_OK;
    switch (classId) {
    case VX_CLASS_SIMULATION_OBJECT:
        return VXNewInitialised<VXSimulationObject>(&result);
    case VX_CLASS_AREA:
        return VXNewInitialised<VXArea>(&result);
    case VX_CLASS_PERFORMER:
        return VXNewInitialised<VXPerformer>(&result);
    case VX_CLASS_ACTOR:
        return VXNewInitialised<VXActor>(&result);
    case VX_CLASS_NON_PERFORMER:
        return VXNewInitialised<VXNonPerformer>(&result);
    case VX_CLASS_NPC:
        return VXNewInitialised<VXNPC>(&result);
    case VX_CLASS_ZONE:
        return VXNewInitialised<VXZone>(&result);
    case VX_CLASS_CLIENT_ZONE:
        return VXNewInitialised<VXClientZone>(&result);
    default:
        return nullptr;
    }
}
