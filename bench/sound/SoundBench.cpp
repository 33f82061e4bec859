// Mixing one second of audio (43 buffers of 1024 frames) against real time, and the same raw
// sources mixed by SDL2_mixer. SDL2_mixer mixes on its device thread; it runs on SDL's disk
// driver writing to /dev/null without pacing, and the driver's own cost (measured with nothing
// playing) is taken off its time, so what is compared is the mixing.
#include "bench/common/BenchRatio.h"
#include "platform/AudioSink.h"
#include "resources/VXSoundDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBufferBytes = 4096;
constexpr uint32_t kBuffersPerSecond = 43; // 43 x 1024 frames, just under one second
constexpr double kSecondsPerIteration = double(kBuffersPerSecond) * (kBufferBytes / 4) / kRate;

// Gives every buffer straight back: the mixer never waits for a device.
class NullSink : public platform::AudioSink {
public:
    bool Open(const platform::AudioFormat&, DoneCallback onDone) override {
        onDone_ = std::move(onDone);
        return true;
    }
    bool Queue(const int16_t* samples) override {
        benchmark::DoNotOptimize(samples[0]);
        onDone_();
        return true;
    }
    void Close() override {}

private:
    DoneCallback onDone_;
};

// Two seconds of tones and noise per file, different for each.
std::vector<int16_t> Signal(uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<int16_t> pcm(size_t(kRate) * 2 * 2);
    double f = 200 + 50 * seed;
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        double t = double(i) / kRate;
        pcm[i * 2] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * f * t) + int(gen() % 2000) - 1000);
        pcm[i * 2 + 1] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * f * 1.25 * t) + int(gen() % 2000) - 1000);
    }
    return pcm;
}

struct Fixtures {
    std::string folder;
    std::vector<std::string> raw, ogg;
    std::vector<std::vector<int16_t>> rawData;

    Fixtures() {
        char pattern[] = "/tmp/vxsoundbenchXXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        for (uint32_t i = 0; i < 8; ++i) {
            std::vector<int16_t> pcm = Signal(i);
            std::string path = folder + "/" + std::to_string(i) + ".raw";
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
            raw.push_back(path);
            rawData.push_back(std::move(pcm));
            std::string oggPath = folder + "/" + std::to_string(i) + ".ogg";
            std::string command = "oggenc -Q -r -B 16 -C 2 -R 44100 -q 4 -o " + oggPath + " " + path;
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "bench: oggenc failed (vorbis-tools missing?)\n");
            ogg.push_back(oggPath);
        }
    }
    ~Fixtures() { std::system(("rm -rf " + folder).c_str()); }
};

Fixtures& Files() {
    static Fixtures fixtures;
    return fixtures;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void MixSeconds(benchmark::State& state, const std::vector<std::string>& paths) {
    VXSoundDevice device(kRate, kBufferBytes, 6);
    device.SetSink(std::make_unique<NullSink>());
    if (device.Open() != VX_OK) {
        state.SkipWithError("device did not open");
        return;
    }
    for (const std::string& path : paths) {
        uint32_t handle;
        std::u16string wide = Wide(path);
        if (device.Play(&handle, wide.c_str(), 0, 0, 16384, 1) != VX_OK) {
            state.SkipWithError("sound did not start");
            return;
        }
    }
    for (auto _ : state)
        for (uint32_t i = 0; i < kBuffersPerSecond; ++i)
            device.MixNext();
    device.Close();
}

void BM_MixOgg(benchmark::State& state) {
    Fixtures& f = Files();
    std::vector<std::string> paths = f.ogg;
    paths.insert(paths.end(), f.raw.begin(), f.raw.end());
    MixSeconds(state, paths);
}
BENCHMARK(BM_MixOgg)->Unit(benchmark::kMillisecond);

void BM_MixRaw(benchmark::State& state) {
    Fixtures& f = Files();
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.insert(paths.end(), f.raw.begin(), f.raw.end());
    MixSeconds(state, paths); // 32 sources
}
BENCHMARK(BM_MixRaw)->Unit(benchmark::kMillisecond);

// The reference for the real-time ratios: one second of audio takes one second to play.
void BM_RealTime(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(kSecondsPerIteration);
}
BENCHMARK(BM_RealTime)->UseManualTime()->Unit(benchmark::kMillisecond);

std::atomic<uint64_t> g_mixedBytes{0};
void CountMixed(void*, Uint8*, int len) { g_mixedBytes += uint64_t(len); }

// Wall time for SDL2_mixer's device thread to produce `bytes` more bytes.
double WaitForMixed(uint64_t bytes) {
    uint64_t start = g_mixedBytes.load();
    auto t0 = std::chrono::steady_clock::now();
    while (g_mixedBytes.load() - start < bytes)
        std::this_thread::yield();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SdlMixerRaw(benchmark::State& state) {
    Fixtures& f = Files();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferBytes / 4) != 0) {
        state.SkipWithError("SDL2_mixer did not open");
        return;
    }
    Mix_SetPostMix(&CountMixed, nullptr);
    const uint64_t bytesPerIteration = uint64_t(kBuffersPerSecond) * kBufferBytes;
    // The driver's cost with nothing playing.
    WaitForMixed(bytesPerIteration);
    double idle = 1e9;
    for (int i = 0; i < 5; ++i)
        idle = std::min(idle, WaitForMixed(bytesPerIteration));

    Mix_AllocateChannels(32);
    std::vector<Mix_Chunk*> chunks;
    for (int i = 0; i < 32; ++i) {
        std::vector<int16_t>& pcm = f.rawData[i % 8];
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()), Uint32(pcm.size() * 2));
        chunks.push_back(chunk);
        Mix_PlayChannel(i, chunk, -1);
    }
    WaitForMixed(bytesPerIteration);
    for (auto _ : state)
        state.SetIterationTime(std::max(WaitForMixed(bytesPerIteration) - idle, 1e-6));
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    for (Mix_Chunk* chunk : chunks)
        Mix_FreeChunk(chunk);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
BENCHMARK(BM_SdlMixerRaw)->UseManualTime()->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("sound.mix_ogg.vs_realtime", "BM_MixOgg", "BM_RealTime/manual_time");
VX_BENCH_RATIO("sound.mix_raw.vs_realtime", "BM_MixRaw", "BM_RealTime/manual_time");
VX_BENCH_RATIO("sound.mix_raw.vs_sdl_mixer", "BM_MixRaw", "BM_SdlMixerRaw/manual_time");

} // namespace
