// The soak: the sample world played by random clicks and keys for minutes on end against the
// demo world server, under the sanitizers of the dev build. Nothing may crash or be reported, and
// the heap in use must stay flat once the first 30 s are over (sampled every 10 s).
//
//   VX_SOAK_SECONDS   how long to play (default 120)
//   VX_SOAK_SEED      the seed of the keys and of the world server (default 11)
#include "tests/client/SessionDriver.h"

#include "client/VXClientWorldServices.h"
#include "core/VXRandom.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count of the bytes in use (its runtime exports it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define VX_SOAK_SANITIZER_HEAP 1
#else
#include <malloc.h>
#endif

namespace {

// Bytes the program holds on its heap now (under the address sanitizer its own count, which
// leaves out the quarantine of freed blocks).
size_t HeapInUse() {
#ifdef VX_SOAK_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

bool IntoTheGame(vxtest::SessionDriver& d, int character) {
    if (d.UI().pageId != 1)
        return false;
    return d.LogOn() && d.PickServer(1) && d.EnterWith(character);
}

} // namespace

TEST(Soak, RandomClicksAndKeysInTheSampleWorld) {
    if (!std::filesystem::exists(std::string(VX_SOURCE_DIR) + "/tests/client/demo_world.py"))
        GTEST_SKIP() << "the demo world server (tests/client/demo_world.py) has not landed";
    const int seconds = EnvInt("VX_SOAK_SECONDS", 120);
    const int seed = EnvInt("VX_SOAK_SEED", 11);
    vxtest::SampleServers servers;
    ASSERT_TRUE(servers.Start("soak", {"--seed", std::to_string(seed)}));
    vxtest::SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_TRUE(IntoTheGame(d, 1));
    d.Keep("entered");

    // Keys a player uses in the world, beside the driver's characters.
    const uint32_t keys[] = {platform::vk::kLeft, platform::vk::kRight, platform::vk::kUp, platform::vk::kDown,
                             platform::vk::kF11,  platform::vk::kF4,    platform::vk::kTab, platform::vk::kReturn};
    VXRandom random;
    random.SeedWith(uint32_t(seed));
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<size_t> samples; // one every 10 s
    int frames = 0, reentries = 0, outFrames = 0;
    while (elapsed() < seconds) {
        if (elapsed() >= int64_t(samples.size()) * 10) {
            samples.push_back(HeapInUse());
            std::printf("soak: %3lld s, %d frames, heap %zu bytes, %s\n", static_cast<long long>(elapsed()), frames,
                        samples.back(), d.InGame() ? "in game" : "out of game");
            std::fflush(stdout);
        }
        if (frames % 3 == 0)
            VXRandomClickDriver();
        if (random.Next() % 40 == 0) {
            const uint32_t key = keys[random.Next() % std::size(keys)];
            d.Harness().system.PushKey(key, true);
            d.Frames(int(1 + random.Next() % 30));
            d.Harness().system.PushKey(key, false);
        }
        d.Frame(16);
        ++frames;
        // The sound card takes what was mixed, so sounds play to their end instead of piling up
        // behind a driver that never plays (the world's footsteps start several a second).
        if (platform::CaptureAudioSink* sink = d.Harness().sink) {
            sink->Play(sink->Pending());
            sink->ClearBuffers();
        }
        // Random input may leave the world (a closed link, a page that goes back): come back.
        outFrames = d.InGame() ? 0 : outFrames + 1;
        if (outFrames > 600 && d.UI().pageId == 1 && IntoTheGame(d, int(random.Next() % 3))) {
            ++reentries;
            outFrames = 0;
        }
    }
    samples.push_back(HeapInUse());
    d.Keep("after");
    std::printf("soak: %d frames in %d s, %d re-entries, %zu messages sent\n", frames, seconds, reentries,
                d.World().Sent().size());
    // The frame rate is the frame bench's business; here the client only has to keep stepping,
    // however loaded the machine is.
    EXPECT_GT(frames, seconds);

    // Flat after 30 s: no later sample above the one at 30 s by more than 4 MiB and a tenth.
    if (samples.size() > 4) {
        const size_t base = samples[3];
        for (size_t i = 4; i < samples.size(); ++i)
            EXPECT_LE(samples[i], base + base / 10 + (size_t(4) << 20))
                << "heap at " << i * 10 << " s: " << samples[i] << " bytes, at 30 s: " << base;
    }
}
