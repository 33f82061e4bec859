/*
 * Checks how INI text is parsed, looked up, changed and saved, along with the string and growable
 * array types used beside it. Tables of short texts and expected values fix the lookup rules, and
 * separate tests cover serializing and files in a temporary folder. The last test feeds generated
 * texts to the same lookup and compares each answer with a plain line-by-line search written here,
 * before and after a value is set. Each test builds its own objects, so none depends on another
 * having run.
 */
#include "updater/VXIniFile.h"

#include "UpdaterTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the viewed text into an owned string for comparison. A missing key and an empty value
// both give an empty string, so callers cannot tell the two apart.
std::u16string Get(const VXIniFile& ini, const VXChar* section, const VXChar* key) {
    return std::u16string(ini.GetString(section, key).View());
}

// Passes the bytes with an explicit length and without conversion, so bytes above 0x7F reach the
// parser unchanged.
void ParseText(VXIniFile& ini, const std::string& text) {
    ini.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace

TEST(VXIniFile, LookupTable) {
    struct Case {
        const char* file;
        const VXChar* section;
        const VXChar* key;
        const VXChar* expected;
    } cases[] = {
        {"[main]\nk=1\n", u"main", u"k", u"1"},
        {"[main]\nk=1\n", u"Main", u"k", u""},                       // section names are exact
        {"[Main]\nK=1\n", u"Main", u"k", u""},                       // keys are exact
        {"[Main]\nk=1\nk=2\n", u"Main", u"k", u"2"},                 // last duplicate wins
        {"[Main]\r\nk=abc\r\n", u"Main", u"k", u"abc"},              // CR LF accepted
        {"[Main]\nk=abc", u"Main", u"k", u"abc"},                    // no final line feed
        {"[Main]\nk=abc\n\n", u"Main", u"k", u"abc"},
        {"[Main]\nk= v \n", u"Main", u"k", u" v"},                   // blank after "=" kept, trailing trimmed
        {"[Main]\nk   =v\n", u"Main", u"k", u"v"},                   // blanks before "=" ignored
        {"  [Main]  \n  k=v\n", u"Main", u"k", u"v"},
        {"[Main]\n\r \r k=v\n", u"Main", u"k", u"v"},               // leading blanks and CRs mixed
        {"[Main]\nab\n", u"Main", u"ab", u""},                       // two-character line dropped
        {"[Main]\na=\n", u"Main", u"a", u""},
        {"[Main]\nkey=1\nkeyX=2\n", u"Main", u"key", u"1"},          // a longer key is another key
        {"[Main]\nk=a=b\n", u"Main", u"k", u"a=b"},                  // value is all after the first "="
        {"k=0\n[Main]\n", u"Main", u"k", u""},                       // lines before a header dropped
        {"[Main]\nk=1\n[Other]\nk=2\n[Main]\nj=3\n", u"Main", u"j", u"3"}, // two [Main]: one section
        {"[Main]\nk=1\n[Other]\nk=2\n[Main]\nj=3\n", u"Main", u"k", u"1"},
        {"[Main]\nk=1\n[Other]\nk=2\n[Main]\nj=3\n", u"Other", u"k", u"2"},
        {"[Main]\nk=1\nkey no equals\n", u"Main", u"key", u""},       // newest line without "=" stops
        {"", u"Main", u"k", u""},
        {"\xEF\xBB\xBF[Main]\r\nk=1\r\n", u"Main", u"k", u"1"},  // a byte-order mark before the first header
        {"\xEF\xBB\xBF", u"Main", u"k", u""},
    };
    // A new object for each row keeps sections parsed for one row out of the next lookup.
    for (const auto& c : cases) {
        VXIniFile ini;
        ParseText(ini, c.file);
        EXPECT_EQ(Get(ini, c.section, c.key), std::u16string(c.expected)) << c.file;
    }
    VXIniFile ini;
    ParseText(ini, "[Main]\nk=1\n");
    // The section and key both exist here, so the empty results come from the null argument alone.
    EXPECT_EQ(Get(ini, nullptr, u"k"), u"");
    EXPECT_EQ(Get(ini, u"Main", nullptr), u"");
}

TEST(VXIniFile, RepeatedSectionsMergeIntoOne) {
    VXIniFile ini;
    ParseText(ini, "[Main]\na=1\n[Main]\nb=2\n");
    // The second header reopens the first section, so there is one section holding a=1 and b=2,
    // not two sections with one line each.
    ASSERT_EQ(ini.SectionCount(), 1u);
    EXPECT_EQ(ini.GetSection(0)->lines.GetCount(), 2u);
}

TEST(VXIniFile, ValuesNeverKeepALineFeed) {
    VXIniFile ini;
    ParseText(ini, "[Main]\nk=v\n");
    EXPECT_EQ(Get(ini, u"Main", u"k"), u"v");
    ParseText(ini, "[Main]\nk=v\r\n");
    EXPECT_EQ(Get(ini, u"Main", u"k"), u"v");
}

TEST(VXIniFile, HighBytesRoundTrip) {
    VXIniFile ini;
    std::string text = "[Main]\r\nname=\xC3\xA9t\xE9\r\n";
    ParseText(ini, text);
    std::u16string v = Get(ini, u"Main", u"name");
    // The value is four bytes and becomes four units, so the pair C3 A9 is not decoded as one
    // UTF-8 character. Serializing must narrow each unit back to its original byte, 0xFFC3 to C3.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], 0xFFC3); // bytes widen with their sign
    EXPECT_EQ(ini.Serialize(), text);
}

TEST(VXIniFile, LongLinesKeepTheirLength) {
    VXIniFile ini;
    // 65536 is one more than a 16-bit length can hold; such a counter would wrap to 0.
    std::string value(64 * 1024, 'x');
    ParseText(ini, "[Main]\nk=" + value + "\n");
    VXIniString got = ini.GetString(u"Main", u"k");
    EXPECT_EQ(got.GetLength(), value.size());
    // Setting a value takes a different path from parsing, so it gets its own long text. Cut to 16
    // bits, 70000 would read as 4464.
    std::u16string longValue(70000, u'y');
    ini.SetString(u"Main", u"long", longValue.c_str());
    EXPECT_EQ(ini.GetString(u"Main", u"long").GetLength(), longValue.size());
}

// The default of 7 is returned when the key is absent and also when the number reads as 0, which
// covers "0", an empty value and "abc". Digits are read up to the first other character, so " 42x"
// gives 42. 3000000000 does not fit a signed 32-bit result and wraps to -1294967296.
TEST(VXIniFile, GetIntTable) {
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"k=12", 12}, {"k=0", 7},        {"k=", 7},          {"k=abc", 7},         {"k= 42x", 42},
        {"k=-5", -5}, {"k=+8", 8},       {"j=3", 7},         {"k=3000000000", int32_t(3000000000u)},
    };
    for (const auto& c : cases) {
        VXIniFile ini;
        ParseText(ini, std::string("[Main]\n") + c.value + "\n");
        EXPECT_EQ(ini.GetInt(u"Main", u"k", 7), c.expected) << c.value;
    }
}

