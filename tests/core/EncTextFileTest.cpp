#include "core/EncTextFile.h"
#include "platform/Utf.h"

#include "tests/core/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

class EncTextFileTest : public ScratchFolderTest {};

std::vector<std::u16string> AllLines(EncTextFile& file) {
    std::vector<std::u16string> out;
    VXChar buffer[9000];
    while (file.GetLine(buffer, 9000))
        out.push_back(buffer);
    return out;
}

std::string U32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string Header(uint32_t kind) { return U32(kEncTextMagic) + U32(0) + U32(kind) + U32(0); }

// The lines of tests/data/core/lines.s04, written by tools/cipher_tables/container_fixture.py:
//   container_fixture.py tests/data/core/lines.s04 abc abcd "" "Café 中文 = 42\n"
const std::u16string kFixtureLines[] = {u"abc", u"abcd", u"", u"Caf\u00e9 \u4e2d\u6587 = 42\n"};

} // namespace

TEST_F(EncTextFileTest, ReadsAContainerWrittenByTheSeparateTool) {
    Put("lines.s04", Fixture("lines.s04"));
    EncTextFile file;
    ASSERT_EQ(file.Read(Path("lines.s04").c_str()), VX_OK);
    EXPECT_EQ(file.GetMagic(), kEncTextMagic);
    EXPECT_EQ(file.GetKind(), kEncTextKindLines);
    ASSERT_EQ(file.GetLineCount(), 4u);
    EXPECT_EQ(AllLines(file), std::vector<std::u16string>(std::begin(kFixtureLines), std::end(kFixtureLines)));
    EXPECT_EQ(file.GetLineAt(0)->length, 8u);  // "abc"
    EXPECT_EQ(file.GetLineAt(1)->length, 16u); // "abcd"
    EXPECT_EQ(file.GetLineAt(2)->length, 8u);  // empty line
    EXPECT_EQ(file.GetLineAt(3)->length, 32u);
}

TEST_F(EncTextFileTest, WriteGivesTheToolsBytesAndLeavesTheLinesPlain) {
    EncTextFile file;
    for (const auto& line : kFixtureLines)
        ASSERT_EQ(file.AppendLine(line.c_str()), VX_OK);
    ASSERT_EQ(file.Write(Path("out.s04").c_str()), VX_OK);
    EXPECT_EQ(Get("out.s04"), Fixture("lines.s04"));
    // A second write of the same object gives the same file.
    ASSERT_EQ(file.Write(Path("again.s04").c_str()), VX_OK);
    EXPECT_EQ(Get("again.s04"), Get("out.s04"));
    auto written = AllLines(file);
    EXPECT_EQ(written[3], kFixtureLines[3]);

    EncTextFile back;
    ASSERT_EQ(back.Read(Path("out.s04").c_str()), VX_OK);
    EXPECT_EQ(AllLines(back), written);
}

