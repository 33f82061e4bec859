// Script expressions: compiled once when the script loads into a flat array of operators and
// an array of leaf values, evaluated every time their statement runs.
#pragma once

#include "core/VXCompareValues.h"
#include "core/VXMsgParam.h"
#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

class VXScriptHost;

// Reference kinds packed in the low byte of a reference value.
inline constexpr uint32_t VX_SCRIPT_REF_OTHER = 0;    // an at sign with another letter: passed on as is
inline constexpr uint32_t VX_SCRIPT_REF_GLOBAL = 1;   // #n
inline constexpr uint32_t VX_SCRIPT_REF_ARGUMENT = 3; // $n, counted from 1
inline constexpr uint32_t VX_SCRIPT_REF_UI = 4;       // @Un, the text of control n

// Control identifiers that @Un can name (they share a 32-bit word with the kind byte).
inline constexpr uint32_t VX_SCRIPT_UI_ID_MAX = 0x00FFFFFF;

// Operator codes of the compiled form.
enum VXScriptOp : uint16_t {
    VX_OP_NONE = 10,
    VX_OP_AND = 20,
    VX_OP_OR = 30,
    VX_OP_NOT = 40,
    VX_OP_BIT_AND = 50,
    VX_OP_BIT_OR = 60,
    VX_OP_BIT_XOR = 70,
    VX_OP_EQ = 80,
    VX_OP_NE = 90,
    VX_OP_GT = 100,
    VX_OP_GE = 110,
    VX_OP_LT = 120,
    VX_OP_LE = 130,
    VX_OP_ADD = 140,
    VX_OP_SUB = 150,
    VX_OP_MUL = 160,
    VX_OP_DIV = 170,
    VX_OP_MOD = 180,
    VX_OP_SHL = 190,
    VX_OP_SHR = 200,
};

// Operand kinds of an operator record.
inline constexpr uint8_t VX_OPERAND_NONE = 0;
inline constexpr uint8_t VX_OPERAND_OPERATOR = 1;
inline constexpr uint8_t VX_OPERAND_LEAF = 3;

// Leaf kinds decided by an operand's first character.
inline constexpr uint32_t VX_LEAF_NUMBER = 2;
inline constexpr uint32_t VX_LEAF_STRING = 3;
inline constexpr uint32_t VX_LEAF_REFERENCE = 5;

// An expression holds at most this many operators and this many leaves.
inline constexpr size_t VX_SCRIPT_EXPR_LIMIT = 255;

struct VXScriptOperator {
    uint16_t code = VX_OP_NONE;
    uint8_t leftKind = VX_OPERAND_NONE;
    uint8_t rightKind = VX_OPERAND_NONE;
    uint8_t left = 0;
    uint8_t right = 0;
};

struct VXScriptCompiledExpr {
    // Indexed by operator number; operator 0 is the root.
    std::vector<VXScriptOperator> operators;
    // Indexed by leaf number.
    std::vector<VXMsgParam> leaves;
    // The whole expression's value when it has no operator.
    VXMsgParam value;
};

// What references resolve against while an expression is evaluated.
struct VXScriptContext {
    VXScriptHost* host = nullptr;
    // The host's 256 globals (null: read from the host).
    VXMsgParam* globals = nullptr;
    // The arguments of the running call (null and 0 when none).
    const VXMsgParam* args = nullptr;
    uint32_t argCount = 0;
};

// text -> compiled expression. 0, or VX_E_SCRIPT_COMPILE for a parse, type or folding failure,
// VX_E_SCRIPT_EMPTY_OPERAND for an empty operand. On failure *out is left empty.
VXResult CompileExpression(std::u16string_view text, VXScriptCompiledExpr* out);

// Evaluates a compiled expression. Never fails: unsupported pairs give a null value.
VXMsgParam EvalExpression(const VXScriptCompiledExpr& expr, const VXScriptContext& context);

// The result of one operator on two resolved values (a null value for unsupported pairs).
VXMsgParam ApplyOperator(uint16_t code, const VXMsgParam& a, const VXMsgParam& b);

// The test of IF and WHILE: the value word only, so any string with storage is true.
bool WordIsSet(const VXMsgParam& value);

// A reference value resolved to a copy of what it names; any other value copied. Globals out of
// 0-255 and arguments out of 1-count give a null value.
VXMsgParam ResolveReference(const VXMsgParam& value, const VXScriptContext& context);

// Operand text -> value, with the leaf kind as the hint. VX_E_SCRIPT_EMPTY_OPERAND for an empty
// text, VX_E_SCRIPT_VALUE_KIND for an unknown kind.
VXResult ParseScriptOperand(std::u16string_view text, uint32_t kind, VXMsgParam* out);

// #n, $n and @Un (U in either case) as a reference value; false for any other text.
bool ParseScriptReference(std::u16string_view text, VXMsgParam* out);

// Decimal with "," separators dropped, blanks and tabs around, a leading "-", and a "." with
// further digits dropped; any other character gives 0. Wraps in 32 bits.
int32_t ParseScriptInteger(std::u16string_view text);

// The text of control n for @Un: empty when there is no such control.
void ScriptGetUIData(VXScriptHost* host, uint32_t controlId, VXMsgParam* out);
// Writes a flag as "TRUE" or "FALSE", an integer in decimal, a string unchanged; other types
// write nothing.
void ScriptSetUIData(VXScriptHost* host, uint32_t controlId, const VXMsgParam& value);
