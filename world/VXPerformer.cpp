#include "world/VXPerformer.h"

#include "platform/Clock.h"
#include "resources/VXClientServices.h"
#include "world/VXClientZone.h"
#include "world/VXScriptData.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kBaseAnimationProperty = 1004;
constexpr uint32_t kAnimationProperty = 1042;
constexpr uint32_t kExtraValueProperty = 1039;
constexpr uint32_t kReachProperty = 1063;
constexpr uint32_t kCompositeProperty = 1035;
constexpr uint32_t kTripleProperty = 1012; // 1012-1014
constexpr uint32_t kNameColourProperty = 1003;
constexpr uint32_t kFirstCompositeAnimation = 80000;
constexpr uint32_t kRetryMs = 50;

// Signs of the direction codes: 0 up, 1 down, 2 left, 3 right, 4 up-right, 5 down-left,
// 6 up-left, 7 down-right.
constexpr int8_t kSignX[8] = {0, 0, -1, 1, 1, -1, -1, 1};
constexpr int8_t kSignY[8] = {-1, 1, 0, 0, -1, 1, -1, 1};

bool IsWalking(int32_t action) { return action == int32_t(VX_ACTION_WALK) || action == int32_t(VX_ACTION_RUN); }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Ceiling of a / b for a >= 0, b > 0.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

} // namespace

VXPerformer::~VXPerformer() {
    if (soundHandle_)
        if (VXSoundService* sound = VXClientGetSoundService()) sound->StopSound(uint32_t(soundHandle_));
}

VXResult VXPerformer::Init() {
    pathX_.RemoveAll();
    pathY_.RemoveAll();
    pathDir_.RemoveAll();
    prevTick_ = thisTick_ = platform::TickCount();
    return VXSimulationObject::Init();
}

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

VXResult VXPerformer::GetInfoRecord(uint32_t** words, uint32_t* count) {
    if (words)
        *words = nullptr;
    if (count)
        *count = 0;
    return VX_OK;
}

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

bool VXPerformer::ReadProperty(uint32_t propertyId, uint32_t* value) {
    uint32_t* word = nullptr;
    uint32_t left = 0;
    if (GetFieldOffset(propertyId, &word, &left) != VX_OK || !word || left == 0)
        return false;
    *value = *word;
    return true;
}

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

int32_t VXPerformer::ArrivalAction() {
    uint32_t posture = 0;
    GetPosture(&posture);
    return posture == VX_POSTURE_RUNNING ? int32_t(VX_ACTION_RUN_STAND) : int32_t(VX_ACTION_STAND);
}

uint32_t VXPerformer::GetElapsed() const {
    const uint32_t elapsed = thisTick_ - prevTick_;
    return elapsed > kMaxStepMs ? kMaxStepMs : elapsed;
}

bool VXPerformer::IsBlockedAt(int32_t x, int32_t y, int32_t exceptX, int32_t exceptY) {
    uint32_t blocked = 0;
    if (zone_) zone_->IsBlocked(x, y, exceptX, exceptY, &blocked);
    return blocked != 0;
}

// ---------------------------------------------------------------------------------------------
// The action queue

VXResult VXPerformer::AddPendingAction(int32_t action, int32_t direction, uint32_t repeat) {
    if (queueCount_ >= kQueueLimit) return VX_OK;
    queue_[queueCount_++] = VXPendingAction{action, direction, repeat};
    return VX_OK;
}

