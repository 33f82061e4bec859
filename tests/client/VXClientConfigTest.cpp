/*
 * Runs the client configuration against real record-table files in a scratch folder. A test writes
 * files and calls ReadConfig, or sets fields and calls SaveConfig, then checks the fields, the
 * script globals or the files. The fixture connects the configuration to the folder and to its own
 * globals array before the test body runs, because some settings land in the object and others in
 * that array. Saved files are checked as raw bytes or through RecordTable, and a second
 * configuration over the same folder plays the next start. Enciphered input needs python3 on the
 * path.
 */
#include "GameServer.h"

#include "client/VXClientConfig.h"
#include "core/RecordTable.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vxtest::ReadFile;
using vxtest::WriteFile;

// A record-table file in the enciphered container, written by the independent Python cipher.
void WriteEnciphered(const std::string& path, const std::vector<std::string>& lines) {
    // The path and the lines go to the shell in single quotes, which keeps spaces and brackets
    // such as those of [100] intact; they must not hold a single quote themselves.
    std::string cmd = "python3 '" + std::string(VX_SOURCE_DIR) + "/tools/cipher_tables/container_fixture.py' '" + path + "'";
    for (const std::string& line : lines)
        cmd += " '" + line + "'";
    // A fatal assertion leaves just this helper: the failure is recorded, but the calling test
    // goes on.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class ClientConfig : public ::testing::Test {
protected:
    // The fixture is built anew while its test is the current one, so the test's name picks the
    // folder. File names are appended directly, so the folder text has to end with a separator.
    std::string folder = vxtest::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    VXMsgParam globals[VX_SCRIPT_GLOBAL_COUNT];
    VXClientConfig config;

    void SetUp() override {
        config.SetBasePath(platform::FromUtf8(folder));
        config.SetScriptGlobals(globals);
    }
    void Plain(const char* name, const std::string& text) { WriteFile(folder + name, text); }
    // If GetInteger writes nothing, -12345 comes back, a value that no check here expects.
    int32_t Global(uint32_t i) {
        int32_t v = -12345;
        globals[i].GetInteger(&v);
        return v;
    }
    // Looks at the first record alone. An absent key gives a marker text, which keeps it apart
    // from a key with an empty value.
    std::u16string Stored(const char* name, const char16_t* key) {
        RecordTable t;
        t.Load(platform::FromUtf8(folder + name).c_str());
        const VXChar* v = t.GetValue(t.FirstRecord(), key);
        return v ? v : u"<absent>";
    }
};

TEST_F(ClientConfig, MissingFilesLeaveTheDefaults) {
    EXPECT_EQ(config.ReadConfig(), VX_OK);
    EXPECT_EQ(config.doorServerAddress, u"");
    EXPECT_EQ(config.doorServerPort, 0u);
    EXPECT_EQ(config.clientType, 1u);
    EXPECT_EQ(config.screenRotation, 1u);
    EXPECT_EQ(config.fullScreenWish, 0u);
    EXPECT_EQ(config.fullScreenChangePending, 0u);
    EXPECT_EQ(config.drawUserInterface, 1u);
    EXPECT_EQ(globals[VX_VAR_SOUND_VOLUME].GetType(), VXMsgParam().GetType()); // untouched
}

