// The update driver in-process against the fault server: how runs end and what they report.
#include "updater/VXUpdater.h"

#include "PatchServer.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Utf.h"
#include "tools/vxpack/PackWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vxtest::Wide;

namespace {

// Runs the updater inside the test process against a local HTTP server, and turns each notice it
// gives into one line of text in a shared list. A test puts files under the served folder, calls
// Init to write server.ini and load it, then calls Run and compares the recorded lines, the files
// left in the installation folder or the server's log. The list is global because the handlers
// capture nothing; it keeps growing across runs, so a test that runs twice clears it in between.
// Time comes from a fake clock that moves only when a test advances it.
std::vector<std::string> g_events;

void Record(const std::string& e) { g_events.push_back(e); }

class UpdateDriver : public ::testing::Test {
protected:
    // The server has to be started before Init, which builds the addresses in server.ini from its
    // Url. Folder names are appended without a separator, so Path() must end with one.
    void SetUp() override {
        g_events.clear();
        ASSERT_TRUE(server_.Start(www_.Path()));
        platform::MakeDirectories(www_.Path() + "patch");
        platform::MakeDirectories(inst_.Path() + "packs");
        u_.SetProgramFolder(Wide(inst_.Path()).c_str());
        u_.OnDownloadStart = [](const VXChar* t) { Record("start " + platform::ToUtf8(t)); };
        u_.OnDownloadFinished = [] { Record("finished"); };
        u_.OnInfo = [](const VXChar* t) { Record("info " + platform::ToUtf8(t)); };
        u_.OnError = [](const VXChar* t) { Record("error " + platform::ToUtf8(t)); };
        u_.OnUnpackStart = [](int32_t i) { Record("unpack " + std::to_string(i)); };
        u_.OnUnpackDone = [](int32_t i) { Record("done " + std::to_string(i)); };
        // Only the reason number is kept, so a failed attempt reads as "failed 6" whatever its
        // text says.
        u_.OnConnectionFailed = [](const VXChar*, int32_t r) { Record("failed " + std::to_string(r)); };
        u_.OnAllDone = [] { Record("all done"); };
        u_.OnToolUpdated = [] { Record("tool"); };
    }
    void Serve(const std::string& name, const std::string& bytes) { vxtest::WriteFile(www_.Path() + name, bytes); }
    // With false no server.ini is written, which is how a test gets a run without any server.
    // Otherwise there is one zone with one server, so 0 is the only valid index for Run.
    void Init(bool withServer = true) {
        if (withServer)
            vxtest::WriteFile(inst_.Path() + "server.ini",
                              "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=z\r\nserverCount=1\r\nserverName1=s\r\n"
                              "serverAddr1=" + server_.Url("/patch") + "\r\npatchnotes1=" + server_.Url("") + "\r\n");
        u_.Init();
    }
    // Every event ends with a newline, so a search for "unpack 0\n" can't match a longer number
    // that merely starts with 0.
    std::string Events() const {
        std::string s;
        for (const std::string& e : g_events)
            s += e + "\n";
        return s;
    }

    vxtest::TempFolder www_, inst_;
    vxtest::PatchServer server_;
    // Declared before the guard that installs it and before the updater: members are destroyed in
    // reverse order, so the updater goes first, while the clock, server and folders still exist.
    platform::FakeClock clock_{1000};
    platform::ScopedClock guard_{clock_};
    VXUpdater u_;
};

} // namespace

TEST_F(UpdateDriver, RunsEndWithTheirNotices) {
    Init(false);
    u_.Run(0);
    EXPECT_EQ(Events(), "info Can not find server info\n");

    Init();
    g_events.clear();
    u_.Run(1); // one server only
    EXPECT_EQ(Events(), "info Can not find server info\n");

    Serve("patch/versionlist.htm", "[Main]\r\nLastVer=0\r\n");
    g_events.clear();
    u_.Run(0);
    EXPECT_EQ(Events(), "start " + server_.Url("/patch/versionlist.htm") + "\ninfo The client is up to date.\nall done\n");

    // LastVer is still 0, so only the higher tool version can turn the "up to date" ending into
    // this error.
    Serve("patch/versionlist.htm", "[Main]\r\nLastVer=0\r\n[ToolVersion]\r\nMainVer=1\r\n");
    g_events.clear();
    u_.Run(0);
    EXPECT_EQ(g_events.back(), "error Please download the new version of VEX updater from www.vexmoor.example.");
}

