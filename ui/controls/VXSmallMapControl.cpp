/*
 * Draws the part of a zone's map picture around the player, puts markers on it and builds the tip
 * for the pointer. Positions pass through three spaces: ToPicture() turns map units into picture
 * pixels, Window() picks the visible part of the picture, and InFrame() turns picture pixels into
 * screen pixels. Draw() has to run first, because it loads the picture, sets the scales and
 * fetches the zone markers that BuildTip() uses when HandleMessage() gets a pointer event.
 */
#include "ui/controls/VXSmallMapControl.h"

#include "core/VXEvent.h"
#include "core/VXMarkup.h"
#include "core/VXText.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The position of an id here is also its index in markerPlayers, so markers with the same
// animation share one player.
const uint32_t kMarkerIds[6] = {VX_MAP_OWN_MARKER,  VX_MAP_MARKER_SPECIAL, VX_MAP_MARKER_OTHER,
                                VX_MAP_MARKER_PLAYER, VX_MAP_MARKER_SUB2,    VX_MAP_MARKER_SUB1};

// kind is tested before subKind, so a marker of kind 2 with subKind 1 still gets
// VX_MAP_MARKER_SPECIAL.
uint32_t MarkerAnimation(const VXZoneMarker& m) {
    if (m.kind == 2 || m.kind == 6)
        return VX_MAP_MARKER_SPECIAL;
    if (m.subKind == 1)
        return VX_MAP_MARKER_SUB1;
    if (m.subKind == 2)
        return VX_MAP_MARKER_SUB2;
    return VX_MAP_MARKER_OTHER;
}

std::u16string Format2(const VXChar* format, int32_t a, int32_t b) {
    VXChar buffer[48];
    int n = FormatWide(buffer, 48, format, a, b);
    return std::u16string(buffer, size_t(std::max(n, 0)));
}

} // namespace

VXSmallMapControl::VXSmallMapControl() = default;
VXSmallMapControl::~VXSmallMapControl() = default;

// Clearing the scales makes Draw() compute them for the new picture. Zone 12 is read from
// resource\map\00012\00012.s01 under the resource root. On failure map is null, which makes Draw()
// try again although loadedZone already holds the number.
VXResult VXSmallMapControl::LoadZone(uint32_t number) {
    loadedZone = number;
    scaleX = scaleY = 0;
    pictureWidth = pictureHeight = 0;
    VXChar rest[64];
    FormatWide(rest, 64, u"resource\\map\\%05d\\%05d.s01", number, number);
    VXString path = UiRootedPath(VXGetControlServices().GetResourceRoot(manager), rest);
    map = std::make_unique<VXAnimPlayer>();
    map->manager = manager;
    map->target = surface;
    map->rect = ScreenRect();
    if (map->LoadByName(path.GetBuffer()) != VX_OK || !map->Step()) {
        map.reset();
        return VX_E_FILE;
    }
    pictureWidth = int32_t(map->width);
    pictureHeight = int32_t(map->height);
    return VX_OK;
}

VXResult VXSmallMapControl::Unload() {
    VXAnimationControl::Unload();
    if (map)
        map->Release();
    // With 0 here, the next Draw() of a zone other than 0 loads again instead of drawing from the
    // released player.
    loadedZone = 0;
    return VX_OK;
}

VXResult VXSmallMapControl::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    MovePlayer(map.get(), dx, dy);
    return VX_OK;
}

// The members take the new values even when the check fails; the result only tells Draw() whether
// to go on. A player exactly on the far edge, with playerX equal to mapWidth, is accepted.
bool VXSmallMapControl::ReadValues() {
    int32_t z = int32_t(zone);
    GetBoundInteger(0, &z);
    GetBoundInteger(1, &mapWidth);
    GetBoundInteger(2, &mapHeight);
    GetBoundInteger(3, &playerX);
    GetBoundInteger(4, &playerY);
    zone = uint32_t(z);
    return mapWidth >= 1 && mapWidth <= VX_MAP_MAX_SIZE && mapHeight >= 1 && mapHeight <= VX_MAP_MAX_SIZE &&
           playerX >= 0 && playerX <= mapWidth && playerY >= 0 && playerY <= mapHeight;
}

// The scales are map units per picture pixel, times 1024. A map 4000 wide on a picture 500 wide
// has scaleX 8192, and mx 1000 lands on 1000 * 1024 / 8192 = 125. On false the outputs keep what
// the caller put there.
bool VXSmallMapControl::ToPicture(int64_t mx, int64_t my, int64_t* px, int64_t* py) const {
    if (scaleX <= 0 || scaleY <= 0)
        return false;
    *px = mx * 1024 / scaleX;
    *py = my * 1024 / scaleY;
    return true;
}

