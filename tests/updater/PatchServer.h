// Test helpers: a temporary folder, and the fault-injecting patch server of tests/servers/ run as
// a child process on 127.0.0.1.
#pragma once

#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxtest {

// A fresh folder under /tmp, removed with its contents when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The folder with a trailing '/'.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Deterministic bytes for fixtures.
std::string PatternBytes(size_t n, uint32_t seed);
// UTF-16 text of an ASCII or UTF-8 string.
std::u16string Wide(const std::string& text);

class PatchServer {
public:
    PatchServer() = default;
    ~PatchServer() { Stop(); }
    PatchServer(const PatchServer&) = delete;
    PatchServer& operator=(const PatchServer&) = delete;

    // Serves root; false when the server did not come up within a few seconds.
    bool Start(const std::string& root);
    void Stop();
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;
    // JSON list of fault rules (see patch_server.py).
    void SetFaults(const std::string& json);
    std::vector<std::string> LogLines() const;
    void ClearLog();

private:
    TempFolder work_;
    ChildProcess server_;
    int port_ = 0;
};

} // namespace vxtest
