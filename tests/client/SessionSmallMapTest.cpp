// What the real client shows of the sample world beyond the world itself: the arrow cursor the
// first frame sets, the small map's markers for the other players and the living pack leaders,
// and a tip over a marker that names it inside its frame. Pictures are kept under the test's
// folder (frames/).
#include "tests/client/SessionDriver.h"
#include "tests/support/XvfbServer.h"

#include "platform/Cursor.h"
#include "platform/SdlWindow.h"
#include "resources/VXFontManager.h"
#include "gfx/CGfxSurface.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/controls/VXSmallMapControl.h"
#include "ui/controls/VXTipBox.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// SDL's video start on X keeps blocks of the system libraries (D-Bus among them) that the leak
// checker cannot attribute once SDL has unloaded them; the session's own are still checked.
#define X11_LEAKS_IGNORED __lsan::ScopedDisabler x11LeaksIgnored
#else
#define X11_LEAKS_IGNORED
#endif

namespace fs = std::filesystem;
using vxtest::SampleServers;
using vxtest::SessionDriver;

namespace {

constexpr uint32_t kOtherPlayers[] = {9001, 9002};
constexpr uint32_t kPackLeaders[] = {5001, 5006, 5011, 5016};

const VXSmallMapShown* ShownFor(const VXSmallMapControl& map, uint32_t objectId) {
    for (const VXSmallMapShown& s : map.shown)
        if (s.marker.objectId == objectId)
            return &s;
    return nullptr;
}

std::u16string NameLine(const std::u16string& name) { return u"<C = 0x00ffffff, T=\"" + name + u"\">"; }

} // namespace

