/*
 * Runs small scripts through VXSEDEL and checks what they leave behind. A script is written as one
 * string, cut into lines, loaded, and started by its event's two numbers with CallScript. Results
 * then show up in the return code, in the fake host's globals, controls, posted events, data
 * writes and diagnostics, and in a list of recorded function calls. The host has to be attached
 * before the globals are reset, since they are stored in it.
 */
#include "script/VXSEDEL.h"

#include "FakeScriptHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cuts each unit down to one char for readable failure output, which is right for ASCII only.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// Splits without keeping the line feeds. The loop includes start == size, so a closing line feed
// yields a last empty line: "a\n" becomes "a" and "".
std::vector<std::u16string> Lines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Script functions are plain function pointers with no object passed along, so the recorded calls
// and the host have to be reachable as globals.
std::vector<std::vector<VXMsgParam>> g_calls;
FakeScriptHost* g_host = nullptr;

// Copies the arguments, so they can be checked after the call has ended; a count of 0 is recorded
// as an empty list.
uint32_t Record(int32_t count, VXMsgParam* values) {
    g_calls.emplace_back(values, values + count);
    return 0;
}

// Leaves its argument count in #2, as client functions leave results in globals.
uint32_t CountInto2(int32_t count, VXMsgParam*) {
    g_host->globals[2].SetInteger(count);
    return 0;
}

// Sets up an engine with two functions, Record as number 1 and CountInto2 as number 2.
class ScriptEngine : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_host = &host;
        engine.SetHost(&host);
        engine.ResetScriptGlobals();
        engine.AddFunction(u"Record", Record);
        engine.AddFunction(u"CountInto2", CountInto2);
    }
    void TearDown() override { g_host = nullptr; }

    // A failed ASSERT returns only from this helper; the calling test goes on.
    void Load(std::u16string_view text) { ASSERT_EQ(engine.LoadScriptLines(Lines(text)), VX_OK); }

    // One event (1, 1) around the given statements.
    void LoadBody(std::u16string_view body) {
        Load(u"[EVENT]\n1,1\n[START]\n" + std::u16string(body) + u"\n[END]");
    }

    // -999 remains when no integer is stored, so a missing value cannot pass for 0.
    int32_t Global(int n) {
        int32_t v = -999;
        host.globals[n].GetInteger(&v);
        return v;
    }
    std::string GlobalText(int n) {
        const VXChar* t = nullptr;
        return host.globals[n].GetString(&t) && t ? Narrow(t) : "<not a string>";
    }

    FakeScriptHost host;
    VXSEDEL engine;
};

// Function numbers start at 1, which leaves 0 free to mean "not found".
TEST_F(ScriptEngine, FunctionTable) {
    EXPECT_EQ(engine.FindFunctionByName(u"RECORD"), 1);
    EXPECT_EQ(engine.FindFunctionByName(u"countinto2"), 2);
    EXPECT_EQ(engine.FindFunctionByName(u"Missing"), 0);
    // The second registration still takes up number 3, although a search by name does not reach
    // it.
    engine.AddFunction(u"record", CountInto2);
    EXPECT_EQ(engine.FindFunctionByName(u"record"), 1); // the first registered wins
    EXPECT_EQ(engine.GetFunctionByIndex(3), CountInto2);
    EXPECT_EQ(engine.GetFunctionByIndex(0), nullptr);
    EXPECT_EQ(engine.GetFunctionByIndex(4), nullptr);

    // Names are kept to 127 characters. The full entry is compared first, then found again by its
    // cut name in capitals.
    std::u16string longName(130, u'f');
    engine.AddFunction(longName.c_str(), Record);
    const VXScriptFunctionEntry* e = engine.GetFunctionEntry(4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::u16string_view(e->name), std::u16string(127, u'f'));
    EXPECT_EQ(engine.FindFunctionByName(std::u16string(127, u'F').c_str()), 4);

    VXSEDEL empty;
    EXPECT_EQ(empty.FindFunctionByName(u"Record"), 0);
    EXPECT_EQ(empty.GetFunctionByIndex(1), nullptr);
}

TEST_F(ScriptEngine, ResetGlobals) {
    host.globals[5].SetString(u"x");
    // The null mark is separate from the type, so the reset has to clear both.
    host.globals[200].SetNull();
    engine.ResetScriptGlobals();
    for (int i = 0; i < 256; ++i) {
        // These four get starting values instead of being emptied, and are checked after the loop.
        if (i >= 79 && i <= 82)
            continue;
        EXPECT_EQ(host.globals[i].GetType(), VX_PARAM_NONE) << i;
        EXPECT_FALSE(host.globals[i].IsNull()) << i;
    }
    EXPECT_EQ(Global(79), 16384);
    EXPECT_EQ(Global(80), 16384);
    EXPECT_EQ(Global(81), 1);
    EXPECT_EQ(Global(82), 1);
}

