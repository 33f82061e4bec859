/*
 * Shows a zone's picture, scales positions onto it as markers and turns the pen's place back into
 * zone units for a tip. SetText chooses the zone and LoadZoneInfo names its picture and reads the
 * scale; Draw refreshes the bound position and places markers only when the bound zone is the one
 * shown. Markers are made on first use, with failures remembered as bits. HandleMessage prepares
 * the tip through BuildTip, and Draw paints it last. BuildTip needs the marker Draw makes for
 * other players before it can list names.
 */
#include "ui/controls/VXZoneMapControl.h"

#include "core/VXEvent.h"
#include "core/VXFile.h"
#include "core/VXMarkup.h"
#include "core/VXMsgParam.h"
#include "core/VXText.h"
#include "ui/VXUIHost.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr size_t kInfoLineChars = 127;
// One bit for each marker slot, combined in failedMarkers_, so the values must not overlap.
constexpr uint8_t kPlayerFailed = 1, kPartyFailed = 2, kOtherFailed = 4;

// A zone position on the picture: multiplication first, in 64 bits.
int64_t Scale(int64_t value, int32_t small, int32_t zone) { return zone ? value * small / zone : 0; }

void ApplyInfoLine(std::u16string line, VXZoneMapInfo* info, int* set) {
    size_t eq = line.find(u'=');
    if (eq == std::u16string::npos)
        return;
    std::u16string key = line.substr(0, eq), value = line.substr(eq + 1);
    // Trimming works on the characters in place and leaves the string's size alone, so key and
    // value are read through c_str() from here on.
    TrimSpace(key.data());
    TrimSpace(value.data());
    struct Key {
        const VXChar* name;
        int32_t VXZoneMapInfo::*field;
    };
    static const Key kKeys[] = {
        {u"zoneWidth", &VXZoneMapInfo::zoneWidth},   {u"zoneHeight", &VXZoneMapInfo::zoneHeight},
        {u"XOffset", &VXZoneMapInfo::xOffset},       {u"YOffset", &VXZoneMapInfo::yOffset},
        {u"SmallWidth", &VXZoneMapInfo::smallWidth}, {u"SmallHeight", &VXZoneMapInfo::smallHeight},
    };
    for (const Key& k : kKeys) {
        if (CompareNoCase(key.c_str(), k.name) == 0) {
            info->*k.field = ParseNumber(value.c_str());
            // A repeated key overwrites the earlier value and is counted again.
            ++*set;
            return;
        }
    }
}

// The text of a table cell; null when it is not text.
const VXChar* CellText(VXParamTable* table, uint32_t row, uint32_t column) {
    const VXMsgParam* cell = table->Cell(row, column);
    const VXChar* text = nullptr;
    return cell && cell->GetString(&text) ? text : nullptr;
}

bool CellInteger(VXParamTable* table, uint32_t row, uint32_t column, int32_t* value) {
    const VXMsgParam* cell = table->Cell(row, column);
    return cell && cell->GetInteger(value);
}

// A name as a tip line: brackets escaped and double quotes made single, so it cannot end the tag.
std::u16string NameLine(const VXChar* name) {
    std::u16string plain(name);
    std::replace(plain.begin(), plain.end(), u'"', u'\'');
    // Room for two characters for each one of the name, plus the ending NUL. The unused tail is
    // cut off below; an empty name gives an empty line.
    std::u16string escaped(plain.size() * 2 + 4, u'\0');
    if (!plain.empty())
        EscapeMarkup(plain.c_str(), escaped.data(), escaped.size());
    escaped.resize(std::char_traits<VXChar>::length(escaped.c_str()));
    return u"< T = \"" + escaped + u"\">\n";
}

} // namespace

