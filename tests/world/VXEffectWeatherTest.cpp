// Rain and snow on the fake clock with scripted random numbers.
#include "EffectTestKit.h"

#include "world/effects/VXEffectWeather.h"

#include <cstdio>
#include <sstream>

using namespace effecttest;

namespace {

class Weather : public EffectTest {
protected:
    // Parameter 1 is the number of drops wanted and parameter 2 the mode. The target is needed
    // before drawing, as Draw refuses to run without one.
    std::unique_ptr<VXEffectRain> MakeRain(int32_t wanted, int32_t mode) {
        auto rain = std::make_unique<VXEffectRain>();
        EXPECT_EQ(rain->Init(), VX_OK);
        rain->BindToObject(1);
        rain->SetSource(&resources);
        rain->SetTarget(back.get());
        EXPECT_EQ(rain->SetSize(1024, 768), VX_OK);
        rain->SetParam(1, wanted);
        rain->SetParam(2, mode);
        return rain;
    }
};

// Mode 0 makes each drop kind 0, while mode 2 keeps the kind drawn. The kind is drawn in both
// modes: if mode 0 skipped it, the first drop's interval would come from the 2 and be -8 instead
// of -7.
TEST_F(Weather, DropKindsFollowTheMode) {
    for (int32_t mode : {0, 2}) {
        auto rain = MakeRain(3, mode);
        // x, y, splash line, kind, step interval of each new drop.
        for (uint32_t kind : {2u, 1u, 0u})
            random.values.insert(random.values.end(), {100, 5, 300, kind, 3});
        // One drop is added per 300 ms, so three frames that far apart give three drops.
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_EQ(rain->Draw(), VX_OK);
            clock.Advance(300);
        }
        ASSERT_EQ(rain->GetDrops().size(), 3u);
        std::vector<int32_t> kinds;
        for (const auto& drop : rain->GetDrops())
            kinds.push_back(drop.kind);
        if (mode == 0) {
            EXPECT_EQ(kinds, (std::vector<int32_t>{0, 0, 0}));
        } else {
            EXPECT_EQ(kinds, (std::vector<int32_t>{2, 1, 0}));
        }
        const auto& first = rain->GetDrops()[0];
        EXPECT_EQ(first.splashLine, (8 + 300) * 1024);
        EXPECT_EQ(first.interval, -10 + 3);
        random.values.clear();
    }
}

// The number of drops moves toward the wanted one by at most one per frame, with at least 300 ms
// between changes, in both directions.
TEST_F(Weather, GrowsThenShrinksOneDropPerInterval) {
    auto rain = MakeRain(200, 2);
    size_t previous = 0;
    uint32_t lastChange = clock.TickCount();
    int frames = 0;
    while (rain->GetDrops().size() < 200) {
        ASSERT_EQ(rain->Draw(), VX_OK);
        size_t now = rain->GetDrops().size();
        ASSERT_LE(now, previous + 1);
        if (now != previous) {
            // The first drop appears at once, so there is no earlier change to measure from.
            if (previous > 0) {
                EXPECT_GE(clock.TickCount() - lastChange, 300u);
            }
            lastChange = clock.TickCount();
        }
        previous = now;
        clock.Advance(100);
        ASSERT_LT(++frames, 1000);
    }
    // With 100 ms frames the first drop comes on frame 1 and each of the other 199 three frames
    // later, giving 598.
    EXPECT_EQ(frames, 1 + 199 * 3);
    // Something falls somewhere on the view.
    Clear();
    rain->Draw();
    EXPECT_GT(CountChanged({0, 0, 1024, 768}), 200);

    rain->SetParam(1, 0);
    bool removed = false;
    while (!rain->GetDrops().empty()) {
        clock.Advance(100);
        ASSERT_EQ(rain->Draw(), VX_OK);
        size_t now = rain->GetDrops().size();
        // Written as an addition because the sizes are unsigned and previous - 1 would wrap at
        // zero.
        ASSERT_GE(now + 1, previous);
        if (now != previous) {
            // Only the gaps between removals are measured; the time noted before the first one
            // belongs to the growth above.
            if (removed) {
                EXPECT_GE(clock.TickCount() - lastChange, 300u);
            }
            removed = true;
            lastChange = clock.TickCount();
        }
        previous = now;
        ASSERT_LT(++frames, 5000);
    }
    clock.Advance(100);
    // With no drop wanted and none left, Draw reports VX_E_EFFECT_LOCAL. The missing target is
    // checked earlier, so it still wins in this state.
    EXPECT_EQ(rain->Draw(), VX_E_EFFECT_LOCAL);
    rain->SetTarget(nullptr);
    EXPECT_EQ(rain->Draw(), VX_E_BAD_ARG);
}

