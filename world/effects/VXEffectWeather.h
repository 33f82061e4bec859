// Weather over the whole view: rain (drops that fall, splash and start again) and snow (flakes
// that sway down along one of five paths). Both stay until the client removes them; their
// particle count moves toward the wanted count by one particle per spawn interval.
#pragma once

#include "resources/VXScaCtrl.h"
#include "world/effects/VXEffectFactory.h"
#include "world/effects/VXEffectObject.h"

#include <vector>

// The spawn rule both share: whether a frame may add or remove one particle.
class VXWeatherSpawner {
public:
    static constexpr uint32_t kSpawnInterval = 300;
    enum Mode { kShrink, kSteady, kGrow };

    // Once a frame: opens the frame's one spawn chance when the interval has passed.
    void BeginFrame(uint32_t now, size_t count, uint32_t wanted);
    // Takes the frame's spawn chance; false when there is none (left).
    bool TakeChance() {
        bool had = chance_;
        chance_ = false;
        return had;
    }
    Mode GetMode() const { return mode_; }

private:
    bool started_ = false;
    uint32_t lastSpawn_ = 0;
    bool chance_ = false;
    Mode mode_ = kSteady;
};

class VXEffectRain : public VXEffectObject {
public:
    struct Drop {
        int32_t state = 0;      // 0 falling, 1 splashing
        int32_t splashLine = 0; // 1/1024 pixel
        int32_t interval = 0;   // ms between steps
        int32_t kind = 0;       // 0 to 2
        int32_t x = 0, y = 0;   // 1/1024 pixel
        uint32_t timer = 0;
        int32_t frame = 0;      // splash frame
    };
    static constexpr int32_t kSplashFrameTime = 100;
    static constexpr int32_t kSplashFrames = 3;

    uint32_t GetClassId() const override { return VX_CLASS_EFFECT_RAIN; }
    VXResult Init() override;
    // 1 wanted count, 2 mode (0-2; other values keep it), 3-5 y speeds, 6-8 x speeds of kinds 0-2.
    VXResult SetParam(uint32_t id, int32_t value) override;
    // Loads drops 23-25 and splashes 26-28.
    void SetSource(VXAnimationSource* source);
    void Stop() override;
    void Clear() override;
    uint32_t GetStatus() override { return VX_EFFECT_RUNNING; }
    VXResult Draw() override;

    const std::vector<Drop>& GetDrops() const { return drops_; }
    uint32_t GetWanted() const { return wanted_; }
    int32_t GetMode() const { return mode_; }
    // Where a drop at view-relative pixel v lands in a view side of `size`.
    static int32_t Wrap(int64_t v, int32_t size);

private:
    void NewDrop(Drop& drop);
    void DrawDrop(const Drop& drop, int64_t left, int64_t top, uint32_t now);

    std::vector<Drop> drops_;
    uint32_t wanted_ = 0;
    int32_t mode_ = 0;
    VXWeatherSpawner spawner_;
    VXScaCtrl dropControls_[3];
    VXScaCtrl splashControls_[3];
    int32_t speedY_[3] = {};
    int32_t speedX_[3] = {};
    int32_t baseInterval_[3] = {};
    bool framed_ = false;
    uint32_t lastFrame_ = 0;
    VXAnimationSource* source_ = nullptr;
};

class VXEffectSnow : public VXEffectObject {
public:
    struct Flake {
        int32_t kind = 0;
        int32_t speed = 1; // path points a frame
        int32_t baseX = 0, baseY = 0;
        int32_t path = 0;
        int32_t position = 0;
    };
    struct Point {
        int32_t x, y;
    };
    static constexpr int32_t kPaths = 5;
    static constexpr int32_t kPathLength = 360;

    uint32_t GetClassId() const override { return VX_CLASS_EFFECT_SNOW; }
    // Builds the five sway paths from the effect random numbers.
    VXResult Init() override;
    VXResult SetParam(uint32_t id, int32_t value) override;
    // Loads flakes 20-22.
    void SetSource(VXAnimationSource* source);
    void Stop() override;
    void Clear() override;
    uint32_t GetStatus() override { return VX_EFFECT_RUNNING; }
    VXResult Draw() override;

    const std::vector<Flake>& GetFlakes() const { return flakes_; }
    const Point& GetPathPoint(int32_t path, int32_t t) const { return paths_[path][t]; }
    uint32_t GetWanted() const { return wanted_; }
    int32_t GetMode() const { return mode_; }

private:
    void NewFlake(Flake& flake);

    std::vector<Flake> flakes_;
    uint32_t wanted_ = 0;
    int32_t mode_ = 0;
    VXWeatherSpawner spawner_;
    VXScaCtrl flakeControls_[3];
    Point paths_[kPaths][kPathLength] = {};
};
