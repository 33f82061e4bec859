#include "core/VXBlockCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const uint8_t* data, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

const uint8_t kContainerKey[] = "wmhggryyjtilfsxz";

} // namespace

TEST(VXBlockCipher, InitialTablesAreThePiDigits) {
    // Spot checks of the generated tables: the first P word, the first and last S words.
    EXPECT_EQ(kVXCipherInitialP[0], 0x243F6A88u);
    EXPECT_EQ(kVXCipherInitialP[17], 0x8979FB1Bu);
    EXPECT_EQ(kVXCipherInitialS[0][0], 0xD1310BA6u);
    EXPECT_EQ(kVXCipherInitialS[3][255], 0x3AC372E6u);
}

// With the byte orders made standard the cipher is Blowfish: published test vectors (8-byte
// keys) and vectors from an independent Blowfish implementation (16-byte keys).
TEST(VXBlockCipher, StandardOrderMatchesBlowfishVectors) {
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"776d6867677279796a74696c6673787a", "0000000000000000", "f9e0cfe43e36cb5a"},
        {"776d6867677279796a74696c6673787a", "0123456789abcdef", "73e42317725456b9"},
        {"0123456789abcdeffedcba9876543210", "0000000000000000fedcba9876543210",
         "4e1cb595fca184b4f3491a8530cc5604"},
    };
    for (const auto& c : cases) {
        VXBlockCipher cipher(VXBlockCipher::ByteOrder::kStandard);
        ASSERT_EQ(cipher.Init(), VX_OK);
        auto key = FromHex(c.key);
        ASSERT_EQ(cipher.SetKey(uint32_t(key.size()), key.data()), VX_OK);
        auto data = FromHex(c.plain);
        cipher.EncryptBuffer(uint32_t(data.size()), data.data());
        EXPECT_EQ(ToHex(data.data(), data.size()), c.cipher) << c.key;
        cipher.DecryptBuffer(uint32_t(data.size()), data.data());
        EXPECT_EQ(ToHex(data.data(), data.size()), c.plain) << c.key;
    }
}

// The program's own byte orders must not fall back to the standard ones.
TEST(VXBlockCipher, ContainerOrderDiffersFromStandard) {
    VXBlockCipher ours, standard(VXBlockCipher::ByteOrder::kStandard);
    ASSERT_EQ(ours.Init(), VX_OK);
    ASSERT_EQ(standard.Init(), VX_OK);
    ours.SetKey(16, kContainerKey);
    standard.SetKey(16, kContainerKey);
    uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8];
    std::memcpy(b, a, 8);
    ours.EncryptBuffer(8, a);
    standard.EncryptBuffer(8, b);
    EXPECT_NE(std::memcmp(a, b, 8), 0);
}

// Known answers of the container cipher from the separate Python cipher in
// tools/cipher_tables/container_fixture.py; they pin the three byte orders of the file format
// and the key packing (low byte first, indexes modulo the key length, for lengths that are not
// multiples of four as well).
TEST(VXBlockCipher, ContainerKnownAnswers) {
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        // "abc" in UTF-16 with its terminator, padded to one block, under the container key.
        {"776d6867677279796a74696c6673787a", "6100620063000000", "e1e54101fcbcaa9c"},
        {"6162636465", "0123456789abcdeffedcba9876543210", "511a7617d5463ef01f418d8acebc13c9"},
        {"5a", "0123456789abcdeffedcba9876543210", "729eaf2b3dcc94482a9638f411fe3218"},
        {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20"
         "2122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f40",
         "0123456789abcdeffedcba9876543210", "f5ace248540f72e835ddce83b7e7ca47"},
    };
    for (const auto& c : cases) {
        VXBlockCipher cipher;
        ASSERT_EQ(cipher.Init(), VX_OK);
        auto key = FromHex(c.key);
        ASSERT_EQ(cipher.SetKey(uint32_t(key.size()), key.data()), VX_OK);
        auto data = FromHex(c.plain);
        cipher.EncryptBuffer(uint32_t(data.size()), data.data());
        EXPECT_EQ(ToHex(data.data(), data.size()), c.cipher) << c.key;
        cipher.DecryptBuffer(uint32_t(data.size()), data.data());
        EXPECT_EQ(ToHex(data.data(), data.size()), c.plain) << c.key;
    }
}

