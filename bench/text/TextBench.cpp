// Blended TrueType text (Latin and CJK) against SDL2_ttf on the same 5-6-5 pixels, line
// breaking against measuring once, and JPEG map pieces against libjpeg decoding alone.
#include "bench/common/BenchRatio.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "resources/TextLines.h"
#include "resources/VXClientServices.h"
#include "resources/VXSurfaceHolder.h"
#include "resources/VXTTFont.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Client text and image code is timed against a reference given the same input. Blended text goes
// onto 5-6-5 surfaces and is compared with SDL_ttf rendering plus a blit, for a Latin sentence and
// a CJK line. Wrapping a paragraph is compared with measuring it once, and loading a JPEG piece
// with plain libjpeg decoding. Benchmarks that draw or load images first call SharedDisplay, which
// opens the display and registers its graphics context. BM_Wrap500 uses a fixed character width
// and takes part in no ratio.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The narrow and wide strings must hold the same sentence, or the two Latin benchmarks would draw
// different amounts of text.
const char* kText = "The quick brown fox jumps over";
const char16_t* kWideText = u"The quick brown fox jumps over";

// The display is given pointers to the context and the presenter, so it is declared after both and
// destroyed before them.
struct Display {
    Display() : presenter(GFX_FORMAT_565) {
        display = std::make_unique<CGfxDisplay>(&context);
        display->OpenDisplay(0, &presenter, 1024, 768, 0, 0, 0, 0);
        VXClientSetGfxContext(&context);
    }
    CGfxContext context;
    CGfxNullPresenter presenter;
    std::unique_ptr<CGfxDisplay> display;
};

// The context's address stays registered with the client code, so the object is static and
// outlives each benchmark that uses it.
Display& SharedDisplay() {
    static Display display;
    return display;
}

void BM_OursBlended(benchmark::State& state) {
    Display& d = SharedDisplay();
    TTFontInit();
    VXTTFont font;
    std::u16string path(kFont, kFont + std::char_traits<char>::length(kFont));
    if (font.Open(path.c_str(), 12) != TTF_OK) {
        state.SkipWithError("font");
        return;
    }
    CGfxSurface target(&d.context);
    target.CreateSurface(GFX_SURF_CLEAR, 400, 40);
    // The target is not cleared between passes, so from the second pass on the text is blended
    // over itself. The SDL benchmark does the same.
    for (auto _ : state)
        font.RenderTextBlended(&target, kWideText, 2, 2, 0xFFFFFF, 0);
    font.Close();
    TTFontQuit();
}

void BM_SdlTtfBlended(benchmark::State& state) {
    TTF_Init();
    TTF_Font* font = TTF_OpenFont(kFont, 12);
    if (!font) {
        state.SkipWithError("font");
        return;
    }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 400, 40, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Color white{255, 255, 255, 255};
    // SDL_ttf returns a new 32-bit surface for each call, so creating, blitting and freeing it are
    // all part of the measured cost. The blit writes the clipped rectangle back into its
    // destination argument, which is why that is set afresh on each pass.
    for (auto _ : state) {
        SDL_Surface* text = TTF_RenderUTF8_Blended(font, kText, white);
        SDL_Rect at{2, 2, 0, 0};
        SDL_BlitSurface(text, nullptr, target, &at);
        SDL_FreeSurface(text);
    }
    SDL_FreeSurface(target);
    TTF_CloseFont(font);
    TTF_Quit();
}

// Counts 7 for each character, which keeps font work out of the wrap timing. 28 characters measure
// 196 and a 29th brings 203, past the width of 200 that BM_Wrap500 wraps to.
int32_t FixedAdvance(const VXChar* text) {
    int32_t w = 0;
    for (; *text; ++text)
        w += 7;
    return w;
}

void BM_Wrap500(benchmark::State& state) {
    std::u16string text;
    while (text.size() < 500)
        text += u"lorem ipsum dolor sit amet ";
    // The phrase has 27 characters, so the loop stops at 513 and the text is cut to exactly 500.
    text.resize(500);
    for (auto _ : state) {
        TextLines lines;
        benchmark::DoNotOptimize(lines.Wrap(text.c_str(), 200, FixedAdvance));
    }
}

