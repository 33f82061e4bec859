// Pixel engine against references on the same pixels: memcpy and memset for whole-frame
// copies and fills, SDL2's blitter for colour keys and opacity, pixman for a 2x stretch.
// Frames are 1024 x 768 in 5-6-5.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/common/BenchRatio.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "gfx/CGfxSurface.h"

namespace {

// Times CGfxSurface blits and fills against the C library, SDL and pixman on buffers of matching
// size. One Scene, built on first use, holds the surfaces of the engine and their counterparts for
// the other libraries, and all benchmarks draw from it. Because it is shared, a benchmark that
// changes a mode on a surface has to put it back. The ratios at the end pair each engine benchmark
// with its reference.
constexpr int kW = 1024, kH = 768, kSprite = 64;

// The context is declared first because the display and the surfaces are constructed with its
// address, and members are built in order of declaration. The SDL surfaces are plain pointers that
// the destructor must free.
struct Scene {
    CGfxContext context;
    CGfxNullPresenter presenter{GFX_FORMAT_565};
    std::unique_ptr<CGfxDisplay> display = std::make_unique<CGfxDisplay>(&context);
    CGfxSurface frame{&context}, picture{&context}, sprite{&context}, half{&context};
    SDL_Surface* sdlFrame = nullptr;
    SDL_Surface* sdlPicture = nullptr;
    SDL_Surface* sdlSprite = nullptr;
    std::vector<uint16_t> raw1, raw2;
    std::vector<uint32_t> pixFrame, pixHalf;   // pixman wants 32-bit aligned rows

    Scene() {
        // The display is opened before any surface is created on the same context.
        display->OpenDisplay(0, &presenter, 64, 64, 0, 0, 0, 0);
        frame.CreateSurface(GFX_SURF_CLEAR, kW, kH);
        picture.CreateSurface(0, kW, kH);
        sprite.CreateSurface(0, kSprite, kSprite);
        half.CreateSurface(0, kW / 2, kH / 2);
        std::mt19937 rng(1);
        CGfxLockInfo lock;
        for (CGfxSurface* s : {&picture, &half}) {
            s->Lock(&lock);
            // yPitch is in bytes while bits points to 16-bit pixels, hence the division by 2: a
            // pitch of 2048 bytes is a step of 1024 pixels. The pitch may be wider than the row,
            // so rows are never assumed to be adjacent.
            for (int y = 0; y < lock.height; ++y)
                for (int x = 0; x < lock.width; ++x) lock.bits[y * (lock.yPitch / 2) + x] = static_cast<uint16_t>(rng());
            s->Unlock();
        }
        // A round sprite on a magenta key, as game sprites are.
        const uint16_t key = 0xF81F;
        // The engine takes the key as a 24-bit colour, while the pixels hold it in 5-6-5: full
        // red, no green and full blue give 0xF81F.
        sprite.SetColorKey(0x00FF00FF);
        sprite.Lock(&lock);
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                // A disc of radius 30 around (32, 32). The corner (0, 0) gives 1024 + 1024 = 2048,
                // not below 900, and gets the key; (32, 3) gives 841 and gets a random colour.
                const int dx = x - 32, dy = y - 32;
                lock.bits[y * (lock.yPitch / 2) + x] = dx * dx + dy * dy < 30 * 30 ? static_cast<uint16_t>(rng() | 1) : key;
            }
        sprite.Unlock();

        sdlFrame = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 16, SDL_PIXELFORMAT_RGB565);
        sdlPicture = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 16, SDL_PIXELFORMAT_RGB565);
        sdlSprite = SDL_CreateRGBSurfaceWithFormat(0, kSprite, kSprite, 16, SDL_PIXELFORMAT_RGB565);
        // CopyInto locks the surface itself, so it is called only after the Unlock above.
        CopyInto(picture, sdlPicture);
        CopyInto(sprite, sdlSprite);
        // SDL wants the key as a raw pixel value of the surface's format, not as the 24-bit colour
        // given to SetColorKey.
        SDL_SetColorKey(sdlSprite, SDL_TRUE, key);

        raw1.assign(static_cast<size_t>(kW) * kH, 0);
        raw2.assign(static_cast<size_t>(kW) * kH, 0x1234);
        // Two 16-bit pixels fit in each element: 1024 x 768 / 2 = 393216 for the frame, and 512 x
        // 384 / 2 = 98304 for the half picture.
        pixFrame.assign(static_cast<size_t>(kW) * kH / 2, 0);
        pixHalf.assign(static_cast<size_t>(kW / 2) * (kH / 2) / 2, 0);
        half.Lock(&lock);
        // Packs the rows without gaps, 512 pixels or 1024 bytes each, which is the stride
        // BM_StretchPixman gives to pixman.
        for (int y = 0; y < kH / 2; ++y)
            std::memcpy(reinterpret_cast<uint16_t*>(pixHalf.data()) + y * (kW / 2), lock.bits + y * (lock.yPitch / 2),
                        kW / 2 * 2);
        half.Unlock();
    }
    ~Scene() {
        SDL_FreeSurface(sdlFrame);
        SDL_FreeSurface(sdlPicture);
        SDL_FreeSurface(sdlSprite);
        // Ends the display while the surfaces still exist; left to the reverse order of
        // declaration, the surfaces would go first.
        display.reset();
    }
    // Copies row by row because the two pitches may differ. The target must be a 16-bit surface at
    // least as large as the source, as nothing is clipped here.
    static void CopyInto(CGfxSurface& from, SDL_Surface* to) {
        CGfxLockInfo lock;
        from.Lock(&lock);
        for (int y = 0; y < lock.height; ++y)
            std::memcpy(static_cast<uint8_t*>(to->pixels) + y * to->pitch, lock.bits + y * (lock.yPitch / 2), lock.width * 2);
        from.Unlock();
    }
};

