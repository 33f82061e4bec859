/*
 * Holds two users of fixed-size sample buffers: a byte ring drained in pieces of whatever size is
 * asked for, and a recording sink that reports buffers as played on request. Both count the
 * unplayed buffers, refuse another at bufferCount, and take none before Reset or a successful
 * Open. The ring returns the number of finished buffers to its caller, while the recording sink
 * calls onDone_ for each.
 */
#include "platform/AudioSink.h"

#include <algorithm>
#include <cstring>

namespace platform {

void AudioBufferRing::Reset(uint32_t bytesPerBuffer, uint32_t bufferCount) {
    storage_.assign(size_t(bytesPerBuffer) * bufferCount, 0);
    bytesPerBuffer_ = bytesPerBuffer;
    bufferCount_ = bufferCount;
    head_ = count_ = offset_ = 0;
}

bool AudioBufferRing::Push(const int16_t* samples) {
    if (!samples || bufferCount_ == 0 || count_ == bufferCount_)
        return false;
    // With 6 slots, head 4 and 3 queued, the next buffer goes to slot (4 + 3) % 6 = 1.
    uint32_t slot = (head_ + count_) % bufferCount_;
    std::memcpy(storage_.data() + size_t(slot) * bytesPerBuffer_, samples, bytesPerBuffer_);
    ++count_;
    return true;
}

uint32_t AudioBufferRing::Pull(uint8_t* out, uint32_t bytes) {
    uint32_t finished = 0;
    while (bytes > 0 && count_ > 0) {
        // A pull may stop inside a slot. With 4096-byte slots and offset 4000, 200 bytes come as
        // 96 from this slot and 104 from the next.
        uint32_t piece = std::min(bytes, bytesPerBuffer_ - offset_);
        std::memcpy(out, storage_.data() + size_t(head_) * bytesPerBuffer_ + offset_, piece);
        out += piece;
        bytes -= piece;
        offset_ += piece;
        if (offset_ == bytesPerBuffer_) {
            offset_ = 0;
            head_ = (head_ + 1) % bufferCount_;
            --count_;
            ++finished;
        }
    }
    if (bytes > 0)
        std::memset(out, 0, bytes); // the mixer fell behind: play silence
    return finished;
}

bool CaptureAudioSink::Open(const AudioFormat& format, DoneCallback onDone) {
    if (failOpen_)
        return false;
    format_ = format;
    onDone_ = std::move(onDone);
    pending_ = 0;
    open_ = true;
    return true;
}

bool CaptureAudioSink::Queue(const int16_t* samples) {
    if (!open_ || !samples || pending_ >= format_.bufferCount)
        return false;
    buffers_.emplace_back(samples, samples + format_.bytesPerBuffer / 2);
    ++pending_;
    if (playImmediately_)
        Play(1);
    return true;
}

void CaptureAudioSink::Close() {
    open_ = false;
    pending_ = 0;
}

uint32_t CaptureAudioSink::Play(uint32_t n) {
    uint32_t played = 0;
    while (played < n && pending_ > 0) {
        // Lowered before the callback, so a callback that queues again finds the place free.
        --pending_;
        ++played;
        if (onDone_)
            onDone_();
    }
    return played;
}

std::vector<int16_t> CaptureAudioSink::Samples() const {
    std::vector<int16_t> all;
    for (const auto& buffer : buffers_)
        all.insert(all.end(), buffer.begin(), buffer.end());
    return all;
}

} // namespace platform
