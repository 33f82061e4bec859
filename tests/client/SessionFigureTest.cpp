// The player's own figure as a person sees it: one colour from the moment it enters the world,
// while it walks from that spot onto other ground and standing after, read from the presented
// picture.
#include "tests/client/SessionDriver.h"

#include "world/VXPerformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using vxtest::SampleServers;
using vxtest::SessionDriver;

namespace {

// The colour most of the figure's body shows: the commonest pixel in a block of its upper middle,
// where neither its facing mark nor its step dots are drawn. 0 when it is not drawn.
uint16_t BodyColour(SessionDriver& d, uint32_t id) {
    VXRect r{};
    if (!d.DrawnRect(id, &r))
        return 0;
    const int cx = (r.left + r.right) / 2, cy = r.top + (r.bottom - r.top) / 4;
    std::map<uint16_t, int> seen;
    for (int y = cy - 4; y < cy + 4; ++y)
        for (int x = cx - 4; x < cx + 4; ++x)
            ++seen[d.Pixel(x, y)];
    uint16_t best = 0;
    int most = 0;
    for (const auto& [colour, n] : seen)
        if (n > most)
            best = colour, most = n;
    return best;
}

std::string Rgb(uint16_t p) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", (p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3);
    return text;
}

// A cell near (x, y) whose middle no figure is drawn over, so that a click there orders a walk
// rather than picking whoever stands on it; false when the ground around holds none.
bool FreeCellNear(SessionDriver& d, int32_t* x, int32_t* y) {
    for (int32_t ring = 0; ring <= 2; ++ring)
        for (int32_t dy = -ring; dy <= ring; ++dy)
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring)
                    continue;
                int sx = 0, sy = 0;
                uint32_t hit = 0, id = 0;
                if (d.CellToScreen(*x + dx, *y + dy, &sx, &sy) &&
                    d.Client().PickObjectAt(sx, sy, &hit, &id) == VX_OK && !hit) {
                    *x += dx, *y += dy;
                    return true;
                }
            }
    return false;
}

struct FigureCase {
    const char* name;
    int row;    // the character entered
    int dx, dy; // the walk from the entering cell, in cells: off the road the start is on
};

} // namespace

TEST(SessionFigure, ThePlayersFigureKeepsItsColourFromEnteringThroughAWalk) {
    SampleServers servers;
    // Still: the walk's end is chosen where no one stands, and must stay so until the click.
    ASSERT_TRUE(servers.Start("session-figure", {"--seed", "7", "--still"}));
    const FigureCase cases[] = {
        {"Aldric walks south", 0, 0, 6},
        {"Brena walks south-west", 1, -6, 5},
        {"Corvin walks south-east", 2, 6, 4},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionDriver d(std::to_string(c.row));
        ASSERT_TRUE(d.Open(servers) && d.LogOn() && d.PickServer(1) && d.EnterWith(c.row));
        const uint32_t me = d.Client().GetLocalPlayerId();
        d.Frames(3);
        int32_t startX = 0, startY = 0;
        ASSERT_TRUE(d.ActorCell(&startX, &startY));
        const uint16_t entering = BodyColour(d, me);
        d.Keep("entered");
        ASSERT_NE(0, entering) << "the figure is not drawn on entering";

        int32_t toX = startX + c.dx, toY = startY + c.dy;
        ASSERT_TRUE(FreeCellNear(d, &toX, &toY)) << "no free ground near the walk's end";
        ASSERT_TRUE(d.ClickCell(toX, toY));
        d.Frames(10);
        const uint16_t walking = BodyColour(d, me);
        d.Keep("walking");

        auto* figure = dynamic_cast<VXPerformer*>(d.Object(me));
        ASSERT_NE(figure, nullptr);
        ASSERT_TRUE(d.StepUntil([&] {
            int32_t action = -1;
            figure->GetAction(&action);
            return figure->GetPathLength() == 0 && action == int32_t(VX_ACTION_STAND);
        }, 2000));
        int32_t x = 0, y = 0;
        ASSERT_TRUE(d.ActorCell(&x, &y));
        ASSERT_TRUE(x != startX || y != startY) << "the figure did not walk";
        d.Frames(10);
        const uint16_t standing = BodyColour(d, me);
        d.Keep("standing");

        EXPECT_EQ(Rgb(entering), Rgb(walking)) << "entered at (" << startX << "," << startY << ")";
        EXPECT_EQ(Rgb(entering), Rgb(standing))
            << "entered at (" << startX << "," << startY << "), stood at (" << x << "," << y << ")";
    }
}
