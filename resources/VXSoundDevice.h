// The software sound mixer: playing sounds are mixed into 16-bit stereo buffers with Q14
// gains and handed to the audio sink. There is no mixing thread: the client calls MixNext
// every frame until it reports that no buffer is free; the sink's thread only gives played
// buffers back, under the one lock.
#pragma once

#include "core/VXResult.h"
#include "core/VXTypes.h"
#include "platform/AudioSink.h"
#include "resources/VXSoundMix.h"
#include "resources/VXSoundSource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class VXSoundDevice {
public:
    VXSoundDevice(uint32_t sampleRate, uint32_t bytesPerBuffer, uint32_t bufferCount);
    ~VXSoundDevice();
    VXSoundDevice(const VXSoundDevice&) = delete;
    VXSoundDevice& operator=(const VXSoundDevice&) = delete;

    // Plays through this sink instead of the SDL one (tests, tools); before Open.
    void SetSink(std::unique_ptr<platform::AudioSink> sink);

    // 0x10001 when the mixing buffers cannot be had, 0x10004 for a buffer size that is not a
    // whole number of stereo frames, 0x10007 when the output cannot be opened.
    VXResult Open();
    // Stops output and destroys every playing sound.
    void Close();
    // Releases the handle table's storage; before the device is deleted.
    void Cleanup();

    VXResult SetEffectVolume(uint32_t q14);
    void SetMusicVolume(uint32_t q14);
    uint32_t GetEffectVolume() const { return effectVolume_; }
    uint32_t GetMusicVolume() const { return musicVolume_; }

    // Starts the sound file at path after delayMs; *handle names it for Stop and
    // SetSourcePosition. 0x10001 out of memory, 0x10004 without a handle to fill, 0x10005 when
    // the file cannot be opened, 0x10006 for an Ogg stream that cannot be played.
    VXResult Play(uint32_t* handle, const VXChar* path, uint32_t music, uint32_t delayMs, uint16_t volume,
                  uint32_t loop);
    // Why the last Play refused its file, in words for a person ("" when it played).
    const std::string& GetPlayProblem() const { return playProblem_; }
    void Stop(uint32_t handle);
    void SetSourcePosition(uint32_t handle, int32_t dx, int32_t dy);

    // Mixes and queues one buffer: 0, or 0x10007 when not open, 0x10011 when no buffer is free.
    VXResult MixNext();

    uint32_t GetFreeCount() const;
    uint32_t GetSourceCount() const { return static_cast<uint32_t>(sources_.size()); }
    VXSoundSource* FindSource(uint32_t handle) const;
    bool IsOpen() const { return opened_ != 0; }

private:
    struct Entry {
        uint32_t handle;
        std::unique_ptr<VXSoundSource> source;
    };

    // The sink's thread: one more buffer may be filled.
    void BufferDone();
    size_t IndexOf(uint32_t handle) const;

    uint32_t bytesPerBuffer_;
    uint32_t bufferCount_;
    uint32_t sampleRate_;
    uint32_t musicVolume_ = 16384;
    uint32_t effectVolume_ = 16384;
    std::unique_ptr<platform::AudioSink> sink_;
    mutable std::mutex lock_; // guards freeCount_ only
    uint32_t freeCount_ = 0;
    uint32_t nextIndex_ = 0;
    std::vector<Entry> sources_; // in the order sounds were started
    uint32_t opened_ = 0;
    VXMixBuffer mix_; // 32-bit sums that stick at their limits
    std::vector<int16_t> scratch_;
    std::string playProblem_;
};
