/*
 * Compiles short script texts and checks the record that comes back: the first number becomes the
 * kind, the second the code, and each later comma-separated argument one typed cell. Texts without
 * a readable kind and code must give null. An owning pointer holds each result, so a failed
 * assertion still frees it.
 */
#include "ui/VXUIPageScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Freer {
    void operator()(VXUIPageScript* s) const { VXUIFreePageScript(s); }
};
using Script = std::unique_ptr<VXUIPageScript, Freer>;

Script Compile(const char16_t* text) { return Script(VXUICompilePageScript(text)); }

// A null text reads as empty, since a string cannot be built from a null pointer.
std::u16string TextOf(const VXMsgParam& cell) {
    const VXChar* text = cell.GetText();
    return text ? std::u16string(text) : std::u16string();
}

TEST(VXUICompilePageScript, KindCodeAndTheThreeCellTypes) {
    Script s = Compile(u"SendEvt(3, 101, 5, #2001, hello");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, 3u);
    EXPECT_EQ(s->code, 101u);
    ASSERT_EQ(s->GetCount(), 3);
    EXPECT_EQ(s->cells[0].GetType(), VX_PARAM_INTEGER);
    EXPECT_EQ(s->cells[0].GetWordInt(), 5);
    EXPECT_EQ(s->cells[1].GetType(), VX_PARAM_REFERENCE);
    // The number sits above a low byte holding the reference kind: #2001 gives 2001 * 256 + 1 =
    // 512257.
    EXPECT_EQ(s->cells[1].GetWord(), (2001u << 8) | 1u);
    EXPECT_EQ(s->cells[2].GetType(), VX_PARAM_STRING);
    EXPECT_EQ(TextOf(s->cells[2]), u"hello");
    EXPECT_EQ(s->cells[2].GetLength(), 5);
}

TEST(VXUICompilePageScript, ReferencesAndNumbers) {
    // Eight other characters replace "SendEvt(", so the name itself is not checked; 1 and 2 fill
    // kind and code, and cells start at $30.
    Script s = Compile(u"12345678 1,2,$30,@U7,@u8,@x9,0x1F,-4, 'a,b' ,\"c");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->GetCount(), 8);
    EXPECT_EQ(s->cells[0].GetWord(), (30u << 8) | 3u);
    EXPECT_EQ(s->cells[1].GetWord(), (7u << 8) | 4u);
    EXPECT_EQ(s->cells[2].GetWord(), (8u << 8) | 4u);
    EXPECT_EQ(TextOf(s->cells[3]), u"@x9"); // an at sign without U has no reference kind
    EXPECT_EQ(s->cells[4].GetWordInt(), 0x1F);
    EXPECT_EQ(TextOf(s->cells[5]), u"-4"); // only a digit starts a number
    EXPECT_EQ(TextOf(s->cells[6]), u"'a,b'"); // commas inside quotes do not split
    EXPECT_EQ(TextOf(s->cells[7]), u"\"c");   // an unclosed quote runs to the end
}

TEST(VXUICompilePageScript, TextsThatGiveNoRecord) {
    const char16_t* cases[] = {
        nullptr, u"", u"   \t\r\n", u"SendEvt(", u"short", u"SendEvt(3", u"SendEvt(3;4", u"SendEvt(abc",
    };
    for (const char16_t* text : cases)
        EXPECT_FALSE(Compile(text)) << (text ? std::string(text, text + std::char_traits<char16_t>::length(text)) : "null");
}

TEST(VXUICompilePageScript, CallWithoutArguments) {
    // Spaces around the comma are skipped, and the closing parenthesis adds no cell.
    Script s = Compile(u"SendEvt(1 , 0x20)");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, 1u);
    EXPECT_EQ(s->code, 0x20u);
    EXPECT_EQ(s->GetCount(), 0);
}

} // namespace