TEST_F(Weather, FirstFrameMovesNothingAndClearEmpties) {
    auto rain = MakeRain(1, 0);
    // The draws are offset into their ranges: x 500 - 40 = 460, y 15 - 16 = -1, and interval 19 -
    // 10 = 9.
    random.values = {500, 15, 400, 0, 19}; // interval 9 ms
    ASSERT_EQ(rain->Draw(), VX_OK);
    ASSERT_EQ(rain->GetDrops().size(), 1u);
    // The first frame measures no time: the drop waits for its interval.
    const auto drop = rain->GetDrops()[0];
    EXPECT_EQ(drop.x, (500 - 40) * 1024);
    EXPECT_EQ(drop.y, -1 * 1024);
    clock.Advance(5);
    rain->Draw();
    EXPECT_EQ(rain->GetDrops()[0].y, drop.y); // 5 ms: below its 9 ms interval
    clock.Advance(5);
    rain->Draw();
    // Time adds up over frames that move nothing: 5 + 5 = 10 ms passes the 9 ms interval although
    // neither frame does alone. The drop then falls 5120 / 1024 = 5 pixels and drifts by slightly
    // less than one.
    EXPECT_EQ(rain->GetDrops()[0].y, drop.y + 5120);
    EXPECT_EQ(rain->GetDrops()[0].x, drop.x + 1000);
    rain->Clear();
    EXPECT_TRUE(rain->GetDrops().empty());
    // Clear also resets the wanted number, otherwise the next Draw would start filling up again.
    EXPECT_EQ(rain->GetWanted(), 0u);
    EXPECT_EQ(rain->SetParam(9, 1), VX_E_RANGE);
    rain->SetParam(2, 7);
    EXPECT_EQ(rain->GetMode(), 0);
    rain->Stop();
    EXPECT_EQ(rain->GetMode(), 2);
}

// Values down to -20 are kept, so a drop can sit slightly left of the view; anything lower comes
// in from the right. For example -1630 leaves the remainder -30, which becomes 770. The last case
// needs 64-bit input and gives -512 + 1024 = 512.
TEST(RainWrap, IntoTheView) {
    struct Case {
        int64_t v;
        int32_t size, want;
    } cases[] = {{-30, 800, 770}, {-20, 800, -20}, {-21, 800, 779}, {810, 800, 10},
                 {-1630, 800, 770}, {1023, 1024, 1023}, {0, 1, 0}, {-5000000000ll, 1024, -5000000000ll % 1024 + 1024}};
    for (const Case& c : cases)
        EXPECT_EQ(VXEffectRain::Wrap(c.v, c.size), c.want) << c.v << " in " << c.size;
}

// The view is larger than the 800 x 600 an effect starts with, so drops beyond column 1000 and
// splash lines below 740 show that the size set is the one used.
TEST_F(Weather, RainReachesTheWholeView) {
    auto rain = MakeRain(200, 2);
    int32_t maxX = INT32_MIN, minX = INT32_MAX, maxLine = 0;
    for (int frame = 0; frame < 900; ++frame) {
        rain->Draw();
        clock.Advance(100);
        for (const auto& drop : rain->GetDrops()) {
            // Fixed-point positions are divided by 1024 to compare them in pixels.
            maxX = std::max(maxX, drop.x / 1024);
            minX = std::min(minX, drop.x / 1024);
            maxLine = std::max(maxLine, drop.splashLine / 1024);
        }
    }
    EXPECT_GT(maxX, 1000);
    EXPECT_LT(minX, 24);
    EXPECT_GT(maxLine, 740);
}

