#include "core/WordFilter.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct FilterDeleter {
    void operator()(WordFilter* f) const { WordFilter::Free(f); }
};
using FilterPtr = std::unique_ptr<WordFilter, FilterDeleter>;

std::u16string Plain(const WordFilter& f, const char16_t* text) {
    std::u16string out;
    EXPECT_EQ(WordFilter::FilterPlainText(&f, text, &out), VX_OK);
    return out;
}

} // namespace

class WordFilterFile : public ScratchFolderTest {};

// The list as the game ships it: plain text lines, mixed case, with spacing and digits.
TEST_F(WordFilterFile, LoadsLinesAndIgnoresWhatIsNotALetter) {
    Put("filter.txt", "Bad\nfoo bar\n12 34\n\n  B-A-Dly\n");
    FilterPtr f(WordFilter::Load(Path("filter.txt").c_str()));
    ASSERT_TRUE(f);
    EXPECT_EQ(Plain(*f, u"bad foobar"), u"*** ******");
    EXPECT_EQ(Plain(*f, u"12 34"), u"12 34");
    EXPECT_EQ(Plain(*f, u"badly"), u"***ly"); // the shorter word wins
    EXPECT_FALSE(WordFilter::Load(Path("missing.txt").c_str()));
}

TEST_F(WordFilterFile, LongLinesContinueAsTheNextWord) {
    Put("filter.txt", std::string(VX_WORD_FILTER_LINE, 'x') + "ab\n");
    FilterPtr f(WordFilter::Load(Path("filter.txt").c_str()));
    ASSERT_TRUE(f);
    EXPECT_EQ(Plain(*f, u"ab"), u"**");
}

TEST(WordFilter, PlainTextCases) {
    WordFilter f;
    f.AddWord(u"bad");
    f.AddWord(u"ass");
    f.AddWord(u"assassin");
    struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"Bad day", u"*** day"},
        {u"b-a-d", u"*-*-*"},             // each letter's own place; the separators stay
        {u"b a d!", u"* * *!"},
        {u"abad1", u"abad1"},             // inside a longer word: a letter before, a digit after
        {u"bad1", u"***1"},               // at the start of the text always starred
        {u"1bad", u"1***"},               // nothing after
        {u"badbad x", u"****** x"},       // two matches make one run
        {u"assassin", u"******in"},       // the shorter word twice; the longer never matches
        {u"", u""},
        {u"\u00e4bad", u"\u00e4***"},     // only ASCII letters and digits keep a word whole
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plain(f, c.text), c.expected) << (&c - cases);
}

TEST(WordFilter, NullArgumentsAreRefused) {
    WordFilter f;
    std::u16string out = u"kept";
    EXPECT_EQ(WordFilter::FilterPlainText(nullptr, u"a", &out), VX_E_BAD_ARG);
    EXPECT_EQ(WordFilter::FilterPlainText(&f, nullptr, &out), VX_E_BAD_ARG);
    EXPECT_EQ(WordFilter::FilterPlainText(&f, u"a", nullptr), VX_E_BAD_ARG);
    EXPECT_EQ(out, u"kept");
}

TEST(WordFilter, MarkupKeepsTagsAndFiltersTheirText) {
    WordFilter f;
    f.AddWord(u"bad");
    struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"a bad <C = 0x00ff0000, T = \"so bad\"> bad", u"a *** <C = 16711680,T = \"so ***\"> ***"},
        {u"<F = 2, T = \"x>bad\", S = 7>!", u"<F = 2,S = 7,T = \"x>***\">!"},   // ">" inside quotes
        {u"<C = 0x00ffffff>", u"<C = 16777215>"},                           // no text: none written
        {u"ok <T = \"bad", u"ok <T = \"***"},                               // left open: plain text
        {u"b<>ad", u"b<>ad"},                                               // plain pieces apart
    };
    for (const auto& c : cases) {
        std::u16string out = u"old";
        EXPECT_EQ(WordFilter::Filter(&f, c.text, &out), VX_OK);
        EXPECT_EQ(out, c.expected) << (&c - cases);
    }
    std::u16string out;
    EXPECT_EQ(WordFilter::Filter(nullptr, u"x", &out), VX_E_BAD_ARG);
}