void VXPerformer::ClearPendingActions() {
    queueCount_ = 0;
    queueCursor_ = 0;
    entryPlayed_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Paths and motion

VXResult VXPerformer::AddPathPoint(int32_t cellX, int32_t cellY, int32_t direction) {
    VXResult result = pathX_.Append(VXPointerArray::Slot(uint32_t(cellX)));
    if (result == VX_OK) result = pathY_.Append(VXPointerArray::Slot(uint32_t(cellY)));
    if (result == VX_OK) result = pathDir_.Append(VXPointerArray::Slot(uint32_t(direction)));
    if (result != VX_OK) {
        // The three arrays stay parallel: a half-appended point goes again.
        const uint32_t n = std::min({pathX_.GetCount(), pathY_.GetCount(), pathDir_.GetCount()});
        while (pathX_.GetCount() > n) pathX_.RemoveAt(pathX_.GetCount() - 1);
        while (pathY_.GetCount() > n) pathY_.RemoveAt(pathY_.GetCount() - 1);
    }
    return result;
}

void VXPerformer::GetPathPoint(uint32_t i, int32_t* cellX, int32_t* cellY, int32_t* direction) const {
    if (i >= pathX_.GetCount()) return;
    if (cellX) *cellX = int32_t(uint32_t(pathX_[i]));
    if (cellY) *cellY = int32_t(uint32_t(pathY_[i]));
    if (direction) *direction = int32_t(uint32_t(pathDir_[i]));
}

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

void VXPerformer::FollowPath() {
    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    const int64_t px = int64_t(int32_t(uint32_t(pathX_[0]))) * 16;
    const int64_t py = int64_t(int32_t(uint32_t(pathY_[0]))) * 8;
    const int32_t d = int32_t(uint32_t(pathDir_[0]));
    const bool passed = ((d == 0 || d == 4 || d == 6) && y < py + 4) || ((d == 1 || d == 5 || d == 7) && y > py + 4) ||
                        ((d == 3 || d == 4 || d == 7) && x > px + 8) || ((d == 2 || d == 5 || d == 6) && x < px + 8);
    const bool reached = px <= x && x <= px + 16 && py <= y && y <= py + 8;
    if (!passed && !reached) return;
    SetMapPosition(int32_t(px + 8), int32_t(py + 4));
    pathX_.RemoveAt(0);
    pathY_.RemoveAt(0);
    pathDir_.RemoveAt(0);
    if (pathX_.GetCount())
        SetDirection(int32_t(uint32_t(pathDir_[0])));
    else
        SetAction(ArrivalAction());
}

VXResult VXPerformer::Step() {
    prevTick_ = thisTick_;
    thisTick_ = platform::TickCount();
    uint32_t active = 0;
    IsActive(&active);
    if (!active) return VX_OK;

    int32_t action = -1;
    GetAction(&action);
    if (!IsWalking(action)) StopPath();
    if (pathX_.GetCount()) FollowPath();
    if (!pathX_.GetCount() && queueCount_ == 0 && !keyWalking_) {
        int32_t idle = 0;
        GetIdleAction(&idle);
        SetAction(idle);
    }
    action = -1;
    GetAction(&action);
    if (action == -1) {
        prevTick_ = thisTick_;
        return VX_OK;
    }
    Move();
    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    SetDrawPosition(x + frameDrawOffset_[0], y + frameDrawOffset_[1]);
    return VX_OK;
}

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
    const int64_t moveX = (straight ? d * 16 : (d * 48) >> 2) * kSignX[direction];
    const int64_t moveY = (straight ? d * 8 : (d * 24) >> 2) * kSignY[direction];

    int32_t x = 0, y = 0;
    GetMapPosition(&x, &y);
    const int64_t one = int64_t(1) << kFractionBits;
    const int64_t startX = int64_t(x) * one + (spare_[0] & (one - 1));
    const int64_t startY = int64_t(y) * one + (spare_[1] & (one - 1));
    int32_t mapWidth = 0, mapHeight = 0;
    zone_->GetExtent(&mapWidth, &mapHeight);
    const int64_t maxX = std::max<int64_t>(0, int64_t(mapWidth) * one - one);
    const int64_t maxY = std::max<int64_t>(0, int64_t(mapHeight) * one - one);
    const int64_t endX = std::clamp<int64_t>(startX + moveX, 0, maxX);
    const int64_t endY = std::clamp<int64_t>(startY + moveY, 0, maxY);
    const int64_t dx = endX - startX, dy = endY - startY;

    // A free walk goes a cell at most at a time and asks about every cell it enters, so a
    // long step never carries it across a blocked cell.
    const bool onPath = pathX_.GetCount() != 0;
    const int64_t steps = std::max<int64_t>({1, CeilDiv(Abs64(dx), 16 * one), CeilDiv(Abs64(dy), 8 * one)});
    int32_t curX = x, curY = y;
    for (int64_t k = 1; k <= steps; ++k) {
        const int64_t X = startX + dx * k / steps, Y = startY + dy * k / steps;
        const int32_t nx = int32_t(X >> kFractionBits), ny = int32_t(Y >> kFractionBits);
        if (!onPath && IsBlockedAt(nx, ny, curX, curY)) break;
        SetMapPosition(nx, ny);
        spare_[0] = uint32_t(X & (one - 1));
        spare_[1] = uint32_t(Y & (one - 1));
        curX = nx;
        curY = ny;
    }
    return VX_OK;
}

