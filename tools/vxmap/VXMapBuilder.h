// Builds a zone's map files from a short description:
//
//   map <id>                              the map identifier
//   size <cells wide> <cells high>        cells are 16 x 8 pixels
//   blocked <x> <y> <w> <h>               blocked cells (attribute bit 0), drawn dark
//   tinted <x> <y> <w> <h> <rrggbb>       cells of attribute 2 (dark ground: a performer on it
//                                         is drawn at half brightness), drawn in the tint
//   ground <x> <y> <w> <h> <rrggbb>       plain cells (attribute 0) drawn in the colour: roads,
//                                         fields, floors; blocked, water and tinted lines win
//   water <x> <y> <w> <h> <rrggbb>        blocked cells (attribute bit 0) drawn in the colour
//   covered <x> <y> <w> <h> <limit row>   a covering (cells) in every piece it touches
//   zonemap <width> <height>              the size of the small zone picture
//
// It writes, under an installation folder, "resource\map\%05d\%05d.s08" and its ".s14"
// companion (one zlib-packed map mass a piece: cells, coverings and an overlay picture),
// "%03d.s10" row files of 512 x 256 JPEG pieces (cell grid, dark blocked cells; with
// --numbers each piece's column and row in large digits, to see which pieces stream in),
// "resource\zonemap\%05d.s01" (the map scaled down) and "%05d.inf". The same
// description gives the same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VXMapRect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
    uint32_t extra = 0; // tint colour 0xRRGGBB or a covering's limit row
    bool Holds(uint32_t cx, uint32_t cy) const { return cx >= x && cx - x < w && cy >= y && cy - y < h; }
};

struct VXMapDescription {
    uint32_t mapId = 1;
    uint32_t cellsWide = 0, cellsHigh = 0;
    std::vector<VXMapRect> blocked, tinted, ground, covered, water;
    uint32_t zoneMapWidth = 200, zoneMapHeight = 100;
    // Not part of the description: vxmap --numbers draws each piece's column and row.
    bool pieceNumbers = false;

    // 1 blocked (water too), 2 tinted, 0 free (coloured ground too); cells outside the map are
    // blocked.
    uint16_t Attribute(uint32_t cx, uint32_t cy) const;
    // The drawn colour (R, G, B) of a map pixel, digits aside.
    void Colour(uint32_t px, uint32_t py, uint8_t rgb[3]) const;
};

// False with a message on a bad line.
bool VXParseMapDescription(const std::string& text, VXMapDescription* out, std::string* error);
// The description of the default map (tools/vxmap/default.vxmap, also built in).
const char* VXDefaultMapDescription();
// Writes every file of the map under the installation folder (a host path).
bool VXBuildMap(const VXMapDescription& map, const std::string& installFolder, std::string* error);
// Encodes RGB samples as a baseline JPEG at the builder's quality.
std::vector<uint8_t> VXEncodeMapJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);
// The picture of one piece (512 x 256 RGB samples) as the builder draws it (with its column and
// row when the map asks for piece numbers).
std::vector<uint8_t> VXDrawMapPiece(const VXMapDescription& map, uint32_t column, uint32_t row);
