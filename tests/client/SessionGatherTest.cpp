// Gathering end to end on the sample installation against the demo world: the player walks up
// to a gatherable, locks it with a click, uses the quick bar's plain attack on it, and the
// actor's gathering tick tells the server (0x4200d), whose answer comes back as a system line
// on the game page's bulletin. A PNG of the end is kept under the test's folder (frames/).
#include "tests/client/SessionDriver.h"

#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/controls/VXSystemBulletin.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::SampleServers;
using vxtest::SentMessage;
using vxtest::SessionDriver;

namespace {

constexpr uint32_t kFirstGatherable = 5201, kLastGatherable = 5205;
constexpr uint32_t kPlainAttackSlot = kVXSampleQuickSlot + 8; // the bar's ninth slot: 9999

size_t SentCount(SessionDriver& d, uint32_t id) {
    size_t n = 0;
    for (const SentMessage& m : d.World().Sent())
        n += m.id == id;
    return n;
}

bool Cell(SessionDriver& d, uint32_t id, int32_t* cx, int32_t* cy) {
    VXSimulationObject* object = d.Object(id);
    if (!object)
        return false;
    int32_t x = 0, y = 0;
    object->GetMapPosition(&x, &y);
    *cx = x >> 4;
    *cy = y >> 3;
    return true;
}

int32_t CellsApart(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    return std::max(std::abs(ax - bx), std::abs(ay - by));
}

// Every message on the system bulletin, as text.
std::vector<std::u16string> BulletinLines(SessionDriver& d) {
    std::vector<std::u16string> lines;
    auto* bulletin = dynamic_cast<VXSystemBulletin*>(d.UI().FindControl(kVXSampleSystemBulletin));
    for (uint32_t i = 0; bulletin && i < bulletin->GetMessageCount(); ++i) {
        std::u16string text;
        for (const VXBulletinCell& cell : bulletin->GetMessage(i)->cells)
            text += char16_t(cell.character);
        lines.push_back(text);
    }
    return lines;
}

bool BulletinHas(SessionDriver& d, const std::u16string& part) {
    for (const std::u16string& line : BulletinLines(d))
        if (line.find(part) != std::u16string::npos)
            return true;
    return false;
}

// Walks the actor to within 4 cells of the cell (gx, gy), which lies `best` cells away.
void WalkUpTo(SessionDriver& d, int32_t gx, int32_t gy, int32_t best) {
    int32_t ax = 0, ay = 0;
    if (best > 4) {
        VXClientZone* zone = d.Client().GetZone();
        const int32_t around[][2] = {{0, 4}, {-3, 0}, {3, 0}, {0, 6}, {-3, 4}, {3, 4}, {0, -4}};
        bool walked = false;
        for (const auto& offset : around) {
            const int32_t cx = gx + offset[0], cy = gy + offset[1];
            uint32_t attribute = 1;
            zone->GetCellAttribute(cx * 16 + 8, cy * 8 + 4, &attribute);
            int sx = 0, sy = 0;
            if ((attribute & 1) || !d.CellToScreen(cx, cy, &sx, &sy))
                continue;
            ASSERT_TRUE(d.ClickCell(cx, cy));
            walked = d.StepUntil(
                [&] {
                    d.ActorCell(&ax, &ay);
                    return CellsApart(ax, ay, gx, gy) <= 4;
                },
                3000);
            break;
        }
        ASSERT_TRUE(walked) << "the actor stopped at (" << ax << ", " << ay << "), the gatherable is at (" << gx
                            << ", " << gy << ")";
        d.Frames(30);
    }
}

} // namespace

TEST(SessionGather, ThePlainAttackOnAGatherableGathersIt) {
    if (!fs::exists(std::string(VX_SOURCE_DIR) + "/tests/client/demo_world.py"))
        GTEST_SKIP() << "the demo world server has not landed";
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-gather", {"--seed", "7"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(1));
    ASSERT_TRUE(d.StepUntil([&] {
        for (uint32_t id = kFirstGatherable; id <= kLastGatherable; ++id)
            if (!d.Object(id))
                return false;
        return true;
    }));
    d.Frames(30);

    // The gatherable nearest the actor.
    int32_t ax = 0, ay = 0;
    ASSERT_TRUE(d.ActorCell(&ax, &ay));
    uint32_t target = 0;
    int32_t gx = 0, gy = 0, best = INT_MAX;
    for (uint32_t id = kFirstGatherable; id <= kLastGatherable; ++id) {
        int32_t x = 0, y = 0;
        if (Cell(d, id, &x, &y) && CellsApart(ax, ay, x, y) < best)
            target = id, gx = x, gy = y, best = CellsApart(ax, ay, x, y);
    }
    ASSERT_NE(target, 0u);

    // Walk up to it: gathering reaches 8 cells, and the gathering tick does not walk.
    ASSERT_NO_FATAL_FAILURE(WalkUpTo(d, gx, gy, best));

    // A click on the middle of its picture locks it (again, should a performer walk in front).
    for (int click = 0; click < 4 && d.Client().GetLockedTarget() != target; ++click) {
        ASSERT_TRUE(d.ClickObject(target)) << "gatherable " << target << " is not drawn on the screen";
        if (d.Client().GetLockedTarget() != target)
            d.Frames(30);
    }
    ASSERT_EQ(d.Client().GetLockedTarget(), target);

    // The quick bar's plain attack: the actor takes up gathering and its tick tells the server.
    const size_t gathersBefore = SentCount(d, 0x4200D);
    ASSERT_TRUE(d.Click(kPlainAttackSlot));
    ASSERT_TRUE(d.StepUntil([&] { return SentCount(d, 0x4200D) > gathersBefore; }, 600))
        << "no 0x4200d after the plain attack on gatherable " << target;
    // The server's answer: what was gathered, on the system bulletin.
    ASSERT_TRUE(d.WaitFor([&] { return BulletinHas(d, u"You gather some "); }));
    EXPECT_FALSE(BulletinHas(d, u"too far away"));
    d.Frames(5);
    d.Keep("gathered");
}

