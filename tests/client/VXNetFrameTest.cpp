#include "client/net/VXBuffer.h"
#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

// The rule as written: one word at a time, the carry out of 32 bits added back in.
uint32_t WordByWord(const std::vector<uint32_t>& words) {
    uint32_t s = 0;
    for (uint32_t w : words) {
        uint64_t t = uint64_t(s) + w;
        s = uint32_t(t) + uint32_t(t >> 32);
    }
    return ~s;
}

uint32_t Ours(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i)
        VXStoreLE32(bytes.data() + 4 * i, words[i]);
    return VXNetChecksum(bytes.data(), words.size());
}

// Runs the body once for every code path the processor has.
template <typename F>
void ForEachLevel(F body) {
    const int best = VXNetSetSimdLevel(9);
    for (int level = 0; level <= best; ++level) {
        SCOPED_TRACE(level);
        VXNetSetSimdLevel(level);
        body();
    }
    VXNetSetSimdLevel(best);
}

TEST(VXNetChecksum, MatchesTheWordByWordRule) {
    ForEachLevel([] {
    const std::vector<std::vector<uint32_t>> cases = {
        {},
        {0},
        {0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFF},
        {0xFFFFFFFF, 0xFFFFFFFF},
        {0xFFFFFFFF, 1},
        {1, 0xFFFFFFFE},                          // a non-zero sum of 2^32 - 1 stays 0xFFFFFFFF
        {0x80000000, 0x80000000},
        std::vector<uint32_t>(4096, 0xFFFFFFFF),  // a whole 16 KiB body of ones
        std::vector<uint32_t>(4095, 0x80000001),  // carries in every lane, odd count
    };
    for (const auto& words : cases)
        EXPECT_EQ(Ours(words), WordByWord(words)) << words.size() << " words";
    EXPECT_EQ(Ours({}), 0xFFFFFFFFu);
    EXPECT_EQ(Ours({0xFFFFFFFF, 0xFFFFFFFF}), 0u);

    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint32_t> words(rng() % 40);
        for (uint32_t& w : words)
            w = rng() % 4 == 0 ? 0xFFFFFFFF - rng() % 3 : rng();
        EXPECT_EQ(Ours(words), WordByWord(words));
    }
    // Random bodies around the vector paths' steps and blocks (64-word steps, 4096-word blocks).
    for (size_t n : {15u, 16u, 63u, 64u, 65u, 127u, 128u, 4095u, 4096u, 4097u, 4096u * 3 + 77u}) {
        std::vector<uint32_t> words(n);
        for (uint32_t& w : words)
            w = rng() % 3 == 0 ? 0xFF000000u | rng() : rng();
        EXPECT_EQ(Ours(words), WordByWord(words)) << n << " words";
    }
    // The vector paths start on a 64-byte boundary: bodies at every byte offset from one.
    {
        std::vector<uint32_t> words(4096 + 77);
        for (uint32_t& w : words)
            w = rng() % 3 == 0 ? 0xFF000000u | rng() : rng();
        const uint32_t expected = WordByWord(words);
        std::vector<uint8_t> bytes(words.size() * 4 + 128);
        for (size_t offset = 0; offset < 64; ++offset)
            for (size_t n : {words.size(), size_t(70), size_t(200)}) {
                uint8_t* at = bytes.data() + offset;
                for (size_t i = 0; i < n; ++i)
                    VXStoreLE32(at + 4 * i, words[i]);
                const std::vector<uint32_t> prefix(words.begin(), words.begin() + long(n));
                EXPECT_EQ(VXNetChecksum(at, n), n == words.size() ? expected : WordByWord(prefix))
                    << "offset " << offset << ", " << n << " words";
            }
    }
    // Past the lanes' block of 65536 words, with every word's halves at their largest.
    std::vector<uint32_t> many(65536 * 8 + 13, 0xFFFFFFFE);
    many[5] = 0x0001FFFF;
    EXPECT_EQ(Ours(many), WordByWord(many));
    });
}

