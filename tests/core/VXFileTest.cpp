/*
 * Exercises one file class over two backings, a caller's memory block and a file on disk, whose
 * results differ. Memory reads and writes move the full count or nothing, and a memory seek
 * returns the resulting position. Disk reads deliver what is left, and a disk seek returns 0 for
 * success. A file that is not open answers reads, writes and Tell with 0.
 */
#include "core/VXFile.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

TEST(VXFile, MemoryReadsAreAllOrNothing) {
    uint8_t block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    VXFile f;
    ASSERT_EQ(f.OpenMemory(block, sizeof block, VXFILE_BINARY), 1);
    uint8_t out[16] = {};
    EXPECT_EQ(f.Read(out, 4), 4u);
    EXPECT_EQ(f.Read(out, 4), 4u);
    EXPECT_EQ(f.Read(out, 4), 0u); // two bytes left: no partial read
    EXPECT_EQ(f.Tell(), 8u);
    EXPECT_EQ(f.Read(out, 2), 2u);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[1], 9);
}

TEST(VXFile, MemorySeeksNeverLeaveTheBlock) {
    uint8_t block[10] = {};
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. A target
    // outside 0 to 10 is refused and the old position returned: 4 - 5 is -1, so it stays at 4,
    // while 10 - 3 gives 7. Position 10 itself is allowed, and an unknown origin such as 7 moves
    // nothing.
    struct Case {
        int32_t start, offset;
        int origin;
        int32_t expected;
    } cases[] = {
        {0, 5, 1, 5},           {3, 5, 1, 8},           {0, 10, 0, 10},          {0, 11, 0, 0},
        {4, -5, 1, 4},          {4, -4, 1, 0},          {2, 0, 2, 10},           {2, -3, 2, 7},
        {2, 1, 2, 2},           {2, INT32_MIN, 1, 2},   {2, INT32_MAX, 1, 2},    {2, 0, 7, 2},
    };
    for (const auto& c : cases) {
        VXFile f;
        f.OpenMemory(block, sizeof block, 0);
        f.Seek(c.start, 0);
        EXPECT_EQ(f.Seek(c.offset, c.origin), c.expected) << c.start << " " << c.offset << " " << c.origin;
        EXPECT_EQ(f.Tell(), uint32_t(c.expected));
    }
    VXFile f;
    f.OpenMemory(block, sizeof block, 0);
    f.SeekToEnd();
    EXPECT_EQ(f.Tell(), 10u);
}

TEST(VXFile, MemoryLengthsThatWrapAreRefused) {
    uint8_t block[16] = {};
    uint8_t out[16];
    VXFile f;
    f.OpenMemory(block, sizeof block, 0);
    f.Seek(8, 0);
    EXPECT_EQ(f.Read(out, std::numeric_limits<uint32_t>::max() - 4), 0u); // 8 + n wraps in 32 bits
    EXPECT_EQ(f.Write(out, std::numeric_limits<uint32_t>::max()), 0u);
    EXPECT_EQ(f.Tell(), 8u);
    // From position 8 this fills the 16-byte block exactly, so the next single byte is refused.
    EXPECT_EQ(f.Write(out, 8), 8u);
    EXPECT_EQ(f.Write(out, 1), 0u);
    EXPECT_EQ(f.Read(nullptr, 0), 0u);
}

TEST(VXFile, NeverOpenedOrFailedOpenReportsNotOpen) {
    VXFile never;
    char buffer[4];
    EXPECT_EQ(never.Tell(), 0u);
    EXPECT_EQ(never.Read(buffer, 4), 0u);
    EXPECT_EQ(never.Write(buffer, 4), 0u);
    VXFile failed;
    EXPECT_EQ(failed.Open(u"/nonexistent/folder/file.bin", VXFILE_BINARY), 0);
    EXPECT_FALSE(failed.IsOpen());
    EXPECT_EQ(failed.Tell(), 0u);
    EXPECT_EQ(failed.Read(buffer, 4), 0u);
    // Zero would mean success here, so a stream that is not open has to give something else.
    EXPECT_NE(failed.Seek(0, 2), 0);
    failed.Flush();
    failed.Close();
}

TEST(VXFile, StreamModesForFlags) {
    // 0x2000 wins over 0x1000: 0x3001 has both and gives a+b, while 0x9001 has only the latter and
    // gives wb.
    struct Case {
        uint32_t flags;
        const char* mode;
    } cases[] = {{0x8000, "rb"},   {0x0002 | 0x1000, "w+b"}, {0x2000, "a+b"}, {0x0002, "r+b"},
                 {0x9001, "wb"},   {0xB001, "a+b"},          {0x3001, "a+b"}, {0x0001, "wb"}};
    for (const auto& c : cases)
        EXPECT_STREQ(VXFile::StreamMode(c.flags), c.mode) << std::hex << c.flags;
}

TEST(VXFile, DiskWriteSizeAndReadBack) {
    char pattern[] = "/tmp/vx-file-XXXXXX";
    std::string dir = ::mkdtemp(pattern);
    std::u16string path = platform::FromUtf8(dir) + u"\\Data.BIN";
    {
        // The inner scope destroys the writer before the file is opened again, so the read below
        // sees all ten bytes.
        VXFile f;
        ASSERT_EQ(f.Open(path.c_str(), 0x9001), 1);
        EXPECT_EQ(f.Write("0123456789", 10), 10u);
    }
    VXFile f;
    // The name differs in case from the one written, and both use a backslash, so opening has to
    // map the separator and find Data.BIN regardless of case.
    ASSERT_EQ(f.Open((platform::FromUtf8(dir) + u"\\data.bin").c_str(), VXFILE_BINARY), 1);
    EXPECT_EQ(f.Seek(0, 2), 0);
    EXPECT_EQ(f.Tell(), 10u);
    f.SeekToBegin();
    char buffer[16] = {};
    EXPECT_EQ(f.Read(buffer, 16), 10u); // disk reads deliver what is there
    EXPECT_STREQ(buffer, "0123456789");
    f.Close();
    std::system(("rm -rf '" + dir + "'").c_str());
}
