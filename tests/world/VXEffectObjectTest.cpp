// The effect base, the effect manager, the layer arithmetic of effect players, the line stepper
// against a model written from its description, and tracks and players on stand-in objects.
#include "EffectTestKit.h"

#include "world/effects/VXEffectPlayer.h"
#include "world/effects/VXLineStepper.h"

#include <array>
#include <climits>
#include <cstdio>
#include <set>
#include <sstream>

using namespace effecttest;

namespace {

class EffectBase : public EffectTest {};

// The base effect starts as an 800 x 600 view at the origin and has no sort point of its own,
// which it reports as VX_E_NOTHING. Its screen offset is the bound object's draw position less the
// view's position.
TEST_F(EffectBase, NewEffectAndScreenOffset) {
    VXEffectObject effect;
    EXPECT_EQ(effect.GetWidth(), 800);
    EXPECT_EQ(effect.GetHeight(), 600);
    EXPECT_EQ(effect.GetX(), 0);
    EXPECT_EQ(effect.GetY(), 0);
    EXPECT_EQ(effect.GetStatus(), VX_EFFECT_NOT_STARTED);
    int32_t sx = 0, sy = 0;
    EXPECT_EQ(effect.GetSortPoint(&sx, &sy), VX_E_NOTHING);

    // With the object drawn at (500, 300) and the view at (100, 50), the offset is 500 - 100 = 400
    // and 300 - 50 = 250.
    AddPerformer(7, 500, 300, 0, 0);
    SetView(100, 50);
    effect.BindToObject(7);
    int32_t x = -1, y = -1;
    ASSERT_EQ(effect.GetScreenOffset(&x, &y), VX_OK);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 250);

    // Far values do not wrap: the sum is taken in 64 bits and held to 32.
    AddPerformer(8, INT_MAX, INT_MIN, 0, 0);
    // The differences are INT_MAX + 10 and INT_MIN - 10, one past each end of the 32-bit range, so
    // both clamps are exercised by a single call.
    SetView(-10, 10);
    effect.BindToObject(8);
    ASSERT_EQ(effect.GetScreenOffset(&x, &y), VX_OK);
    EXPECT_EQ(x, INT_MAX);
    EXPECT_EQ(y, INT_MIN);

    // A vanished object gives the reference's error and leaves the outputs alone.
    RemoveObject(8);
    // A marker value that no correct offset here would produce shows whether a failing call wrote
    // to its outputs.
    x = y = 12345;
    EXPECT_EQ(effect.GetScreenOffset(&x, &y), VX_E_NOT_FOUND);
    EXPECT_EQ(x, 12345);
    EXPECT_EQ(y, 12345);
    // No zone: the view does not resolve.
    effect.BindToObject(7);
    host.zoneId = 0;
    EXPECT_EQ(effect.GetScreenOffset(&x, &y), VX_E_NOT_FOUND);
    EXPECT_EQ(x, 12345);
}

// A side must lie in 1 to 65535. RandomInRange returns the start plus one draw modulo the span, so
// the upper bound is exclusive.
TEST_F(EffectBase, SizeAndRandomRanges) {
    VXEffectObject effect;
    struct Case {
        int32_t w, h;
        VXResult result;
    } cases[] = {{1, 1, VX_OK}, {65535, 65535, VX_OK}, {0, 10, VX_E_BAD_ARG}, {10, 0, VX_E_BAD_ARG},
                 {-5, 10, VX_E_BAD_ARG}, {65536, 10, VX_E_BAD_ARG}, {10, 65536, VX_E_BAD_ARG}};
    for (const Case& c : cases) {
        // Each case starts from a known good size, so a refused call can be seen to keep the old
        // one. In the case {10, 0} the width is valid by itself, yet it must stay 640: the two
        // sides are accepted together or not at all.
        effect.SetSize(640, 480);
        EXPECT_EQ(effect.SetSize(c.w, c.h), c.result) << c.w << " x " << c.h;
        EXPECT_EQ(effect.GetWidth(), c.result == VX_OK ? c.w : 640);
    }
    // Scripted draws, used up in order. In the first call 7 is below the span of 880 and gives
    // -33; in the second 7 % 2 = 1 gives 4.
    random.values = {7, 7, 0xFFFFFFFF, 5};
    EXPECT_EQ(effect.RandomInRange(-40, 840), -40 + 7);
    EXPECT_EQ(effect.RandomInRange(3, 5), 3 + 7 % 2);
    // The span from INT_MIN to INT_MAX is 0xFFFFFFFF, which does not fit a signed 32-bit integer.
    // The draw equals the span, so the remainder is 0 and the result is INT_MIN.
    EXPECT_EQ(effect.RandomInRange(INT_MIN, INT_MAX), int32_t(int64_t(INT_MIN) + 0xFFFFFFFFll % 0xFFFFFFFFll));
    uint32_t taken = random.taken;
    // An empty range gives its start and draws nothing.
    EXPECT_EQ(effect.RandomInRange(9, 9), 9);
    // Reversed bounds count as an empty range too. Unchanged draw counts matter because a stray
    // draw would shift the scripted values for whatever is drawn next.
    EXPECT_EQ(effect.RandomInRange(9, 2), 9);
    EXPECT_EQ(random.taken, taken);
}

