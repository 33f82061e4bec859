// Audio output: a queue of fixed-size buffers of 16-bit stereo samples. The mixer fills a
// buffer whenever one is free; the sink reports each buffer it has finished with exactly once,
// so the mixer's count of free buffers never drifts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

struct AudioFormat {
    uint32_t sampleRate = 44100;
    uint32_t bytesPerBuffer = 4096; // a multiple of 4 (one stereo frame of two 16-bit samples)
    uint32_t bufferCount = 6;
};

class AudioSink {
public:
    // Called once for every queued buffer that has been played; may run on the driver's thread.
    using DoneCallback = std::function<void()>;

    virtual ~AudioSink() = default;
    // Starts output; false when the device cannot be opened with this format.
    virtual bool Open(const AudioFormat& format, DoneCallback onDone) = 0;
    // Copies one buffer of bytesPerBuffer bytes to the end of the queue; false when the sink is
    // closed or already holds bufferCount buffers.
    virtual bool Queue(const int16_t* samples) = 0;
    // Stops output; buffers still queued are dropped without a done call.
    virtual void Close() = 0;
};

// The sink of the programs: SDL2 audio (the driver SDL picks, "dummy" under CI).
std::unique_ptr<AudioSink> CreateSdlAudioSink();

// The buffers queued to a device and not yet played, in order: filled by Push on the mixer's
// side, drained by Pull on the driver's side in whatever piece size the driver asks for.
// Not locked; its owner locks around it.
class AudioBufferRing {
public:
    void Reset(uint32_t bytesPerBuffer, uint32_t bufferCount);
    bool Push(const int16_t* samples);
    // Writes exactly `bytes` bytes to out (silence where the queue runs dry) and returns how
    // many buffers were finished by this pull.
    uint32_t Pull(uint8_t* out, uint32_t bytes);
    uint32_t Queued() const { return count_; }

private:
    std::vector<uint8_t> storage_;
    uint32_t bytesPerBuffer_ = 0;
    uint32_t bufferCount_ = 0;
    uint32_t head_ = 0;   // slot being played
    uint32_t count_ = 0;  // slots queued
    uint32_t offset_ = 0; // bytes of the head slot already played
};

// A sink for tests: keeps every queued buffer and plays nothing until told to.
class CaptureAudioSink : public AudioSink {
public:
    bool Open(const AudioFormat& format, DoneCallback onDone) override;
    bool Queue(const int16_t* samples) override;
    void Close() override;

    // Reports up to n of the oldest unplayed buffers as played; returns how many were.
    uint32_t Play(uint32_t n);
    // Reports each buffer as played from inside Queue, before Queue returns, as a fast driver may.
    void SetPlayImmediately(bool on) { playImmediately_ = on; }
    // Makes Open fail, as a missing device does.
    void SetFailOpen(bool on) { failOpen_ = on; }

    bool IsOpen() const { return open_; }
    uint32_t Pending() const { return pending_; }
    const AudioFormat& Format() const { return format_; }
    // Every buffer queued so far, each bytesPerBuffer / 2 samples.
    const std::vector<std::vector<int16_t>>& Buffers() const { return buffers_; }
    // All samples queued so far, in order.
    std::vector<int16_t> Samples() const;
    void ClearBuffers() { buffers_.clear(); }

private:
    AudioFormat format_;
    DoneCallback onDone_;
    std::vector<std::vector<int16_t>> buffers_;
    uint32_t pending_ = 0;
    bool open_ = false;
    bool playImmediately_ = false;
    bool failOpen_ = false;
};

} // namespace platform
