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

TEST_F(EncTextFileTest, PlainLinesLongerThanTheLimitArriveInPieces) {
    Put("long.txt", std::string(kEncTextMaxPlainLine + 5, 'a') + "\nb\n");
    EncTextFile file;
    ASSERT_EQ(file.Read(Path("long.txt").c_str()), VX_OK);
    ASSERT_EQ(file.GetLineCount(), 3u);
    EXPECT_EQ(file.GetLineAt(0)->text.size(), kEncTextMaxPlainLine);
    EXPECT_EQ(file.GetLineAt(1)->text, u"aaaaa\n");
    EXPECT_EQ(file.GetLineAt(2)->text, u"b\n");
}

TEST_F(EncTextFileTest, EmptyShortAndMissingFiles) {
    Put("empty", "");
    EncTextFile file;
    ASSERT_EQ(file.Read(Path("empty").c_str()), VX_OK);
    EXPECT_EQ(file.GetLineCount(), 0u);
    EXPECT_EQ(file.GetKind(), kEncTextKindLines);
    VXChar buffer[8];
    EXPECT_EQ(file.GetLine(buffer, 8), 0);

    // The magic alone, without a whole header, is plain text.
    Put("short", U32(kEncTextMagic));
    ASSERT_EQ(file.Read(Path("short").c_str()), VX_OK);
    ASSERT_EQ(file.GetLineCount(), 1u);
    EXPECT_EQ(file.GetLineAt(0)->text, std::u16string({0x10, 0x10, 0, 0}));

    void* page = &file;
    EXPECT_EQ(file.Read(Path("missing").c_str(), &page), VX_E_FILE);
    EXPECT_EQ(page, &file); // slot untouched
    EXPECT_EQ(file.Read(platform::FromUtf8(dir_).c_str()), VX_E_FILE); // a folder
}

// Damaged containers: the stored length is trusted only as far as the file goes, only whole
// blocks are deciphered and the text always ends.
TEST_F(EncTextFileTest, DamagedContainersGiveTheLinesUpToTheDamage) {
    std::string good = Fixture("lines.s04");
    std::string firstRecord = good.substr(16, 12 + 8); // "abc"
    std::string cipherAbc = firstRecord.substr(12);
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::u16string> lines;
    } cases[] = {
        // Only the first block of "abcd" survives: its four characters and no terminator.
        {"cut inside the second line", good.substr(16, 20 + 12 + 9), {u"abc", u"abcd"}},
        {"cut inside a record header", good.substr(16, 20 + 7), {u"abc"}},
        {"length far past the end", U32(0xFFFFFFF8u) + U32(0) + U32(1) + cipherAbc, {u"abc"}},
        {"length not a multiple of 8", U32(11) + U32(0) + U32(0) + cipherAbc + "xyz", {u"abc"}},
        {"zero length", U32(0) + U32(0) + U32(1) + firstRecord, {u"", u"abc"}},
        {"length shorter than a block", U32(5) + U32(0) + U32(0) + "12345", {u""}},
        {"continuation 0 is not the end", U32(8) + U32(0) + U32(0) + cipherAbc + firstRecord, {u"abc", u"abc"}},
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
