/*
 * Runs Blowfish over 8-byte blocks, in a byte order picked at construction. Init has to come
 * first, since it allocates the context that holds the subkeys and S-boxes; SetKey then mixes the
 * key into them, and the encrypt and decrypt calls only read them. Blocks do not depend on one
 * another, so equal blocks under one key give equal output.
 */
#include "core/VXBlockCipher.h"

#include "core/VXByteReader.h"

#include <cstring>
#include <new>

namespace {

// The byte orders are a template argument, so the round loop carries no test of them.
template <bool Standard> struct Order {
    // The sums wrap at 32 bits as the cipher requires. For x = 0x01020304 the standard order looks
    // up S0[1], S1[2], S2[3] and S3[4], the other one S0[4], S1[3], S2[2] and S3[1].
    static uint32_t Round(const uint32_t (&s)[4][256], uint32_t x) {
        uint8_t b0 = x & 0xFF, b1 = (x >> 8) & 0xFF, b2 = (x >> 16) & 0xFF, b3 = x >> 24;
        if constexpr (Standard)
            return ((s[0][b3] + s[1][b2]) ^ s[2][b1]) + s[3][b0];
        else // S-box i takes byte i counted from the lowest
            return ((s[1][b1] + s[0][b0]) ^ s[2][b2]) + s[3][b3];
    }

    // Each pass does two rounds with the halves in alternating roles, which saves a swap per
    // round; the one swap left is made when the halves are stored back.
    static void Encrypt(const uint32_t* p, const uint32_t (&s)[4][256], uint32_t* left, uint32_t* right) {
        uint32_t l = *left, r = *right;
        l ^= p[0];
        for (int k = 1; k <= 16; k += 2) {
            r ^= Round(s, l) ^ p[k];
            l ^= Round(s, r) ^ p[k + 1];
        }
        r ^= p[17];
        *left = r;
        *right = l;
    }

    // Takes the subkeys from 17 down to 0. Round is never inverted: a second XOR with the same
    // value cancels the first.
    static void Decrypt(const uint32_t* p, const uint32_t (&s)[4][256], uint32_t* left, uint32_t* right) {
        uint32_t l = *left, r = *right;
        l ^= p[17];
        for (int k = 16; k >= 1; k -= 2) {
            r ^= Round(s, l) ^ p[k];
            l ^= Round(s, r) ^ p[k - 1];
        }
        r ^= p[0];
        *left = r;
        *right = l;
    }

    // Bytes 01 02 03 04 load as 0x01020304 in standard order and as 0x04030201 otherwise; Store
    // must mirror this.
    static uint32_t Load(const uint8_t* b) {
        if constexpr (Standard)
            return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        else
            return VXLoadLE32(b);
    }

    static void Store(uint8_t* b, uint32_t v) {
        if constexpr (Standard) {
            b[0] = uint8_t(v >> 24), b[1] = uint8_t(v >> 16), b[2] = uint8_t(v >> 8), b[3] = uint8_t(v);
        } else {
            VXStoreLE32(b, v);
        }
    }

    // Key words: low byte first here, high byte first in standard Blowfish.
    static uint32_t KeyWord(const uint8_t* key, uint32_t length, uint32_t j) {
        // A short key repeats: with length 3 and j = 2 the bytes taken are 2, 0, 1 and 2.
        uint32_t b0 = key[j % length], b1 = key[(j + 1) % length];
        uint32_t b2 = key[(j + 2) % length], b3 = key[(j + 3) % length];
        if constexpr (Standard)
            return b0 << 24 | b1 << 16 | b2 << 8 | b3;
        else
            return b0 | b1 << 8 | b2 << 16 | b3 << 24;
    }

    template <bool Forward>
    static void Buffer(const uint32_t* p, const uint32_t (&s)[4][256], uint32_t n, uint8_t* buffer) {
        // Comparing what is left avoids the wrap that at + 8 could make for a huge n. With n = 20,
        // blocks start at 0 and 8 and the last 4 bytes stay as they are.
        for (uint32_t at = 0; n - at >= 8; at += 8) {
            uint32_t l = Load(buffer + at), r = Load(buffer + at + 4);
            if constexpr (Forward)
                Encrypt(p, s, &l, &r);
            else
                Decrypt(p, s, &l, &r);
            Store(buffer + at, l);
            Store(buffer + at + 4, r);
        }
    }

    static void Schedule(uint32_t* p, uint32_t (&s)[4][256], const uint8_t* key, uint32_t length) {
        std::memcpy(p, kVXCipherInitialP, sizeof kVXCipherInitialP);
        std::memcpy(s, kVXCipherInitialS, sizeof kVXCipherInitialS);
        uint32_t j = 0;
        for (int i = 0; i < 18; ++i) {
            p[i] ^= KeyWord(key, length, j);
            j = (j + 4) % length;
        }
        // The halves run on through both loops, each result being the next input. Encrypt reads
        // the tables while they are being replaced, so the order of these 9 + 512 calls is part of
        // the cipher.
        uint32_t l = 0, r = 0;
        for (int i = 0; i < 18; i += 2) {
            Encrypt(p, s, &l, &r);
            p[i] = l;
            p[i + 1] = r;
        }
        for (auto& box : s) {
            for (int i = 0; i < 256; i += 2) {
                Encrypt(p, s, &l, &r);
                box[i] = l;
                box[i + 1] = r;
            }
        }
    }
};

} // namespace