TEST(EffectManager, IdentifiersAndRefusals) {
    VXEffectObjectManager manager;
    ASSERT_EQ(manager.Init(), VX_OK);
    manager.SeedIds(1234);
    // The clock is never advanced in this test, so identifiers that differed only through the time
    // would repeat.
    platform::FakeClock clock{5000};
    platform::ScopedClock scoped{clock};
    // Ten thousand effects made within one millisecond all get fresh identifiers.
    std::vector<std::unique_ptr<VXEffectObject>> effects;
    std::set<uint32_t> seen;
    for (int i = 0; i < 10000; ++i) {
        auto effect = std::make_unique<VXEffectObject>();
        uint32_t id = manager.NewId();
        ASSERT_NE(id, 0u);
        // Identifiers keep the top bit clear, so they stay positive when held in a signed 32-bit
        // integer, and zero is left to mean that none was set.
        ASSERT_LT(id, 0x80000000u);
        ASSERT_TRUE(seen.insert(id).second) << "repeated " << id;
        effect->SetId(id);
        // The manager is given a raw pointer while the vector keeps ownership. The effects must
        // therefore outlive their entries, and Clear must not delete them: effects[5] is still
        // read after it.
        ASSERT_EQ(manager.Add(effect.get()), VX_OK);
        effects.push_back(std::move(effect));
    }
    EXPECT_EQ(manager.GetCount(), 10000u);
    // The first of these has no identifier and the second borrows one already registered. Both are
    // refused, so an entry cannot be replaced by adding another effect under its number.
    VXEffectObject zero, twin;
    EXPECT_EQ(manager.Add(&zero), VX_E_BAD_ARG);
    twin.SetId(effects[5]->GetId());
    EXPECT_EQ(manager.Add(&twin), VX_E_BAD_ARG);
    EXPECT_EQ(manager.Add(nullptr), VX_E_BAD_ARG);
    VXEffectObject* found = nullptr;
    ASSERT_EQ(manager.Find(effects[5]->GetId(), &found), VX_OK);
    EXPECT_EQ(found, effects[5].get());
    manager.Clear();
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_EQ(manager.Find(effects[5]->GetId(), &found), VX_E_NOT_FOUND);
}

class Layers : public EffectTest {};