TEST_F(EncTextFileTest, RoundTripOfAwkwardLines) {
    std::vector<std::u16string> lines = {u"1234567", u"12345678", u"\t tabs\t", std::u16string(9000, u'x'),
                                         u"\xFFFF\xD800 odd units", u"[END]\n\n"};
    EncTextFile file;
    for (const auto& line : lines)
        file.AppendLine(line.c_str());
    file.AppendLine(nullptr);
    lines.push_back(u"");
    ASSERT_EQ(file.Write(Path("t.s04").c_str()), VX_OK);
    EncTextFile back;
    ASSERT_EQ(back.Read(Path("t.s04").c_str()), VX_OK);
    ASSERT_EQ(back.GetLineCount(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(back.GetLineAt(uint32_t(i))->text, lines[i]) << i;
}

TEST_F(EncTextFileTest, PlainFilesAreReadOneBytePerCharacter) {
    // CR LF becomes LF, a lone CR stays, bytes above 127 become the same code unit, the last
    // line may lack its line feed.
    Put("plain.txt", "[1]\r\nName = Caf\xe9\r\nKey = a\rb\n\xff\x80" "end");
    EncTextFile file;
    ASSERT_EQ(file.Read(Path("plain.txt").c_str()), VX_OK);
    EXPECT_EQ(file.GetMagic(), kEncTextMagic);
    EXPECT_EQ(file.GetKind(), kEncTextKindLines);
    std::vector<std::u16string> expected = {u"[1]\n", u"Name = Caf\u00e9\n", u"Key = a\rb\n", u"\u00ff\u0080end"};
    EXPECT_EQ(AllLines(file), expected);
}

// A NUL ends a plain line's text: what follows up to the line feed is dropped, never a line of
// its own, so GetLine and every parser of the lines read the same text.
TEST_F(EncTextFileTest, NulEndsAPlainLine) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"inside a line", "ab\0cd\nef\n"s, {u"ab", u"ef\n"}},
        {"at the start", "\0x = 1\ny\n"s, {u"", u"y\n"}},
        {"before CR LF", "a\0\r\nb"s, {u"a", u"b"}},
        {"on the last line", "a\nb\0c"s, {u"a\n", u"b"}},
        {"alone", "\0"s, {u""}},
        {"past the piece limit", std::string(kEncTextMaxPlainLine + 3, 'a') + "\0"s + std::string(9000, 'b') + "\nz\n",
         {std::u16string(kEncTextMaxPlainLine, u'a'), u"aaa", u"z\n"}},
        {"a long tail after it", "k\0"s + std::string(20000, 'b') + "\nz", {u"k", u"z"}},
    };
    for (const auto& c : cases) {
        Put("nul.txt", c.bytes);
        EncTextFile file;
        ASSERT_EQ(file.Read(Path("nul.txt").c_str()), VX_OK) << c.what;
        EXPECT_EQ(AllLines(file), c.lines) << c.what;
        ASSERT_EQ(file.GetLineCount(), c.lines.size()) << c.what;
        for (uint32_t i = 0; i < file.GetLineCount(); ++i)
            EXPECT_EQ(file.GetLineAt(i)->text, c.lines[i]) << c.what << " line " << i;
    }
}

TEST_F(EncTextFileTest, PlainLinesLongerThanTheLimitArriveInPieces) {
    Put("long.txt", std::string(kEncTextMaxPlainLine + 5, 'a') + "\nb\n");
    EncTextFile file;
    ASSERT_EQ(file.Read(Path("long.txt").c_str()), VX_OK);
    ASSERT_EQ(file.GetLineCount(), 3u);
    EXPECT_EQ(file.GetLineAt(0)->text.size(), kEncTextMaxPlainLine);
    EXPECT_EQ(file.GetLineAt(1)->text, u"aaaaa\n");
    EXPECT_EQ(file.GetLineAt(2)->text, u"b\n");
}

namespace {

// The plain rules as a character-at-a-time reader sees them: CR LF is LF, a line keeps its line
// feed, pieces of the limit, and a NUL drops the rest of its line.
std::vector<std::u16string> PlainModel(const std::string& bytes) {
    std::vector<std::u16string> lines;
    std::u16string line;
    bool cut = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t c = uint8_t(bytes[i]);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            c = '\n', ++i;
        if (cut) {
            if (c == '\n')
                lines.push_back(line), line.clear(), cut = false;
            continue;
        }
        if (c == 0) {
            cut = true;
            continue;
        }
        line.push_back(c);
        if (c == '\n' || line.size() >= kEncTextMaxPlainLine)
            lines.push_back(line), line.clear();
    }
    if (!line.empty() || cut)
        lines.push_back(line);
    return lines;
}

struct CollectLines : EncTextLineSink {
    std::vector<std::u16string> lines;
    void Line(std::u16string_view text) override { lines.emplace_back(text); }
};

} // namespace

