/*
 * Turns a text description of a map into the files a map needs under resource/map and
 * resource/zonemap. The parser fills a VXMapDescription with rectangles, and VXBuildMap asks it
 * for two things: colours, which become JPEG pieces and a small picture, and cell attributes,
 * which become one packed map mass for each piece. The masses are joined in a companion file, and
 * a generated text that points into it goes to VXResBuild. One ok flag runs through the stages, so
 * the first failure skips the later writes, while files already written stay.
 */
#include "tools/vxmap/VXMapBuilder.h"

#include "DefaultMap.h"
#include "core/VXByteReader.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Utf.h"
#include "resources/VXResourceIO.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceObjectManager.h"
#include "tools/vxres/VXResBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <jpeglib.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// A piece is therefore 512 / 16 = 32 cells wide and 256 / 8 = 32 cells high. MassBytes uses that
// 32 as a plain number, so these sizes cannot change alone.
constexpr uint32_t kPieceW = 512, kPieceH = 256, kCellW = 16, kCellH = 8;
constexpr uint32_t kDigitScale = 4;

// 3 x 5 digits, one row a character, the high bit on the left.
const uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Base 0 lets the prefix choose: "0x10" is 16 and "010" is octal 8. The minus sign is refused by
// hand because strtoull accepts it and wraps the value, and errno is cleared first because
// strtoull sets it only on overflow.
bool ParseU32(const std::string& token, uint32_t* out, int base = 0) {
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(token.c_str(), &end, base);
    if (token.empty() || *end || errno || v > 0xFFFFFFFFull || token[0] == '-')
        return false;
    *out = uint32_t(v);
    return true;
}

