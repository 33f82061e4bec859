/*
 * Compiles client script expressions from text into a flat list of operators and leaves, and
 * evaluates that form against the globals, call arguments and UI texts a context supplies.
 * CompileExpression splits the text into a tree, checks static types, gives leaves their values,
 * folds constants and flattens what remains, strictly in that order. An expression without
 * operators left is held as one value, and EvalExpression tells the two forms apart by the empty
 * operator list. ApplyOperator serves both folding and run time, so both compute alike.
 * Combinations without a result give a null value at run time, while between constants they stop
 * the compile.
 */
#include "script/VXScriptExpr.h"

#include "core/VXString.h"
#include "core/VXText.h"
#include "script/VXScriptHost.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Text = std::u16string_view;

bool IsBlank(VXChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Returns a view into the same characters, so the caller's text must outlive the result.
Text Trim(Text s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Operators as the scanner reads them. One reader serves both the search for the loosest class
// and the split, so the two always agree.

struct Token {
    uint16_t code = 0;     // 0: no operator here
    uint8_t scanClass = 0; // class counted when looking for the loosest operator
    uint8_t splitClass = 0;
    uint8_t length = 0;
};

// Lower classes bind tighter, and the order is not that of C: bitwise & | ^ are class 1 and bind
// before * and +. So 1 + 2 & 3 means 1 + (2 & 3), which is 3. && and || share class 5 and
// therefore run left to right, so a || b && c means (a || b) && c.
Token ReadOperator(Text s, size_t i) {
    struct Entry {
        const char16_t* text;
        uint16_t code;
        uint8_t cls;
    };
    static const Entry kTwo[] = {{u"&&", VX_OP_AND, 5}, {u"||", VX_OP_OR, 5},  {u"==", VX_OP_EQ, 4},
                                 {u">=", VX_OP_GE, 4},  {u"<=", VX_OP_LE, 4},  {u"!=", VX_OP_NE, 4},
                                 {u">>", VX_OP_SHR, 2}, {u"<<", VX_OP_SHL, 2}};
    static const Entry kOne[] = {{u">", VX_OP_GT, 4},      {u"<", VX_OP_LT, 4},     {u"+", VX_OP_ADD, 3},
                                 {u"-", VX_OP_SUB, 3},     {u"*", VX_OP_MUL, 2},    {u"/", VX_OP_DIV, 2},
                                 {u"%", VX_OP_MOD, 2},     {u"&", VX_OP_BIT_AND, 1}, {u"|", VX_OP_BIT_OR, 1},
                                 {u"^", VX_OP_BIT_XOR, 1}, {u"!", VX_OP_NOT, 5}};
    // Two-character operators are tried first; otherwise >= would be read as > followed by a stray
    // =, and && as two bitwise ands.
    if (i + 1 < s.size()) {
        for (const Entry& e : kTwo)
            if (s[i] == e.text[0] && s[i + 1] == e.text[1])
                return {e.code, e.cls, e.cls, 2};
    }
    for (const Entry& e : kOne)
        if (s[i] == e.text[0])
            return {e.code, e.cls, e.cls, 1};
    // A single "=" is no operator, but a compare splits at it (and then fails to read one).
    if (s[i] == u'=')
        return {VX_OP_NONE, 0, 4, 1};
    return {};
}

// Position is an offset into the text given to ScanTopLevel, so it can only be used with that same
// view.
struct Found {
    size_t position;
    Token token;
};

// Lists the operators outside quotes and parentheses. False for an unterminated quote or an
// unbalanced parenthesis.
bool ScanTopLevel(Text s, std::vector<Found>* found) {
    size_t depth = 0;
    size_t i = 0;
    while (i < s.size()) {
        VXChar c = s[i];
        if (c == u'\'') {
            size_t j = i + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. The skip can pass the end of the text, which is why the test below uses >=
            // and counts that as unterminated.
            while (j < s.size() && s[j] != u'\'')
                j += (s[j] == u'\\') ? 2 : 1;
            if (j >= s.size())
                return false;
            i = j + 1;
            continue;
        }
        if (c == u'(') {
            ++depth;
            ++i;
            continue;
        }
        if (c == u')') {
            if (depth == 0)
                return false;
            --depth;
            ++i;
            continue;
        }
        // Operators inside parentheses are left alone here; Parse meets them when it strips the
        // parentheses and scans the operand again. Only single quotes hide operators, double
        // quotes do not.
        if (depth == 0) {
            Token t = ReadOperator(s, i);
            if (t.code || t.splitClass) {
                found->push_back({i, t});
                i += t.length;
                continue;
            }
        }
        ++i;
    }
    return depth == 0;
}

// Index of the ")" that closes the "(" at open, or npos.
size_t MatchingParen(Text s, size_t open) {
    // The character at open must be "(", which makes depth 1 before a ")" can be counted and keeps
    // the decrement from going below zero.
    size_t depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == u'\'') {
            size_t j = i + 1;
            while (j < s.size() && s[j] != u'\'')
                j += (s[j] == u'\\') ? 2 : 1;
            if (j >= s.size())
                return Text::npos;
            // Leaves i on the closing quote; the loop's own increment then steps past it.
            i = j;
        } else if (s[i] == u'(') {
            ++depth;
        } else if (s[i] == u')') {
            if (--depth == 0)
                return i;
        }
    }
    return Text::npos;
}

