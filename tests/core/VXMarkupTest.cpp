#include "core/VXMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Stripped(std::u16string text) {
    text.push_back(0);
    StripMarkup(text.data());
    return std::u16string(text.c_str());
}

} // namespace

TEST(Markup, TagAttributes) {
    struct Case {
        const char16_t* body;
        int32_t font;
        uint32_t colour;
        int32_t underline;
        std::u16string text;
        uint32_t script, object, server, session, image;
        std::u16string sender;
    } cases[] = {
        // Colours are written 0x00RRGGBB and kept 0x00BBGGRR.
        {u"C = 0x00ff0000, T = \"red\"", 0, 0x0000ff, 0, u"red", 0, 0, 0, 0, 0, u""},
        {u"Color=0x00123456,Text=abc", 0, 0x563412, 0, u"abc", 0, 0, 0, 0, 0, u""},
        // Long and short keys, any case, blanks, tabs, CR and LF trimmed.
        {u" font = 2 ,\tUNDERLINE=TRUE\r\n, t=\"x\"", 2, 0, 1, u"x", 0, 0, 0, 0, 0, u""},
        {u"U = FALSE, T = a", 0, 0, 0, u"a", 0, 0, 0, 0, 0, u""},
        {u"U = 7, T = a", 0, 0, 1, u"a", 0, 0, 0, 0, 0, u""},
        // A comma inside quotes belongs to the value; inner quotes stay.
        {u"T = \"a, b\", E = \"x\"y\"", 0, 0, 0, u"a, b", 0, 0, 0, 0, 0, u"x\"y"},
        // Inside quotes two quotes in a row are one: any text can be written.
        {u"T = \"say \"\"hi\"\"\", E = \"\"\"\"", 0, 0, 0, u"say \"hi\"", 0, 0, 0, 0, 0, u"\""},
        {u"S = 12, O = 0x10, V = -3, N = 4, I = 9, E = bob, T = go", 0, 0, 0, u"go", 12, 16, 0xFFFFFFFD, 4, 9, u"bob"},
        {u"ScriptID=1,ObjectID=2,ServerScriptID=3,SessionID=4,Image=5,Sender=\"s\"", 0, 0, 0, u"", 1, 2, 3, 4, 5, u"s"},
        // No equals sign, unknown keys and a lone quote are ignored or kept as they stand.
        {u"junk, Q = 5, T = \"", 0, 0, 0, u"\"", 0, 0, 0, 0, 0, u""},
        {u"", 0, 0, 0, u"", 0, 0, 0, 0, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body, c.body + std::char_traits<char16_t>::length(c.body)));
        VXMarkupTag tag;
        VXParseMarkupTag(c.body, &tag);
        EXPECT_EQ(tag.font, c.font);
        EXPECT_EQ(tag.colour, c.colour);
        EXPECT_EQ(tag.underline, c.underline);
        EXPECT_EQ(tag.text, c.text);
        EXPECT_EQ(tag.scriptId, c.script);
        EXPECT_EQ(tag.objectId, c.object);
        EXPECT_EQ(tag.serverScriptId, c.server);
        EXPECT_EQ(tag.sessionId, c.session);
        EXPECT_EQ(tag.image, c.image);
        EXPECT_EQ(tag.sender, c.sender);
    }
}

TEST(Markup, SplitLines) {
    struct Case {
        const char16_t* line;
        bool ok;
        std::vector<std::pair<bool, std::u16string>> pieces;
    } cases[] = {
        {u"a<T=b>c", true, {{false, u"a"}, {true, u"T=b"}, {false, u"c"}}},
        {u"<C=1><T=\"x>y\">", true, {{true, u"C=1"}, {true, u"T=\"x>y\""}}},
        // A "<" inside a quoted stretch opens no tag.
        {u"say \"<hi>\" now", true, {{false, u"say \"<hi>\" now"}}},
        {u"", true, {}},
        {u"a<T=b", false, {}},      // tag not closed
        {u"a\"b", false, {}},       // quote left open
        {u"<T=\"b>", false, {}},    // quote open inside the tag
    };
    for (const Case& c : cases) {
        std::vector<VXMarkupPiece> pieces;
        EXPECT_EQ(VXSplitMarkup(c.line, &pieces), c.ok);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].tag, c.pieces[i].first);
            EXPECT_EQ(std::u16string(pieces[i].text), c.pieces[i].second);
        }
    }
}

