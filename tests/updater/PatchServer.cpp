/*
 * Fixtures for the updater tests: scratch folders, whole-file reads and writes, repeatable bytes,
 * and control of a Python patch server in a child process. Start and the server meet only through
 * files in the work folder: the port comes back in one, fault rules go out in another, and
 * requests are read from a log. Url is meaningful only after Start has returned true.
 */
#include "PatchServer.h"

#include "platform/Utf.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vxtest {

TempFolder::TempFolder() {
    char pattern[] = "/tmp/vxupd.XXXXXX";
    const char* d = ::mkdtemp(pattern);
    path_ = d ? std::string(d) + "/" : std::string("/tmp/");
}

TempFolder::~TempFolder() {
    // When mkdtemp fails the path is plain "/tmp/", which the prefix test keeps away from rm -rf.
    if (path_.size() > 5 && path_.rfind("/tmp/vxupd.", 0) == 0) {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
}

// A file that cannot be opened reads as empty; Start's polling and LogLines rely on that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string PatternBytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    // A xorshift state of zero would stay zero for good; the + 1 makes seed 0 begin at 1.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::u16string Wide(const std::string& text) { return platform::FromUtf8(text); }

bool PatchServer::Start(const std::string& root) {
    Stop();
    // A port file left by an earlier Start would end the wait below at once with the old port.
    std::string portFile = work_.Path() + "port";
    ::unlink(portFile.c_str());
    WriteFile(work_.Path() + "faults.json", "[]");
    if (!server_.Start("/usr/bin/env",
                       {"python3", std::string(VX_SOURCE_DIR) + "/tests/servers/patch_server.py", "--root", root,
                        "--port-file", portFile, "--faults", work_.Path() + "faults.json", "--log",
                        work_.Path() + "log"}))
        return false;
    for (int i = 0; i < 3000; ++i) { // up to 30 s on a loaded machine
        std::string text = ReadFile(portFile);
        if (!text.empty()) {
            port_ = std::atoi(text.c_str());
            return port_ > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void PatchServer::Stop() { server_.Stop(); }

std::string PatchServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void PatchServer::SetFaults(const std::string& json) {
    std::string tmp = work_.Path() + "faults.part";
    WriteFile(tmp, json);
    // The rename swaps in the whole list, so a reader never meets a half-written faults.json.
    std::rename(tmp.c_str(), (work_.Path() + "faults.json").c_str());
}

std::vector<std::string> PatchServer::LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(work_.Path() + "log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void PatchServer::ClearLog() { ::unlink((work_.Path() + "log").c_str()); }

} // namespace vxtest
