/*
 * Walks from one point to another in as many steps as the longer axis has pixels, adding each
 * axis's distance to an error term and moving that axis when the term passes the step count.
 */
#include "world/effects/VXLineStepper.h"

#include <algorithm>

namespace {

uint32_t Distance(int32_t from, int32_t to) {
    int64_t d = int64_t(to) - from;
    return static_cast<uint32_t>(d < 0 ? -d : d);
}

int32_t Sign(int32_t from, int32_t to) { return to > from ? 1 : to < from ? -1 : 0; }

} // namespace

void LineStepper::Init(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    absDx_ = Distance(x0, x1);
    absDy_ = Distance(y0, y1);
    stepX_ = Sign(x0, x1);
    stepY_ = Sign(y0, y1);
    // Equal points give a count of 0, and the first step then ends the line at once.
    count_ = std::max(absDx_, absDy_);
    x_ = x0;
    y_ = y0;
    endX_ = x1;
    endY_ = y1;
    errorX_ = errorY_ = 0;
    done_ = 0;
    active_ = 1;
}

int LineStepper::Step(int32_t* x, int32_t* y, uint32_t n) {
    if (!active_)
        return 0;
    if (n == 0)
        return 1;
    for (uint32_t i = 0; i < n; ++i) {
        if (done_ < count_) {
            // 64-bit sums: an error term may pass 2^31 on the longest lines.
            uint64_t ex = uint64_t(errorX_) + absDx_, ey = uint64_t(errorY_) + absDy_;
            // From (0, 0) to (4, 2) the count is 4 and the points are (0, 0), (1, 0), (2, 1) and
            // (4, 2): the strict test holds back the first move, and the last step sets the end
            // outright.
            if (ex > count_) {
                ex -= count_;
                x_ += stepX_;
            }
            if (ey > count_) {
                ey -= count_;
                y_ += stepY_;
            }
            errorX_ = static_cast<uint32_t>(ex);
            errorY_ = static_cast<uint32_t>(ey);
            ++done_;
        }
        if (done_ >= count_) {
            x_ = endX_;
            y_ = endY_;
            active_ = 0;
        }
        if (x)
            *x = x_;
        if (y)
            *y = y_;
        if (!active_)
            return 0;
    }
    return 1;
}
