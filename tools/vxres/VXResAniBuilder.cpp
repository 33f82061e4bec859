/*
 * Turns lines of words into animation table files: ".s15" files with eight direction blocks,
 * ".s16" files with 128 action and direction records, and whole sets of drawn test figures.
 * VXResStartAni either runs an "aniset" line at once or hands back a block object, which gathers
 * state through Line and writes its file in Finish. The helpers report trouble by throwing
 * AniFailure, and the entry points catch it and return its text, so an empty string means success.
 * Parsed directions become resource trees, are serialised to bytes, and are joined behind an
 * offset table by TableFile. Figures are drawn into an RGBA buffer and packed as PNG through
 * libpng.
 */
#include "tools/vxres/VXResAniBuilder.h"

#include "core/VXByteReader.h"
#include "platform/Files.h"
#include "platform/Utf.h"
#include "resources/VXMultiAniRecords.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceIO.h"
#include "resources/VXResourceMultiAnimation.h"
#include "resources/VXResourceObjectManager.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using Words = std::vector<std::string>;

// Thrown by the helpers below and caught in Line, Finish and VXResStartAni, which pass the message
// on as text. A new entry point that calls these helpers needs the same catch.
struct AniFailure {
    std::string message;
};

// Base 0 lets the prefix pick the radix: "16" and "0x10" both give 16, and "010" gives 8. "08" is
// refused, because 8 is no octal digit and parsing stops before it.
int64_t Number(const std::string& token) {
    // strtoll sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would be read as a failure.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(token.c_str(), &end, 0);
    // An empty token needs its own test: nothing is parsed, yet the end pointer already stands on
    // the terminating zero. A non-zero character at the end means trailing text such as "12px".
    if (token.empty() || *end || errno)
        throw AniFailure{"not a number: " + token};
    return value;
}

// Both bounds are included. Callers narrow the result with a cast, so the bounds they pass must
// fit the target type; int64_t holds the full uint32_t range as well as negative values.
int64_t Ranged(const std::string& token, int64_t low, int64_t high) {
    int64_t value = Number(token);
    if (value < low || value > high)
        throw AniFailure{"out of range: " + token};
    return value;
}