// Centres the frame on the player, then holds it inside the picture; right and bottom are
// exclusive. For a frame 100 wide and a picture 500 wide, a player at 30 gives 0 to 100 and one at
// 480 gives 400 to 500. A picture smaller than the frame is taken whole from 0.
VXRect VXSmallMapControl::Window() const {
    int64_t px = 0, py = 0;
    ToPicture(playerX, playerY, &px, &py);
    int32_t w = std::min(right - left + 1, pictureWidth), h = std::min(bottom - top + 1, pictureHeight);
    int64_t sx = std::clamp<int64_t>(px - (right - left + 1) / 2, 0, std::max(pictureWidth - w, 0));
    int64_t sy = std::clamp<int64_t>(py - (bottom - top + 1) / 2, 0, std::max(pictureHeight - h, 0));
    return {int32_t(sx), int32_t(sy), int32_t(sx) + w, int32_t(sy) + h};
}

bool VXSmallMapControl::InFrame(const VXUIRect& screen, const VXRect& window, int64_t px, int64_t py, int32_t* x,
                                int32_t* y) {
    const int64_t sx = screen.left + (px - window.left), sy = screen.top + (py - window.top);
    if (sx < screen.left || sx > screen.right || sy < screen.top || sy > screen.bottom)
        return false;
    *x = int32_t(sx);
    *y = int32_t(sy);
    return true;
}

void VXSmallMapControl::DrawMarker(uint32_t animation, int32_t x, int32_t y) {
    size_t i = size_t(std::find(std::begin(kMarkerIds), std::end(kMarkerIds), animation) - std::begin(kMarkerIds));
    if (i >= 6)
        return;
    if (!markerPlayers[i]) {
        markerPlayers[i] = std::make_unique<VXAnimPlayer>();
        markerPlayers[i]->cache = imageCache;
        markerPlayers[i]->manager = manager;
        markerPlayers[i]->LoadById(animation);
    }
    VXAnimPlayer* p = markerPlayers[i].get();
    if (!p->Step() || !p->width)
        return;
    p->target = surface;
    int32_t l = x - int32_t(p->width) / 2, t = y - int32_t(p->height) / 2;
    p->rect = {l, t, l + int32_t(p->width) - 1, t + int32_t(p->height) - 1};
    // A marker near the frame's edge is cut there: nothing of the map stands over the world.
    p->DrawClipped(ScreenRect(), false);
}

// Zone markers come from the list Draw() last fetched, while players are collected anew on each
// call. Players go last, so Draw() paints them over the zone markers.
void VXSmallMapControl::Gather(std::vector<VXZoneMarker>* all) {
    all->clear();
    VXUIHost& host = VXUIGetHost();
    if (host.GetZoneInfoFlags() & 7)
        all->insert(all->end(), markers.begin(), markers.end());
    std::vector<VXZoneMarker> players;
    host.CollectZonePlayers(&players);
    for (VXZoneMarker& p : players)
        p.kind = UINT32_MAX; // drawn as another player
    all->insert(all->end(), players.begin(), players.end());
}

VXResult VXSmallMapControl::Draw() {
    // Emptied before the early returns, so a hidden map or values out of range leave no markers
    // from an earlier draw.
    shown.clear();
    own = VXSmallMapShown{};
    if (!IsVisible())
        return VX_OK;
    if (!ReadValues())
        return VX_OK;
    if (zone != loadedZone || !map)
        LoadZone(zone);
    if (!map || pictureWidth <= 0 || pictureHeight <= 0)
        return VX_OK;
    // This needs the picture size and must come before Window(), which uses the scales to find the
    // player.
    if (!scaleX || !scaleY) {
        scaleX = int64_t(mapWidth) * 1024 / pictureWidth;
        scaleY = int64_t(mapHeight) * 1024 / pictureHeight;
    }
    VXUIRect screen = ScreenRect();
    VXRect window = Window();
    map->target = surface;
    map->rect = screen;
    map->DrawPart(window, screen.left, screen.top, false);
    VXUIHost& host = VXUIGetHost();
    if (host.GetZoneInfoFlags() & 7)
        host.CollectZoneMarkers(&markers);
    const int32_t halfW = (right - left + 1) / 2, halfH = (bottom - top + 1) / 2;
    std::vector<VXZoneMarker> all;
    Gather(&all);
    for (const VXZoneMarker& m : all) {
        // What the frame shows is the window, which stops at the picture's edges: a marker is
        // in view where it falls inside the frame, wherever the player stands in it.
        int64_t px = 0, py = 0;
        int32_t x = 0, y = 0;
        if (!ToPicture(m.x, m.y, &px, &py) || !InFrame(screen, window, px, py, &x, &y))
            continue;
        uint32_t animation = m.kind == UINT32_MAX ? VX_MAP_MARKER_PLAYER : MarkerAnimation(m);
        DrawMarker(animation, x, y);
        shown.push_back({m, animation, x, y});
    }
    // The own marker stands at the player's picture position, as every other marker stands at
    // its own: the middle, except where the window stops at the picture's edge.
    int64_t ownX = 0, ownY = 0;
    ToPicture(playerX, playerY, &ownX, &ownY);
    own.animation = VX_MAP_OWN_MARKER;
    own.x = screen.left + int32_t(ownX - window.left);
    own.y = screen.top + int32_t(ownY - window.top);
    own.marker.x = playerX;
    own.marker.y = playerY;
    VXZoneMarker self;
    if (host.GetLocalPlayerMarker(&self)) {
        own.marker.objectId = self.objectId;
        own.marker.name = self.name;
    }
    DrawMarker(VX_MAP_OWN_MARKER, own.x, own.y);
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    if (fonts && surface) {
        // The position is shown in coarser steps than map units: playerX 800 and playerY 400 read
        // "50, 50". BuildTip() divides the same way.
        std::u16string text = Format2(u"%d, %d", playerX / 16, playerY / 8);
        int32_t w = fonts->GetTextWidth(text.c_str(), fontIndex);
        int32_t x = screen.left + halfW - w / 2, y = screen.top + halfH + 8;
        fonts->Draw(surface, x + 1, y + 1, text.c_str(), fontIndex, 0);
        fonts->Draw(surface, x, y, text.c_str(), fontIndex, VX_MAP_TEXT_COLOUR);
    }
    return VX_OK;
}

