// The effect folder the client draws its effects from ("resource/effect/" under an installation
// folder), drawn by the builder itself: speech-bubble pieces of known sizes and their masks,
// rain, splashes and snow, block digits in ten styles, markers and hit effects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CGfxImage;

// Sizes of what the builder draws, for tests that check layouts against them.
namespace VXEffectFolder {
// Bubble pieces 0-9 (animations and bitmaps 10-19): corners 0-3, top edge 4, right side 5,
// bottom edge 6, left side 7, tail 8, spare 9.
inline constexpr int kPieceWidth[10] = {12, 12, 12, 12, 8, 12, 8, 12, 16, 8};
inline constexpr int kPieceHeight[10] = {12, 12, 12, 12, 12, 8, 12, 8, 14, 8};
// Digits (animations 30-39): every digit is 10 wide but "1", which is 6; all 14 high; two
// frames of 400 ms. A hit's number stays up for one run of its animation, long enough to read.
inline constexpr int kDigitHeight = 14;
inline constexpr int DigitWidth(int digit) { return digit == 1 ? 6 : 10; }
inline constexpr int kDigitFrameMs = 400;
// Drops 23-25, splashes 26-28 and flakes 20-22: width and height by kind.
inline constexpr int kDropWidth[3] = {3, 4, 5};
inline constexpr int kDropHeight[3] = {10, 14, 18};
inline constexpr int kSplashWidth[3] = {8, 10, 12};
inline constexpr int kSplashHeight[3] = {4, 5, 6};
inline constexpr int kFlakeSide[3] = {3, 5, 7};
// Animation 29: a ring of 64 x 64 anchored at its centre, two frames of 100 ms.
inline constexpr int kRingSide = 64;
} // namespace VXEffectFolder

// Writes "<installation>/resource/effect/" (made when missing). False with a message on error.
bool VXBuildEffectFolder(const std::string& installation, std::string* error);

// An RGBA PNG with 8 bits a channel (the picture's own alpha kept, as UI animation frames need);
// false when libpng fails.
bool VXEncodeRgbaPng(const CGfxImage& image, std::vector<uint8_t>& out);
