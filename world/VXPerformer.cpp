/*
 * Runs one character of the simulation: its walking, queued actions, animation and drawing. Step
 * takes a clock reading, follows the stored path, picks the idle action and moves the performer;
 * Update then turns the resulting action and direction into bound animation channels and draws
 * them. Both take their time from the two readings Step keeps, through GetElapsed. WalkTo fills
 * three parallel path arrays that FollowPath empties from the front, and queued actions get their
 * turn once the path is empty. Init has to succeed first, since the animation channels are created
 * there.
 */
#include "world/VXPerformer.h"

#include "gfx/CGfxSurface.h"
#include "platform/Clock.h"
#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "resources/VXSurfaceHolder.h"
#include "world/VXClientZone.h"
#include "world/VXScriptData.h"
#include "world/VXSimulationAnimation.h"
#include "world/VXSimulationAnimationResourceManager.h"
#include "world/VXSkillUseHost.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t kBaseAnimationProperty = 1004;
constexpr uint32_t kAnimationProperty = 1042;
constexpr uint32_t kExtraValueProperty = 1039;
constexpr uint32_t kReachProperty = 1063;
constexpr uint32_t kCompositeProperty = 1035;
constexpr uint32_t kTripleProperty = 1012; // 1012-1014
constexpr uint32_t kNameColourProperty = 1003;
constexpr uint32_t kFirstCompositeAnimation = 80000;
// The time WalkTo may spend on its retries, counted from its entry. It is tested before each try,
// so one long search can still run past it.
constexpr uint32_t kRetryMs = 50;

// Signs of the direction codes: 0 up, 1 down, 2 left, 3 right, 4 up-right, 5 down-left,
// 6 up-left, 7 down-right.
constexpr int8_t kSignX[8] = {0, 0, -1, 1, 1, -1, -1, 1};
// Up is -1 because map y grows downwards. A zero sign cancels the axis a straight direction does
// not use.
constexpr int8_t kSignY[8] = {-1, 1, 0, 0, -1, 1, -1, 1};

bool IsWalking(int32_t action) { return action == int32_t(VX_ACTION_WALK) || action == int32_t(VX_ACTION_RUN); }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Ceiling of a / b for a >= 0, b > 0.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

} // namespace

VXPerformer::VXPerformer() = default;

VXPerformer::~VXPerformer() {
    // Only the handle stored last is stopped here; PlayFrameSounds overwrites it with each sound
    // it starts.
    if (soundHandle_)
        if (VXSoundService* sound = VXClientGetSoundService()) sound->StopSound(uint32_t(soundHandle_));
}

VXResult VXPerformer::Init() {
    // The pointers are cleared before the store is replaced, so none of them is left pointing into
    // a freed array. They also stay null when the allocation fails, which UnbindFrom,
    // RefreshAnimation and HitTest test for.
    std::fill(std::begin(channels_), std::end(channels_), nullptr);
    boundMask_ = 0;
    channelStore_.reset(new (std::nothrow) VXSimulationAnimation[kChannels]);
    if (!channelStore_) return VX_E_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < kChannels; ++i) {
        channels_[i] = &channelStore_[i];
        if (VXResult result = channels_[i]->Init(); result != VX_OK) return result;
    }
    pathX_.RemoveAll();
    pathY_.RemoveAll();
    pathDir_.RemoveAll();
    // Equal readings make GetElapsed return 0 until the first Step.
    prevTick_ = thisTick_ = platform::TickCount();
    return VXSimulationObject::Init();
}

// Keeps at most kNameChars - 1 characters and fills the rest with zeros, so the name stays
// terminated and no tail of a longer earlier name remains. A null text empties the name.
VXResult VXPerformer::SetName(const VXChar* text) {
    uint32_t n = 0;
    if (text)
        for (; n + 1 < kNameChars && text[n]; ++n)
            name_[n] = text[n];
    for (uint32_t i = n; i < kNameChars; ++i)
        name_[i] = 0;
    return VX_OK;
}

VXResult VXPerformer::GetName(VXString* text) {
    if (text)
        *text = VXString(name_);
    return VX_OK;
}

VXResult VXPerformer::SetAppearance(uint32_t value) {
    appearance_ = value;
    return VX_OK;
}

// Reports no record. With this answer InfoWord reads 0 for any index and MirrorId writes nothing.
VXResult VXPerformer::GetInfoRecord(uint32_t** words, uint32_t* count) {
    if (words)
        *words = nullptr;
    if (count)
        *count = 0;
    return VX_OK;
}

// Copies the object's id into its info record, provided the record is long enough to hold that
// word.
void VXPerformer::MirrorId() {
    uint32_t* words = nullptr;
    uint32_t count = 0;
    GetInfoRecord(&words, &count);
    if (words && count > VXInfo::kId)
        words[VXInfo::kId] = id_;
}

uint32_t VXPerformer::InfoWord(uint32_t index) {
    uint32_t* words = nullptr;
    uint32_t count = 0;
    GetInfoRecord(&words, &count);
    return words && index < count ? words[index] : 0;
}

// On failure the caller's value is left as it was. The getters below rely on this: they return
// VX_OK even when the property is missing, so callers preset a default, as DrawName does with
// white.
bool VXPerformer::ReadProperty(uint32_t propertyId, uint32_t* value) {
    uint32_t* word = nullptr;
    uint32_t left = 0;
    if (GetFieldOffset(propertyId, &word, &left) != VX_OK || !word || left == 0)
        return false;
    *value = *word;
    return true;
}

// Writes straight into the object's field. The setters below ignore the result, so setting a
// property the object lacks changes nothing and still returns VX_OK.
bool VXPerformer::WriteProperty(uint32_t propertyId, uint32_t value) {
    uint32_t* word = nullptr;
    uint32_t left = 0;
    if (GetFieldOffset(propertyId, &word, &left) != VX_OK || !word || left == 0)
        return false;
    *word = value;
    return true;
}

VXResult VXPerformer::GetBaseAnimationId(uint32_t* id) {
    if (id) ReadProperty(kBaseAnimationProperty, id);
    return VX_OK;
}

VXResult VXPerformer::GetAnimationId(uint32_t* id) {
    if (id) ReadProperty(kAnimationProperty, id);
    return VX_OK;
}

VXResult VXPerformer::GetExtraValue(uint32_t* value) {
    if (value) ReadProperty(kExtraValueProperty, value);
    return VX_OK;
}

VXResult VXPerformer::SetExtraValue(uint32_t value) {
    WriteProperty(kExtraValueProperty, value);
    return VX_OK;
}

// Unlike the property getters, this overwrites the caller's value with 0 when the info record
// lacks the word.
VXResult VXPerformer::GetAttackInterval(uint32_t* ms) {
    if (ms) *ms = InfoWord(VXInfo::kAttackInterval);
    return VX_OK;
}

VXResult VXPerformer::GetReach(uint32_t* cells) {
    if (cells) ReadProperty(kReachProperty, cells);
    return VX_OK;
}

VXResult VXPerformer::GetCompositeId(uint32_t* id) {
    if (id) ReadProperty(kCompositeProperty, id);
    return VX_OK;
}

