// The audio sinks under the mixer: the ring the SDL sink drains, and the SDL sink itself on
// SDL's dummy driver.
#include "platform/AudioSink.h"
#include "resources/VXSoundDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::vector<int16_t> Filled(uint32_t samples, int16_t value) { return std::vector<int16_t>(samples, value); }

TEST(SoundSink, RingReportsEachBufferOnceWhateverThePieceSize) {
    const uint32_t bytes = 4096, count = 6;
    // The pieces match a buffer (4096), split it evenly (4), cover two at once (8192) or straddle
    // its end (1000 and 3000), so one pull may finish no buffer, one or two.
    for (uint32_t piece : {4096u, 1000u, 4u, 8192u, 3000u}) {
        SCOPED_TRACE(piece);
        platform::AudioBufferRing ring;
        ring.Reset(bytes, count);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_TRUE(ring.Push(Filled(bytes / 2, int16_t(i + 1)).data()));
        EXPECT_FALSE(ring.Push(Filled(bytes / 2, 99).data())); // full
        std::vector<uint8_t> out;
        uint32_t finished = 0;
        std::vector<uint8_t> chunk(piece);
        // Reading runs one buffer length past the six queued, to at least 4096 * 7 = 28672 bytes,
        // so the tail must come from an empty ring.
        while (out.size() < bytes * (count + 1)) {
            finished += ring.Pull(chunk.data(), piece);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(finished, count);
        EXPECT_EQ(ring.Queued(), 0u);
        for (uint32_t i = 0; i < count; ++i) {
            int16_t sample;
            // The last sample of buffer i starts at i * 4096 + 4094; a buffer cut short or out of
            // order would show another value there.
            std::memcpy(&sample, out.data() + i * bytes + bytes - 2, 2);
            EXPECT_EQ(sample, int16_t(i + 1)); // in order, whole
        }
        // After the queue runs dry: silence.
        EXPECT_EQ(out[bytes * count], 0);
        EXPECT_EQ(out.back(), 0);
    }
}

TEST(SoundSink, RingTakesABufferAgainOnceOneIsPlayed) {
    platform::AudioBufferRing ring;
    // Sizes here are in bytes: four 16-bit samples fill one 8-byte buffer, and two such buffers
    // fill the ring.
    ring.Reset(8, 2);
    ASSERT_TRUE(ring.Push(Filled(4, 1).data()));
    ASSERT_TRUE(ring.Push(Filled(4, 2).data()));
    uint8_t out[12];
    EXPECT_EQ(ring.Pull(out, 4), 0u); // half a buffer is not a played buffer
    EXPECT_FALSE(ring.Push(Filled(4, 3).data()));
    // The 4 bytes left of the first buffer and the 8 of the second make exactly 12, so both finish
    // in this one call.
    EXPECT_EQ(ring.Pull(out, 12), 2u);
    EXPECT_TRUE(ring.Push(Filled(4, 3).data()));
}

// Returns buffers from a thread of its own, as a driver does, while the mixer keeps queueing.
class ThreadedSink : public platform::AudioSink {
public:
    bool Open(const platform::AudioFormat& format, DoneCallback onDone) override {
        // The callback and the flag are set before the thread starts, because the thread reads
        // both at once.
        onDone_ = std::move(onDone);
        running_ = true;
        player_ = std::thread([this] {
            while (running_) {
                // While the thread runs, only it raises returned_, so the count cannot pass
                // queued_ between this test and the increment.
                if (returned_ < queued_) {
                    ++returned_;
                    onDone_();
                } else {
                    std::this_thread::yield();
                }
            }
        });
        return true;
    }
    bool Queue(const int16_t*) override {
        ++queued_;
        return true;
    }
    void Close() override {
        running_ = false;
        // The joinable test lets Close run again after the thread has ended. Once joined, Drain
        // can use returned_ and the callback without a rival.
        if (player_.joinable())
            player_.join();
    }
    // After Close: gives back what is still queued.
    void Drain() {
        while (returned_ < queued_) {
            ++returned_;
            onDone_();
        }
    }
    uint64_t Queued() const { return queued_; }

private:
    DoneCallback onDone_;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> queued_{0}, returned_{0};
    std::thread player_;
};

TEST(SoundSink, FreeCountStaysExactWithBuffersReturnedFromAnotherThread) {
    VXSoundDevice device(44100, 64, 6);
    auto owned = std::make_unique<ThreadedSink>();
    // The device takes ownership below, so this plain pointer is used only before the device is
    // closed.
    ThreadedSink* sink = owned.get();
    device.SetSink(std::move(owned));
    ASSERT_EQ(device.Open(), VX_OK);
    uint64_t mixed = 0;
    while (mixed < 20000) {
        // With all six buffers out, MixNext reports no buffer and the loop simply tries again
        // until the player thread returns one.
        VXResult result = device.MixNext();
        ASSERT_TRUE(result == VX_OK || result == VX_E_NO_SOUND_BUFFER);
        mixed += result == VX_OK;
    }
    sink->Close();
    EXPECT_EQ(sink->Queued(), mixed);
    sink->Drain();
    // Each queued buffer has now been returned once, so a lost or doubled update of the shared
    // count would show as something other than six.
    EXPECT_EQ(device.GetFreeCount(), 6u);
    device.Close();
}

TEST(SoundSink, SdlSinkOnTheDummyDriver) {
    // A driver already chosen in the environment is kept.
    if (!std::getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    VXSoundDevice device(44100, 4096, 6);
    ASSERT_EQ(device.Open(), VX_OK);
    int queued = 0;
    while (device.MixNext() == VX_OK)
        ++queued;
    // More than six is possible, since the driver may return a buffer while this loop is still
    // filling.
    EXPECT_GE(queued, 6);
    // The driver gives buffers back as it plays them (about 23 ms each).
    bool refilled = false;
    // Polls for at most 400 * 5 ms, about two seconds, and stops at the first free buffer.
    for (int i = 0; i < 400 && !refilled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        refilled = device.GetFreeCount() > 0;
    }
    EXPECT_TRUE(refilled);
    EXPECT_LE(device.GetFreeCount(), 6u);
    device.Close();
    device.Cleanup();
}

} // namespace