// Works out the expected point of each layer from the draw point, the map point and the fixed
// point, all taken relative to the view, and compares it with the player's. Layers 2, 4 and the
// unlisted 9 fall to the draw point.
TEST_F(Layers, ScreenPointOfEachLayer) {
    struct Case {
        int32_t dx, dy, mx, my, vx, vy;
    } positions[] = {
        {500, 300, 530, 360, 100, 50},
        {-20, -7, 13, -50, 0, 0},
        {2000000000, -2000000000, -2000000000, 2000000000, -1000000000, 1000000000},
    };
    for (const Case& p : positions) {
        // The same object number is used for each position, so the one from the previous round has
        // to go first.
        RemoveObjectIfAny(11);
        AddPerformer(11, p.dx, p.dy, p.mx, p.my);
        SetView(p.vx, p.vy);
        for (int32_t layer : {1, 2, 3, 4, 5, 6, 9}) {
            VXEffectPlayer player;
            player.BindToObject(11);
            player.SetFixedPoint(77, -33);
            player.PlayAt(&resources, 29, -1, layer);
            // The third position needs 64 bits: 2000000000 + 1000000000 exceeds a 32-bit integer.
            // Only the final point is clamped. Clamping earlier would spoil layer 1, where
            // 3000000000 - 4000000000 * 2 / 3 gives 333333334, which fits.
            int64_t ax = int64_t(p.dx) - p.vx, ay = int64_t(p.dy) - p.vy;
            int64_t bx = int64_t(p.mx) - p.vx, by = int64_t(p.my) - p.vy;
            int64_t wx = ax, wy = ay;
            switch (layer) {
            // Two thirds of the way from the draw point to the map point, with the division
            // truncating toward zero. For the first position x is 400 + 30 * 2 / 3 = 420; for the
            // second y is -7 + -86 / 3 = -35.
            case 1: wx = ax + (bx - ax) * 2 / 3, wy = ay + (by - ay) * 2 / 3; break;
            // The fixed point ignores the object's position but still moves with the view: 77 -
            // 100 = -23 in the first position.
            case 3: wx = 77 - int64_t(p.vx), wy = -33 - int64_t(p.vy); break;
            // Half way, by a shift that rounds down. In the second position the y difference is
            // -43, so the shift gives -22 and the point is -29; dividing by 2 would give -21 and
            // miss by one.
            case 5: wx = ax + ((bx - ax) >> 1), wy = ay + ((by - ay) >> 1); break;
            case 6: wx = bx, wy = by; break;
            default: break;
            }
            int32_t x = 0, y = 0;
            ASSERT_EQ(player.GetLayerPoint(&x, &y), VX_OK);
            EXPECT_EQ(x, VXClampToInt32(wx)) << "layer " << layer << " dx " << p.dx;
            EXPECT_EQ(y, VXClampToInt32(wy)) << "layer " << layer << " dx " << p.dx;
        }
    }
}

// A player sorts by its object's map point, and the layer may move it up one row. Layer 6 does so
// each time; layer 3 does so only when its fixed point comes before the object, comparing rows
// first and then columns.
TEST_F(Layers, SortPoints) {
    // The draw point is kept away from the map point, so a sort point taken from the wrong one
    // would show up as 0.
    AddPerformer(12, 0, 0, 400, 200);
    struct Case {
        int32_t layer, fixedX, fixedY, sortY;
    } cases[] = {
        {1, 0, 0, 200},     {2, 0, 0, 200},     {6, 0, 0, 199},      {3, 399, 200, 199}, // same row, left
        {3, 401, 200, 200}, {3, 400, 200, 200}, {3, 900, 199, 199}, {3, 0, 201, 200},
    };
    // For example the fixed point (900, 199) lies far to the right but one row higher, so it gives
    // 199. On the object's own row 399 gives 199, while 400 and 401 give 200.
    for (const Case& c : cases) {
        VXEffectPlayer player;
        player.BindToObject(12);
        player.SetFixedPoint(c.fixedX, c.fixedY);
        player.PlayAt(&resources, 29, -1, c.layer);
        int32_t x = 0, y = 0;
        ASSERT_EQ(player.GetSortPoint(&x, &y), VX_OK);
        EXPECT_EQ(x, 400);
        EXPECT_EQ(y, c.sortY) << "layer " << c.layer << " fixed " << c.fixedX << "," << c.fixedY;
    }
    // A track sorts one row below its object, at 200 + 1, after the players bound to the same
    // object.
    VXEffectTrack track;
    track.BindToObject(12);
    int32_t x = 0, y = 0;
    ASSERT_EQ(track.GetSortPoint(&x, &y), VX_OK);
    EXPECT_EQ(y, 201);
    RemoveObject(12);
    x = y = 5;
    EXPECT_EQ(track.GetSortPoint(&x, &y), VX_E_NOT_FOUND);
    EXPECT_EQ(y, 5);
}

