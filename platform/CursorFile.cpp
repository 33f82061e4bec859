/*
 * Turns the bytes of a cursor file into ARGB frames and a timed list of steps. ParseCursorFile
 * tells the two forms apart by the RIFF tag: a static file is one image and one step, an animated
 * one is walked chunk by chunk, gathering rates, sequence and icon blocks. Each icon block is
 * itself a complete icon file, so both forms go through ParseIconImage, which picks a directory
 * entry and has DecodeDib unpack its bitmap. Lengths are tested before the bytes they cover are
 * read, and the first failure ends the parse with a reason.
 */
#include "platform/CursorFile.h"

#include <cstring>

namespace platform {
namespace {

constexpr int kMaxCursorSide = 256;
constexpr size_t kMaxFrames = 4096;

// Builds little-endian values byte by byte, so p needs no alignment; the caller makes sure the
// bytes are there.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Returns false in every case so that a check can report and leave in one statement; error may be
// null.
bool Fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return false;
}

// Decodes a device-independent bitmap of a cursor: colour rows then the 1-bit AND mask, the
// stored height counting both.
bool DecodeDib(const uint8_t* dib, size_t size, int width, int height, CursorImage& image, std::string* error) {
    if (size < 40)
        return Fail(error, "cursor bitmap header truncated");
    uint32_t headerSize = U32(dib);
    if (headerSize < 40 || headerSize > size)
        return Fail(error, "bad cursor bitmap header size");
    int32_t w = int32_t(U32(dib + 4));
    int32_t h2 = int32_t(U32(dib + 8));
    uint16_t bits = U16(dib + 14);
    uint32_t compression = U32(dib + 16);
    uint32_t used = U32(dib + 32);
    // The stored height covers colour and mask rows, so 64 means 32 image rows. A height of 1
    // would halve to none, and negative heights are refused.
    if (w <= 0 || w > kMaxCursorSide || h2 <= 0 || h2 / 2 > kMaxCursorSide || h2 < 2)
        return Fail(error, "bad cursor bitmap size");
    if (compression != 0)
        return Fail(error, "compressed cursor bitmaps are not supported");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return Fail(error, "unsupported cursor bit depth");
    (void)width;
    (void)height;
    int h = h2 / 2;
    // Up to 8 bits, a used count of zero means a full palette, such as 16 entries at 4 bits.
    size_t paletteCount = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    if (paletteCount > 256)
        return Fail(error, "bad cursor palette size");
    size_t paletteOffset = headerSize;
    size_t pixelOffset = paletteOffset + paletteCount * 4;
    // Rows are padded to 32 bits: 33 pixels at 4 bits are 132 bits, which take 5 words or 20
    // bytes.
    size_t colorStride = ((size_t(w) * bits + 31) / 32) * 4;
    size_t maskStride = ((size_t(w) + 31) / 32) * 4;
    size_t needed = pixelOffset + colorStride * size_t(h) + maskStride * size_t(h);
    // This one test covers palette, colour rows and mask, so the pixel loops below need no bounds
    // checks of their own on the rows.
    if (needed > size)
        return Fail(error, "cursor bitmap truncated");
    const uint8_t* palette = dib + paletteOffset;
    const uint8_t* colors = dib + pixelOffset;
    const uint8_t* mask = colors + colorStride * size_t(h);
    image.width = w;
    image.height = h;
    image.argb.assign(size_t(w) * size_t(h), 0);
    // A 32-bit bitmap may leave its alpha bytes all zero. Then the mask decides what is
    // transparent; with a single nonzero alpha byte the alpha channel is used and the mask
    // ignored.
    bool anyAlpha = false;
    if (bits == 32) {
        for (int y = 0; y < h && !anyAlpha; ++y)
            for (int x = 0; x < w; ++x)
                if (colors[colorStride * size_t(y) + size_t(x) * 4 + 3]) {
                    anyAlpha = true;
                    break;
                }
    }
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up.
        const uint8_t* row = colors + colorStride * size_t(h - 1 - y);
        const uint8_t* maskRow = mask + maskStride * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint32_t b, g, r, a = 0xFF;
            if (bits == 32) {
                b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
                if (anyAlpha)
                    a = row[x * 4 + 3];
            } else if (bits == 24) {
                b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            } else {
                size_t bitIndex = size_t(x) * bits;
                // Pixels are packed from the high bits down. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                uint32_t index = (row[bitIndex / 8] >> (8 - bits - bitIndex % 8)) & ((1u << bits) - 1);
                // A palette may be shorter than the depth allows, so an index past it falls back
                // to entry 0, which exists whenever this branch runs.
                if (index >= paletteCount)
                    index = 0;
                const uint8_t* entry = palette + index * 4;
                b = entry[0], g = entry[1], r = entry[2];
            }
            // A set mask bit means transparent; x = 10 is byte 1, shifted by 5.
            bool transparent = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            if (!anyAlpha && transparent)
                a = 0;
            image.argb[size_t(y) * size_t(w) + size_t(x)] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return true;
}

} // namespace

