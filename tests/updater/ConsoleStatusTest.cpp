// The console front end's exit status and what it says, run as a program: a script (the demo's
// fallback among them) must be able to tell a finished update from one that never happened and
// from a command line the program did not understand.
#include "Nginx.h"
#include "PatchServer.h"
#include "PatchTree.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vxtest;

namespace {

struct ConsoleRun {
    int status = -1; // exit status, -1 when it did not end by itself in time
    std::string out, err;
};

// Runs the console with arguments to its end, standard output and error kept apart: a shell
// sends the error stream to a file of its own and then becomes the console (same process).
ConsoleRun RunConsole(const std::string& work, const std::vector<std::string>& arguments) {
    const std::string outFile = work + "stdout.txt", errFile = work + "stderr.txt";
    std::vector<std::string> shell = {"-c", "err=$1; shift; exec \"$@\" 2>\"$err\"", "sh", errFile,
                                      Console()};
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
          "  --self-copy   first restart from a \".tmp\" copy of this program, as the updater does",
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
}