int VXReadZoneMapInfo(const uint8_t* data, size_t size, VXZoneMapInfo* info) {
    if (!data || !info)
        return 0;
    size = std::min(size, VX_ZONE_MAP_INFO_MAX_BYTES);
    std::u16string text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        // Low byte first: 41 00 becomes 0x0041. An odd last byte is dropped.
        for (size_t i = 2; i + 1 < size; i += 2)
            text.push_back(VXChar(data[i] | (data[i + 1] << 8)));
    } else {
        // Each byte becomes one character of the same value, with no code page applied.
        text.assign(data, data + size);
    }
    int set = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        // Only the copy is cut short. The next start comes from the real line end, so the tail of
        // a long line is not taken for a new line.
        std::u16string line = text.substr(start, std::min(end - start, kInfoLineChars));
        // A NUL ends the line's text, as it would a C string.
        line.resize(std::char_traits<VXChar>::length(line.c_str()));
        ApplyInfoLine(line, info, &set);
        start = end + 1;
    }
    return set;
}

VXZoneMapControl::VXZoneMapControl() { SetItemCapacity(3); }
VXZoneMapControl::~VXZoneMapControl() = default;

VXResult VXZoneMapControl::SetText(const VXChar* text) {
    uint32_t code = static_cast<uint32_t>(ParseNumber(text));
    // Naming the current zone does nothing, so a fresh control given "1" loads nothing here; its
    // first Draw does, because triedZone_ is still 0.
    if (code == 0 || code == zoneCode)
        return VX_OK;
    zoneCode = code;
    failedMarkers_ = 0;
    LoadZoneInfo();
    return VX_OK;
}

void VXZoneMapControl::SetMarkerAnimation(uint32_t id) {
    markerAnimation = id;
    // The slot still holds the old animation, and Marker would go on reusing it.
    playerMarker.reset();
    failedMarkers_ = 0;
}

void VXZoneMapControl::LoadZoneInfo() {
    if (zoneCode == 0)
        return;
    // Noted before any file is touched, so Draw, which calls this while no picture is loaded,
    // tries once for each zone. Zone 7 looks for "00007.s01" and "00007.inf".
    triedZone_ = zoneCode;
    const VXChar* root = VXGetControlServices().GetResourceRoot(manager);
    VXChar rest[64];
    FormatWide(rest, 64, u"resource\\zonemap\\%05d.s01", zoneCode);
    SetAnimationName(UiRootedPath(root, rest).GetBuffer());
    FormatWide(rest, 64, u"resource\\zonemap\\%05d.inf", zoneCode);
    VXString path = UiRootedPath(root, rest);
    VXFile file;
    if (!file.Open(path.GetBuffer(), VXFILE_BINARY))
        return; // the values stay as they were
    std::vector<uint8_t> bytes(VX_ZONE_MAP_INFO_MAX_BYTES);
    uint32_t n = file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Only the bytes really read are passed on, not the whole zero-filled buffer.
    VXReadZoneMapInfo(bytes.data(), n, &info);
}

VXAnimPlayer* VXZoneMapControl::Marker(std::unique_ptr<VXAnimPlayer>& slot, uint32_t animation, uint8_t failBit) {
    if (slot && slot->loaded && slot->width)
        return slot.get();
    if (failedMarkers_ & failBit)
        return nullptr;
    slot.reset(new (std::nothrow) VXAnimPlayer());
    // A failed allocation sets no bit, so the next draw tries again, unlike a failed load.
    if (!slot)
        return nullptr;
    slot->cache = imageCache;
    slot->manager = manager;
    slot->target = surface;
    // A marker counts as made only once it has loaded, stepped and shown a size. Otherwise the
    // slot is emptied and the bit stops a reload on every frame and table row.
    if (slot->LoadById(animation) != VX_OK || !slot->Step() || !slot->width || !slot->height) {
        slot.reset();
        failedMarkers_ |= failBit;
        return nullptr;
    }
    return slot.get();
}