TEST_F(UpdateDriver, AVersionListRetryStartsFromAnEmptyFileAndAStopIsReported) {
    Serve("patch/versionlist.htm", "[Main]\r\nLastVer=0\r\n");
    server_.SetFaults(R"([{"path":"/patch/versionlist.htm","fault":"drop","after":6,"times":2}])");
    Init();
    u_.Run(0);
    EXPECT_EQ(Events(), "start " + server_.Url("/patch/versionlist.htm") + "\nfailed 6\nfailed 6\n" +
                            "info The client is up to date.\nall done\n");
    // Bytes kept from a dropped attempt would stand in front of the good copy and break this
    // comparison.
    EXPECT_EQ(vxtest::ReadFile(inst_.Path() + "packs/versionlist.htm"), "[Main]\r\nLastVer=0\r\n");

    server_.SetFaults(R"([{"path":"/patch/versionlist.htm","fault":"status","code":503,"times":-1}])");
    static int failures;
    // Set apart from the declaration, because a static's initializer runs only once per process.
    // The handlers can use the variable without a capture because it is static.
    failures = 0;
    // The third failure makes this return 1, and the count of exactly 3 below shows that no
    // further attempt follows the stop.
    u_.IsClosing = [] { return failures >= 3 ? 1 : 0; };
    u_.OnConnectionFailed = [](const VXChar*, int32_t) { ++failures; };
    g_events.clear();
    u_.Run(0);
    EXPECT_EQ(g_events.back(), "info Download the version-list-file faild(#4)");
    EXPECT_EQ(failures, 3);
}

TEST_F(UpdateDriver, A416ToTheVersionListIsRetriedNotTakenAsAnEmptyList) {
    // The list names a newer updater: a run that read it reports so, one that took the 416 as an
    // empty list would say the client is up to date.
    Serve("patch/versionlist.htm", "[Main]\r\nLastVer=0\r\n[ToolVersion]\r\nMainVer=1\r\n");
    server_.SetFaults(R"([{"path":"/patch/versionlist.htm","fault":"status","code":416,"times":2}])");
    Init();
    u_.Run(0);
    EXPECT_EQ(Events(), "start " + server_.Url("/patch/versionlist.htm") + "\nfailed 8\nfailed 8\n" +
                            "error Please download the new version of VEX updater from www.vexmoor.example.\n");

    // A server that always answers 416 never ends the retries by itself; only a stop does.
    server_.SetFaults(R"([{"path":"/patch/versionlist.htm","fault":"status","code":416,"times":-1}])");
    static int failures;
    failures = 0;
    u_.IsClosing = [] { return failures >= 2 ? 1 : 0; };
    u_.OnConnectionFailed = [](const VXChar*, int32_t) { ++failures; };
    g_events.clear();
    u_.Run(0);
    EXPECT_EQ(g_events.back(), "info Download the version-list-file faild(#8)");
    EXPECT_EQ(Events().find("up to date"), std::string::npos);
    EXPECT_EQ(failures, 2);
}

TEST_F(UpdateDriver, ABrokenPackIsReportedAndTheVersionIsNotRecorded) {
    // A block list and pack whose blocks check out but whose index is not a pack's.
    std::string pack(3000, 'x');
    std::string tmp = www_.Path() + "plain.bin";
    vxtest::WriteFile(tmp, pack);
    uint32_t listCrc = 0;
    std::string error;
    // The list is made from the same 3000 bytes that are served as the pack, so the block checks
    // pass and the failure has to come from reading the pack's index.
    ASSERT_TRUE(vxpack::WriteBlockList(tmp, www_.Path() + "patch/00.00.00.01.vxs.txt", &listCrc, &error)) << error;
    Serve("patch/00.00.00.01.vxp.txt", pack);
    char crc[16];
    // Padded to eight digits: a value of 0x1A2B becomes "00001A2B". With the terminator that takes
    // 9 of the 16 bytes.
    snprintf(crc, sizeof crc, "%08X", listCrc);
    Serve("patch/versionlist.htm", std::string("[Main]\r\nLastVer=1\r\n1=0.0.0.1\r\ncrc_1=") + crc + "\r\nZipSize_1=3000\r\n");
    Init();
    u_.Run(0);
    ASSERT_FALSE(g_events.empty());
    // rfind with position 0 tests for a prefix, leaving the reason after the pack's name open.
    EXPECT_EQ(g_events.back().rfind("error Can not read the pack 00.00.00.01", 0), 0u) << Events();
    // Proves that the run got as far as unpacking, so the error isn't a download failure.
    EXPECT_NE(Events().find("unpack 0\n"), std::string::npos);
    EXPECT_EQ(Events().find("all done"), std::string::npos);
    EXPECT_EQ(vxtest::ReadFile(inst_.Path() + "version.ver"), "");
}