TEST_F(ScriptEngine, CallResults) {
    // With no script loaded the result differs from that for an unknown event in a loaded one.
    EXPECT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_E_NOTHING);
    Load(u"[EVENT]\n1,5,a,b\n[START]\n#1 = $1 + $2\n[END]\n"
         u"[EVENT]\n1,5\n[START]\n#1 = 99\n[END]\n"
         u"[EVENT]\n2,7\n[START]\n#1 = 7\nBREAK\n#1 = 8\n[END]");
    // The repeated header is reported but does not stop the load, since event (2, 7) after it can
    // be called below.
    ASSERT_EQ(host.diagnostics.size(), 1u);
    EXPECT_EQ(Narrow(host.diagnostics[0]), "Redefined Client Script (1, 5)!");

    EXPECT_EQ(engine.CallScript(1, 6, 0, nullptr), VX_E_NOT_FOUND);
    VXMsgParam args[3];
    args[0].SetInteger(40);
    args[1].SetInteger(2);
    // Wrong counts run nothing, even though the later duplicate takes none.
    EXPECT_EQ(engine.CallScript(1, 5, 0, nullptr), VX_E_BAD_ARG);
    EXPECT_EQ(engine.CallScript(1, 5, 3, args), VX_E_BAD_ARG);
    EXPECT_EQ(host.globals[1].GetType(), VX_PARAM_NONE);
    EXPECT_EQ(Narrow(host.diagnostics.back()), "Error Call Script(1, 5), Needed 2 Param, Gived 3, Mismatch!");
    // The first of the two (1, 5) events runs: 40 + 2, not the 99 of the second.
    EXPECT_EQ(engine.CallScript(1, 5, 2, args), VX_OK);
    EXPECT_EQ(Global(1), 42);
    // A BREAK outside any loop ends the event and passes it on.
    EXPECT_EQ(engine.CallScript(2, 7, 0, nullptr), VX_SCRIPT_BREAK);
    // 7 shows that the assignment after BREAK was not reached.
    EXPECT_EQ(Global(1), 7);
}

struct StatementCase {
    const char16_t* body;
    VXResult result;
    int32_t global1; // expected integer in #1 after the call
};

TEST_F(ScriptEngine, Statements) {
    // Each body runs as event (1, 1). In the BREAK case inside WHILE, #1 reaches 4, the loop ends
    // and 100 is added, so BREAK leaves the loop through the IF but not the event. The nested case
    // adds 1 and 3, skipping 2.
    const StatementCase cases[] = {
        // Keywords match on their prefix.
        {u"#1 = 0\nIFX = 3\n[START]\n#1 = 1\n[END]", VX_OK, 1},
        {u"#1 = 0\nIF 1 == 2\n[START]\n#1 = 1\n[END]\nELSE IF 1 == 1\n[START]\n#1 = 2\n[END]", VX_OK, 2},
        // The first "=" assigns unless it is part of "==" or "!=".
        {u"#1 <= 2", VX_OK, 2},
        {u"#1 = 5 // comment", VX_OK, 5},
        {u"#1 = 5\n#1 == 6", VX_OK, 5},
        // IF (a == b) tests a string and is always true.
        {u"#1 = 0\nIF (1 == 2)\n[START]\n#1 = 1\n[END]", VX_OK, 1},
        {u"#1 = 0\nIF 1 == 2\n[START]\n#1 = 1\n[END]\nELSE\n[START]\n#1 = 3\n[END]", VX_OK, 3},
        // ELSEIF is a statement of its own: it runs whatever its IF did.
        {u"#1 = 0\nIF 1 == 1\n[START]\n#1 = #1 + 1\n[END]\nELSEIF 2 == 2\n[START]\n#1 = #1 + 10\n[END]\n"
         u"ELSE\n[START]\n#1 = #1 + 100\n[END]",
         VX_OK, 11},
        {u"#1 = 0\nIF 1 == 1\n[START]\n#1 = #1 + 1\n[END]\nELSEIF 2 == 3\n[START]\n#1 = #1 + 10\n[END]\n"
         u"ELSE\n[START]\n#1 = #1 + 100\n[END]",
         VX_OK, 101},
        // WHILE and BREAK.
        {u"#1 = 0\nWHILE #1 < 10\n[START]\n#1 = #1 + 1\n[END]", VX_OK, 10},
        {u"#1 = 0\nWHILE 1 == 1\n[START]\n#1 = #1 + 1\nIF #1 == 4\n[START]\nBREAK\n[END]\n[END]\n#1 = #1 + 100",
         VX_OK, 104},
        {u"#1 = 0\nIF 1 == 1\n[START]\nBREAK\n[END]\n#1 = 1", VX_SCRIPT_BREAK, 0},
        {u"#1 = 0\nWHILE #1 < 3\n[START]\n#1 = #1 + 1\n[END]\nBREAK", VX_SCRIPT_BREAK, 3},
        // Nested blocks.
        {u"#1 = 0\n#2 = 0\nWHILE #2 < 3\n[START]\n#2 = #2 + 1\nIF #2 != 2\n[START]\n#1 = #1 + #2\n[END]\n[END]",
         VX_OK, 4},
        // Registered functions leave results in globals.
        {u"CALL CountInto2 a, b, c\n#1 = #2", VX_OK, 3},
        {u"CALL CountInto2\n#1 = #2", VX_OK, 0},
        // Assignments to globals out of range write nothing.
        {u"#1 = 1\n#256 = 5\n#-1 = 5", VX_OK, 1},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(Narrow(c.body));
        // Globals survive from case to case, so without this a body that fails to write #1 could
        // pass on an old value.
        host.globals[1].Reset();
        // Loading replaces the previous script; otherwise (1, 1) would be a duplicate and the
        // first case's body would run again.
        LoadBody(c.body);
        EXPECT_EQ(engine.CallScript(1, 1, 0, nullptr), c.result);
        EXPECT_EQ(Global(1), c.global1);
    }
}