// The first benchmark to call this pays for the set-up, before its timed loop starts. Later ones
// find the frame as the previous benchmark left it.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_Copy(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        s.frame.BltFast(0, 0, &s.picture, nullptr, 0, nullptr);
        benchmark::ClobberMemory();
    }
}
void BM_Memcpy(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // Two bytes per pixel: 786432 pixels make 1572864 bytes, the visible size of the frame in
        // BM_Copy.
        std::memcpy(s.raw1.data(), s.raw2.data(), s.raw1.size() * 2);
        benchmark::ClobberMemory();
    }
}
void BM_Fill(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        s.frame.FillRect(nullptr, 0x00336699, 0, nullptr);
        benchmark::ClobberMemory();
    }
}
void BM_Memset(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // Repeats a single byte, so each pixel becomes 0x5A5A; only the amount written matches
        // BM_Fill, not the colour.
        std::memset(s.raw1.data(), 0x5A, s.raw1.size() * 2);
        benchmark::ClobberMemory();
    }
}
void BM_ColorKey(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // 16 columns by 12 rows, 192 sprites a pass; 64 divides both sides of the frame, so none
        // is clipped.
        for (int y = 0; y < kH; y += kSprite)
            for (int x = 0; x < kW; x += kSprite) s.frame.BltFast(x, y, &s.sprite, nullptr, GFX_BLT_KEYSRC, nullptr);
        benchmark::ClobberMemory();
    }
}
void BM_ColorKeySdl(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        for (int y = 0; y < kH; y += kSprite)
            for (int x = 0; x < kW; x += kSprite) {
                // Made anew for each sprite because SDL_BlitSurface writes the clipped rectangle
                // back into it.
                SDL_Rect at{x, y, kSprite, kSprite};
                SDL_BlitSurface(s.sdlSprite, nullptr, s.sdlFrame, &at);
            }
        benchmark::ClobberMemory();
    }
}
void OpacityOurs(benchmark::State& state, uint32_t opacity) {
    Scene& s = TheScene();
    CGfxBltFx fx;
    // For GFX_BLT_OPACITY the opacity travels in element 1 of the effects.
    fx[1] = opacity;
    for (auto _ : state) {
        s.frame.BltFast(0, 0, &s.picture, nullptr, GFX_BLT_OPACITY, &fx);
        benchmark::ClobberMemory();
    }
}
void OpacitySdl(benchmark::State& state, uint8_t opacity) {
    Scene& s = TheScene();
    // Set outside the loop, so only the blits are timed. SDL counts alpha to 255, so 100 is about
    // 39 percent and 128 about half.
    SDL_SetSurfaceBlendMode(s.sdlPicture, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(s.sdlPicture, opacity);
    for (auto _ : state) {
        SDL_BlitSurface(s.sdlPicture, nullptr, s.sdlFrame, nullptr);
        benchmark::ClobberMemory();
    }
    // The picture belongs to the shared scene; without this, a later plain blit of it would still
    // blend.
    SDL_SetSurfaceAlphaMod(s.sdlPicture, 255);
    SDL_SetSurfaceBlendMode(s.sdlPicture, SDL_BLENDMODE_NONE);
}
void BM_Opacity(benchmark::State& state) { OpacityOurs(state, 100); }
void BM_OpacitySdl(benchmark::State& state) { OpacitySdl(state, 100); }
void BM_Opacity128(benchmark::State& state) { OpacityOurs(state, 128); }
void BM_Opacity128Sdl(benchmark::State& state) { OpacitySdl(state, 128); }
void BM_Stretch(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // Null rectangles mean the whole surfaces, so 512 x 384 is stretched to 1024 x 768 and
        // each source pixel covers 2 x 2.
        s.frame.Blt(nullptr, &s.half, nullptr, 0, nullptr);
        benchmark::ClobberMemory();
    }
}
void BM_StretchPixman(benchmark::State& state) {
    Scene& s = TheScene();
    // pixman takes strides in bytes: a half row is 512 pixels of 2 bytes, which equals kW, and a
    // full row is kW * 2.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kW / 2, kH / 2, s.pixHalf.data(), kW);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, s.pixFrame.data(), kW * 2);
    pixman_transform_t t;
    // The transform leads from target to source coordinates, so enlarging twice needs a scale of
    // 0.5: target column 1000 reads source column 500.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    // Releases only the image objects; the pixels stay with the vectors of the scene.
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

BENCHMARK(BM_Copy);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Fill);
BENCHMARK(BM_Memset);
BENCHMARK(BM_ColorKey);
BENCHMARK(BM_ColorKeySdl);
BENCHMARK(BM_Opacity);
BENCHMARK(BM_OpacitySdl);
BENCHMARK(BM_Opacity128);
BENCHMARK(BM_Opacity128Sdl);
BENCHMARK(BM_Stretch);
BENCHMARK(BM_StretchPixman);

// The names must match the registered ones exactly, since main finds the times by them.
VX_BENCH_RATIO("gfx.copy.vs_memcpy", "BM_Copy", "BM_Memcpy");
VX_BENCH_RATIO("gfx.fill.vs_memset", "BM_Fill", "BM_Memset");
VX_BENCH_RATIO("gfx.colorkey.vs_sdl", "BM_ColorKey", "BM_ColorKeySdl");
VX_BENCH_RATIO("gfx.opacity.vs_sdl", "BM_Opacity", "BM_OpacitySdl");
VX_BENCH_RATIO("gfx.opacity128.vs_sdl", "BM_Opacity128", "BM_Opacity128Sdl");
VX_BENCH_RATIO("gfx.stretch.vs_pixman", "BM_Stretch", "BM_StretchPixman");

} // namespace
