// The console front end's exit status and what it says, run as a program: a script (the demo's
// fallback among them) must be able to tell a finished update from one that never happened and
// from a command line the program did not understand.
#include "Nginx.h"
#include "PatchServer.h"
#include "PatchTree.h"

#include "core/VXByteReader.h"
#include "platform/Files.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vxtest;

namespace {

struct ConsoleRun {
    int status = -1; // exit status, -1 when it did not end by itself in time
    std::string out, err;
};

// Runs the console with arguments to its end, standard output and error kept apart: a shell
// sends the error stream to a file of its own and then becomes the console (same process).
// `before` goes ahead of the program (a command that runs it as another user).
ConsoleRun RunConsole(const std::string& work, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& before = {}, const std::string& program = Console()) {
    const std::string outFile = work + "stdout.txt", errFile = work + "stderr.txt";
    std::vector<std::string> shell = {"-c", "err=$1; shift; exec \"$@\" 2>\"$err\"", "sh", errFile};
    shell.insert(shell.end(), before.begin(), before.end());
    shell.push_back(program);
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    ChildProcess console;
    ChildOptions options;
    options.output = outFile;
    ConsoleRun run;
    int status = 0;
    if (console.Start("/bin/sh", shell, options) && console.Wait(180000, &status) && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    console.Stop(SIGKILL); // one that did not end in time, and what it left running, ends here
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    return run;
}

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// "{folder}" in a text stands for the case's installation folder (with its trailing '/').
std::string Filled(std::string text, const std::string& folder) {
    for (size_t at; (at = text.find("{folder}")) != std::string::npos;)
        text.replace(at, 8, folder);
    return text;
}

const std::string kUsage =
    "usage: vxupdate-console [--folder DIR] [--server N] [--lock FILE] [--self-copy] [--help]";
// One server, on a port where nothing answers: a run that used it would retry for ever.
const std::string kOneServer =
    "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=Local\r\nserverCount=1\r\nserverName1=Local\r\n"
    "serverAddr1=http://127.0.0.1:9/patch\r\npatchnotes1=http://127.0.0.1:9\r\n";
const std::string kNoServer = "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=Local\r\nserverCount=0\r\n";

struct Case {
    const char* name;
    const char* serverIni;              // written to the folder unless null
    std::vector<std::string> arguments; // after --lock; may name {folder}
    int status;
    bool onError;                   // the lines are on standard error, else on standard output
    std::vector<std::string> lines; // whole lines that stream must hold; the other says nothing
};

} // namespace

TEST(ConsoleStatus, AFailureEndsNonZeroAndABadCommandLineIsNamed) {
    const bool kErr = true, kOut = false;
    // clang-format off
    const std::vector<Case> cases = {
        {"a folder that does not exist", nullptr, {"--folder", "{folder}not-there"}, 4, kErr,
         {"vxupdate-console: --folder '{folder}not-there': no such folder", kUsage}},
        {"a file given as the folder", kOneServer.c_str(), {"--folder", "{folder}server.ini"}, 4, kErr,
         {"vxupdate-console: --folder '{folder}server.ini': not a folder"}},
        {"a folder without server.ini", nullptr, {"--folder", "{folder}"}, 1, kOut, {"Can not find server info"}},
        {"an empty server list", kNoServer.c_str(), {"--folder", "{folder}"}, 1, kOut, {"Can not find server info"}},
        // No server.ini: no server information, whatever row the command line names.
        {"--server 0 without server.ini", nullptr, {"--folder", "{folder}", "--server", "0"}, 1, kOut,
         {"Can not find server info"}},
        {"--server 7 without server.ini", nullptr, {"--folder", "{folder}", "--server", "7"}, 1, kOut,
         {"Can not find server info"}},
        {"--help", kOneServer.c_str(), {"--folder", "{folder}", "--help"}, 0, kOut,
         {kUsage, "  --folder DIR  the installation folder (default: the folder of this program)",
          "  --server N    row of the server in the first zone of server.ini, from 0",
          "  --lock FILE   the single-instance lock file (default: the updater's own)",
          "  --self-copy   first restart from a \".tmp\" copy of this program, as the updater does;",
          "                this process waits for the copy and ends with its status",
          "  --help        this list"}},
        {"--server abc", nullptr, {"--folder", "{folder}", "--server", "abc"}, 4, kErr,
         {"vxupdate-console: --server 'abc' is not a row number (0, 1, ...)", kUsage}},
        {"--server without its value", nullptr, {"--folder", "{folder}", "--server"}, 4, kErr,
         {"vxupdate-console: --server needs a value", kUsage}},
        {"--folder without its value", nullptr, {"--folder"}, 4, kErr, {"vxupdate-console: --folder needs a value"}},
        {"a negative row", kOneServer.c_str(), {"--folder", "{folder}", "--server", "-1"}, 4, kErr,
         {"vxupdate-console: --server '-1' is not a row number (0, 1, ...)"}},
        {"a row beyond the list", kOneServer.c_str(), {"--folder", "{folder}", "--server", "99"}, 4, kErr,
         {"vxupdate-console: --server 99: the first zone of {folder}server.ini has servers 0 to 0 only", kUsage}},
        {"a row of an empty list", kNoServer.c_str(), {"--folder", "{folder}", "--server", "0"}, 4, kErr,
         {"vxupdate-console: --server 0: the first zone of {folder}server.ini has no server"}},
        {"an unknown option", nullptr, {"--folder", "{folder}", "--frobnicate"}, 4, kErr,
         {"vxupdate-console: unknown option '--frobnicate'", kUsage}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.serverIni) WriteFile(folder.Path() + "server.ini", c.serverIni);
        std::vector<std::string> arguments = {"--lock", folder.Path() + "updater.lock"};
        for (const std::string& a : c.arguments)
            arguments.push_back(Filled(a, folder.Path()));
        ConsoleRun run = RunConsole(folder.Path(), arguments);
        EXPECT_EQ(run.status, c.status) << "out:\n" << run.out << "err:\n" << run.err;
        const std::string& said = c.onError ? run.err : run.out;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(HasLine(said, Filled(line, folder.Path()))) << line << "\nsaid:\n" << said;
        EXPECT_EQ(c.onError ? run.out : run.err, "");
        EXPECT_FALSE(platform::FileExists(folder.Path() + "not-there")) << "nothing made of a missing folder";
    }
}

// The same program ends with 0 when it brought the installation up to date, on the fixture of the
// whole updates: nginx serving two versions.
TEST(ConsoleStatus, AFinishedUpdateEndsWithZero) {
    PatchTree tree;
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");

    ConsoleRun run = RunConsole(
        inst.Path(), {"--folder", inst.Path(), "--server", "0", "--lock", inst.Path() + "updater.lock"});
    EXPECT_EQ(run.status, 0) << "out:\n" << run.out << "err:\n" << run.err;
    EXPECT_TRUE(HasLine(run.out, "All finish")) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(inst.Path() + "readme.txt"), "version two\n");