// Looks at the values a function receives. Quoted texts arrive with their quotes, and commas
// inside them do not split.
TEST_F(ScriptEngine, CallArguments) {
    host.globals[3].SetInteger(33);
    host.globals[4].SetString(u"four");
    host.controls[9] = u"nine";
    LoadBody(u"CALL Record\n"
             u"CALL record 'a', 2\n"
             u"CALL Record 'a,b', #3,#4 , @U9, @u10, $1, -5, 0x1F, \"q,r\" \n"
             u"CALL Record 'a//b'\n"
             u"CALL Nobody 1, 2");
    ASSERT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
    // Of five CALL lines four arrive: the unknown function is passed over and the event still ends
    // with VX_OK.
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[0].size(), 0u);
    ASSERT_EQ(g_calls[1].size(), 2u);
    EXPECT_EQ(Narrow(g_calls[1][0].GetText()), "'a'");
    EXPECT_EQ(g_calls[1][1].GetWordInt(), 2);
    const auto& c = g_calls[2];
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(Narrow(c[0].GetText()), "'a,b'");
    EXPECT_EQ(c[1].GetWordInt(), 33);
    EXPECT_EQ(Narrow(c[2].GetText()), "four");
    EXPECT_EQ(Narrow(c[3].GetText()), "nine");
    EXPECT_EQ(Narrow(c[4].GetText()), ""); // missing control
    EXPECT_TRUE(c[5].IsNull());            // no call arguments
    // A leading minus makes the argument text, whereas the hexadecimal number after it arrives as
    // the integer 31.
    EXPECT_EQ(Narrow(c[6].GetText()), "-5");
    EXPECT_EQ(c[7].GetWordInt(), 31);
    EXPECT_EQ(Narrow(c[8].GetText()), "\"q,r\""); // quotes kept; trailing blank trimmed with the line
    ASSERT_EQ(g_calls[3].size(), 1u);
    EXPECT_EQ(Narrow(g_calls[3][0].GetText()), "'a"); // "//" cuts even inside quotes
}

TEST_F(ScriptEngine, ReenteredEventKeepsItsArguments) {
    // (1, 2) records $1, calls itself with the depth counted in #5, then records $1 again.
    Load(u"[EVENT]\n1,2,n\n[START]\nCALL Record $1\n#5 = #5 + 1\nIF #5 < 3\n[START]\nCALLEVENT 1,2,#5\n"
         u"[END]\nCALL Record $1\n[END]");
    // The depth counter starts at 0 because the script raises it before testing it.
    host.globals[5].SetInteger(0);
    VXMsgParam arg;
    arg.SetInteger(100);
    ASSERT_EQ(engine.CallScript(1, 2, 1, &arg), VX_OK);
    std::vector<int32_t> seen;
    for (const auto& call : g_calls)
        seen.push_back(call.at(0).GetWordInt());
    // Going in, the calls record 100, 1 and 2; with #5 at 3 no further call is made, and coming
    // back they record 2, 1 and 100. If the levels shared one set of arguments, the way back would
    // show 2 three times.
    EXPECT_EQ(seen, (std::vector<int32_t>{100, 1, 2, 2, 1, 100}));
}

