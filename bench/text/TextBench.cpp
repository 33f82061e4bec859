// Blended TrueType text against SDL2_ttf on the same 5-6-5 pixels, line breaking, and JPEG
// map pieces against libjpeg decoding alone.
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

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kText = "The quick brown fox jumps over";
const char16_t* kWideText = u"The quick brown fox jumps over";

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
    text.resize(500);
    for (auto _ : state) {
        TextLines lines;
        benchmark::DoNotOptimize(lines.Wrap(text.c_str(), 200, FixedAdvance));
    }
}

std::vector<uint8_t>& Piece() {
    static std::vector<uint8_t> bytes = [] {
        std::string ppm = "/tmp/vx-bench-piece.ppm", jpg = "/tmp/vx-bench-piece.jpg";
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n256 256\n255\n";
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
    SharedDisplay();
    VXSurfaceHolder holder;
    for (auto _ : state)
        benchmark::DoNotOptimize(holder.LoadJpeg(Piece().data(), uint32_t(Piece().size())));
}

void BM_LibjpegPiece(benchmark::State& state) {
    std::vector<uint8_t> rgb(256 * 256 * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, Piece().data(), Piece().size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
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
BENCHMARK(BM_OursJpegPiece);
BENCHMARK(BM_LibjpegPiece);
VX_BENCH_RATIO("text.blended.vs_sdl_ttf", "BM_OursBlended", "BM_SdlTtfBlended");
VX_BENCH_RATIO("jpeg.piece.vs_libjpeg", "BM_OursJpegPiece", "BM_LibjpegPiece");
