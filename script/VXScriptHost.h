// What the script engine needs of the client. The client implements this interface and installs
// it in the engine at start-up; the engine never includes client code.
#pragma once

#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "core/VXResult.h"
#include "core/VXScriptDataRef.h"
#include "core/VXString.h"
#include "core/VXTypes.h"

#include <cstdint>

inline constexpr uint32_t VX_SCRIPT_GLOBAL_COUNT = 256;

class VXScriptHost {
public:
    virtual ~VXScriptHost() = default;

    // The 256 script globals, owned by the client for the life of the program.
    virtual VXMsgParam* GetScriptGlobals() = 0;
    // Appends the event at the end of the client's event queue, which takes ownership.
    virtual void PostEvent(VXEvent* event) = 0;
    // The text of a user-interface control; false when there is no such control.
    virtual bool GetUIText(uint32_t controlId, VXString* text) = 0;
    // Sets the text of a user-interface control; false when there is no such control.
    virtual bool SetUIText(uint32_t controlId, const VXChar* text) = 0;
    // Writes a game datum; a failed lookup gives a non-zero result, which the engine ignores.
    virtual VXResult SetDataInteger(const VXScriptDataRef& ref, int32_t value) = 0;
    virtual VXResult SetDataString(const VXScriptDataRef& ref, const VXChar* text) = 0;
    // Texts composed for diagnosis (missing controls, duplicate events, count mismatches,
    // a load that stopped early). Nothing is shown to the player.
    virtual void Diagnostic(const VXChar* text) {}
};
