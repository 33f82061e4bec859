/*
 * Runs script expressions through CompileExpression and EvalExpression against a fake host, then
 * checks the type and value that come back. SetUp fills the host before each fixture test;
 * expression text reaches globals as #n, controls as @Un and call arguments as $n. The tables keep
 * two outcomes apart: a compile error, and a null value found only during evaluation. Further
 * tests cover the operator limit, call arguments, diagnostics and long texts, and the last two
 * call CompareValues and ParseScriptInteger directly.
 */
#include "script/VXScriptExpr.h"

#include "FakeScriptHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// kFail is a refused compile; the others describe an evaluated value. kNull and kEmpty differ: an
// empty expression yields type VX_PARAM_NONE, which is not null.
enum Kind { kFail, kInt, kStr, kBool, kNull, kEmpty };

struct Case {
    const char16_t* text;
    Kind kind;
    int32_t number; // compile result for kFail, the value for kInt and kBool
    const char16_t* string = nullptr;
};

// Cuts each UTF-16 unit to one char, so only ASCII text survives unchanged.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

class ScriptExpr : public ::testing::Test {
protected:
    void SetUp() override {
        host.globals[1].SetString(u"abcdef");
        // Lies inside #1, so #1 - #2 gives "ab": the text before the match stays, while the match
        // and the "ef" after it go. Without a match, as with 'zz', #1 comes back whole.
        host.globals[2].SetString(u"cd");
        host.globals[3].SetInteger(5);
        host.globals[4].SetInteger(INT_MIN);
        // A zero divisor the compiler cannot see: 1 / 0 is refused at compile time, but #3 / #5
        // compiles and evaluates to null.
        host.globals[5].SetInteger(0);
        host.globals[6].SetString(u"true");
        host.globals[9].SetNull();
        host.globals[10].SetFlag(true);
        host.controls[7] = u"hello";
        context.host = &host;
    }

    void Check(const Case& c) {
        SCOPED_TRACE(Narrow(c.text));
        VXScriptCompiledExpr expr;
        VXResult r = CompileExpression(c.text, &expr);
        if (c.kind == kFail) {
            EXPECT_EQ(r, VXResult(c.number));
            return;
        }
        // A failed ASSERT leaves only Check, so the calling loop still runs the remaining rows.
        ASSERT_EQ(r, VX_OK);
        VXMsgParam v = EvalExpression(expr, context);
        switch (c.kind) {
        case kInt:
            EXPECT_EQ(v.GetType(), VX_PARAM_INTEGER);
            EXPECT_FALSE(v.IsNull());
            EXPECT_EQ(v.GetWordInt(), c.number);
            break;
        case kBool:
            EXPECT_EQ(v.GetType(), VX_PARAM_FLAG);
            EXPECT_EQ(v.GetWordInt(), c.number);
            break;
        case kStr:
            ASSERT_EQ(v.GetType(), VX_PARAM_STRING);
            // Must stop here on null, because Narrow would build a string view from the null
            // pointer.
            ASSERT_NE(v.GetText(), nullptr);
            EXPECT_EQ(Narrow(v.GetText()), Narrow(c.string));
            break;
        case kNull:
            EXPECT_TRUE(v.IsNull());
            break;
        case kEmpty:
            EXPECT_EQ(v.GetType(), VX_PARAM_NONE);
            EXPECT_FALSE(v.IsNull());
            break;
        default:
            break;
        }
    }

    FakeScriptHost host;
    VXScriptContext context;
};