// The three values are read independently, so a missing one leaves just its own output unchanged.
VXResult VXPerformer::GetTriple(uint32_t* a, uint32_t* b, uint32_t* c) {
    if (a) ReadProperty(kTripleProperty, a);
    if (b) ReadProperty(kTripleProperty + 1, b);
    if (c) ReadProperty(kTripleProperty + 2, c);
    return VX_OK;
}

VXResult VXPerformer::GetNameColour(uint32_t* colour) {
    if (colour) ReadProperty(kNameColourProperty, colour);
    return VX_OK;
}

VXResult VXPerformer::SetNameColour(uint32_t colour) {
    WriteProperty(kNameColourProperty, colour);
    return VX_OK;
}

// Maps the posture to the action of a performer with nothing to do; postures other than the three
// tested give the plain stand.
VXResult VXPerformer::GetIdleAction(int32_t* action) {
    uint32_t posture = 0;
    GetPosture(&posture);
    int32_t idle = VX_ACTION_STAND;
    if (posture == VX_POSTURE_ATTACKING) idle = VX_ACTION_ATTACK_STAND;
    else if (posture == VX_POSTURE_DEAD) idle = VX_ACTION_DIE;
    else if (posture == VX_POSTURE_RUNNING) idle = VX_ACTION_RUN_STAND;
    if (action) *action = idle;
    return VX_OK;
}

// Tells only running from the rest. Step replaces this action with the full idle choice in the
// same tick unless a queued action or key walking holds that back.
int32_t VXPerformer::ArrivalAction() {
    uint32_t posture = 0;
    GetPosture(&posture);
    return posture == VX_POSTURE_RUNNING ? int32_t(VX_ACTION_RUN_STAND) : int32_t(VX_ACTION_STAND);
}

// The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
// ms. The cap keeps a long pause from turning into one huge step or animation jump.
uint32_t VXPerformer::GetElapsed() const {
    const uint32_t elapsed = thisTick_ - prevTick_;
    return elapsed > kMaxStepMs ? kMaxStepMs : elapsed;
}

// Without a zone nothing counts as blocked. The except position is handed to the zone, so that a
// performer's own place need not stop it.
bool VXPerformer::IsBlockedAt(int32_t x, int32_t y, int32_t exceptX, int32_t exceptY) {
    uint32_t blocked = 0;
    if (zone_) zone_->IsBlocked(x, y, exceptX, exceptY, &blocked);
    return blocked != 0;
}

// ---------------------------------------------------------------------------------------------
// The action queue

VXResult VXPerformer::AddPendingAction(int32_t action, int32_t direction, uint32_t repeat) {
    // A full queue drops the new entry and still returns VX_OK, so the caller gets no sign of it.
    if (queueCount_ >= kQueueLimit) return VX_OK;
    queue_[queueCount_++] = VXPendingAction{action, direction, repeat};
    return VX_OK;
}