// Pads with zeros, so 42 becomes "00042". The parser limits map ids to 99999, which keeps the name
// at five digits.
std::string Id5(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%05u", id);
    return text;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::u16string wide = platform::FromUtf8(path.string());
    if (VXWriteWholeFile(wide.c_str(), bytes) != VX_OK) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Rounds up, so a partly filled piece still counts: 33 cells are 528 pixels and need two columns,
// and 33 rows of cells are 264 pixels and need two rows.
uint32_t PieceColumns(const VXMapDescription& m) { return (m.cellsWide * kCellW + kPieceW - 1) / kPieceW; }
uint32_t PieceRows(const VXMapDescription& m) { return (m.cellsHigh * kCellH + kPieceH - 1) / kPieceH; }

void DrawNumber(std::vector<uint8_t>& rgb, uint32_t x0, uint32_t y0, uint32_t value) {
    std::string digits = std::to_string(value);
    for (size_t i = 0; i < digits.size(); ++i) {
        const uint8_t* glyph = kDigits[digits[i] - '0'];
        for (uint32_t gy = 0; gy < 5 * kDigitScale; ++gy)
            for (uint32_t gx = 0; gx < 3 * kDigitScale; ++gx) {
                // The scale turns each glyph bit into a 4 x 4 block. Column 0 reads bit 2, so a
                // row of 6 (binary 110) lights the left and middle blocks and leaves the right one
                // dark.
                if (!(glyph[gy / kDigitScale] >> (2 - gx / kDigitScale) & 1))
                    continue;
                // Digits advance by 16 pixels: 12 for the glyph and 4 for the gap.
                uint32_t x = x0 + uint32_t(i) * 4 * kDigitScale + gx, y = y0 + gy;
                // Pixels beyond the piece are dropped, which keeps the index inside rgb. The
                // buffer must have the size of a whole piece.
                if (x < kPieceW && y < kPieceH) {
                    uint8_t* p = &rgb[(size_t(y) * kPieceW + x) * 3];
                    p[0] = p[1] = p[2] = 250;
                }
            }
    }
}

// The mass of one piece as a saved resource file, read back as bytes.
bool MassBytes(const VXMapDescription& m, uint32_t column, uint32_t row, const fs::path& scratch,
               std::vector<uint8_t>* bytes, std::string* error) {
    VXResourceMapMass mass;
    if (mass.Init() != VX_OK || mass.CreateNew() != VX_OK) {
        *error = "cannot create a map mass";
        return false;
    }
    // The first cell of this piece in map cells; column 2 starts at cell 64. Cells past the map's
    // edge still get a value, because Attribute answers 1 for them.
    const uint32_t cx0 = column * 32, cy0 = row * 32;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) mass.GetMassInfo()->SetCell(x, y, int16_t(m.Attribute(cx0 + x, cy0 + y)));
    std::vector<uint32_t> size, limit, start;
    // Keeps the rectangles that share at least one cell with this piece. The far edges are
    // exclusive: x 30 with width 2 ends at 32 and so stays out of column 1.
    for (const VXMapRect& c : m.covered) {
        if (c.x >= cx0 + 32 || c.x + c.w <= cx0 || c.y >= cy0 + 32 || c.y + c.h <= cy0)
            continue;
        // The x goes in the high 16 bits and the y in the low ones, so 3, 5 becomes 0x30005. This
        // relies on the parser's limit of 65535. A rectangle across several pieces is listed whole
        // in each of them, in map cells and not cut to the piece.
        start.push_back(c.x << 16 | c.y);
        size.push_back(c.w << 16 | c.h);
        limit.push_back(c.extra);
    }
    // The three lists are parallel: one index in all of them describes one rectangle.
    mass.GetCoveringInfo()->SetEntries(size, limit, start);
    // The overlay picture: one pixel a cell, covered cells opaque, the rest black.
    CGfxImage overlay;
    overlay.width = overlay.height = 32;
    overlay.rgba.assign(32 * 32 * 4, 0);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            uint8_t* p = &overlay.rgba[(y * 32 + x) * 4];
            p[3] = 255;
            for (const VXMapRect& c : m.covered)
                if (c.Holds(cx0 + x, cy0 + y))
                    p[0] = p[1] = p[2] = 200;
        }
    std::vector<uint8_t> png;
    if (EncodePngImage(overlay, png) != 0) {
        *error = "cannot encode an overlay";
        return false;
    }
    mass.GetMassInfo()->SetImage(png.data(), uint32_t(png.size()));
    // The same scratch file is overwritten for each piece, so its bytes have to be read back
    // before the next piece is made.
    const fs::path file = scratch / "mass.s10";
    std::u16string wide = platform::FromUtf8(file.string());
    if (mass.Save(wide.c_str()) != VX_OK || VXReadWholeFile(wide.c_str(), *bytes) != VX_OK) {
        *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace

// The order of the tests decides where rectangles overlap: a cell that is both blocked and tinted
// gives 1. Cells outside the map count as blocked, so the unused part of an edge piece cannot be
// entered.
uint16_t VXMapDescription::Attribute(uint32_t cx, uint32_t cy) const {
    if (cx >= cellsWide || cy >= cellsHigh)
        return 1;
    for (const VXMapRect& r : blocked)
        if (r.Holds(cx, cy))
            return 1;
    for (const VXMapRect& r : water)
        if (r.Holds(cx, cy))
            return 1;
    for (const VXMapRect& r : tinted)
        if (r.Holds(cx, cy))
            return 2;
    return 0;
}

void VXMapDescription::Colour(uint32_t px, uint32_t py, uint8_t rgb[3]) const {
    const uint32_t cx = px / kCellW, cy = py / kCellH;
    // Pieces have a fixed size, so those at the right and bottom edges can reach past the map.
    // That part is black.
    if (cx >= cellsWide || cy >= cellsHigh) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    // Each piece its own ground shade, so a piece drawn in the wrong place shows.
    const uint32_t column = px / kPieceW, row = py / kPieceH;
    // Column 5, row 4 gives r = 80 + 25 = 105, g = 130 + 20 = 150 and b = 70 + 0 = 70. The largest
    // values are 155, 170 and 130, so they fit a byte.
    int r = 80 + int(column % 4) * 25, g = 130 + int(row % 3) * 20, b = 70 + int((column + row) % 3) * 30;
    const uint16_t attribute = Attribute(cx, cy);
    if (attribute == 1) {
        r = g = b = 35;
        // Water blocks like a wall but is drawn in its own colour (a wall drawn over it wins).
        const bool wall = std::any_of(blocked.begin(), blocked.end(), [&](const VXMapRect& w) { return w.Holds(cx, cy); });
        // The first water rectangle in the description that holds the cell decides, and its
        // colour, red in the high byte, replaces the dark grey completely.
        for (const VXMapRect& w : water)
            if (!wall && w.Holds(cx, cy)) {
                r = int(w.extra >> 16 & 0xFF);
                g = int(w.extra >> 8 & 0xFF);
                b = int(w.extra & 0xFF);
                break;
            }
    } else {
        // Tinted ground and plain coloured ground look alike; only the tint darkens who stands on it.
        for (const VXMapRect& t : attribute == 2 ? tinted : ground)
            if (t.Holds(cx, cy)) {
                // Here the colour is mixed half and half with the piece's shade, so pieces stay
                // distinguishable: 80 with 0xFF gives 167. Only the first matching rectangle
                // counts, and on tinted cells ground rectangles are not looked at.
                r = (r + int(t.extra >> 16 & 0xFF)) / 2;
                g = (g + int(t.extra >> 8 & 0xFF)) / 2;
                b = (b + int(t.extra & 0xFF)) / 2;
                break;
            }
    }
    // Darkens the first pixel column and row of each cell to three quarters (80 becomes 60), which
    // draws a grid over every kind of ground.
    if (px % kCellW == 0 || py % kCellH == 0) {
        r = r * 3 / 4;
        g = g * 3 / 4;
        b = b * 3 / 4;
    }
    rgb[0] = uint8_t(r);
    rgb[1] = uint8_t(g);
    rgb[2] = uint8_t(b);
}

bool VXParseMapDescription(const std::string& text, VXMapDescription* out, std::string* error) {
    // Everything is collected in a local description and moved out at the end, so a failed parse
    // leaves *out as it was.
    VXMapDescription m;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        // A "#" starts a comment only as the first character of a line's first word. After other
        // words it is read as a number and fails the line.
        if (w.empty() || w[0][0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        // v[i] is the number for word w[i], and v[0] stays 0 for the keyword. Numbers are read
        // before the keyword is judged, so an unknown keyword followed by text is reported as a
        // bad number.
        std::vector<uint32_t> v(w.size(), 0);
        const bool coloured = w[0] == "tinted" || w[0] == "ground" || w[0] == "water";
        // The fifth number of a coloured line is an RRGGBB colour and is read as hexadecimal even
        // without "0x". For a covered line it follows its prefix like the others.
        for (size_t i = 1; i < w.size(); ++i)
            if (!ParseU32(w[i], &v[i], coloured && i == 5 ? 16 : 0))
                return fail("not a number: " + w[i]);
        const std::string& op = w[0];
        if (op == "map" && w.size() == 2) {
            if (v[1] > 99999)
                return fail("map id above 99999");
            m.mapId = v[1];
        } else if (op == "size" && w.size() == 3) {
            // Pieces are keyed by 16-bit columns and rows; pixel sizes stay signed 32-bit.
            if (v[1] == 0 || v[2] == 0 || v[1] > 0x10000 || v[2] > 0x10000)
                return fail("size must be 1 to 65536 cells each way");
            m.cellsWide = v[1];
            m.cellsHigh = v[2];
        } else if ((op == "blocked" && w.size() == 5) || (op == "tinted" && w.size() == 6) ||
                   (op == "ground" && w.size() == 6) || (op == "covered" && w.size() == 6) ||
                   (op == "water" && w.size() == 6)) {
            if (v[1] > 0xFFFF || v[2] > 0xFFFF || v[3] > 0xFFFF || v[4] > 0xFFFF)
                return fail("rectangle beyond 65535 cells");
            // A blocked line has no fifth number, so its extra is 0. Rectangles add up in the
            // order of the lines, which matters to Colour, while a repeated map, size or zonemap
            // line replaces the earlier one.
            VXMapRect r{v[1], v[2], v[3], v[4], w.size() == 6 ? v[5] : 0};
            std::vector<VXMapRect>& to = op == "blocked" ? m.blocked
                                         : op == "tinted"  ? m.tinted
                                         : op == "ground"  ? m.ground
                                         : op == "water"   ? m.water
                                                           : m.covered;
            to.push_back(r);
        } else if (op == "zonemap" && w.size() == 3) {
            // Zero has to be refused because VXBuildMap divides by both numbers.
            if (v[1] == 0 || v[2] == 0 || v[1] > 4096 || v[2] > 4096)
                return fail("zone map size must be 1 to 4096 each way");
            m.zoneMapWidth = v[1];
            m.zoneMapHeight = v[2];
        } else {
            return fail("unknown or malformed line: " + line);
        }
    }
    // Width and height are set by the same line and neither may be 0, so testing one covers both.
    if (m.cellsWide == 0)
        return (*error = "no size line", false);
    *out = std::move(m);
    return true;
}

const char* VXDefaultMapDescription() { return kVXDefaultMap; }

std::vector<uint8_t> VXEncodeMapJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before the compressor is created, since creating it can
    // already report an error. The standard handler ends the process on a fatal error, so no call
    // here returns one to check.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate and grow the memory itself, which leaves
    // it to this function to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own. The
    // rows are read straight from rgb, which must hold width * height * 3 bytes.
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and size are final only after jpeg_finish_compress. The bytes are copied before
    // the free below, because destroying the compressor does not release this buffer.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// Each pixel is asked for in map coordinates, so neighbouring pieces join without a seam. The
// buffer is always a whole piece, also at the map's edges.
std::vector<uint8_t> VXDrawMapPiece(const VXMapDescription& m, uint32_t column, uint32_t row) {
    std::vector<uint8_t> rgb(size_t(kPieceW) * kPieceH * 3);
    for (uint32_t y = 0; y < kPieceH; ++y)
        for (uint32_t x = 0; x < kPieceW; ++x)
            m.Colour(column * kPieceW + x, row * kPieceH + y, &rgb[(size_t(y) * kPieceW + x) * 3]);
    if (m.pieceNumbers) {
        // The column number is drawn above the row number. The second starts 24 pixels lower, at
        // 30, which leaves 4 pixels below the 20 pixel digits.
        DrawNumber(rgb, 6, 6, column);
        DrawNumber(rgb, 6, 6 + 6 * kDigitScale, row);
    }
    return rgb;
}

bool VXBuildMap(const VXMapDescription& m, const std::string& installFolder, std::string* error) {
    const std::string id = Id5(m.mapId);
    // Absolute, because the resource builder reads the names in the description relative to the
    // folder it writes into: a relative folder would be counted twice.
    std::error_code ec;
    const fs::path root = fs::absolute(fs::path(installFolder), ec);
    const fs::path mapFolder = root / "resource" / "map" / id;
    const fs::path zoneMapFolder = root / "resource" / "zonemap";
    const fs::path scratch = mapFolder / "vxmap-scratch";
    // The error code only keeps these calls from throwing. Whether the folders can be used is
    // decided by the is_directory test that follows.
    fs::create_directories(scratch, ec);
    fs::create_directories(zoneMapFolder, ec);
    if (!fs::is_directory(scratch) || !fs::is_directory(zoneMapFolder)) {
        *error = "cannot create the folders under " + installFolder;
        return false;
    }
    const uint32_t columns = PieceColumns(m), rows = PieceRows(m);
    bool ok = true;

    // Row files.
    for (uint32_t row = 0; ok && row < rows; ++row) {
        std::vector<std::vector<uint8_t>> pictures;
        for (uint32_t column = 0; column < columns; ++column)
            pictures.push_back(VXEncodeMapJpeg(kPieceW, kPieceH, VXDrawMapPiece(m, column, row)));
        // A row file is the number of pictures, then the size of each, then the JPEGs end to end,
        // with all numbers 32-bit little endian. With three pieces the header takes 4 + 12 = 16
        // bytes, so the first picture starts at byte 16.
        std::vector<uint8_t> file(4 + 4 * pictures.size());
        VXStoreLE32(file.data(), uint32_t(pictures.size()));
        for (size_t i = 0; i < pictures.size(); ++i) {
            VXStoreLE32(&file[4 + 4 * i], uint32_t(pictures[i].size()));
        }
        for (const auto& p : pictures) file.insert(file.end(), p.begin(), p.end());
        char name[16];
        // Three digits are the minimum and not a limit: 65536 cells of height make 2048 rows, and
        // the last file is then 2047.s10.
        std::snprintf(name, sizeof name, "%03u.s10", row);
        ok = WriteBytes(mapFolder / name, file, error);
    }

    // Zone, companion and zone map through the resource builder, in a registry of their own.
    // Identifiers are drawn at random; a fixed seed gives the same bytes on every run.
    VXResourceObjectManager registry;
    registry.Init();
    // Adding the map id gives each map a seed of its own while repeated builds of one map still
    // agree.
    registry.SeedIds(0x5EED0001u + m.mapId);
    {
        // The scope lasts to the end of this block, so the masses and the VXResBuild call both run
        // inside it.
        VXResourceRegistryScope scope(&registry);
        std::vector<uint8_t> companion;
        std::ostringstream zone;
        const fs::path s08 = mapFolder / (id + ".s08"), s14 = mapFolder / (id + ".s14");
        zone << "zone " << s08.string() << "\n  info 0 " << m.cellsWide << " " << m.cellsHigh << " 0 0 0 0 0\n"
             << "  pack " << columns << " " << rows << "\n";
        for (uint32_t row = 0; ok && row < rows; ++row)
            for (uint32_t column = 0; ok && column < columns; ++column) {
                std::vector<uint8_t> mass;
                if (!(ok = MassBytes(m, column, row, scratch, &mass, error)))
                    break;
                // compressBound gives the room for the worst case. compress2 then overwrites
                // packedSize with the length really used, so only that many bytes of packed are
                // taken afterwards.
                uLongf packedSize = compressBound(uLong(mass.size()));
                std::vector<uint8_t> packed(packedSize);
                if (compress2(packed.data(), &packedSize, mass.data(), uLong(mass.size()), 9) != Z_OK) {
                    *error = "cannot pack a map mass";
                    ok = false;
                    break;
                }
                // The companion's size before the append is this mass's offset, so the line has to
                // be written first. Two masses packed to 300 and 200 bytes get the offsets 0 and
                // 300.
                zone << "  cell " << column << " " << row << " " << packedSize << " " << mass.size() << " "
                     << companion.size() << "\n";
                companion.insert(companion.end(), packed.begin(), packed.begin() + packedSize);
            }
        if (ok)
            ok = WriteBytes(s14, companion, error);
        zone << "  companion " << s14.string() << "\nend\n";

        // The small picture: the map scaled down, nearest pixel.
        CGfxImage small;
        small.width = int32_t(m.zoneMapWidth);
        small.height = int32_t(m.zoneMapHeight);
        // Filling with 255 makes the picture opaque, because Colour writes only the three colour
        // bytes of each pixel.
        small.rgba.assign(size_t(small.width) * small.height * 4, 255);
        const uint64_t mapW = uint64_t(m.cellsWide) * kCellW, mapH = uint64_t(m.cellsHigh) * kCellH;
        for (uint32_t y = 0; y < m.zoneMapHeight; ++y)
            for (uint32_t x = 0; x < m.zoneMapWidth; ++x)
                m.Colour(uint32_t(x * mapW / m.zoneMapWidth), uint32_t(y * mapH / m.zoneMapHeight),
                         &small.rgba[(size_t(y) * small.width + x) * 4]);
        std::vector<uint8_t> png;
        const fs::path picture = scratch / "zonemap.png";
        // A UI animation frame holds its picture and 8 bytes more, which the player leaves out.
        if (ok && EncodePngImage(small, png) == 0)
            png.insert(png.end(), 8, 0);
        // After a failed encode the eight bytes are not added, so an empty result shows here as a
        // size of 8 or less.
        if (ok && (png.size() <= 8 || !WriteBytes(picture, png, error))) {
            *error = "cannot write " + picture.string();
            ok = false;
        }
        zone << "animation " << (zoneMapFolder / (id + ".s01")).string() << "\n  frame " << picture.string()
             << " 1000 0 0\nend\n";
        // The text names the companion and the scratch picture by absolute path. Both have been
        // written by now, and the scratch folder must last until this call returns.
        if (ok)
            ok = VXResBuild(zone.str(), root.string(), error);
    }

    // Zone map information: UTF-16 LE after a byte-order mark.
    if (ok) {
        std::ostringstream inf;
        inf << "zoneWidth=" << uint64_t(m.cellsWide) * kCellW << "\r\nzoneHeight=" << uint64_t(m.cellsHigh) * kCellH
            << "\r\nXOffset=0\r\nYOffset=0\r\nSmallWidth=" << m.zoneMapWidth << "\r\nSmallHeight=" << m.zoneMapHeight
            << "\r\n";
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        // The text is plain ASCII, so a zero byte after each character gives its UTF-16 LE form.
        // Zone sizes are in pixels: 100 cells of width become 1600.
        for (char c : inf.str()) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(0);
        }
        ok = WriteBytes(zoneMapFolder / (id + ".inf"), bytes, error);
    }
    // Reached after success and failure alike once the folders exist. With the error code, a
    // scratch folder that cannot be deleted neither throws nor changes the result.
    fs::remove_all(scratch, ec);
    return ok;
}
