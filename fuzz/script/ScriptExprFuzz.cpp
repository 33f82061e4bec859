// The expression compiler over any text (one byte a character), then one evaluation.
#include "script/VXScriptExpr.h"

#include "FuzzHost.h"

#include <cstdint>
#include <string>

// Widens each byte to one character, compiles the text, and evaluates the result once against a
// shared host and two arguments, a number and a string. A failed compile must report one of two
// known errors and leave the expression empty; a successful one must keep both lists within the
// limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(data, data + size);
    VXScriptCompiledExpr expr;
    VXResult r = CompileExpression(text, &expr);
    if (r != VX_OK) {
        if (r != VX_E_SCRIPT_COMPILE && r != VX_E_SCRIPT_EMPTY_OPERAND)
            __builtin_trap();
        if (!expr.operators.empty() || !expr.leaves.empty())
            __builtin_trap();
        return 0;
    }
    if (expr.operators.size() > VX_SCRIPT_EXPR_LIMIT || expr.leaves.size() > VX_SCRIPT_EXPR_LIMIT)
        __builtin_trap();
    static FuzzHost host;
    VXMsgParam args[2];
    args[0].SetInteger(-1);
    args[1].SetString(u"arg");
    VXScriptContext context;
    context.host = &host;
    context.args = args;
    context.argCount = 2;
    VXMsgParam result = EvalExpression(expr, context);
    // A string result may have null text, in which case its length is not checked.
    if (result.GetType() == VX_PARAM_STRING && result.GetText() && result.GetLength() < 0)
        __builtin_trap();
    return 0;
}
