/*
 * Builds an animated cursor in memory from the inside out: each picture becomes a complete cursor
 * image, the images become chunks of a list, and the list joins the header and rates inside one
 * RIFF file. Every chunk is finished before it is wrapped, because its size stands in front of its
 * content. All numbers are written low byte first.
 */
#include "tools/vxres/VXCursorWriter.h"


namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>* out, const char* tag) { out->insert(out->end(), tag, tag + 4); }

void PutChunk(std::vector<uint8_t>* out, const char* tag, const std::vector<uint8_t>& body) {
    PutTag(out, tag);
    // The size leaves out the padding byte, which only keeps the next chunk on an even offset: a
    // body of 5 bytes records 5 and takes 4 + 4 + 5 + 1 = 14.
    Put32(out, uint32_t(body.size()));
    out->insert(out->end(), body.begin(), body.end());
    if (body.size() & 1)
        out->push_back(0);
}

// One ".cur" image: the directory, a bitmap header, BGRA rows bottom-up, then the AND mask
// (bit set where the picture is transparent) bottom-up.
std::vector<uint8_t> CursorImage(const CGfxImage& picture, int hotX, int hotY) {
    const uint32_t w = uint32_t(picture.width), h = uint32_t(picture.height);
    // Mask rows have one bit a pixel and are padded to 32 bits: a width of 32 takes 4 bytes, 33
    // takes 8.
    const uint32_t maskStride = (w + 31) / 32 * 4;
    const uint32_t dibBytes = 40 + w * h * 4 + maskStride * h;
    std::vector<uint8_t> out;
    Put16(&out, 0);
    Put16(&out, 2); // a cursor
    Put16(&out, 1);
    out.push_back(uint8_t(w & 0xFF)); // 256 is written as 0
    out.push_back(uint8_t(h & 0xFF));
    out.push_back(0);
    out.push_back(0);
    // In a cursor's directory entry these two fields hold the hot spot; an icon has its planes and
    // bit depth there.
    Put16(&out, uint32_t(hotX));
    Put16(&out, uint32_t(hotY));
    Put32(&out, dibBytes);
    // The offset of the image: a 6-byte directory header plus one 16-byte entry.
    Put32(&out, 22);
    Put32(&out, 40);
    Put32(&out, w);
    Put32(&out, h * 2); // colour rows and mask rows
    Put16(&out, 1);
    Put16(&out, 32);
    Put32(&out, 0);
    Put32(&out, w * h * 4 + maskStride * h);
    for (int i = 0; i < 4; ++i)
        Put32(&out, 0);
    for (uint32_t row = h; row-- > 0;)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = picture.Pixel(int32_t(x), int32_t(row));
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1. Only alpha 0 sets a
    // bit; a partly transparent pixel counts as drawn.
    for (uint32_t row = h; row-- > 0;) {
        std::vector<uint8_t> bits(maskStride, 0);
        for (uint32_t x = 0; x < w; ++x)
            if (picture.Pixel(int32_t(x), int32_t(row))[3] == 0)
                bits[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

} // namespace

std::vector<uint8_t> VXEncodeAnimatedCursor(const std::vector<VXCursorFrame>& frames, int hotX, int hotY) {
    if (frames.empty())
        return {};
    for (const VXCursorFrame& f : frames)
        if (f.picture.width <= 0 || f.picture.height <= 0 || f.picture.width > 256 || f.picture.height > 256 ||
            f.picture.rgba.size() != size_t(f.picture.width) * size_t(f.picture.height) * 4)
            return {};
    if (hotX < 0 || hotY < 0 || hotX >= frames[0].picture.width || hotY >= frames[0].picture.height)
        return {};

    std::vector<uint8_t> header;
    // The header's own size: nine 32-bit fields.
    Put32(&header, 36);
    Put32(&header, uint32_t(frames.size())); // frames
    Put32(&header, uint32_t(frames.size())); // steps, one a frame in order
    for (int i = 0; i < 4; ++i)
        Put32(&header, 0); // size and depth come from the images
    // The default time of a step. With several frames the "rate" chunk below gives each its own
    // time instead.
    Put32(&header, frames.size() > 1 ? frames[0].jiffies : 0);
    Put32(&header, 1); // frames are cursor images
    std::vector<uint8_t> list;
    PutTag(&list, "fram");
    for (const VXCursorFrame& f : frames)
        PutChunk(&list, "icon", CursorImage(f.picture, hotX, hotY));

    std::vector<uint8_t> body;
    PutTag(&body, "ACON");
    PutChunk(&body, "anih", header);
    if (frames.size() > 1) {
        std::vector<uint8_t> rates;
        for (const VXCursorFrame& f : frames)
            Put32(&rates, f.jiffies);
        PutChunk(&body, "rate", rates);
    }
    PutChunk(&body, "LIST", list);
    std::vector<uint8_t> file;
    PutTag(&file, "RIFF");
    // Counts everything after this field, "ACON" included. The chunks are already padded, so the
    // body is even and needs no padding of its own.
    Put32(&file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}