VXResult VXPerformer::WalkTo(int32_t x, int32_t y, uint32_t limit, uint32_t retry) {
    const uint32_t started = platform::TickCount();
    ClearPendingActions();
    if (VXResult stopped = StopPath(); stopped != VX_OK) return stopped;
    if (!zone_) return VX_E_NOT_FOUND;

    int32_t px = 0, py = 0;
    GetMapPosition(&px, &py);
    if (IsBlockedAt(px, py, px, py)) {
        static constexpr int32_t kShift[4][2] = {{16, 0}, {-16, 0}, {0, 8}, {0, -8}};
        for (const auto& s : kShift) {
            const int32_t nx = px + s[0], ny = py + s[1];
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
    auto outside = [&](int32_t ax, int32_t ay) { return ax < left || ax >= right || ay < top || ay >= bottom; };
    if (outside(px, py) || outside(x, y)) {
        SetMapPosition(x, y);
        SetAction(ArrivalAction());
        return VX_OK;
    }
    auto near = [&](int64_t tx, int64_t ty, int64_t across, int64_t upDown) {
        return Abs64(tx - px) < across && Abs64(ty - py) < upDown;
    };
    if (near(x, y, 17, 9)) {
        SetAction(ArrivalAction());
        return VX_OK;
    }

    uint32_t count = 0;
    const VXPathPoint* points = nullptr;
    if (!retry) {
        if (VXResult found = zone_->FindPath(px, py, x, y, id_, &count, &points, limit); found != VX_OK) return found;
    } else {
        int64_t tx = x, ty = y;
        bool found = false;
        uint32_t attempts = 0;
        while (!near(tx, ty, 17, 9)) {
            if (platform::TickCount() - started > kRetryMs) return VX_E_STEP_TIMEOUT;
            uint32_t overlap = 0;
            zone_->TestOverlap(int32_t(tx), int32_t(ty), id_, &overlap);
            if (!overlap &&
                zone_->FindPath(px, py, int32_t(tx), int32_t(ty), id_, &count, &points, limit) == VX_OK) {
                found = true;
                break;
            }
            const int64_t adx = Abs64(tx - px), ady = Abs64(ty - py);
            if ((ady & ~int64_t(7)) < ((adx >> 1) & ~int64_t(7)))
                tx += tx > px ? -16 : 16;
            else
                ty += ty > py ? -8 : 8;
            ++attempts;
        }
        if (!found) return attempts ? VX_E_STEP_PENDING : VX_E_NOT_FOUND;
    }

    const int32_t originX = left >> 4, originY = top >> 3;
    for (uint32_t i = 0; i < count; ++i)
        if (VXResult added = AddPathPoint(points[i].x + originX, points[i].y + originY, points[i].direction);
            added != VX_OK)
            return added;
    uint32_t posture = 0;
    GetPosture(&posture);
    SetAction(posture == VX_POSTURE_RUNNING ? int32_t(VX_ACTION_RUN) : int32_t(VX_ACTION_WALK));
    return VX_OK;
}

// ---------------------------------------------------------------------------------------------
// Neighbours

VXResult VXPerformer::FindNearest(uint32_t list, uint32_t* id, int32_t* x, int32_t* y, uint32_t* distance) {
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
    uint64_t best = 0x0FFFFFFF;
    if (distance) *distance = uint32_t(best);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t otherId = 0;
        if ((list == 0 ? zone_->GetPlayerIdAt(i, &otherId) : zone_->GetNpcIdAt(i, &otherId)) != VX_OK) continue;
        VXSimulationObject* other = nullptr;
        if (!objects || objects->Find(otherId, &other) != VX_OK || !other) continue;
        int32_t ox = 0, oy = 0;
        other->GetMapPosition(&ox, &oy);
        const uint64_t d = uint64_t(Abs64(int64_t(ox) - ownX) + Abs64(int64_t(oy) - ownY));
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

VXResult VXPerformer::TestFlagMissing(uint32_t bits, uint32_t* missing) {
    uint32_t* words = nullptr;
    uint32_t count = 0;
    GetInfoRecord(&words, &count);
    if (missing) *missing = (!words || VXInfo::kAllyFlags >= count || !(words[VXInfo::kAllyFlags] & bits)) ? 1 : 0;
    return VX_OK;
}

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
    const int64_t cells = Abs64(int64_t(x >> 4) - (ox >> 4)) + Abs64(int64_t(y >> 3) - (oy >> 3));
    const int64_t beyond = cells - int64_t(InfoWord(VXInfo::kReach)) - int64_t(otherReach);
    if (distance) *distance = beyond > 0 ? uint32_t(std::min<int64_t>(beyond, UINT32_MAX)) : 0;
    return VX_OK;
}

uint64_t VXPerformer::AnimationKey(uint32_t animationId) {
    if (animationId < kFirstCompositeAnimation || GetClassId() != VX_CLASS_ACTOR) return 0;
    return (uint64_t(InfoWord(VXInfo::kVariantA)) * 50 + InfoWord(VXInfo::kVariantB)) * 2 +
           InfoWord(VXInfo::kVariantC) + 1;
}
