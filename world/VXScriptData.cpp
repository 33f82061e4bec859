/*
 * Turns a script data reference into storage and reads or writes an integer or text there. Each
 * accessor branches on the reference's kind first: a global goes through Global to the host's
 * parameter, anything else through FindField, which settles the object id, finds the object and
 * asks it for the field's words. Field writes land in the object's own words and then go to
 * CommitFieldWrite, whose result is returned. Every path depends on one shared host pointer, which
 * is never null.
 */
#include "world/VXScriptData.h"

#include "core/VXRandom.h"

#include "world/VXPropertyTable.h"
#include "world/VXSimulationObject.h"

#include <algorithm>

namespace {

// Stands in while no client host is set, so callers need no null test: ids fail, pointers are
// null, and the base class defaults cover the rest.
class NullDataHost : public VXScriptDataHost {
public:
    VXSimulationObjectManager* GetObjectManager() override { return nullptr; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = 0;
        return VX_E_NOT_FOUND;
    }
    uint32_t GetLockedTargetId() override { return 0; }
    VXResult GetZoneId(uint32_t* id) override {
        *id = 0;
        return VX_E_NOT_FOUND;
    }
    VXMsgParam* GetGlobal(uint32_t) override { return nullptr; }
    bool GetClientString(uint32_t, VXString*) override { return false; }
};

NullDataHost gNullHost;
// Not owned, so a host must be replaced here before it is destroyed.
VXScriptDataHost* gHost = &gNullHost;

} // namespace

// The generator is built on the first call and shared by every host that doesn't override this, so
// one host's draws advance the sequence for the others.
uint32_t VXScriptDataHost::NextRandom() {
    static VXRandom random;
    return random.Next();
}

namespace {

// Borrowed pointers into the object, meant to last for one access only.
struct Field {
    VXSimulationObject* object = nullptr;
    uint32_t* words = nullptr;
    uint32_t wordsLeft = 0;
};

// The field a world-object reference names, resolving kinds 1 to 3 first.
VXResult FindField(VXScriptDataRef& ref, Field* field) {
    VXScriptDataHost& host = VXGetScriptDataHost();
    if (ref.kind != VX_DATAREF_OBJECT) {
        uint32_t id = 0;
        VXResult resolved = ResolveScriptObjectId(ref.kind, &id);
        // The caller's reference is changed even on failure, when the id becomes 0. Its kind
        // stays, so the next access resolves afresh and follows a new target.
        ref.objectId = id;
        // An unresolved kind must not reach whatever might be held under id 0.
        if (resolved != VX_OK || id == 0)
            return VX_E_NOT_FOUND;
    }
    VXSimulationObjectManager* objects = host.GetObjectManager();
    if (!objects)
        return VX_E_NOT_FOUND;
    VXSimulationObject* object = nullptr;
    VXResult result = objects->Find(ref.objectId, &object);
    if (result != VX_OK)
        return result;
    field->object = object;
    result = object->GetFieldOffset(ref.propertyId, &field->words, &field->wordsLeft);
    // Guarantees at least one word, which the accessors rely on when they use words[0] unchecked.
    if (result == VX_OK && (!field->words || field->wordsLeft == 0))
        return VX_E_NOT_FOUND;
    return result;
}

VXResult Global(const VXScriptDataRef& ref, VXMsgParam** param) {
    if (ref.propertyId >= VX_SCRIPT_GLOBALS)
        return VX_E_BAD_ARG;
    *param = VXGetScriptDataHost().GetGlobal(ref.propertyId);
    return *param ? VX_OK : VX_E_NOT_FOUND;
}

// Two units share a word, the even one in the low half: unit 5 goes to the high half of word 2,
// and unit 4 beside it is preserved.
void PutUnit(uint32_t* words, uint32_t unit, VXChar c) {
    uint32_t& word = words[unit / 2];
    if (unit % 2)
        word = (word & 0xFFFFu) | uint32_t(c) << 16;
    else
        word = (word & 0xFFFF0000u) | c;
}

} // namespace

void VXSetScriptDataHost(VXScriptDataHost* host) { gHost = host ? host : &gNullHost; }
VXScriptDataHost& VXGetScriptDataHost() { return *gHost; }

VXResult ResolveScriptObjectId(uint32_t kind, uint32_t* id) {
    VXScriptDataHost& host = VXGetScriptDataHost();
    uint32_t resolved = 0;
    VXResult result = VX_OK;
    switch (kind) {
    case VX_DATAREF_ACTOR:
        result = host.GetLocalActorId(&resolved);
        break;
    case VX_DATAREF_TARGET:
        // No locked target still gives VX_OK with id 0, which is why FindField tests the id as
        // well as the result.
        resolved = host.GetLockedTargetId();
        break;
    case VX_DATAREF_ZONE:
        result = host.GetZoneId(&resolved);
        break;
    default:
        result = VX_E_NOT_FOUND;
        break;
    }
    if (result != VX_OK)
        resolved = 0;
    if (id)
        *id = resolved;
    return result;
}

