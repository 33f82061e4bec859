#include "core/VXBlockCipher.h"

#include <cstring>
#include <new>

VXResult VXBlockCipher::Init() {
    if (!context_) {
        context_.reset(new (std::nothrow) Context);
        if (!context_)
            return VX_E_OUT_OF_MEMORY;
    }
    std::memcpy(context_->p, kVXCipherInitialP, sizeof context_->p);
    std::memcpy(context_->s, kVXCipherInitialS, sizeof context_->s);
    context_->keyLength = 0;
    return VX_OK;
}

void VXBlockCipher::Free() { context_.reset(); }

uint32_t VXBlockCipher::Round(uint32_t x) const {
    const auto& s = context_->s;
    uint8_t b0 = x & 0xFF, b1 = (x >> 8) & 0xFF, b2 = (x >> 16) & 0xFF, b3 = x >> 24;
    if (order_ == ByteOrder::kStandard)
        return ((s[0][b3] + s[1][b2]) ^ s[2][b1]) + s[3][b0];
    // S-box i takes byte i counted from the lowest.
    return ((s[1][b1] + s[0][b0]) ^ s[2][b2]) + s[3][b3];
}

void VXBlockCipher::EncryptBlock(uint32_t* left, uint32_t* right) const {
    if (!context_)
        return;
    const uint32_t* p = context_->p;
    uint32_t l = *left, r = *right;
    l ^= p[0];
    for (int k = 1; k <= 16; k += 2) {
        r ^= Round(l) ^ p[k];
        l ^= Round(r) ^ p[k + 1];
    }
    r ^= p[17];
    *left = r;
    *right = l;
}

void VXBlockCipher::DecryptBlock(uint32_t* left, uint32_t* right) const {
    if (!context_)
        return;
    const uint32_t* p = context_->p;
    uint32_t l = *left, r = *right;
    l ^= p[17];
    for (int k = 16; k >= 1; k -= 2) {
        r ^= Round(l) ^ p[k];
        l ^= Round(r) ^ p[k - 1];
    }
    r ^= p[0];
    *left = r;
    *right = l;
}

VXResult VXBlockCipher::SetKey(uint32_t length, const uint8_t* key) {
    if (!context_)
        return VX_E_NOTHING;
    if (!key || length == 0 || length > kMaxKeyLength)
        return VX_E_BAD_ARG;
    Context& c = *context_;
    std::memcpy(c.key, key, length);
    c.keyLength = length;
    std::memcpy(c.p, kVXCipherInitialP, sizeof c.p);
    std::memcpy(c.s, kVXCipherInitialS, sizeof c.s);

    uint32_t j = 0;
    for (uint32_t& entry : c.p) {
        uint32_t b0 = key[j % length], b1 = key[(j + 1) % length];
        uint32_t b2 = key[(j + 2) % length], b3 = key[(j + 3) % length];
        if (order_ == ByteOrder::kStandard)
            entry ^= b0 << 24 | b1 << 16 | b2 << 8 | b3;
        else
            entry ^= b0 | b1 << 8 | b2 << 16 | b3 << 24;
        j = (j + 4) % length;
    }

    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        EncryptBlock(&l, &r);
        c.p[i] = l;
        c.p[i + 1] = r;
    }
    for (auto& box : c.s) {
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(&l, &r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
    return VX_OK;
}

uint32_t VXBlockCipher::LoadHalf(const uint8_t* b) const {
    if (order_ == ByteOrder::kStandard)
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void VXBlockCipher::StoreHalf(uint8_t* b, uint32_t v) const {
    if (order_ == ByteOrder::kStandard) {
        b[0] = uint8_t(v >> 24), b[1] = uint8_t(v >> 16), b[2] = uint8_t(v >> 8), b[3] = uint8_t(v);
    } else {
        b[0] = uint8_t(v), b[1] = uint8_t(v >> 8), b[2] = uint8_t(v >> 16), b[3] = uint8_t(v >> 24);
    }
}

VXResult VXBlockCipher::EncryptBuffer(uint32_t n, uint8_t* buffer) const {
    if (!context_)
        return VX_E_NOTHING;
    if (!buffer)
        return VX_OK;
    for (uint32_t at = 0; n - at >= 8 && at < n; at += 8) {
        uint32_t l = LoadHalf(buffer + at), r = LoadHalf(buffer + at + 4);
        EncryptBlock(&l, &r);
        StoreHalf(buffer + at, l);
        StoreHalf(buffer + at + 4, r);
    }
    return VX_OK;
}

VXResult VXBlockCipher::DecryptBuffer(uint32_t n, uint8_t* buffer) const {
    if (!context_)
        return VX_E_NOTHING;
    if (!buffer)
        return VX_OK;
    for (uint32_t at = 0; n - at >= 8 && at < n; at += 8) {
        uint32_t l = LoadHalf(buffer + at), r = LoadHalf(buffer + at + 4);
        DecryptBlock(&l, &r);
        StoreHalf(buffer + at, l);
        StoreHalf(buffer + at + 4, r);
    }
    return VX_OK;
}
