// Received game records applied to an actor, a non-player character and a plain object: the
// first input byte picks the object and whether the record is fresh, the rest is the frame.
#include "client/net/VXGameRecords.h"
#include "world/VXRecordPerformer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    uint8_t pick = data[0];
    VXActor actor;
    VXNPC npc;
    VXNonPerformer plain;
    VXSimulationObject* objects[3] = {&actor, &npc, &plain};
    VXSimulationObject* object = objects[(pick & 3) % 3];
    object->SetId(1);
    VXParseObjectRecord(object, data + 1, size - 1, (pick >> 2) & 1);
    // A second record on the same object, as a batch would bring.
    VXParseObjectRecord(object, data + 1, size - 1, 0);
    return 0;
}
