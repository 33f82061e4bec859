/*
 * Checks how a table of records is parsed from lines, searched, changed, saved and loaded again.
 * Most checks turn the whole table into one string with Describe, so a stray record or field fails
 * them as surely as a wrong value. The in-memory tests feed lines straight to the parser, while
 * the file tests work in a scratch folder and compare with fixtures or exact bytes. Saving is
 * tried in an enciphered form, which keeps wide characters, and a plain form, which does not.
 */
#include "core/RecordTable.h"
#include "core/EncTextFile.h"
#include "platform/Utf.h"

#include "tests/core/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class RecordTableTest : public ScratchFolderTest {};

// The table as text: "id:name{key=value;...}" per record, for compact expectations.
std::u16string Describe(RecordTable& table) {
    // The walk uses the table's own cursors, so calling this in the middle of another walk loses
    // that walk's place. It also needs the field cursor to be separate from the record cursor,
    // since the inner loop runs to its end between two NextRecord calls.
    std::u16string out;
    for (RecordTableRecord* r = table.FirstRecord(); r; r = table.NextRecord()) {
        // The id is shown as signed, so 0xFFFFFFFF reads as -1.
        out += platform::FromUtf8(std::to_string(int32_t(r->id))) + u":" + r->name + u"{";
        for (RecordTableField* f = table.FirstField(r); f; f = table.NextField(r))
            out += std::u16string(f->key) + u"=" + f->Value() + u";";
        out += u"}";
    }
    return out;
}

// Clearing first lets a table be used again without records of the previous lines.
RecordTable& Parse(RecordTable& table, std::initializer_list<const char16_t*> lines) {
    table.Clear();
    for (const char16_t* line : lines)
        table.ParseLine(line);
    return table;
}

} // namespace

// A bracketed number becomes the id; other text becomes the name of a record with id 0, and so
// does "0" itself. A Name line sets the record's name instead of adding a field, and the last one
// wins. Ids from -2147483648 to 4294967295 are accepted. 4294967297 is 2^32 + 1 and would become 1
// if cut to 32 bits, so its lines must not reach record 1.
TEST(RecordTable, ParsingLines) {
    // Keys and names keep 63 characters, so 70 are given to see the cut.
    const std::u16string longKey(70, u'k'), cutKey(63, u'k');
    struct Case {
        std::vector<std::u16string> lines;
        // An empty string means that no record was made at all.
        std::u16string expected;
    } cases[] = {
        {{u"[Main]"}, u"0:Main{}"},
        {{u"[12]", u"a = 1"}, u"12:{a=1;}"},
        {{u"  [ 0x10 ]  \r\n"}, u"16:{}"},
        {{u"[0]"}, u"0:0{}"},
        {{u"[-1]"}, u"-1:{}"},
        {{u"[1]", u"Title = \"Hello\""}, u"1:{Title=Hello;}"},
        {{u"[1]", u"Title = Hello\""}, u"1:{Title=Hello;}"},
        {{u"[1]", u"Title=  a = b  "}, u"1:{Title=a = b;}"},
        {{u"[1]", u"q = \""}, u"1:{q=;}"}, // a lone quote
        {{u"[1]", u"q = \"\""}, u"1:{q=;}"},
        {{u"[1]", u"q = \"\"\""}, u"1:{q=\";}"},
        {{u"[1]", u"name = X", u"NAME=Y"}, u"1:Y{}"},
        {{u"[1]", u"k = 1", u"[end]", u"[END]", u"x"}, u"1:{k=1;}"},
        {{u"a = 1", u"Name = early", u"[2]", u"b = 2"}, u"2:{b=2;}"}, // before any record
        {{u"[1]", u"ab", u"no equals sign", u"=v", u"= v", u" \t "}, u"1:{=v;}"},
        {{u"[1]", longKey + u" = v", u"Name = " + longKey}, u"1:" + cutKey + u"{" + cutKey + u"=v;}"},
        {{u"[1]", u"k = 1", u"[2]", u"k = 2"}, u"1:{k=1;}2:{k=2;}"},
        {{u"[1", u"]"}, u""}, // neither a header nor a field
        // A number past 32 bits never wraps onto another record: the record is skipped whole.
        {{u"[4294967295]", u"a = 1"}, u"-1:{a=1;}"},
        {{u"[0xFFFFFFFF]"}, u"-1:{}"},
        {{u"[-2147483648]"}, u"-2147483648:{}"},
        {{u"[1]", u"a = 1", u"[4294967297]", u"Name = N", u"b = 2", u"[2]", u"c = 3"}, u"1:{a=1;}2:{c=3;}"},
        {{u"[0x100000001]", u"b = 2"}, u""},
        {{u"[0x0000000001]"}, u"1:{}"},
        {{u"[99999999999999999999]", u"b = 2"}, u""},
        {{u"[-2147483649]", u"b = 2"}, u""},
    };
    for (const auto& c : cases) {
        RecordTable table;
        for (const auto& line : c.lines)
            table.ParseLine(line);
        // The first line names the failing case, so a case needs at least one line.
        EXPECT_EQ(Describe(table), c.expected) << platform::ToUtf8(c.lines[0]);
    }
}