// Removes every pair of parentheses that encloses the whole text.
Text StripEnclosingParens(Text s) {
    s = Trim(s);
    // The match check keeps (a)+(b) whole: its first parenthesis closes at index 2, not at the
    // end. ((a)) loses both pairs, and () becomes empty text.
    while (s.size() >= 2 && s.front() == u'(' && MatchingParen(s, 0) == s.size() - 1)
        s = Trim(s.substr(1, s.size() - 2));
    return s;
}

// ---------------------------------------------------------------------------------------------
// The tree built while compiling.

struct Node {
    bool leaf = false;
    uint16_t code = VX_OP_NONE; // operator code
    uint32_t kind = 0;          // leaf kind
    bool constant = false;      // a folded constant, or a leaf whose value needs no run-time lookup
    std::u16string text;        // leaf text
    VXMsgParam value;           // leaf value (operand rule), or the folded value
    std::unique_ptr<Node> left, right;
};

// Counts run over the whole recursion of one compile, so a fresh Compiler is needed for each
// expression. The first error recorded wins, and a null node tells the callers up the recursion to
// stop.
struct Compiler {
    size_t operators = 0;
    size_t leaves = 0;
    VXResult error = VX_OK;

    bool Fail(VXResult code) {
        if (error == VX_OK)
            error = code;
        return false;
    }

    std::unique_ptr<Node> Parse(Text s);
    std::unique_ptr<Node> Leaf(Text s);
};

std::unique_ptr<Node> Compiler::Leaf(Text s) {
    // Flatten stores leaf and operator numbers in one byte each, so VX_SCRIPT_EXPR_LIMIT must not
    // exceed 256.
    if (++leaves > VX_SCRIPT_EXPR_LIMIT) {
        Fail(VX_E_SCRIPT_COMPILE);
        return nullptr;
    }
    s = Trim(s);
    auto node = std::make_unique<Node>();
    node->leaf = true;
    // The kind comes from the first character while the quotes are still on, so '12' is a string
    // leaf although its stored text is 12.
    VXChar first = s.empty() ? 0 : s.front();
    if (first == u'#' || first == u'@' || first == u'$')
        node->kind = VX_LEAF_REFERENCE;
    else if (first >= u'0' && first <= u'9')
        node->kind = VX_LEAF_NUMBER;
    else
        node->kind = VX_LEAF_STRING;
    // At most one pair of double quotes and then one pair of single quotes comes off, so "'a'"
    // ends as a. Escapes stay in the text; ParseScriptOperand removes them later.
    if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"')
        s = s.substr(1, s.size() - 2);
    if (s.size() >= 2 && s.front() == u'\'' && s.back() == u'\'')
        s = s.substr(1, s.size() - 2);
    node->text = std::u16string(s);
    return node;
}

