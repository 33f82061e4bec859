// Performers walking: free walks by direction on the fake clock, paths planned on a vxmap map,
// stopping, the retries of WalkTo and the record-level helpers.
#include "tests/world/PerformerFixture.h"

#include "core/VXResult.h"
#include "world/VXPerformer.h"

#include <limits>
#include <set>
#include <utility>
#include <vector>

using namespace performertest;

namespace {

constexpr uint32_t kNoLimit = 0x0FFFFFFF;

class PerformerMotionTest : public PerformerZoneTest {
protected:
    // A free walk, as the direction keys start one.
    VXActor* Walker(int32_t x, int32_t y, int32_t direction, uint32_t speed) {
        VXActor* a = Enter(1, x, y, speed);
        a->SetKeyWalking(true);
        a->SetAction(VX_ACTION_WALK);
        a->SetDirection(direction);
        return a;
    }
    std::pair<int32_t, int32_t> Position(VXPerformer* p) {
        int32_t x = 0, y = 0;
        p->GetMapPosition(&x, &y);
        return {x, y};
    }
};

} // namespace

// Free walks on open ground: how far a step carries, in whole pixels after the remainders.
TEST_F(PerformerMotionTest, FreeWalkCoversSpeedTimesElapsed) {
    struct Case {
        const char* what;
        int32_t direction;
        uint32_t speed;
        uint32_t ms;    // per step
        uint32_t steps;
        int64_t dx, dy; // in 1/8192 pixel, before flooring
    };
    const Case cases[] = {
        {"100 ms at speed 1 right: 1600/8192 a step, carried", 3, 1, 100, 6, 6 * 1600, 0},
        {"straight down", 1, 10, 100, 3, 0, 3 * 8000},
        {"up", 0, 10, 100, 3, 0, -3 * 8000},
        {"left", 2, 10, 100, 3, -3 * 16000, 0},
        {"diagonal down-right: 12/16 and 6/8", 7, 10, 100, 3, 3 * 12000, 3 * 6000},
        {"diagonal up-left", 6, 10, 100, 3, -3 * 12000, -3 * 6000},
        {"a stall counts 250 ms", 3, 10, 5000, 1, 250 * 10 * 16, 0},
    };
    const int32_t x0 = CentreX(70), y0 = CentreY(30);
    VXActor* a = Walker(x0, y0, 3, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->SetMapPosition(x0, y0);
        a->ClearMovementRemainders();
        a->SetDirection(c.direction);
        a->SetSpeed(c.speed);
        for (uint32_t i = 0; i < c.steps; ++i) Frame(c.ms);
        // Whole pixels of the start plus the sum; the start carries no remainder.
        const int64_t ex = (int64_t(x0) * 8192 + c.dx) >> 13, ey = (int64_t(y0) * 8192 + c.dy) >> 13;
        EXPECT_EQ(Position(a), std::make_pair(int32_t(ex), int32_t(ey)));
    }
}

TEST_F(PerformerMotionTest, FirstStepAfterInitMovesNothing) {
    // The clock stands at 1,000,000 ms: a first step from tick 0 would cross the map.
    VXActor* a = Walker(CentreX(70), CentreY(30), 3, 75);
    a->Step();
    EXPECT_EQ(Position(a), std::make_pair(CentreX(70), CentreY(30)));
    EXPECT_EQ(a->GetPreviousTick(), 1000000u);
}

TEST_F(PerformerMotionTest, DirectionOutsideTheEightStaysPut) {
    for (int32_t direction : {8, -1, 1000}) {
        VXActor* a = Walker(CentreX(70), CentreY(30), 3, 75);
        a->Words()[VXInfo::kDirection] = uint32_t(direction);
        Frame(100);
        EXPECT_EQ(Position(a), std::make_pair(CentreX(70), CentreY(30))) << direction;
        objects.Remove(1);
        zone->RemovePlayerId(1);
        delete a;
    }
}

TEST_F(PerformerMotionTest, MapEdgeHoldsAtLastPixel) {
    VXActor* right = Walker(kMapWidth - 3, CentreY(30), 3, 1000);
    Frame(100);
    EXPECT_EQ(Position(right).first, kMapWidth - 1);
    right->SetDirection(1);
    for (int i = 0; i < 10; ++i) Frame(100);
    EXPECT_EQ(Position(right).second, kMapHeight - 1);
    right->SetDirection(0);
    for (int i = 0; i < 10; ++i) Frame(100);
    EXPECT_EQ(Position(right).second, 0);
}