TEST(SessionSmallMap, CursorMarkersAndAFramedTip) {
    if (!fs::exists(std::string(VX_SOURCE_DIR) + "/tests/client/demo_world.py"))
        GTEST_SKIP() << "the demo world server has not landed";
    // A window of SDL's own on a private X server keeps SDL's video up, so the cursor is made as
    // the program makes it (SDL's dummy driver has no cursors); without one it is only kept.
    vxtest::Xvfb xvfb;
    std::unique_ptr<platform::Window> video;
    std::string videoError = "Xvfb could not start here";
    if (xvfb.Start("vx_session_cursor_")) {
        setenv("DISPLAY", (":" + std::to_string(xvfb.Display())).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        platform::SdlWindowSystem sdl;
        X11_LEAKS_IGNORED;
        video = sdl.CreateWindow(platform::WindowConfig{}, videoError);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }

    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-small-map", {"--seed", "7"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));

    // The first frame set the arrow from the sample's cursor 0.
    EXPECT_EQ(GetCursorId(), 0u);
    const platform::CursorAnimation* cursor = platform::CurrentCursor();
    ASSERT_NE(cursor, nullptr);
    ASSERT_EQ(cursor->frames.size(), 1u);
    const platform::CursorImage& arrow = cursor->frames[0];
    EXPECT_EQ(arrow.hotX, kVXSampleCursorHotX);
    EXPECT_EQ(arrow.hotY, kVXSampleCursorHotY);
    ASSERT_EQ(arrow.width, 32);
    EXPECT_EQ(arrow.argb[size_t(arrow.hotY) * 32 + size_t(arrow.hotX)] >> 24, 0xFFu); // the tip shows
    EXPECT_EQ(arrow.argb[size_t(31) * 32 + 31] >> 24, 0u);                            // beside it nothing
    EXPECT_EQ(arrow.argb[size_t(10) * 32 + 4], 0xFFFFFFFFu);                          // filled white
    if (video)
        EXPECT_EQ(platform::CurrentCursorHandles(), 1u);
    else
        std::printf("no X server (%s): the cursor's system handle was not checked\n", videoError.c_str());

    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(1));
    auto* map = dynamic_cast<VXSmallMapControl*>(d.UI().FindControl(kVXSampleSmallMap));
    ASSERT_NE(map, nullptr);

    // Both other players show as theirs where they stand, and at least one living leader as a
    // zone marker.
    const auto everyoneShown = [&] {
        for (uint32_t id : kOtherPlayers) {
            const VXSmallMapShown* s = ShownFor(*map, id);
            int32_t x = 0, y = 0;
            if (!s || !d.Object(id) || d.Object(id)->GetMapPosition(&x, &y) != VX_OK || s->marker.x != x ||
                s->marker.y != y)
                return false;
        }
        for (uint32_t id : kPackLeaders)
            if (ShownFor(*map, id))
                return true;
        return false;
    };
    ASSERT_TRUE(d.WaitFor(everyoneShown));
    for (uint32_t id : kOtherPlayers) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ShownFor(*map, id)->animation, VX_MAP_MARKER_PLAYER);
    }
    const uint32_t self = d.Client().GetLocalActor()->GetId();
    const VXSmallMapShown* leader = nullptr;
    for (const VXSmallMapShown& s : map->shown) {
        EXPECT_NE(s.marker.objectId, self);
        if (!leader && s.animation == VX_MAP_MARKER_SPECIAL)
            leader = &s;
    }
    ASSERT_NE(leader, nullptr);
    EXPECT_GT(d.Life(leader->marker.objectId), 0);
    d.Keep("small-map");

    // The tip over a player's marker names that player.
    for (uint32_t id : kOtherPlayers) {
        const VXSmallMapShown* s = ShownFor(*map, id);
        EXPECT_NE(map->BuildTip(s->x, s->y).find(NameLine(s->marker.name)), std::u16string::npos) << id;
    }

    // The player's own marker stands where the player is, though the window stops at the
    // picture's edge near the start cell; the pointer on it names the player (Brena, the second
    // character) and the cell the position text shows.
    {
        const VXUIRect r = [&] {
            VXUIRect rect{};
            map->GetScreenRect(&rect);
            return rect;
        }();
        ASSERT_EQ(map->own.animation, VX_MAP_OWN_MARKER);
        ASSERT_TRUE(map->own.x > r.left && map->own.x < r.right && map->own.y > r.top && map->own.y < r.bottom);
        // The yellow of the sample's own marker is what is drawn there.
        const uint16_t p = d.Pixel(map->own.x, map->own.y);
        EXPECT_TRUE((p >> 11) >= 28 && (p >> 5 & 63) >= 40 && (p & 31) <= 12) << std::hex << p;
        int32_t cellX = 0, cellY = 0;
        ASSERT_TRUE(d.ActorCell(&cellX, &cellY));
        d.Harness().system.PushPointer(platform::EventKind::PointerMove, map->own.x, map->own.y);
        d.Frames(2);
        const std::u16string tip(map->hintText.View());
        EXPECT_EQ(tip.rfind(NameLine(u"Brena"), 0), 0u) << std::string(tip.begin(), tip.end());
        char position[48];
        std::snprintf(position, sizeof position, "<C = 0x00ffffff, T=\"(%d, %d)\">", cellX, cellY);
        EXPECT_NE(std::string(tip.begin(), tip.end()).find(position), std::string::npos)
            << std::string(tip.begin(), tip.end());
        d.Keep("small-map-own-tip");
    }

    // The pointer over the leader's marker: the small map's tip names it, and the manager draws it
    // in a frame made of the effect pieces.
    const uint32_t leaderId = leader->marker.objectId;
    const std::u16string leaderName = leader->marker.name;
    ASSERT_FALSE(leaderName.empty());
    d.Harness().system.PushPointer(platform::EventKind::PointerMove, leader->x, leader->y);
    d.Frames(2);
    EXPECT_NE(std::u16string(map->hintText.View()).find(NameLine(leaderName)), std::u16string::npos)
        << "leader " << leaderId;
    VXUIManager& ui = d.UI();
    ASSERT_TRUE(ui.tipVisible);
    ASSERT_NE(ui.tipBox, nullptr);
    ASSERT_NE(ui.tipBox->frame, nullptr);
    for (uint32_t piece = 0; piece < VX_TIP_PIECES; ++piece)
        EXPECT_NE(ui.tipPieces->Picture(piece), nullptr) << "effect " << 10 + piece;
    // A frame without its pieces is black throughout; the top-left corner piece lights it.
    uint32_t lit = 0;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            uint32_t colour = 0;
            if (ui.tipBox->frame->GetPixel(x, y, &colour) == 0 && colour != 0)
                ++lit;
        }
    EXPECT_GT(lit, 0u);
    d.Keep("small-map-tip");
}

namespace {

// A surface's pixels as the display keeps them (5-6-5), row by row.
std::vector<uint16_t> NativePixels(VXSurfaceHolder* holder, int32_t* width, int32_t* height) {
    std::vector<uint16_t> out;
    CGfxSurface* surface = holder ? holder->GetSurface() : nullptr;
    CGfxLockInfo lock;
    if (!surface || surface->Lock(&lock) != GFX_OK)
        return out;
    *width = lock.width;
    *height = lock.height;
    const uint8_t* row = reinterpret_cast<const uint8_t*>(lock.bits);
    for (int32_t y = 0; row && y < lock.height; ++y, row += lock.yPitch)
        for (int32_t x = 0; x < lock.width; ++x)
            out.push_back(*reinterpret_cast<const uint16_t*>(row + size_t(x) * size_t(lock.xPitch)));
    surface->Unlock();
    return out;
}

// Whether a marker's picture shows whole in the presented frame with its top-left corner at
// (x, y): every pixel its alpha plane makes fully opaque has the picture's colour there.
struct MarkerPicture {
    uint32_t animation = 0;
    int32_t width = 0, height = 0;
    std::vector<uint16_t> colour, alpha;