// Splits the text at every operator of its loosest class and parses the pieces between them
// recursively. The pieces hold only tighter operators or parenthesised text, so each level of
// recursion works on a smaller string.
std::unique_ptr<Node> Compiler::Parse(Text s) {
    s = Trim(s);
    std::vector<Found> found;
    if (!ScanTopLevel(s, &found)) {
        Fail(VX_E_SCRIPT_COMPILE);
        return nullptr;
    }
    uint8_t top = 0;
    for (const Found& f : found) {
        // Logical not has no form in the language; a lone "!" does not compile.
        if (f.token.code == VX_OP_NOT) {
            Fail(VX_E_SCRIPT_COMPILE);
            return nullptr;
        }
        if (f.token.scanClass > top)
            top = f.token.scanClass;
    }
    // A lone "=" has scan class 0, so text whose only operator sign is "=" also arrives here and
    // becomes one leaf.
    if (top == 0)
        return Leaf(s);

    std::vector<Found> splits;
    for (const Found& f : found)
        if (f.token.splitClass == top)
            splits.push_back(f);

    // The first operand may be empty (so -5 has no left operand); every later one may not.
    std::unique_ptr<Node> tree;
    // Enclosing parentheses come off before the recursion, because the scan does not look inside
    // them. In (1+2)*3 the first operand becomes 1+2, which Parse can split again.
    Text first = StripEnclosingParens(s.substr(0, splits[0].position));
    if (!first.empty()) {
        tree = Parse(first);
        if (!tree)
            return nullptr;
    }
    for (size_t k = 0; k < splits.size(); ++k) {
        const Found& f = splits[k];
        // Reached when "=" stands at the same level as a real comparison, as in a = b == c.
        if (f.token.code == VX_OP_NONE) {
            Fail(VX_E_SCRIPT_COMPILE);
            return nullptr;
        }
        size_t begin = f.position + f.token.length;
        size_t end = k + 1 < splits.size() ? splits[k + 1].position : s.size();
        Text operand = StripEnclosingParens(s.substr(begin, end - begin));
        // Rejects doubled and trailing operators. It also rejects 5 * -3: the looser "-" splits
        // first and leaves "5 *" as its left side, whose second operand is empty.
        if (operand.empty()) {
            Fail(VX_E_SCRIPT_COMPILE);
            return nullptr;
        }
        if (++operators > VX_SCRIPT_EXPR_LIMIT) {
            Fail(VX_E_SCRIPT_COMPILE);
            return nullptr;
        }
        std::unique_ptr<Node> right = Parse(operand);
        if (!right)
            return nullptr;
        // Each new node takes the tree so far as its left child, which makes operators of a class
        // left-associative: 10 - 3 - 2 becomes (10 - 3) - 2, giving 5.
        auto node = std::make_unique<Node>();
        node->code = f.token.code;
        node->left = std::move(tree);
        node->right = std::move(right);
        tree = std::move(node);
    }
    return tree;
}

// Static types: 0 untyped, 1 bool, 2 number, 3 string, 5 reference.
bool IsComparison(uint16_t code) { return code >= VX_OP_EQ && code <= VX_OP_LE; }

bool IsArithmetic(uint16_t code) {
    switch (code) {
    case VX_OP_ADD:
    case VX_OP_SUB:
    case VX_OP_MUL:
    case VX_OP_DIV:
    case VX_OP_MOD:
    case VX_OP_SHL:
    case VX_OP_SHR:
    case VX_OP_BIT_AND:
    case VX_OP_BIT_OR:
    case VX_OP_BIT_XOR:
        return true;
    default:
        return false;
    }
}

// Returns false only for a comparison whose sides can never suit each other. It has to run before
// Fold, which overwrites a leaf's kind with the type of the folded value.
bool StaticType(const Node* node, uint32_t* type) {
    if (!node) {
        *type = 0;
        return true;
    }
    if (node->leaf) {
        *type = node->kind;
        return true;
    }
    uint32_t l = 0, r = 0;
    if (!StaticType(node->left.get(), &l) || !StaticType(node->right.get(), &r))
        return false;
    // What a reference holds is known only at run time, so any operator directly on one is
    // untyped, even a comparison.
    if (l == VX_LEAF_REFERENCE || r == VX_LEAF_REFERENCE) {
        *type = 0;
        return true;
    }
    if (IsComparison(node->code)) {
        if (l == 1 || r == 1)
            return false;
        bool typedL = l == VX_LEAF_NUMBER || l == VX_LEAF_STRING;
        bool typedR = r == VX_LEAF_NUMBER || r == VX_LEAF_STRING;
        // A side known to be a number or string needs the same type opposite, and untyped does not
        // count as the same. #1 == 3 passes because the bare reference returned above, but #1 + 1
        // == 3 is rejected: its left side is type 0, its right side type 2.
        if ((typedL || typedR) && l != r)
            return false;
        *type = 1;
        return true;
    }
    if (node->code == VX_OP_AND || node->code == VX_OP_OR) {
        *type = 1;
        return true;
    }
    *type = (IsArithmetic(node->code) && l == VX_LEAF_NUMBER && r == VX_LEAF_NUMBER) ? VX_LEAF_NUMBER : 0;
    return true;
}

// Gives every leaf its value; a leaf is constant when its value needs no lookup at run time.
bool PrepareLeaves(Node* node, VXResult* error) {
    if (!node)
        return true;
    if (node->leaf) {
        VXResult r = ParseScriptOperand(node->text, node->kind, &node->value);
        if (r != VX_OK) {
            *error = r;
            return false;
        }
        // Decided by the parsed value, not the leaf kind, since quoted text such as '#5' also
        // parses to a reference.
        node->constant = node->value.GetType() != VX_PARAM_REFERENCE;
        return true;
    }
    return PrepareLeaves(node->left.get(), error) && PrepareLeaves(node->right.get(), error);
}