TEST(VXBlockCipher, KeyIndexesWrapAroundTheKey) {
    // Bytes are taken modulo the key length: a 4-byte key k schedules like k,k and k,k,k,k.
    const uint8_t k4[4] = {0x01, 0x23, 0x45, 0x67};
    uint8_t k8[8], k16[16], k5[5] = {0x01, 0x23, 0x45, 0x67, 0x01};
    for (int i = 0; i < 16; ++i) {
        k16[i] = k4[i % 4];
        if (i < 8)
            k8[i] = k4[i % 4];
    }
    auto encrypt = [](const uint8_t* key, uint32_t n) {
        VXBlockCipher c;
        c.Init();
        c.SetKey(n, key);
        uint8_t block[8] = {9, 8, 7, 6, 5, 4, 3, 2};
        c.EncryptBuffer(8, block);
        return ToHex(block, 8);
    };
    EXPECT_EQ(encrypt(k4, 4), encrypt(k8, 8));
    EXPECT_EQ(encrypt(k4, 4), encrypt(k16, 16));
    EXPECT_NE(encrypt(k4, 4), encrypt(k5, 5));
}

TEST(VXBlockCipher, RoundTripsAndRepeatsExactly) {
    VXBlockCipher cipher;
    ASSERT_EQ(cipher.Init(), VX_OK);
    std::vector<uint8_t> original(64);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = uint8_t(i * 37 + 5);
    for (uint32_t n : {8u, 16u, 64u}) {
        cipher.SetKey(16, kContainerKey);
        auto first = original;
        cipher.EncryptBuffer(n, first.data());
        EXPECT_NE(std::memcmp(first.data(), original.data(), n), 0);
        // Setting the same key again gives the same schedule and the same output.
        cipher.SetKey(16, kContainerKey);
        auto second = original;
        cipher.EncryptBuffer(n, second.data());
        EXPECT_EQ(first, second);
        cipher.DecryptBuffer(n, first.data());
        EXPECT_EQ(first, original);
    }
    // ECB: equal blocks give equal ciphertext.
    uint8_t twin[16] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8};
    cipher.EncryptBuffer(16, twin);
    EXPECT_EQ(std::memcmp(twin, twin + 8, 8), 0);
}

TEST(VXBlockCipher, BadKeysAreRefusedAndLeaveTheSchedule) {
    VXBlockCipher cipher;
    const uint8_t key[65] = {1};
    EXPECT_EQ(cipher.SetKey(16, key), VX_E_NOTHING); // before Init
    ASSERT_EQ(cipher.Init(), VX_OK);
    ASSERT_EQ(cipher.SetKey(16, kContainerKey), VX_OK);
    uint8_t before[8] = {}, after[8] = {};
    cipher.EncryptBuffer(8, before);
    EXPECT_EQ(cipher.SetKey(0, key), VX_E_BAD_ARG);
    EXPECT_EQ(cipher.SetKey(65, key), VX_E_BAD_ARG);
    EXPECT_EQ(cipher.SetKey(8, nullptr), VX_E_BAD_ARG);
    EXPECT_EQ(cipher.SetKey(64, key), VX_OK);
    cipher.SetKey(16, kContainerKey);
    cipher.EncryptBuffer(8, after);
    EXPECT_EQ(std::memcmp(before, after, 8), 0);
}

TEST(VXBlockCipher, PartialBlocksAreLeftAlone) {
    VXBlockCipher cipher;
    ASSERT_EQ(cipher.Init(), VX_OK);
    cipher.SetKey(16, kContainerKey);
    // 13 bytes in a 16-byte buffer: only the first block changes; nothing past 13 is touched.
    uint8_t buffer[16];
    for (int i = 0; i < 16; ++i)
        buffer[i] = uint8_t(i);
    cipher.EncryptBuffer(13, buffer);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(buffer[i], i);
    uint8_t small[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(cipher.EncryptBuffer(7, small), VX_OK);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(cipher.EncryptBuffer(0, nullptr), VX_OK);
    EXPECT_EQ(cipher.DecryptBuffer(16, nullptr), VX_OK);
    cipher.DecryptBuffer(13, buffer);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buffer[i], i);
}