TEST(Markup, Strip) {
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"<C = 0x00ffff00, T = \"[Info]: hi\">", u"[Info]: hi"},
        {u"a<C=5>b", u"ab"},                          // a tag without text leaves nothing
        {u"x \"<T=no>\" y", u"x \"<T=no>\" y"},       // quoted stretches stay with their quotes
        {u"a < b and more", u"a < b and more"},       // a lone "<" and all after it stay
        {u"\\[b\\]", u"\\[b\\]"},                     // escapes are left as they are
        {u"<T=\"a\">\"open", u"a\"open"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stripped(c.in), c.out);

    std::u16string text = u"<C=0x00ff0000,F=2,T=one> and <C=0x0000ff00,T=two><F=3>";
    text.push_back(0);
    uint32_t colour = 7;
    int32_t font = 7;
    EXPECT_EQ(StripMarkupWithStyle(text.data(), &colour, &font), 1);
    EXPECT_EQ(std::u16string(text.c_str()), u"one and two");
    EXPECT_EQ(colour, 0x00ff00u); // the last tag with text
    EXPECT_EQ(font, 0);

    std::u16string plain = u"no tags";
    plain.push_back(0);
    colour = 7;
    EXPECT_EQ(StripMarkupWithStyle(plain.data(), &colour, &font), 0);
    EXPECT_EQ(colour, 7u);
    StripMarkup(nullptr); // harmless
}

TEST(Markup, EscapeAndUnescape) {
    VXChar out[32];
    EXPECT_EQ(EscapeMarkup(u"<a>", out, 32), 5);
    EXPECT_EQ(std::u16string(out), u"\\[a\\]");
    EXPECT_EQ(UnescapeMarkup(out, out + 16, 16), 3);
    EXPECT_EQ(std::u16string(out + 16), u"<a>");
    EXPECT_EQ(UnescapeMarkup(u"\\n \\x \\", out, 32), 7); // other backslashes stay
    EXPECT_EQ(std::u16string(out), u"\\n \\x \\");

    // Null or empty sources leave the destination alone.
    out[0] = u'Z';
    EXPECT_EQ(EscapeMarkup(nullptr, out, 32), 0);
    EXPECT_EQ(EscapeMarkup(u"", out, 32), 0);
    EXPECT_EQ(UnescapeMarkup(u"", out, 32), 0);
    EXPECT_EQ(out[0], u'Z');

    // A small destination is never overrun and never ends inside an escape pair.
    VXChar small[8];
    for (VXChar& c : small)
        c = u'#';
    EXPECT_EQ(EscapeMarkup(u"ab<cd", small, 4), -1);
    EXPECT_EQ(std::u16string(small), u"ab");
    EXPECT_EQ(small[4], u'#');
    EXPECT_EQ(EscapeMarkup(u"ab<cd", small, 5), -1);
    EXPECT_EQ(std::u16string(small), u"ab\\[");
    EXPECT_EQ(UnescapeMarkup(u"\\[\\[\\[", small, 3), -1);
    EXPECT_EQ(std::u16string(small), u"<<");
}