bool ParseIconImage(const uint8_t* data, size_t size, CursorImage& image, std::string* error) {
    if (!data || size < 6)
        return Fail(error, "icon directory truncated");
    uint16_t type = U16(data + 2);
    uint16_t count = U16(data + 4);
    if (U16(data) != 0 || (type != 1 && type != 2) || count == 0)
        return Fail(error, "not a cursor or icon file");
    if (size_t(6) + size_t(count) * 16 > size)
        return Fail(error, "icon directory truncated");
    // Take the largest image.
    int best = -1, bestArea = -1;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        // A side stored as 0 means 256, which does not fit in the byte. Of entries with equal area
        // the first wins.
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        if (w * h > bestArea) {
            bestArea = w * h;
            best = i;
        }
    }
    const uint8_t* e = data + 6 + best * 16;
    uint32_t bytes = U32(e + 8), offset = U32(e + 12);
    // Written as a subtraction because offset + bytes could wrap in 32 bits.
    if (offset > size || bytes > size - offset)
        return Fail(error, "icon image outside the file");
    const uint8_t* dib = data + offset;
    if (bytes >= 8 && std::memcmp(dib, "\x89PNG", 4) == 0)
        return Fail(error, "PNG cursor images are not supported");
    if (!DecodeDib(dib, bytes, e[0] ? e[0] : 256, e[1] ? e[1] : 256, image, error))
        return false;
    if (type == 2) {
        image.hotX = U16(e + 4);
        image.hotY = U16(e + 6);
        // The hot spot is held inside the decoded bitmap, whose size may differ from the
        // directory's: 32 in a 32-pixel image becomes 31.
        if (image.hotX >= image.width)
            image.hotX = image.width - 1;
        if (image.hotY >= image.height)
            image.hotY = image.height - 1;
    } else {
        image.hotX = image.hotY = 0;
    }
    return true;
}