// Among constants these operators accept integers only, which is stricter than at run time, where
// a null reads as 0 in bitwise operators and one string can be subtracted from another. + is
// exempt because it also joins strings.
bool NeedsTwoNumbers(uint16_t code) {
    return code != VX_OP_ADD && IsArithmetic(code);
}

// Replaces operators on two constant leaves by their value.
bool Fold(Node* node) {
    if (!node || node->leaf)
        return true;
    // Children fold first, so a folded child counts as a constant leaf for its parent.
    if (!Fold(node->left.get()) || !Fold(node->right.get()))
        return false;
    Node* l = node->left.get();
    Node* r = node->right.get();
    // Not an error, the operator simply stays for run time. 2 * 3 + #1 shrinks to 6 + #1, but #1 +
    // 2 + 3 stays whole because it groups as (#1 + 2) + 3.
    if (!l || !r || !l->leaf || !r->leaf || !l->constant || !r->constant)
        return true;
    VXMsgParam result;
    if (node->code == VX_OP_AND && !IsTrue(l->value)) {
        result.SetFlag(false);
    } else if (node->code == VX_OP_OR && IsTrue(l->value)) {
        result.SetFlag(true);
    } else {
        if (NeedsTwoNumbers(node->code) &&
            (l->value.GetType() != VX_PARAM_INTEGER || r->value.GetType() != VX_PARAM_INTEGER))
            return false;
        result = ApplyOperator(node->code, l->value, r->value);
        // Division by zero and the like: a constant that has no value does not compile.
        if (result.IsNull())
            return false;
    }
    node->leaf = true;
    node->constant = true;
    node->kind = result.GetType();
    node->value = std::move(result);
    node->left.reset();
    node->right.reset();
    return true;
}

// Writes the tree in pre-order, so the root is always operator 0, where EvalExpression starts. #1
// + 2 * #2 gives operator 0 "+" with leaf 0 and operator 1, and operator 1 "*" with leaves 1 and
// 2.
void Flatten(const Node* node, VXScriptCompiledExpr* out) {
    // The entry is addressed by index, and kind and number are kept in locals, because the
    // recursion appends to the same vector and may move its elements.
    size_t index = out->operators.size();
    out->operators.push_back({node->code, VX_OPERAND_NONE, VX_OPERAND_NONE, 0, 0});
    auto place = [&](const Node* child, uint8_t* kind, uint8_t* number) {
        if (!child)
            return;
        if (child->leaf) {
            *kind = VX_OPERAND_LEAF;
            *number = static_cast<uint8_t>(out->leaves.size());
            out->leaves.push_back(child->value);
        } else {
            *kind = VX_OPERAND_OPERATOR;
            *number = static_cast<uint8_t>(out->operators.size());
            Flatten(child, out);
        }
    };
    uint8_t kind = 0, number = 0;
    place(node->left.get(), &kind, &number);
    out->operators[index].leftKind = kind;
    out->operators[index].left = number;
    kind = 0;
    number = 0;
    place(node->right.get(), &kind, &number);
    out->operators[index].rightKind = kind;
    out->operators[index].right = number;
}

// The value of an expression that is one leaf: numbers read hexadecimal too, strings are kept
// as written (no escapes), references packed.
void SingleLeafValue(const Node* node, VXMsgParam* out) {
    // The operand rule of ParseScriptOperand does not apply here: the word NULL standing alone
    // stays the string NULL, and quoted '#5' stays text instead of naming a global.
    switch (node->kind) {
    case VX_LEAF_NUMBER:
        out->SetInteger(ParseNumber(node->text.c_str()));
        break;
    case VX_LEAF_REFERENCE:
        if (!ParseScriptReference(node->text, out))
            out->SetNull();
        break;
    default:
        out->SetString(node->text.data(), node->text.size());
        break;
    }
}

// The longest result, -2147483648, has 11 characters and fits the buffer with its terminator.
std::u16string DecimalText(int32_t value) {
    VXChar buffer[16];
    int n = FormatWide(buffer, 16, u"%d", value);
    return std::u16string(buffer, size_t(n));
}

// A string value may have no text, and a view must not be built from a null pointer. The view
// borrows the value's characters, so the value must outlive it.
Text StringOf(const VXMsgParam& v) {
    const VXChar* t = v.GetText();
    return t ? Text(t) : Text();
}

// Globals set in the context take precedence over the host's. The result is null when neither is
// there, and callers must check for that.
VXMsgParam* GlobalsOf(const VXScriptContext& context) {
    if (context.globals)
        return context.globals;
    return context.host ? context.host->GetScriptGlobals() : nullptr;
}

VXMsgParam NullValue() {
    VXMsgParam v;
    v.SetNull();
    return v;
}