// The escape is reversible for any text, and keeps the form servers read: brackets as "\[" and
// "\]", a backslash doubled only where it would read as part of an escape.
TEST(Markup, EscapeGivesBackExactlyTheText) {
    struct Case {
        const char16_t* text;
        const char16_t* escaped;
    };
    const Case cases[] = {
        {u"<y>", u"\\[y\\]"},
        {u"\\[x\\]", u"\\\\[x\\\\]"},
        {u"\\<", u"\\\\\\["},
        {u"a\\\\b", u"a\\\\\\b"},
        {u"C:\\temp", u"C:\\temp"},
        {u"\\n", u"\\\\n"},
        {u"end\\", u"end\\"},
        {u"< C = 0xff, T = \"hi\">", u"\\[ C = 0xff, T = \"hi\"\\]"},
    };
    for (const Case& c : cases) {
        const std::u16string text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        std::vector<VXChar> out(2 * text.size() + 1), back(2 * text.size() + 1);
        ASSERT_GE(EscapeMarkup(c.text, out.data(), out.size()), 0);
        EXPECT_EQ(std::u16string(out.data()), c.escaped);
        ASSERT_GE(UnescapeMarkup(out.data(), back.data(), back.size()), 0);
        EXPECT_EQ(std::u16string(back.data()), text);
        EXPECT_EQ(VXUnescapeMarkup(out.data()), text);
        // A run's text guarded the same way reads back through the unescape alone.
        EXPECT_EQ(VXUnescapeMarkup(VXGuardBackslashes(text)), text);
    }
}

TEST(Markup, RunWriterReadsBack) {
    VXMarkupTag run;
    run.font = 2;
    run.colour = 0x0000ff; // red, as stored
    run.underline = 1;
    run.scriptId = 40;
    run.objectId = 7;
    run.text = u"sword";
    run.sender = u"Ann";
    run.hasSender = true;
    run.image = 99; // never written
    EXPECT_EQ(VXMarkupRunText(run), u"<F = 2,C = 16711680,U = 1,S = 40,O = 7,T = \"sword\",E = \"Ann\">");

    std::u16string line = VXMarkupRunText(run);
    VXMarkupTag back;
    VXParseMarkupTag(std::u16string_view(line).substr(1, line.size() - 2), &back);
    EXPECT_EQ(back.colour, run.colour); // a rebuilt tag keeps its colour
    EXPECT_EQ(back.text, run.text);
    EXPECT_EQ(back.sender, run.sender);
    EXPECT_EQ(back.image, 0u);

    EXPECT_EQ(VXMarkupRunText(VXMarkupTag()), u"<>");

    VXChar buffer[16] = u"ab";
    VXMarkupTag small;
    small.font = 1;
    EXPECT_EQ(VXWriteMarkupRun(small, buffer, 16), VX_OK);
    EXPECT_EQ(std::u16string(buffer), u"ab<F = 1>");
    EXPECT_EQ(VXWriteMarkupRun(small, buffer, 16), VX_E_RANGE); // would not fit: left alone
    EXPECT_EQ(std::u16string(buffer), u"ab<F = 1>");
}

TEST(MarkupQuote, AnyTextReadsBackThroughTagAndRunWriter) {
    const std::u16string texts[] = {u"", u"\"", u"\"\"", u"a\"b", u"odd \"quote", u"end\"", u"<x>, y", u"\\\"",
                                    u"x\"\"\"y"};
    for (const std::u16string& text : texts) {
        EXPECT_EQ(VXMarkupValue(VXMarkupQuote(text)), text);
        VXMarkupTag run;
        run.text = text.empty() ? u"-" : text;
        run.sender = text;
        run.hasSender = true;
        std::u16string written = VXMarkupRunText(run);
        ASSERT_EQ(VXFindMarkupTagEnd(written, 0), written.size() - 1) << std::string(written.begin(), written.end());
        VXMarkupTag back;
        VXParseMarkupTag(std::u16string_view(written).substr(1, written.size() - 2), &back);
        EXPECT_EQ(back.text, run.text);
        if (!text.empty()) {
            EXPECT_EQ(back.sender, text);
        }
    }
    // Values without enclosing quotes are taken as they stand.
    EXPECT_EQ(VXMarkupValue(u"a\"\"b"), u"a\"\"b");
}
