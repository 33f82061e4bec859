// A patch server's folder with two client versions and an updater pack (packs made by the pack
// writer), and a fresh installation folder that knows that server: the fixture of the whole
// updates by the console front end and by the window.
#pragma once

#include "PatchServer.h"
#include "tools/vxpack/PackWriter.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vxtest {

constexpr uint32_t kMiB = 1048576;
inline const std::string kClientStub = "#!/bin/sh\necho started >> \"$(dirname \"$0\")/client-started\"\n";
inline const std::string kUpdaterStub = "#!/bin/sh\necho started >> \"$(dirname \"$0\")/updater-started\"\n";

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
        tool.files = {{"VEXUpdater.exe", kUpdaterStub}};
        std::string www = root.Path() + "www/";
        platform::MakeDirectories(www + "patch");
        WriteTree(www, {{"PatchNotes/0.0.0.txt", "Notes of 0.0.0: new readme.\n"}});
        for (Version& v : versions)
            Build(v.files, www + "patch/" + v.base, &v.summary);
        Build(tool.files, www + "patch/updatertool", &tool.summary);

        std::string list = "[Main]\r\nLastVer=2\r\n";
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