// The expected order is install file, user file, options file. The door address goes from
// door.example to door2, while the port, named just in the install file, survives. Record 77 shows
// that records after the first count too.
TEST_F(ClientConfig, LaterFilesAndLaterFieldsWinAndKeysIgnoreCase) {
    Plain("VEXClient.s04", "[1]\nName = install\nDOORSERVERADDRESS = door.example\nDoorServerPort = 0x1F90\n"
                           "SOUNDVOLUME = 100\nSHOWGAMEGRID = 1\nCLIENTTYPE = 4\n[END]\n\n"
                           "[77]\nName = other\nworldserveraddress = 10.0.0.2\nWORLDSERVERPORT = 7001\n[END]\n");
    WriteEnciphered(folder + "VEXClientUser.s04",
                    {"[100]", "Name = user", "ACCOUNTUSERNAME = bob", "AccountPassword = pw", "SAVEUSERNAME = 1",
                     "RememberAccout = 1", "[END]"});
    // The volume stands twice in this record in two spellings, 200 and then 300, so 300 has to
    // replace both the 200 and the 100 of the install file.
    Plain("VEXClientConfig.s04", "[100]\nName = options\nSoundVolume = 200\nSOUNDVOLUME = 300\nMUSICVOLUME = -5\n"
                                 "ENABLESOUND = 0\nENABLEMUSIC =\nFullScreen = 1\nSOFTKEYBOARD = 1\n"
                                 "SCREENROTATION = 3\nCLIENTTYPE = 1\nDOORSERVERADDRESS = door2\nUNKNOWNKEY = 9\n[END]\n");
    ASSERT_EQ(config.ReadConfig(), VX_OK);

    EXPECT_EQ(config.doorServerAddress, u"door2");
    EXPECT_EQ(config.doorServerPort, 0x1F90u);
    EXPECT_EQ(config.worldServerAddress, u"10.0.0.2");
    EXPECT_EQ(config.worldServerPort, 7001u);
    EXPECT_EQ(config.accountName, u"bob");
    EXPECT_EQ(config.password, u"pw");
    EXPECT_EQ(config.saveUserName, 1u);
    EXPECT_EQ(config.showGameGrid, 1u);
    EXPECT_EQ(config.softKeyboard, 1u);
    EXPECT_EQ(config.screenRotation, 3u);
    EXPECT_EQ(Global(VX_VAR_SOUND_VOLUME), 300);
    EXPECT_EQ(Global(VX_VAR_MUSIC_VOLUME), -5);
    EXPECT_EQ(Global(VX_VAR_SOUND_ENABLED), 0);
    EXPECT_EQ(Global(VX_VAR_MUSIC_ENABLED), 0); // a field without a value reads as 0
    EXPECT_EQ(Global(VX_VAR_REMEMBER_ACCOUNT), 1);
    EXPECT_EQ(config.fullScreenWish, 1u);
    EXPECT_EQ(config.fullScreenChangePending, 1u); // the first frame applies it
    // Client type 4 cleared the drawing flags; the later 1 does not set them again.
    EXPECT_EQ(config.clientType, 1u);
    EXPECT_EQ(config.drawUserInterface, 0u);
    EXPECT_EQ(config.drawWorld, 0u);
}

TEST_F(ClientConfig, FirstSaveCreatesRecord100InEachFile) {
    config.saveUserName = 1;
    config.accountName = u"alice";
    config.password = u"never";
    config.fullScreenWish = 1;
    globals[VX_VAR_SOUND_VOLUME].SetInteger(8192);
    ASSERT_EQ(config.SaveConfig(), VX_OK);

    std::string user = ReadFile(folder + "VEXClientUser.s04");
    // Guards the two byte reads below.
    ASSERT_GE(user.size(), 16u);
    // The shift binds tighter than the or, so the first byte is the low half of the 16-bit value.
    EXPECT_EQ(uint8_t(user[0]) | uint8_t(user[1]) << 8, 0x1010) << "the user file is enciphered";
    EXPECT_EQ(user.find("alice"), std::string::npos) << "no name in clear text";
    std::string options = ReadFile(folder + "VEXClientConfig.s04");
    // Searching backwards from position 0 can match only at the start, so this means "begins
    // with".
    EXPECT_EQ(options.rfind("[100]\n", 0), 0u) << options;
    EXPECT_NE(options.find("SOUNDVOLUME = 8192\n"), std::string::npos) << options;
    EXPECT_NE(options.find("MUSICVOLUME = 16384\n"), std::string::npos) << options; // never set: the preset
    EXPECT_NE(options.find("FULLSCREEN = 1\n"), std::string::npos) << options;

    RecordTable t;
    t.Load(platform::FromUtf8(folder + "VEXClientUser.s04").c_str());
    ASSERT_EQ(t.RecordCount(), 1u);
    EXPECT_EQ(t.FirstRecord()->id, 100u);
    EXPECT_EQ(Stored("VEXClientUser.s04", u"ACCOUNTUSERNAME"), u"alice");
    EXPECT_EQ(Stored("VEXClientUser.s04", u"ACCOUNTPASSWORD"), u"<absent>"); // SAVEPASSWORD is 0
    EXPECT_EQ(Stored("VEXClientUser.s04", u"SAVEPASSWORD"), u"0");

    // A fresh globals array and a fresh configuration make sure the values come from the files and
    // not from memory.
    VXMsgParam again[VX_SCRIPT_GLOBAL_COUNT];
    VXClientConfig reread;
    reread.SetBasePath(platform::FromUtf8(folder));
    reread.SetScriptGlobals(again);
    reread.ReadConfig();
    EXPECT_EQ(reread.accountName, u"alice");
    EXPECT_EQ(reread.fullScreenWish, 1u);
    int32_t v = 0;
    EXPECT_TRUE(again[VX_VAR_SOUND_VOLUME].GetInteger(&v));
    EXPECT_EQ(v, 8192);
}

