#include "client/net/VXNetFrame.h"

#include "core/VXByteReader.h"

uint32_t VXNetChecksum(const uint8_t* words, size_t count) {
    // Summing wide and folding at the end gives the word-by-word end-around-carry result bit for
    // bit: both keep the sum modulo 2^32 - 1, and both reach 0 only when every word is 0 (a
    // non-zero multiple of 2^32 - 1 stays 0xFFFFFFFF). Four lanes let the loop vectorise; a
    // frame has at most 4096 words, far from overflowing 64 bits.
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        a += VXLoadLE32(words + 4 * i);
        b += VXLoadLE32(words + 4 * i + 4);
        c += VXLoadLE32(words + 4 * i + 8);
        d += VXLoadLE32(words + 4 * i + 12);
    }
    for (; i < count; ++i)
        a += VXLoadLE32(words + 4 * i);
    // Each lane is below 2^46; fold the lanes one at a time so their sum cannot overflow either.
    uint64_t sum = 0;
    for (uint64_t lane : {a, b, c, d}) {
        sum += lane;
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    }
    while (sum >> 32)
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    return ~static_cast<uint32_t>(sum);
}

bool VXNetReadHeader(const uint8_t* frame, size_t size, VXNetFrameHeader* header) {
    VXByteReader r(frame, size);
    VXNetFrameHeader h;
    h.magic = r.U32();
    h.length = r.U32();
    h.channel = r.U32();
    h.messageId = r.U32();
    h.reserved = r.U32();
    h.headerSum = r.U32();
    h.bodySum = r.U32();
    if (!r.Ok())
        return false;
    *header = h;
    return true;
}

void VXNetWriteHeader(uint8_t* frame, uint32_t length, uint32_t channel, uint32_t messageId) {
    const uint32_t words[7] = {VX_NET_MAGIC, length, channel, messageId, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        VXStoreLE32(frame + 4 * i, words[i]);
}

void VXNetSealFrame(uint8_t* frame, uint32_t length) {
    VXStoreLE32(frame + 20, VXNetChecksum(frame, 5));
    VXStoreLE32(frame + 24, VXNetChecksum(frame + VX_NET_HEADER_SIZE, (length - VX_NET_HEADER_SIZE) / 4));
}

bool VXNetHeaderSumGood(const uint8_t* frame) { return VXNetChecksum(frame, 6) == 0; }