TEST_F(ScriptEngine, CallEventDepthIsBounded) {
    // Each level counts itself and calls the next; the chain ends at the depth bound.
    Load(u"[EVENT]\n1,3\n[START]\n#5 = #5 + 1\nCALLEVENT 1,3\n[END]\n"
         u"[EVENT]\n1,4\n[START]\nCALLEVENT 1,3\nCALLEVENT 0,3\n[END]");
    host.globals[5].SetInteger(0);
    EXPECT_EQ(engine.CallScript(1, 3, 0, nullptr), VX_OK);
    // Each level adds one before calling the next, so #5 ends up as the number of levels that ran.
    // Reaching the bound is not an error for the outer call.
    EXPECT_EQ(Global(5), int32_t(VX_SCRIPT_CALL_DEPTH));
    host.globals[5].SetInteger(0);
    EXPECT_EQ(engine.CallScript(1, 4, 0, nullptr), VX_OK);
    // Event (1, 4) uses up a level itself without counting, which leaves one fewer for (1, 3).
    EXPECT_EQ(Global(5), int32_t(VX_SCRIPT_CALL_DEPTH) - 1);
}

TEST_F(ScriptEngine, AddEventPostsToTheQueue) {
    host.globals[3].SetString(u"three");
    // Only the first two lines post anything; a kind or an id of 0 drops the event.
    LoadBody(u"ADDEVENT 3,10,#3, 7, 'pw'\nADDEVENT 3,11\nADDEVENT 0,12,1\nADDEVENT 3,0");
    ASSERT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
    ASSERT_EQ(host.posted.size(), 2u);
    VXEvent* e = host.posted[0].get();
    EXPECT_EQ(e->Kind(), 3u);
    EXPECT_EQ(e->Id(), 10u);
    VXMsgParamList* list = nullptr;
    e->GetParamList(&list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(Narrow(list->At(0)->GetText()), "three");
    EXPECT_EQ(list->At(1)->GetWordInt(), 7);
    EXPECT_EQ(Narrow(list->At(2)->GetText()), "'pw'");
    // An event without values still has a parameter list, but one with no cells behind it.
    host.posted[1]->GetParamList(&list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_EQ(list->GetCells(), nullptr);
}

TEST_F(ScriptEngine, SetDataTakesIntegerKindAndProperty) {
    host.globals[3].SetInteger(1005);
    // The third and fourth lines are dropped because a kind or property that is not an integer
    // makes no write. Five lines therefore leave three writes, and #3 is replaced by its value
    // 1005.
    LoadBody(u"SETDATA, 4, 12, 7\n"
             u"SETDATA , 2, #3, hello\n"
             u"SETDATA, x, 12, 7\n"
             u"SETDATA, 4, 'p', 7\n"
             u"SETDATA, 4, 13, 8, 9");
    ASSERT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
    ASSERT_EQ(host.data.size(), 3u);
    EXPECT_EQ(host.data[0].ref.kind, 4u);
    EXPECT_EQ(host.data[0].ref.propertyId, 12u);
    // The script line names no object, so the reference carries 0.
    EXPECT_EQ(host.data[0].ref.objectId, 0u);
    EXPECT_FALSE(host.data[0].isString);
    EXPECT_EQ(host.data[0].value, 7);
    EXPECT_EQ(host.data[1].ref.kind, 2u);
    EXPECT_EQ(host.data[1].ref.propertyId, 1005u);
    EXPECT_TRUE(host.data[1].isString);
    EXPECT_EQ(Narrow(host.data[1].text), "hello");
    EXPECT_EQ(host.data[2].value, 8); // a fourth value is ignored
}

TEST_F(ScriptEngine, UITextTargets) {
    // The control has to exist, even if empty, or the host would refuse the write.
    host.controls[4] = u"";
    LoadBody(u"@U4 = 12 + 3\n#1 = @u4 + 'x'\n@U4 = 1 == 1\n@U99 = 1");
    ASSERT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
    // 12 + 3 is stored as the text 15 and read back through the lower-case form. In an expression
    // the quotes around x fall away, unlike in CALL arguments.
    EXPECT_EQ(GlobalText(1), "15x");
    EXPECT_EQ(Narrow(host.controls[4]), "TRUE");
    ASSERT_FALSE(host.diagnostics.empty());
    // Writing to a missing control is only reported; the call above still returned VX_OK.
    EXPECT_EQ(Narrow(host.diagnostics.back()), "Client Script Set UI Data, Cannot found UI control(99)!");
}

TEST_F(ScriptEngine, AssignmentClearsNullAndTakesTheResult) {
    host.globals[1].SetNull();
    LoadBody(u"#1 = 'abc'\n#2 = #1 * 2\n#3 = #1");
    ASSERT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
    EXPECT_EQ(GlobalText(1), "abc");
    EXPECT_FALSE(host.globals[1].IsNull());
    // Multiplying a text yields null, and the assignment passes that null on to its target.
    EXPECT_TRUE(host.globals[2].IsNull());
    EXPECT_EQ(GlobalText(3), "abc");
}

// The text is placed between two sound events, and the event count includes those.
struct LoadCase {
    const char16_t* text;
    size_t events;      // events loaded
    bool secondRuns;    // whether event (1, 2) runs to its end
};

// Event (1, 1) comes before the tried text and must run in every case. Event (1, 2) comes after it
// and so shows whether the loader got past.
TEST_F(ScriptEngine, LoaderStopsCleanly) {
    const std::u16string good = u"[EVENT]\n1,1\n[START]\n#1 = 1\n[END]\n";
    const std::u16string second = u"[EVENT]\n1,2\n[START]\n#1 = 2\n[END]\n";
    const std::u16string longLine = u"#1 = 1 " + std::u16string(9000, u' ') + u"+ 1";
    const LoadCase cases[] = {
        {u"", 2, true},
        // A statement outside a block, a header without ",", a long line and a failed compile stop.
        {u"#1 = 3\n", 1, false},
        {u"[EVENT]\n1\n[START]\n[END]\n", 2, false},
        {u"[EVENT]\n9,9\n[START]\n#1 = (1\n[END]\n", 2, false},
        // An event without any block, and a header ended by [END], are empty events.
        {u"[EVENT]\n9,9\n", 3, true},
        {u"[EVENT]\n9,9\n[END]\n", 3, true},
        // A block after a plain statement is read and dropped.
        {u"[EVENT]\n9,9\n[START]\n#1 = 1\n[START]\n#1 = 5\n[END]\n[END]\n", 3, true},
        // Comment lines and blank lines count but do nothing.
        {u"// note\n\n   \n", 2, true},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        Load(good + c.text + second);
        ASSERT_TRUE(engine.HasScript());
        // In the cases with a bad header or a failed compile the count is 2 although (1, 2) is
        // missing: the event being read when loading stopped stays in the list.
        EXPECT_EQ(engine.GetScript()->events.size(), c.events);
        EXPECT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
        EXPECT_EQ(engine.CallScript(1, 2, 0, nullptr), c.secondRuns ? VX_OK : VX_E_NOT_FOUND);
    }
    std::vector<std::u16string> lines = Lines(good);
    // Index 3 is right behind [START], so the 9010-character line comes before the event's only
    // statement. Loading stops there and the event stays empty.
    lines.insert(lines.begin() + 3, longLine);
    ASSERT_EQ(engine.LoadScriptLines(lines), VX_OK);
    ASSERT_EQ(engine.GetScript()->events.size(), 1u);
    EXPECT_TRUE(engine.GetScript()->events[0]->statements.empty());
}

TEST_F(ScriptEngine, LoaderCountsLinesAndSkipsCrLfLines) {
    ASSERT_EQ(engine.LoadScriptLines({u"\r\n", u"\n", u"[EVENT]\r\n", u"1,1\n", u"[START]\n", u"#1 = 1\n", u"[END]"}),
              VX_OK);
    // Seven lines go in and six are counted: the bare CR LF line is left out, the bare LF line is
    // not. The statement thus has number 5.
    EXPECT_EQ(engine.GetLineCounter(), 6u);
    ASSERT_EQ(engine.GetScript()->events.size(), 1u);
    EXPECT_EQ(engine.GetScript()->events[0]->statements.at(0)->line, 5u);
}

TEST_F(ScriptEngine, MalformedEventLines) {
    // CALLEVENT and ADDEVENT need a "," after the kind.
    Load(u"[EVENT]\n1,1\n[START]\n#1 = 1\nCALLEVENT 5\n#1 = 2\n[END]");
    // Loading stops at the faulty line, but what came before it is kept and runs; #1 = 2 is not
    // reached.
    EXPECT_EQ(engine.CallScript(1, 1, 0, nullptr), VX_OK);
    EXPECT_EQ(Global(1), 1);
}

} // namespace