// Takes an unsigned word so that callers can compute with unsigned arithmetic, where overflow
// wraps instead of being undefined.
VXMsgParam IntegerValue(uint32_t value) {
    VXMsgParam v;
    v.SetInteger(static_cast<int32_t>(value));
    return v;
}

VXMsgParam FlagValue(bool value) {
    VXMsgParam v;
    v.SetFlag(value);
    return v;
}

VXMsgParam StringValue(const std::u16string& text) {
    VXMsgParam v;
    v.SetString(text.data(), text.size());
    return v;
}

// Integers and the word 0 of an empty value take part in bitwise operators.
// Operands whose value word the bitwise operators may read: all but strings (and references,
// which are resolved before evaluation).
bool WordOperand(const VXMsgParam& v) {
    if (v.IsNull())
        return true;
    uint32_t t = v.GetType();
    return t == VX_PARAM_INTEGER || t == VX_PARAM_FLAG || t == VX_PARAM_NONE;
}

VXMsgParam EvalOperator(const VXScriptCompiledExpr& expr, size_t index, const VXScriptContext& context,
                        size_t depth);

// A shared instance that outlives every call, so Operand can return a reference to it.
const VXMsgParam& NullRef() {
    static const VXMsgParam null = NullValue();
    return null;
}

// An operand's value, read in place where it already exists (constants, globals, arguments);
// computed values go into scratch.
const VXMsgParam& Operand(const VXScriptCompiledExpr& expr, uint8_t kind, uint8_t number,
                          const VXScriptContext& context, size_t depth, VXMsgParam& scratch) {
    // A number past the end of its list falls through to the shared empty value, as a missing
    // operand does.
    if (kind == VX_OPERAND_OPERATOR && number < expr.operators.size()) {
        scratch = EvalOperator(expr, number, context, depth + 1);
        return scratch;
    }
    if (kind != VX_OPERAND_LEAF || number >= expr.leaves.size()) {
        static const VXMsgParam empty;
        return empty;
    }
    const VXMsgParam& leaf = expr.leaves[number];
    if (leaf.GetType() != VX_PARAM_REFERENCE)
        return leaf;
    uint32_t n = leaf.GetReferenceNumber();
    switch (leaf.GetReferenceKind()) {
    case VX_SCRIPT_REF_GLOBAL: {
        VXMsgParam* globals = GlobalsOf(context);
        // Hands out the global itself, without a copy; it must not be changed while the returned
        // reference is in use.
        return (globals && n < VX_SCRIPT_GLOBAL_COUNT) ? globals[n] : NullRef();
    }
    case VX_SCRIPT_REF_ARGUMENT:
        // Arguments count from 1: $1 is args[0], while $0 and numbers above argCount give null.
        return (n >= 1 && n <= context.argCount && context.args) ? context.args[n - 1] : NullRef();
    default:
        scratch = ResolveReference(leaf, context);
        return scratch;
    }
}

// Both operands are evaluated before the operator is applied, so && and || do not skip their right
// side: a UI text there is fetched, and a missing control reported, even when the left side
// decides the result. Index must be below the operator count, which both callers ensure.
VXMsgParam EvalOperator(const VXScriptCompiledExpr& expr, size_t index, const VXScriptContext& context,
                        size_t depth) {
    // Operators are numbered in pre-order, so a well-formed tree never goes deeper than its size.
    if (depth > expr.operators.size())
        return NullValue();
    const VXScriptOperator& op = expr.operators[index];
    // Each operand needs its own scratch, because both references are in use at once in
    // ApplyOperator.
    VXMsgParam scratchA, scratchB;
    const VXMsgParam& a = Operand(expr, op.leftKind, op.left, context, depth, scratchA);
    const VXMsgParam& b = Operand(expr, op.rightKind, op.right, context, depth, scratchB);
    return ApplyOperator(op.code, a, b);
}

} // namespace

// ---------------------------------------------------------------------------------------------

