// A recording UI host for tests: keeps every posted event and music call, and answers the
// target, state, keyboard, shift and clock questions as the test sets them.
#pragma once

#include "platform/Clock.h"
#include "ui/VXUIHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A flat copy of an event's kind, id and cells, which stays readable after the event itself is
// deleted.
struct UIPostedEvent {
    uint32_t kind = 0, id = 0;
    std::vector<VXMsgParam> params;
    // A missing cell gives -99999, so a test that reads too far fails on an odd number instead of
    // on a plausible 0.
    int32_t Int(size_t i) const { int32_t v = -99999; if (i < params.size()) params[i].GetInteger(&v); return v; }
    // The marker text tells a missing or non-text cell apart from a cell holding an empty string.
    std::u16string Text(size_t i) const {
        const VXChar* t = nullptr;
        return i < params.size() && params[i].GetString(&t) ? std::u16string(t) : u"<none>";
    }
};

struct UIMusicCall {
    uint32_t id, volume, loop;
    // Lets a test compare a whole recorded call, or a vector of them, with one expectation.
    bool operator==(const UIMusicCall&) const = default;
};

class UIFakeHost : public VXUIHost {
public:
    // The clock is held by reference, so it has to outlive the host.
    explicit UIFakeHost(platform::FakeClock& clock) : clock_(clock) {}

    void PostEvent(VXEvent* event) override {
        // Takes ownership at once, so the event is freed on return. The cells are therefore copied
        // out below, while the list is still alive.
        std::unique_ptr<VXEvent> owned(event);
        UIPostedEvent e;
        e.kind = event->Kind();
        e.id = event->Id();
        VXMsgParamList* list = nullptr;
        event->GetParamList(&list);
        for (uint32_t i = 0; list && i < list->GetCount(); ++i)
            e.params.push_back(*list->At(i));
        posted.push_back(std::move(e));
    }
    // A missing id leaves the text untouched and only returns false, unlike the control services'
    // fake, which empties it.
    bool GetClientString(uint32_t id, VXString* text) override {
        auto it = strings.find(id);
        if (it == strings.end())
            return false;
        *text = it->second.c_str();
        return true;
    }
    void PlayPageMusic(uint32_t id, uint32_t volume, uint32_t loop) override { music.push_back({id, volume, loop}); }
    void PlayUISound(uint32_t id) override { sounds.push_back(id); }
    // The handle comes from the length of sounds after the push. PlayUISound appends to the same
    // list, so one plain sound followed by a started one gives 102, not 101. With soundHandles off
    // the sound is still recorded, but the handle is 0.
    uint32_t StartUISound(uint32_t id) override {
        sounds.push_back(id);
        return soundHandles ? 100 + uint32_t(sounds.size()) : 0;
    }
    void StopUISound(uint32_t handle) override { stoppedSounds.push_back(handle); }
    VXParamTable* GetParamTable(uint32_t) override { return nullptr; }
    void ClearParamTable(uint32_t) override {}
    // Looked up by propertyId alone, so references with the same property share one value.
    VXResult GetDataInteger(VXScriptDataRef& ref, int32_t* value) override {
        auto it = data.find(ref.propertyId);
        if (it == data.end())
            return VX_E_NOT_FOUND;
        *value = it->second;
        return VX_OK;
    }
    VXResult GetDataString(VXScriptDataRef& ref, const VXChar** text) override {
        auto it = dataText.find(ref.propertyId);
        if (it == dataText.end())
            return VX_E_NOT_FOUND;
        *text = it->second.c_str();
        return VX_OK;
    }
    // Writes the map that GetDataInteger reads, so a stored value can be read back. The texts in
    // dataText are separate and do not change.
    VXResult SetDataInteger(VXScriptDataRef& ref, int32_t value) override {
        data[ref.propertyId] = value;
        return VX_OK;
    }
    uint32_t GetLockedTargetId() override { return target; }
    // An object without an entry is reported as not found, which differs from an object whose
    // state is 0.
    VXResult GetObjectState(uint32_t id, uint32_t* state) override {
        auto it = states.find(id);
        if (it == states.end())
            return VX_E_NOT_FOUND;
        *state = it->second;
        return VX_OK;
    }
    bool IsSoftKeyboardOn() override { return softKeyboard; }
    // The same cell is returned on every call, so what one caller writes is still there for the
    // next.
    VXMsgParam* GetSharedEventArgument() override { return &shared; }
    void GetItemCooldown(uint32_t* start, uint32_t* duration) override { *start = cooldownStart, *duration = cooldownMs; }
    void SetItemCooldown(uint32_t start, uint32_t duration) override { cooldownStart = start, cooldownMs = duration; }
    bool IsShiftHeld() override { return shift; }
    uint32_t TickCount() override { return clock_.TickCount(); }

    // Posted events of a kind and identifier.
    std::vector<UIPostedEvent> Posted(uint32_t kind, uint32_t id) const {
        // Returns copies in posting order, so the result stays valid when posted grows or is
        // cleared.
        std::vector<UIPostedEvent> out;
        for (const UIPostedEvent& e : posted)
            if (e.kind == kind && e.id == id)
                out.push_back(e);
        return out;
    }

    std::vector<UIPostedEvent> posted;
    std::vector<UIMusicCall> music;
    std::vector<uint32_t> sounds;
    // Started sounds get handles 101, 102, ... while set; stopped handles in order.
    bool soundHandles = true;
    std::vector<uint32_t> stoppedSounds;
    std::map<uint32_t, std::u16string> strings;
    std::map<uint32_t, int32_t> data;
    std::map<uint32_t, std::u16string> dataText;
    std::map<uint32_t, uint32_t> states;
    uint32_t target = 0;
    bool softKeyboard = false;
    bool shift = false;
    VXMsgParam shared;
    uint32_t cooldownStart = 0, cooldownMs = 0;

private:
    platform::FakeClock& clock_;
};
