/*
 * Appends each reported skill-use call to the recorder's lists in call order, storing ids instead
 * of pointers; the performer, target and skill it reads must not be null.
 */
#include "tests/world/ActorTestKit.h"

#include "world/VXPerformer.h"

namespace actortest {

void RecordingSkillUse::ApplySkillValues(VXPerformer* performer, const VXSkillRecord* skill, const VXSkillLevel*) {
    applied.emplace_back(performer->GetId(), skill->Id());
}

void RecordingSkillUse::ShowHit(VXPerformer* target, VXPerformer*, int32_t damage) {
    hits.emplace_back(target->GetId(), damage);
}

void RecordingSkillUse::StartEffectOnTarget(VXPerformer* target, uint32_t effect) {
    effects.emplace_back(target->GetId(), effect);
}

} // namespace actortest
