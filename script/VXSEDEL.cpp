/*
 * Turns script text into events made of statement trees and runs them on request. Loading strips
 * comments and outer blanks, then feeds a state machine driven by [EVENT], [START] and [END],
 * whose stack of open blocks decides where the next statement is stored. Running finds an event by
 * kind and id, checks the argument count and walks its statements; a result code carries BREAK and
 * failures outward. Globals and data belong to the host, which may be null. Functions must be
 * registered before a script that calls them is loaded, since CALL turns the name into an index at
 * load time.
 */
#include "script/VXSEDEL.h"

#include "core/VXEvent.h"
#include "core/VXText.h"
#include "script/VXScriptSource.h"

#include <algorithm>
#include <cstring>

namespace {

using Text = std::u16string_view;

bool IsBlank(VXChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

Text Trim(Text s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Unlike Trim, this leaves the end alone and takes only spaces and tabs, so a text argument keeps
// its trailing blanks: "x , y" splits into "x " and "y".
Text SkipBlanks(Text s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    return s;
}

VXChar Upper(VXChar c) { return (c >= u'a' && c <= u'z') ? VXChar(c - 32) : c; }

// Only the script text is raised to upper case, so the keyword must be passed in upper case or it
// can never match. This is a plain prefix test: nothing checks that the word ends there, which is
// why the order of the tests in Statement matters.
bool StartsWithNoCase(Text s, Text keyword) {
    if (s.size() < keyword.size())
        return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (Upper(s[i]) != keyword[i])
            return false;
    return true;
}

bool EqualsNoCase(Text s, Text keyword) { return s.size() == keyword.size() && StartsWithNoCase(s, keyword); }

// The copy is needed because ParseNumber takes a terminated string, while a view into a line has
// no terminator at its end.
int32_t NumberOf(Text s) { return ParseNumber(std::u16string(s).c_str()); }

// Kind fills the upper 32 bits and id the lower, so no two pairs share a key: kind 2, id 5 gives
// 0x0000000200000005.
uint64_t EventKey(uint32_t kind, uint32_t id) { return (uint64_t(kind) << 32) | id; }

// Argument value: #n, $n, @Un references, a number when it starts with a digit, else the text
// exactly as written.
VXMsgParam ParseValue(Text s) {
    s = SkipBlanks(s);
    VXMsgParam v;
    if (!s.empty() && (s[0] == u'#' || s[0] == u'$' || s[0] == u'@')) {
        // A mark that ParseScriptReference does not accept still becomes a reference, of kind
        // VX_SCRIPT_REF_OTHER, with the number that follows the mark.
        if (!ParseScriptReference(s, &v))
            v.SetReference(VX_SCRIPT_REF_OTHER, static_cast<uint32_t>(NumberOf(s.substr(1))));
        return v;
    }
    // Only a leading digit makes a number; "-5" starts with a sign and is therefore stored as
    // text.
    if (!s.empty() && s[0] >= u'0' && s[0] <= u'9') {
        v.SetInteger(NumberOf(s));
        return v;
    }
    v.SetString(s.data(), s.size());
    return v;
}

// Cuts at every "," outside "..." and '...' (a quote runs to the next one of its kind).
std::vector<VXMsgParam> ParseValueList(Text s, size_t limit = SIZE_MAX) {
    std::vector<VXMsgParam> values;
    size_t start = 0;
    VXChar quote = 0;
    // The index runs one past the last character so that the end of the text closes the final
    // value like a comma. For 1,"a,b" the cuts fall at 1 and 7, giving two values, the second with
    // its quotes still on. An empty text gives one empty value, not none, and an unclosed quote
    // still yields its value at the end.
    for (size_t i = 0; i <= s.size() && values.size() < limit; ++i) {
        if (i < s.size()) {
            VXChar c = s[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                quote = c;
                continue;
            }
            if (c != u',')
                continue;
        }
        values.push_back(ParseValue(s.substr(start, i - start)));
        start = i + 1;
    }
    return values;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Functions and globals.

VXResult VXSEDEL::AddFunction(const VXChar* name, VXScriptFunction function) {
    VXScriptFunctionEntry entry;
    // Indexes start at 1 because 0 is what FindFunctionByName returns for an unknown name.
    // GetFunctionEntry undoes the offset, so entries must stay in the order they were added.
    entry.index = static_cast<uint32_t>(functions_.size() + 1);
    // Longer names are cut to 127 code units, leaving room for the terminator; a null name is
    // stored as an empty one.
    size_t n = name ? std::min<size_t>(WideLength(name), 127) : 0;
    if (n)
        std::memcpy(entry.name, name, n * sizeof(VXChar));
    entry.name[n] = 0;
    entry.function = function;
    functions_.push_back(entry);
    return VX_OK;
}

// Ignores case and returns the first match, so a later function registered under the same name is
// reachable only by its index.
int32_t VXSEDEL::FindFunctionByName(const VXChar* name) const {
    if (!name)
        return 0;
    for (const VXScriptFunctionEntry& e : functions_)
        if (CompareNoCase(e.name, name) == 0)
            return static_cast<int32_t>(e.index);
    return 0;
}

VXScriptFunction VXSEDEL::GetFunctionByIndex(uint32_t index) const {
    const VXScriptFunctionEntry* e = GetFunctionEntry(index);
    return e ? e->function : nullptr;
}

const VXScriptFunctionEntry* VXSEDEL::GetFunctionEntry(uint32_t index) const {
    if (index == 0 || index > functions_.size())
        return nullptr;
    return &functions_[index - 1];
}

void VXSEDEL::ResetScriptGlobals() {
    VXMsgParam* globals = host_ ? host_->GetScriptGlobals() : nullptr;
    if (!globals)
        return;
    for (uint32_t i = 0; i < VX_SCRIPT_GLOBAL_COUNT; ++i)
        globals[i].Reset();
    // These four start with fixed values instead of empty ones; they must be set after the loop,
    // which would otherwise clear them.
    globals[79].SetInteger(16384);
    globals[80].SetInteger(16384);
    globals[81].SetInteger(1);
    globals[82].SetInteger(1);
}

void VXSEDEL::Diagnose(const VXChar* format, int a, int b, int c, int d) {
    if (!host_)
        return;
    VXChar message[256];
    FormatWide(message, 256, format, a, b, c, d);
    host_->Diagnostic(message);
}

// ---------------------------------------------------------------------------------------------
// Loading.

class VXScriptLoader {
public:
    explicit VXScriptLoader(VXSEDEL* engine) : engine_(engine), script_(std::make_shared<VXScript>()) {}

    void Load(const std::vector<std::u16string>& lines);
    std::shared_ptr<VXScript> Take() { return std::move(script_); }

private:
    // One open block. The pointer says where statements go; mode and thenBranch remember what the
    // latest statement here expects from the next [START].
    struct Frame {
        VXScriptBlock* block;
        uint32_t mode = 0; // 0 plain, 1 the next block belongs to an IF, 2 to a WHILE
        bool thenBranch = true;
    };

    // False stops the load.
    bool Line(Text line);
    bool Header(Text line);
    bool Start();
    bool End();
    // 0, or the result that stops the load.
    VXResult Statement(Text line);
    // Adds an empty statement to the innermost open block and returns it for filling in. The
    // pointer stays good while the block grows, because the block holds the statements through
    // owning pointers.
    VXScriptStatement* Append(uint32_t type);
    bool Stop(const VXChar* why);

    VXSEDEL* engine_;
    std::shared_ptr<VXScript> script_;
    VXScriptEvent* event_ = nullptr;
    // True from [EVENT] to the first [START]; meanwhile ordinary lines are read as the event's
    // header.
    bool header_ = false;
    std::vector<Frame> frames_;
    // Blocks that belong to no statement (a "[START]" after a plain statement) are read and dropped.
    std::vector<std::unique_ptr<VXScriptBlock>> dropped_;
};

// Reports the reason with the current line and returns false, so callers can write "return
// Stop(...)" to end the load.
bool VXScriptLoader::Stop(const VXChar* why) {
    if (engine_->host_) {
        VXChar message[256];
        FormatWide(message, 256, u"Client Script load stopped at line %d: %s", int(engine_->lineCounter_), why);
        engine_->host_->Diagnostic(message);
    }
    return false;
}

void VXScriptLoader::Load(const std::vector<std::u16string>& lines) {
    for (const std::u16string& raw : lines) {
        Text line(raw);
        if (line.size() >= 2 && line[0] == u'\r' && line[1] == u'\n')
            continue;
        // Counted before parsing, so the first counted line is 1. Entries skipped just above,
        // which begin with "\r\n", take no number; messages and statement lines follow this count,
        // not the position in the list.
        ++engine_->lineCounter_;
        // The limit applies to the text without its line ending, so a line of exactly
        // VX_SCRIPT_LINE_LIMIT characters passes whether or not it ends in "\r\n".
        size_t length = line.size();
        while (length > 0 && (line[length - 1] == u'\n' || line[length - 1] == u'\r'))
            --length;
        if (length > VX_SCRIPT_LINE_LIMIT) {
            Stop(u"line too long");
            break;
        }
        if (!Line(line))
            break;
    }
    // Duplicates stay; calls reach the first one defined.
    for (const auto& e : script_->events) {
        auto [it, inserted] = script_->first.emplace(EventKey(e->kind, e->id), e.get());
        if (!inserted)
            engine_->Diagnose(u"Redefined Client Script (%d, %d)!", int(e->kind), int(e->id));
    }
}

bool VXScriptLoader::Line(Text line) {
    line = Trim(line);
    if (line.empty() || line.starts_with(u"//"))
        return true;
    size_t comment = line.find(u"//");
    if (comment != Text::npos)
        line = Trim(line.substr(0, comment));
    if (line.empty())
        return true;

    // The marks are tested before the header state, or [START] would be taken for a header line. A
    // new [EVENT] also abandons blocks still open in the previous event, which keeps the
    // statements it already has.
    if (EqualsNoCase(line, u"[EVENT]")) {
        script_->events.push_back(std::make_unique<VXScriptEvent>());
        event_ = script_->events.back().get();
        frames_.clear();
        header_ = true;
        return true;
    }
    if (EqualsNoCase(line, u"[START]"))
        return Start();
    if (EqualsNoCase(line, u"[END]"))
        return End();
    if (header_)
        return Header(line);
    if (!event_ || frames_.empty())
        return Stop(u"statement outside a block");
    VXResult r = Statement(line);
    if (r != VX_OK)
        return Stop(u"statement does not compile");
    return true;
}

bool VXScriptLoader::Header(Text line) {
    size_t comma = line.find(u',');
    if (comma == Text::npos)
        return Stop(u"header without a comma");
    event_->kind = static_cast<uint32_t>(NumberOf(line));
    event_->id = static_cast<uint32_t>(NumberOf(line.substr(comma + 1)));
    // Each comma after the first one stands for one parameter: "3, 7, a, b" gives kind 3, id 7 and
    // two parameters. Names are not stored. With several header lines the counts add up, while
    // kind and id come from the last.
    event_->paramCount += static_cast<uint32_t>(std::count(line.begin() + comma + 1, line.end(), u','));
    return true;
}

bool VXScriptLoader::Start() {
    if (!event_)
        return Stop(u"block outside an event");
    if (frames_.empty()) {
        // Only the first block of an event is its statement list.
        if (!header_)
            return Stop(u"second block at the top of an event");
        header_ = false;
        frames_.push_back({&event_->statements});
        return true;
    }
    Frame& frame = frames_.back();
    VXScriptStatement* last = frame.block->empty() ? nullptr : frame.block->back().get();
    VXScriptBlock* target = nullptr;
    // The block goes to the latest statement only if that statement set the mode and is still the
    // last one here. An ELSE after anything but an IF therefore finds no target and its block is
    // dropped.
    if (last && frame.mode == 1 && last->type == VX_STMT_IF)
        target = frame.thenBranch ? &last->body : &last->elseBranch;
    else if (last && frame.mode == 2 && last->type == VX_STMT_WHILE)
        target = &last->body;
    if (target) {
        // A second block for the same branch takes the place of the first.
        target->clear();
    } else {
        // Held by pointer so that the target stays valid when more dropped blocks are added. Its
        // statements are compiled like any others, so an error in them still stops the load.
        dropped_.push_back(std::make_unique<VXScriptBlock>());
        target = dropped_.back().get();
    }
    // The push may move the stack's storage, so the frame reference taken above must not be used
    // after it.
    frames_.push_back({target});
    return true;
}

bool VXScriptLoader::End() {
    if (!event_)
        return Stop(u"block end outside an event");
    // An [END] before any [START] finds the stack empty and closes the event with no statements.
    if (!frames_.empty())
        frames_.pop_back();
    if (frames_.empty()) {
        // The event is complete; the next statements need a new "[EVENT]".
        event_ = nullptr;
        header_ = false;
    }
    return true;
}

VXScriptStatement* VXScriptLoader::Append(uint32_t type) {
    Frame& frame = frames_.back();
    auto s = std::make_unique<VXScriptStatement>();
    s->line = engine_->lineCounter_;
    s->type = type;
    frame.block->push_back(std::move(s));
    // Clears what an earlier IF or WHILE expected, so a block after a plain statement is not
    // attached to it. Statement sets the mode again after appending an IF or WHILE; doing so
    // before Append would lose it.
    frame.mode = 0;
    return frame.block->back().get();
}

// Compiles one line into the innermost block. Keywords match as prefixes, so longer ones must come
// first: CALLEVENT before CALL, and ELSEIF before ELSE. Conditions and expressions are compiled
// before Append, so a failed one leaves no half-built statement behind.
VXResult VXScriptLoader::Statement(Text line) {
    Frame& frame = frames_.back();
    if (StartsWithNoCase(line, u"CALLEVENT") || StartsWithNoCase(line, u"ADDEVENT")) {
        bool call = StartsWithNoCase(line, u"CALLEVENT");
        Text rest = line.substr(call ? 9 : 8);
        // Drops the one character after the keyword, whatever it is, then blanks. "CALLEVENT 3,
        // 10, #5, abc" gives kind 3, id 10 and the values #5 and abc.
        rest = SkipBlanks(rest.empty() ? rest : rest.substr(1));
        size_t comma = rest.find(u',');
        if (comma == Text::npos)
            return VX_E_DATA;
        uint32_t kind = static_cast<uint32_t>(NumberOf(rest));
        rest = SkipBlanks(rest.substr(comma + 1));
        uint32_t id = static_cast<uint32_t>(NumberOf(rest));
        VXScriptStatement* s = Append(call ? VX_STMT_CALLEVENT : VX_STMT_ADDEVENT);
        s->eventKind = kind;
        s->eventId = id;
        size_t more = rest.find(u',');
        if (more != Text::npos)
            s->values = ParseValueList(SkipBlanks(rest.substr(more + 1)));
        return VX_OK;
    }
    if (StartsWithNoCase(line, u"SETDATA")) {
        VXScriptStatement* s = Append(VX_STMT_SETDATA);
        size_t comma = line.find(u',');
        // Text before the first comma is not stored. The next three values are kind, property and
        // the value to write; further ones are ignored.
        if (comma != Text::npos)
            s->values = ParseValueList(SkipBlanks(line.substr(comma + 1)), 3);
        return VX_OK;
    }
    bool elseIf = StartsWithNoCase(line, u"ELSEIF");
    bool isWhile = !elseIf && StartsWithNoCase(line, u"WHILE");
    if (StartsWithNoCase(line, u"BREAK")) {
        Append(VX_STMT_BREAK);
        return VX_OK;
    }
    // Creates no statement: it only redirects the next block to the else branch of the IF before
    // it.
    if (!elseIf && !isWhile && StartsWithNoCase(line, u"ELSE")) {
        frame.mode = 1;
        frame.thenBranch = false;
        return VX_OK;
    }
    if (!elseIf && !isWhile && StartsWithNoCase(line, u"CALL")) {
        Text rest = Trim(line.substr(4));
        size_t blank = rest.find_first_of(u" \t");
        Text name = rest.substr(0, blank);
        VXScriptStatement* s = Append(VX_STMT_CALL);
        // An unknown name is stored as index 0, which does not stop the load; the statement then
        // does nothing when run.
        s->functionIndex = static_cast<uint32_t>(engine_->FindFunctionByName(std::u16string(name).c_str()));
        if (blank != Text::npos)
            s->values = ParseValueList(Trim(rest.substr(blank)));
        return VX_OK;
    }
    if (elseIf || isWhile || StartsWithNoCase(line, u"IF")) {
        // The keyword's length is cut off: 6 for ELSEIF, 5 for WHILE, 2 for IF. ELSEIF becomes an
        // IF statement of its own, so a following ELSE belongs to it and not to the earlier IF.
        Text condition = line.substr(elseIf ? 6 : isWhile ? 5 : 2);
        VXScriptCompiledExpr expr;
        VXResult r = CompileExpression(condition, &expr);
        if (r != VX_OK)
            return r;
        VXScriptStatement* s = Append(isWhile ? VX_STMT_WHILE : VX_STMT_IF);
        s->expr = std::move(expr);
        frame.mode = isWhile ? 2 : 1;
        frame.thenBranch = true;
        return VX_OK;
    }

    // Expression or assignment: the first "=" assigns unless it belongs to "==" or "!=".
    uint32_t targetKind = VX_TARGET_NONE;
    int32_t target = 0;
    Text expression = line;
    size_t eq = line.find(u'=');
    // "#5 = #5 + 1" assigns to global 5 and compiles " #5 + 1", while "#1 == 2" and "#1 != 2" stay
    // whole as expressions. A left side that is neither # nor @U leaves the target as none: the
    // right side is evaluated and its result dropped.
    if (eq != Text::npos && !(eq + 1 < line.size() && line[eq + 1] == u'=') && !(eq > 0 && line[eq - 1] == u'!')) {
        Text name = Trim(line.substr(0, eq));
        expression = line.substr(eq + 1);
        if (!name.empty() && name[0] == u'#') {
            targetKind = VX_TARGET_GLOBAL;
            target = NumberOf(name.substr(1));
        } else if (name.size() >= 2 && name[0] == u'@' && (name[1] == u'U' || name[1] == u'u')) {
            targetKind = VX_TARGET_UI;
            target = NumberOf(name.substr(2));
        }
    }
    VXScriptCompiledExpr expr;
    VXResult r = CompileExpression(expression, &expr);
    if (r != VX_OK)
        return r;
    VXScriptStatement* s = Append(VX_STMT_EXPRESSION);
    s->expr = std::move(expr);
    s->targetKind = targetKind;
    s->target = target;
    return VX_OK;
}

// Every failure, including an empty path, is reported as VX_E_FILE, and the script loaded before
// stays in place.
VXResult VXSEDEL::LoadScript(const VXChar* path) {
    if (!path || !path[0])
        return VX_E_FILE;
    std::vector<std::u16string> lines;
    VXResult r = ReadScriptLines(path, &lines);
    if (r != VX_OK)
        return VX_E_FILE;
    return LoadScriptLines(lines);
}

// Replaces the current script even when the load stops early; the stop is told only through the
// host's diagnostic, not through the result.
VXResult VXSEDEL::LoadScriptLines(const std::vector<std::u16string>& lines) {
    lineCounter_ = 0;
    VXScriptLoader loader(this);
    loader.Load(lines);
    script_ = loader.Take();
    return VX_OK;
}

// ---------------------------------------------------------------------------------------------
// Running.

VXResult VXSEDEL::CallScript(uint32_t kind, uint32_t id, uint32_t count, VXMsgParam* values) {
    if (!script_)
        return VX_E_NOTHING;
    auto it = script_->first.find(EventKey(kind, id));
    if (it == script_->first.end())
        return VX_E_NOT_FOUND;
    const VXScriptEvent* event = it->second;
    // The count must match the header exactly; missing arguments are not filled in and extra ones
    // are not ignored.
    if (count != event->paramCount) {
        Diagnose(u"Error Call Script(%d, %d), Needed %d Param, Gived %d, Mismatch!", int(kind), int(id),
                 int(event->paramCount), int(count));
        return VX_E_BAD_ARG;
    }
    // Limits nesting, since CALLEVENT comes back here and an event that calls itself would
    // otherwise exhaust the stack.
    if (callDepth_ >= VX_SCRIPT_CALL_DEPTH)
        return VX_E_RANGE;
    // A function called from the script may load a new script; this run keeps the one it started on.
    std::shared_ptr<VXScript> keep = script_;
    VXScriptContext context;
    context.host = host_;
    context.globals = host_ ? host_->GetScriptGlobals() : nullptr;
    // The context points at the caller's array, which must outlive the run. Without an array the
    // argument count is 0, whatever was passed.
    context.args = values;
    context.argCount = values ? count : 0;
    ++callDepth_;
    VXResult r = RunBlock(event->statements, context);
    --callDepth_;
    return r;
}

// Stops at the first result other than VX_OK and hands it up unchanged. BREAK uses the same path
// to leave the blocks between it and its WHILE.
VXResult VXSEDEL::RunBlock(const VXScriptBlock& block, const VXScriptContext& context) {
    for (const auto& s : block) {
        VXResult r = RunStatement(*s, context);
        if (r != VX_OK)
            return r;
    }
    return VX_OK;
}

// Gives one output for each input in the same order, so the count CallScript checks is the number
// of values written in the script.
std::vector<VXMsgParam> VXSEDEL::ResolveValues(const std::vector<VXMsgParam>& values,
                                               const VXScriptContext& context) {
    std::vector<VXMsgParam> out;
    out.reserve(values.size());
    for (const VXMsgParam& v : values) {
        // A string value without text is sent on as an empty string, so the receiver finds a
        // string there instead of a null text.
        if (v.GetType() == VX_PARAM_STRING && !v.GetText()) {
            VXMsgParam empty;
            empty.SetString(u"");
            out.push_back(std::move(empty));
        } else {
            out.push_back(ResolveReference(v, context));
        }
    }
    return out;
}

VXResult VXSEDEL::RunStatement(const VXScriptStatement& s, const VXScriptContext& context) {
    switch (s.type) {
    case VX_STMT_EXPRESSION: {
        VXMsgParam result = EvalExpression(s.expr, context);
        if (s.targetKind == VX_TARGET_GLOBAL) {
            VXMsgParam* globals = context.globals;
            // The sign is tested before the cast, and a number outside the table or a missing
            // table discards the result without an error.
            if (globals && s.target >= 0 && uint32_t(s.target) < VX_SCRIPT_GLOBAL_COUNT)
                globals[s.target] = std::move(result);
        } else if (s.targetKind == VX_TARGET_UI) {
            // The upper bound is inclusive here, unlike the one for globals: VX_SCRIPT_UI_ID_MAX
            // is itself a usable id.
            if (s.target >= 0 && uint32_t(s.target) <= VX_SCRIPT_UI_ID_MAX)
                ScriptSetUIData(host_, uint32_t(s.target), result);
        }
        return VX_OK;
    }
    case VX_STMT_IF: {
        VXMsgParam condition = EvalExpression(s.expr, context);
        // The block's result is returned as it is, so a BREAK inside an IF reaches the enclosing
        // WHILE. A missing ELSE is an empty block and gives VX_OK.
        return RunBlock(WordIsSet(condition) ? s.body : s.elseBranch, context);
    }
    case VX_STMT_WHILE:
        while (WordIsSet(EvalExpression(s.expr, context))) {
            VXResult r = RunBlock(s.body, context);
            // BREAK ends here and becomes VX_OK, so it leaves only the innermost loop; other
            // results also end the loops outside. The condition is evaluated anew before each
            // pass.
            if (r == VX_SCRIPT_BREAK)
                return VX_OK;
            if (r != VX_OK)
                return r;
        }
        return VX_OK;
    case VX_STMT_BREAK:
        return VX_SCRIPT_BREAK;
    case VX_STMT_CALLEVENT: {
        if (s.eventKind == 0 || s.eventId == 0)
            return VX_OK;
        std::vector<VXMsgParam> args = ResolveValues(s.values, context);
        // Runs the event at once, before the next statement. Its result is ignored, so a failed
        // call or a stray BREAK in the called event does not end the caller's block or loop.
        CallScript(s.eventKind, s.eventId, static_cast<uint32_t>(args.size()), args.empty() ? nullptr : args.data());
        return VX_OK;
    }
    case VX_STMT_ADDEVENT: {
        if (s.eventKind == 0 || s.eventId == 0 || !host_)
            return VX_OK;
        // Values are resolved now, not when the event is handled, so a reference is read as it
        // stands at the time of posting.
        std::vector<VXMsgParam> args = ResolveValues(s.values, context);
        auto* list = new VXMsgParamList(static_cast<uint32_t>(args.size()));
        for (uint32_t i = 0; i < list->GetCount(); ++i)
            list->GetCells()[i] = std::move(args[i]);
        // The list goes to the event and the event to the host; this code keeps neither and
        // deletes neither.
        host_->PostEvent(new VXEvent(s.eventKind, s.eventId, list));
        return VX_OK;
    }
    case VX_STMT_CALL: {
        VXScriptFunction function = GetFunctionByIndex(s.functionIndex);
        if (!function)
            return VX_OK;
        std::vector<VXMsgParam> args = ResolveValues(s.values, context);
        function(static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data());
        return VX_OK;
    }
    case VX_STMT_SETDATA: {
        std::vector<VXMsgParam> v = ResolveValues(s.values, context);
        // Pads a short list with empty values so that the three reads below stay in range; it must
        // come before them.
        v.resize(3);
        int32_t kind = 0, property = 0;
        // Kind and property must be numbers; anything else writes nothing.
        if (!host_ || !v[0].GetInteger(&kind) || !v[1].GetInteger(&property))
            return VX_OK;
        VXScriptDataRef ref;
        ref.Set(uint32_t(kind), 0, uint32_t(property), 0);
        // The type of the resolved value picks the host call: strings are written as text, and
        // everything else through GetWordInt as an integer.
        if (v[2].GetType() == VX_PARAM_STRING)
            host_->SetDataString(ref, v[2].GetText() ? v[2].GetText() : u"");
        else
            host_->SetDataInteger(ref, v[2].GetWordInt());
        return VX_OK;
    }
    default:
        return VX_OK;
    }
}
