// The frame layer of the door and world protocol: a 28-byte little-endian header (magic, length,
// channel, message id, reserved word, header checksum, body checksum) before the body.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t VX_NET_MAGIC = 0xABCDDCBAu;
inline constexpr uint32_t VX_NET_HEADER_SIZE = 28;
// The header checksum covers the first six words, its own word included.
inline constexpr uint32_t VX_NET_CHECKED_HEADER = 24;
inline constexpr uint32_t VX_NET_MAX_FRAME = 16384;

inline constexpr uint32_t VX_NET_CHANNEL_FAREWELL = 0;
inline constexpr uint32_t VX_NET_CHANNEL_GAME = 2;
inline constexpr uint32_t VX_NET_CHANNEL_CHAT = 3;
inline constexpr uint32_t VX_NET_CHANNEL_LOGON = 4;
inline constexpr uint32_t VX_NET_MSG_FAREWELL = 2;

struct VXNetFrameHeader {
    uint32_t magic = VX_NET_MAGIC;
    uint32_t length = VX_NET_HEADER_SIZE;
    uint32_t channel = 0;
    uint32_t messageId = 0;
    uint32_t reserved = 0;
    uint32_t headerSum = 0;
    uint32_t bodySum = 0;
};

// End-around-carry sum of `count` little-endian words, complemented. No words give 0xFFFFFFFF.
uint32_t VXNetChecksum(const uint8_t* words, size_t count);
// Chooses the code path of the checksum and the magic scan: 0 plain, 1 SSE2, 2 AVX2, 3 AVX-512 with
// the byte dot product (the checksum only; the scan stays AVX2); cut to what the processor has
// (the best is chosen at start). Returns the level now in force. For tests and benchmarks.
int VXNetSetSimdLevel(int level);
// Offset of the first frame magic in data, or of a tail of fewer than 4 bytes that may begin
// one; n when there is neither.
size_t VXNetFindMagic(const uint8_t* data, size_t n);

// The header fields of the first 28 bytes of a frame; false when fewer bytes are given.
bool VXNetReadHeader(const uint8_t* frame, size_t size, VXNetFrameHeader* header);
// Writes magic, length, channel and message id (reserved word 0, checksums 0) at the front of a
// frame buffer of at least 28 bytes; Send fills the checksums.
void VXNetWriteHeader(uint8_t* frame, uint32_t length, uint32_t channel, uint32_t messageId);
// Fills both checksums of a whole frame of `length` bytes in place (length >= 28).
void VXNetSealFrame(uint8_t* frame, uint32_t length);
// 1 when the first 24 bytes hold a header whose checksum comes out 0.
bool VXNetHeaderSumGood(const uint8_t* frame);
