// Temporary folders and small file helpers for the updater's tests.
#pragma once

#include "platform/Utf.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vxtest {

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/vx-updater-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
    // The folder as the updater names it: wide text with a trailing separator.
    std::u16string Wide(const std::string& name = "") const { return platform::FromUtf8(path + "/" + name); }
    std::string path;
};

inline std::string ReadAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace vxtest
