/*
 * Keeps one global skill-use host behind a pointer that starts at a built-in default and is never
 * null.
 */
#include "world/VXSkillUseHost.h"

namespace {
VXSkillUseHost gDefaultHost;
VXSkillUseHost* gHost = &gDefaultHost;
} // namespace

VXResult VXSkillUseHost::GetPerformerDrawStyle(VXPerformer*, uint32_t* opacity, uint32_t* colourMode,
                                               uint32_t* colourValue) {
    if (opacity) *opacity = 255;
    if (colourMode) *colourMode = 0;
    if (colourValue) *colourValue = 0;
    return VX_OK;
}

// Only the pointer is kept, so an installed host must be replaced before it is destroyed.
void VXSetSkillUseHost(VXSkillUseHost* host) { gHost = host ? host : &gDefaultHost; }
VXSkillUseHost& VXGetSkillUseHost() { return *gHost; }