TEST_F(UpdateDriver, TheCheckpointIsSavedAtMostOnceAMinute) {
    Serve("patch/versionlist.htm", "[Main]\r\nLastVer=1\r\n1=0.0.0.1\r\ncrc_1=0BADC0DE\r\n");
    Init();
    u_.versions.Load(Wide(www_.Path() + "patch/versionlist.htm").c_str(), nullptr);
    u_.currentIndex = 0;
    u_.SaveUnpackCheckpoint(1); // starts the clock
    // The clock goes from 1000 to 60999, one millisecond short of a minute after the first call,
    // so 2 is not written. One more step makes it 60000 and the next call writes its own value, 3.
    clock_.Advance(59999);
    u_.SaveUnpackCheckpoint(2);
    EXPECT_EQ(vxtest::ReadFile(inst_.Path() + "record.ini"), "");
    clock_.Advance(1);
    u_.SaveUnpackCheckpoint(3);
    EXPECT_NE(vxtest::ReadFile(inst_.Path() + "record.ini").find("00.00.00.01=3"), std::string::npos);
    u_.currentIndex = -1; // the updater's own pack keeps no checkpoint
    // A full minute passes again, so the time limit alone would allow a save; only the index of -1
    // holds it back.
    clock_.Advance(60000);
    u_.SaveUnpackCheckpoint(9);
    EXPECT_EQ(vxtest::ReadFile(inst_.Path() + "record.ini").find("=9"), std::string::npos);
    EXPECT_EQ(std::u16string(u_.GetEntryName()), u"updatetool");
}

// The patch-notes address and the server's address are each joined with the names below them by
// one "/", whether server.ini ends them with one or not: the server is asked for exactly these paths.
TEST_F(UpdateDriver, AddressesWithAndWithoutATrailingSlashAskForTheSamePaths) {
    const struct Case {
        const char* serverAddr;
        const char* patchnotes;
        const char* listPath;
        const char* notesPath;
    } cases[] = {
        {"/patch", "", "/patch/versionlist.htm", "/PatchNotes/0.2.0.txt"},
        {"/patch/", "/", "/patch/versionlist.htm", "/PatchNotes/0.2.0.txt"},
        {"/patch", "/notes", "/patch/versionlist.htm", "/notes/PatchNotes/0.2.0.txt"},
        {"/patch/", "/notes/", "/patch/versionlist.htm", "/notes/PatchNotes/0.2.0.txt"},
    };
    Serve("patch/versionlist.htm", "[Main]\r\nLastVer=1\r\n1=0.2.0.6\r\ncrc_1=00000000\r\nZipSize_1=10\r\n"
                                   "UnzipSize_1=10\r\n[ToolVersion]\r\nMainVer=0\r\nSubVer=0\r\n");
    Serve("PatchNotes/0.2.0.txt", "Notes at the root");
    Serve("notes/PatchNotes/0.2.0.txt", "Notes under notes");
    // The run stops once the notes were asked for: the pack is not this test's business.
    static bool notesAsked;
    // Once set, the flag stays set through later downloads. The version list's own start doesn't
    // set it, since its text is the address.
    u_.OnDownloadStart = [](const VXChar* t) { notesAsked = notesAsked || platform::ToUtf8(t).starts_with("Patch Notes"); };
    u_.IsClosing = [] { return notesAsked ? 1 : 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serverAddr) + " " + c.patchnotes);
        // Left over from the previous case, a true flag would report a stop from the very start of
        // this run.
        notesAsked = false;
        server_.ClearLog();
        vxtest::WriteFile(inst_.Path() + "server.ini",
                          "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=z\r\nserverCount=1\r\nserverName1=s\r\n"
                          "serverAddr1=" + server_.Url(c.serverAddr) + "\r\npatchnotes1=" + server_.Url(c.patchnotes) +
                              "\r\n");
        u_.Init();
        u_.Run(0);
        std::vector<std::string> asked;
        // Keeps the path, which is the part of a log line before its first space.
        for (const std::string& line : server_.LogLines())
            asked.push_back(line.substr(0, line.find(' ')));
        // Comparing the whole list fixes order and number too, so a doubled slash, a repeated
        // request or a request for the pack fails the case.
        EXPECT_EQ(asked, (std::vector<std::string>{c.listPath, c.notesPath}));
    }
}
