/*
 * Tests of the updater's startup helpers: recognising the self-copy by its marker, mapping Windows
 * program names to host names, holding the single-instance lock, and launching a program. The
 * first two are pure checks on strings; the others work on real files in a temporary folder.
 */
#include "updater/VXUpdaterStartup.h"

#include "PatchServer.h"
#include "PatchTree.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(UpdaterStartup, TheCopyIsKnownByItsMarkerAnywhere) {
    EXPECT_TRUE(HasUpdaterCopyMarker({kUpdaterCopyMarker}));
    EXPECT_TRUE(HasUpdaterCopyMarker({"--server", "2", "x*_*y"}));
    EXPECT_FALSE(HasUpdaterCopyMarker({}));
    // The marker has to sit whole within one argument; halves in neighbouring arguments do not
    // count.
    EXPECT_FALSE(HasUpdaterCopyMarker({"*_", "_*"}));
    EXPECT_EQ(UpdaterSelfCopy({" *_*"}, nullptr), VXSELFCOPY_IS_COPY);
}

TEST(UpdaterStartup, ProgramNamesLoseTheirWindowsExtension) {
    EXPECT_EQ(HostProgramFileName(u"VEXClient.exe"), "VEXClient");
    EXPECT_EQ(HostProgramFileName(u"VEXUpdater.EXE"), "VEXUpdater");
    EXPECT_EQ(HostProgramFileName(u"tool"), "tool");
    // A name that is nothing but the extension is kept, since stripping it would leave an empty
    // name.
    EXPECT_EQ(HostProgramFileName(u".exe"), ".exe");
    EXPECT_EQ(HostProgramFileName(nullptr), "");
}

TEST(UpdaterStartup, ASecondUpdaterIsToldTheFirstIsRunning) {
    vxtest::TempFolder dir;
    platform::InstanceLock first, second;
    std::string message;
    EXPECT_TRUE(TakeUpdaterLock(first, dir.Path() + "Vexmoor.lock", &message));
    EXPECT_FALSE(TakeUpdaterLock(second, dir.Path() + "Vexmoor.lock", &message));
    EXPECT_EQ(message, "Vexmoor Updater is already running.");
    // A lock that cannot be made does not keep the user from updating.
    EXPECT_TRUE(TakeUpdaterLock(second, dir.Path() + "no/such/folder/x.lock", &message));
}

TEST(UpdaterStartup, LaunchStartsTheProgramFromTheFolderOnItsOwn) {
    vxtest::TempFolder dir;
    // It notes its session and its working folder.
    vxtest::WriteFile(dir.Path() + "VEXClient",
                      "#!/bin/sh\necho \"$(cut -d' ' -f6 /proc/$$/stat) $(pwd -P)\" > \"$(dirname \"$0\")/marker\"\n");
    ::chmod((dir.Path() + "VEXClient").c_str(), 0755);
    int pid = LaunchProgram(dir.Path(), u"VEXClient.exe");
    ASSERT_GT(pid, 0);
    // Waiting for the script to exit ensures the marker file is complete before it is read.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Field 6 of /proc/<pid>/stat is the session id, so finding the pid there shows that the
    // program leads its own session. RealFolder matches pwd -P, which resolves symbolic links.
    EXPECT_EQ(vxtest::ReadFile(dir.Path() + "marker"), std::to_string(pid) + " " + vxtest::RealFolder(dir.Path()) + "\n");
    EXPECT_EQ(LaunchProgram(dir.Path(), u"Missing.exe"), -1);
}