// The three counters are reset together: a cursor or play count left over would make the next
// entry added start in the wrong place or end early.
void VXPerformer::ClearPendingActions() {
    queueCount_ = 0;
    queueCursor_ = 0;
    entryPlayed_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Paths and motion

VXResult VXPerformer::AddPathPoint(int32_t cellX, int32_t cellY, int32_t direction) {
    // Cells pass through uint32_t on the way in and out, so negative values survive: -1 is stored
    // as 0xFFFFFFFF and GetPathPoint gives back -1.
    VXResult result = pathX_.Append(VXPointerArray::Slot(uint32_t(cellX)));
    if (result == VX_OK) result = pathY_.Append(VXPointerArray::Slot(uint32_t(cellY)));
    if (result == VX_OK) result = pathDir_.Append(VXPointerArray::Slot(uint32_t(direction)));
    // pathDir_ is appended last, so it cannot be longer than the other two and needs no trimming.
    if (result != VX_OK) {
        // The three arrays stay parallel: a half-appended point goes again.
        const uint32_t n = std::min({pathX_.GetCount(), pathY_.GetCount(), pathDir_.GetCount()});
        while (pathX_.GetCount() > n) pathX_.RemoveAt(pathX_.GetCount() - 1);
        while (pathY_.GetCount() > n) pathY_.RemoveAt(pathY_.GetCount() - 1);
    }
    return result;
}

// An index past the end leaves the outputs untouched.
void VXPerformer::GetPathPoint(uint32_t i, int32_t* cellX, int32_t* cellY, int32_t* direction) const {
    if (i >= pathX_.GetCount()) return;
    if (cellX) *cellX = int32_t(uint32_t(pathX_[i]));
    if (cellY) *cellY = int32_t(uint32_t(pathY_[i]));
    if (direction) *direction = int32_t(uint32_t(pathDir_[i]));
}

// Drops the path unless the performer stands on a blocked cell. In that case the path stays and
// VX_E_DATA is returned, which makes WalkTo give up before it plans a new route.
VXResult VXPerformer::StopPath() {
    if (pathX_.GetCount() == 0) return VX_OK;
    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    // Its own mark in the path grid does not hold a performer: only the map can.
    if (IsBlockedAt(x, y, x, y)) return VX_E_DATA;
    pathX_.RemoveAll();
    pathY_.RemoveAll();
    pathDir_.RemoveAll();
    return VX_OK;
}

// Steers towards the first path point and removes it once reached or passed, at most one point a
// call. The path must not be empty; Step checks that.
void VXPerformer::FollowPath() {
    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    // A cell is 16 map units wide and 8 high. Cell (10, 20) starts at (160, 160) and has its
    // centre at (168, 164).
    const int64_t px = int64_t(int32_t(uint32_t(pathX_[0]))) * 16;
    const int64_t py = int64_t(int32_t(uint32_t(pathY_[0]))) * 8;
    const int32_t d = int32_t(uint32_t(pathDir_[0]));
    // Passed means beyond the cell's centre on an axis of travel; for a diagonal either axis is
    // enough. Heading right (3) to the cell starting at x = 160, x = 169 has passed it. This
    // catches a long step that jumps over the cell.
    const bool passed = ((d == 0 || d == 4 || d == 6) && y < py + 4) || ((d == 1 || d == 5 || d == 7) && y > py + 4) ||
                        ((d == 3 || d == 4 || d == 7) && x > px + 8) || ((d == 2 || d == 5 || d == 6) && x < px + 8);
    const bool reached = px <= x && x <= px + 16 && py <= y && y <= py + 8;
    if (!passed && !reached) {
        // On a path the performer heads along it. A turn made meanwhile (a gatherer turning
        // to what it gathers) would carry it on that way, never to pass this point, through the
        // cells a path does not ask about, to the edge of the map.
        int32_t direction = -1;
        GetDirection(&direction);
        if (direction != d) SetDirection(d);
        return;
    }
    // Snapping to the centre keeps the next run in line with its row or column, so overshoot does
    // not add up from point to point.
    SetMapPosition(int32_t(px + 8), int32_t(py + 4));
    pathX_.RemoveAt(0);
    pathY_.RemoveAt(0);
    pathDir_.RemoveAt(0);
    // The next run's direction is set at once, so the Move that follows in the same Step already
    // goes the new way.
    if (pathX_.GetCount())
        SetDirection(int32_t(uint32_t(pathDir_[0])));
    else
        SetAction(ArrivalAction());
}

// Advances the performer by one tick. The clock is read before the active test, so a performer
// that becomes active again does not make up for the time it was inactive.
VXResult VXPerformer::Step() {
    prevTick_ = thisTick_;
    thisTick_ = platform::TickCount();
    uint32_t active = 0;
    IsActive(&active);
    if (!active) return VX_OK;

    int32_t action = -1;
    GetAction(&action);
    // Any action other than walking or running cancels the path, so a route has to be stored
    // together with a walking action.
    if (!IsWalking(action)) StopPath();
    if (pathX_.GetCount()) FollowPath();
    // The idle action is forced only when nothing else decides the action: no path, no queued
    // entry and no walk by keys.
    if (!pathX_.GetCount() && queueCount_ == 0 && !keyWalking_) {
        int32_t idle = 0;
        GetIdleAction(&idle);
        SetAction(idle);
    }
    // Read again because FollowPath and the idle choice may both have changed it.
    action = -1;
    GetAction(&action);
    if (action == -1) {
        // Equal readings make GetElapsed 0, so Update does not advance the animation of a
        // performer without an action.
        prevTick_ = thisTick_;
        return VX_OK;
    }
    Move();
    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    // Done after Move, so the draw position belongs to the new map position.
    SetDrawPosition(x + frameDrawOffset_[0], y + frameDrawOffset_[1]);
    return VX_OK;
}

// Moves the performer by elapsed time times speed in fixed point with kFractionBits fraction bits.
// Without a zone, or with an action that does not walk, it stays where it is.
VXResult VXPerformer::Move() {
    int32_t action = -1, direction = -1;
    GetAction(&action);
    if (!IsWalking(action) || !zone_) return VX_OK;
    GetDirection(&direction);
    // A direction from the wire outside 0-7 names no way to go.
    if (direction < 0 || direction > 7) return VX_OK;
    uint32_t speed = 0;
    GetSpeed(&speed);

    const int64_t d = int64_t(GetElapsed()) * speed;
    const bool straight = direction < 4;
    // A diagonal covers three quarters of the straight distance on each axis. With 40 ms at speed
    // 75, d is 3000: a straight step right adds 48000 to x, while down-right adds 36000 to x and
    // 18000 to y, all in fractions of a map unit.
    const int64_t moveX = (straight ? d * 16 : (d * 48) >> 2) * kSignX[direction];
    const int64_t moveY = (straight ? d * 8 : (d * 24) >> 2) * kSignY[direction];

    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    const int64_t one = int64_t(1) << kFractionBits;
    // The fraction left from the last move is added back. Without it a slow performer covering
    // less than one unit a tick would stand still for ever.
    const int64_t startX = int64_t(x) * one + (spare_[0] & (one - 1));
    const int64_t startY = int64_t(y) * one + (spare_[1] & (one - 1));
    int32_t mapWidth = 0, mapHeight = 0;
    zone_->GetExtent(&mapWidth, &mapHeight);
    // The last position is width - 1 in whole units. The lower bound of 0 keeps the range valid on
    // an empty map, because std::clamp needs its low end not above its high end.
    const int64_t maxX = std::max<int64_t>(0, int64_t(mapWidth) * one - one);
    const int64_t maxY = std::max<int64_t>(0, int64_t(mapHeight) * one - one);
    const int64_t endX = std::clamp<int64_t>(startX + moveX, 0, maxX);
    const int64_t endY = std::clamp<int64_t>(startY + moveY, 0, maxY);
    const int64_t dx = endX - startX, dy = endY - startY;

    // A free walk goes a cell at most at a time and asks about every cell it enters, so a
    // long step never carries it across a blocked cell.
    const bool onPath = pathX_.GetCount() != 0;
    // The number of stops, so that none is more than 16 units across or 8 up or down from the one
    // before. A move of 40 units to the right gives 3 stops.
    const int64_t steps = std::max<int64_t>({1, CeilDiv(Abs64(dx), 16 * one), CeilDiv(Abs64(dy), 8 * one)});
    // dx * k / steps split so a start far off the map cannot overflow the product.
    const int64_t qx = dx / steps, rx = dx % steps, qy = dy / steps, ry = dy % steps;
    int32_t curX = x, curY = y;
    // A path asks no cell on the way, so only the last stop counts.
    for (int64_t k = onPath ? steps : 1; k <= steps; ++k) {
        // Each stop is computed from the start, not from the previous stop, so rounding does not
        // build up and the last one is exactly the end. A dx of 100 in 3 steps gives q = 33 and r
        // = 1, with stops at 33, 66 and 100.
        const int64_t X = startX + qx * k + rx * k / steps, Y = startY + qy * k + ry * k / steps;
        const int32_t nx = int32_t(X >> kFractionBits), ny = int32_t(Y >> kFractionBits);
        // Stopping here leaves the performer at its last free stop, with the position and fraction
        // stored for it in the previous pass.
        if (!onPath && IsBlockedAt(nx, ny, curX, curY)) break;
        SetMapPosition(nx, ny);
        // The mask matches the arithmetic shift above, so whole part and fraction together give
        // back X, for negative values too.
        spare_[0] = uint32_t(X & (one - 1));
        spare_[1] = uint32_t(Y & (one - 1));
        curX = nx;
        curY = ny;
    }
    return VX_OK;
}

// Plans a route to map position (x, y) and starts the walk. Queue and old path go first, so an
// error returned later leaves the performer without its former orders. With retry set, a target
// that cannot be reached is drawn step by step towards the performer.
VXResult VXPerformer::WalkTo(int32_t x, int32_t y, uint32_t limit, uint32_t retry) {
    const uint32_t started = platform::TickCount();
    ClearPendingActions();
    if (VXResult stopped = StopPath(); stopped != VX_OK) return stopped;
    if (!zone_) return VX_E_NOT_FOUND;

    int32_t px = 0, py = 0;
    GetMapPosition(&px, &py);
    // A performer still blocked with its own place excepted moves one cell right, left, down or
    // up, to the first free one. If none is free, the search starts from where it stands.
    if (IsBlockedAt(px, py, px, py)) {
        static constexpr int32_t kShift[4][2] = {{16, 0}, {-16, 0}, {0, 8}, {0, -8}};
        for (const auto& s : kShift) {
            // A cell past the 32-bit limit does not exist to shift to.
            const int64_t wx = int64_t(px) + s[0], wy = int64_t(py) + s[1];
            if (wx != int32_t(wx) || wy != int32_t(wy)) continue;
            const int32_t nx = int32_t(wx), ny = int32_t(wy);
            if (!IsBlockedAt(nx, ny, px, py)) {
                SetMapPosition(nx, ny);
                px = nx;
                py = ny;
                break;
            }
        }
    }

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    zone_->GetLoadedMapRect(&left, &top, &right, &bottom);
    // Right and bottom lie just outside the loaded map.
    auto outside = [&](int32_t ax, int32_t ay) { return ax < left || ax >= right || ay < top || ay >= bottom; };
    // Route cells are counted from the loaded map's corner, so with either end outside it there is
    // no route to plan and the performer is put on the target directly.
    if (outside(px, py) || outside(x, y)) {
        SetMapPosition(x, y);
        SetAction(ArrivalAction());
        return VX_OK;
    }
    auto near = [&](int64_t tx, int64_t ty, int64_t across, int64_t upDown) {
        return Abs64(tx - px) < across && Abs64(ty - py) < upDown;
    };
    // The bounds are exclusive: a target up to 16 units across and 8 up or down, one cell away,
    // counts as reached.
    if (near(x, y, 17, 9)) {
        SetAction(ArrivalAction());
        return VX_OK;
    }

    uint32_t count = 0;
    const VXPathPoint* points = nullptr;
    if (!retry) {
        // A single search; its error goes to the caller unchanged.
        if (VXResult found = zone_->FindPath(px, py, x, y, id_, &count, &points, limit); found != VX_OK) return found;
    } else {
        int64_t tx = x, ty = y;
        bool found = false;
        uint32_t attempts = 0;
        while (!near(tx, ty, 17, 9)) {
            if (platform::TickCount() - started > kRetryMs) return VX_E_STEP_TIMEOUT;
            uint32_t overlap = 0;
            zone_->TestOverlap(int32_t(tx), int32_t(ty), id_, &overlap);
            // An occupied target is not searched for at all; it moves on towards the performer as
            // after a failed search.
            if (!overlap &&
                zone_->FindPath(px, py, int32_t(tx), int32_t(ty), id_, &count, &points, limit) == VX_OK) {
                found = true;
                break;
            }
            const int64_t adx = Abs64(tx - px), ady = Abs64(ty - py);
            // Moves the target along the axis with more whole cells left. Halving the width makes
            // 16-unit columns comparable with 8-unit rows. With 100 across and 30 down, 24 is less
            // than 48, so the target moves 16 across; a tie moves it vertically.
            if ((ady & ~int64_t(7)) < ((adx >> 1) & ~int64_t(7)))
                tx += tx > px ? -16 : 16;
            else
                ty += ty > py ? -8 : 8;
            ++attempts;
        }
        // The target came within a cell of the performer and no try gave a route. Running out of
        // time is reported separately, as VX_E_STEP_TIMEOUT.
        if (!found) return attempts ? VX_E_STEP_PENDING : VX_E_NOT_FOUND;
    }

    // Turns route cells into map cells: with the loaded map starting at x = 512 the origin is 32,
    // so route cell 5 becomes map cell 37.
    const int32_t originX = left >> 4, originY = top >> 3;
    for (uint32_t i = 0; i < count; ++i)
        if (VXResult added = AddPathPoint(points[i].x + originX, points[i].y + originY, points[i].direction);
            added != VX_OK)
            return added;
    uint32_t posture = 0;
    GetPosture(&posture);
    // The walking action is needed for the route to last: the next Step would drop the path under
    // any other action.
    SetAction(posture == VX_POSTURE_RUNNING ? int32_t(VX_ACTION_RUN) : int32_t(VX_ACTION_WALK));
    return VX_OK;
}

// ---------------------------------------------------------------------------------------------
// Neighbours

VXResult VXPerformer::FindNearest(uint32_t list, uint32_t* id, int32_t* x, int32_t* y, uint32_t* distance) {
    // List 0 searches the players, list 1 the NPCs.
    if (!zone_ || list > 1) return VX_E_NOT_FOUND;
    uint32_t count = 0;
    if (list == 0)
        zone_->GetPlayerCount(&count);
    else
        zone_->GetNpcCount(&count);
    if (count == 0) return VX_E_NOT_FOUND;
    VXSimulationObjectManager* objects = VXGetScriptDataHost().GetObjectManager();
    int32_t ownX = 0, ownY = 0;
    GetMapPosition(&ownX, &ownY);
    // Also the largest distance considered. If no listed object is found nearer than this, the
    // call still returns VX_OK, with this value in distance and id, x and y unchanged.
    uint64_t best = 0x0FFFFFFF;
    if (distance) *distance = uint32_t(best);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t otherId = 0;
        if ((list == 0 ? zone_->GetPlayerIdAt(i, &otherId) : zone_->GetNpcIdAt(i, &otherId)) != VX_OK) continue;
        VXSimulationObject* other = nullptr;
        if (!objects || objects->Find(otherId, &other) != VX_OK || !other) continue;
        int32_t ox = 0, oy = 0;
        other->GetMapPosition(&ox, &oy);
        // The sum of both axis differences in map units, not in cells as in DistanceTo.
        const uint64_t d = uint64_t(Abs64(int64_t(ox) - ownX) + Abs64(int64_t(oy) - ownY));
        // Strictly less, so among equally near objects the first in the list is kept.
        if (d < best) {
            best = d;
            if (id) *id = otherId;
            if (x) *x = ox;
            if (y) *y = oy;
            if (distance) *distance = uint32_t(d);
        }
    }
    return VX_OK;
}