TEST(RecordTable, ValuesByKeyWithoutRegardToCase) {
    RecordTable table;
    Parse(table, {u"[1]", u"Speed = 12", u"speed = 99", u"Hex = 0x1F", u"Bad = 12abc", u"Neg = -7"});
    RecordTableRecord* r = table.FirstRecord();
    ASSERT_NE(r, nullptr);
    // Parsing keeps both Speed lines as separate fields and a search stops at the first, which
    // leaves 99 out of reach by key.
    EXPECT_EQ(std::u16string(table.GetValue(r, u"SPEED")), u"12"); // the first of two
    EXPECT_EQ(table.GetNumber(r, u"speed"), 12);
    EXPECT_EQ(table.GetNumber(r, u"hex"), 31);
    // Reading the number stops at the first character that is not a digit.
    EXPECT_EQ(table.GetNumber(r, u"Bad"), 12);
    EXPECT_EQ(table.GetNumber(r, u"Neg"), -7);
    // A missing key gives 0 just as a stored 0 does; GetValue tells them apart by returning null.
    EXPECT_EQ(table.GetNumber(r, u"missing"), 0);
    EXPECT_EQ(table.GetValue(r, u"missing"), nullptr);
    EXPECT_EQ(table.GetValue(r, u""), nullptr);
    EXPECT_EQ(table.GetValue(r, nullptr), nullptr);
    EXPECT_EQ(table.GetValue(nullptr, u"Speed"), nullptr);
    EXPECT_EQ(table.FieldCount(r), 5u);
    EXPECT_EQ(table.FieldCount(nullptr), 0u);
}

TEST(RecordTable, SetValueReplacesOrAppends) {
    RecordTable table;
    ASSERT_EQ(table.Init(), VX_OK);
    RecordTableRecord* r = table.AddRecord(100);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(table.SetValue(r, u"SaveUserName", u"1"), VX_OK);
    // Setting a key again under another case replaces the value but keeps the first spelling of
    // the key, as the Describe check below shows.
    EXPECT_EQ(table.SetValue(r, u"SAVEUSERNAME", u"0"), VX_OK);
    // A null value is stored as an empty one, so the field exists.
    EXPECT_EQ(table.SetValue(r, u"Account", nullptr), VX_OK);
    EXPECT_EQ(table.SetValue(r, u"Other", u""), VX_OK);
    std::u16string longKey(80, u'z');
    EXPECT_EQ(table.SetValue(r, longKey.c_str(), u"a"), VX_OK);
    // The search must cut the key to 63 characters as storing did. Comparing all 80 would miss the
    // field and append a fifth.
    EXPECT_EQ(table.SetValue(r, longKey.c_str(), u"b"), VX_OK); // finds the field it made
    EXPECT_EQ(std::u16string(table.GetValue(r, longKey.c_str())), u"b");
    EXPECT_EQ(table.FieldCount(r), 4u);
    EXPECT_EQ(Describe(table), u"100:{SaveUserName=0;Account=;Other=;" + std::u16string(63, u'z') + u"=b;}");
    EXPECT_EQ(table.SetValue(nullptr, u"k", u"v"), VX_E_BAD_ARG);
    EXPECT_EQ(table.SetValue(r, u"", u"v"), VX_E_BAD_ARG);
    EXPECT_EQ(table.SetValue(r, nullptr, u"v"), VX_E_BAD_ARG);
}

TEST(RecordTable, CursorsWalkInFileOrder) {
    RecordTable table;
    EXPECT_EQ(table.FirstRecord(), nullptr);
    // Asking for the next record before a walk has begun gives null.
    EXPECT_EQ(table.NextRecord(), nullptr);
    EXPECT_EQ(table.FirstField(nullptr), nullptr);
    table.AddRecord(3);
    table.AddRecord(1);
    EXPECT_EQ(table.RecordCount(), 2u);
    // Records come in the order they were added, not sorted by id: 3 before 1.
    EXPECT_EQ(table.FirstRecord()->id, 3u);
    EXPECT_EQ(table.NextRecord()->id, 1u);
    EXPECT_EQ(table.NextRecord(), nullptr);
    // A finished walk stays finished; it takes FirstRecord to start over.
    EXPECT_EQ(table.NextRecord(), nullptr);
    EXPECT_EQ(table.FirstRecord()->id, 3u);
    table.Clear();
    EXPECT_EQ(table.RecordCount(), 0u);
    EXPECT_EQ(table.FirstRecord(), nullptr);
}