TEST(VXIniFile, SetStringMatchesTheKeyExactly) {
    VXIniFile ini;
    // The names overlap on purpose: "key" is the start of "keyX", and the version number is the
    // tail of the "crc_" key. A prefix or substring match would overwrite the wrong line.
    ParseText(ini, "[main]\r\n00.02.00.05=3\r\ncrc_00.02.00.05=ABCD\r\nkeyX=9\r\n");
    ini.SetString(u"main", u"key", u"1");
    EXPECT_EQ(Get(ini, u"main", u"keyX"), u"9");
    EXPECT_EQ(Get(ini, u"main", u"key"), u"1");
    ini.SetInt(u"main", u"00.02.00.05", 40);
    EXPECT_EQ(ini.GetInt(u"main", u"00.02.00.05", 0), 40);
    EXPECT_EQ(Get(ini, u"main", u"crc_00.02.00.05"), u"ABCD");
    // A null key or value must change nothing, which the serialized text below confirms.
    ini.SetString(u"main", nullptr, u"x");
    ini.SetString(u"main", u"x", nullptr);
    // A changed value stays on its own line, while the new key goes after the last line of its
    // section.
    EXPECT_EQ(ini.Serialize(), "[main]\r\n00.02.00.05=40\r\ncrc_00.02.00.05=ABCD\r\nkeyX=9\r\nkey=1\r\n");
}