TEST_F(Weather, SnowSwayPathsMatchDoubleArithmetic) {
    // Amplitude 4 + v % 32 and phase v % 6 for each of the five paths.
    const uint32_t draws[10] = {0, 0, 31, 5, 17, 3, 8, 1, 25, 4};
    // The script must be in place before Init, which draws amplitude and phase in turn for the
    // five paths. The second pair, 31 and 5, gives amplitude 35 and phase 5.
    random.values.assign(std::begin(draws), std::end(draws));
    VXEffectSnow snow;
    ASSERT_EQ(snow.Init(), VX_OK);
    std::string command = "python3 '" VX_SOURCE_DIR "/tests/world/snow_paths_model.py'";
    for (int i = 0; i < 5; ++i)
        command += " " + std::to_string(4 + draws[2 * i] % 32) + " " + std::to_string(draws[2 * i + 1] % 6);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream lines(text);
    int path = 0;
    // The model prints one path per line, and the position of a point in the line is its index t.
    // The counts of 360 points and 5 paths make short output fail.
    for (std::string line; std::getline(lines, line); ++path) {
        std::istringstream points(line);
        int t = 0;
        for (std::string point; points >> point; ++t) {
            int x = 0, y = 0;
            ASSERT_EQ(std::sscanf(point.c_str(), "%d,%d", &x, &y), 2);
            ASSERT_EQ(snow.GetPathPoint(path, t).x, x) << "path " << path << " t " << t;
            ASSERT_EQ(snow.GetPathPoint(path, t).y, y) << "path " << path << " t " << t;
        }
        EXPECT_EQ(t, 360);
    }
    EXPECT_EQ(path, 5);
}

TEST_F(Weather, SnowFallsOverTheViewAndThins) {
    VXEffectSnow snow;
    ASSERT_EQ(snow.Init(), VX_OK);
    snow.BindToObject(1);
    snow.SetSource(&resources);
    snow.SetTarget(back.get());
    ASSERT_EQ(snow.SetSize(1024, 768), VX_OK);
    snow.SetParam(1, 200);
    snow.SetParam(2, 2);
    int32_t maxX = INT32_MIN;
    for (int frame = 0; frame < 700; ++frame) {
        ASSERT_EQ(snow.Draw(), VX_OK);
        clock.Advance(100);
        for (const auto& flake : snow.GetFlakes()) {
            maxX = std::max(maxX, flake.baseX);
            // A flake's base column may lie up to five pixels outside the 1024-wide view on either
            // side.
            ASSERT_GE(flake.baseX, -5);
            ASSERT_LT(flake.baseX, 1029);
        }
    }
    EXPECT_EQ(snow.GetFlakes().size(), 200u);
    EXPECT_GT(maxX, 1000);
    Clear();
    snow.Draw();
    // Only the lower half is counted, so flakes must have fallen there and not merely appeared at
    // the top.
    EXPECT_GT(CountChanged({0, 384, 1024, 768}), 100);
    snow.SetParam(1, 150);
    size_t previous = snow.GetFlakes().size();
    uint32_t lastChange = 0;
    bool removed = false;
    // The loop runs on long after the fifty removals, which shows that thinning stops at the
    // wanted number.
    for (int frame = 0; frame < 2000; ++frame) {
        clock.Advance(100);
        snow.Draw();
        size_t now = snow.GetFlakes().size();
        ASSERT_GE(now + 1, previous);
        if (now != previous) {
            if (removed) {
                EXPECT_GE(clock.TickCount() - lastChange, 300u);
            }
            removed = true;
            lastChange = clock.TickCount();
        }
        previous = now;
    }
    EXPECT_EQ(snow.GetFlakes().size(), 150u);
    snow.Clear();
    EXPECT_TRUE(snow.GetFlakes().empty());
    EXPECT_EQ(snow.SetParam(3, 1), VX_E_RANGE);
}

} // namespace
