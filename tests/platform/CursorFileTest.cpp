/*
 * Builds static and animated cursor files in memory, byte by byte, and checks what ParseCursorFile
 * makes of them. The little-endian writers feed MakeCur, whose finished files MakeAni wraps as the
 * frames of a RIFF container. Good files are checked for pixels, hot spot, step order and times.
 * Several bad ones are good files patched at fixed offsets, so those offsets depend on the exact
 * layout the builders write.
 */
#include "platform/Cursor.h"
#include "platform/CursorFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as both formats want; bits above the lower 16 are dropped.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A 2x2 cursor of 24 bits: pixel colours given top-down, the top-left pixel masked out.
Bytes MakeCur(uint16_t hotX, uint16_t hotY, uint32_t topLeftColor) {
    Bytes dib;
    Put32(dib, 40);
    Put32(dib, 2);
    Put32(dib, 4); // colour rows and mask rows
    Put16(dib, 1);
    Put16(dib, 24);
    // Six zero fields bring the header to the 40 bytes it declares: 4 + 4 + 4 + 2 + 2 + 24.
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    // Bottom row first, each row padded to 4 bytes: (0,1) blue, (1,1) white.
    for (uint32_t c : {0x0000FFu, 0xFFFFFFu}) {
        dib.push_back(uint8_t(c)), dib.push_back(uint8_t(c >> 8)), dib.push_back(uint8_t(c >> 16));
    }
    dib.insert(dib.end(), 2, 0);
    for (uint32_t c : {topLeftColor, 0x00FF00u}) {
        dib.push_back(uint8_t(c)), dib.push_back(uint8_t(c >> 8)), dib.push_back(uint8_t(c >> 16));
    }
    dib.insert(dib.end(), 2, 0);
    // AND mask, bottom row first: only the top-left pixel transparent.
    Put32(dib, 0x00000000);
    // Put32 writes the 0x80 first, and the highest bit of a mask row's first byte belongs to its
    // leftmost pixel.
    Put32(dib, 0x00000080);
    Bytes cur;
    Put16(cur, 0);
    Put16(cur, 2);
    Put16(cur, 1);
    cur.push_back(2), cur.push_back(2), cur.push_back(0), cur.push_back(0);
    Put16(cur, hotX);
    Put16(cur, hotY);
    Put32(cur, uint32_t(dib.size()));
    // The image begins after the 6-byte file header and the single 16-byte directory entry: 6 + 16
    // = 22.
    Put32(cur, 22);
    cur.insert(cur.end(), dib.begin(), dib.end());
    return cur;
}

Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes b;
    PutTag(b, tag);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start on even offsets: an odd body gets a filler byte that the size above does
    // not count, so 5 bytes are stored as 6 with size 5.
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// Empty rates or seq leave their chunk out, and without seq the step count equals the frame count.
// Rates go by step and not by frame, so with a sequence there should be one for each of its
// entries.
Bytes MakeAni(const std::vector<Bytes>& frames, const std::vector<uint32_t>& rates, const std::vector<uint32_t>& seq) {
    Bytes anih;
    Put32(anih, 36);
    Put32(anih, uint32_t(frames.size()));
    Put32(anih, uint32_t(seq.empty() ? frames.size() : seq.size()));
    for (int i = 0; i < 4; ++i)
        Put32(anih, 0);
    Put32(anih, 6);                          // default rate: 100 ms
    Put32(anih, 1u | (seq.empty() ? 0 : 2)); // icon frames, sequence present
    Bytes list;
    PutTag(list, "fram");
    for (const Bytes& f : frames) {
        Bytes c = Chunk("icon", f);
        list.insert(list.end(), c.begin(), c.end());
    }
    Bytes body;
    PutTag(body, "ACON");
    for (const Bytes& c : {Chunk("anih", anih), Chunk("LIST", list)})
        body.insert(body.end(), c.begin(), c.end());
    if (!rates.empty()) {
        Bytes r;
        for (uint32_t v : rates)
            Put32(r, v);
        Bytes c = Chunk("rate", r);
        body.insert(body.end(), c.begin(), c.end());
    }
    if (!seq.empty()) {
        Bytes s;
        for (uint32_t v : seq)
            Put32(s, v);
        Bytes c = Chunk("seq ", s);
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes riff;
    PutTag(riff, "RIFF");
    Put32(riff, uint32_t(body.size()));
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

} // namespace

TEST(CursorFile, StaticCursorPixelsMaskAndHotSpot) {
    Bytes cur = MakeCur(1, 0, 0xFF0000);
    platform::CursorAnimation a;
    std::string error;
    ASSERT_TRUE(platform::ParseCursorFile(cur.data(), cur.size(), a, &error)) << error;
    ASSERT_EQ(a.frames.size(), 1u);
    const auto& f = a.frames[0];
    EXPECT_EQ(f.width, 2);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.hotX, 1);
    EXPECT_EQ(f.hotY, 0);
    EXPECT_EQ(f.argb[0] >> 24, 0u);          // masked out
    EXPECT_EQ(f.argb[1], 0xFF00FF00u);       // top-right green
    EXPECT_EQ(f.argb[2], 0xFF0000FFu);       // bottom-left blue (stored blue, green, red)
    EXPECT_EQ(f.argb[3], 0xFFFFFFFFu);
}

