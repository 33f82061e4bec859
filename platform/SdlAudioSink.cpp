// SDL2 audio output. SDL pulls samples through a callback on its own thread; the callback
// drains the queued buffers and reports each one it has finished, outside the ring's lock.
#include "platform/AudioSink.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

class SdlAudioSink : public AudioSink {
public:
    ~SdlAudioSink() override { Close(); }

    bool Open(const AudioFormat& format, DoneCallback onDone) override {
        Close();
        if (format.bytesPerBuffer == 0 || format.bytesPerBuffer % 4 != 0 || format.bufferCount == 0)
            return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "audio: %s\n", SDL_GetError());
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ring_.Reset(format.bytesPerBuffer, format.bufferCount);
        }
        onDone_ = std::move(onDone);
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(format.sampleRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(format.bytesPerBuffer / 4);
        want.callback = &SdlAudioSink::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware wants.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            std::fprintf(stderr, "audio: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool Queue(const int16_t* samples) override {
        if (device_ == 0)
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        return ring_.Push(samples);
    }

    void Close() override {
        if (device_ == 0)
            return;
        // Waits for a callback in progress to end; none runs after this.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard<std::mutex> lock(mutex_);
        ring_.Reset(0, 0);
    }

private:
    static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioSink*>(userdata);
        uint32_t finished;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            finished = self->ring_.Pull(stream, len > 0 ? static_cast<uint32_t>(len) : 0);
        }
        for (uint32_t i = 0; i < finished; ++i)
            if (self->onDone_)
                self->onDone_();
    }

    SDL_AudioDeviceID device_ = 0;
    std::mutex mutex_;
    AudioBufferRing ring_;
    DoneCallback onDone_;
};

} // namespace

std::unique_ptr<AudioSink> CreateSdlAudioSink() { return std::make_unique<SdlAudioSink>(); }

} // namespace platform
