// Shared by the file-format tests of core: a scratch folder per test, removed afterwards, and
// the committed fixtures under tests/data/core.
#pragma once

#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx-core-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern has to be a writable array; dir_ takes
        // the finished name only after the call succeeds.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    std::string Host(const std::string& name) const { return dir_ + "/" + name; }
    std::u16string Path(const std::string& name) const { return platform::FromUtf8(Host(name)); }
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // Put returns.
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(Host(name), std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::string Get(const std::string& name) const {
        std::ifstream in(Host(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

inline std::string Fixture(const char* name) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/tests/data/core/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