TEST(VXNetFindMagic, MatchesANaiveSearch) {
    ForEachLevel([] {
    static const uint8_t magic[4] = {0xBA, 0xDC, 0xCD, 0xAB};
    auto naive = [&](const std::vector<uint8_t>& d) {
        for (size_t i = 0; i < d.size(); ++i) {
            size_t avail = std::min<size_t>(4, d.size() - i);
            if (std::equal(magic, magic + avail, d.begin() + i))
                return i;
        }
        return d.size();
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> d(rng() % 120);
        for (auto& b : d) // few byte values, so near-misses of the magic are common
            b = std::array<uint8_t, 4>{0xBA, 0xDC, 0xCD, 0xAB}[rng() % 4];
        if (!d.empty() && rng() % 3 == 0) {
            size_t at = rng() % d.size();
            for (size_t k = 0; k < 4 && at + k < d.size(); ++k)
                d[at + k] = magic[k];
        }
        ASSERT_EQ(VXNetFindMagic(d.data(), d.size()), naive(d)) << round;
    }
    });
}

TEST(VXNetFrame, SealedHeaderSumsToZeroAndFarewellBodySumIsAllOnes) {
    uint8_t frame[VX_NET_HEADER_SIZE];
    VXNetWriteHeader(frame, VX_NET_HEADER_SIZE, VX_NET_CHANNEL_FAREWELL, VX_NET_MSG_FAREWELL);
    VXNetSealFrame(frame, VX_NET_HEADER_SIZE);
    EXPECT_TRUE(VXNetHeaderSumGood(frame));
    VXNetFrameHeader h;
    ASSERT_TRUE(VXNetReadHeader(frame, sizeof frame, &h));
    EXPECT_EQ(h.headerSum, 0x54322327u); // worked by hand: ~(0xABCDDCBA + 28 + 2)
    EXPECT_EQ(h.bodySum, 0xFFFFFFFFu);
    EXPECT_FALSE(VXNetReadHeader(frame, 27, &h));
}

TEST(VXBuffer, GrowsInWholeStepsAndFollowsThePeekAndReadRules) {
    VXBuffer b;
    EXPECT_EQ(b.Peek(nullptr, 1), 0u); // above the capacity of an empty buffer
    ASSERT_TRUE(b.Reserve(0));
    EXPECT_EQ(b.Capacity(), 65536u);
    ASSERT_TRUE(b.Reserve(65536)); // must exceed n
    EXPECT_EQ(b.Capacity(), 131072u);

    uint8_t* tail = b.Tail(10);
    for (int i = 0; i < 10; ++i)
        tail[i] = uint8_t(i);
    b.Commit(10);
    uint8_t out[16] = {};
    EXPECT_EQ(b.Peek(out, 4), 4u);
    EXPECT_EQ(b.Size(), 10u);
    EXPECT_EQ(b.Read(out, 3), 3u);
    EXPECT_EQ(b.Size(), 7u);
    EXPECT_EQ(b.Peek(out, 16), 7u); // more than held: all held
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(b.Read(out, 200000), 0u); // above the capacity
    EXPECT_EQ(b.Size(), 7u);
}

TEST(VXBuffer, TailMovesHeldBytesFrontBeforeGrowing) {
    VXBuffer b;
    uint8_t* t = b.Tail(60000);
    for (int i = 0; i < 60000; ++i)
        t[i] = uint8_t(i);
    b.Commit(60000);
    b.Drop(59000);
    t = b.Tail(50000); // fits once the 1000 held bytes move to the front
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(b.Capacity(), 65536u);
    EXPECT_EQ(b.Data()[0], uint8_t(59000));
    EXPECT_EQ(b.Size(), 1000u);
}