// Plain files are split in memory; every line matches the character-at-a-time rules, around the
// piece limit, CR LF, a CR at the end and NULs, whether the lines are kept or handed to a sink.
TEST_F(EncTextFileTest, PlainSplitMatchesTheCharacterRules) {
    const size_t limit = kEncTextMaxPlainLine;
    std::vector<std::string> texts = {
        "a\r\r\nb\r",                                  // only the CR before LF goes
        "\r\n\r\n\n",                                  // empty lines
        std::string(limit - 1, 'a') + "\r\nb",         // CR LF makes the line exactly the limit
        std::string(limit, 'a') + "\r\nb",             // the line feed becomes a line of its own
        std::string(limit - 1, 'a') + "\rb\n",         // a lone CR fills the piece
        std::string(limit, 'a') + "\0\n"s,             // a full piece, then an empty cut line
        std::string(2 * limit + 1, 'a'),               // pieces without a line feed
        std::string(2 * limit, 'a'),
    };
    // And seeded noise over the characters that matter, long enough to cross the limit.
    uint32_t seed = 12345;
    for (int n = 0; n < 40; ++n) {
        std::string text;
        size_t length = (n % 4 == 0) ? limit * 2 + n : size_t(n * 7);
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            static const char kAlphabet[] = {'a', 'a', 'a', 'a', 'a', 'a', '\r', '\n', '\0', '\xe9'};
            uint32_t r = (seed >> 16) % 10;
            // Long texts get few line breaks, so pieces happen.
            text.push_back(length > limit && r >= 6 && (seed >> 8) % 512 != 0 ? 'a' : kAlphabet[r]);
        }
        texts.push_back(text);
    }
    for (size_t k = 0; k < texts.size(); ++k) {
        Put("split.txt", texts[k]);
        std::vector<std::u16string> expected = PlainModel(texts[k]);
        EncTextFile file;
        ASSERT_EQ(file.Read(Path("split.txt").c_str()), VX_OK) << k;
        ASSERT_EQ(file.GetLineCount(), expected.size()) << k;
        for (uint32_t i = 0; i < file.GetLineCount(); ++i) {
            EXPECT_EQ(file.GetLineAt(i)->text, expected[i]) << k << " line " << i;
            EXPECT_EQ(file.GetLineAt(i)->length, EncTextFile::PaddedLength(expected[i].size()));
        }
        CollectLines sink;
        ASSERT_EQ(file.Read(Path("split.txt").c_str(), nullptr, &sink), VX_OK) << k;
        EXPECT_EQ(sink.lines, expected) << k;
        EXPECT_EQ(file.GetLineCount(), 0u) << k; // the sink took them
    }
}

