#include "client/VXClientHosts.h"

#include "client/VXClientWorldServices.h"
#include "client/VXSimulationClientManager.h"
#include "core/VXText.h"
#include "core/VXTypes.h"

VXMsgParam* VXClientGlobalOf(VXSimulationClientManager& client, const VXScriptDataRef& ref) {
    if (ref.kind != VX_DATAREF_GLOBAL || ref.propertyId >= VX_SCRIPT_GLOBAL_COUNT)
        return nullptr;
    return &client.GetScriptGlobals()[ref.propertyId];
}

// ---- user interface ----

void VXClientUIHost::PostEvent(VXEvent* event) { client_.PostEvent(event); }

bool VXClientUIHost::GetClientString(uint32_t stringId, VXString* text) {
    const VXChar* found = nullptr;
    if (client_.GetStringManager().GetString(stringId, &found) != VX_OK || !found) {
        *text = u"";
        return false;
    }
    *text = found;
    return true;
}

void VXClientUIHost::PlayPageMusic(uint32_t musicId, uint32_t volume, uint32_t loop) {
    client_.PlayMusic(musicId, volume, loop);
}

void VXClientUIHost::PlayUISound(uint32_t soundId) { StartUISound(soundId); }

uint32_t VXClientUIHost::StartUISound(uint32_t soundId) {
    uint32_t handle = 0;
    if (client_.PlaySoundFile(soundId, 0, &handle, 0, 16384, 0) != VX_OK)
        return 0;
    return handle;
}

void VXClientUIHost::StopUISound(uint32_t handle) { client_.StopSound(handle); }

VXParamTable* VXClientUIHost::GetParamTable(uint32_t index) { return client_.GetParamTable(index); }

void VXClientUIHost::ClearParamTable(uint32_t index) {
    if (VXParamTable* table = client_.GetParamTable(index))
        table->Clear();
}

VXResult VXClientUIHost::GetDataInteger(VXScriptDataRef& ref, int32_t* value) {
    // Only the script's globals exist before the world does.
    VXMsgParam* global = VXClientGlobalOf(client_, ref);
    if (!global || !global->GetInteger(value))
        return VX_E_NOT_FOUND;
    return VX_OK;
}

VXResult VXClientUIHost::GetDataString(VXScriptDataRef& ref, const VXChar** text) {
    VXMsgParam* global = VXClientGlobalOf(client_, ref);
    if (!global)
        return VX_E_NOT_FOUND;
    const VXChar* stored = nullptr;
    int32_t number = 0;
    if (global->GetString(&stored)) {
        text_ = stored;
    } else if (global->GetInteger(&number)) {
        if (ref.stringBase != 0) {
            // The number names a client string.
            if (!GetClientString(static_cast<uint32_t>(number) + ref.stringBase, &text_))
                return VX_E_NOT_FOUND;
        } else {
            text_.Format(u"%d", number);
        }
    } else {
        return VX_E_NOT_FOUND;
    }
    *text = text_.GetBuffer();
    return VX_OK;
}

VXResult VXClientUIHost::SetDataInteger(VXScriptDataRef& ref, int32_t value) {
    VXMsgParam* global = VXClientGlobalOf(client_, ref);
    if (!global)
        return VX_E_NOT_FOUND;
    global->SetInteger(value);
    return VX_OK;
}

bool VXClientUIHost::IsSoftKeyboardOn() { return client_.GetConfig().softKeyboard != 0; }

VXMsgParam* VXClientUIHost::GetSharedEventArgument() { return client_.GetSharedEventArgument(); }

void VXClientUIHost::GetItemCooldown(uint32_t* startTick, uint32_t* durationMs) {
    client_.GetItemCooldown(startTick, durationMs);
}

void VXClientUIHost::SetItemCooldown(uint32_t startTick, uint32_t durationMs) {
    client_.SetItemCooldown(startTick, durationMs);
}

void VXClientUIHost::CollectZoneMarkers(std::vector<VXZoneMarker>* markers) {
    markers->clear();
    uint32_t count = 0;
    std::unique_ptr<VXZoneMarkerEntry[]> entries;
    if (::CollectZoneMarkers(&count, &entries) != VX_OK)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const VXZoneMarkerEntry& e = entries[i];
        VXZoneMarker m;
        m.x = int32_t(e.x);
        m.y = int32_t(e.y);
        m.kind = e.kind;
        m.subKind = e.subKind;
        m.name = e.name;
        markers->push_back(std::move(m));
    }
}

// ---- script engine ----

VXMsgParam* VXClientScriptHost::GetScriptGlobals() { return client_.GetScriptGlobals(); }

void VXClientScriptHost::PostEvent(VXEvent* event) { client_.PostEvent(event); }

bool VXClientScriptHost::GetUIText(uint32_t controlId, VXString* text) {
    VXUIObject* control = client_.GetUIManager().FindControl(controlId);
    if (!control)
        return false;
    const VXChar* current = control->GetText();
    *text = current ? current : u"";
    return true;
}

bool VXClientScriptHost::SetUIText(uint32_t controlId, const VXChar* text) {
    VXUIObject* control = client_.GetUIManager().FindControl(controlId);
    if (!control)
        return false;
    control->SetText(text ? text : u"");
    return true;
}

VXResult VXClientScriptHost::SetDataInteger(const VXScriptDataRef& ref, int32_t value) {
    VXMsgParam* global = VXClientGlobalOf(client_, ref);
    if (!global)
        return VX_E_NOT_FOUND;
    global->SetInteger(value);
    return VX_OK;
}

VXResult VXClientScriptHost::SetDataString(const VXScriptDataRef& ref, const VXChar* text) {
    VXMsgParam* global = VXClientGlobalOf(client_, ref);
    if (!global)
        return VX_E_NOT_FOUND;
    global->SetString(text ? text : u"");
    return VX_OK;
}

// ---- script data references ----

VXResult VXClientDataHost::GetLocalActorId(uint32_t* id) {
    *id = 0;
    return VX_E_NOT_FOUND;
}

uint32_t VXClientDataHost::GetLockedTargetId() { return client_.IsInGame() ? client_.GetLockedTarget() : 0; }

VXResult VXClientDataHost::GetZoneId(uint32_t* id) {
    *id = 0;
    return VX_E_NOT_FOUND;
}

VXMsgParam* VXClientDataHost::GetGlobal(uint32_t n) {
    return n < VX_SCRIPT_GLOBAL_COUNT ? &client_.GetScriptGlobals()[n] : nullptr;
}

bool VXClientDataHost::GetClientString(uint32_t stringId, VXString* text) {
    return client_.GetUIHost().GetClientString(stringId, text);
}
