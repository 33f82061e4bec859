// Shared pieces of the resource tests: a registry installed per test on a frozen clock, and
// a byte writer for hand-made resource files (written from the file layout, not with the
// project's own writers).
#pragma once

#include "platform/Clock.h"
#include "resources/VXResourceObjectManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(registry.Init(), VX_OK);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
    }
    void TearDown() override { scope.reset(); }

    platform::FakeClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
};

struct Bytes {
    std::vector<uint8_t> data;

    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    // Type code, then the image: size, id, word, parent, first child, next sibling, payload
    // words (padded with zeros to size - 32 bytes).
    Bytes& Record(uint32_t code, uint32_t size, uint32_t id, uint32_t parent, uint32_t child, uint32_t sibling,
                  std::initializer_list<uint32_t> payload = {}, uint32_t word = 0) {
        U32(code).U32(size).U32(id).U32(word).U32(parent).U32(child).U32(sibling);
        uint32_t words = size >= 32 ? (size - 32) / 4 : 0;
        uint32_t i = 0;
        for (uint32_t v : payload) {
            if (i++ < words)
                U32(v);
        }
        for (; i < words; ++i)
            U32(0);
        return *this;
    }
};

// A fresh folder under the build tree for one test's files.
inline std::string TestFolder(const std::string& name) {
    std::filesystem::path path = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "resources" / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

inline std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A fixture made at build time by tests/resources/fixtures.py.
inline std::string Fixture(const std::string& name) { return std::string(VX_RES_FIXTURES) + "/" + name; }
// Runs the resource builder on a description written to folder/name.
int RunVxres(const std::string& folder, const std::string& name, const std::string& description);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& data);