// A stream that cannot seek or tell its size (a pipe) is read whole all the same; a container's
// lines stay in the list even when a sink is given.
TEST_F(EncTextFileTest, PlainStreamsWithoutASizeAndSinksWithContainers) {
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += "line " + std::to_string(i) + "\n";
    Put("big.txt", text);
    FILE* pipe = popen(("cat '" + Host("big.txt") + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    EncTextFile file;
    // Past the header the pipe cannot go back to the start: that is a file that cannot be read.
    EXPECT_EQ(file.ReadStream(pipe), VX_E_FILE);
    pclose(pipe);

    FILE* stream = std::fopen(Host("big.txt").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::fseek(stream, 6, SEEK_SET);
    EncTextBytes rest = EncTextReadRest(stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest.data.get()), rest.size), text.substr(6));

    pipe = popen(("cat '" + Host("big.txt") + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    rest = EncTextReadRest(pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest.data.get()), rest.size), text);

    Put("lines.s04", Fixture("lines.s04"));
    CollectLines sink;
    ASSERT_EQ(file.Read(Path("lines.s04").c_str(), nullptr, &sink), VX_OK);
    EXPECT_TRUE(sink.lines.empty());
    ASSERT_EQ(file.GetLineCount(), std::size(kFixtureLines));
    EXPECT_EQ(file.GetLineAt(3)->text, kFixtureLines[3]);
}

TEST_F(EncTextFileTest, EmptyShortAndMissingFiles) {
    Put("empty", "");
    EncTextFile file;
    ASSERT_EQ(file.Read(Path("empty").c_str()), VX_OK);
    EXPECT_EQ(file.GetLineCount(), 0u);
    EXPECT_EQ(file.GetKind(), kEncTextKindLines);
    VXChar buffer[8];
    EXPECT_EQ(file.GetLine(buffer, 8), 0);

    // The magic without a whole header is a cut container: no lines, not a line of control
    // characters. Fewer bytes than the magic are plain text.
    for (size_t size : {4u, 5u, 15u}) {
        Put("short", Header(kEncTextKindLines).substr(0, size));
        ASSERT_EQ(file.Read(Path("short").c_str()), VX_OK) << size;
        EXPECT_EQ(file.GetLineCount(), 0u) << size;
        EXPECT_EQ(file.GetMagic(), kEncTextMagic) << size;
    }
    Put("short", U32(kEncTextMagic).substr(0, 3));
    ASSERT_EQ(file.Read(Path("short").c_str()), VX_OK);
    ASSERT_EQ(file.GetLineCount(), 1u);
    EXPECT_EQ(file.GetLineAt(0)->text, u"\x10\x10"); // its NUL ends the line

    void* page = &file;
    EXPECT_EQ(file.Read(Path("missing").c_str(), &page), VX_E_FILE);
    EXPECT_EQ(page, &file); // slot untouched
    EXPECT_EQ(file.Read(platform::FromUtf8(dir_).c_str()), VX_E_FILE); // a folder
}

// Damaged containers: a record cut short by the end of the file, or whose length is not whole
// blocks, is no line and ends the reading; the lines before it stay, and the text always ends.
TEST_F(EncTextFileTest, DamagedContainersGiveTheLinesUpToTheDamage) {
    std::string good = Fixture("lines.s04");
    std::string firstRecord = good.substr(16, 12 + 8); // "abc"
    std::string cipherAbc = firstRecord.substr(12);
    std::string secondRecord = good.substr(16 + 20, 12 + 16); // "abcd"
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::u16string> lines;
    } cases[] = {
        // The first block of "abcd" would decipher to "abcd" without its terminator.
        {"cut after the first block of the second line", good.substr(16, 20 + 12 + 8), {u"abc"}},
        {"cut one byte short of the second line's end", good.substr(16, 20 + 27), {u"abc"}},
        {"cut inside a record header", good.substr(16, 20 + 7), {u"abc"}},
        {"cut inside the first line", good.substr(16, 12 + 7), {}},
        {"length far past the end", U32(0xFFFFFFF8u) + U32(0) + U32(1) + cipherAbc, {}},
        {"length not a multiple of 8", U32(11) + U32(0) + U32(0) + cipherAbc + "xyz", {}},
        {"length not a multiple of 8 after a good line",
         firstRecord + U32(12) + U32(0) + U32(1) + secondRecord.substr(12, 12) + firstRecord, {u"abc"}},
        {"zero length", U32(0) + U32(0) + U32(1) + firstRecord, {u"", u"abc"}},
        {"length shorter than a block", U32(5) + U32(0) + U32(0) + "12345", {}},
        {"continuation 0 is not the end", U32(8) + U32(0) + U32(0) + cipherAbc + firstRecord, {u"abc", u"abc"}},
        {"the whole fixture", good.substr(16), std::vector<std::u16string>(std::begin(kFixtureLines), std::end(kFixtureLines))},
    };
    for (const auto& c : cases) {
        Put("bad.s04", Header(kEncTextKindLines) + c.body);
        EncTextFile file;
        ASSERT_EQ(file.Read(Path("bad.s04").c_str()), VX_OK) << c.what;
        EXPECT_EQ(AllLines(file), c.lines) << c.what;
    }

    // A line whose plaintext holds no terminator still ends: the first block of "abcd" alone.
    std::string abcd = good.substr(16 + 20 + 12, 16);
    Put("noterm.s04", Header(kEncTextKindLines) + U32(8) + U32(0) + U32(0) + abcd.substr(0, 8));
    EncTextFile file;
    ASSERT_EQ(file.Read(Path("noterm.s04").c_str()), VX_OK);
    ASSERT_EQ(file.GetLineCount(), 1u);
    EXPECT_EQ(file.GetLineAt(0)->text, u"abcd");
}

