// A patch server's folder with two client versions and an updater pack (packs made by the pack
// writer), and a fresh installation folder that knows that server: the fixture of the whole
// updates by the console front end and by the window.
#pragma once

#include "PatchServer.h"
#include "tools/vxpack/PackWriter.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vxtest {

constexpr uint32_t kMiB = 1048576;
// The programs the updater starts, played by stubs: each writes "started <process id> <working
// folder>" to a file beside it and then stays a minute (unless ended), so a test sees whether the
// program outlives the updater that started it.
inline const std::string kClientStub =
    "#!/bin/sh\necho \"started $$ $(pwd -P)\" >> \"$(dirname \"$0\")/client-started\"\nexec sleep 60\n";
inline const std::string kUpdaterStub =
    "#!/bin/sh\necho \"started $$ $(pwd -P)\" >> \"$(dirname \"$0\")/updater-started\"\nexec sleep 60\n";

struct StartedStub {
    int pid = 0;
    std::string folder;
};

// The stubs a file names, one a whole line.
inline std::vector<StartedStub> StartedStubs(const std::string& file) {
    std::vector<StartedStub> stubs;
    std::istringstream in(vxtest::ReadFile(file));
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof())
            break; // a line still being written
        StartedStub s;
        std::istringstream words(line);
        std::string word;
        if (words >> word >> s.pid && word == "started" && words >> s.folder)
            stubs.push_back(s);
    }
    return stubs;
}

// Waits up to a minute of real time (another process decides) for count stubs in a file.
inline std::vector<StartedStub> WaitForStubs(const std::string& file, size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::vector<StartedStub> stubs = StartedStubs(file);
    while (stubs.size() < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stubs = StartedStubs(file);
    }
    return stubs;
}

inline std::string RealFolder(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

// Ends, on every way out of a test, the stubs that a file names. A process number is ended only
// while it still works in the stub's folder or runs its file, so a number that an unrelated
// process took after a stub ended is left alone. Declare it after the folder it watches.
class StubReaper {
public:
    StubReaper(std::string file, std::string folder) : file_(std::move(file)), folder_(RealFolder(folder)) {}
    ~StubReaper() {
        for (const StartedStub& s : StartedStubs(file_))
            if (Ours(s.pid) && ::kill(s.pid, SIGKILL) == 0)
                ::waitpid(s.pid, nullptr, 0); // reaped here when this process started it
    }
    StubReaper(const StubReaper&) = delete;
    StubReaper& operator=(const StubReaper&) = delete;

private:
    bool Ours(int pid) const {
        const std::string proc = "/proc/" + std::to_string(pid);
        char cwd[PATH_MAX];
        ssize_t n = ::readlink((proc + "/cwd").c_str(), cwd, sizeof cwd - 1);
        if (n > 0 && std::string(cwd, size_t(n)) == folder_)
            return true;
        std::string command = vxtest::ReadFile(proc + "/cmdline");
        return command.find(folder_) != std::string::npos;
    }
    std::string file_, folder_;
};

// A started program runs on its own: alive after the updater ended, the leader of a session
// of its own, working in the installation folder.
inline void ExpectOnItsOwn(const StartedStub& stub, const std::string& installation) {
    EXPECT_EQ(::kill(stub.pid, 0), 0) << "the started program did not outlive the updater";
    EXPECT_EQ(::getsid(stub.pid), stub.pid) << "not in a session of its own";
    EXPECT_EQ(stub.folder, RealFolder(installation));
}

inline std::string Console() { return std::string(VX_BINARY_DIR) + "/tools/vxupdate-console/vxupdate-console"; }

inline void WriteTree(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        std::string path = folder + name;
        platform::MakeDirectories(platform::FolderOf(path));
        vxtest::WriteFile(path, bytes);
    }
}

struct Version {
    std::string text, base;
    std::map<std::string, std::string> files;
    vxpack::Summary summary;
};

