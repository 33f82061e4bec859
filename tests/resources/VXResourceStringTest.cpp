/*
 * Tests the string table that is loaded from resource files and searched by numeric id. Each test
 * writes its files into its own folder, either as plain text or through the resource tool, loads
 * them by wide path and compares the text found. Loads add to the table until it is cleared, and
 * the first record with an id wins, both within one file and across files.
 */
#include "resources/VXResourceStringManager.h"
#include "tests/resources/ResourceTestSupport.h"

#include <fstream>

namespace {

class VXResourceStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(strings.Init(), VX_OK);
    }
    std::u16string Path(const std::string& name) const { return Wide(folder + "/" + name); }
    std::u16string Text(uint32_t id) const {
        // A failed lookup becomes a marker text, so the tests can tell a missing id from a record
        // whose text is empty.
        const VXChar* text = nullptr;
        return strings.GetString(id, &text) == VX_OK ? std::u16string(text) : u"<none>";
    }

    std::string folder;
    VXResourceStringManager strings;
};

// A plain record table written by hand.
const char* kPlainTable = "[1]\n"
                          "Name = first\n"
                          "ID = 5\n"
                          "CONTENT = Hello\n"
                          "[END]\n"
                          "[2]\n"
                          "ID = 7\n"
                          "Content = World\n"
                          "Other = ignored\n"
                          "[END]\n"
                          "[3]\n"
                          "ID = 5\n"
                          "CONTENT = Second five\n"
                          "[END]\n"
                          "[4]\n"
                          "ID = 0\n"
                          "CONTENT = zero\n"
                          "[END]\n"
                          "[5]\n"
                          "CONTENT = no id\n"
                          "[END]\n"
                          "[6]\n"
                          "id = 9\n"
                          "[END]\n"
                          "[7]\n"
                          "ID = 3\n"
                          "ID = 0x10\n"
                          "CONTENT = hex, the last ID wins\n"
                          "[END]\n";

} // namespace

TEST_F(VXResourceStringTest, PlainTable) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before LoadFile opens it.
    std::ofstream(folder + "/ClientStringResource.s04") << kPlainTable;
    ASSERT_EQ(strings.LoadFile(Path("ClientStringResource.s04").c_str()), VX_OK);
    EXPECT_EQ(Text(5), u"Hello"); // the first of two records with one id
    EXPECT_EQ(Text(7), u"World");
    EXPECT_EQ(Text(9), u""); // no CONTENT: empty text
    // The record gives ID twice, and 0x10 replaces 3, so the text is found under 16 and nothing is
    // found under 3.
    EXPECT_EQ(Text(16), u"hex, the last ID wins");
    EXPECT_EQ(Text(3), u"<none>");
    EXPECT_EQ(Text(0), u"<none>");
    // Section [6] holds ID 9, so a lookup of 6 fails: the number in brackets is not the id.
    EXPECT_EQ(Text(6), u"<none>");
    // Seven records less the one with ID 0 and the one without an ID leave five, which means the
    // second record with ID 5 is counted too.
    EXPECT_EQ(strings.GetCount(), 5u);
    const VXChar* untouched = u"keep";
    // A failed lookup must leave the caller's pointer as it was, so a default set beforehand
    // survives.
    EXPECT_EQ(strings.GetString(6, &untouched), VX_E_NOT_FOUND);
    EXPECT_EQ(std::u16string(untouched), u"keep");

    // A second file adds to the table and replaces nothing.
    std::ofstream(folder + "/more.s04") << "[1]\nID = 5\nCONTENT = Other five\n[END]\n[2]\nID = 6\nCONTENT = Six\n[END]\n";
    ASSERT_EQ(strings.LoadFile(Path("more.s04").c_str()), VX_OK);
    EXPECT_EQ(Text(5), u"Hello");
    EXPECT_EQ(Text(6), u"Six");

    strings.ClearTable();
    EXPECT_EQ(strings.GetCount(), 0u);
    EXPECT_EQ(Text(5), u"<none>");
    // With the earlier record for 5 gone, the same file now supplies the text that was passed over
    // before.
    ASSERT_EQ(strings.LoadFile(Path("more.s04").c_str()), VX_OK);
    EXPECT_EQ(Text(5), u"Other five");
}

TEST_F(VXResourceStringTest, EncipheredTableWithNonAsciiText) {
    ASSERT_EQ(RunVxres(folder, "strings.txt",
                       "strings ClientStringResource.s04 enciphered\n"
                       "  string 50050 Quitter le jeu ? Ça se ferme.\n"
                       "  string 2 \xe5\x87\xba\xe5\x8f\x91 \xf0\x9f\x97\xa1\n"
                       "  string 3\n"
                       "end\n"),
              0);
    std::vector<uint8_t> bytes = ReadBytes(folder + "/ClientStringResource.s04");
    // Also guards the two byte reads below, which need at least two bytes.
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x1010); // the container's magic: not plain text
    ASSERT_EQ(strings.LoadFile(Path("ClientStringResource.s04").c_str()), VX_OK);
    EXPECT_EQ(Text(50050), u"Quitter le jeu ? Ça se ferme.");
    // The last character lies above U+FFFF and takes two UTF-16 units, so this covers surrogate
    // pairs as well as plain wide characters.
    EXPECT_EQ(Text(2), u"\u51fa\u53d1 \U0001F5E1");
    EXPECT_EQ(Text(3), u"");
}

TEST_F(VXResourceStringTest, MissingOrEmptyFileLoadsNothing) {
    // A missing file, an empty file and a null path all report VX_OK, so the result does not tell
    // a caller whether anything was loaded; the count does.
    EXPECT_EQ(strings.LoadFile(Path("missing.s04").c_str()), VX_OK);
    std::ofstream(folder + "/empty.s04") << "";
    EXPECT_EQ(strings.LoadFile(Path("empty.s04").c_str()), VX_OK);
    EXPECT_EQ(strings.LoadFile(nullptr), VX_OK);
    EXPECT_EQ(strings.GetCount(), 0u);
}
