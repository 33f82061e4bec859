// What the performers ask of the skill-use code. The skill-use code installs its own; until
// then every performer draws fully opaque without a colour effect.
#pragma once

#include "core/VXResult.h"

#include <cstdint>

class VXPerformer;

class VXSkillUseHost {
public:
    virtual ~VXSkillUseHost() = default;
    // Opacity (0-255; below 1 the performer is not drawn), colour mode (1, 2, 3 or 0 for none)
    // and the colour value of that mode.
    virtual VXResult GetPerformerDrawStyle(VXPerformer* performer, uint32_t* opacity, uint32_t* colourMode,
                                           uint32_t* colourValue);
};

// The host in force (not owned); null restores the default.
void VXSetSkillUseHost(VXSkillUseHost* host);
VXSkillUseHost& VXGetSkillUseHost();