    // While only the patch notes come, the progress line names them, and the total has not moved;
    // the pack's own line comes with its bytes. The last version's last file unpacked completes
    // the total.
    const std::vector<std::string> lines = Lines(run.out);
    size_t notes = lines.size(), blockList = lines.size(), lastUnpack = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (notes == lines.size() && StartsWith(lines[i], "Downloading Patch Notes of 0.0.0 (100%)...  0% of total, "))
            notes = i;
        if (blockList == lines.size() && StartsWith(lines[i], "Downloading 00.00.00.01.vxs"))
            blockList = i;
        if (StartsWith(lines[i], "Unpacking 00.00.00.02 (100%)...  "))
            lastUnpack = i;
    }
    ASSERT_LT(notes, lines.size()) << run.out;
    ASSERT_LT(blockList, lines.size()) << run.out;
    EXPECT_LT(notes, blockList);
    for (size_t i = 0; i < blockList; ++i)
        EXPECT_FALSE(StartsWith(lines[i], "Downloading 00.00.00.01.vxp")) << "before any byte of the pack: " << lines[i];
    ASSERT_LT(lastUnpack, lines.size()) << run.out;
    EXPECT_TRUE(StartsWith(lines[lastUnpack], "Unpacking 00.00.00.02 (100%)...  100% of total, ")) << lines[lastUnpack];
}