// tests/data/core/table.s04 was written by tools/cipher_tables/container_fixture.py from the
// lines that the format prescribes for this table, so reading it checks the parser against an
// independent writer, and saving the table again must give the same bytes.
TEST_F(RecordTableTest, EncipheredFileMatchesTheSeparateWriter) {
    Put("table.s04", Fixture("table.s04"));
    RecordTable table;
    ASSERT_EQ(table.Load(Path("table.s04").c_str()), VX_OK);
    EXPECT_EQ(Describe(table), u"7:Sword{Damage=0x20;Title=Caf\u00e9 \u5251;}0:Main{Volume=16384;}");
    // The value stays as the text "0x20" in the table and is turned into 32 when asked for as a
    // number.
    EXPECT_EQ(table.GetNumber(table.FirstRecord(), u"damage"), 32);
    // Both of these forms must write the enciphered container.
    for (uint32_t form : {0u, 1u}) {
        ASSERT_EQ(table.Save(Path("again.s04").c_str(), form), VX_OK);
        EXPECT_EQ(Get("again.s04"), Fixture("table.s04")) << form;
    }
}

// A container cut anywhere inside a line loses that line whole: cut inside "Damage = 0x20" the
// record keeps its name and has no Damage, never a shortened value.
TEST_F(RecordTableTest, CutContainersDropTheCutLine) {
    const std::string whole = Fixture("table.s04");
    // The file header takes 16 bytes and each line record a 12-byte head plus UTF-16 text with its
    // terminator, padded to 8. "[7]" with its line feed needs 10 bytes, padded to 16; "Name =
    // Sword" needs 28, padded to 32. So the third record starts at 16 + 28 + 44 = 88. "Damage =
    // 0x20" needs 30 bytes, padded to 32.
    const size_t damageRecord = 88, damageEnd = 88 + 12 + 32; // the third line record
    // Without bytes beyond the Damage line, the last check would load the whole file and not a cut
    // one.
    ASSERT_GT(whole.size(), damageEnd);
    // The first cut leaves out the record entirely and the last one lacks a single byte.
    for (size_t cut = damageRecord; cut < damageEnd; ++cut) {
        Put("cut.s04", whole.substr(0, cut));
        RecordTable table;
        ASSERT_EQ(table.Load(Path("cut.s04").c_str()), VX_OK) << cut;
        EXPECT_EQ(Describe(table), u"7:Sword{}") << cut;
    }
    Put("cut.s04", whole.substr(0, damageEnd));
    RecordTable table;
    ASSERT_EQ(table.Load(Path("cut.s04").c_str()), VX_OK);
    EXPECT_EQ(Describe(table), u"7:Sword{Damage=0x20;}");
}

// A NUL ends a plain line for the table as it does for GetLine.
TEST_F(RecordTableTest, NulEndsAPlainLineAsForGetLine) {
    using namespace std::string_literals;
    // "Key" is left without an equals sign and makes no field. "[2" is left without its bracket
    // and opens no record, so y lands in record 1. The s suffix keeps the bytes after the first
    // NUL in the string.
    Put("nul.txt", "[1]\0junk\nName = A\0B\nKey\0 = v\nx = 1\0\"2\"\n[2\0]\ny=2\n"s);
    RecordTable table;
    ASSERT_EQ(table.Load(Path("nul.txt").c_str()), VX_OK);
    EXPECT_EQ(Describe(table), u"1:A{x=1;y=2;}");

    EncTextFile file;
    ASSERT_EQ(file.Read(Path("nul.txt").c_str()), VX_OK);
    RecordTable byLines;
    // The buffer is longer than every line here, so GetLine cuts none and the two ways stay
    // comparable.
    VXChar buffer[256];
    while (file.GetLine(buffer, 256))
        byLines.ParseLine(buffer);
    EXPECT_EQ(Describe(byLines), Describe(table));
}

TEST_F(RecordTableTest, PlainFormIsOneBytePerCharacter) {
    RecordTable table;
    RecordTableRecord* r = table.AddRecord(100);
    table.SetValue(r, u"FullScreen", u"1");
    table.SetValue(r, u"Nick", u"Caf\u00e9 \u5251");
    table.SetValue(r, u"Empty", nullptr);
    ASSERT_EQ(table.Save(Path("config.s04").c_str(), kRecordTablePlain), VX_OK);
    // The Name line is written even when the name is empty. A character up to 0xFF becomes its own
    // byte, as 0xE9 does here; U+5251 doesn't fit and becomes a question mark, so it is lost on
    // reading back.
    EXPECT_EQ(Get("config.s04"), "[100]\nName = \nFullScreen = 1\nNick = Caf\xe9 ?\nEmpty = \n[END]\n\n");

    RecordTable back;
    ASSERT_EQ(back.Load(Path("config.s04").c_str()), VX_OK);
    EXPECT_EQ(Describe(back), u"100:{FullScreen=1;Nick=Caf\u00e9 ?;Empty=;}");
}