int32_t ParseScriptInteger(std::u16string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && text.front() == u'-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Unsigned, so too many digits wrap modulo 2^32: 4294967295 reads as -1. Commas are skipped
    // wherever they stand among the digits.
    uint32_t value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        VXChar c = text[i];
        if (c >= u'0' && c <= u'9')
            value = value * 10u + uint32_t(c - u'0');
        else if (c != u',')
            break;
    }
    // A fraction is checked but dropped, without rounding: -1,234.9 gives -1234, while 12.x gives
    // 0.
    if (i < text.size() && text[i] == u'.') {
        for (++i; i < text.size(); ++i)
            if (text[i] < u'0' || text[i] > u'9')
                return 0;
    }
    // Anything left over voids the whole number instead of keeping the leading digits, so 12abc
    // and 0x10 both read as 0 when used as operands.
    if (i < text.size())
        return 0;
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Recognises #n as a global, $n as an argument and @Un or @un as a UI control. On false, out is
// untouched. The number is not range-checked here; that happens when the reference is resolved.
bool ParseScriptReference(std::u16string_view text, VXMsgParam* out) {
    if (text.empty())
        return false;
    // ParseNumber takes a terminated string, which a view into the script line is not, hence the
    // copy.
    std::u16string rest;
    uint32_t kind;
    if (text[0] == u'#') {
        kind = VX_SCRIPT_REF_GLOBAL;
        rest = text.substr(1);
    } else if (text[0] == u'$') {
        kind = VX_SCRIPT_REF_ARGUMENT;
        rest = text.substr(1);
    } else if (text[0] == u'@' && text.size() >= 2 && (text[1] == u'U' || text[1] == u'u')) {
        kind = VX_SCRIPT_REF_UI;
        rest = text.substr(2);
    } else {
        return false;
    }
    out->SetReference(kind, static_cast<uint32_t>(ParseNumber(rest.c_str())));
    return true;
}

VXResult ParseScriptOperand(std::u16string_view text, uint32_t kind, VXMsgParam* out) {
    if (text.empty())
        return VX_E_SCRIPT_EMPTY_OPERAND;
    // Tested before the kind, and the quotes are already gone by now, so quoted 'null' as an
    // operand is the null value too.
    if (text.size() == 4 && CompareNoCase(std::u16string(text).c_str(), u"NULL") == 0) {
        out->SetNull();
        return VX_OK;
    }
    switch (kind) {
    case VX_LEAF_NUMBER:
        out->SetInteger(ParseScriptInteger(text));
        return VX_OK;
    case VX_LEAF_STRING: {
        // Text starting with #, $ or @U becomes a reference even if it was quoted, so '$2' as an
        // operand means argument 2.
        if (ParseScriptReference(text, out))
            return VX_OK;
        std::u16string s;
        s.reserve(text.size());
        // A backslash is dropped and the next character is taken literally, so \n gives the letter
        // n. A backslash at the very end just disappears.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\\') {
                if (++i >= text.size())
                    break;
            }
            s.push_back(text[i]);
        }
        if (s.size() >= 2 && s.front() == u'\'' && s.back() == u'\'')
            s = s.substr(1, s.size() - 2);
        // Reached by input such as '''': Leaf takes the outer quotes, the step above takes the
        // inner pair and nothing is left. Plain '' never gets this far, as its empty text is
        // refused at the top.
        if (s.empty())
            out->SetBareString();
        else
            out->SetString(s.data(), s.size());
        return VX_OK;
    }
    case VX_LEAF_REFERENCE:
        if (!ParseScriptReference(text, out))
            out->SetNull();
        return VX_OK;
    default:
        return VX_E_SCRIPT_VALUE_KIND;
    }
}

// The output is reset first, so after any failure it is an empty expression rather than the
// previous one. Blank text compiles successfully to that same empty expression.
VXResult CompileExpression(std::u16string_view text, VXScriptCompiledExpr* out) {
    *out = VXScriptCompiledExpr();
    if (!text.empty() && text.back() == u';')
        text.remove_suffix(1);
    text = Trim(text);
    if (text.empty())
        return VX_OK;

    Compiler compiler;
    std::unique_ptr<Node> root = compiler.Parse(text);
    if (!root)
        return compiler.error != VX_OK ? compiler.error : VX_E_SCRIPT_COMPILE;
    // A lone leaf skips the type check, the operand rule and folding.
    if (root->leaf) {
        SingleLeafValue(root.get(), &out->value);
        return VX_OK;
    }
    uint32_t type = 0;
    if (!StaticType(root.get(), &type))
        return VX_E_SCRIPT_COMPILE;
    VXResult error = VX_OK;
    // Must come before Fold, which relies on the leaf values and constant marks set here.
    if (!PrepareLeaves(root.get(), &error))
        return error;
    if (!Fold(root.get()))
        return VX_E_SCRIPT_COMPILE;
    // Everything was constant: 2 * 3 is stored as the value 6 and costs no operator at run time.
    if (root->leaf) {
        out->value = root->value;
        return VX_OK;
    }
    Flatten(root.get(), out);
    return VX_OK;
}

VXMsgParam EvalExpression(const VXScriptCompiledExpr& expr, const VXScriptContext& context) {
    if (expr.operators.empty())
        return ResolveReference(expr.value, context);
    return EvalOperator(expr, 0, context, 0);
}