// Five seconds without a frame beside a wall: the walk stops before the wall and never
// jumps it, however often it happens.
TEST_F(PerformerMotionTest, StallNeverCrossesAWall) {
    VXActor* a = Walker(CentreX(98), CentreY(30), 3, 75);
    for (int i = 0; i < 40; ++i) {
        Frame(5000);
        EXPECT_LT(Position(a).first, 100 * 16);
        EXPECT_EQ(Attribute(Position(a).first, Position(a).second) & 1, 0u);
    }
    EXPECT_GE(Position(a).first, 99 * 16);
}

TEST_F(PerformerMotionTest, FreeWalkStopsAtAnotherPerformerButAPathDoesNot) {
    VXActor* a = Walker(CentreX(70), CentreY(30), 3, 75);
    Enter(2, CentreX(72), CentreY(30));
    a->SetSpeed(0);
    Ready();
    a->SetSpeed(75);
    for (int i = 0; i < 40; ++i) Frame(16);
    EXPECT_EQ(Position(a).first >> 4, 71);

    // The same walk along a path goes through the other's cell.
    a->SetKeyWalking(false);
    a->AddPathPoint(76, 30, 3);
    for (int i = 0; i < 80 && a->GetPathLength(); ++i) Frame(16);
    EXPECT_EQ(a->GetPathLength(), 0u);
    EXPECT_EQ(Position(a), std::make_pair(CentreX(76), CentreY(30)));
}

// The L-shaped corridor: the path runs the corner, the walk passes every point, touches no
// blocked cell and ends on the last cell's centre with the arrival action of its posture.
TEST_F(PerformerMotionTest, WalksTheLCorridor) {
    for (uint32_t posture : {0u, 4u}) {
        SCOPED_TRACE(posture);
        VXActor* a = Enter(10 + posture, CentreX(5), CentreY(11));
        a->SetPosture(posture);
        Ready();
        ASSERT_EQ(a->WalkTo(CentreX(39), CentreY(48), kNoLimit, 1), VX_OK);
        int32_t action = -1;
        a->GetAction(&action);
        EXPECT_EQ(action, posture == 4 ? 15 : 2);
        std::vector<std::pair<int32_t, int32_t>> points;
        for (uint32_t i = 0; i < a->GetPathLength(); ++i) {
            int32_t x = 0, y = 0;
            a->GetPathPoint(i, &x, &y, nullptr);
            points.push_back({x, y});
        }
        ASSERT_GE(points.size(), 3u);
        EXPECT_EQ(points.front(), std::make_pair(5, 11));
        EXPECT_EQ(points.back(), std::make_pair(39, 48));

        std::set<std::pair<int32_t, int32_t>> visited;
        for (int i = 0; i < 3000 && a->GetPathLength(); ++i) {
            Frame(16);
            const auto [x, y] = Position(a);
            visited.insert({x >> 4, y >> 3});
            ASSERT_EQ(Attribute(x, y) & 1, 0u) << x << "," << y;
        }
        EXPECT_EQ(a->GetPathLength(), 0u);
        for (const auto& p : points) EXPECT_TRUE(visited.count(p)) << p.first << "," << p.second;
        EXPECT_EQ(Position(a), std::make_pair(CentreX(39), CentreY(48)));
        a->GetAction(&action);
        EXPECT_EQ(action, posture == 4 ? 14 : 0);
        objects.Remove(a->GetId());
        zone->RemovePlayerId(a->GetId());
        delete a;
    }
}