std::u16string VXSmallMapControl::BuildTip(int32_t x, int32_t y) {
    std::u16string tip;
    if (!scaleX || !scaleY)
        return tip;
    VXUIRect screen = ScreenRect();
    VXRect window = Window();
    int64_t pointerX = int64_t(x - screen.left) + window.left, pointerY = int64_t(y - screen.top) + window.top;
    std::vector<VXZoneMarker> all;
    VXUIHost& host = VXUIGetHost();
    if (host.GetZoneInfoFlags() & 7) {
        Gather(&all);
        // The player's own marker names the player like every other one, first (it stands at
        // the player's place, which the bound values give).
        VXZoneMarker self;
        if (host.GetLocalPlayerMarker(&self) && !self.name.empty()) {
            self.x = playerX;
            self.y = playerY;
            all.insert(all.begin(), std::move(self));
        }
    }
    for (const VXZoneMarker& m : all) {
        int64_t px = 0, py = 0;
        // Distance is the sum of both offsets in picture pixels: 7 and 5 make 12 and count as a
        // hit, 7 and 6 do not.
        if (!ToPicture(m.x, m.y, &px, &py) || std::llabs(px - pointerX) + std::llabs(py - pointerY) > 12)
            continue;
        // A marker beyond the frame is not shown, so the pointer is over nothing of it.
        int32_t shownX = 0, shownY = 0;
        if (!InFrame(screen, window, px, py, &shownX, &shownY))
            continue;
        // A name is text, not markup: brackets escaped, quotes that would end the value replaced.
        std::u16string name = m.name;
        std::replace(name.begin(), name.end(), u'"', u'\'');
        // Leaves room for each character to become two, plus the terminator; the string is cut to
        // its real length afterwards.
        std::u16string escaped(name.size() * 2 + 1, u'\0');
        if (!name.empty())
            EscapeMarkup(name.c_str(), escaped.data(), escaped.size());
        escaped.resize(std::char_traits<VXChar>::length(escaped.c_str()));
        tip += u"<C = 0x00ffffff, T=\"" + escaped + u"\">\n";
    }
    // This is the inverse of ToPicture(): with scaleX 8192, picture column 125 gives 1000 map
    // units, shown as 62.
    int64_t mx = pointerX * scaleX / 1024, my = pointerY * scaleY / 1024;
    tip += Format2(u"<C = 0x00ffffff, T=\"(%d, %d)\">", int32_t(mx / 16), int32_t(my / 8));
    return tip;
}

// The tip is rebuilt on each pointer event inside the frame, since its last line holds the
// pointer's position. Without a manager the text is still set, but no tip is shown.
int VXSmallMapControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    if (event->code != VX_INPUT_POINTER_MOVE && event->code != VX_INPUT_POINTER_DOWN &&
        event->code != VX_INPUT_POINTER_UP)
        return 0;
    if (!VXRectContains(ScreenRect(), event->x, event->y))
        return 0;
    hintText = BuildTip(event->x, event->y).c_str();
    if (manager)
        VXGetControlServices().ShowControlTip(manager, this);
    return 1;
}