// Each line of the model's output holds the two end points, the step count, a separator word and
// then the expected result and position of successive calls, split by semicolons. One stepper
// serves a whole line, so a mistake in one call also shows in the later ones.
TEST(LineStepperModel, MatchesTheDescription) {
    std::string command = "python3 '" VX_SOURCE_DIR "/tests/world/line_stepper_model.py'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    // A failing script is caught by its exit status, before its partial output is compared.
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream lines(text);
    int cases = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        int32_t x0, y0, x1, y1;
        uint32_t n;
        std::string bar;
        in >> x0 >> y0 >> x1 >> y1 >> n >> bar;
        LineStepper stepper;
        stepper.Init(x0, y0, x1, y1);
        std::string call;
        int index = 0;
        while (std::getline(in, call, ';')) {
            std::istringstream expect(call);
            int r;
            int32_t ex, ey;
            expect >> r >> ex >> ey;
            int32_t x = 0, y = 0;
            int got = stepper.Step(&x, &y, n);
            ASSERT_EQ(got, r) << line << " call " << index;
            ASSERT_EQ(x, ex) << line << " call " << index;
            ASSERT_EQ(y, ey) << line << " call " << index;
            ++index;
        }
        ++cases;
    }
    // Without a lower limit, a model that printed nothing would let the loop pass with nothing
    // compared.
    EXPECT_GE(cases, 20);
    // A finished stepper stays finished.
    LineStepper s;
    // Both end points are the same, so the first call already reports the end. Null outputs are
    // accepted.
    s.Init(0, 0, 0, 0);
    EXPECT_EQ(s.Step(nullptr, nullptr, 1), 0);
    EXPECT_EQ(s.Step(nullptr, nullptr, 1), 0);
}

class Tracks : public EffectTest {
protected:
    // A track from (x, y) to object 20, steps per frame as given.
    std::unique_ptr<VXEffectTrack> Fire(int32_t x, int32_t y, uint32_t steps) {
        // Aim comes last because it resolves the destination through the bound object, which the
        // caller must have added as number 20 beforehand. Endless loops keep the animation from
        // ending before the flight does.
        auto track = std::make_unique<VXEffectTrack>();
        track->SetAnimation(&resources, 70025);
        track->BindToObject(20);
        track->SetTarget(back.get());
        track->SetLoops(-1);
        track->SetStepsPerFrame(steps);
        // EXPECT is used because the fatal ASSERT form needs a function returning void.
        EXPECT_EQ(track->Aim(x, y), VX_OK);
        return track;
    }
};

TEST_F(Tracks, ReachesAStillDestination) {
    // Layer-1 point of the destination: D - V two thirds toward M - V = (300, 120).
    AddPerformer(20, 300, 120, 300, 120);
    auto track = Fire(0, 0, 16);
    EXPECT_EQ(track->GetEndX(), 300);
    EXPECT_EQ(track->GetEndY(), 120);
    EXPECT_EQ(track->GetDirection(), 3); // mostly right
    int frames = 0;
    // The limit of 100 frames turns a track that does not arrive into a failure instead of a hang.
    while (track->GetStatus() == VX_EFFECT_RUNNING && frames < 100) {
        Clear();
        ASSERT_EQ(track->Draw(), VX_OK);
        ++frames;
    }
    // The longer axis sets the number of steps. Eighteen frames cover 288, and the nineteenth has
    // only 12 left to do.
    EXPECT_EQ(frames, (300 + 15) / 16); // 300 steps, 16 a frame; the last frame finishes
    EXPECT_EQ(track->GetAimCount(), 1u);
}

TEST_F(Tracks, FollowsAMovingDestinationAndView) {
    StandIn* target = AddPerformer(20, 300, 0, 300, 0);
    auto track = Fire(0, 0, 10);
    Clear();
    ASSERT_EQ(track->Draw(), VX_OK);
    EXPECT_EQ(track->GetStepper().GetX(), 9); // an error term must exceed the count to move
    // The destination moves down: the track aims again from where the missile stands.
    target->Set(VX_PROP_DRAW_Y, 90);
    // Both positions move, because the destination blends them. Moving the draw position alone
    // would put the end at 90 + (0 - 90) * 2 / 3 = 30 rather than 90.
    target->Set(VX_PROP_MAP_Y, 90);
    ASSERT_EQ(track->Draw(), VX_OK);
    EXPECT_EQ(track->GetAimCount(), 2u);
    EXPECT_EQ(track->GetEndY(), 90);
    EXPECT_EQ(track->GetDirection(), 3);
    // Only the view moves: the destination's screen point moves with it, and the missile's
    // point is carried over into the new view.
    int32_t before = track->GetStepper().GetX();
    SetView(50, 0);
    ASSERT_EQ(track->Draw(), VX_OK);
    EXPECT_EQ(track->GetAimCount(), 3u);
    EXPECT_EQ(track->GetEndX(), 250);
    // The missile's x is first shifted by the view's 50 and then advances by at most the ten steps
    // of this frame, which gives the two limits.
    EXPECT_LE(track->GetStepper().GetX(), before - 50 + 10);
    EXPECT_GE(track->GetStepper().GetX(), before - 50);
    // Nothing moves: no new aim.
    ASSERT_EQ(track->Draw(), VX_OK);
    EXPECT_EQ(track->GetAimCount(), 3u);
}