void VXZoneMapControl::DrawMarker(VXAnimPlayer* marker, int64_t x, int64_t y, const VXUIRect& screen) {
    if (!marker)
        return;
    int64_t w = marker->width, h = marker->height;
    // With x 3200, a zone 6400 wide and a picture 200 wide the point is 100; a marker 16 wide,
    // xOffset 5 and screen.left 10 make it 100 - 8 + 5 + 10 = 107.
    int64_t l = Scale(x, info.smallWidth, info.zoneWidth) - w / 2 + info.xOffset + screen.left;
    int64_t t = Scale(y, info.smallHeight, info.zoneHeight) - h / 2 + info.yOffset + screen.top;
    // Far outside any surface: nothing to see, and the rect must fit 32 bits.
    if (l < -0x1000000 || l > 0x1000000 || t < -0x1000000 || t > 0x1000000)
        return;
    // One player serves every row of a table, so target and rect are set afresh for each draw.
    marker->target = surface;
    marker->rect = {int32_t(l), int32_t(t), int32_t(l + w), int32_t(t + h)};
    marker->Draw(marker->rect, false, true);
}

VXResult VXZoneMapControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    // Catches a zone that did not come through SetText, such as the initial one.
    if (!player.loaded && triedZone_ != zoneCode)
        LoadZoneInfo();
    GetBoundInteger(0, &boundZone);
    GetBoundInteger(1, &boundX);
    GetBoundInteger(2, &boundY);
    VXAnimationControl::Draw();
    // Hover position (0, 0) stands for no hover.
    bool tipShown = hoverTip && (hoverX != 0 || hoverY != 0);
    // The player is in another zone, so no marker applies; the tip can still show.
    if (static_cast<uint32_t>(boundZone) != zoneCode) {
        if (tipShown)
            hoverTip->Draw();
        return VX_OK;
    }
    if (info.zoneWidth == 0 || info.zoneHeight == 0)
        return VX_OK;
    VXUIRect screen = ScreenRect();
    DrawMarker(Marker(playerMarker, markerAnimation, kPlayerFailed), boundX, boundY, screen);
    VXUIHost& host = VXUIGetHost();
    if (VXParamTable* others = host.GetParamTable(VX_ZONE_MAP_OTHER_TABLE)) {
        for (uint32_t row = 0; row < others->rows; ++row) {
            int32_t x = 0, y = 0;
            // Columns 1 and 2 hold the position. No zone is read from this table, so its rows are
            // drawn as belonging to the zone shown.
            if (CellInteger(others, row, 1, &x) && CellInteger(others, row, 2, &y))
                DrawMarker(Marker(otherMarker, VX_ZONE_MAP_OTHER_MARKER, kOtherFailed), x, y, screen);
        }
    }
    if (VXParamTable* party = host.GetParamTable(VX_ZONE_MAP_PARTY_TABLE)) {
        uint32_t self = host.GetLocalPlayerId();
        for (uint32_t row = 0; row < party->rows; ++row) {
            int32_t who = 0, zone = 0, x = 0, y = 0;
            if (!CellInteger(party, row, 0, &who) || !CellInteger(party, row, 1, &zone) ||
                !CellInteger(party, row, 2, &x) || !CellInteger(party, row, 3, &y))
                continue;
            // Party rows carry their own zone, which must match, and the local player is skipped
            // because playerMarker already shows that position.
            if (static_cast<uint32_t>(zone) == zoneCode && static_cast<uint32_t>(who) != self)
                DrawMarker(Marker(partyMarker, VX_ZONE_MAP_PARTY_MARKER, kPartyFailed), x, y, screen);
        }
    }
    // Drawn after the markers so that they do not cover it.
    if (tipShown)
        hoverTip->Draw();
    return VX_OK;
}