VXResult VXBlockCipher::Init() {
    if (!context_) {
        context_.reset(new (std::nothrow) Context);
        if (!context_)
            return VX_E_OUT_OF_MEMORY;
    }
    // A repeated Init keeps the allocation but goes back to the unkeyed tables, and HasKey turns
    // false until the next SetKey.
    std::memcpy(context_->p, kVXCipherInitialP, sizeof context_->p);
    std::memcpy(context_->s, kVXCipherInitialS, sizeof context_->s);
    context_->keyLength = 0;
    return VX_OK;
}

void VXBlockCipher::Free() { context_.reset(); }

VXResult VXBlockCipher::SetKey(uint32_t length, const uint8_t* key) {
    if (!context_)
        return VX_E_NOTHING;
    // A zero length would divide by zero in KeyWord, and more than 64 bytes would overrun the
    // context's key array.
    if (!key || length == 0 || length > kMaxKeyLength)
        return VX_E_BAD_ARG;
    Context& c = *context_;
    std::memcpy(c.key, key, length);
    c.keyLength = length;
    if (order_ == ByteOrder::kStandard)
        Order<true>::Schedule(c.p, c.s, c.key, length);
    else
        Order<false>::Schedule(c.p, c.s, c.key, length);
    return VX_OK;
}

// There is no result code: without a context both halves stay unchanged.
void VXBlockCipher::EncryptBlock(uint32_t* left, uint32_t* right) const {
    if (!context_)
        return;
    if (order_ == ByteOrder::kStandard)
        Order<true>::Encrypt(context_->p, context_->s, left, right);
    else
        Order<false>::Encrypt(context_->p, context_->s, left, right);
}

void VXBlockCipher::DecryptBlock(uint32_t* left, uint32_t* right) const {
    if (!context_)
        return;
    if (order_ == ByteOrder::kStandard)
        Order<true>::Decrypt(context_->p, context_->s, left, right);
    else
        Order<false>::Decrypt(context_->p, context_->s, left, right);
}

VXResult VXBlockCipher::EncryptBuffer(uint32_t n, uint8_t* buffer) const {
    if (!context_)
        return VX_E_NOTHING;
    if (!buffer)
        return VX_OK;
    if (order_ == ByteOrder::kStandard)
        Order<true>::Buffer<true>(context_->p, context_->s, n, buffer);
    else
        Order<false>::Buffer<true>(context_->p, context_->s, n, buffer);
    return VX_OK;
}

// Restores the original when key, byte order and n match those given to EncryptBuffer.
VXResult VXBlockCipher::DecryptBuffer(uint32_t n, uint8_t* buffer) const {
    if (!context_)
        return VX_E_NOTHING;
    if (!buffer)
        return VX_OK;
    if (order_ == ByteOrder::kStandard)
        Order<true>::Buffer<false>(context_->p, context_->s, n, buffer);
    else
        Order<false>::Buffer<false>(context_->p, context_->s, n, buffer);
    return VX_OK;
}
