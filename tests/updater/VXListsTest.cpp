/*
 * Checks the loaders for the server list and the version list by writing small INI texts to a
 * temporary folder, loading them and reading the resulting entries. The server tests cover zones,
 * address endings and name decoding. The version tests cover which versions count as newer, how
 * their sizes add up and what stops a load; they share a fixture that sends the updater log to the
 * same folder, so a logged message can be read back.
 */
#include "updater/VXServerList.h"
#include "updater/VXUpdateLog.h"
#include "updater/VXVersionList.h"

#include "UpdaterTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Returns the path by value; callers keep it in a named string so that the pointer from c_str()
// stays valid during the load.
std::u16string Write(const vxtest::TempDir& dir, const std::string& name, const std::string& text) {
    vxtest::WriteAll(dir.File(name), text);
    return dir.Wide(name);
}

std::u16string S(const VXString& s) { return std::u16string(s.View()); }

} // namespace

TEST(VXServerList, ZonesServersAndAddresses) {
    vxtest::TempDir dir;
    std::u16string path = Write(dir, "server.ini",
                                "[Main]\r\nZoneCount=3\r\n"
                                "[Zone1]\r\nName=East\r\nserverCount=2\r\n"
                                "serverName1=One\r\nserverAddr1=http://a/patch\r\npatchnotes1=http://a/notes/\r\n"
                                "serverName2=Two\r\nserverAddr2=http://b/patch/\r\npatchnotes2=http://b/notes\r\n"
                                "[Zone2]\r\nName=Empty\r\nserverCount=0\r\n"
                                "[Zone3]\r\nName=West\r\nserverCount=1\r\nserverName1=W\r\nserverAddr1=http://w/\r\n");
    VXServerList list;
    list.Load(path.c_str());
    ASSERT_EQ(list.ZoneCount(), 2u); // the empty zone is left out
    // Indexes count the kept zones, not the section numbers, so Zone3 is found at index 1.
    EXPECT_EQ(S(list.GetZone(0)->name), u"East");
    EXPECT_EQ(S(list.GetZone(1)->name), u"West");
    const VXServerInfo* one = list.GetServer(0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(S(one->serverName), u"One");
    // An address without a final slash gains one, while one that already ends in a slash is left
    // as it is. Code that joins file names to it can rely on exactly one.
    EXPECT_EQ(S(one->serverAddr), u"http://a/patch/");
    EXPECT_EQ(S(one->patchnotes), u"http://a/notes/");
    EXPECT_EQ(S(list.GetServer(1)->serverAddr), u"http://b/patch/");
    EXPECT_EQ(list.GetServer(2), nullptr); // only the first zone is offered
}

// Server names are UTF-8; a byte that is none shows as U+FFFD.
TEST(VXServerList, NamesReadAsUtf8) {
    // The literal before "code" is split because c is a hexadecimal digit and would otherwise be
    // read as part of the escape \xAF.
    const struct Case {
        const char* name;
        std::u16string expected;
    } cases[] = {
        {"Local patch server", u"Local patch server"},
        {"\xE9\x95\x9C\xE5\x83\x8F\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8 \xE4\xBA\x8C\xE5\x8F\xB7",
         u"\u955C\u50CF\u670D\u52A1\u5668 \u4E8C\u53F7"},
        {"Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF" "code", u"Caf\u00E9 \u00DCn\u00EFcode"},
        {"Caf\xE9", u"Caf\uFFFD"}, // Latin-1, not UTF-8
    };
    for (const Case& c : cases) {
        vxtest::TempDir dir;
        std::u16string path = Write(dir, "server.ini",
                                    std::string("[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=z\r\nserverCount=1\r\nserverName1=") +
                                        c.name + "\r\nserverAddr1=http://a/patch\r\n");
        VXServerList list;
        list.Load(path.c_str());
        const VXServerInfo* server = list.GetServer(0);
        ASSERT_NE(server, nullptr) << c.name;
        EXPECT_EQ(S(server->serverName), c.expected) << c.name;
        EXPECT_EQ(S(server->serverAddr), u"http://a/patch/");
    }
}

TEST(VXServerList, MissingFileOrNoZonesGiveNoServer) {
    vxtest::TempDir dir;
    VXServerList list;
    std::u16string missing = dir.Wide("server.ini");
    list.Load(missing.c_str());
    EXPECT_EQ(list.GetServer(0), nullptr);
    // The stated count is far larger than the single zone present, and that zone has no servers,
    // so the load must still finish with an empty list.
    std::u16string path = Write(dir, "server.ini", "[Main]\nZoneCount=2000000000\n[Zone1]\nserverCount=0\n");
    list.Load(path.c_str());
    EXPECT_EQ(list.ZoneCount(), 0u);
    EXPECT_EQ(list.GetServer(0), nullptr);
}

// Redirects the updater log for the length of one test. The folder text is a member, so the
// pointer given to the log stays valid until TearDown resets it, which happens before the members
// are destroyed.
class VersionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.Wide();
        SetUpdaterLogFolder(folder.c_str());
    }
    void TearDown() override { SetUpdaterLogFolder(nullptr); }
    vxtest::TempDir dir;
    std::u16string folder;
};