std::u16string VXZoneMapControl::BuildTip(int32_t x, int32_t y) {
    std::u16string tip;
    if (info.smallWidth == 0 || info.smallHeight == 0)
        return tip;
    VXUIRect screen = ScreenRect();
    int64_t lx = int64_t(x) - info.xOffset - screen.left, ly = int64_t(y) - info.yOffset - screen.top;
    // Whole zone units for each picture pixel, rounded down: 6400 / 200 is 32, and 6400 / 300 is
    // 21.
    int64_t kx = info.zoneWidth / info.smallWidth, ky = info.zoneHeight / info.smallHeight;
    if (otherMarker) {
        int64_t x0 = kx * lx, y0 = ky * ly;
        // The catch area runs right and down from the pen by two marker sizes. With lx 100, kx 32
        // and a marker 16 wide, x must lie strictly between 3200 and (32 + 100) * 32 = 4224. Party
        // members are measured by this same marker.
        int64_t x1 = (2 * int64_t(otherMarker->width) + lx) * kx, y1 = (2 * int64_t(otherMarker->height) + ly) * ky;
        auto inside = [&](int32_t px, int32_t py) { return px > x0 && px < x1 && py > y0 && py < y1; };
        VXUIHost& host = VXUIGetHost();
        struct Source {
            uint32_t table, xColumn, yColumn, nameColumn;
        } sources[] = {{VX_ZONE_MAP_OTHER_TABLE, 1, 2, 3}, {VX_ZONE_MAP_PARTY_TABLE, 2, 3, 4}};
        for (const Source& s : sources) {
            VXParamTable* table = host.GetParamTable(s.table);
            for (uint32_t row = 0; table && row < table->rows; ++row) {
                int32_t px = 0, py = 0;
                const VXChar* name = CellText(table, row, s.nameColumn);
                if (name && CellInteger(table, row, s.xColumn, &px) && CellInteger(table, row, s.yColumn, &py) &&
                    inside(px, py))
                    tip += NameLine(name);
            }
        }
    }
    VXChar coordinates[64];
    // The coordinates shown are coarser than zone units, and differently on each axis: 3200 across
    // shows as 200, 1600 down also as 200.
    FormatWide(coordinates, 64, u"< T = \"(%d, %d)\">", int32_t((kx * lx) >> 4), int32_t((ky * ly) >> 3));
    return tip + coordinates;
}

int VXZoneMapControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    uint32_t code = event->code;
    bool pen = code == VX_INPUT_POINTER_DOWN || code == VX_INPUT_POINTER_UP || code == VX_INPUT_POINTER_MOVE;
    int hit = (pen || code == VX_INPUT_DOUBLE_CLICK) && HitTest(event->x, event->y) ? 1 : 0;
    if (!pen)
        return VXAnimationControl::HandleMessage(event) || hit ? 1 : 0;
    if (!hit) {
        // Forgetting the position makes the tip build again even if the pen returns to the same
        // point.
        hoverX = hoverY = 0;
        if (hoverTip)
            hoverTip->visible = 0;
        return 0;
    }
    // The text is rebuilt only when the pen moves, so a resting pen keeps the names found on
    // arrival.
    if ((event->x != hoverX || event->y != hoverY) && info.smallWidth != 0 && info.smallHeight != 0) {
        std::u16string text = BuildTip(event->x, event->y);
        if (!hoverTip) {
            hoverTip.reset(new (std::nothrow) VXTipBox());
            if (hoverTip) {
                hoverTip->owner = this;
                hoverTip->pieces = VXGetControlServices().GetTipPieces(manager);
            }
        }
        if (hoverTip) {
            VXTipBox& tip = *hoverTip;
            tip.surface = surface;
            tip.visible = 1;
            tip.maxWidth = VX_ZONE_MAP_TIP_WIDTH;
            tip.SetText(text.c_str());
            VXRichTextBox* box = tip.GetBox();
            int32_t w = box ? box->contentWidth : 0, h = box ? box->contentHeight : 0;
            // The first SetText was needed to learn the text's size. Content of 80 by 20 with the
            // pen at (200, 150) puts the tip at left 160 and top 98; it is held at 0 near the left
            // and top edges.
            tip.left = std::max(event->x - w / 2, 0);
            tip.top = std::max(event->y - (h + 32), 0);
            // Laid out a second time because the text's place is fixed inside SetText; without
            // this the text would stay at the old position while the frame moved.
            tip.SetText(text.c_str());
        }
        hoverX = event->x;
        hoverY = event->y;
    }
    return 1;
}

VXResult VXZoneMapControl::Unload() {
    VXAnimationControl::Unload();
    // Marker makes these again at the next draw that needs them.
    playerMarker.reset();
    partyMarker.reset();
    otherMarker.reset();
    return VX_OK;
}

VXResult VXZoneMapControl::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    // DrawMarker works out a marker's rect anew from the control's screen position each time it
    // draws one.
    MovePlayer(playerMarker.get(), dx, dy);
    return VX_OK;
}
