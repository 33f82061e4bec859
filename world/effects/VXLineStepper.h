// Walks a straight line one point at a time with error terms, for missiles (VXEffectTrack).
#pragma once

#include <cstdint>

class LineStepper {
public:
    void Init(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Moves n points on and gives out the point reached: 1 after n steps, 0 when the line ended
    // during the call (the point is then the end) or the stepper is not active; n = 0 gives 1
    // and moves nothing.
    int Step(int32_t* x, int32_t* y, uint32_t n);
    void Stop() { active_ = 0; }

    bool IsActive() const { return active_ != 0; }
    int32_t GetX() const { return x_; }
    int32_t GetY() const { return y_; }
    int32_t GetEndX() const { return endX_; }
    int32_t GetEndY() const { return endY_; }
    uint32_t GetStepCount() const { return count_; }
    uint32_t GetStepsDone() const { return done_; }

private:
    uint32_t active_ = 0;
    int32_t endX_ = 0, endY_ = 0;
    int32_t x_ = 0, y_ = 0;
    // 32-bit: a missile may cross more than 32767 pixels of a large map.
    uint32_t absDx_ = 0, absDy_ = 0;
    int32_t stepX_ = 0, stepY_ = 0;
    uint32_t errorX_ = 0, errorY_ = 0;
    uint32_t count_ = 0, done_ = 0;
};