// Ini files saved by an editor that puts a UTF-8 byte-order mark first read as without it:
// server.ini names its server, version.ver the installed version (only the newer version is
// fetched), UpdatetoolConfig.ini its options (the packs are removed) and the served version list
// its versions (the newer one is installed).
TEST(ConsoleStatus, IniFilesWithAByteOrderMarkReadAsWithout) {
    const std::string bom = "\xEF\xBB\xBF";
    PatchTree tree;
    WriteFile(tree.Www() + "patch/versionlist.htm", bom + ReadFile(tree.Www() + "patch/versionlist.htm"));
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    WriteFile(inst.Path() + "server.ini", bom + ReadFile(inst.Path() + "server.ini"));
    WriteFile(inst.Path() + "version.ver", bom + "[Main]\r\nMainVer=0\r\nSubVer=0\r\nMicroVer=0\r\nAttachVer=1\r\n");
    WriteFile(inst.Path() + "UpdatetoolConfig.ini", bom + "[Main]\r\nClearTempFiles=1\r\nStartClient=0\r\n");

    ConsoleRun run = RunConsole(inst.Path(), {"--folder", inst.Path(), "--lock", inst.Path() + "updater.lock"});
    EXPECT_EQ(run.status, 0) << "out:\n" << run.out << "err:\n" << run.err;
    EXPECT_TRUE(HasLine(run.out, "All finish")) << run.out;
    EXPECT_EQ(ReadFile(inst.Path() + "readme.txt"), "version two\n");
    EXPECT_EQ(run.out.find("00.00.00.01"), std::string::npos) << "the installed version was fetched again:\n" << run.out;
    EXPECT_FALSE(platform::FileExists(inst.Path() + "resource/big.bin")) << "version one was installed";
    EXPECT_FALSE(platform::FileExists(inst.Path() + "packs/00.00.00.02.vxp")) << "the pack was kept";
    EXPECT_FALSE(platform::FileExists(inst.Path() + "packs/00.00.00.02.vxs")) << "the block list was kept";
}

// Ctrl+C or SIGTERM while a block of the first pack is on its way: the console says once that the
// update was stopped, claims neither a retry nor a finished download, and ends with status 2.
TEST(ConsoleStatus, AStopMidDownloadIsSaidOnceAndNothingElse) {
    PatchTree tree;
    PatchServer server;
    ASSERT_TRUE(server.Start(tree.Www()));
    const std::string block1 = "/patch/00.00.00.01.vxp.txt 1048576";
    server.SetFaults(
        R"([{"path":"/patch/00.00.00.01.vxp.txt","start":1048576,"fault":"stall","after":300000,"seconds":60,"times":-1}])");
    for (int signal : {SIGINT, SIGTERM}) {
        const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        SCOPED_TRACE(name);
        Installation inst(server.Url(""));
        WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
        server.ClearLog();
        ChildProcess console;
        ChildOptions options;
        options.output = inst.Path() + "out.txt";
        ASSERT_TRUE(console.Start(Console(), {"--folder", inst.Path(), "--lock", inst.Path() + "updater.lock"}, options));
        bool asked = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!asked && std::chrono::steady_clock::now() < until) {
            for (const std::string& l : server.LogLines())
                asked = asked || StartsWith(l, block1);
            if (!asked)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(asked) << ReadFile(inst.Path() + "out.txt");
        ASSERT_EQ(::kill(console.Pid(), signal), 0);
        int status = 0;
        ASSERT_TRUE(console.Wait(60000, &status)) << "it did not stop";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        const std::string out = ReadFile(inst.Path() + "out.txt");
        const std::vector<std::string> lines = Lines(out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "The update was stopped by " + name + ".") << out;
        int stopLines = 0;
        for (const std::string& l : lines) {
            stopLines += StartsWith(l, "The update was stopped");
            EXPECT_EQ(l.find("retrying"), std::string::npos) << l;
            EXPECT_NE(l, "Download finish");
        }
        EXPECT_EQ(stopLines, 1) << out;
    }
}