TEST(VXIniFile, SaveWritesSectionsAndLinesWithCrLf) {
    vxtest::TempDir dir;
    std::u16string path = dir.Wide("version.ver");
    {
        // The writer lives in an inner scope, so it is destroyed before the file is read back and
        // the second object can only see what reached the disk.
        VXIniFile ini(path.c_str());
        ini.SetInt(u"Main", u"MainVer", 0);
        ini.SetInt(u"Main", u"SubVer", 2);
        ini.SetString(u"Extra", u"Name", u"x");
        EXPECT_TRUE(ini.Save());
    }
    EXPECT_EQ(vxtest::ReadAll(dir.File("version.ver")), "[Main]\r\nMainVer=0\r\nSubVer=2\r\n[Extra]\r\nName=x\r\n");
    VXIniFile again(path.c_str());
    EXPECT_EQ(again.GetInt(u"Main", u"MainVer", 7), 7); // a stored 0 reads as the default
    EXPECT_EQ(again.GetInt(u"Main", u"SubVer", 7), 2);
    // Nothing left beside the file.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(VXIniFile, EmptyObjectSavesNothingAndMissingFileReadsEmpty) {
    vxtest::TempDir dir;
    vxtest::WriteAll(dir.File("record.ini"), "keep");
    std::u16string missing = dir.Wide("missing.ini");
    // Loading a missing file is not an error: the object is empty and lookups return their
    // defaults. Saving it returns false and creates no file.
    VXIniFile ini(missing.c_str());
    EXPECT_EQ(ini.SectionCount(), 0u);
    EXPECT_EQ(ini.GetInt(u"Main", u"StartClient", 1), 1);
    EXPECT_FALSE(ini.Save());
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.ini")));
    std::u16string record = dir.Wide("record.ini");
    VXIniFile other(record.c_str());
    // With no sections left, saving must refuse rather than truncate the existing file, so the old
    // content survives.
    other.Clear();
    EXPECT_FALSE(other.Save());
    EXPECT_EQ(vxtest::ReadAll(dir.File("record.ini")), "keep");
}

TEST(VXIniString, Operations) {
    // Seven units, with a at index 2, b at 3 and c at 4. Mid and Right return an empty string when
    // the range does not fit, instead of a shortened one: Mid(5, 3) would need index 7, and
    // Right(8) one unit more than there is.
    VXIniString s(u"==abc==");
    EXPECT_EQ(s.FindEquals(), 0);
    EXPECT_EQ(s.IndexOf(u"bc"), 3);
    EXPECT_EQ(s.IndexOf(u"x"), -1);
    EXPECT_TRUE(s.Mid(2, 3).Equals(u"abc"));
    EXPECT_EQ(s.Mid(5, 3).GetLength(), 0u);  // runs past the end
    EXPECT_EQ(s.Mid(-1, 2).GetLength(), 0u);
    EXPECT_EQ(s.Mid(1, 0).GetLength(), 0u);
    EXPECT_TRUE(s.Left(2).Equals(u"=="));
    EXPECT_TRUE(s.Right(3).Equals(u"c=="));
    EXPECT_EQ(s.Right(8).GetLength(), 0u);
    s.TrimLeft(u'=');
    s.TrimRight(u'=');
    EXPECT_TRUE(s.Equals(u"abc"));
    // Delete, unlike Mid, accepts a count past the end and removes what is there.
    s.Delete(0, 100);
    EXPECT_EQ(s.GetLength(), 0u);
    // Null is not equal even to an empty string.
    EXPECT_FALSE(s.Equals(nullptr));
    VXIniString f = VXIniString::Format(u"%s", std::u16string(100, u'z').c_str());
    // Formatted text is cut at 63 units, so Format does not suit long values.
    EXPECT_EQ(f.GetLength(), 63u);
    VXIniString g(u"ab");
    // The source is a view of the string being extended, so Append must not lose it when the
    // buffer grows.
    g.Append(g.View()); // appending itself
    EXPECT_TRUE(g.Equals(u"abab"));
}

TEST(VXGrowArray, AppendsAndDoubles) {
    VXGrowArray<int*> pointers(2);
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(pointers.Append(&a), 1);
    EXPECT_EQ(pointers.Append(&b), 1);
    // The third element exceeds the capacity of 2, which doubles to 4, and the result is still 1.
    EXPECT_EQ(pointers.Append(&c), 1);
    EXPECT_EQ(pointers.GetCapacity(), 4u);
    EXPECT_EQ(*pointers[2], 3);
    // Index 3 lies within the capacity of 4 but past the three stored elements, so the bound is
    // the count.
    EXPECT_EQ(pointers.GetAt(3), nullptr);
    static_assert(sizeof(int*) == sizeof(void*));
    VXGrowArray<int> none(0);
    // Doubling a capacity of 0 gives no room, and Append answers 2 instead of 1.
    EXPECT_EQ(none.Append(1), 2);
    VXGrowArray<VXIniString> records(1);
    VXIniString text(u"copied");
    records.Append(text);
    records.Append(text);
    // The array holds copies, so changing the source afterwards leaves both records alone,
    // including the one added when the array grew.
    text.Assign(u"changed");
    EXPECT_TRUE(records[1].Equals(u"copied"));
}