// One matching bit is enough for 0: flags 2 tested with bits 6 are not missing. No record, or one
// too short, counts as missing.
VXResult VXPerformer::TestFlagMissing(uint32_t bits, uint32_t* missing) {
    uint32_t* words = nullptr;
    uint32_t count = 0;
    GetInfoRecord(&words, &count);
    if (missing) *missing = (!words || VXInfo::kAllyFlags >= count || !(words[VXInfo::kAllyFlags] & bits)) ? 1 : 0;
    return VX_OK;
}

// Gives the cells between two objects beyond both their reaches, or 0 when they are within reach.
// The performer's own reach comes from its info record, the other's from its property, 0 if it has
// none.
VXResult VXPerformer::DistanceTo(uint32_t id, uint32_t* distance) {
    VXSimulationObjectManager* objects = VXGetScriptDataHost().GetObjectManager();
    VXSimulationObject* other = nullptr;
    VXResult result = objects ? objects->Find(id, &other) : VX_E_NOT_FOUND;
    if (result == VX_OK && !other) result = VX_E_NOT_FOUND;
    if (result != VX_OK) return result;
    int32_t x = 0, y = 0, ox = 0, oy = 0;
    GetMapPosition(&x, &y);
    other->GetMapPosition(&ox, &oy);
    uint32_t otherReach = 0;
    uint32_t* word = nullptr;
    uint32_t left = 0;
    if (other->GetFieldOffset(kReachProperty, &word, &left) == VX_OK && word && left) otherReach = *word;
    // From (100, 80) to (260, 96) the cells are (6, 10) and (16, 12), so 12 apart; reaches of 2
    // and 3 leave 7.
    const int64_t cells = Abs64(int64_t(x >> 4) - (ox >> 4)) + Abs64(int64_t(y >> 3) - (oy >> 3));
    const int64_t beyond = cells - int64_t(InfoWord(VXInfo::kReach)) - int64_t(otherReach);
    if (distance) *distance = beyond > 0 ? uint32_t(std::min<int64_t>(beyond, UINT32_MAX)) : 0;
    return VX_OK;
}