// A CJK line: 200 characters of a chat in a Debian CJK font, drawn blended each frame.
const char* kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char16_t kCjkSample[] = u"\u4eca\u5929\u6211\u4eec\u5728\u57ce\u95e8\u53e3\u96c6\u5408\uff0c"
                              u"\u4e00\u8d77\u53bb\u6253\u5996\u602a\u3002\u8c01\u6709\u591a\u4f59"
                              u"\u7684\u836f\u6c34\u53ef\u4ee5\u5206\u7ed9\u65b0\u624b\u5417\uff1f"
                              u"\u8c22\u8c22\u5927\u5bb6\uff01\u660e\u5929\u89c1\u3002";

// The sample has 42 characters, so five copies make 210 and the line is cut to 200. Each character
// is a single 16-bit unit, so the cut cannot split one.
std::u16string CjkLine() {
    std::u16string line;
    while (line.size() < 200)
        line += kCjkSample;
    line.resize(200);
    return line;
}

// Encodes each 16-bit unit on its own as one, two or three bytes, so a surrogate pair would come
// out as invalid UTF-8. For example, U+4ECA gives E4 from its top four bits, BB from the middle
// six and 8A from the low six. The 200-character CJK line becomes 600 bytes.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) { // the line holds no surrogates
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Opens the file only to see whether it is there. On failure the benchmark is already marked as
// skipped, so the caller just returns; both callers ask before starting their font library and
// have nothing to undo.
bool HaveCjkFont(benchmark::State& state) {
    if (FILE* f = std::fopen(kCjkFont, "rb")) {
        std::fclose(f);
        return true;
    }
    state.SkipWithError("no CJK font: install fonts-wqy-microhei (scripts/setup-deps)");
    return false;
}

void BM_OursBlendedCjk(benchmark::State& state) {
    if (!HaveCjkFont(state))
        return;
    Display& d = SharedDisplay();
    TTFontInit();
    VXTTFont font;
    std::u16string path(kCjkFont, kCjkFont + std::char_traits<char>::length(kCjkFont));
    if (font.Open(path.c_str(), 14) != TTF_OK) {
        state.SkipWithError("CJK font did not open");
        TTFontQuit();
        return;
    }
    std::u16string line = CjkLine();
    CGfxSurface target(&d.context);
    // At 14 pixels a character the 200 characters take 2800, which fits in the width of 3200. The
    // SDL target has the same size.
    target.CreateSurface(GFX_SURF_CLEAR, 3200, 40);
    for (auto _ : state)
        font.RenderTextBlended(&target, line.c_str(), 2, 2, 0xFFFFFF, 0);
    font.Close();
    TTFontQuit();
}

void BM_SdlTtfBlendedCjk(benchmark::State& state) {
    if (!HaveCjkFont(state))
        return;
    TTF_Init();
    TTF_Font* font = TTF_OpenFont(kCjkFont, 14);
    if (!font) {
        state.SkipWithError("CJK font did not open");
        TTF_Quit();
        return;
    }
    // Converted before the loop, so the UTF-8 encoding is not charged to SDL_ttf.
    std::string line = Utf8(CjkLine());
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 3200, 40, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Color white{255, 255, 255, 255};
    for (auto _ : state) {
        SDL_Surface* text = TTF_RenderUTF8_Blended(font, line.c_str(), white);
        SDL_Rect at{2, 2, 0, 0};
        SDL_BlitSurface(text, nullptr, target, &at);
        SDL_FreeSurface(text);
    }
    SDL_FreeSurface(target);
    TTF_CloseFont(font);
    TTF_Quit();
}

// Line breaking of a 2,000-character paragraph on the real font, against measuring it once.
std::u16string Paragraph() {
    // The sentence has 90 characters with its trailing space, so 23 copies make 2070 before the
    // cut to 2000.
    std::u16string text;
    while (text.size() < 2000)
        text += u"Travellers gather at the western gate at dawn; bring potions, a spare blade and patience. ";
    text.resize(2000);
    return text;
}

// Measures a line as it grows. Add returns the width of the whole run since the last Reset, not of
// the one character, so a longer line costs one step rather than a fresh measurement from its
// start. It keeps a reference to the font, which must outlive it.
class FontLineMeasure : public TextLineMeasure {
public:
    explicit FontLineMeasure(VXTTFont& font) : font_(font) {}
    void Reset() override { run_ = VXTextRun(); }
    int32_t Add(VXChar code) override {
        font_.MeasureNext(run_, code);
        return run_.Width();
    }

private:
    VXTTFont& font_;
    VXTextRun run_;
};

