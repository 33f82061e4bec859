// 64-bit block cipher of the enciphered text container and the updater's packs: Blowfish
// (16 rounds, P-array and S-boxes from the digits of pi, the usual key schedule) with three
// byte orders of its own, in electronic-codebook mode. Files written by the shipped tools
// only decipher with exactly these byte orders, so they are part of the file format.
#pragma once

#include "core/VXResult.h"

#include <cstdint>
#include <memory>

// Initial tables, generated from pi by tools/cipher_tables/make_cipher_tables.py.
extern const uint32_t kVXCipherInitialP[18];
extern const uint32_t kVXCipherInitialS[4][256];

class VXBlockCipher {
public:
    // kContainer is the program's cipher. kStandard puts the three byte orders back to
    // Blowfish's own (S0 indexed by the highest byte, halves and key words big-endian), which
    // lets the same code be checked against published Blowfish vectors.
    enum class ByteOrder { kContainer, kStandard };

    static constexpr uint32_t kMaxKeyLength = 64;

    explicit VXBlockCipher(ByteOrder order = ByteOrder::kContainer) : order_(order) {}
    ~VXBlockCipher() = default;
    VXBlockCipher(const VXBlockCipher&) = delete;
    VXBlockCipher& operator=(const VXBlockCipher&) = delete;

    // Allocates the working context; 0x10001 when memory runs out.
    VXResult Init();
    // Copies the key and runs the key schedule from the initial tables, so nothing carries
    // over from an earlier key. 0x10004 for a null key or a length outside 1..64 (the context
    // is then left as it was); VX_E_NOTHING before Init.
    VXResult SetKey(uint32_t length, const uint8_t* key);
    // Enciphers or deciphers whole 8-byte blocks in place from the start of the buffer. A tail
    // shorter than a block is left untouched; n < 8 or a null buffer does nothing.
    VXResult EncryptBuffer(uint32_t n, uint8_t* buffer) const;
    VXResult DecryptBuffer(uint32_t n, uint8_t* buffer) const;
    // One block as its two halves (left, right); the outputs come back in the same slots.
    void EncryptBlock(uint32_t* left, uint32_t* right) const;
    void DecryptBlock(uint32_t* left, uint32_t* right) const;
    void Free();

    bool HasKey() const { return context_ && context_->keyLength != 0; }

private:
    struct Context {
        uint32_t p[18];
        uint32_t s[4][256];
        uint8_t key[kMaxKeyLength];
        uint32_t keyLength;
    };

    ByteOrder order_;
    std::unique_ptr<Context> context_;
};