// Packs three variant words into one key, with 0 kept for no variant. With A = 1, B = 2 and C = 1
// it is (50 + 2) * 2 + 1 + 1 = 106. Keys stay distinct while B is below 50 and C below 2. The
// result is 64 bits wide so that BindComposite can detect one that does not fit in 32.
uint64_t VXPerformer::AnimationKey(uint32_t animationId) {
    if (animationId < kFirstCompositeAnimation || GetClassId() != VX_CLASS_ACTOR) return 0;
    return (uint64_t(InfoWord(VXInfo::kVariantA)) * 50 + InfoWord(VXInfo::kVariantB)) * 2 +
           InfoWord(VXInfo::kVariantC) + 1;
}

// ---------------------------------------------------------------------------------------------
// Animation

namespace {

// What an action falls back to when its own animation is missing; -1 for none.
int32_t SubstituteAction(int32_t action) {
    if (action == 1 || action == 2 || action == 3 || action == 14) return 0;
    if (action >= 5 && action <= 11) return 4;
    // The fallbacks 0 and 4 end here themselves, so a substitute has no further substitute.
    return -1;
}

// A surface's pixels held locked for direct reading and writing.
class LockedPixels {
public:
    // A failed lock clears the pointer, so the destructor unlocks only what was locked. Ok has to
    // be tested before the size, format or pixels are used.
    explicit LockedPixels(VXSurfaceHolder* holder) : surface_(holder ? holder->GetSurface() : nullptr) {
        if (surface_ && surface_->Lock(&info_) != GFX_OK) surface_ = nullptr;
    }
    ~LockedPixels() {
        if (surface_) surface_->Unlock();
    }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

    bool Ok() const { return surface_ != nullptr; }
    bool Is565() const { return info_.format == 4; }
    int32_t Width() const { return info_.width; }
    int32_t Height() const { return info_.height; }
    // Both pitches count bytes, hence the arithmetic on uint8_t. The coordinates are not checked;
    // callers stay inside the surface.
    uint16_t& At(int32_t x, int32_t y) {
        return *reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(info_.bits) + ptrdiff_t(x) * info_.xPitch +
                                            ptrdiff_t(y) * info_.yPitch);
    }

private:
    CGfxSurface* surface_;
    CGfxLockInfo info_;
};

// Each channel x 3 / 2, held at its largest value.
uint16_t Brighten(uint16_t p, bool is565) {
    // Any format other than 565 is treated as five bits a channel, with red at bit 10.
    const uint32_t greenBits = is565 ? 6 : 5, redShift = is565 ? 11 : 10;
    const uint32_t r = (p >> redShift) & 31, g = (p >> 5) & ((1u << greenBits) - 1), b = p & 31;
    const uint32_t maxG = (1u << greenBits) - 1;
    // The products are computed in 32 bits before the cap, so a channel cannot spill into its
    // neighbour: red 16 becomes 24, and red 24 would be 36 and is held at 31.
    return uint16_t((std::min(31u, r * 3 / 2) << redShift) | (std::min(maxG, g * 3 / 2) << 5) | std::min(31u, b * 3 / 2));
}

// Each channel halved.
uint16_t Halve(uint16_t p, bool is565) { return uint16_t((p >> 1) & (is565 ? 0x7BEF : 0x3DEF)); }

} // namespace

// An id is never negative when widened to 64 bits, so -1 matches none and the next
// RefreshAnimation cannot return early.
VXResult VXPerformer::SetAnimationManager(VXSimulationAnimationResourceManager* manager) {
    animations_ = manager;
    appliedId_ = -1; // a new manager binds afresh
    return VX_OK;
}

void VXPerformer::UnbindFrom(uint32_t first) {
    for (uint32_t i = first; i < kChannels; ++i)
        if (channels_[i] && channels_[i]->IsBound()) channels_[i]->Unbind();
}

// Plays one animation on channel 0. A missing one is replaced by its action's substitute, so
// action 7 falls back to 4. If that is missing too, everything is unbound and the first error is
// returned. RefreshAnimation has already checked the manager and channels.
VXResult VXPerformer::BindPlain(uint32_t id, int32_t action, int32_t direction) {
    std::shared_ptr<VXLoadedAnimation> animation;
    VXResult result = animations_->GetAnimation(id, action, direction, 0, &animation);
    if (result != VX_OK) {
        const int32_t substitute = SubstituteAction(action);
        if (substitute < 0 || animations_->GetAnimation(id, substitute, direction, 0, &animation) != VX_OK) {
            UnbindFrom(0);
            return result;
        }
    }
    // Channels above 0 may still hold parts of a composite bound earlier.
    UnbindFrom(1);
    frameChannel_ = 0;
    return channels_[0]->Bind(id_, std::move(animation));
}

// Builds the picture from parts, one channel each, chosen by what the performer has equipped.
VXResult VXPerformer::BindComposite(uint32_t id, int32_t action, int32_t direction) {
    std::shared_ptr<const VXSimulationComposite> record;
    if (VXResult result = animations_->GetComposite(id, action, direction, &record); result != VX_OK) {
        UnbindFrom(0);
        return result;
    }
    frameChannel_ = record->frameChannel < kChannels ? record->frameChannel : 0;
    VXResult result = VX_OK;
    uint32_t i = 0;
    // Part i stays on channel i even when earlier parts are skipped, so the record's frame channel
    // keeps naming the right part.
    for (; i < kChannels && i < record->parts.size(); ++i) {
        const VXCompositePart& part = record->parts[i];
        uint32_t equipped = 0;
        // A slot the performer lacks, or one holding nothing, plays nothing.
        if (GetEquipSlot(part.slot, &equipped) != VX_OK || equipped == 0) {
            channels_[i]->Unbind();
            continue;
        }
        // An equipped value of 15 with a base of 80000 plays animation 80015.
        const uint32_t animationId = part.base + equipped;
        const uint64_t key = AnimationKey(animationId);
        std::shared_ptr<VXLoadedAnimation> animation;
        // A key above 32 bits counts as missing, because cutting it down could select another
        // variant's animation.
        const VXResult loaded =
            key > UINT32_MAX ? VX_E_NOT_FOUND
                             : animations_->GetAnimation(animationId, action, direction, uint32_t(key), &animation);
        if (loaded != VX_OK) {
            channels_[i]->Unbind();
            // One missing part does not stop the rest: the others are still bound, and the result
            // only reports that something was missing.
            result = VX_E_NOT_FOUND;
            continue;
        }
        // A channel already holding this animation keeps its binding.
        if (channels_[i]->GetAnimation() != animation) channels_[i]->Bind(id_, std::move(animation));
    }
    // Releases the channels beyond the last part, which a record with more parts may have used.
    UnbindFrom(i);
    return result;
}

