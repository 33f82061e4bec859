/*
 * Checks ZContext::Uncompress against streams packed by zlib. The helpers build the packed stream
 * and a repetitive text. One test inflates streams and compares both the text and the size written
 * back through the length argument; the other damages, cuts or strips a good stream, or withholds
 * a pointer, and expects VX_E_DATA each time.
 */
#include "core/ZContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Streams made by zlib's own deflate, the independent encoder.
std::vector<uint8_t> Deflate(const std::string& text, const std::string& dictionary = "") {
    // deflateInit reads the allocator fields; zero-initialised ones select zlib's default
    // allocators.
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    // The dictionary has to be set after deflateInit and before the first deflate call. The stream
    // header then names it, so a decoder can't go on without being given the same bytes.
    if (!dictionary.empty())
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), uInt(dictionary.size()));
    // deflateBound covers the worst case, so a single Z_FINISH call reaches Z_STREAM_END;
    // total_out then trims the spare room.
    std::vector<uint8_t> out(deflateBound(&z, uLong(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Sample() {
    std::string s;
    // Pieces are 7 or 8 bytes long, 15458 in total, which fits the 16384-byte buffer used below.
    for (int i = 0; i < 2000; ++i)
        s += "move " + std::to_string(i % 37) + ";";
    return s;
}

} // namespace

TEST(ZContext, InflatesAStreamAndReportsItsSize) {
    ZContext z;
    ASSERT_EQ(z.Alloc(), VX_OK);
    for (const std::string& text : {Sample(), std::string("x"), std::string()}) {
        auto packed = Deflate(text);
        std::vector<uint8_t> out(16384);
        // Goes in as the room available and comes back as the number of bytes written.
        uint32_t length = uint32_t(out.size());
        ASSERT_EQ(z.Uncompress(packed.data(), uint32_t(packed.size()), out.data(), &length), VX_OK);
        EXPECT_EQ(std::string(out.begin(), out.begin() + length), text);
    }
    // Exactly enough room is enough.
    auto packed = Deflate(Sample());
    std::vector<uint8_t> exact(Sample().size());
    uint32_t length = uint32_t(exact.size());
    EXPECT_EQ(z.Uncompress(packed.data(), uint32_t(packed.size()), exact.data(), &length), VX_OK);
    EXPECT_EQ(length, exact.size());
    z.Free();
}

TEST(ZContext, EveryFailureIsOneCode) {
    ZContext z;
    auto good = Deflate(Sample());
    auto damaged = good;
    damaged[damaged.size() / 2] ^= 0x5A;
    auto badCheck = good;
    badCheck.back() ^= 1; // Adler-32 of the data
    // Six bytes take off the four-byte checksum and the last two bytes of compressed data.
    auto truncated = std::vector<uint8_t>(good.begin(), good.end() - 6);
    auto needsDictionary = Deflate("hello hello", "hello");
    auto raw = std::vector<uint8_t>(good.begin() + 2, good.end()); // no zlib header
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t room;
    } cases[] = {
        {"too small", good, uint32_t(Sample().size() - 1)},
        {"damaged", damaged, 65536},
        {"bad check", badCheck, 65536},
        {"truncated", truncated, 65536},
        {"dictionary", needsDictionary, 64},
        {"raw deflate", raw, 65536},
        {"empty input", {}, 64},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(c.room);
        uint32_t length = c.room;
        EXPECT_EQ(z.Uncompress(c.data.data(), uint32_t(c.data.size()), out.data(), &length), VX_E_DATA) << c.what;
    }
    uint32_t length = 8;
    uint8_t out[8];
    EXPECT_EQ(z.Uncompress(good.data(), uint32_t(good.size()), out, nullptr), VX_E_DATA);
    EXPECT_EQ(z.Uncompress(nullptr, 10, out, &length), VX_E_DATA);
    EXPECT_EQ(z.Uncompress(good.data(), uint32_t(good.size()), nullptr, &length), VX_E_DATA);
}