// A walker turned aside on its way (a gatherer turning to what it gathers, which queues its
// action in that direction) still walks its path to the end, on free cells only.
TEST_F(PerformerMotionTest, ATurnOnTheWayKeepsToThePath) {
    const struct {
        int32_t afterFrames;
        int32_t turn; // a direction into the corridor's walls
    } cases[] = {{5, 0}, {5, 1}, {40, 2}, {40, 3}, {120, 6}, {120, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "turned to " << c.turn << " after " << c.afterFrames << " frames");
        VXActor* a = Enter(20, CentreX(5), CentreY(11));
        Ready();
        ASSERT_EQ(a->WalkTo(CentreX(39), CentreY(48), kNoLimit, 1), VX_OK);
        for (int i = 0; i < 3000 && a->GetPathLength(); ++i) {
            if (i == c.afterFrames) {
                a->SetDirection(c.turn);
                a->AddPendingAction(11, c.turn, 1);
            }
            Frame(16);
            const auto [x, y] = Position(a);
            ASSERT_EQ(Attribute(x, y) & 1, 0u) << "walked into a wall at cell " << (x >> 4) << "," << (y >> 3);
        }
        EXPECT_EQ(a->GetPathLength(), 0u);
        EXPECT_EQ(Position(a), std::make_pair(CentreX(39), CentreY(48)));
        objects.Remove(a->GetId());
        zone->RemovePlayerId(a->GetId());
        delete a;
    }
}

TEST_F(PerformerMotionTest, StopPathIgnoresItsOwnMarkButNotTheMap) {
    VXActor* a = Enter(1, CentreX(70), CentreY(30));
    Ready(); // the grid now marks its cell
    ASSERT_EQ(a->WalkTo(CentreX(80), CentreY(30), kNoLimit, 0), VX_OK);
    ASSERT_GT(a->GetPathLength(), 0u);
    EXPECT_EQ(a->StopPath(), VX_OK);
    EXPECT_EQ(a->GetPathLength(), 0u);

    // On a blocked map cell it may not stop, and the path stays.
    a->AddPathPoint(100, 30, 3);
    a->SetMapPosition(CentreX(100), CentreY(30));
    EXPECT_EQ(a->StopPath(), VX_E_DATA);
    EXPECT_EQ(a->GetPathLength(), 1u);
}

TEST_F(PerformerMotionTest, WalkToShiftsOffABlockedCellAndJumpsOutsideTheLoadedPieces) {
    // Column 3 of the corridor rows is wall; column 4 beside it is free.
    VXActor* a = Enter(1, CentreX(3), CentreY(11));
    Ready();
    ASSERT_EQ(a->WalkTo(CentreX(20), CentreY(11), kNoLimit, 1), VX_OK);
    int32_t x = 0, y = 0;
    a->GetPathPoint(0, &x, &y, nullptr);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4, 11));

    // A target off the loaded map: put there at once, standing.
    a->SetPosture(4);
    ASSERT_EQ(a->WalkTo(kMapWidth + 100, 40, kNoLimit, 1), VX_OK);
    EXPECT_EQ(Position(a), std::make_pair(kMapWidth + 100, 40));
    EXPECT_EQ(a->GetPathLength(), 0u);
    int32_t action = -1;
    a->GetAction(&action);
    EXPECT_EQ(action, 14);
}

// Positions from the wire may sit anywhere in 32 bits. A step from far off the map lands on
// its edge (a path asks no cell on the way); a free walk from there meets the blocked outside.
TEST_F(PerformerMotionTest, StepsFromPositionsNearThe32BitLimits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* what;
        int32_t x, y, direction;
        uint32_t speed;
        int32_t pathX, pathY, pathDirection; // a point the step neither reaches nor passes; -1 none
        int32_t ex, ey;
    };
    const Case cases[] = {
        {"path from the far right, walking left", kMax, CentreY(30), 2, 75, 0, 30, 2, kMapWidth - 1, CentreY(30)},
        {"path from the far left, walking right", kMin, CentreY(30), 3, 75, 127, 30, 3, 0, CentreY(30)},
        {"path from far below, walking up", CentreX(70), kMax, 0, 75, 70, 0, 0, CentreX(70), kMapHeight - 1},
        {"path from far above, walking down", CentreX(70), kMin, 1, 75, 70, 63, 1, CentreX(70), 0},
        {"path from the far corner, diagonal", kMax, kMax, 6, 75, 0, 0, 6, kMapWidth - 1, kMapHeight - 1},
        {"free walk from the far left stays out", kMin, CentreY(30), 3, 75, -1, 0, 0, kMin, CentreY(30)},
        {"the largest speed on open ground stops at the edge", CentreX(102), CentreY(30), 3, 0xFFFFFFFFu, -1, 0, 0,
         kMapWidth - 1, CentreY(30)},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXActor* a = Enter(id, CentreX(70), CentreY(30));
        Frame(16); // the first step after Init only starts the clock
        a->SetKeyWalking(c.pathX < 0);
        if (c.pathX >= 0) {
            ASSERT_EQ(a->AddPathPoint(c.pathX, c.pathY, c.pathDirection), VX_OK);
        }
        a->SetMapPosition(c.x, c.y);
        a->ClearMovementRemainders();
        a->SetAction(VX_ACTION_WALK);
        a->SetDirection(c.direction);
        a->SetSpeed(c.speed);
        Frame(100);
        EXPECT_EQ(Position(a), std::make_pair(c.ex, c.ey));
        objects.Remove(id);
        zone->RemovePlayerId(id);
        delete a;
        ++id;
    }
}

