/*
 * Draws a set of effect pictures in code and has them packed into animation files. WriteFolder
 * paints each one on a Canvas; Writer saves the frames as PNG files in a scratch folder and
 * records them in a text description, while mask bitmaps go straight to the effect folder.
 * VXBuildEffectFolder then passes the description to VXResBuild and removes the scratch folder,
 * which must last until that call returns. Errors on the way are thrown as Failure and end as a
 * false result with a message.
 */
#include "tools/vxres/VXEffectFolder.h"

#include "gfx/CGfxImageCodec.h"
#include "platform/Files.h"
#include "tools/vxres/VXResBuilder.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace VXEffectFolder;

struct Rgba {
    uint8_t r, g, b, a;
};

// An RGBA picture the builder paints with rectangles and ellipses.
struct Canvas {
    CGfxImage image;
    // Starts fully transparent, so whatever a shape leaves unpainted stays clear.
    Canvas(int w, int h) {
        image.width = w;
        image.height = h;
        image.rgba.assign(size_t(w) * h * 4, 0);
    }
    // Points outside the picture are dropped, so shapes may run over the edge. The pixel is
    // replaced, alpha included, not blended.
    void Put(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return;
        uint8_t* p = image.Pixel(x, y);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    // x1 and y1 are exclusive, and an empty or reversed box paints nothing.
    void Fill(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, c);
    }
    // Fills the ellipse inside the box; a ring when `inner` is above 0.
    void Ellipse(int w, int h, Rgba c, double inner = 0) {
        // The centre falls between pixels when a side is even: for w = 16 it is 7.5, and x = 0
        // lies at -7.5 / 8 = -0.94 of the radius, so the shape is symmetric and reaches the box's
        // edges.
        double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double dx = (x - cx) / (w / 2.0), dy = (y - cy) / (h / 2.0);
                double d = dx * dx + dy * dy;
                // d is a squared distance, hence inner * inner: an inner of 0.5 keeps d from 0.25
                // to 1, a ring half the radius thick.
                if (d <= 1.0 && d >= inner * inner)
                    Put(x, y, c);
            }
    }
};

// libpng's writer over a byte vector: RGBA, 8 bits a channel.
struct PngOut {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t>* out = nullptr;
    // Runs on every return of VXEncodeRgbaPng, the one after a longjmp included. libpng accepts
    // null here, so a half-made writer is fine as well.
    ~PngOut() { png_destroy_write_struct(&png, &info); }
};

// libpng does not allow its error handler to return; this jumps back to the setjmp in
// VXEncodeRgbaPng.
void PngFail(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void PngQuiet(png_structp, png_const_charp) {}
void PngAppend(png_structp png, png_bytep data, size_t length) {
    auto* w = static_cast<PngOut*>(png_get_io_ptr(png));
    w->out->insert(w->out->end(), data, data + length);
}
void PngFlush(png_structp) {}

// Runs under the caller's setjmp, so a libpng error leaves it in the middle. Keep objects with
// destructors out of it, since the jump would skip them.
bool WriteBody(PngOut& w, const CGfxImage& image) {
    png_set_write_fn(w.png, &w, PngAppend, PngFlush);
    png_set_IHDR(w.png, w.info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(w.png, const_cast<png_bytep>(image.Pixel(0, y)));
    png_write_end(w.png, nullptr);
    return true;
}

} // namespace

// The output counts only when the result is true; a failure midway can leave part of a PNG in it.
bool VXEncodeRgbaPng(const CGfxImage& image, std::vector<uint8_t>& out) {
    out.clear();
    PngOut w;
    w.out = &out;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    if (!w.png)
        return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info)
        return false;
    // Must come before the first call in WriteBody that can fail. The second return, after an
    // error, is nonzero and ends the encoding.
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    return WriteBody(w, image);
}

namespace {

// Carries a message from the drawing helpers up to VXBuildEffectFolder, which turns it into its
// error text.
struct Failure {
    std::string message;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw Failure{"cannot write " + path};
}

// Collects pictures into a scratch folder and the animation blocks that pack them.
class Writer {
public:
    Writer(std::string effect, std::string scratch) : effect_(std::move(effect)), scratch_(std::move(scratch)) {}

