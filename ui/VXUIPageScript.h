// A compiled event text of a page: the event a control (or the page) posts when it fires.
// Event texts read "<eight head characters>kind, code, arg, arg, ..."; each argument becomes
// one cell: an integer (type 2), a text (type 3) or a reference to a control, a script
// global or a call argument (type 5, the number shifted left by 8 with its kind below).
#pragma once

#include "core/VXMsgParam.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <vector>

// Reference kinds of a type-5 cell (low byte of the word).
inline constexpr uint32_t VX_UI_REF_GLOBAL = 1;   // "#n": a script global
inline constexpr uint32_t VX_UI_REF_CONTROL = 3;  // "$n": the text of control n
inline constexpr uint32_t VX_UI_REF_USER = 4;     // "@Un"

struct VXUIPageScript {
    uint32_t kind = 0;
    uint32_t code = 0;
    std::vector<VXMsgParam> cells;

    int32_t GetCount() const { return static_cast<int32_t>(cells.size()); }
};

// Compiles an event text; null for no text, an empty one, or one without "kind," after its head.
VXUIPageScript* VXUICompilePageScript(const VXChar* text);
// Frees a compiled record with its cells and their texts; null is fine.
void VXUIFreePageScript(VXUIPageScript* script);