// Ties the font library and the font to one scope, so the early return on a failed open also
// cleans up. Check ok before using the font.
struct ParagraphFont {
    ParagraphFont() {
        TTFontInit();
        std::u16string path(kFont, kFont + std::char_traits<char>::length(kFont));
        ok = font.Open(path.c_str(), 12) == TTF_OK;
    }
    ~ParagraphFont() {
        font.Close();
        TTFontQuit();
    }
    VXTTFont font;
    bool ok = false;
};

void BM_WrapParagraph(benchmark::State& state) {
    ParagraphFont f;
    if (!f.ok) {
        state.SkipWithError("font");
        return;
    }
    std::u16string text = Paragraph();
    FontLineMeasure measure(f.font);
    for (auto _ : state) {
        TextLines lines;
        benchmark::DoNotOptimize(lines.Wrap(text.c_str(), 300, measure));
    }
}

// The reference for wrapping: the whole paragraph is sized in one call with no width limit, so no
// line breaks are looked for.
void BM_MeasureParagraphOnce(benchmark::State& state) {
    ParagraphFont f;
    if (!f.ok) {
        state.SkipWithError("font");
        return;
    }
    std::u16string text = Paragraph();
    for (auto _ : state) {
        int32_t width = 0, height = 0;
        f.font.SizeText(text.c_str(), &width, &height);
        benchmark::DoNotOptimize(width);
    }
}

std::vector<uint8_t>& Piece() {
    static std::vector<uint8_t> bytes = [] {
        std::string ppm = "/tmp/vx-bench-piece.ppm", jpg = "/tmp/vx-bench-piece.jpg";
        {
            // The inner block closes the stream, which flushes the picture to disk before cjpeg
            // reads it.
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n256 256\n255\n";
            // Red follows x, green follows y, and blue is their product scaled down to a byte: at
            // 255, 255 it is 65025 >> 8 = 254.
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    out << char(x) << char(y) << char((x * y) >> 8);
        }
        std::system(("cjpeg -quality 85 " + ppm + " > " + jpg).c_str());
        std::ifstream in(jpg, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

void BM_OursJpegPiece(benchmark::State& state) {
    // Called only for its effect: the graphics context must be registered before the holder loads
    // a picture.
    SharedDisplay();
    VXSurfaceHolder holder;
    for (auto _ : state)
        benchmark::DoNotOptimize(holder.LoadJpeg(Piece().data(), uint32_t(Piece().size())));
}

void BM_LibjpegPiece(benchmark::State& state) {
    // Sized for exactly the 256 x 256 picture that Piece makes, at three bytes a pixel. The rows
    // below are placed by the decoded size, so a larger piece would write past the end.
    std::vector<uint8_t> rgb(256 * 256 * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        // The error handler has to be in place before the decompressor is created, because
        // creation itself can report errors.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, Piece().data(), Piece().size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the
        // next row: row 10 starts at 10 * 256 * 3 = 7680.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb.data() + info.output_scanline * info.output_width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb.data());
    }
}

} // namespace

BENCHMARK(BM_OursBlended);
BENCHMARK(BM_SdlTtfBlended);
BENCHMARK(BM_Wrap500);
BENCHMARK(BM_OursBlendedCjk);
BENCHMARK(BM_SdlTtfBlendedCjk);
BENCHMARK(BM_WrapParagraph);
BENCHMARK(BM_MeasureParagraphOnce);
BENCHMARK(BM_OursJpegPiece);
BENCHMARK(BM_LibjpegPiece);
// The ratios refer to benchmarks by strings, which the compiler does not check against the
// functions, so a rename has to be made in both places.
VX_BENCH_RATIO("text.blended.vs_sdl_ttf", "BM_OursBlended", "BM_SdlTtfBlended");
VX_BENCH_RATIO("text.blended_cjk.vs_sdl_ttf", "BM_OursBlendedCjk", "BM_SdlTtfBlendedCjk");
VX_BENCH_RATIO("text.wrap.vs_measure_once", "BM_WrapParagraph", "BM_MeasureParagraphOnce");
VX_BENCH_RATIO("jpeg.piece.vs_libjpeg", "BM_OursJpegPiece", "BM_LibjpegPiece");