    // One animation file: frames of (canvas, ms), anchored at (ax, ay).
    void Animation(const std::string& name, const std::vector<std::pair<Canvas, int>>& frames, int ax = 0,
                   int ay = 0) {
        // The description is text for VXResBuild: an "animation" line with the target file, a
        // "frame" line for each picture with its path, time and anchor, then "end".
        description_ << "animation " << effect_ << "/" << name << "\n";
        for (const auto& [canvas, ms] : frames) {
            std::vector<uint8_t> png;
            if (!VXEncodeRgbaPng(canvas.image, png))
                throw Failure{"cannot encode a frame of " + name};
            // The counter runs on across animations. The pictures are packed only after all are
            // drawn, so a name used twice would overwrite an earlier frame.
            std::string picture = scratch_ + "/f" + std::to_string(pictures_++) + ".png";
            WriteBytes(picture, png);
            description_ << "  frame " << picture << " " << ms << " " << ax << " " << ay << "\n";
        }
        description_ << "end\n";
    }
    void Bitmap(const std::string& name, const Canvas& canvas) {
        std::vector<uint8_t> bmp;
        if (EncodeBmpImage(canvas.image, bmp) != 0)
            throw Failure{"cannot encode " + name};
        WriteBytes(effect_ + "/" + name, bmp);
    }
    std::string Description() const { return description_.str(); }

private:
    std::string effect_, scratch_;
    std::ostringstream description_;
    int pictures_ = 0;
};

// A negative variant means no suffix: Name(30, 4) gives "00030-4.s01" and Name(30) gives
// "00030.s01".
std::string Name(unsigned id, int variant = -1) {
    char name[32];
    if (variant >= 0)
        std::snprintf(name, sizeof name, "%05u-%d.s01", id, variant);
    else
        std::snprintf(name, sizeof name, "%05u.s01", id);
    return name;
}

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kEdge{40, 40, 60, 255};

// Bubble piece k: the frame's dark edge line along the outer sides, white inside; corners
// rounded by leaving the far corner clear.
Canvas BubblePiece(int k, bool asMask) {
    int w = kPieceWidth[k], h = kPieceHeight[k];
    Canvas c(w, h);
    // In the mask the edge and the body are both white, because the outline is as opaque as the
    // inside.
    Rgba body = asMask ? Rgba{255, 255, 255, 255} : kWhite;
    Rgba edge = asMask ? Rgba{255, 255, 255, 255} : kEdge;
    c.Fill(0, 0, w, h, body);
    auto line = [&](int x0, int y0, int x1, int y1) { c.Fill(x0, y0, x1, y1, edge); };
    // Pieces 0 to 3 are the corners (top left, top right, bottom left, bottom right) and 4 to 7
    // the top, right, bottom and left sides. Piece 8 is the tail, and any other stays a plain
    // filled box.
    switch (k) {
    case 0: line(0, 0, w, 2), line(0, 0, 2, h); break;
    case 1: line(0, 0, w, 2), line(w - 2, 0, w, h); break;
    case 2: line(0, h - 2, w, h), line(0, 0, 2, h); break;
    case 3: line(0, h - 2, w, h), line(w - 2, 0, w, h); break;
    case 4: line(0, 0, w, 2); break;
    case 5: line(w - 2, 0, w, h); break;
    case 6: line(0, h - 2, w, h); break;
    case 7: line(0, 0, 2, h); break;
    case 8: // the tail: a triangle pointing down
        c.Fill(0, 0, w, h, kClear);
        for (int y = 0; y < h; ++y) {
            // Half the row's width, shrinking towards the tip; multiplying first keeps the integer
            // division fine-grained. In a 16 x 8 piece it is 8 at the top row, 4 at row 4 and 1 at
            // the last.
            int half = (w / 2) * (h - y) / h;
            // In the picture each row is laid in the edge colour, then covered with white except
            // for two pixels at either end, which leaves the slanted outline. Rows with half at 2
            // or less stay all edge and form the tip.
            c.Fill(w / 2 - half, y, w / 2 + half, y + 1, y >= h - 2 || !asMask ? edge : body);
            if (!asMask && half > 2)
                c.Fill(w / 2 - half + 2, y, w / 2 + half - 2, y + 1, kWhite);
        }
        break;
    default: break;
    }
    if (k <= 3) {
        // Round the outer corner: clear a 3 x 3 triangle.
        int cx = (k == 1 || k == 3) ? w - 1 : 0, cy = (k >= 2) ? h - 1 : 0;
        // Clears 3 + 2 + 1 = 6 pixels, stepping inwards from the corner: a nonzero cx or cy means
        // the right or bottom side, so the step there is negative.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j + i < 3; ++j)
                c.Put(cx + (cx ? -i : i), cy + (cy ? -j : j), asMask ? Rgba{0, 0, 0, 255} : kClear);
    }
    if (asMask) {
        // A mask bitmap is grey: white opaque, black clear.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = c.image.Pixel(x, y);
                // Pixels left clear, such as those beside the tail, turn black; the rounded
                // corners were already put in as opaque black. Alpha is then made full, so the
                // grey value alone carries the mask.
                uint8_t v = p[3] ? p[0] : 0;
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
    }
    return c;
}

// 3 x 5 block glyphs of the digits, a row a string.
const char* const kGlyphs[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
};

// Digit d of style s, frame f: white blocks (tints multiply them), the second frame a shade
// darker, each style a little greyer so the styles tell apart.
Canvas Digit(int d, int style, int frame) {
    int w = DigitWidth(d), h = kDigitHeight;
    Canvas c(w, h);
    // Ranges from 255 for style 0, frame 0 down to 255 - 72 - 40 = 143 for style 9, frame 1, so it
    // never leaves a byte.
    uint8_t v = uint8_t(255 - style * 8 - frame * 40);
    Rgba ink{v, v, v, 255};
    // "1" keeps only its middle column and foot, centred in its narrower box.
    int shift = d == 1 ? -2 : 0;
    // Black one pixel around every block first, the blocks over it: the outline keeps digits
    // readable on any ground and over any figure, and the hit's tint, which multiplies the ink,
    // leaves black as it is.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                if (kGlyphs[d][row][col] != '#')
                    continue;
                // Each glyph cell is a 2 x 2 block. For row 1, column 2 without a shift, the ink
                // covers x 6 to 7 and y 4 to 5, and the black pass x 5 to 8 and y 3 to 6. With a
                // single pass, one block's outline would eat into its neighbour's ink.
                const int x = 2 + shift + col * 2, y = 2 + row * 2, grow = pass == 0 ? 1 : 0;
                c.Fill(x - grow, y - grow, x + 2 + grow, y + 2 + grow, pass == 0 ? Rgba{0, 0, 0, 255} : ink);
            }
    return c;
}