// The blocked-cell shift of WalkTo from a position at the 32-bit limits: no cell there, so the
// walker is put on the target at once.
TEST_F(PerformerMotionTest, WalkToFromPositionsNearThe32BitLimits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const std::pair<int32_t, int32_t> starts[] = {{kMax, CentreY(30)}, {kMin, CentreY(30)}, {CentreX(70), kMax},
                                                  {CentreX(70), kMin}, {kMax - 8, kMax - 4}};
    VXActor* a = Enter(1, CentreX(70), CentreY(30));
    Ready();
    for (const auto& [x, y] : starts) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        a->SetMapPosition(x, y);
        ASSERT_EQ(a->WalkTo(CentreX(90), CentreY(30), kNoLimit, 1), VX_OK);
        EXPECT_EQ(Position(a), std::make_pair(CentreX(90), CentreY(30)));
        EXPECT_EQ(a->GetPathLength(), 0u);
    }
}

TEST_F(PerformerMotionTest, WalkToANearTargetOnlyStands) {
    VXActor* a = Enter(1, CentreX(70), CentreY(30));
    a->SetAction(VX_ACTION_WALK);
    ASSERT_EQ(a->WalkTo(CentreX(70) + 16, CentreY(30) - 8, kNoLimit, 1), VX_OK);
    EXPECT_EQ(a->GetPathLength(), 0u);
    int32_t action = -1;
    a->GetAction(&action);
    EXPECT_EQ(action, 0);
}

// A target inside the wall below the corridor: each retry draws it a cell nearer, until it is
// next to the walker without a path.
TEST_F(PerformerMotionTest, RetriesThatRunOutGivePending) {
    VXActor* a = Enter(1, CentreX(20), CentreY(11));
    Ready();
    EXPECT_EQ(a->WalkTo(CentreX(20), CentreY(30), kNoLimit, 1), VX_E_STEP_PENDING);
    EXPECT_EQ(a->WalkTo(CentreX(20), CentreY(30), kNoLimit, 0), VX_E_NOT_FOUND);
    EXPECT_EQ(a->GetPathLength(), 0u);
    // The same target reached by a corner: found.
    EXPECT_EQ(a->WalkTo(CentreX(39), CentreY(30), kNoLimit, 1), VX_OK);
}

TEST_F(PerformerMotionTest, WalkToEmptiesTheActionQueue) {
    VXActor* a = Enter(1, CentreX(70), CentreY(30));
    Ready();
    a->AddPendingAction(4, 3, 1);
    ASSERT_EQ(a->WalkTo(CentreX(90), CentreY(30), kNoLimit, 1), VX_OK);
    EXPECT_EQ(a->GetPendingActionCount(), 0u);
}

namespace {

// Every search takes 20 ms and fails.
class SlowZone : public VXClientZone {
public:
    platform::FakeClock* clock = nullptr;
    uint32_t searches = 0;
    VXResult FindPath(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t*, const VXPathPoint**,
                      uint32_t) override {
        ++searches;
        clock->Advance(20);
        return VX_E_NOT_FOUND;
    }
};

class SlowZoneTest : public PerformerMotionTest {
protected:
    VXClientZone* MakeZone() override {
        auto* z = new SlowZone;
        z->clock = &clock;
        return z;
    }
};

} // namespace

TEST_F(SlowZoneTest, RetriesPast50MsTimeOut) {
    VXActor* a = Enter(1, CentreX(70), CentreY(30));
    Ready();
    EXPECT_EQ(a->WalkTo(CentreX(120), CentreY(30), kNoLimit, 1), VX_E_STEP_TIMEOUT);
    EXPECT_EQ(static_cast<SlowZone*>(zone.get())->searches, 3u);
    EXPECT_EQ(a->GetPathLength(), 0u);
}