// Returns a copy and follows one step only: if a global itself holds a reference, that reference
// is returned as it is. Operand repeats the global and argument rules without the copy, so the two
// must be changed together.
VXMsgParam ResolveReference(const VXMsgParam& value, const VXScriptContext& context) {
    if (value.GetType() != VX_PARAM_REFERENCE)
        return value;
    uint32_t n = value.GetReferenceNumber();
    switch (value.GetReferenceKind()) {
    case VX_SCRIPT_REF_GLOBAL: {
        VXMsgParam* globals = GlobalsOf(context);
        if (!globals || n >= VX_SCRIPT_GLOBAL_COUNT)
            return NullValue();
        return globals[n];
    }
    case VX_SCRIPT_REF_ARGUMENT:
        if (n < 1 || n > context.argCount || !context.args)
            return NullValue();
        return context.args[n - 1];
    case VX_SCRIPT_REF_UI: {
        // An identifier out of range gives null without asking the host, unlike a missing control,
        // which gives an empty string.
        if (n > VX_SCRIPT_UI_ID_MAX)
            return NullValue();
        VXMsgParam text;
        ScriptGetUIData(context.host, n, &text);
        return text;
    }
    default:
        return value;
    }
}

bool WordIsSet(const VXMsgParam& value) {
    if (value.IsNull())
        return false;
    return value.GetWord() != 0;
}

// Chooses by the operand types and changes neither operand. The integer shortcut must give the
// same results as the general cases further down, since it only saves time.
VXMsgParam ApplyOperator(uint16_t code, const VXMsgParam& a, const VXMsgParam& b) {
    // The common case of loops and counters: two plain integers.
    if (a.GetType() == VX_PARAM_INTEGER && b.GetType() == VX_PARAM_INTEGER && !a.IsNull() && !b.IsNull()) {
        int32_t x = a.GetWordInt(), y = b.GetWordInt();
        switch (code) {
        case VX_OP_ADD:
            // Added as unsigned, so 2147483647 + 1 wraps to -2147483648.
            return IntegerValue(uint32_t(x) + uint32_t(y));
        case VX_OP_SUB:
            return IntegerValue(uint32_t(x) - uint32_t(y));
        case VX_OP_LT:
            return FlagValue(x < y);
        case VX_OP_GT:
            return FlagValue(x > y);
        case VX_OP_EQ:
            return FlagValue(x == y);
        case VX_OP_NE:
            return FlagValue(x != y);
        default:
            break;
        }
    }
    uint32_t ta = a.IsNull() ? VX_PARAM_NONE : a.GetType();
    uint32_t tb = b.IsNull() ? VX_PARAM_NONE : b.GetType();
    bool ints = ta == VX_PARAM_INTEGER && tb == VX_PARAM_INTEGER;
    // Read before the types are checked, so these words may be used only where both operands are
    // known to be integers or have passed WordOperand.
    uint32_t wa = static_cast<uint32_t>(a.GetWord());
    uint32_t wb = static_cast<uint32_t>(b.GetWord());
    switch (code) {
    case VX_OP_AND:
        return FlagValue(IsTrue(a) && IsTrue(b));
    case VX_OP_OR:
        return FlagValue(IsTrue(a) || IsTrue(b));
    case VX_OP_BIT_AND:
    case VX_OP_BIT_OR:
    case VX_OP_BIT_XOR:
    case VX_OP_SHL:
    case VX_OP_SHR: {
        // A string's word is its address, which means nothing to arithmetic; a null value's
        // word is 0, and reads as 0 here as in the other integer operators.
        if (!WordOperand(a) || !WordOperand(b))
            return NullValue();
        wa = a.IsNull() ? 0 : wa;
        wb = b.IsNull() ? 0 : wb;
        if (code == VX_OP_BIT_AND)
            return IntegerValue(wa & wb);
        if (code == VX_OP_BIT_OR)
            return IntegerValue(wa | wb);
        if (code == VX_OP_BIT_XOR)
            return IntegerValue(wa ^ wb);
        // Only the low five bits of the count are used, so 1 << 33 gives 2 and a count of 32 or
        // more is never undefined.
        if (code == VX_OP_SHL)
            return IntegerValue(wa << (wb & 31));
        // Shifts as signed to keep the sign: -8 >> 1 gives -4.
        return IntegerValue(static_cast<uint32_t>(static_cast<int32_t>(wa) >> (wb & 31)));
    }
    case VX_OP_EQ:
        // CompareValues is read as 1 for equal, 2 for greater and 3 for less. With any other
        // result only != is true.
        return FlagValue(CompareValues(&a, &b) == 1);
    case VX_OP_NE:
        return FlagValue(CompareValues(&a, &b) != 1);
    case VX_OP_GT:
        return FlagValue(CompareValues(&a, &b) == 2);
    case VX_OP_GE: {
        int c = CompareValues(&a, &b);
        return FlagValue(c == 1 || c == 2);
    }
    case VX_OP_LT:
        return FlagValue(CompareValues(&a, &b) == 3);
    case VX_OP_LE: {
        int c = CompareValues(&a, &b);
        return FlagValue(c == 1 || c == 3);
    }
    case VX_OP_ADD:
        // Tested before the integer case: a flag on either side turns + into a logical or, so a
        // false flag + 3 gives true.
        if (ta == VX_PARAM_FLAG || tb == VX_PARAM_FLAG)
            return FlagValue(WordIsSet(a) || WordIsSet(b));
        if (ints)
            return IntegerValue(wa + wb);
        if (ta == VX_PARAM_STRING && tb == VX_PARAM_STRING) {
            std::u16string s(StringOf(a));
            s += StringOf(b);
            return StringValue(s);
        }
        // Left-to-right grouping decides when numbers turn into text: 1 + 2 + 'a' gives 3a, but
        // 'a' + 1 + 2 gives a12.
        if (ta == VX_PARAM_INTEGER && tb == VX_PARAM_STRING)
            return StringValue(DecimalText(a.GetWordInt()) + std::u16string(StringOf(b)));
        if (ta == VX_PARAM_STRING && tb == VX_PARAM_INTEGER)
            return StringValue(std::u16string(StringOf(a)) + DecimalText(b.GetWordInt()));
        return NullValue();
    case VX_OP_SUB:
        if (ints)
            return IntegerValue(wa - wb);
        if (ta == VX_PARAM_STRING && tb == VX_PARAM_STRING) {
            if (!a.GetText()) {
                VXMsgParam bare;
                bare.SetBareString();
                return bare;
            }
            Text left = StringOf(a);
            // Cuts the left text at the first occurrence of the right one: abcabc minus ca leaves
            // ab. Without a match the left text stays whole, and an empty right text matches at 0,
            // so nothing remains.
            size_t at = left.find(StringOf(b));
            return StringValue(std::u16string(at == Text::npos ? left : left.substr(0, at)));
        }
        return NullValue();
    case VX_OP_MUL:
        return ints ? IntegerValue(wa * wb) : NullValue();
    case VX_OP_DIV:
    case VX_OP_MOD: {
        if (!ints)
            return NullValue();
        int32_t x = a.GetWordInt(), y = b.GetWordInt();
        // No value for a zero divisor, nor for the one quotient that does not fit.
        if (y == 0 || (x == INT32_MIN && y == -1))
            return NullValue();
        // Truncates toward zero, and the remainder takes the sign of the dividend: -7 / 2 is -3
        // and -7 % 2 is -1.
        return IntegerValue(static_cast<uint32_t>(code == VX_OP_DIV ? x / y : x % y));
    }
    default:
        return NullValue();
    }
}