Canvas Drop(int kind) {
    int w = kDropWidth[kind], h = kDropHeight[kind];
    Canvas c(w, h);
    // A streak leaning left; drawn mirrored it leans with the wind.
    for (int y = 0; y < h; ++y) {
        // Runs from the right edge at the top to the left edge at the bottom: in a 4 x 16 picture
        // x goes from 3 to 3 - 15 * 4 / 16 = 0. Alpha grows on the way down, from 120 to just
        // under 240.
        int x = (w - 1) - y * w / h;
        c.Put(x, y, Rgba{200, 210, 255, uint8_t(120 + 120 * y / h)});
    }
    return c;
}

Canvas Ring(int w, int h, Rgba colour, double inner) {
    Canvas c(w, h);
    c.Ellipse(w, h, colour, inner);
    return c;
}

// An arrow of 32 x 32 pointing in a direction code (0 up, 1 down, 2 left, 3 right, 4 up-right,
// 5 down-left, 6 up-left, 7 down-right).
Canvas Arrow(int direction, Rgba colour) {
    // The order of both tables follows the direction codes and must stay in step. Rows grow
    // downwards, so up is -1.
    static const int kDx[8] = {0, 0, -1, 1, 1, -1, -1, 1};
    static const int kDy[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    Canvas c(32, 32);
    // The shaft passes through the centre (16, 16), 12 steps each way, so a straight arrow spans 4
    // to 28. k thickens it to three pixels: sideways for up and down, vertically for left and
    // right.
    for (int t = -12; t <= 12; ++t)
        for (int k = -1; k <= 1; ++k)
            c.Put(16 + kDx[direction] * t + (kDy[direction] != 0 ? k : 0),
                  16 + kDy[direction] * t + (kDx[direction] != 0 ? k : 0), colour);
    // k / 3 truncates to -1, 0 or 1, so the fills share one lower right corner and add up to a 5 x
    // 5 block at the tip. For direction 3 it covers x 25 to 29 and y 13 to 17.
    for (int k = -4; k <= 4; ++k)
        c.Fill(16 + kDx[direction] * 12 - 2 + k / 3, 16 + kDy[direction] * 12 - 2 + k / 3,
               16 + kDx[direction] * 12 + 2, 16 + kDy[direction] * 12 + 2, colour);
    return c;
}

// Saves the frames and mask bitmaps and returns the description of the animations; the animation
// files themselves do not exist until VXResBuild has run. The numbers passed to Name become the
// file names.
void WriteFolder(const std::string& effect, const std::string& scratch, std::string* description) {
    Writer w(effect, scratch);
    // Each piece gives a pair under one number: "00010.s01" holds the coloured picture and
    // "00010.bmp" its mask.
    for (int k = 0; k < 10; ++k) {
        w.Animation(Name(10 + k), {{BubblePiece(k, false), 1000}});
        char name[32];
        std::snprintf(name, sizeof name, "%05d.bmp", 10 + k);
        w.Bitmap(name, BubblePiece(k, true));
    }
    for (int kind = 0; kind < 3; ++kind) {
        // The first frame is a cross one pixel thick and the second a disc, 200 ms each. For a
        // side of 5 the cross lies on column 2 and row 2.
        int side = kFlakeSide[kind];
        Canvas a(side, side), b(side, side);
        a.Fill(side / 2, 0, side / 2 + 1, side, kWhite);
        a.Fill(0, side / 2, side, side / 2 + 1, kWhite);
        b.Ellipse(side, side, kWhite);
        // The three kinds take numbers 20 to 22 here, then 23 to 25 for the streaks and 26 to 28
        // for the splashes. A fourth kind would run into the next group's numbers.
        w.Animation(Name(20 + kind), {{a, 200}, {b, 200}});
        w.Animation(Name(23 + kind), {{Drop(kind), 1000}});
        w.Animation(Name(26 + kind),
                    {{Ring(kSplashWidth[kind], kSplashHeight[kind], Rgba{200, 210, 255, 200}, 0.5), 1000}});
    }
    w.Animation(Name(29), {{Ring(64, 64, Rgba{255, 200, 0, 255}, 0.6), 100},
                           {Ring(64, 64, Rgba{255, 120, 0, 255}, 0.4), 100}},
                32, 32);
    for (int d = 0; d < 10; ++d) {
        for (int style = 0; style < 10; ++style) {
            std::vector<std::pair<Canvas, int>> frames = {{Digit(d, style, 0), kDigitFrameMs},
                                                          {Digit(d, style, 1), kDigitFrameMs}};
            // Styles 0 to 8 get a suffix and style 9 the plain name: digit 4 gives "00034-0.s01"
            // to "00034-8.s01", then "00034.s01".
            w.Animation(style < 9 ? Name(30 + d, style) : Name(30 + d), frames);
        }
    }
    // Four frames that fade out, with alpha 255, 215, 175 and 135; the alpha of the colour passed
    // in is not used. The anchor (24, 12) given below is the middle of the 48 x 24 ring.
    auto marker = [](Rgba colour) {
        std::vector<std::pair<Canvas, int>> frames;
        for (int f = 0; f < 4; ++f)
            frames.push_back({Ring(48, 24, Rgba{colour.r, colour.g, colour.b, uint8_t(255 - f * 40)}, 0.7), 100});
        return frames;
    };
    w.Animation(Name(30003), marker(Rgba{255, 60, 60, 255}), 24, 12);
    w.Animation(Name(30005), marker(Rgba{60, 255, 60, 255}), 24, 12);
    w.Animation(Name(30006), {{Ring(16, 8, kWhite, 0), 100}, {Ring(24, 12, kWhite, 0.5), 100},
                              {Ring(32, 16, kWhite, 0.8), 100}},
                8, 4);
    const Rgba hit[2] = {{255, 255, 0, 255}, {255, 80, 0, 255}};
    // Numbers 70024 and 70025 each get a burst of rings 16, 24 and 32 pixels wide, plus eight
    // arrows whose suffixes, -0 to -7, are the direction codes of Arrow.
    for (int e = 0; e < 2; ++e) {
        std::vector<std::pair<Canvas, int>> burst;
        for (int f = 0; f < 3; ++f)
            burst.push_back({Ring(16 + 8 * f, 16 + 8 * f, hit[e], 0.5), 80});
        w.Animation(Name(70024 + e), burst, 16, 16);
        // The direction variants serve missiles.
        for (int direction = 0; direction < 8; ++direction)
            w.Animation(Name(70024 + e, direction), {{Arrow(direction, hit[e]), 100}}, 16, 16);
    }
    *description = w.Description();
}

} // namespace

// Creates both folders if needed. The error pointer may be null, and then only the result tells of
// a failure.
bool VXBuildEffectFolder(const std::string& installation, std::string* error) {
    std::string effect = installation + "/resource/effect";
    std::string scratch = installation + "/.effect-frames";
    try {
        if (!platform::MakeDirectories(effect) || !platform::MakeDirectories(scratch))
            throw Failure{"cannot create " + effect};
        std::string description;
        WriteFolder(effect, scratch, &description);
        std::string message;
        // Needs the scratch pictures on disk, since the description names them by path; the
        // removal below must stay after it.
        bool built = VXResBuild(description, scratch, &message);
        std::error_code ignored;
        // Done before the result is looked at, so the pictures go whether or not packing worked.
        // The error_code form does not throw on a file system error, so a folder that cannot be
        // removed does not fail the build.
        std::filesystem::remove_all(scratch, ignored);
        if (!built)
            throw Failure{message};
    } catch (const Failure& failure) {
        if (error)
            *error = failure.message;
        return false;
    }
    return true;
}
