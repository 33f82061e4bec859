// A small client stand-in for the script fuzz targets.
#pragma once

#include "script/VXScriptHost.h"

// Answers the script engine's host calls with fixed data and no client behind them. Global 1 is
// text, 2 a number and 3 null, UI text exists only for id 1, and data writes are accepted but
// dropped. Posted events are owned here and deleted at once.
class FuzzHost : public VXScriptHost {
public:
    FuzzHost() {
        globals[1].SetString(u"abcdef");
        globals[2].SetInteger(7);
        globals[3].SetNull();
    }
    VXMsgParam* GetScriptGlobals() override { return globals; }
    void PostEvent(VXEvent* event) override { delete event; }
    bool GetUIText(uint32_t id, VXString* text) override {
        if (id != 1)
            return false;
        *text = u"text";
        return true;
    }
    bool SetUIText(uint32_t id, const VXChar*) override { return id == 1; }
    VXResult SetDataInteger(const VXScriptDataRef&, int32_t) override { return VX_OK; }
    VXResult SetDataString(const VXScriptDataRef&, const VXChar* text) override {
        if (!text)
            __builtin_trap();
        return VX_OK;
    }

    VXMsgParam globals[VX_SCRIPT_GLOBAL_COUNT];
};