// A gatherable locked, a click on the ground a few cells off it, and the plain attack at once:
// the player walks to the clicked cell and stays there, gathering. Turned toward the gatherable
// by each gathering while it walked, it used to leave its path and wander (or run on through
// walls to the map's edge). The demo's own seed: gatherable 5205 stands at (35, 37).
// A walk goes round the cells performers stand on when it is ordered, and the world's monsters
// walk by the servers' clock, the wall's, not by the frames: on a loaded machine they stood
// elsewhere at each order, and one across the way sent the walk round it, out of the walk's box
// (from (41, 39) to (29, 39) through (40, 41)). The servers keep their performers still, so every
// run meets the same world.
TEST(SessionGather, AWalkGatheringOnTheWayEndsWhereItWasOrdered) {
    constexpr uint32_t kTarget = 5205;
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-gather-walk", {"--seed", "1", "--still"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(1));
    ASSERT_TRUE(d.StepUntil([&] { return d.Object(kTarget) != nullptr; }));
    d.Frames(30);
    int32_t ax = 0, ay = 0, gx = 0, gy = 0;
    ASSERT_TRUE(d.ActorCell(&ax, &ay));
    ASSERT_TRUE(Cell(d, kTarget, &gx, &gy));
    // Walked up in legs that stay on the screen.
    for (int leg = 0; leg < 8 && CellsApart(ax, ay, gx, gy) > 4; ++leg) {
        const int32_t wx = ax + std::clamp(gx - ax, -12, 12), cy = ay + std::clamp(gy + 3 - ay, -20, 20);
        // A press on a performer's picture or name would target it, not walk: the nearest cell
        // beside it that is free.
        int32_t cx = wx;
        int sx = 0, sy = 0;
        for (int step = 1; step < 8 && d.CellToScreen(cx, cy, &sx, &sy) && d.PictureAt(sx, sy) != 0; ++step)
            cx = wx + (step % 2 ? 1 : -1) * ((step + 1) / 2);
        ASSERT_TRUE(d.ClickCell(cx, cy));
        d.StepUntil([&] { return d.ActorCell(&ax, &ay) && ax == cx && ay == cy; }, 600);
    }
    ASSERT_LE(CellsApart(ax, ay, gx, gy), 4) << "the actor stopped at (" << ax << ", " << ay << ")";
    d.Frames(30);
    for (int click = 0; click < 4 && d.Client().GetLockedTarget() != kTarget; ++click) {
        ASSERT_TRUE(d.ClickObject(kTarget));
        d.Frames(10);
    }
    ASSERT_EQ(d.Client().GetLockedTarget(), kTarget);

    // Cells off the gatherable, within its 8 cells, each a walk that does not head for it.
    struct Case {
        int32_t dx, dy;
    } cases[] = {{5, 7}, {-5, 7}, {6, 2}, {-6, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ordered to (" << gx + c.dx << ", " << gy + c.dy << ")");
        d.ActorCell(&ax, &ay);
        const int32_t tx = gx + c.dx, ty = gy + c.dy;
        uint32_t attribute = 1;
        d.Client().GetZone()->GetCellAttribute(tx * 16 + 8, ty * 8 + 4, &attribute);
        int sx = 0, sy = 0;
        if ((attribute & 1) || !d.CellToScreen(tx, ty, &sx, &sy) || d.PictureAt(sx, sy) != 0)
            continue; // a click on a picture would take that performer, not walk
        ASSERT_TRUE(d.ClickCell(tx, ty));
        ASSERT_EQ(d.Client().GetLockedTarget(), kTarget);
        ASSERT_TRUE(d.Click(kPlainAttackSlot));
        // Every step stays within the box of the walk (a cell of slack), and it ends there.
        const int32_t left = std::min(ax, tx) - 1, right = std::max(ax, tx) + 1;
        const int32_t top = std::min(ay, ty) - 1, bottom = std::max(ay, ty) + 1;
        int32_t x = 0, y = 0, strayX = 0, strayY = 0;
        bool strayed = false;
        for (int frame = 0; frame < 400; ++frame) {
            d.Frame();
            d.ActorCell(&x, &y);
            if (!strayed && (x < left || x > right || y < top || y > bottom))
                strayed = true, strayX = x, strayY = y;
        }
        EXPECT_FALSE(strayed) << "the actor strayed to (" << strayX << ", " << strayY << ") walking from (" << ax << ", "
                              << ay << ")";
        EXPECT_LE(CellsApart(x, y, tx, ty), 1) << "the actor ended at (" << x << ", " << y << ")";
        d.Keep("walked-" + std::to_string(c.dx) + "-" + std::to_string(c.dy));
        if (HasFailure())
            break;
    }
}