namespace {

// The lookup rule read line by line, newest first, for comparison with the indexed lookup:
// the line's index, -1 when absent, -2 when a line without "=" stops the lookup.
ptrdiff_t ReferenceFind(const std::vector<std::u16string>& lines, const std::u16string& key) {
    // The index runs one ahead of the line because an unsigned counter cannot go below zero.
    for (size_t i = lines.size(); i > 0; --i) {
        const std::u16string& line = lines[i - 1];
        // This is only a prefix test, so "ab1" passes for key "a" and, having no "=", stops the
        // lookup. An empty key passes on any line.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        size_t eq = line.find(u'=');
        if (eq == std::u16string::npos)
            return -2;
        // Blanks before "=" are not part of the name: "a =1" answers to "a", and a search for "a "
        // finds nothing.
        std::u16string name = line.substr(0, eq);
        while (!name.empty() && name.back() == u' ')
            name.pop_back();
        if (name == key)
            return ptrdiff_t(i - 1);
    }
    return -1;
}

std::u16string ReferenceLookup(const std::vector<std::u16string>& lines, const std::u16string& key) {
    ptrdiff_t i = ReferenceFind(lines, key);
    // Absent and stopped lookups both read as empty.
    return i < 0 ? u"" : lines[size_t(i)].substr(lines[size_t(i)].find(u'=') + 1);
}

} // namespace

TEST(VXIniFile, IndexedLookupFollowsTheLineRule) {
    const char* pieces[] = {"a", "ab", "b", "=", " ", "1", "a=", "ab=", "a =", "="};
    const char16_t* keys[] = {u"a", u"ab", u"b", u"a ", u"", u"a=", u"x"};
    // A fixed seed and wrapping 32-bit arithmetic produce the same texts on each run, so a failure
    // can be repeated.
    uint32_t x = 7;
    for (int round = 0; round < 300; ++round) {
        std::string text = "[S]\n";
        std::vector<std::u16string> lines;
        int count = 1 + round % 12;
        for (int l = 0; l < count; ++l) {
            std::string line;
            int parts = 1 + (x >> 7) % 4;
            for (int p = 0; p < parts; ++p) {
                x = x * 1103515245u + 12345u;
                // The index uses the upper bits because the low bits of this kind of generator
                // repeat quickly.
                line += pieces[(x >> 16) % 10];
            }
            x = x * 1103515245u + 12345u;
            text += line + "\n";
            // What the parser keeps of the line: trimmed, at least three characters.
            std::u16string kept(line.begin(), line.end());
            while (!kept.empty() && kept.front() == u' ')
                kept.erase(kept.begin());
            while (!kept.empty() && kept.back() == u' ')
                kept.pop_back();
            // The length is checked after trimming, so " a= " shrinks to two characters and is
            // dropped.
            if (kept.size() >= 3 && kept[0] != u'[')
                lines.push_back(kept);
        }
        VXIniFile ini;
        ParseText(ini, text);
        for (const char16_t* key : keys)
            EXPECT_EQ(Get(ini, u"S", key), ReferenceLookup(lines, key)) << text << " key '" << platform::ToUtf8(key) << "'";
        // After a change the index is rebuilt.
        ptrdiff_t at = ReferenceFind(lines, u"a");
        // The position was taken before this call, and the expected lines now follow the same
        // three outcomes. An absent key is appended, and a found one keeps its text up to "=", so
        // "a =1" becomes "a =new". At -2 nothing changes: with "a=1" followed by "ab1", the set is
        // ignored.
        ini.SetString(u"S", u"a", u"new");
        if (at == -1)
            lines.push_back(u"a=new");
        else if (at >= 0)
            lines[size_t(at)] = lines[size_t(at)].substr(0, lines[size_t(at)].find(u'=') + 1) + u"new";
        // All keys are asked again, since a stale index could also show up under a key that was
        // not set.
        for (const char16_t* key : keys)
            EXPECT_EQ(Get(ini, u"S", key), ReferenceLookup(lines, key)) << text;
    }
}
