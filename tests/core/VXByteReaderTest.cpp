/*
 * Checks that the reader takes fields from a byte block in order, and that it stops for good at
 * the first request the block cannot meet. The writer is tested through the reader: what it
 * appends, including a value patched in afterwards, has to come back field by field.
 */
#include "core/VXByteReader.h"

#include <gtest/gtest.h>

TEST(VXByteReader, ReadsLittleEndianFieldsInOrder) {
    const uint8_t data[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0};
    VXByteReader r(data, sizeof data);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.I32(), -1);
    std::u16string s;
    EXPECT_TRUE(r.Chars(2, s));
    EXPECT_EQ(s, u"ab");
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

TEST(VXByteReader, ShortReadsFailAndStayFailed) {
    const uint8_t data[] = {1, 2, 3};
    struct Case {
        const char* what;
        // Each step returns false when the reader refuses the request as expected.
        bool (*step)(VXByteReader&);
    } cases[] = {
        {"u32 past the end", [](VXByteReader& r) { return r.U32() != 0 || r.Ok(); }},
        {"skip past the end", [](VXByteReader& r) { return r.Skip(4); }},
        {"huge char count", [](VXByteReader& r) { std::u16string s; return r.Chars(SIZE_MAX / 2, s); }},
        {"huge u32 array", [](VXByteReader& r) { std::vector<uint32_t> v; return r.U32Array(v, SIZE_MAX / 4); }},
        {"block past the end", [](VXByteReader& r) { std::vector<uint8_t> b; return r.Block(b, 4); }},
        {"seek past the end", [](VXByteReader& r) { return r.Seek(4); }},
    };
    // A new reader per case is needed because a failure is permanent and would hide the result of
    // the next step.
    for (const Case& c : cases) {
        VXByteReader r(data, sizeof data);
        EXPECT_FALSE(c.step(r)) << c.what;
        EXPECT_FALSE(r.Ok()) << c.what;
        // Sticky: even a one-byte read now fails and yields zero.
        EXPECT_EQ(r.U8(), 0) << c.what;
        EXPECT_EQ(r.Left(), 0u) << c.what;
        EXPECT_EQ(r.Current(), nullptr) << c.what;
    }
}

TEST(VXByteReader, WriterRoundTrips) {
    VXByteWriter w;
    w.U8(7);
    w.I16(-2);
    w.U32(0xDEADBEEF);
    w.I64(-5);
    w.F32(1.5f);
    w.Chars(u"xy");
    // Offset 3 is where the U32 starts, after one byte of U8 and two of I16, so 0xDEADBEEF is
    // replaced and its neighbours stay.
    w.PatchU32(3, 0xCAFEBABE);
    VXByteReader r(w.Bytes());
    EXPECT_EQ(r.U8(), 7);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U32(), 0xCAFEBABEu);
    EXPECT_EQ(r.I64(), -5);
    EXPECT_EQ(r.F32(), 1.5f);
    std::u16string s;
    EXPECT_TRUE(r.Chars(2, s));
    EXPECT_EQ(s, u"xy");
    EXPECT_TRUE(r.Ok() && r.AtEnd());
}