TEST_F(VersionListTest, KeepsNewerVersionsAndSumsTheirSizes) {
    std::u16string path = Write(dir, "versionlist.htm",
                                "[Main]\r\nLastVer=3\r\n"
                                "1=0.2.0.4\r\ncrc_1=11111111\r\nZipSize_1=100\r\nUnzipSize_1=1000\r\n"
                                "2=0.2.0.5\r\ncrc_2=22222222\r\nZipSize_2=200\r\nUnzipSize_2=2000\r\n"
                                "3=0.2.1.0\r\ncrc_3=33333333\r\nZipSize_3=3000000000\r\nUnzipSize_3=4000000000\r\n"
                                "[ToolVersion]\r\nMainVer=0\r\nSubVer=2\r\nZipSize=7\r\nUnzipSize=8\r\nCRC=ABCDEF01\r\n");
    VXVersionEntry installed;
    installed.SetVersion(0, 2, 0, 4);
    VXVersionList list;
    // The installed version equals item 1, so only items 2 and 3 are kept and item 2 becomes entry
    // 0. Each part of the base name is padded to two digits.
    EXPECT_EQ(list.Load(path.c_str(), &installed), 2u);
    EXPECT_EQ(S(list.GetEntry(0)->baseName), u"00.02.00.05");
    EXPECT_EQ(S(list.GetEntry(0)->crc), u"22222222");
    EXPECT_EQ(S(list.GetEntry(1)->baseName), u"00.02.01.00");
    EXPECT_EQ(list.GetEntry(2), nullptr);
    // The sums are 3000000200 and 4000002000: too large for a signed 32-bit number but within an
    // unsigned one. The tool's own sizes, 7 and 8, are not included.
    EXPECT_EQ(list.zipTotal, 200u + 3000000000u);
    EXPECT_EQ(list.unzipTotal, 2000u + 4000000000u);
    EXPECT_EQ(list.toolSubVer, 2);
    EXPECT_EQ(list.toolZipSize, 7);
    EXPECT_EQ(S(list.toolCrc), u"ABCDEF01");
    // A second load starts empty.
    EXPECT_EQ(list.Load(path.c_str(), nullptr), 3u);
    EXPECT_EQ(list.zipTotal, 100u + 200u + 3000000000u);
}

// Four dotted parts are required, and blanks or tabs around them are ignored. Within a part,
// reading stops at the first character that is not a digit, so "40x" gives 40 and letters alone
// give 0.
TEST_F(VersionListTest, VersionTextTable) {
    struct Case {
        const char* text;
        bool kept;
        const VXChar* baseName;
    } cases[] = {
        {"1.2.3.4", true, u"01.02.03.04"},   {" 1.2.3.4\t", true, u"01.02.03.04"}, {"1.2.3", false, u""},
        {"10.20.30.40x", true, u"10.20.30.40"}, {"a.b.c.d", true, u"00.00.00.00"}, {"", false, u""},
    };
    for (const auto& c : cases) {
        std::u16string path = Write(dir, "versionlist.htm",
                                    std::string("[Main]\nLastVer=1\n1=") + c.text + "\ncrc_1=AB\n");
        VXVersionList list;
        EXPECT_EQ(list.Load(path.c_str(), nullptr), c.kept ? 1u : 0u) << c.text;
        if (c.kept) {
            EXPECT_EQ(S(list.GetEntry(0)->baseName), std::u16string(c.baseName));
        }
    }
}

TEST_F(VersionListTest, MissingCrcStopsTheListAndIsLogged) {
    std::u16string path = Write(dir, "versionlist.htm",
                                "[Main]\nLastVer=3\n1=1.0.0.1\ncrc_1=AA\n2=1.0.0.2\n3=1.0.0.3\ncrc_3=CC\n");
    VXVersionList list;
    // Item 2 has no checksum, so loading ends there: item 1 stays, and item 3 is not reached
    // although it is complete.
    EXPECT_EQ(list.Load(path.c_str(), nullptr), 1u);
    EXPECT_EQ(vxtest::ReadAll(dir.File("debug.txt")), "update list is wrong, missing crc32 value\n");
}

TEST_F(VersionListTest, EqualInstalledVersionKeepsNothing) {
    std::u16string path = Write(dir, "versionlist.htm", "[Main]\nLastVer=1\n1=1.2.3.4\ncrc_1=AA\nZipSize_1=5\n");
    VXVersionEntry installed;
    installed.SetVersion(1, 2, 3, 4);
    VXVersionList list;
    EXPECT_EQ(list.Load(path.c_str(), &installed), 0u);
    // The size of 5 belongs to a version that was not kept, so it must not reach the total.
    EXPECT_EQ(list.zipTotal, 0u);
    EXPECT_EQ(list.unzipTotal, 0u);
    VXVersionEntry older;
    // Parts are compared from the left: 3 against 2 in the third place decides, and the larger 99
    // in the fourth does not count.
    older.SetVersion(1, 2, 2, 99);
    EXPECT_EQ(list.Load(path.c_str(), &older), 1u);
}