TEST(CursorFile, AnimatedCursorStepsAndRates) {
    // The two frames differ only in the colour of the masked-out pixel, so this test rests on step
    // numbers and times, not on pixels.
    Bytes a0 = MakeCur(0, 0, 1), a1 = MakeCur(0, 0, 2);
    platform::CursorAnimation a;
    std::string error;
    Bytes ani = MakeAni({a0, a1}, {6, 12, 3}, {1, 0, 1});
    ASSERT_TRUE(platform::ParseCursorFile(ani.data(), ani.size(), a, &error)) << error;
    EXPECT_EQ(a.frames.size(), 2u);
    EXPECT_EQ(a.sequence, (std::vector<uint32_t>{1, 0, 1}));
    // Rates are sixtieths of a second: 6 * 1000 / 60 = 100 ms, 12 gives 200 and 3 gives 50. The
    // steps thus begin at 0, 100 and 300, and a round lasts 350 ms.
    EXPECT_EQ(a.durationsMs, (std::vector<uint32_t>{100, 200, 50}));
    EXPECT_EQ(platform::CursorStepAt(a, 0), 0u);
    EXPECT_EQ(platform::CursorStepAt(a, 99), 0u);
    EXPECT_EQ(platform::CursorStepAt(a, 100), 1u);
    EXPECT_EQ(platform::CursorStepAt(a, 340), 2u);
    EXPECT_EQ(platform::CursorStepAt(a, 350), 0u); // loops
    // Without rate and sequence chunks: the header's rate, frames in order.
    ASSERT_TRUE(platform::ParseCursorFile(MakeAni({a0, a1}, {}, {}).data(), MakeAni({a0, a1}, {}, {}).size(), a));
    EXPECT_EQ(a.sequence, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(a.durationsMs, (std::vector<uint32_t>{100, 100}));
    // Headless: no video system, setting succeeds and changes nothing.
    EXPECT_TRUE(platform::SetCursorAnimation(a, 0));
    platform::UpdateCursor(150);
}

TEST(CursorFile, MalformedFilesAreRefused) {
    Bytes cur = MakeCur(0, 0, 0);
    Bytes ani = MakeAni({cur}, {}, {});
    std::vector<std::pair<const char*, Bytes>> cases;
    cases.push_back({"empty", {}});
    // 30 bytes hold the 22 of header and directory and only the first 8 of the 64-byte bitmap that
    // the entry announces.
    cases.push_back({"truncated cur", Bytes(cur.begin(), cur.begin() + 30)});
    Bytes badOffset = cur;
    // Bytes 18 to 21 hold the image offset, which becomes 0x00FFFFFF in a file of 86 bytes.
    badOffset[18] = 0xFF, badOffset[19] = 0xFF, badOffset[20] = 0xFF;
    cases.push_back({"image offset outside", badOffset});
    Bytes hugeSize = cur;
    hugeSize[22 + 4] = 0xFF, hugeSize[22 + 5] = 0xFF; // width 65535
    cases.push_back({"huge bitmap", hugeSize});
    Bytes truncatedAni(ani.begin(), ani.end() - 10);
    cases.push_back({"truncated ani", truncatedAni});
    Bytes badSeq = MakeAni({cur}, {}, {5});
    cases.push_back({"sequence names a missing frame", badSeq});
    Bytes noFrames = MakeAni({}, {}, {});
    cases.push_back({"no frames", noFrames});
    Bytes chunkTooLong = ani;
    // The RIFF tag, its size, the ACON tag and the anih tag take 4 bytes each, so this length
    // starts at 16.
    chunkTooLong[16] = 0xFF, chunkTooLong[17] = 0xFF, chunkTooLong[18] = 0xFF; // anih length
    cases.push_back({"chunk too long", chunkTooLong});
    for (const auto& [name, bytes] : cases) {
        platform::CursorAnimation a;
        std::string error;
        EXPECT_FALSE(platform::ParseCursorFile(bytes.data(), bytes.size(), a, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}