// The user record here has id 5, not 100. Stored reads the first record and finds both the new
// SAVEUSERNAME and the old EXTRA in it, so a save updates the record that is there.
TEST_F(ClientConfig, SaveUserNameZeroKeepsTheStoredNameAndOtherKeys) {
    WriteEnciphered(folder + "VEXClientUser.s04",
                    {"[5]", "Name = user", "ACCOUNTUSERNAME = bob", "SAVEUSERNAME = 1", "EXTRA = kept", "[END]"});
    Plain("VEXClientConfig.s04", "[100]\nSOUNDVOLUME = 1\nOTHER = stays\n[END]\n");
    config.ReadConfig();
    config.saveUserName = 0;
    config.accountName = u"carl";
    ASSERT_EQ(config.SaveConfig(), VX_OK);

    EXPECT_EQ(Stored("VEXClientUser.s04", u"ACCOUNTUSERNAME"), u"bob");
    EXPECT_EQ(Stored("VEXClientUser.s04", u"SAVEUSERNAME"), u"0");
    EXPECT_EQ(Stored("VEXClientUser.s04", u"EXTRA"), u"kept");
    EXPECT_EQ(Stored("VEXClientConfig.s04", u"OTHER"), u"stays");
    EXPECT_EQ(Stored("VEXClientConfig.s04", u"SOUNDVOLUME"), u"1");

    VXClientConfig next;
    next.SetBasePath(platform::FromUtf8(folder));
    // No globals array is set on this object although the options file holds a volume, so reading
    // has to work without one.
    next.ReadConfig();
    EXPECT_EQ(next.accountName, u"bob"); // read again at the next start
    EXPECT_EQ(next.saveUserName, 0u);
}

// The folder does not exist, yet both calls report VX_OK: a caller can't learn from the result
// that nothing was stored.
TEST_F(ClientConfig, AFileThatCannotBeWrittenIsSkipped) {
    config.SetBasePath(platform::FromUtf8(folder + "no/such/folder/"));
    EXPECT_EQ(config.SaveConfig(), VX_OK);
    EXPECT_EQ(config.ReadConfig(), VX_OK);
}

// Uses a suite name of its own because GoogleTest does not allow TEST and TEST_F under one suite
// name.
TEST(ClientConfigBasePath, IsTheProgramFolderWithItsSeparator) {
    VXClientConfig config;
    config.InitBasePath();
    const std::u16string& base = config.GetBasePath();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(base.back(), u'/');
    // Holds as long as the test program is built into a folder with tests/client in its path.
    EXPECT_NE(base.find(u"tests/client"), std::u16string::npos) << platform::ToUtf8(base);
}

} // namespace