// Bytes of a frame built here; the network tests use frames from the Python codec instead.
std::vector<uint8_t> Frame(uint32_t id, uint32_t bodyBytes, uint32_t fill = 0) {
    std::vector<uint8_t> f(VX_NET_HEADER_SIZE + bodyBytes, uint8_t(fill));
    VXNetWriteHeader(f.data(), uint32_t(f.size()), VX_NET_CHANNEL_GAME, id);
    VXNetSealFrame(f.data(), uint32_t(f.size()));
    return f;
}

struct CutResult {
    std::vector<uint32_t> ids; // frames cut, in order
    size_t left = 0;           // bytes still held at the end
};

// Cuts until a call neither yields a frame nor drops anything, as the frame update does.
CutResult CutAll(const std::vector<uint8_t>& bytes) {
    VXBuffer b;
    std::copy(bytes.begin(), bytes.end(), b.Tail(bytes.size()));
    b.Commit(bytes.size());
    CutResult r;
    std::vector<uint8_t> out(VX_NET_MAX_FRAME);
    for (;;) {
        bool dropped = false;
        if (VXNetCutFrame(b, out.data(), out.size(), &dropped) == VX_OK)
            r.ids.push_back(VXLoadLE32(out.data() + 12));
        else if (!dropped)
            break;
    }
    r.left = b.Size();
    return r;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(VXNetCutFrame, TableOfStreams) {
    auto good = Frame(0x41007, 4);
    auto badBody = Frame(0x41009, 8);
    badBody[30] ^= 1;
    auto badHeader = Frame(0x4100d, 0);
    badHeader[12] ^= 1;
    auto shortLength = Frame(0x4100d, 0);
    VXStoreLE32(shortLength.data() + 4, 20); // a good header sum over a length below 28
    VXNetSealFrame(shortLength.data(), 28);
    auto magicTail = std::vector<uint8_t>{0xBA, 0xDC, 0xCD};
    auto partial = Frame(0x41007, 40);
    partial.resize(23);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> ids;
        size_t left;
    } cases[] = {
        {"one frame", good, {0x41007}, 0},
        {"largest frame", Frame(0x44001, VX_NET_MAX_FRAME - 28), {0x44001}, 0},
        {"23 bytes stay", partial, {}, 23},
        {"garbage then frame", Cat({{1, 2, 3, 0xBA, 0xDC, 9}, good}), {0x41007}, 0},
        {"bad body dropped whole, next kept", Cat({badBody, good}), {0x41007}, 0},
        {"bad header then resync", Cat({badHeader, good}), {0x41007}, 0},
        {"length 20 is a bad header", Cat({shortLength, good}), {0x41007}, 0},
        {"a magic cut at the end stays", Cat({std::vector<uint8_t>(30, 7), magicTail}), {}, 3},
        {"frame still arriving", Cat({good, std::vector<uint8_t>(good.begin(), good.begin() + 30)}), {0x41007}, 30},
        {"nothing but garbage", std::vector<uint8_t>(100, 0x55), {}, 0},
    };
    for (const Case& c : cases) {
        CutResult r = CutAll(c.bytes);
        EXPECT_EQ(r.ids, c.ids) << c.name;
        EXPECT_EQ(r.left, c.left) << c.name;
    }
}

TEST(VXNetCutFrame, LengthAboveTheLimitIsABadHeader) {
    auto f = Frame(0x44001, VX_NET_MAX_FRAME - 27); // 16385 bytes
    CutResult r = CutAll(Cat({f, Frame(0x41007, 0)}));
    EXPECT_EQ(r.ids, std::vector<uint32_t>{0x41007});
}

TEST(VXNetCutFrame, RefusesAnOutBufferBelowTheLargestFrame) {
    VXBuffer b;
    auto f = Frame(1, 0);
    std::copy(f.begin(), f.end(), b.Tail(f.size()));
    b.Commit(f.size());
    std::vector<uint8_t> out(VX_NET_MAX_FRAME - 1);
    bool dropped = true;
    EXPECT_EQ(VXNetCutFrame(b, out.data(), out.size(), &dropped), VX_E_NETWORK);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(b.Size(), f.size());
}

} // namespace