// Binds the animation for the current id, action and direction. The animation property comes
// first, then the composite id, then the base id; each is asked for only when those before it gave
// 0.
VXResult VXPerformer::RefreshAnimation() {
    uint32_t id = 0;
    GetAnimationId(&id);
    bool composite = false;
    if (!id) {
        GetCompositeId(&id);
        composite = id != 0;
        if (!id) GetBaseAnimationId(&id);
    }
    int32_t action = -1, direction = -1;
    GetAction(&action);
    GetDirection(&direction);
    // A stored failure is returned as well, so a missing animation is not looked up again every
    // frame. Only id, action and direction are compared.
    if (int64_t(id) == appliedId_ && action == appliedAction_ && direction == appliedDirection_) return appliedResult_;
    appliedId_ = id;
    appliedAction_ = action;
    appliedDirection_ = direction;
    composite_ = composite;
    seenPlayed_ = 0;
    if (!animations_ || !channels_[0]) {
        appliedResult_ = VX_E_NOT_FOUND;
        return appliedResult_;
    }
    appliedResult_ = composite ? BindComposite(id, action, direction) : BindPlain(id, action, direction);
    // Bindings change only here: the frame walks the bound channels from this mask, without
    // touching the others.
    boundMask_ = 0;
    for (uint32_t i = 0; i < kChannels; ++i)
        if (channels_[i]->IsBound()) boundMask_ |= 1u << i;
    VXSimulationAnimation* frame = channels_[frameChannel_];
    int32_t x = 0, y = 0;
    // Without a bound frame channel the former draw offset stays in use.
    if (frame->IsBound() && frame->GetExtent(&x, &y) == VX_OK) SetFrameDrawOffset(x, y);
    return appliedResult_;
}

// ---------------------------------------------------------------------------------------------
// The action queue while drawing

void VXPerformer::ApplyQueuedAction() {
    // Queued actions wait until the path is finished.
    if (!queueCount_ || pathX_.GetCount()) return;
    const VXPendingAction& entry = queue_[queueCursor_];
    int32_t action = -1, direction = -1;
    GetAction(&action);
    GetDirection(&direction);
    if (action != entry.action) SetAction(entry.action);
    if (direction != entry.direction) SetDirection(entry.direction);
}

// Goes to the next entry once the current one has played its repeats. An entry with repeat 0
// passes at the end of the first Update that reaches it. After the last entry the queue is
// cleared, and Step may choose the idle action again.
void VXPerformer::AdvanceQueue() {
    if (!queueCount_) return;
    if (entryPlayed_ < queue_[queueCursor_].repeat) return;
    entryPlayed_ = 0;
    if (++queueCursor_ >= queueCount_) {
        ClearPendingActions();
        return;
    }
    SetAction(queue_[queueCursor_].action);
    SetDirection(queue_[queueCursor_].direction);
}

// ---------------------------------------------------------------------------------------------
// Drawing

VXResult VXPerformer::Update() {
    uint32_t visible = 0;
    IsVisible(&visible);
    // An unseen performer returns before the queue and the effects are handled, so its entries
    // wait until it is drawn again. Zero opacity below does the same.
    if (!visible) return VX_OK;
    uint32_t opacity = 255, colourMode = 0, colourValue = 0;
    VXGetSkillUseHost().GetPerformerDrawStyle(this, &opacity, &colourMode, &colourValue);
    if (opacity < 1) return VX_OK;
    // Comes before RefreshAnimation so that the entry's action is bound and drawn in this same
    // frame.
    ApplyQueuedAction();
    RefreshAnimation();

    int32_t action = -1;
    GetAction(&action);
    uint64_t advance = GetElapsed();
    if (IsWalking(action)) {
        uint32_t speed = 0;
        GetSpeed(&speed);
        // The walking animation keeps pace with the movement: speed 75 plays it in real time, and
        // 40 ms at speed 150 advances it by 80. The cap keeps the value within the 32 bits Advance
        // is given.
        advance = std::min<uint64_t>(advance * speed / 75, UINT32_MAX);
    }

    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    VXFrameDraw draw;
    draw.opacity = opacity > 255 ? 255 : opacity;
    draw.effectMode = colourMode;
    draw.effectValue1 = draw.effectValue2 = colourValue;
    if (zone_) {
        uint32_t attribute = 0, inside = 0;
        draw.tint = zone_->GetCellAttribute(x, y, &attribute) == VX_OK && (attribute & 2);
        draw.covered = zone_->IsPointCovered(x, y, &inside) == VX_OK && inside;
    }

    VXSimulationAnimation* frameChannel = channels_[frameChannel_];
    // Nothing is drawn unless the frame channel is bound, even if other channels are.
    if (frameChannel && (boundMask_ >> frameChannel_) & 1) {
        // Clearing the lowest set bit each round visits the bound channels in rising order: mask 5
        // gives channel 0, then 2.
        for (uint32_t bound = boundMask_; bound; bound &= bound - 1) {
            VXSimulationAnimation* channel = channels_[__builtin_ctz(bound)];
            const VXResult advanced =
                channel->Advance(uint32_t(advance), &draw.frame, &draw.mask, &draw.offsetX, &draw.offsetY, &draw.sounds,
                                 &draw.soundCount, nullptr);
            if (advanced == VX_OK && draw.frame && draw.mask) DrawFrame(draw);
        }
        const uint32_t played = frameChannel->GetPlayedCount();
        // Adds only the plays completed since the last frame: going from 2 to 4 adds 2. A count
        // lower than the one seen has restarted, so it adds nothing and is just taken over.
        if (played >= seenPlayed_) entryPlayed_ += played - seenPlayed_;
        seenPlayed_ = played;
    } else if (queueCount_) {
        // Nothing to play the entry with: it does not hold the queue.
        entryPlayed_ = queue_[queueCursor_].repeat;
    }

    if (VXGetScriptDataHost().ShowGameGrid() && zone_) {
        VXSurfaceHolder* backBuffer = nullptr;
        zone_->GetBackBuffer(&backBuffer);
        if (backBuffer) DrawGameGrid(backBuffer);
    }
    ExpireEffects();
    // Runs after drawing, so an entry's last frame is shown before the next action takes over.
    AdvanceQueue();
    DrawName();
    return VX_OK;
}

// Shades the cells within reach as a diamond around the performer: reach 1 is its own cell, 2
// gives 5 cells and 3 gives 13. Update has checked the zone.
void VXPerformer::DrawGameGrid(VXSurfaceHolder* backBuffer) {
    uint32_t reach = 0;
    GetReach(&reach);
    if (reach == 0) return;
    int32_t x = 0, y = 0, left = 0, top = 0;
    GetMapPosition(&x, &y);
    zone_->GetViewOrigin(&left, &top);
    const int64_t r = std::min<uint32_t>(reach, 1024); // beyond any screen
    const int64_t cellX = x >> 4, cellY = y >> 3;
    for (int64_t dy = -r + 1; dy < r; ++dy)
        for (int64_t dx = -r + 1; dx < r; ++dx) {
            if (Abs64(dx) + Abs64(dy) >= r) continue;
            const int64_t sx = (cellX + dx) * 16 - left, sy = (cellY + dy) * 8 - top;
            // Clamping both edges cuts a cell at the buffer's border and gives a cell outside it
            // no width or height, which the test below drops.
            VXRect cell{int32_t(std::clamp<int64_t>(sx, 0, backBuffer->GetWidth())),
                        int32_t(std::clamp<int64_t>(sy, 0, backBuffer->GetHeight())),
                        int32_t(std::clamp<int64_t>(sx + 16, 0, backBuffer->GetWidth())),
                        int32_t(std::clamp<int64_t>(sy + 8, 0, backBuffer->GetHeight()))};
            if (cell.Width() > 0 && cell.Height() > 0) backBuffer->FillRect(&cell, 0x00FF00, GFX_DRAW_OPACITY, 128);
        }
}

