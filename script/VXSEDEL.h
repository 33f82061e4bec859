// The client script engine: the loaded client script (events, each a list of statements), the
// table of script-callable functions and access to the 256 script globals the client owns.
#pragma once

#include "core/VXMsgParam.h"
#include "core/VXObject.h"
#include "core/VXResult.h"
#include "core/VXTypes.h"
#include "script/VXScriptExpr.h"
#include "script/VXScriptHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A script-callable function: (count, values) -> result, which the engine ignores.
using VXScriptFunction = uint32_t (*)(int32_t count, VXMsgParam* values);

struct VXScriptFunctionEntry {
    uint32_t index = 0;
    VXChar name[128] = {};
    VXScriptFunction function = nullptr;
};

// Statement types.
inline constexpr uint32_t VX_STMT_EXPRESSION = 0;
inline constexpr uint32_t VX_STMT_ADDEVENT = 1;
inline constexpr uint32_t VX_STMT_IF = 2;
inline constexpr uint32_t VX_STMT_BLOCK = 3;
inline constexpr uint32_t VX_STMT_WHILE = 4;
inline constexpr uint32_t VX_STMT_BREAK = 5;
inline constexpr uint32_t VX_STMT_SETDATA = 6;
inline constexpr uint32_t VX_STMT_CALL = 7;
inline constexpr uint32_t VX_STMT_CALLEVENT = 8;

// Assignment targets.
inline constexpr uint32_t VX_TARGET_NONE = 0;
inline constexpr uint32_t VX_TARGET_GLOBAL = 1;
inline constexpr uint32_t VX_TARGET_UI = 4;

// What a BREAK returns; outside any WHILE it ends the event, which then counts as not taken.
inline constexpr VXResult VX_SCRIPT_BREAK = 0xFFFFFFFFu;
// CALLEVENT chains deeper than this are not run.
inline constexpr uint32_t VX_SCRIPT_CALL_DEPTH = 64;
// Longest script line in characters.
inline constexpr size_t VX_SCRIPT_LINE_LIMIT = 8192;

struct VXScriptStatement;
using VXScriptBlock = std::vector<std::unique_ptr<VXScriptStatement>>;

struct VXScriptStatement {
    uint32_t line = 0;
    uint32_t type = VX_STMT_EXPRESSION;
    uint32_t eventKind = 0; // ADDEVENT, CALLEVENT
    uint32_t eventId = 0;
    VXScriptCompiledExpr expr; // expression, IF, WHILE
    uint32_t targetKind = VX_TARGET_NONE;
    int32_t target = 0;
    uint32_t functionIndex = 0; // CALL
    std::vector<VXMsgParam> values; // CALL, ADDEVENT, CALLEVENT, SETDATA
    VXScriptBlock body;             // IF then-branch, WHILE body
    VXScriptBlock elseBranch;       // IF
};

struct VXScriptEvent {
    uint32_t kind = 0;
    uint32_t id = 0;
    uint32_t paramCount = 0;
    VXScriptBlock statements;
};

struct VXScript {
    std::vector<std::unique_ptr<VXScriptEvent>> events; // file order
    // (kind, id) -> the first event defined with them.
    std::unordered_map<uint64_t, VXScriptEvent*> first;
};

class VXSEDEL : public VXObject {
public:
    VXSEDEL() = default;
    ~VXSEDEL() override = default;

    // The client's services; may be null (then globals, UI texts and the event queue are absent).
    void SetHost(VXScriptHost* host) { host_ = host; }
    VXScriptHost* GetHost() const { return host_; }

    // Appends a function; its index is the count before plus 1. Names longer than 127
    // characters are cut to 127.
    VXResult AddFunction(const VXChar* name, VXScriptFunction function);
    // Index of the first function whose name equals the given one without regard to case; 0 when none.
    int32_t FindFunctionByName(const VXChar* name) const;
    // Null for index 0 and for an index that no function has.
    VXScriptFunction GetFunctionByIndex(uint32_t index) const;
    int32_t GetFunctionCount() const { return static_cast<int32_t>(functions_.size()); }
    const VXScriptFunctionEntry* GetFunctionEntry(uint32_t index) const;

    // All globals empty, then #79 and #80 16384, #81 and #82 1.
    void ResetScriptGlobals();

    // Loads the client script. VX_E_FILE when the path is null or empty or the file does not
    // open; the script loaded before then stays. Otherwise 0, also when the load stopped early
    // at a line that does not compile or is out of place (what was read before it stays).
    VXResult LoadScript(const VXChar* path);
    // The same from lines already read.
    VXResult LoadScriptLines(const std::vector<std::u16string>& lines);

    // Offers an event to the script. 0 when the script ran it to its end; VX_E_NOTHING without
    // a script, VX_E_NOT_FOUND without such an event, VX_E_BAD_ARG when the counts differ,
    // VX_E_RANGE past the call depth, VX_SCRIPT_BREAK when a BREAK ended it.
    VXResult CallScript(uint32_t kind, uint32_t id, uint32_t count, VXMsgParam* values);

    bool HasScript() const { return script_ != nullptr; }
    const VXScript* GetScript() const { return script_.get(); }
    uint32_t GetLineCounter() const { return lineCounter_; }

private:
    VXResult RunBlock(const VXScriptBlock& block, const VXScriptContext& context);
    VXResult RunStatement(const VXScriptStatement& statement, const VXScriptContext& context);
    // Each value resolved for a call: strings duplicated, references replaced by what they name.
    std::vector<VXMsgParam> ResolveValues(const std::vector<VXMsgParam>& values, const VXScriptContext& context);
    void Diagnose(const VXChar* format, int a, int b = 0, int c = 0, int d = 0);

    friend class VXScriptLoader;

    VXScriptHost* host_ = nullptr;
    std::shared_ptr<VXScript> script_;
    uint32_t lineCounter_ = 0;
    std::vector<VXScriptFunctionEntry> functions_;
    uint32_t callDepth_ = 0;
};
