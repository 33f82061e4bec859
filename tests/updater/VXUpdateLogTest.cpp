/*
 * Exercises the updater's log, folder creation and file checksum against real files in a temporary
 * folder. The log tests point the log at that folder through a scope object and read debug.txt
 * back as bytes. The checksum test compares results with a fixed check value and with a second,
 * bitwise calculation.
 */
#include "updater/VXUpdateLog.h"

#include "UpdaterTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Declare it after the TempDir: destruction runs in reverse, so the log folder is reset before the
// directory object goes.
class LogFolder {
public:
    explicit LogFolder(const vxtest::TempDir& dir) {
        std::u16string folder = dir.Wide();
        SetUpdaterLogFolder(folder.c_str());
    }
    ~LogFolder() { SetUpdaterLogFolder(nullptr); }
};

} // namespace

TEST(UpdaterLog, AppendsOneLinePerCall) {
    vxtest::TempDir dir;
    LogFolder folder(dir);
    vxtest::WriteAll(dir.File("debug.txt"), "old\n");
    UpdaterLog(u"1, http://host/x");
    UpdaterLog(u"update list is wrong, missing crc32 value");
    EXPECT_EQ(vxtest::ReadAll(dir.File("debug.txt")),
              "old\n1, http://host/x\nupdate list is wrong, missing crc32 value\n");
}

TEST(UpdaterLog, LongLinesAreCutAtACharacterBoundary) {
    vxtest::TempDir dir;
    LogFolder folder(dir);
    std::u16string text(255, u'\u00e9'); // two bytes each in UTF-8
    UpdaterLog(text.c_str());
    std::string written = vxtest::ReadAll(dir.File("debug.txt"));
    // 128 whole characters of two bytes make 256, plus the newline; the other 127 characters are
    // dropped.
    EXPECT_EQ(written.size(), 257u);
    EXPECT_EQ(written.back(), '\n');
}

TEST(MakeDirectories, CreatesEveryFolderOfThePath) {
    vxtest::TempDir dir;
    std::u16string path = dir.Wide("a\\b\\c");
    MakeDirectories(path.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("a/b/c")));
    MakeDirectories(path.c_str()); // existing: nothing changes
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("a/b/c")));
    ::chdir(dir.path.c_str());
    // A name without a separator creates nothing. The working directory is the temporary folder,
    // so a wrongly made one would show up there.
    MakeDirectories(u"plain");
    EXPECT_FALSE(std::filesystem::exists(dir.File("plain")));
    ::chdir("/");
}

TEST(FileCrc32, PublishedCheckValueAndBlockEdges) {
    vxtest::TempDir dir;
    vxtest::WriteAll(dir.File("check"), "123456789");
    std::u16string check = dir.Wide("check");
    EXPECT_EQ(FileCrc32(check.c_str()), 0xCBF43926u);
    vxtest::WriteAll(dir.File("empty"), "");
    std::u16string empty = dir.Wide("empty");
    // Empty, missing and null all give 0, so the result alone cannot tell them apart.
    EXPECT_EQ(FileCrc32(empty.c_str()), 0u);
    std::u16string missing = dir.Wide("missing");
    EXPECT_EQ(FileCrc32(missing.c_str()), 0u);
    EXPECT_EQ(FileCrc32(nullptr), 0u);
    // Sizes around the 1 MiB block: compare with the CRC of the same bytes in pieces of 7.
    for (size_t size : {size_t(1) << 20, (size_t(1) << 20) + 1, (size_t(3) << 20) - 1}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 131) ^ (i >> 11));
        vxtest::WriteAll(dir.File("big"), bytes);
        // Reflected CRC-32 computed bit by bit, independent of the table zlib uses.
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            crc ^= b;
            // The mask is all ones when the low bit is set and zero otherwise, so the polynomial
            // is applied only for a set bit.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        std::u16string big = dir.Wide("big");
        EXPECT_EQ(FileCrc32(big.c_str()), ~crc) << size;
    }
}