TEST_F(PerformerMotionTest, IdleActionsFollowThePosture) {
    VXActor* a = Enter(1, CentreX(70), CentreY(30));
    const std::pair<uint32_t, int32_t> table[] = {{0, 0}, {1, 0}, {2, 3}, {3, 13}, {4, 14}, {5, 0}, {7, 0}};
    for (const auto& [posture, idle] : table) {
        a->SetPosture(posture);
        a->SetAction(9);
        Frame(16);
        int32_t action = -1;
        a->GetAction(&action);
        EXPECT_EQ(action, idle) << posture;
    }
    // Not while the direction keys walk it or an action waits.
    a->SetPosture(0);
    a->SetKeyWalking(true);
    a->SetAction(2);
    Frame(16);
    int32_t action = -1;
    a->GetAction(&action);
    EXPECT_EQ(action, 2);
}

TEST_F(PerformerMotionTest, ActionMinusOneLetsNoTimePass) {
    VXActor* a = Enter(1, CentreX(70), CentreY(30));
    a->SetKeyWalking(true);
    a->SetAction(-1);
    Frame(200);
    EXPECT_EQ(a->GetPreviousTick(), a->GetThisTick());
}

TEST(PerformerQueue, EleventhActionIsIgnored) {
    VXActor a;
    for (int i = 0; i < 11; ++i) a.AddPendingAction(4 + i, i % 8, 1);
    EXPECT_EQ(a.GetPendingActionCount(), 10u);
    EXPECT_EQ(a.GetPendingAction(9).action, 13);
}

TEST(PerformerRecord, NameIsCutAt31Characters) {
    VXNPC n;
    const std::u16string forty(40, u'x');
    n.SetName(forty.c_str());
    EXPECT_EQ(std::u16string(n.GetOwnName()), std::u16string(31, u'x'));
}

TEST(PerformerRecord, FlagTestAndAnimationKey) {
    VXActor a;
    uint32_t missing = 9;
    a.TestFlagMissing(0x6, &missing);
    EXPECT_EQ(missing, 1u);
    a.Words()[VXInfo::kAllyFlags] = 0x4;
    a.TestFlagMissing(0x6, &missing);
    EXPECT_EQ(missing, 0u);
    VXPerformer bare;
    bare.TestFlagMissing(0xFFFFFFFF, &missing);
    EXPECT_EQ(missing, 1u);

    a.Words()[VXInfo::kVariantA] = 0xFFFFFFFF;
    a.Words()[VXInfo::kVariantB] = 0xFFFFFFFF;
    a.Words()[VXInfo::kVariantC] = 7;
    EXPECT_EQ(a.AnimationKey(79999), 0u);
    EXPECT_EQ(a.AnimationKey(80000), (uint64_t(0xFFFFFFFF) * 50 + 0xFFFFFFFF) * 2 + 8);
    VXNPC n;
    EXPECT_EQ(n.AnimationKey(90000), 0u);
}

TEST_F(PerformerMotionTest, DistanceBeyondReachesAndNearest) {
    VXActor* a = Enter(1, CentreX(70), CentreY(30));
    VXNPC* far = Enter<VXNPC>(2, CentreX(80), CentreY(34));
    Enter<VXNPC>(3, CentreX(72), CentreY(30));
    a->Words()[VXInfo::kReach] = 2;
    far->Words()[VXInfo::kReach] = 3;
    uint32_t distance = 0;
    ASSERT_EQ(a->DistanceTo(2, &distance), VX_OK);
    EXPECT_EQ(distance, 14u - 5u);
    far->Words()[VXInfo::kReach] = 0x7FFFFFFF;
    a->DistanceTo(2, &distance);
    EXPECT_EQ(distance, 0u);
    EXPECT_EQ(a->DistanceTo(77, &distance), VX_E_NOT_FOUND);

    uint32_t id = 0;
    int32_t x = 0, y = 0;
    ASSERT_EQ(a->FindNearest(1, &id, &x, &y, &distance), VX_OK);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(distance, 32u);
    EXPECT_EQ(a->FindNearest(2, &id, &x, &y, &distance), VX_E_NOT_FOUND);
}