// The patch server's folder: packs and block lists under patch/ (with ".txt" added), the
// version list, and the patch notes.
class PatchTree {
public:
    explicit PatchTree(int toolSubVer = 0) {
        Version v1{"0.0.0.1", "00.00.00.01", {}, {}};
        v1.files = {{"VEXClient.exe", kClientStub},
                    {"readme.txt", "version one\n"},
                    {"resource/ui/00001.s02", "page one"},
                    {"resource/big.bin", vxtest::PatternBytes(2 * kMiB + kMiB / 2, 3)}};
        Version v2{"0.0.0.2", "00.00.00.02", {}, {}};
        v2.files = {{"readme.txt", "version two\n"}, {"resource/new.txt", "new in two"}};
        versions = {v1, v2};
        Serve(toolSubVer);
    }
    // A server of these versions only (text, base name and files filled in), in their order.
    explicit PatchTree(std::vector<Version> only) {
        versions = std::move(only);
        Serve(0);
    }
    std::string Www() const { return root.Path() + "www/"; }
    // Every file of the installation after version count versions.
    std::map<std::string, std::string> Installed(size_t count) const {
        std::map<std::string, std::string> all;
        for (size_t i = 0; i < count; ++i)
            for (const auto& [name, bytes] : versions[i].files)
                all[name == "VEXClient.exe" ? "VEXClient" : name] = bytes;
        return all;
    }

    vxtest::TempFolder root;
    std::vector<Version> versions;
    Version tool;

private:
    void Serve(int toolSubVer) {
        tool.files = {{"VEXUpdater.exe", kUpdaterStub}};
        std::string www = root.Path() + "www/";
        platform::MakeDirectories(www + "patch");
        WriteTree(www, {{"PatchNotes/0.0.0.txt", "Notes of 0.0.0: new readme.\n"}});
        for (Version& v : versions)
            Build(v.files, www + "patch/" + v.base, &v.summary);
        Build(tool.files, www + "patch/updatertool", &tool.summary);

        std::string list = "[Main]\r\nLastVer=" + std::to_string(versions.size()) + "\r\n";
        for (size_t i = 0; i < versions.size(); ++i) {
            std::string n = std::to_string(i + 1);
            char crc[16];
            snprintf(crc, sizeof crc, "%08X", versions[i].summary.blockListCrc);
            list += n + "=" + versions[i].text + "\r\ncrc_" + n + "=" + crc + "\r\nZipSize_" + n + "=" +
                    std::to_string(versions[i].summary.packSize) + "\r\nUnzipSize_" + n + "=" +
                    std::to_string(versions[i].summary.plainSize) + "\r\n";
        }
        char crc[16];
        snprintf(crc, sizeof crc, "%08X", tool.summary.blockListCrc);
        list += "[ToolVersion]\r\nMainVer=0\r\nSubVer=" + std::to_string(toolSubVer) + "\r\nCRC=" + crc + "\r\n";
        vxtest::WriteFile(www + "patch/versionlist.htm", list);
    }
    void Build(const std::map<std::string, std::string>& files, const std::string& outBase, vxpack::Summary* s) {
        vxtest::TempFolder src;
        WriteTree(src.Path(), files);
        std::string error;
        ASSERT_TRUE(vxpack::BuildPack(src.Path(), outBase, vxpack::Options{}, s, &error)) << error;
        std::rename((outBase + ".vxp").c_str(), (outBase + ".vxp.txt").c_str());
        std::rename((outBase + ".vxs").c_str(), (outBase + ".vxs.txt").c_str());
    }
};

// A fresh installation folder that knows one patch server.
struct Installation {
    vxtest::TempFolder folder;
    explicit Installation(const std::string& serverUrl) {
        vxtest::WriteFile(folder.Path() + "server.ini", "[Main]\r\nZoneCount=1\r\n[Zone1]\r\nName=Local\r\nserverCount=1\r\n"
                                                        "serverName1=Local\r\nserverAddr1=" + serverUrl + "/patch\r\n"
                                                        "patchnotes1=" + serverUrl + "\r\n");
        platform::MakeDirectories(folder.Path() + "packs");
    }
    std::string Path() const { return folder.Path(); }
};

} // namespace vxtest