// Starts the sounds that came with the frame and places them relative to the middle of the view.
void VXPerformer::PlayFrameSounds(const VXFrameDraw& draw) {
    VXSoundService* sound = VXClientGetSoundService();
    if (!draw.soundCount || !draw.sounds || !sound || !zone_) return;
    int32_t x = 0, y = 0, left = 0, top = 0, width = 0, height = 0;
    GetMapPosition(&x, &y);
    zone_->GetViewOrigin(&left, &top);
    zone_->GetViewSize(&width, &height);
    // The offset is in cells: at x = 900 with the view starting at 400 and 800 wide, it is 100
    // units, or 6 cells, to the right.
    const int64_t dx = (int64_t(x) - width / 2 - left) >> 4, dy = (int64_t(y) - height / 2 - top) >> 3;
    for (uint32_t i = 0; i < draw.soundCount; ++i) {
        SetSound(draw.sounds[i], 0);
        uint32_t handle = 0;
        if (sound->PlaySound(draw.sounds[i], 0, &handle, 0, kFrameSoundVolume, 0) != VX_OK || !handle) continue;
        soundHandle_ = handle;
        sound->SetSourcePosition(handle, int32_t(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                                 int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX)));
    }
}

// Writes a copy of the frame's mask with the covered pixels halved, so the performer shows faintly
// behind what covers it. On false the caller goes on with the plain mask. Pixels keep their source
// coordinates, so the target must reach source.right and source.bottom.
bool VXPerformer::BuildCoveredAlpha(const VXFrameDraw& draw, const VXRect& source, VXSurfaceHolder* alpha) {
    if (!zone_ || alpha->GetWidth() < source.right || alpha->GetHeight() < source.bottom) return false;
    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    // The covering pictures of the pieces under the frame, one held at a time.
    VXSimulationMapResourceManager& streamer = zone_->GetMap().GetStreamer();
    LockedPixels mask(draw.mask), out(alpha);
    if (!mask.Ok() || !out.Ok()) return false;
    const int64_t originX = int64_t(x) - draw.offsetX, originY = int64_t(y) - draw.offsetY;
    // No piece has a negative index, so the first pixel on the map fetches its piece.
    int64_t heldColumn = -1, heldRow = -1;
    VXSurfaceHolder* overlay = nullptr;
    for (int32_t j = source.top; j < source.bottom; ++j)
        for (int32_t i = source.left; i < source.right; ++i) {
            const uint16_t m = mask.At(i, j);
            bool coveredHere = false;
            const int64_t mx = originX + i, my = originY + j;
            if (mx >= 0 && my >= 0 && mx < (int64_t(1) << 30) && my < (int64_t(1) << 30)) {
                // A piece spans 512 by 256 map units.
                const int64_t column = mx >> 9, row = my >> 8;
                if (column != heldColumn || row != heldRow) {
                    heldColumn = column;
                    heldRow = row;
                    // A piece without a picture is remembered as null, so it is not asked for
                    // again at each of its pixels.
                    overlay = nullptr;
                    if (streamer.GetMapOverlay(uint32_t(column), uint32_t(row), &overlay) != VX_OK) overlay = nullptr;
                }
                if (overlay && overlay->GetWidth() > 0 && overlay->GetHeight() > 0) {
                    // The picture spans its piece, whatever its own size.
                    const int32_t ox = int32_t((mx & 511) * overlay->GetWidth() / 512);
                    // Scaled from the piece to the picture: row 100 of the piece falls on row 50
                    // of a picture 128 high.
                    const int32_t oy = int32_t((my & 255) * overlay->GetHeight() / 256);
                    uint32_t colour = 0;
                    coveredHere = overlay->GetPixel(ox, oy, &colour) == GFX_OK && colour != 0;
                }
            }
            // Halve's mask clears the bit each channel would shift into the one below it.
            out.At(i, j) = coveredHere ? Halve(m, out.Is565()) : m;
        }
    return true;
}