// A local file that the updater cannot write is named with the reason, and the run ends with
// status 1 at once: the server answered, and asking it again changes nothing. Tests run as root,
// so each case puts something in the way that root cannot write through either: a file where a
// folder goes, or a folder where a file goes.
TEST(ConsoleStatus, AFileThatCannotBeWrittenIsNamedAndEndsTheRun) {
    PatchTree tree;
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    struct Blocked {
        const char* name;
        std::string path;  // in the installation
        bool folder;       // a folder stands there, else a file
        std::string line;  // the error, whole
    };
    // clang-format off
    const Blocked cases[] = {
        {"the packs folder is a file", "packs", false,
         "Error: Can not make the folder {folder}packs: a file of that name is in the way"},
        {"the version list is a folder", "packs/versionlist.htm", true,
         "Error: Can not write {folder}packs/versionlist.htm: Is a directory"},
        {"the patch notes are a folder", "PatchNotes.txt", true,
         "Error: Can not write {folder}PatchNotes.txt: Is a directory"},
        {"a block list is a folder", "packs/00.00.00.01.vxs", true,
         "Error: Can not write {folder}packs/00.00.00.01.vxs: Is a directory"},
        {"a pack is a folder", "packs/00.00.00.01.vxp", true,
         "Error: Can not write {folder}packs/00.00.00.01.vxp: Is a directory"},
        {"a folder of the installation is a file", "resource", false,
         "Error: Can not write {folder}resource/big.bin: Not a directory"},
        {"version.ver is a folder", "version.ver", true,
         "Error: Can not write {folder}version.ver: Is a directory"},
    };
    // clang-format on
    for (const Blocked& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst(nginx.Url(""));
        WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
        std::error_code ec;
        std::filesystem::remove_all(inst.Path() + c.path, ec);
        if (c.folder)
            platform::MakeDirectories(inst.Path() + c.path);
        else
            WriteFile(inst.Path() + c.path, "in the way");
        ConsoleRun run = RunConsole(inst.Path(), {"--folder", inst.Path(), "--lock", inst.Path() + "updater.lock"});
        EXPECT_EQ(run.status, 1) << "out:\n" << run.out;
        EXPECT_TRUE(HasLine(run.out, Filled(c.line, inst.Path()))) << run.out;
        EXPECT_EQ(run.out.find("retrying"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// An installation folder the updater may not write: the folder it cannot make is named with the
// system's reason, and the run ends with status 1 instead of asking the server again. Root writes
// anywhere, so as root the console runs as "nobody" (its copy and its lock in a folder that user
// can reach).
TEST(ConsoleStatus, AFolderTheUpdaterMayNotWriteIsNamedWithItsReason) {
    std::vector<std::string> before;
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "no setpriv to run the console as another user";
        before = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    PatchTree tree;
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
    Installation inst(nginx.Url(""));
    WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
    std::error_code ec;
    std::filesystem::remove_all(inst.Path() + "packs", ec);
    TempFolder tool;
    const std::string program = tool.Path() + "vxupdate-console";
    std::filesystem::copy_file(Console(), program, ec);
    ASSERT_FALSE(ec) << ec.message();
    namespace fs = std::filesystem;
    fs::permissions(tool.Path(), fs::perms::all);
    fs::permissions(inst.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    if (before.empty())
        fs::permissions(inst.Path(), fs::perms::owner_write, fs::perm_options::remove);
    ConsoleRun run = RunConsole(tool.Path(), {"--folder", inst.Path(), "--lock", tool.Path() + "updater.lock"},
                                before, program);
    fs::permissions(inst.Path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.status, 1) << "out:\n" << run.out << "\nerr:\n" << run.err;
    EXPECT_TRUE(HasLine(run.out, Filled("Error: Can not make the folder {folder}packs: Permission denied", inst.Path())))
        << run.out;
    EXPECT_EQ(run.out.find("retrying"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

// A version whose files the server does not have: nginx answers 404, and each retry says what it
// answered for the address asked ("404 Not Found for http://.../00.00.00.02.vxp.txt"); the line
// that starts the version names that address too. The console keeps asking until it is stopped.
TEST(ConsoleStatus, AServerThatAnswersAnErrorIsNamedWithTheAddressAsked) {
    struct Missing {
        const char* file;  // under the server's patch folder
        const char* asked; // the address the retry names, under the server
    };
    const Missing cases[] = {
        {"00.00.00.02.vxs.txt", "/patch/00.00.00.02.vxs.txt"},
        {"00.00.00.02.vxp.txt", "/patch/00.00.00.02.vxp.txt"},
    };
    for (const Missing& c : cases) {
        SCOPED_TRACE(c.file);
        PatchTree tree;
        ASSERT_EQ(std::remove((tree.Www() + "patch/" + c.file).c_str()), 0);
        Nginx nginx;
        ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
        Installation inst(nginx.Url(""));
        WriteFile(inst.Path() + "UpdatetoolConfig.ini", "[Main]\r\nStartClient=0\r\n");
        const std::string said = "404 Not Found for " + nginx.Url(c.asked) + ", retrying...";
        ChildProcess console;
        ChildOptions options;
        options.output = inst.Path() + "out.txt";
        ASSERT_TRUE(console.Start(Console(), {"--folder", inst.Path(), "--lock", inst.Path() + "updater.lock"}, options));
        // Real time: another process asks; two answers mean it asked again after the first.
        auto count = [&](const std::string& start) {
            int n = 0;
            for (const std::string& l : Lines(ReadFile(inst.Path() + "out.txt")))
                n += StartsWith(l, start);
            return n;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (count(said) < 2 && count("Connection failed") < 2 && console.Running() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool retried = count(said) >= 2;
        ::kill(console.Pid(), SIGTERM);
        int status = 0;
        ASSERT_TRUE(console.Wait(60000, &status)) << "it did not stop";
        const std::string out = ReadFile(inst.Path() + "out.txt");
        EXPECT_TRUE(retried) << out;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
        EXPECT_TRUE(HasLine(out, "Fetching " + nginx.Url("/patch/00.00.00.02.vxp.txt"))) << out;
        EXPECT_EQ(out.find("Connection failed"), std::string::npos) << out;
    }
}

// What the console shows of a local path is written with "/", as the file is on disk, and a
// failure names the path and the reason: a file of a folder in the pack that cannot be unpacked,
// and a client that cannot be started (missing, or a folder in its place).
TEST(ConsoleStatus, PathsItShowsAreWrittenAsOnDiskWithTheReason) {
    // The one version's pack holds data\big.bin whose data area announces a chunk far larger than
    // the pack: it cannot be unpacked.
    auto badChunk = [](const std::string& www) {
        vxpack::PackBuilder b;
        ASSERT_TRUE(b.Open(www + "patch/00.00.00.01.vxp.txt"));
        VXByteWriter area;
        for (uint32_t w : {1u, 100u << 20, 100u << 20})
            area.U32(b.Scramble(w));
        const uint64_t at = b.AddRaw(std::string(area.Bytes().begin(), area.Bytes().end()));
        b.Directory(u"data");
        b.File(u"big.bin", at, 1);
        b.CloseDirectory();
        ASSERT_TRUE(b.Finish());
        uint32_t crc = 0;
        std::string error;
        ASSERT_TRUE(vxpack::WriteBlockList(www + "patch/00.00.00.01.vxp.txt", www + "patch/00.00.00.01.vxs.txt", &crc,
                                           &error))
            << error;
        char list[256];
        std::snprintf(list, sizeof list,
                      "[Main]\r\nLastVer=1\r\n1=0.0.0.1\r\ncrc_1=%08X\r\nZipSize_1=%lld\r\nUnzipSize_1=1\r\n"
                      "[ToolVersion]\r\nMainVer=0\r\nSubVer=0\r\n",
                      crc, static_cast<long long>(platform::FileSize(www + "patch/00.00.00.01.vxp.txt")));
        WriteFile(www + "patch/versionlist.htm", list);
    };
    struct Case {
        const char* name;
        std::map<std::string, std::string> files; // of the one version served
        bool corruptPack;
        std::string line; // the error, whole
    };
    // clang-format off
    const Case cases[] = {
        {"a file in a folder of the pack", {{"readme.txt", "x"}}, true,
         "Error: Can not unpack 00.00.00.01: bad chunk length {folder}data/big.bin"},
        {"no client in the installation", {{"readme.txt", "x"}}, false,
         "Error: the client could not be started: {folder}VEXClient: No such file or directory"},
        {"a folder in the client's place", {{"VEXClient/readme.txt", "x"}}, false,
         "Error: the client could not be started: {folder}VEXClient: Permission denied"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Version v{"0.0.0.1", "00.00.00.01", c.files, {}};
        PatchTree tree({v});
        if (c.corruptPack)
            badChunk(tree.Www());
        Nginx nginx;
        ASSERT_TRUE(nginx.Start(tree.Www())) << nginx.Error();
        Installation inst(nginx.Url(""));
        ConsoleRun run = RunConsole(inst.Path(), {"--folder", inst.Path(), "--lock", inst.Path() + "updater.lock"});
        EXPECT_EQ(run.status, 1) << "out:\n" << run.out;
        EXPECT_TRUE(HasLine(run.out, Filled(c.line, inst.Path()))) << run.out;
        EXPECT_EQ(run.out.find('\\'), std::string::npos) << run.out;
    }
}
