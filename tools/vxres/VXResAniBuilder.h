// Performer animation files for the resource builder: ".s15" (eight direction blocks),
// ".s16" (composite records a pair of action and direction), frames drawn by the builder and
// whole sets of ".s15" files from one line. The description syntax is in VXResBuilder.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Colours of a drawn frame, besides the figure's own: the ground is clear (alpha 0).
inline constexpr uint32_t kVXResMarkColour = 0xFFFFFF; // the mark toward the direction
inline constexpr uint32_t kVXResDotColour = 0x000000;  // the frame number's dots

// A frame drawn here, as an RGBA PNG: a filled ellipse of the colour (0xRRGGBB) filling the
// width x height box less a pixel all round, a 4 x 4 mark toward the direction (0 up, 1 down,
// 2 left, 3 right, 4 up-right, 5 down-left, 6 up-left, 7 down-right), and frame + 1 dots of
// 2 x 2 pixels, 3 pixels apart, in a row from the middle left of the figure. Empty on failure.
std::vector<uint8_t> VXResDrawFigure(uint32_t width, uint32_t height, uint32_t rgb, uint32_t direction, uint32_t frame);
// Where a drawn frame's mark lies (its top-left; 4 x 4) and where dot n lies (top-left; 2 x 2).
void VXResFigureMark(uint32_t width, uint32_t height, uint32_t direction, int32_t* x, int32_t* y);
void VXResFigureDot(uint32_t width, uint32_t height, uint32_t n, int32_t* x, int32_t* y);

// A block of the description that this part of the builder reads.
class VXResAniBlock {
public:
    virtual ~VXResAniBlock() = default;
    // An empty string on success, else the message.
    virtual std::string Line(const std::vector<std::string>& words) = 0;
    virtual std::string Finish() = 0;
};

// True for the first words this part reads ("s15", "s16", "aniset").
bool VXResIsAniKeyword(const std::string& word);
// Starts a block (null when the line did all its work, as "aniset" does); *error names a
// failure (then null too).
std::unique_ptr<VXResAniBlock> VXResStartAni(const std::vector<std::string>& words, const std::string& folder,
                                             std::string* error);