bool ParseCursorFile(const uint8_t* data, size_t size, CursorAnimation& out, std::string* error) {
    // Cleared first, but a later failure can leave some frames in out, so it is of use only after
    // true.
    out = CursorAnimation();
    if (!data || size < 12)
        return Fail(error, "cursor file truncated");
    if (std::memcmp(data, "RIFF", 4) != 0) {
        CursorImage image;
        if (!ParseIconImage(data, size, image, error))
            return false;
        out.frames.push_back(std::move(image));
        out.sequence.push_back(0);
        out.durationsMs.push_back(0);
        return true;
    }
    if (std::memcmp(data + 8, "ACON", 4) != 0)
        return Fail(error, "not an animated cursor");
    // The stored length leaves out the 8 bytes of tag and length; one that passes the data is cut
    // to it.
    size_t end = size_t(U32(data + 4)) + 8;
    if (end > size)
        end = size;
    uint32_t steps = 0, defaultRate = 0, flags = 0;
    bool haveHeader = false;
    std::vector<uint32_t> rates, sequence;
    std::vector<std::pair<const uint8_t*, size_t>> icons;

    // Walks the chunks of the RIFF body, and of LIST "fram" inside it.
    size_t pos = 12;
    while (pos + 8 <= end) {
        const uint8_t* chunk = data + pos;
        uint32_t length = U32(chunk + 4);
        // The loop condition guarantees 8 bytes here, so the subtraction cannot wrap.
        if (length > end - pos - 8)
            return Fail(error, "cursor chunk passes the end of the file");
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "anih", 4) == 0) {
            if (length < 36)
                return Fail(error, "cursor header truncated");
            steps = U32(body + 8);
            defaultRate = U32(body + 28);
            flags = U32(body + 32);
            haveHeader = true;
        } else if (std::memcmp(chunk, "rate", 4) == 0) {
            // Stopping at kMaxFrames loses nothing, as the step count used below is never higher.
            for (uint32_t i = 0; i + 4 <= length && rates.size() < kMaxFrames; i += 4)
                rates.push_back(U32(body + i));
        } else if (std::memcmp(chunk, "seq ", 4) == 0) {
            for (uint32_t i = 0; i + 4 <= length && sequence.size() < kMaxFrames; i += 4)
                sequence.push_back(U32(body + i));
        } else if (std::memcmp(chunk, "LIST", 4) == 0 && length >= 4 && std::memcmp(body, "fram", 4) == 0) {
            size_t inner = 4;
            while (inner + 8 <= length) {
                const uint8_t* sub = body + inner;
                uint32_t subLength = U32(sub + 4);
                if (subLength > length - inner - 8)
                    return Fail(error, "cursor frame passes the end of its list");
                if (std::memcmp(sub, "icon", 4) == 0) {
                    if (icons.size() >= kMaxFrames)
                        return Fail(error, "too many cursor frames");
                    icons.emplace_back(sub + 8, subLength);
                }
                // Chunks start at even offsets: a length of 5 takes 8 + 5 + 1 = 14 bytes. The
                // outer walk steps the same way.
                inner += 8 + size_t(subLength) + (subLength & 1);
            }
        }
        pos += 8 + size_t(length) + (length & 1);
    }
    // Tested after the walk because the chunks are accepted in any order.
    if (!haveHeader)
        return Fail(error, "animated cursor without a header");
    if (!(flags & 1))
        return Fail(error, "raw animated cursor frames are not supported");
    if (icons.empty())
        return Fail(error, "animated cursor without frames");
    for (const auto& [bytes, length] : icons) {
        CursorImage image;
        if (!ParseIconImage(bytes, length, image, error))
            return false;
        out.frames.push_back(std::move(image));
    }
    // A missing or oversized step count becomes one step per frame.
    if (steps == 0 || steps > kMaxFrames)
        steps = uint32_t(out.frames.size());
    for (uint32_t i = 0; i < steps; ++i) {
        // Steps beyond the stored sequence show the frame of their own number, which must exist as
        // well.
        uint32_t frame = (flags & 2) && i < sequence.size() ? sequence[i] : i;
        if (frame >= out.frames.size())
            return Fail(error, "cursor step names a missing frame");
        uint32_t jiffies = i < rates.size() ? rates[i] : defaultRate;
        // Held to 1 to 3600, so no step lasts 0 ms and the product below fits in 32 bits: 1 gives
        // 16 ms, 10 gives 166, 3600 gives 60000.
        if (jiffies == 0)
            jiffies = 1;
        if (jiffies > 60 * 60)
            jiffies = 60 * 60;
        out.sequence.push_back(frame);
        // Rates count sixtieths of a second.
        out.durationsMs.push_back(jiffies * 1000 / 60);
    }
    return true;
}

} // namespace platform