// Draws one channel's frame clipped to the view, with brightening, effects and cover built up on
// the host's two work surfaces. A work surface that is missing or too small only leaves out the
// steps that need it.
VXResult VXPerformer::DrawFrame(const VXFrameDraw& draw) {
    lastFrameOffset_[0] = draw.offsetX;
    lastFrameOffset_[1] = draw.offsetY;
    // The surface and sounds are handled before the view test, so a performer outside the view can
    // still be heard.
    SetSurface(draw.frame);
    PlayFrameSounds(draw);
    if (!zone_ || !draw.frame || !draw.mask) return VX_OK;
    VXSurfaceHolder* backBuffer = nullptr;
    zone_->GetBackBuffer(&backBuffer);
    if (!backBuffer) return VX_OK;

    int32_t x = 0, y = 0, left = 0, top = 0, viewWidth = 0, viewHeight = 0;
    GetMapPosition(&x, &y);
    zone_->GetViewOrigin(&left, &top);
    zone_->GetViewSize(&viewWidth, &viewHeight);
    const int64_t limitX = std::min(viewWidth, backBuffer->GetWidth());
    const int64_t limitY = std::min(viewHeight, backBuffer->GetHeight());
    // The smaller of both sizes, so that neither the frame nor its mask is read past its edge.
    const int64_t frameWidth = std::min(draw.frame->GetWidth(), draw.mask->GetWidth());
    const int64_t frameHeight = std::min(draw.frame->GetHeight(), draw.mask->GetHeight());
    int64_t sx = int64_t(x) - draw.offsetX - left, sy = int64_t(y) - draw.offsetY - top;
    if (sx >= limitX || sy >= limitY || sx + frameWidth <= 0 || sy + frameHeight <= 0) return VX_OK;
    // The part of the frame inside the view.
    VXRect source{0, 0, int32_t(frameWidth), int32_t(frameHeight)};
    // At sx = -10 the first 10 columns are skipped and drawing starts at column 0. With a limit of
    // 800 and sx = 780, only 20 columns of a wider frame remain.
    if (sx < 0) source.left = int32_t(-sx);
    if (sy < 0) source.top = int32_t(-sy);
    if (sx + frameWidth > limitX) source.right = int32_t(limitX - sx);
    if (sy + frameHeight > limitY) source.bottom = int32_t(limitY - sy);
    if (source.Width() <= 0 || source.Height() <= 0) return VX_OK;
    const int32_t destX = int32_t(std::max<int64_t>(sx, 0)), destY = int32_t(std::max<int64_t>(sy, 0));

    VXScriptDataHost& host = VXGetScriptDataHost();
    auto workSurface = [&](uint32_t i) -> VXSurfaceHolder* {
        VXSurfaceHolder* w = host.GetWorkSurface(i);
        // Results are written at the source's own coordinates, so the surface has to reach its
        // right and bottom edges; the size of the visible part is not enough.
        return w && w->GetWidth() >= source.right && w->GetHeight() >= source.bottom ? w : nullptr;
    };
    VXSurfaceHolder* a = workSurface(0);
    VXSurfaceHolder* b = workSurface(1);
    VXSurfaceHolder* picture = draw.frame;
    VXSurfaceHolder* alpha = draw.mask;

    if (a) a->SetColorKey(0);
    uint32_t localActor = 0;
    // The local player's own performer is drawn brighter. The test for 0 keeps a performer without
    // an id from matching a local id of 0.
    if (a && host.GetLocalActorId(&localActor) == VX_OK && localActor == id_ && id_ != 0) {
        LockedPixels from(picture), to(a);
        if (from.Ok() && to.Ok()) {
            for (int32_t j = source.top; j < source.bottom; ++j)
                for (int32_t i = source.left; i < source.right; ++i) to.At(i, j) = Brighten(from.At(i, j), to.Is565());
            // From here on picture names the latest result, so each later step builds on the one
            // before.
            picture = a;
        }
    }
    // The range test also guards the index into kEffectFlags. For the local actor picture may
    // already be a, and the surface is then blitted onto itself over the same rectangle.
    if (a && draw.effectMode >= 1 && draw.effectMode <= 3) {
        static constexpr uint32_t kEffectFlags[4] = {0, GFX_BLT_OVERLAY, GFX_BLT_HUE, GFX_BLT_OVERLAY | GFX_BLT_HUE};
        CGfxBltFx fx;
        fx[3] = draw.effectValue1; // the overlay's colour
        fx[2] = draw.effectValue2; // the hue's turn
        if (a->BltFast(source.left, source.top, picture, &source, kEffectFlags[draw.effectMode], &fx) == GFX_OK)
            picture = a;
    }
    // Tint needs b for the picture and cover needs it for the alpha, so only one is applied, and
    // tint goes first.
    if (draw.tint && b) {
        CGfxBltFx fx;
        fx[3] = 0x808080;
        if (b->BltFast(source.left, source.top, picture, &source, GFX_BLT_MULTIPLY, &fx) == GFX_OK) picture = b;
    } else if (draw.covered && b) {
        if (BuildCoveredAlpha(draw, source, b)) alpha = b;
    }

    CGfxBltFx fx;
    fx[0] = draw.opacity;
    backBuffer->AlphaBlt(destX, destY, picture, &source, alpha, &source, draw.opacity < 255 ? GFX_DRAW_OPACITY : 0,
                         &fx);
    return VX_OK;
}

// Takes a point in map coordinates. The name's rectangle counts as a hit, and so does a pixel of
// the frame whose colour is not 0.
VXResult VXPerformer::HitTest(int32_t x, int32_t y, uint32_t* hit) {
    if (!hit) return VX_E_BAD_ARG;
    *hit = 0;
    // Makes sure the frame tested belongs to the current action and direction, even if no Update
    // has run since they changed.
    RefreshAnimation();
    if (nameRectValid_ && x >= nameRect_[0] && x < nameRect_[2] && y >= nameRect_[1] && y < nameRect_[3]) *hit = 1;
    VXSurfaceHolder* frame = nullptr;
    int32_t offsetX = 0, offsetY = 0;
    if (channels_[frameChannel_] && channels_[frameChannel_]->IsBound())
        channels_[frameChannel_]->GetFrame(&frame, &offsetX, &offsetY);
    if (frame) {
        int32_t mapX = 0, mapY = 0;
        GetMapPosition(&mapX, &mapY);
        // The point inside the frame: with the performer at 500 and an offset of 30, the frame
        // starts at 470, so x = 480 is column 10.
        const int64_t fx = int64_t(x) - (int64_t(mapX) - offsetX), fy = int64_t(y) - (int64_t(mapY) - offsetY);
        uint32_t colour = 0;
        if (fx >= 0 && fy >= 0 && fx < frame->GetWidth() && fy < frame->GetHeight() &&
            frame->GetPixel(int32_t(fx), int32_t(fy), &colour) == GFX_OK && colour != 0)
            *hit = 1;
    }
    uint32_t posture = 0;
    GetPosture(&posture);
    // Comes last so that it overrides a hit on the name as well as on the frame.
    if (GetClassId() == VX_CLASS_NPC && posture == 7) *hit = 0;
    return VX_OK;
}

VXResult VXPerformer::DrawName() {
    // Cleared first, so each early return below leaves no rectangle of a name that was not drawn.
    nameRectValid_ = false;
    VXString text;
    GetName(&text);
    VXFontManager* fonts = VXClientGetFontManager();
    if (!text.GetLength() || !fonts || !zone_) return VX_OK;
    VXSurfaceHolder* backBuffer = nullptr;
    zone_->GetBackBuffer(&backBuffer);
    if (!backBuffer) return VX_OK;
    int32_t x = 0, y = 0, left = 0, top = 0;
    GetMapPosition(&x, &y);
    zone_->GetViewOrigin(&left, &top);
    const int32_t width = fonts->GetTextWidth(text.GetBuffer(), kNameFont);
    const int32_t height = fonts->GetHeight(kNameFont);
    // Centres the text on the draw position: 60 wide at x = 400, with no offset and the view at
    // 100, it runs from 270 to 330.
    const int64_t sx = int64_t(x) + frameDrawOffset_[0] - left - width / 2;
    const int64_t sy = int64_t(y) + frameDrawOffset_[1] - top - height;
    // Half the 32-bit range leaves room for the casts and the one-pixel shift below.
    if (sx < INT32_MIN / 2 || sx > INT32_MAX / 2 || sy < INT32_MIN / 2 || sy > INT32_MAX / 2) return VX_OK;
    uint32_t colour = 0xFFFFFF;
    GetNameColour(&colour);
    // The black copy, one pixel right and down, is drawn first so that the coloured text lies over
    // it as a shadow.
    fonts->Draw(backBuffer, int32_t(sx) + 1, int32_t(sy) + 1, text.GetBuffer(), kNameFont, 0x000000, 0);
    fonts->Draw(backBuffer, int32_t(sx), int32_t(sy), text.GetBuffer(), kNameFont, colour, 0);
    // Adding the view origin back gives map coordinates, the ones HitTest is called with.
    nameRect_[0] = int32_t(sx + left);
    nameRect_[1] = int32_t(sy + top);
    nameRect_[2] = int32_t(sx + left + width);
    nameRect_[3] = int32_t(sy + top + height);
    nameRectValid_ = true;
    return VX_OK;
}

// Returns false and leaves the outputs alone when the last DrawName drew nothing.
bool VXPerformer::GetNameRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const {
    if (!nameRectValid_) return false;
    if (left) *left = nameRect_[0];
    if (top) *top = nameRect_[1];
    if (right) *right = nameRect_[2];
    if (bottom) *bottom = nameRect_[3];
    return true;
}