// Six hex digits without a prefix, red first: "ff8000" gives 0xff8000, which Put splits into 255,
// 128 and 0. The check of the characters comes first, so strtoul has nothing left to reject.
uint32_t Colour(const std::string& token) {
    if (token.size() != 6 || token.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw AniFailure{"expected a colour RRGGBB: " + token};
    return uint32_t(std::strtoul(token.c_str(), nullptr, 16));
}

// A name that starts with a slash is taken as absolute and ignores the folder.
std::string PathIn(const std::string& folder, const std::string& name) {
    return name.starts_with('/') ? name : folder + "/" + name;
}

// The bytes are taken as they are; nothing here checks that they form a picture.
std::vector<uint8_t> ReadInput(const std::string& folder, const std::string& name) {
    std::ifstream in(PathIn(folder, name), std::ios::binary);
    if (!in)
        throw AniFailure{"cannot read " + PathIn(folder, name)};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteOut(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A path without a slash, or with its only slash at the front, has no folder to make, so the
    // step is skipped for both.
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !platform::MakeDirectories(path.substr(0, slash)))
        throw AniFailure{"cannot create the folder of " + path};
    std::u16string wide = platform::FromUtf8(path);
    if (VXWriteWholeFile(wide.c_str(), bytes) != VX_OK)
        throw AniFailure{"cannot write " + path};
}

// Unit steps toward each direction code.
constexpr int32_t kStepX[8] = {0, 0, -1, 1, 1, -1, -1, 1};
// Y grows downward, as picture rows do, so code 0 points up and code 1 down. Codes that differ
// only in the lowest bit are opposites: 4 is (1, -1) and 5 is (-1, 1).
constexpr int32_t kStepY[8] = {-1, 1, 0, 0, -1, 1, -1, 1};

// One frame of a direction block.
struct Frame {
    // The encoded file contents, not decoded pixels: either read from an input file or the PNG
    // made by VXResDrawFigure.
    std::vector<uint8_t> picture;
    std::vector<uint8_t> mask; // empty: the picture's alpha is the mask
    // Milliseconds this frame adds to the header's total duration.
    uint32_t duration = 0;
    // The anchor point within the picture; for a drawn figure without a given anchor it is the
    // middle of the bottom edge.
    int16_t x = 0, y = 0;
};

// Frames and sounds keep the order in which they were added, and are serialised in that order. A
// direction with used left false gets an empty block in the file, whatever else it holds.
struct Direction {
    bool used = false;
    // Signed values kept in unsigned form: -48 is stored as 0xffffffd0.
    uint32_t extentX = 0, extentY = 0;
    std::vector<Frame> frames;
    std::vector<std::pair<uint32_t, uint32_t>> sounds; // id, time
};

// One direction's animation in the resource format: a kind node with one channel, its header
// and frames; a kind node with one sound channel and its units.
std::vector<uint8_t> AnimationBytes(const Direction& d) {
    VXResourceAnimation animation;
    if (animation.Init() != VX_OK || animation.CreateNew() != VX_OK)
        throw AniFailure{"cannot create an animation"};
    auto* root = VXFindResource<VXAniType>(animation.GetRootId());
    VXScaHeader* header = animation.GetHeader(0);
    auto* info = VXFindResource<VXSoundInfo>(animation.FindSoundChannel(0)->GetFirstChild());
    if (!root || !header || !info)
        throw AniFailure{"cannot create an animation"};
    header->SetExtent(d.extentX, d.extentY);
    for (const Frame& f : d.frames) {
        // The record is created in the animation's own file and then linked under the header,
        // since SaveSubtree starts at the root and writes what hangs below it.
        auto* frame = animation.NewRecord<VXScaFrame>(animation.GetFileId());
        if (!frame)
            throw AniFailure{"out of identifiers"};
        frame->SetImage(f.picture.data(), uint32_t(f.picture.size()));
        // The second image is set only for a separate mask; leaving it unset is what marks the
        // picture's own alpha as the mask.
        if (!f.mask.empty())
            frame->SetSecond(f.mask.data(), uint32_t(f.mask.size()));
        frame->SetDuration(f.duration);
        frame->SetAnchor(f.x, f.y);
        header->AddChild(frame);
        // Count and total must grow together with the children: two frames of 100 ms and one of
        // 250 ms add 3 to the count and 450 to the duration.
        header->SetFrameCount(header->GetFrameCount() + 1);
        header->SetDuration(header->GetDuration() + f.duration);
    }
    for (auto [id, time] : d.sounds) {
        auto* unit = animation.NewRecord<VXSoundUnit>(animation.GetFileId());
        if (!unit)
            throw AniFailure{"out of identifiers"};
        unit->SetSoundId(id);
        unit->SetDelay(time);
        info->AddChild(unit);
    }
    info->GetUnitCount();
    VXBufferFile buffer;
    if (root->SaveSubtree(&buffer, root->GetId()) != VX_OK)
        throw AniFailure{"cannot serialise an animation"};
    return buffer.Data();
}

// A file of `entries` u32 offsets (counted from `base`) followed by the blocks.
std::vector<uint8_t> TableFile(const std::vector<std::vector<uint8_t>>& blocks, uint32_t base) {
    VXByteWriter writer;
    // The first block starts right after the table, which has one entry more than there are
    // blocks. Eight blocks with base 0 start at 9 * 4 = 36; 128 blocks with base 516 start at 129
    // * 4 - 516 = 0.
    uint64_t at = uint64_t(blocks.size() + 1) * 4 - base;
    // The extra last entry holds the end of the last block, so a block's size is the next offset
    // minus its own. An empty block shares its offset with the next entry and so has size 0.
    for (size_t i = 0; i <= blocks.size(); ++i) {
        // The sum is kept in 64 bits and tested before each entry is narrowed, so an offset past 4
        // GB fails instead of wrapping round.
        if (at > UINT32_MAX)
            throw AniFailure{"file too large"};
        writer.U32(uint32_t(at));
        if (i < blocks.size())
            at += blocks[i].size();
    }
    std::vector<uint8_t> out = std::move(writer.Bytes());
    for (const auto& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Unused directions stay as empty blocks so that the position in the table remains the direction
// code. With only direction 2 used and 100 bytes long, entries 0 to 2 are 36 and entries 3 to 8
// are 136.
std::vector<uint8_t> S15Bytes(const Direction (&directions)[8]) {
    std::vector<std::vector<uint8_t>> blocks(8);
    for (int d = 0; d < 8; ++d)
        if (directions[d].used)
            blocks[d] = AnimationBytes(directions[d]);
    return TableFile(blocks, 0);
}

// Draws one frame and wraps it with its timing. Without an anchor the figure stands on the middle
// of its bottom edge: 64 x 48 gives (32, 48). Sizes are limited to 4096 by VXResDrawFigure, so the
// defaults fit in int16_t.
Frame Figure(uint32_t w, uint32_t h, uint32_t rgb, uint32_t direction, uint32_t number, uint32_t ms,
             std::optional<std::pair<int16_t, int16_t>> anchor) {
    Frame frame;
    frame.picture = VXResDrawFigure(w, h, rgb, direction, number);
    if (frame.picture.empty())
        throw AniFailure{"cannot draw a figure"};
    frame.duration = ms;
    frame.x = anchor ? anchor->first : int16_t(w / 2);
    frame.y = anchor ? anchor->second : int16_t(h);
    return frame;
}

// Collects the lines of one ".s15" file. A "direction" line selects where the following lines go;
// choosing the same code again later carries on with the same frames and sounds rather than
// starting afresh. Nothing is written before Finish.
class S15Block : public VXResAniBlock {
public:
    S15Block(std::string folder, std::string output) : folder_(std::move(folder)), output_(std::move(output)) {}

    // Expects at least one word. Returns an empty string when the line was taken, otherwise the
    // message to show.
    std::string Line(const Words& w) override {
        try {
            const std::string& op = w[0];
            if (op == "direction") {
                Want(w, 2, "direction <0-7>");
                current_ = &directions_[Ranged(w[1], 0, 7)];
                currentCode_ = uint32_t(Ranged(w[1], 0, 7));
                current_->used = true;
                return {};
            }
            // Tested after "direction" and before the other words, so any other line that comes
            // first gets this message, even an unknown one.
            if (!current_)
                throw AniFailure{"expected: direction <0-7> first"};
            if (op == "extent") {
                Want(w, 3, "extent <x> <y>");
                // The cast through int32_t accepts negative extents and keeps their bit pattern in
                // the unsigned field.
                current_->extentX = uint32_t(int32_t(Ranged(w[1], INT32_MIN, INT32_MAX)));
                current_->extentY = uint32_t(int32_t(Ranged(w[2], INT32_MIN, INT32_MAX)));
            } else if (op == "frame") {
                if (w.size() != 5 && w.size() != 6)
                    throw AniFailure{"expected: frame <picture> <ms> <x> <y> [<mask>]"};
                // Built apart and appended only at the end, so a bad number or an unreadable file
                // leaves the direction's frame list as it was.
                Frame frame;
                frame.picture = ReadInput(folder_, w[1]);
                frame.duration = uint32_t(Ranged(w[2], 0, UINT32_MAX));
                frame.x = int16_t(Ranged(w[3], INT16_MIN, INT16_MAX));
                frame.y = int16_t(Ranged(w[4], INT16_MIN, INT16_MAX));
                if (w.size() == 6)
                    frame.mask = ReadInput(folder_, w[5]);
                current_->frames.push_back(std::move(frame));
            } else if (op == "figure") {
                if (w.size() != 5 && w.size() != 7)
                    throw AniFailure{"expected: figure <w> <h> <rrggbb> <ms> [<x> <y>]"};
                std::optional<std::pair<int16_t, int16_t>> anchor;
                if (w.size() == 7)
                    anchor = {int16_t(Ranged(w[5], INT16_MIN, INT16_MAX)), int16_t(Ranged(w[6], INT16_MIN, INT16_MAX))};
                // The frame number is the count of frames already in this direction, including
                // those added by "frame" lines. The third frame gets number 2 and therefore shows
                // three dots.
                current_->frames.push_back(Figure(uint32_t(Ranged(w[1], 1, 4096)), uint32_t(Ranged(w[2], 1, 4096)),
                                                  Colour(w[3]), currentCode_, uint32_t(current_->frames.size()),
                                                  uint32_t(Ranged(w[4], 0, UINT32_MAX)), anchor));
            } else if (op == "sound") {
                Want(w, 3, "sound <sound-id> <time-ms>");
                current_->sounds.push_back({uint32_t(Ranged(w[1], 0, UINT32_MAX)), uint32_t(Ranged(w[2], 0, UINT32_MAX))});
            } else {
                throw AniFailure{"unknown s15 line: " + op};
            }
        } catch (const AniFailure& failure) {
            return failure.message;
        }
        return {};
    }

    // Writes the table even when no direction was chosen; it then consists of nine offsets of 36
    // and no blocks.
    std::string Finish() override {
        try {
            WriteOut(PathIn(folder_, output_), S15Bytes(directions_));
        } catch (const AniFailure& failure) {
            return failure.message;
        }
        return {};
    }

    static void Want(const Words& w, size_t n, const char* usage) {
        if (w.size() != n)
            throw AniFailure{std::string("expected: ") + usage};
    }

private:
    std::string folder_, output_;
    Direction directions_[8];
    // Points into directions_ of this same object, so a copy of the block would still write into
    // the original's directions.
    Direction* current_ = nullptr;
    uint32_t currentCode_ = 0;
};

// One cell of the ".s16" table. Slots and bases run in parallel: the same index in both belongs to
// one "<slot>:<base>" pair.
struct CompositeRecord {
    bool used = false;
    uint32_t frameChannel = 0;
    std::vector<uint32_t> slots, bases;
};

// Stores the slot and base tables in the head record and the frame channel in its payload word 1,
// then serialises the head with what hangs below it.
std::vector<uint8_t> CompositeBytes(const CompositeRecord& record) {
    VXResourceMultiAnimation multi;
    if (multi.Init() != VX_OK || multi.CreateNew() != VX_OK || !multi.GetHead())
        throw AniFailure{"cannot create a composite record"};
    VXMultiAniHead* head = multi.GetHead();
    if (head->SetTables(record.slots, record.bases) != VX_OK)
        throw AniFailure{"bad composite tables"};
    head->SetPayloadWord(1, record.frameChannel);
    VXBufferFile buffer;
    if (head->SaveSubtree(&buffer, head->GetId()) != VX_OK)
        throw AniFailure{"cannot serialise a composite record"};
    return buffer.Data();
}

// Collects the records of one ".s16" file, one cell for each of 16 actions by 8 directions. There
// is no current selection as in S15Block: each line names its own target cells.
class S16Block : public VXResAniBlock {
public:
    S16Block(std::string folder, std::string output) : folder_(std::move(folder)), output_(std::move(output)) {}

    std::string Line(const Words& w) override {
        try {
            if (w[0] != "record" || w.size() < 4)
                throw AniFailure{"expected: record <action|*> <direction|*> <frame-channel> [<slot>:<base> ...]"};
            // The whole line is parsed into this local record and the ranges are checked before
            // any cell is touched, so a refused line changes nothing in the table.
            CompositeRecord record;
            record.used = true;
            record.frameChannel = uint32_t(Ranged(w[3], 0, UINT32_MAX));
            for (size_t i = 4; i < w.size(); ++i) {
                size_t colon = w[i].find(':');
                if (colon == std::string::npos)
                    throw AniFailure{"expected <slot>:<base>: " + w[i]};
                record.slots.push_back(uint32_t(Ranged(w[i].substr(0, colon), 0, UINT32_MAX)));
                record.bases.push_back(uint32_t(Ranged(w[i].substr(colon + 1), 0, UINT32_MAX)));
            }
            // A star covers the full range and a number gives a range of one. "record * 3 0" fills
            // direction 3 of all 16 actions.
            int64_t a0 = w[1] == "*" ? 0 : Ranged(w[1], 0, 15), a1 = w[1] == "*" ? 15 : a0;
            int64_t d0 = w[2] == "*" ? 0 : Ranged(w[2], 0, 7), d1 = w[2] == "*" ? 7 : d0;
            // Cells are ordered by action, then direction: action 2, direction 5 is cell 2 * 8 + 5
            // = 21. A later line replaces what an earlier one put there, so a general star line
            // should come before its exceptions.
            for (int64_t a = a0; a <= a1; ++a)
                for (int64_t d = d0; d <= d1; ++d)
                    records_[a * 8 + d] = record;
        } catch (const AniFailure& failure) {
            return failure.message;
        }
        return {};
    }

    // Cells without a record become empty blocks, which keeps the later ones at their fixed places
    // in the table.
    std::string Finish() override {
        try {
            std::vector<std::vector<uint8_t>> blocks(128);
            for (int i = 0; i < 128; ++i)
                if (records_[i].used)
                    blocks[i] = CompositeBytes(records_[i]);
            // The offsets of ".s16" count from the end of their 516-byte table.
            WriteOut(PathIn(folder_, output_), TableFile(blocks, 516));
        } catch (const AniFailure& failure) {
            return failure.message;
        }
        return {};
    }

private:
    std::string folder_, output_;
    CompositeRecord records_[128];
};

// aniset <folder> <id> <w> <h> <rrggbb> [key=value ...]
void AniSet(const Words& w, const std::string& folder) {
    if (w.size() < 6)
        throw AniFailure{"expected: aniset <folder> <id> <w> <h> <rrggbb> [frames=<n>] [ms=<d>] "
                         "[actions=<a,b,...>] [variant=<v>] [sound=<id>@<ms>]"};
    uint32_t id = uint32_t(Ranged(w[2], 0, UINT32_MAX));
    uint32_t width = uint32_t(Ranged(w[3], 1, 4096)), height = uint32_t(Ranged(w[4], 1, 4096));
    uint32_t rgb = Colour(w[5]);
    // Variant 0 stands for "no variant" and picks the short file name below; the key accepts
    // values from 1, so the two cannot be confused.
    uint32_t frames = 4, ms = 100, variant = 0;
    std::vector<uint32_t> actions;
    std::vector<std::pair<uint32_t, uint32_t>> sounds;
    for (size_t i = 6; i < w.size(); ++i) {
        size_t eq = w[i].find('=');
        if (eq == std::string::npos)
            throw AniFailure{"expected key=value: " + w[i]};
        std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        if (key == "frames") {
            frames = uint32_t(Ranged(value, 1, 64));
        } else if (key == "ms") {
            ms = uint32_t(Ranged(value, 0, UINT32_MAX));
        } else if (key == "variant") {
            variant = uint32_t(Ranged(value, 1, 99999));
        } else if (key == "actions") {
            // The "<=" gives a trailing comma one more round with an empty item, which Ranged then
            // refuses. "0,2,5" yields three actions, while "1," and an empty list are errors.
            for (size_t at = 0; at <= value.size();) {
                size_t comma = value.find(',', at);
                std::string item = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                actions.push_back(uint32_t(Ranged(item, 0, 15)));
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
        } else if (key == "sound") {
            size_t atSign = value.find('@');
            if (atSign == std::string::npos)
                throw AniFailure{"expected sound=<id>@<ms>: " + value};
            // Each "sound" key adds another sound, whereas a repeated "frames", "ms" or "variant"
            // replaces the earlier value.
            sounds.push_back({uint32_t(Ranged(value.substr(0, atSign), 0, UINT32_MAX)),
                              uint32_t(Ranged(value.substr(atSign + 1), 0, UINT32_MAX))});
        } else {
            throw AniFailure{"unknown aniset key: " + key};
        }
    }
    // No "actions" key means all 16 actions.
    if (actions.empty())
        for (uint32_t a = 0; a < 16; ++a)
            actions.push_back(a);

    Direction directions[8];
    for (uint32_t d = 0; d < 8; ++d) {
        directions[d].used = true;
        directions[d].extentX = 0;
        // The extent is (0, -height), negated as a signed number before it is stored unsigned.
        directions[d].extentY = uint32_t(-int32_t(height));
        directions[d].sounds = sounds;
        for (uint32_t n = 0; n < frames; ++n)
            directions[d].frames.push_back(Figure(width, height, rgb, d, n, ms, std::nullopt));
    }
    // The bytes do not depend on the action, so they are built once and written under each
    // action's name.
    std::vector<uint8_t> bytes = S15Bytes(directions);
    for (uint32_t action : actions) {
        char name[64];
        // Numbers are padded with zeros: id 7, action 3, variant 12 gives
        // "/00007/00007-03-00012.s15". The longest result, with a ten-digit id, still fits the
        // buffer.
        if (variant)
            std::snprintf(name, sizeof name, "/%05u/%05u-%02u-%05u.s15", id, id, action, variant);
        else
            std::snprintf(name, sizeof name, "/%05u/%05u-%02u.s15", id, id, action);
        WriteOut(PathIn(folder, w[1]) + name, bytes);
    }
}

// Sets one opaque pixel and drops anything outside the picture. The mark and dots rely on this
// clipping, as they may reach past the edge of a small figure or in a high frame number.
void Put(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, int32_t x, int32_t y, uint32_t rgb) {
    if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height)
        return;
    uint8_t* p = &rgba[(size_t(y) * width + uint32_t(x)) * 4];
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = 255;
}

} // namespace

// Gives the top left corner of the 4 x 4 mark. Its centre lies 4 pixels short of the edge, so the
// block stays inside. For 64 x 48, direction 3 gives (32 + 28 - 2, 24 - 2) = (58, 22), and
// direction 4 gives (32 + 19 - 2, 24 - 14 - 2) = (49, 8).
void VXResFigureMark(uint32_t width, uint32_t height, uint32_t direction, int32_t* x, int32_t* y) {
    int32_t rx = int32_t(width) / 2 - 4, ry = int32_t(height) / 2 - 4;
    // Below 8 pixels the distance would turn negative and put the mark on the opposite side; at 0
    // it sits in the middle.
    if (rx < 0)
        rx = 0;
    if (ry < 0)
        ry = 0;
    int32_t sx = kStepX[direction & 7], sy = kStepY[direction & 7];
    // Diagonal marks sit about 0.7 of the way out, so they stay inside the ellipse.
    int32_t scale = sx && sy ? 7 : 10;
    *x = int32_t(width) / 2 + sx * rx * scale / 10 - 2;
    *y = int32_t(height) / 2 + sy * ry * scale / 10 - 2;
}

// Gives the top left corner of 2 x 2 dot number n. The step of 3 leaves one pixel between dots: at
// 64 x 48 they start at (16, 23), (19, 23) and (22, 23).
void VXResFigureDot(uint32_t width, uint32_t height, uint32_t n, int32_t* x, int32_t* y) {
    *x = int32_t(width) / 4 + int32_t(n) * 3;
    *y = int32_t(height) / 2 - 1;
}

// Returns the finished PNG, or an empty vector for a size outside 1 to 4096 or when libpng fails;
// Figure turns the empty result into an error.
std::vector<uint8_t> VXResDrawFigure(uint32_t width, uint32_t height, uint32_t rgb, uint32_t direction,
                                     uint32_t frame) {
    if (width == 0 || height == 0 || width > 4096 || height > 4096)
        return {};
    // All zeros means fully transparent, so what the ellipse, mark and dots leave untouched stays
    // see-through.
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
    // Inside when (dx / rx)^2 + (dy / ry)^2 <= 1, measured from pixel centres in half pixels.
    int64_t rx = int64_t(width) - 2, ry = int64_t(height) - 2;
    // A width of 2 would give an axis of 0, and the test below would then accept no pixel.
    if (rx < 1)
        rx = 1;
    if (ry < 1)
        ry = 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Doubling keeps the centres whole numbers. At width 64 the axis is 62: column 0 has
            // dx = -63 and is outside, column 1 has -61 and is inside near the middle row, which
            // leaves a clear border of one pixel.
            int64_t dx = 2 * int64_t(x) + 1 - int64_t(width), dy = 2 * int64_t(y) + 1 - int64_t(height);
            // The ellipse equation multiplied out, so no division rounds the edge. At 4096 each
            // product is about 2.8e14, well within int64_t.
            if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry)
                Put(rgba, width, height, int32_t(x), int32_t(y), rgb);
        }
    }
    int32_t mx = 0, my = 0;
    VXResFigureMark(width, height, direction, &mx, &my);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            Put(rgba, width, height, mx + x, my + y, kVXResMarkColour);
    // Draws frame + 1 dots, so frame 0 already has one. They come last and cover the mark where
    // both meet, as dot 14 does at 64 x 48 in direction 3.
    for (uint32_t n = 0; n <= frame; ++n) {
        int32_t dx = 0, dy = 0;
        VXResFigureDot(width, height, n, &dx, &dy);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
                Put(rgba, width, height, dx + x, dy + y, kVXResDotColour);
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only reports the size needed; the second call writes the data.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    // The second call sets size to the bytes written, so the vector is cut to match.
    png.resize(size);
    return png;
}

// Check a word with this before VXResStartAni, which takes anything other than "aniset" and "s15"
// for "s16".
bool VXResIsAniKeyword(const std::string& word) { return word == "s15" || word == "s16" || word == "aniset"; }

// Needs at least one word. A null result does not by itself mean failure: "aniset" has finished
// its work and returns null with an empty error. Callers must look at the error text to tell the
// two apart.
std::unique_ptr<VXResAniBlock> VXResStartAni(const std::vector<std::string>& words, const std::string& folder,
                                             std::string* error) {
    error->clear();
    try {
        if (words[0] == "aniset") {
            AniSet(words, folder);
            return nullptr;
        }
        if (words.size() != 2)
            throw AniFailure{"expected: " + words[0] + " <file>"};
        if (words[0] == "s15")
            return std::make_unique<S15Block>(folder, words[1]);
        return std::make_unique<S16Block>(folder, words[1]);
    } catch (const AniFailure& failure) {
        *error = failure.message;
    }
    return nullptr;
}