TEST_F(EncTextFileTest, OtherKindsGiveNoLines) {
    Put("odd.s04", Header(0x12345) + Fixture("lines.s04").substr(16));
    EncTextFile file;
    ASSERT_EQ(file.Read(Path("odd.s04").c_str()), VX_OK);
    EXPECT_EQ(file.GetLineCount(), 0u);
    EXPECT_EQ(file.GetKind(), 0x12345u);
}

namespace {
std::string g_pageBytes;
void* ReadTestPage(FILE* stream) {
    char bytes[4];
    if (std::fread(bytes, 1, 4, stream) != 4)
        return nullptr;
    g_pageBytes.assign(bytes, 4);
    return &g_pageBytes;
}
} // namespace

TEST_F(EncTextFileTest, BinaryPagesGoToTheInstalledReader) {
    Put("page.s02", Header(kEncTextKindPage) + "PAGE" + "rest");
    EncTextPageReader previous = EncTextFile::GetPageReader();

    EncTextFile file;
    void* page = &file;
    EncTextFile::SetPageReader(nullptr);
    ASSERT_EQ(file.Read(Path("page.s02").c_str(), &page), VX_OK);
    EXPECT_EQ(page, nullptr); // no reader installed: no page
    EXPECT_EQ(file.GetLineCount(), 0u);

    EncTextFile::SetPageReader(ReadTestPage);
    g_pageBytes.clear();
    ASSERT_EQ(file.Read(Path("page.s02").c_str()), VX_OK); // no slot: the page is not read
    EXPECT_EQ(g_pageBytes, "");
    EXPECT_EQ(file.GetLineCount(), 0u);

    ASSERT_EQ(file.Read(Path("page.s02").c_str(), &page), VX_OK);
    EXPECT_EQ(page, &g_pageBytes);
    EXPECT_EQ(g_pageBytes, "PAGE"); // the reader starts just after the header
    EXPECT_EQ(file.GetLineCount(), 0u);
    EXPECT_EQ(file.GetKind(), kEncTextKindPage);
    EncTextFile::SetPageReader(previous);
}

TEST_F(EncTextFileTest, GetLineNeverWritesPastTheBuffer) {
    EncTextFile file;
    file.AppendLine(u"abcdef");
    file.AppendLine(u"x");
    VXChar buffer[5] = {u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(file.GetLine(buffer, 0), 0); // no room for a terminator: nothing happens
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(file.GetLine(buffer, 4), 1);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(buffer[4], u'#');
    EXPECT_EQ(file.GetLine(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(file.GetLine(buffer, 5), 0);
    file.Rewind();
    EXPECT_EQ(file.GetLine(buffer, 5), 1);
    file.Clear();
    EXPECT_EQ(file.GetLine(buffer, 5), 0);
    EXPECT_EQ(file.Lines(), nullptr);
    EXPECT_EQ(file.GetMagic(), 0u);
}

TEST_F(EncTextFileTest, FailedWriteKeepsTheOldFile) {
    EncTextFile file;
    file.AppendLine(u"new");
    EXPECT_EQ(file.Write(Path("no/such/folder/x.s04").c_str()), VX_E_FILE);
    // A target that is a folder cannot be replaced; the rename fails and nothing is lost.
    ASSERT_EQ(mkdir(Host("keep").c_str(), 0755), 0);
    Put("keep/inside", "old");
    EXPECT_EQ(file.Write(Path("keep").c_str()), VX_E_FILE);
    EXPECT_EQ(Get("keep/inside"), "old");
    // No temporary file is left beside the target.
    EXPECT_EQ(std::system(("test -z \"$(ls " + dir_ + " | grep tmp)\"").c_str()), 0);
}
