// The server's notices on the sample's system bulletin, as a player sees them in the running
// client against the demo world: drawn over the world (names over heads included), and gone
// some seconds after the last one came until the next one comes. Pictures are kept under the
// test's folder (frames/).
#include "tests/client/SessionDriver.h"

#include "platform/Clock.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/controls/VXSystemBulletin.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::SampleServers;
using vxtest::SessionDriver;

namespace {

// The sample bulletin's text colour (255, 230, 150) as the 5-6-5 frame holds it.
constexpr uint16_t kNoticeInk = uint16_t((255 >> 3) << 11 | (230 >> 2) << 5 | (150 >> 3));

struct Area {
    int left = 0, top = 0, right = 0, bottom = 0; // inclusive
};

// The points of an area that show the notice's ink in the presented frame.
std::vector<std::pair<int, int>> InkIn(SessionDriver& d, const Area& a) {
    std::vector<std::pair<int, int>> ink;
    for (int y = a.top; y <= a.bottom; ++y)
        for (int x = a.left; x <= a.right; ++x)
            if (d.Pixel(x, y) == kNoticeInk)
                ink.emplace_back(x, y);
    return ink;
}

Area BulletinArea(SessionDriver& d) {
    const VXUIRect r = d.RectOf(kVXSampleSystemBulletin);
    return {r.left, r.top, r.right, r.bottom};
}

VXSystemBulletin* Bulletin(SessionDriver& d) {
    return dynamic_cast<VXSystemBulletin*>(d.UI().FindControl(kVXSampleSystemBulletin));
}

// The local actor's name label on the screen, as its last draw placed it.
bool NameArea(SessionDriver& d, Area* area) {
    VXPerformer* actor = d.Client().GetLocalActor();
    VXClientZone* zone = d.Client().GetZone();
    int32_t l = 0, t = 0, r = 0, b = 0, viewLeft = 0, viewTop = 0;
    if (!actor || !zone || !actor->GetNameRect(&l, &t, &r, &b))
        return false;
    zone->GetViewOrigin(&viewLeft, &viewTop);
    *area = {l - viewLeft, t - viewTop, r - viewLeft, b - viewTop};
    return true;
}

// Walks the actor to row cellY, within a cell of column cellX. A click that lands on a performer locks
// it instead of walking, so the cells beside it are tried in turn.
bool WalkTo(SessionDriver& d, int32_t cellX, int32_t cellY) {
    for (int32_t dx : {0, 1, -1, 2, -2}) {
        if (!d.ClickCell(cellX + dx, cellY))
            return false;
        int32_t x = 0, y = 0;
        if (d.StepUntil(
                [&] {
                    d.ActorCell(&x, &y);
                    return std::abs(x - cellX - dx) <= 1 && y == cellY;
                },
                2000))
            return true;
    }
    return false;
}

} // namespace

TEST(SessionNotice, ANoticeStandsOverTheNamesAndClearsSecondsAfterTheLast) {
    if (!fs::exists(std::string(VX_SOURCE_DIR) + "/tests/client/demo_world.py"))
        GTEST_SKIP() << "the demo world server has not landed";
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-notice", {"--seed", "7"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(1));
    VXSystemBulletin* bulletin = Bulletin(d);
    ASSERT_NE(bulletin, nullptr);
    const Area notice = BulletinArea(d);
    d.Frames(5);

    // Where the actor's name label stands over its feet: the actor is walked so that the label
    // lies across the notice's first line, in the middle of the screen (the view stops at the
    // map's top-left corner here, so a map point is its screen point).
    Area name;
    ASSERT_TRUE(NameArea(d, &name));
    int32_t feetX = 0, feetY = 0;
    ASSERT_TRUE(d.ActorCell(&feetX, &feetY));
    const int32_t above = feetY * 8 + 4 - name.top;
    const int32_t underCellX = 31, underCellY = (notice.top + 2 + above) / 8;
    ASSERT_TRUE(WalkTo(d, underCellX - 6, underCellY + 8));

    // The next notice, with the label away from it: where its ink is.
    const uint32_t before = bulletin->lastMessageTick;
    ASSERT_TRUE(d.WaitFor([&] { return bulletin->lastMessageTick != before && !InkIn(d, notice).empty(); }))
        << "no notice came";
    const uint32_t arrived = bulletin->lastMessageTick;
    std::vector<uint16_t> away;
    for (int y = notice.top; y <= notice.bottom; ++y)
        for (int x = notice.left; x <= notice.right; ++x)
            away.push_back(d.Pixel(x, y));
    d.Keep("notice-label-away");

    // The label walked under the same notice: every point of the notice's ink there still shows
    // it.
    ASSERT_TRUE(WalkTo(d, underCellX, underCellY));
    d.Frames(2);
    ASSERT_EQ(bulletin->lastMessageTick, arrived) << "another notice came meanwhile";
    ASSERT_TRUE(NameArea(d, &name));
    d.Keep("notice-label-under");
    int inkUnderLabel = 0, lost = 0;
    for (int y = std::max(name.top, notice.top); y <= std::min(name.bottom, notice.bottom); ++y)
        for (int x = std::max(name.left, notice.left); x <= std::min(name.right, notice.right); ++x) {
            const size_t i = size_t(y - notice.top) * size_t(notice.right - notice.left + 1) + size_t(x - notice.left);
            if (away[i] != kNoticeInk)
                continue;
            ++inkUnderLabel;
            lost += d.Pixel(x, y) != kNoticeInk;
        }
    ASSERT_GE(inkUnderLabel, 5) << "the label (" << name.left << ", " << name.top << ")-(" << name.right << ", "
                                 << name.bottom << ") does not cross the notice's ink";
    EXPECT_EQ(lost, 0) << "of " << inkUnderLabel << " points of the notice's ink under the label";

    // Some seconds after the last notice the bulletin is empty, never later than a few seconds
    // past its clearing time, however many frames that takes.
    bool cleared = false;
    for (int frame = 0; frame < 300 && !cleared; ++frame) {
        d.Frame(100);
        cleared = InkIn(d, notice).empty();
        if (!cleared) {
            ASSERT_LE(platform::TickCount() - bulletin->lastMessageTick, 10000u) << "the notice stays";
        }
    }
    ASSERT_TRUE(cleared);
    EXPECT_EQ(bulletin->GetMessageCount(), 0u);
    d.Keep("notice-cleared");

    // The next notice shows again.
    ASSERT_TRUE(d.WaitFor([&] { return !InkIn(d, notice).empty(); })) << "no notice came after the clearing";
    d.Keep("notice-again");
}
