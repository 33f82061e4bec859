// A recording stand-in for the client: globals, controls, the event queue and data writes.
#pragma once

#include "core/VXEvent.h"
#include "script/VXScriptHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Answers the engine from plain members that a test fills beforehand and inspects afterwards.
class FakeScriptHost : public VXScriptHost {
public:
    // The flag tells which setter was called; the field of the other kind stays 0 or empty.
    struct DataWrite {
        VXScriptDataRef ref;
        bool isString;
        int32_t value;
        std::u16string text;
    };

    VXMsgParam* GetScriptGlobals() override { return globals; }
    // Takes ownership of the raw pointer, so events live as long as the host.
    void PostEvent(VXEvent* event) override { posted.emplace_back(event); }
    // An unknown id returns false and leaves the text alone. A test must therefore enter a control
    // first, if only with empty text.
    bool GetUIText(uint32_t id, VXString* text) override {
        auto it = controls.find(id);
        if (it == controls.end())
            return false;
        *text = VXString(std::u16string_view(it->second));
        return true;
    }
    bool SetUIText(uint32_t id, const VXChar* text) override {
        auto it = controls.find(id);
        if (it == controls.end())
            return false;
        it->second = text;
        return true;
    }
    VXResult SetDataInteger(const VXScriptDataRef& ref, int32_t value) override {
        data.push_back({ref, false, value, {}});
        return VX_OK;
    }
    VXResult SetDataString(const VXScriptDataRef& ref, const VXChar* text) override {
        data.push_back({ref, true, 0, text});
        return VX_OK;
    }
    void Diagnostic(const VXChar* text) override { diagnostics.emplace_back(text); }

    // The engine gets a pointer to this array, so tests see its writes directly.
    VXMsgParam globals[VX_SCRIPT_GLOBAL_COUNT];
    std::map<uint32_t, std::u16string> controls;
    std::vector<std::unique_ptr<VXEvent>> posted;
    std::vector<DataWrite> data;
    std::vector<std::u16string> diagnostics;
};
