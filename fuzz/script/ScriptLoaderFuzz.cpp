// The script loader over any file the container reader accepts (mostly plain text), then a
// run of every event whose statements cannot loop (WHILE or CALLEVENT chains may run forever
// by the script's own design).
#include "core/EncTextFile.h"
#include "script/VXSEDEL.h"

#include "FuzzHost.h"

#include <cstdint>
#include <cstdio>

namespace {

uint32_t Count(int32_t count, VXMsgParam* values) {
    if (count < 0 || (count > 0 && !values))
        __builtin_trap();
    return 0;
}

bool MayLoop(const VXScriptBlock& block) {
    for (const auto& s : block) {
        if (s->type == VX_STMT_WHILE || s->type == VX_STMT_CALLEVENT)
            return true;
        if (MayLoop(s->body) || MayLoop(s->elseBranch))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* stream = fmemopen(size ? const_cast<uint8_t*>(data) : nullptr, size ? size : 1, "rb");
    if (!stream)
        return 0;
    EncTextFile file;
    file.ReadStream(stream);
    std::fclose(stream);
    std::vector<std::u16string> lines;
    for (uint32_t i = 0; i < file.GetLineCount(); ++i)
        lines.push_back(file.GetLineAt(i)->text);

    FuzzHost host;
    VXSEDEL engine;
    engine.SetHost(&host);
    engine.AddFunction(u"Count", Count);
    if (engine.LoadScriptLines(lines) != VX_OK)
        __builtin_trap();
    const VXScript* script = engine.GetScript();
    if (!script)
        __builtin_trap();
    VXMsgParam args[3];
    args[0].SetInteger(1);
    args[1].SetString(u"two");
    // Calls reach the first event defined with a kind and id.
    for (const auto& [key, event] : script->first) {
        if (MayLoop(event->statements))
            continue;
        uint32_t count = event->paramCount <= 3 ? event->paramCount : 0;
        engine.CallScript(event->kind, event->id, count, args);
    }
    return 0;
}