TEST_F(Tracks, DestinationRemovedInFlight) {
    AddPerformer(20, 500, 500, 500, 500);
    auto track = Fire(0, 0, 4);
    Clear();
    ASSERT_EQ(track->Draw(), VX_OK);
    EXPECT_GT(CountChanged({0, 0, 64, 64}), 0);
    RemoveObject(20);
    // The surface is wiped so that any pixel found later must come from the failing Draw.
    Clear();
    EXPECT_EQ(track->Draw(), VX_E_NOT_FOUND);
    EXPECT_EQ(track->GetStatus(), VX_EFFECT_FINISHED);
    EXPECT_EQ(CountChanged({0, 0, 1024, 768}), 0);
    // A track to an object that is already gone never starts.
    VXEffectTrack late;
    late.SetAnimation(&resources, 70025);
    late.BindToObject(20);
    EXPECT_EQ(late.Aim(0, 0), VX_E_NOT_FOUND);
    EXPECT_EQ(late.GetStatus(), VX_EFFECT_FINISHED);
}

class Players : public EffectTest {};

TEST_F(Players, StatusFollowsObjectAndAnimation) {
    StandIn* object = AddPerformer(30, 200, 200, 200, 200);
    VXEffectPlayer player;
    player.BindToObject(30);
    player.SetTarget(back.get());
    // The player starts on layer 2, whose point is the object's draw point (200, 200), so the ring
    // covers 168 to 232 on both axes. The outer rectangles checked below keep two pixels clear of
    // it.
    player.PlayAt(&resources, 29, -1, 2);
    player.SetLoops(1);
    EXPECT_EQ(player.GetStatus(), VX_EFFECT_RUNNING);
    Clear();
    ASSERT_EQ(player.Draw(), VX_OK);
    // Animation 29 is a 64 x 64 ring anchored at its centre.
    EXPECT_GT(CountChanged({168, 168, 232, 232}), 0);
    EXPECT_EQ(CountChanged({0, 0, 166, 166}), 0);
    EXPECT_EQ(CountChanged({234, 234, 400, 400}), 0);
    // Two frames of 100 ms played once: gone after the period.
    clock.Advance(201);
    // The clock alone is not relied upon here: Draw runs after the period has passed, and then the
    // status is read.
    player.Draw();
    EXPECT_EQ(player.GetStatus(), VX_EFFECT_FINISHED);

    VXEffectPlayer looping;
    looping.BindToObject(30);
    looping.PlayAt(&resources, 29, -1, 2);
    looping.SetLoops(-1);
    clock.Advance(5000);
    looping.Draw();
    EXPECT_EQ(looping.GetStatus(), VX_EFFECT_RUNNING);
    // The status is asked of the object directly, so hiding it counts without another Draw.
    object->Set(VX_PROP_SHOWN, 0);
    EXPECT_EQ(looping.GetStatus(), VX_EFFECT_FINISHED);
    // The object is shown again before it is removed, so that removal is tried on a visible
    // object. Whether the player would run again in between is not checked.
    object->Set(VX_PROP_SHOWN, 1);
    RemoveObject(30);
    EXPECT_EQ(looping.GetStatus(), VX_EFFECT_FINISHED);
    EXPECT_EQ(looping.Draw(), VX_E_NOT_FOUND);

    // An animation that does not load finishes at once instead of staying for ever.
    AddPerformer(31, 0, 0, 0, 0);
    VXEffectPlayer missing;
    missing.BindToObject(31);
    missing.PlayAt(&resources, 4321, -1, 2);
    // Endless looping means a loop count could not end this player; the failed load has to.
    missing.SetLoops(-1);
    EXPECT_EQ(missing.GetStatus(), VX_EFFECT_FINISHED);
}

} // namespace