    bool At(SessionDriver& d, int x, int y) const {
        int opaque = 0;
        for (int32_t py = 0; py < height; ++py)
            for (int32_t px = 0; px < width; ++px) {
                const size_t i = size_t(py) * size_t(width) + size_t(px);
                if (!alpha.empty() && alpha[i] != 0xFFFF)
                    continue;
                if (d.Pixel(x + px, y + py) != colour[i])
                    return false;
                ++opaque;
            }
        return opaque > 0;
    }
};

std::vector<MarkerPicture> MarkerPictures(const VXSmallMapControl& map) {
    std::vector<MarkerPicture> out;
    for (const auto& player : map.markerPlayers) {
        if (!player || !player->GetPicture())
            continue;
        MarkerPicture m;
        m.animation = player->animationId;
        m.colour = NativePixels(player->GetPicture(), &m.width, &m.height);
        int32_t w = 0, h = 0;
        if (player->GetAlphaPlane())
            m.alpha = NativePixels(player->GetAlphaPlane(), &w, &h);
        if (!m.colour.empty() && (m.alpha.empty() || m.alpha.size() == m.colour.size()))
            out.push_back(std::move(m));
    }
    return out;
}

} // namespace

// East and south of the zone's middle the small map's window stops at the picture's edge and
// is well off the player: markers of performers far to the west fall beyond the frame's left
// side. Nothing of a marker stands outside the frame, over the world; the markers inside it are
// still drawn.
TEST(SessionSmallMap, MarkersStayInsideTheFrame) {
    if (!fs::exists(std::string(VX_SOURCE_DIR) + "/tests/client/demo_world.py"))
        GTEST_SKIP() << "the demo world server has not landed";
    SampleServers servers;
    ASSERT_TRUE(servers.Start("session-small-map-frame", {"--seed", "7"}));
    SessionDriver d;
    ASSERT_TRUE(d.Open(servers));
    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(1));
    auto* map = dynamic_cast<VXSmallMapControl*>(d.UI().FindControl(kVXSampleSmallMap));
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(d.WaitFor([&] { return ShownFor(*map, kOtherPlayers[0]) && ShownFor(*map, kOtherPlayers[1]); }));
    const VXUIRect frame = d.RectOf(kVXSampleSmallMap);
    ASSERT_LT(frame.left, frame.right);

    const struct {
        int32_t cellX, cellY;
    } stops[] = {{59, 53}, {68, 56}, {86, 56}};
    for (const auto& stop : stops) {
        SCOPED_TRACE("at (" + std::to_string(stop.cellX) + ", " + std::to_string(stop.cellY) + ")");
        ASSERT_TRUE(d.ClickCell(stop.cellX, stop.cellY));
        int32_t cx = 0, cy = 0;
        ASSERT_TRUE(d.StepUntil(
            [&] {
                d.ActorCell(&cx, &cy);
                return std::abs(cx - stop.cellX) <= 1 && std::abs(cy - stop.cellY) <= 1;
            },
            6000))
            << "the actor stopped at (" << cx << ", " << cy << ")";
        d.Frames(3);
        d.Keep("small-map-" + std::to_string(stop.cellX) + "-" + std::to_string(stop.cellY));

        // Every placement of every marker picture around the frame that reaches outside it.
        const std::vector<MarkerPicture> pictures = MarkerPictures(*map);
        ASSERT_FALSE(pictures.empty());
        for (const MarkerPicture& m : pictures)
            for (int y = frame.top - m.height - 8; y <= frame.bottom + 8; ++y)
                for (int x = frame.left - m.width - 8; x <= frame.right + 8; ++x) {
                    const bool inside = x >= frame.left && y >= frame.top && x + m.width - 1 <= frame.right &&
                                        y + m.height - 1 <= frame.bottom;
                    if (!inside && m.At(d, x, y))
                        ADD_FAILURE() << "marker " << m.animation << " drawn at (" << x << ", " << y
                                      << ") beyond the frame (" << frame.left << ", " << frame.top << ")-("
                                      << frame.right << ", " << frame.bottom << ")";
                }
        // The markers the map shows are in it and drawn where it says (one drawn later may cover
        // another, so at least one whole).
        int whole = 0;
        for (const VXSmallMapShown& s : map->shown) {
            EXPECT_TRUE(s.x >= frame.left && s.x <= frame.right && s.y >= frame.top && s.y <= frame.bottom)
                << s.marker.objectId;
            for (const MarkerPicture& m : pictures)
                if (m.animation == s.animation && m.At(d, s.x - m.width / 2, s.y - m.height / 2))
                    ++whole;
        }
        EXPECT_GT(whole, 0) << map->shown.size() << " markers shown";
    }
}