TEST_F(RecordTableTest, PlainFilesWithWindowsLineEnds) {
    Put("win.s04", "[5]\r\nName = Cl\xe9\r\nKey = \"quoted value\"\r\n[END]\r\n\r\n[6]\r\nx=1\r\n");
    RecordTable table;
    ASSERT_EQ(table.Load(Path("win.s04").c_str()), VX_OK);
    // Neither the carriage returns nor the [END] and blank lines leave a trace, and the quotes
    // around the value are dropped.
    EXPECT_EQ(Describe(table), u"5:Cl\u00e9{Key=quoted value;}6:{x=1;}");
}

TEST_F(RecordTableTest, RoundTripsBothForms) {
    RecordTable table;
    RecordTableRecord* a = table.AddRecord(1);
    // The value holds an equals sign, quotes and brackets to show that a line is split at its
    // first equals sign and that the rest is not taken for a header.
    table.SetValue(a, u"Text", u"a = b \"c\" [d]");
    table.SetValue(a, u"Wide", u"\u4e2d\u6587");
    table.ParseLine(u"[Named]");
    RecordTableRecord* b = table.AddRecord(0xFFFFFFFF);
    table.SetValue(b, u"k", u"v");
    ASSERT_EQ(table.Save(Path("t.s04").c_str(), kRecordTableEnciphered), VX_OK);
    RecordTable back;
    ASSERT_EQ(back.Load(Path("t.s04").c_str()), VX_OK);
    // A value's closing quote is dropped on reading, as the format says.
    EXPECT_EQ(Describe(back), u"1:{Text=a = b \"c\" [d];Wide=\u4e2d\u6587;}0:Named{}-1:{k=v;}");
    // This saves the table that was read back, so the plain file also depends on the enciphered
    // round trip.
    ASSERT_EQ(back.Save(Path("t.txt").c_str(), kRecordTablePlain), VX_OK);
    RecordTable plain;
    ASSERT_EQ(plain.Load(Path("t.txt").c_str()), VX_OK);
    // Each of the two wide characters gives one question mark.
    EXPECT_EQ(Describe(plain), u"1:{Text=a = b \"c\" [d];Wide=??;}0:Named{}-1:{k=v;}");
}

TEST_F(RecordTableTest, LongValuesAreCutButKeepTheirLine) {
    RecordTable table;
    RecordTableRecord* r = table.AddRecord(1);
    std::u16string huge(10000, u'v');
    table.SetValue(r, u"Big", huge.c_str());
    // This field shows that the cut value still ends in a line feed; without one, its line would
    // run on into the next.
    table.SetValue(r, u"After", u"1");
    for (uint32_t form : {0u, 2u}) {
        ASSERT_EQ(table.Save(Path("big").c_str(), form), VX_OK);
        RecordTable back;
        ASSERT_EQ(back.Load(Path("big").c_str()), VX_OK);
        RecordTableRecord* b = back.FirstRecord();
        // The check stops the test before GetValue's result is made into a string, which must not
        // be null.
        ASSERT_NE(b, nullptr);
        // "Big = " and the line feed leave 8184 characters of the value.
        EXPECT_EQ(std::u16string(back.GetValue(b, u"Big")), std::u16string(8184, u'v')) << form;
        EXPECT_EQ(back.GetNumber(b, u"After"), 1) << form;
        EXPECT_EQ(back.FieldCount(b), 2u) << form;
    }
}

TEST_F(RecordTableTest, FailuresKeepWhatWasThere) {
    RecordTable table;
    table.AddRecord(1);
    EXPECT_EQ(table.Load(Path("missing").c_str()), VX_E_FILE);
    // Load empties the table before it knows whether the file can be read, so a caller that needs
    // the old records must keep them elsewhere.
    EXPECT_EQ(table.RecordCount(), 0u); // old contents discarded, nothing read

    table.AddRecord(2);
    ASSERT_EQ(mkdir(Host("folder").c_str(), 0755), 0);
    // A folder with a file in it can't be replaced by a rename, which makes the save fail at its
    // last step.
    Put("folder/inside", "old");
    for (uint32_t form : {0u, 2u}) {
        EXPECT_EQ(table.Save(Path("folder").c_str(), form), VX_E_FILE);
        EXPECT_EQ(table.Save(Path("no/such/dir/x").c_str(), form), VX_E_FILE);
    }
    EXPECT_EQ(Get("folder/inside"), "old");
    // The shell command gives 0 when no name in the scratch folder contains "tmp", so a failed
    // save must remove its temporary file.
    EXPECT_EQ(std::system(("test -z \"$(ls " + dir_ + " | grep tmp)\"").c_str()), 0);
}
