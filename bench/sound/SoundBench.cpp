// Mixing one second of audio (43 buffers of 1024 frames) against real time, and the same raw
// sources mixed by SDL2_mixer in the same process, on the same thread.
#include "bench/common/BenchRatio.h"
#include "platform/AudioSink.h"
#include "resources/VXSoundDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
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

// SDL2_mixer's own mixer, run in this process on this thread. The benchmark stands in for
// SDL's audio device: Mix_OpenAudio hands its mixing callback here instead of to a device
// thread, and the benchmark calls it for each buffer, as the device thread would. Timing a
// device thread from outside measured its scheduling more than its mixing.
SDL_AudioCallback g_mixerCallback = nullptr;
void* g_mixerUserdata = nullptr;
constexpr SDL_AudioDeviceID kFakeDevice = 77;

} // namespace

extern "C" {
SDL_AudioDeviceID SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int) {
    g_mixerCallback = desired->callback;
    g_mixerUserdata = desired->userdata;
    if (obtained) {
        *obtained = *desired;
        obtained->silence = 0;
        obtained->size = Uint32(desired->samples) * desired->channels * 2;
    }
    return kFakeDevice;
}
void SDL_PauseAudioDevice(SDL_AudioDeviceID, int) {}
void SDL_LockAudioDevice(SDL_AudioDeviceID) {}
void SDL_UnlockAudioDevice(SDL_AudioDeviceID) {}
void SDL_CloseAudioDevice(SDL_AudioDeviceID) { g_mixerCallback = nullptr; }
}

namespace {

void BM_SdlMixerRaw(benchmark::State& state) {
    Fixtures& f = Files();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferBytes / 4) != 0 ||
        !g_mixerCallback) {
        state.SkipWithError("SDL2_mixer did not open");
        return;
    }
    Mix_AllocateChannels(32);
    std::vector<Mix_Chunk*> chunks;
    for (int i = 0; i < 32; ++i) {
        std::vector<int16_t>& pcm = f.rawData[i % 8];
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()), Uint32(pcm.size() * 2));
        chunks.push_back(chunk);
        Mix_PlayChannel(i, chunk, -1);
    }
    std::vector<Uint8> buffer(kBufferBytes);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBuffersPerSecond; ++i) {
            g_mixerCallback(g_mixerUserdata, buffer.data(), int(buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    for (Mix_Chunk* chunk : chunks)
        Mix_FreeChunk(chunk);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
BENCHMARK(BM_SdlMixerRaw)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("sound.mix_ogg.vs_realtime", "BM_MixOgg", "BM_RealTime/manual_time");
VX_BENCH_RATIO("sound.mix_raw.vs_realtime", "BM_MixRaw", "BM_RealTime/manual_time");
VX_BENCH_RATIO("sound.mix_raw.vs_sdl_mixer", "BM_MixRaw", "BM_SdlMixerRaw");

} // namespace