VXResult VXScriptDataGetInteger(VXScriptDataRef& ref, int32_t* value) {
    if (ref.kind == VX_DATAREF_GLOBAL) {
        VXMsgParam* param = nullptr;
        VXResult result = Global(ref, &param);
        if (result == VX_OK && value)
            param->GetInteger(value);
        return result;
    }
    Field field;
    VXResult result = FindField(ref, &field);
    // The bits are kept, so a word of 0xFFFFFFFF reads as -1.
    if (result == VX_OK && value)
        *value = int32_t(field.words[0]);
    return result;
}

VXResult VXScriptDataSetInteger(VXScriptDataRef& ref, int32_t value) {
    if (ref.kind == VX_DATAREF_GLOBAL) {
        VXMsgParam* param = nullptr;
        VXResult result = Global(ref, &param);
        if (result == VX_OK)
            param->SetInteger(value);
        return result;
    }
    Field field;
    VXResult result = FindField(ref, &field);
    if (result != VX_OK)
        return result;
    // The id keys the object in its manager; changing it here would strand the object.
    if (ref.propertyId == VX_PROP_ID)
        return VX_E_BAD_ARG;
    field.words[0] = uint32_t(value);
    // The object keeps the write or puts its block back.
    return field.object->CommitFieldWrite(ref.propertyId);
}

VXResult VXScriptDataGetString(VXScriptDataRef& ref, VXString* text) {
    if (ref.kind == VX_DATAREF_GLOBAL) {
        VXMsgParam* param = nullptr;
        VXResult result = Global(ref, &param);
        const VXChar* chars = nullptr;
        if (result == VX_OK && text && param->GetString(&chars))
            *text = VXString(chars);
        return result;
    }
    Field field;
    VXResult result = FindField(ref, &field);
    if (result != VX_OK)
        return result;
    // A field value of 7 with base 1000 looks up string 1007. The lookup runs even when text is
    // null, so a missing string is still reported.
    if (ref.stringBase != 0) {
        VXString found;
        if (!VXGetScriptDataHost().GetClientString(field.words[0] + ref.stringBase, &found))
            return VX_E_NOT_FOUND;
        if (text)
            *text = found;
        return VX_OK;
    }
    // Doubling in 64 bits keeps a huge wordsLeft from wrapping to a small count; 3 words left give
    // 6 units.
    uint32_t units = std::min<uint64_t>(VX_FIELD_TEXT_UNITS, uint64_t(field.wordsLeft) * 2);
    if (text)
        *text = VXRecordText(field.words, units);
    return VX_OK;
}

VXResult VXScriptDataSetString(VXScriptDataRef& ref, const VXChar* text) {
    static const VXChar kEmpty[1] = {0};
    if (!text)
        text = kEmpty;
    if (ref.kind == VX_DATAREF_GLOBAL) {
        VXMsgParam* param = nullptr;
        VXResult result = Global(ref, &param);
        if (result == VX_OK)
            param->SetString(text);
        return result;
    }
    Field field;
    VXResult result = FindField(ref, &field);
    if (result != VX_OK)
        return result;
    if (ref.propertyId == VX_PROP_ID)
        return VX_E_BAD_ARG;
    uint32_t units = std::min<uint64_t>(VX_FIELD_TEXT_UNITS, uint64_t(field.wordsLeft) * 2);
    uint32_t n = 0;
    // The last unit is reserved for the terminator: with 6 units at most 5 are copied. Units
    // beyond the terminator keep their old contents.
    for (; n + 1 < units && text[n]; ++n)
        PutUnit(field.words, n, text[n]);
    PutUnit(field.words, n, 0);
    // The object keeps the write or puts its block back.
    return field.object->CommitFieldWrite(ref.propertyId);
}

VXResult VXParamTables::GetParamTable(uint32_t index, VXParamTable** table) {
    if (index >= VX_PARAM_TABLES)
        return VX_E_RANGE;
    // The pointer leads into this struct and must not outlive it; a null table only checks the
    // index.
    if (table)
        *table = &tables[index];
    return VX_OK;
}

VXResult VXParamTables::ClearParamTable(uint32_t index) {
    if (index >= VX_PARAM_TABLES)
        return VX_E_RANGE;
    tables[index].Clear();
    return VX_OK;
}