TEST_F(ScriptExpr, CompilesAndEvaluates) {
    // Rows are chosen so that a wrong rule changes the result: 10 - 3 - 2 is 5 grouped from the
    // left but would be 9 from the right. In 1 << 33 the count is taken modulo 32, giving 1 << 1 =
    // 2. A leading minus is not a sign: -5 alone evaluates to null, so negative operands are
    // written as 0 - 5. Constants of the wrong type fail to compile, as in 'abc' * 2, while #1 * 2
    // compiles and gives null, since the type of a global is known only at evaluation.
    const Case cases[] = {
        // Precedence and association.
        {u"1 + 2 * 3", kInt, 7},
        {u"10 - 3 - 2", kInt, 5},
        {u"2 * 3 == 6", kBool, 1},
        {u"#3 > 4 && #3 < 6", kBool, 1},
        {u"#3 == 5", kBool, 1},
        {u"#3 <= 4", kBool, 0},
        {u"#3 >= 5", kBool, 1},
        {u"1 + 2;", kInt, 3},
        // A whole expression in parentheses is a string; inner ones group.
        {u"(1+2)", kStr, 0, u"(1+2)"},
        {u"(1+2) * 3", kInt, 9},
        {u"((((1)))) + 1", kInt, 2},
        {u"(1 + 2) * (3 + 4)", kInt, 21},
        // Strings and numbers.
        {u"'a' + 5", kStr, 0, u"a5"},
        {u"5 + 'a'", kStr, 0, u"5a"},
        {u"#1 - #2", kStr, 0, u"ab"},
        {u"#1 - 'zz'", kStr, 0, u"abcdef"},
        {u"#1 * 2", kNull, 0},
        {u"#3 + #6", kStr, 0, u"5true"},
        {u"@U7 + '!'", kStr, 0, u"hello!"},
        {u"'it\\'s' + 'x'", kStr, 0, u"it'sx"},
        {u"'it\\'s'", kStr, 0, u"it\\'s"},
        {u"true", kStr, 0, u"true"},
        {u"#6 == true", kBool, 1},
        {u"#1 == true", kBool, 0},
        {u"NULL", kStr, 0, u"NULL"},
        {u"#9 == NULL", kBool, 1},
        {u"#1 == NULL", kBool, 0},
        {u"'x' + #9", kNull, 0},
        {u"'b' > 'a'", kBool, 1},
        {u"", kEmpty, 0},
        // Numbers.
        {u"0x10", kInt, 16},
        {u"0x10 + 1", kInt, 1},
        {u"1,000 + 1", kInt, 1001},
        {u"1.5 + 1", kInt, 2},
        {u"-5", kNull, 0},
        {u"0 - 5", kInt, -5},
        {u"* 2", kNull, 0},
        // Type check and folding failures.
        {u"'abcdef' - 'cd'", kFail, 1101},
        {u"'abc' * 2", kFail, 1101},
        {u"1 == 'a'", kFail, 1101},
        {u"#1 == 'a'", kBool, 0},
        {u"#1 * -1", kFail, 1101},
        {u"1 + ", kFail, 1101},
        {u"1 = 2 == 3", kFail, 1101},
        {u"#1 == ''", kFail, 1102},
        // Unbalanced text.
        {u"(1 + 2", kFail, 1101},
        {u"1 + 2)", kFail, 1101},
        {u"'abc + 1", kFail, 1101},
        // A lone "!" has no form; operators inside nested parentheses split where they belong.
        {u"!#1", kFail, 1101},
        {u"#1 && !#2", kFail, 1101},
        {u"((#1 && #2) || #3) + 1", kBool, 1},
        {u"#1 != 'x'", kBool, 1},
        // Division: no value for a zero divisor or INT_MIN / -1; constants do not compile.
        {u"7 / 2", kInt, 3},
        {u"0 - 7 % 3", kInt, -1},
        {u"(0 - 7) % 3", kInt, -1},
        {u"1 / 0", kFail, 1101},
        {u"5 % 0", kFail, 1101},
        {u"#3 / #5", kNull, 0},
        {u"#3 % #5", kNull, 0},
        {u"#4 / (0 - 1)", kNull, 0},
        {u"#4 % (0 - 1)", kNull, 0},
        {u"(0 - 2147483647 - 1) / (0 - 1)", kFail, 1101},
        // Unsigned 32-bit wrap.
        {u"2147483647 + 1", kInt, INT_MIN},
        {u"#4 - 1", kInt, INT_MAX},
        {u"65536 * 65536", kInt, 0},
        {u"1 << 33", kInt, 2},
        {u"(0 - 8) >> 1", kInt, -4},
        {u"1 << 2 < 5", kBool, 1},
        // A shift of a reference is untyped, and untyped against a number does not compile.
        {u"#3 << 2 < 100", kFail, 1101},
        // Bitwise operators take numbers only.
        {u"#3 & 4", kInt, 4},
        {u"#3 | 2", kInt, 7},
        {u"#3 ^ 1", kInt, 4},
        {u"#1 & 4", kNull, 0},
        {u"#10 + 1", kBool, 1},
        // References out of range give null; a missing control gives an empty text.
        {u"$1", kNull, 0},
        {u"#300", kNull, 0},
        {u"#-1", kNull, 0},
        {u"@U8", kStr, 0, u""},
        {u"@U7", kStr, 0, u"hello"},
    };
    for (const Case& c : cases)
        Check(c);
}

