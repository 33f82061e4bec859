// Script engine speed: offering an event that the script does not define (the frame loop does
// this for most events), and a WHILE loop of 100000 passes against the same loop in Lua 5.4.
#include "bench/common/BenchRatio.h"
#include "script/VXSEDEL.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace {

// A minimal host lets the script engine run without a client: it stores the script globals and
// discards or refuses everything else. The miss pair loads the same 1000 events and looks for one
// that is absent, through CallScript or by walking the list. The loop pair counts a global to
// 100000 in the script engine and in Lua, and checks the result after timing. Each script
// benchmark declares its host before the engine that points to it, so the host is destroyed last.
class BenchHost : public VXScriptHost {
public:
    VXMsgParam* GetScriptGlobals() override { return globals; }
    // The host owns a posted event, so it has to delete it even though nobody handles it.
    void PostEvent(VXEvent* event) override { delete event; }
    bool GetUIText(uint32_t, VXString*) override { return false; }
    bool SetUIText(uint32_t, const VXChar*) override { return false; }
    VXResult SetDataInteger(const VXScriptDataRef&, int32_t) override { return VX_OK; }
    VXResult SetDataString(const VXScriptDataRef&, const VXChar*) override { return VX_OK; }
    VXMsgParam globals[VX_SCRIPT_GLOBAL_COUNT];
};

// Each event takes five lines and has kind 1 and an id from 1 to 1000, so a search for id 5000
// finds nothing.
std::vector<std::u16string> ThousandEvents() {
    std::vector<std::u16string> lines;
    for (int i = 1; i <= 1000; ++i) {
        std::string id = std::to_string(i);
        lines.push_back(u"[EVENT]");
        lines.push_back(u"1," + std::u16string(id.begin(), id.end()));
        lines.push_back(u"[START]");
        lines.push_back(u"#1 = #1 + 1");
        lines.push_back(u"[END]");
    }
    return lines;
}

void BM_CallScriptMiss(benchmark::State& state) {
    BenchHost host;
    VXSEDEL engine;
    engine.SetHost(&host);
    engine.LoadScriptLines(ThousandEvents());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.CallScript(1, 5000, 0, nullptr));
}

// The same miss found by walking the events in file order.
void BM_LinearScanMiss(benchmark::State& state) {
    BenchHost host;
    VXSEDEL engine;
    engine.SetHost(&host);
    engine.LoadScriptLines(ThousandEvents());
    const VXScript* script = engine.GetScript();
    for (auto _ : state) {
        const VXScriptEvent* found = nullptr;
        // No event matches, so each pass compares all 1000 entries and the break is not reached.
        for (const auto& e : script->events) {
            if (e->kind == 1 && e->id == 5000) {
                found = e.get();
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_ScriptLoop(benchmark::State& state) {
    BenchHost host;
    VXSEDEL engine;
    engine.SetHost(&host);
    // The script sets #1 back to 0 first, so every call runs the full 100000 passes. The inner
    // [START] and [END] enclose the loop body, the outer pair the event.
    engine.LoadScriptLines({u"[EVENT]", u"1,1", u"[START]", u"#1 = 0", u"WHILE #1 < 100000", u"[START]",
                            u"#1 = #1 + 1", u"[END]", u"[END]"});
    for (auto _ : state) {
        engine.CallScript(1, 1, 0, nullptr);
        benchmark::DoNotOptimize(host.globals[1].GetWord());
    }
    int32_t n = 0;
    if (!host.globals[1].GetInteger(&n) || n != 100000)
        state.SkipWithError("loop did not count to 100000");
}

void BM_LuaLoop(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // A global counter, as the script's #1 is.
    if (luaL_loadstring(L, "x = 0 while x < 100000 do x = x + 1 end") != LUA_OK) {
        state.SkipWithError("lua chunk did not load");
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        // lua_pcall pops the function it calls, so a copy is pushed and the compiled chunk stays
        // on top of the stack for the next pass. This keeps compiling out of the timing.
        lua_pushvalue(L, -1);
        lua_pcall(L, 0, 0, 0);
    }
    lua_getglobal(L, "x");
    if (lua_tointeger(L, -1) != 100000)
        state.SkipWithError("lua loop did not count to 100000");
    lua_close(L);
}

} // namespace

BENCHMARK(BM_CallScriptMiss);
BENCHMARK(BM_LinearScanMiss);
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMicrosecond);

VX_BENCH_RATIO("script.callscript.miss", "BM_CallScriptMiss", "BM_LinearScanMiss");
VX_BENCH_RATIO("script.loop.vs_lua", "BM_ScriptLoop", "BM_LuaLoop");
