/*
 * Checks that updater options survive a round trip through an INI file in a temporary folder. Load
 * must supply defaults for absent or empty keys yet keep a stored zero, and Save must leave
 * unrelated keys and sections in place.
 */
#include "updater/VXUpdaterOptions.h"

#include "UpdaterTestUtil.h"

#include <gtest/gtest.h>

TEST(VXUpdaterOptions, DefaultsWhenTheFileOrAKeyIsMissing) {
    vxtest::TempDir dir;
    VXUpdaterOptions o;
    // Neither the default nor a stored value, so reading 1 afterwards proves that Load overwrites
    // the field.
    o.startClient = 7;
    o.Load(dir.Wide("UpdatetoolConfig.ini").c_str());
    EXPECT_EQ(o.clearTempFiles, 0);
    EXPECT_EQ(o.startClient, 1);
    EXPECT_EQ(o.selectedServer, 0);

    vxtest::WriteAll(dir.File("UpdatetoolConfig.ini"), "[Main]\r\nSelectedServer=3\r\nStartClient=\r\n");
    o.Load(dir.Wide("UpdatetoolConfig.ini").c_str());
    EXPECT_EQ(o.selectedServer, 3);
    EXPECT_EQ(o.startClient, 1); // an empty value counts as missing
}

TEST(VXUpdaterOptions, AStoredZeroIsKeptAndSavingKeepsOtherLines) {
    vxtest::TempDir dir;
    const std::u16string path = dir.Wide("UpdatetoolConfig.ini");
    vxtest::WriteAll(dir.File("UpdatetoolConfig.ini"), "[Main]\r\nTheme=dark\r\n[Other]\r\nx=1\r\n");
    VXUpdaterOptions o;
    o.Load(path.c_str());
    // Zero differs from the default of 1, so a Load that took 0 for missing would fail below.
    o.startClient = 0; // switched off and confirmed
    o.clearTempFiles = 1;
    o.selectedServer = 2;
    ASSERT_TRUE(o.Save(path.c_str()));

    VXUpdaterOptions next; // the next start
    next.Load(path.c_str());
    EXPECT_EQ(next.startClient, 0);
    EXPECT_EQ(next.clearTempFiles, 1);
    EXPECT_EQ(next.selectedServer, 2);
    const std::string text = vxtest::ReadAll(dir.File("UpdatetoolConfig.ini"));
    EXPECT_NE(text.find("Theme=dark"), std::string::npos);
    EXPECT_NE(text.find("[Other]\r\nx=1"), std::string::npos);
    EXPECT_NE(text.find("StartClient=0"), std::string::npos);
}