// A null operand of the bitwise and shift operators reads its value word, 0; only a string
// operand (whose word is an address) gives null.
TEST_F(ScriptExpr, BitwiseOperatorsReadANullOperandAsZero) {
    // With #9 null, (#9 | 2) + 1 runs as (0 | 2) + 1 = 3, and 8 >> #9 shifts by 0 and stays 8. One
    // reference among the operands is enough to put off the type check, so #3 | NULL compiles and
    // NULL & 1 does not.
    const Case cases[] = {
        {u"#9 & 4", kInt, 0},
        {u"#9 | 6", kInt, 6},
        {u"6 ^ #9", kInt, 6},
        {u"#9 << 2", kInt, 0},
        {u"8 >> #9", kInt, 8},
        {u"1 << #9", kInt, 1},
        {u"#9 & #9", kInt, 0},
        {u"#3 | NULL", kInt, 5},
        {u"$1 | 3", kInt, 3}, // no call running: the argument is null
        {u"#300 ^ 5", kInt, 5},
        {u"(#9 | 2) + 1", kInt, 3},
        {u"#10 & 3", kInt, 1},
        {u"#1 | #9", kNull, 0},
        {u"#9 << #2", kNull, 0},
        {u"@U7 ^ #9", kNull, 0},
        // Constants still need two numbers.
        {u"NULL & 1", kFail, 1101},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_F(ScriptExpr, OperatorAndLeafLimits) {
    // Gives one more operand than operators: chain(2) is "#3 + #3 + #3".
    auto chain = [](int operators) {
        std::u16string s = u"#3";
        for (int i = 0; i < operators; ++i)
            s += u" + #3";
        return s;
    };
    VXScriptCompiledExpr expr;
    ASSERT_EQ(CompileExpression(chain(254), &expr), VX_OK);
    // 254 operators join 255 operands of value 5, so the sum is 1275. This is the longest chain
    // accepted; one more operator is refused.
    EXPECT_EQ(EvalExpression(expr, context).GetWordInt(), 255 * 5);
    EXPECT_EQ(CompileExpression(chain(255), &expr), VX_E_SCRIPT_COMPILE);
    EXPECT_EQ(CompileExpression(chain(400), &expr), VX_E_SCRIPT_COMPILE);
    // Deep nesting stays bounded by the operator limit.
    std::u16string deep = u"#3";
    for (int i = 0; i < 300; ++i)
        deep = u"(" + deep + u" + 1)";
    // The 300 rounds plus this last operator make 301, over the limit of 254. The added " + 1"
    // also keeps the outer parentheses from enclosing the whole text, which would turn it into a
    // plain string.
    EXPECT_EQ(CompileExpression(deep + u" + 1", &expr), VX_E_SCRIPT_COMPILE);
}

TEST_F(ScriptExpr, ArgumentsOfTheRunningCall) {
    VXMsgParam args[2];
    // Arguments count from one in script text: args[0] is $1 and args[1] is $2.
    args[0].SetInteger(40);
    args[1].SetString(u"x");
    context.args = args;
    context.argCount = 2;
    VXScriptCompiledExpr expr;
    ASSERT_EQ(CompileExpression(u"$1 + 2", &expr), VX_OK);
    EXPECT_EQ(EvalExpression(expr, context).GetWordInt(), 42);
    ASSERT_EQ(CompileExpression(u"$2 + $1", &expr), VX_OK);
    EXPECT_EQ(Narrow(EvalExpression(expr, context).GetText()), "x40");
    // The numbers just outside both ends of a two-argument call. They compile, because the
    // argument count comes from the context at evaluation.
    for (const char16_t* outside : {u"$0", u"$3"}) {
        ASSERT_EQ(CompileExpression(outside, &expr), VX_OK);
        EXPECT_TRUE(EvalExpression(expr, context).IsNull());
    }
}

TEST_F(ScriptExpr, MissingControlIsReported) {
    VXScriptCompiledExpr expr;
    // SetUp provides control 7 only, so 12 is missing. The lower-case @u is accepted as well.
    ASSERT_EQ(CompileExpression(u"@u12", &expr), VX_OK);
    EvalExpression(expr, context);
    ASSERT_EQ(host.diagnostics.size(), 1u);
    EXPECT_EQ(Narrow(host.diagnostics[0]), "Client Script Get UI Data, Cannot found UI control(12)!");
}

TEST_F(ScriptExpr, ConcatenationHasNoLengthLimit) {
    std::u16string big(40000, u'x');
    host.globals[20].SetString(big.c_str());
    VXScriptCompiledExpr expr;
    ASSERT_EQ(CompileExpression(u"#20 + #20", &expr), VX_OK);
    VXMsgParam v = EvalExpression(expr, context);
    ASSERT_NE(v.GetText(), nullptr);
    EXPECT_EQ(std::u16string_view(v.GetText()).size(), 80000u);
    // GetLength reports VX_PARAM_MAX_LENGTH although the text holds 80000 characters, so the full
    // size has to be measured on GetText.
    EXPECT_EQ(v.GetLength(), VX_PARAM_MAX_LENGTH);
}

TEST(ScriptCompare, Matrix) {
    VXMsgParam null, none, i0, i2, i10, i5, t, f, sA, sB, s10, sEmpty, bare, ref;
    null.SetNull();
    i0.SetInteger(0);
    i2.SetInteger(2);
    i10.SetInteger(10);
    i5.SetInteger(5);
    t.SetFlag(true);
    f.SetFlag(false);
    sA.SetString(u"a");
    sB.SetString(u"b");
    s10.SetString(u"10");
    sEmpty.SetString(u"");
    bare.SetBareString();
    ref.SetReference(VX_SCRIPT_REF_GLOBAL, 1);
    struct Pair {
        const VXMsgParam* a;
        const VXMsgParam* b;
        // 1 means equal, 2 means a is greater, 3 means a is less, and 0 means no comparison, as
        // with an unresolved reference. A null pointer ranks like a null value, below 0. Text
        // against a number is compared as a number: 2 against "10" gives 3, where text order would
        // give 2, and "a" counts as 0. A flag compares by truth, so true equals 5.
        int expected;
    } pairs[] = {
        {nullptr, nullptr, 1}, {&null, &null, 1}, {&null, &i0, 3},  {&i0, &null, 2},  {nullptr, &sA, 3},
        {&none, &i0, 1},       {&none, &i2, 3},   {&i2, &i10, 3},   {&i10, &i2, 2},   {&i5, &i5, 1},
        {&t, &i5, 1},          {&f, &i5, 3},      {&t, &sEmpty, 2}, {&f, &bare, 1},   {&sB, &sA, 2},
        {&sA, &sB, 3},         {&sA, &sA, 1},     {&s10, &i10, 1},  {&i2, &s10, 3},   {&i0, &sA, 1},
        {&bare, &sEmpty, 1},   {&bare, &i0, 1},   {&ref, &i0, 0},   {&i0, &ref, 0},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(CompareValues(p.a, p.b), p.expected) << (&p - pairs);
}

// Commas and outer blanks are skipped and a fraction is cut off, but a stray character makes the
// whole result 0: "3.7x" gives 0, not 3. Large values wrap at 32 bits, so 4294967297, which is
// 2^32 + 1, gives 1.
TEST(ScriptOperand, IntegerText) {
    struct {
        const char16_t* text;
        int32_t value;
    } cases[] = {
        {u"1,000", 1000}, {u" 42 ", 42}, {u"-12", -12}, {u"3.75", 3}, {u"3.7x", 0}, {u"12a", 0}, {u"0x10", 0},
        {u"4294967297", 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(ParseScriptInteger(c.text), c.value) << Narrow(c.text);
}

} // namespace