void ScriptGetUIData(VXScriptHost* host, uint32_t controlId, VXMsgParam* out) {
    VXString text;
    if (host && host->GetUIText(controlId, &text)) {
        out->SetString(text.GetBuffer(), text.GetLength());
        return;
    }
    // A missing control or host gives an empty string, not null, so scripts can compare and join
    // the result like any text.
    out->SetString(u"");
    if (host) {
        VXChar message[128];
        FormatWide(message, 128, u"Client Script Get UI Data, Cannot found UI control(%d)!", int(controlId));
        host->Diagnostic(message);
    }
}

// Null values and types without a text form leave the control as it is and report nothing; a
// diagnostic is sent only when the host refuses the update.
void ScriptSetUIData(VXScriptHost* host, uint32_t controlId, const VXMsgParam& value) {
    if (!host)
        return;
    // Declared outside the switch because text may point into it until SetUIText has been called.
    VXChar buffer[16];
    const VXChar* text = nullptr;
    switch (value.IsNull() ? VX_PARAM_NONE : value.GetType()) {
    case VX_PARAM_FLAG:
        text = value.GetWord() ? u"TRUE" : u"FALSE";
        break;
    case VX_PARAM_INTEGER:
        FormatWide(buffer, 16, u"%d", value.GetWordInt());
        text = buffer;
        break;
    case VX_PARAM_STRING:
        // A string value without text clears the control instead of passing a null pointer to the
        // host.
        text = value.GetText() ? value.GetText() : u"";
        break;
    default:
        return;
    }
    if (!host->SetUIText(controlId, text)) {
        VXChar message[128];
        FormatWide(message, 128, u"Client Script Set UI Data, Cannot found UI control(%d)!", int(controlId));
        host->Diagnostic(message);
    }
}
