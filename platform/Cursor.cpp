/*
 * Keeps one process-wide cursor state: the parsed animation, the SDL cursors made from its frames,
 * the start time and the frame on screen. Setting a cursor builds a complete new state before it
 * replaces the old one. UpdateCursor then turns elapsed time into a step, the step into a frame
 * through sequence, and calls SDL only when that frame changes.
 */
#include "platform/Cursor.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct CursorDeleter {
    void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
};
using CursorHandle = std::unique_ptr<SDL_Cursor, CursorDeleter>;

struct CursorState {
    CursorAnimation animation;
    std::vector<CursorHandle> cursors; // one a frame
    uint32_t start = 0;
    // SIZE_MAX stands for no frame shown yet.
    size_t shownFrame = SIZE_MAX;
};

CursorState& State() {
    static CursorState state;
    return state;
}

CursorHandle MakeCursor(const CursorImage& image) {
    // The surface uses the image's pixels in place, without a copy, so the image must stay alive
    // until the surface is freed below.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(image.argb.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    CursorHandle cursor(SDL_CreateColorCursor(surface, image.hotX, image.hotY));
    SDL_FreeSurface(surface);
    return cursor;
}

bool VideoAvailable() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

} // namespace

size_t CursorStepAt(const CursorAnimation& animation, uint32_t elapsedMs) {
    if (animation.durationsMs.empty())
        return 0;
    uint64_t total = 0;
    for (uint32_t d : animation.durationsMs)
        total += d;
    // A static cursor has one step of 0 ms; the modulo below would divide by zero.
    if (total == 0)
        return 0;
    // With durations 100, 50 and 100, 370 ms gives t = 120; less the first 100 that is 20, which
    // falls in step 1.
    uint64_t t = elapsedMs % total;
    for (size_t i = 0; i < animation.durationsMs.size(); ++i) {
        if (t < animation.durationsMs[i])
            return i;
        t -= animation.durationsMs[i];
    }
    return animation.durationsMs.size() - 1;
}

bool SetCursorAnimation(CursorAnimation animation, uint32_t nowMs) {
    if (animation.frames.empty() || animation.sequence.empty())
        return false;
    if (!VideoAvailable()) {
        // Nothing to show a cursor on; what would show is kept all the same. System cursors
        // left from a video system that has ended went with it: they are not freed again.
        for (CursorHandle& handle : State().cursors)
            (void)handle.release();
        CursorState next;
        next.animation = std::move(animation);
        next.start = nowMs;
        State() = std::move(next);
        return true;
    }
    // Every frame is converted before the state is touched, so one failure leaves the shown cursor
    // as it was.
    std::vector<CursorHandle> cursors;
    for (const CursorImage& image : animation.frames) {
        CursorHandle cursor = MakeCursor(image);
        if (!cursor)
            return false;
        cursors.push_back(std::move(cursor));
    }
    CursorState& state = State();
    // The new cursors go up before the old ones are freed.
    CursorState next;
    next.animation = std::move(animation);
    next.cursors = std::move(cursors);
    next.start = nowMs;
    SDL_SetCursor(next.cursors[next.animation.sequence[0]].get());
    next.shownFrame = next.animation.sequence[0];
    // Frees the previous handles, none of which is the active cursor by now.
    state = std::move(next);
    return true;
}

bool SetCursorFromFile(const std::string& hostPath, uint32_t nowMs) {
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t n;
    // Gathers at most 16 MiB; a longer file is parsed from its beginning only.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (16u << 20))
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    CursorAnimation animation;
    if (!ParseCursorFile(bytes.data(), bytes.size(), animation))
        return false;
    return SetCursorAnimation(std::move(animation), nowMs);
}

const CursorAnimation* CurrentCursor() {
    const CursorState& state = State();
    return state.animation.frames.empty() ? nullptr : &state.animation;
}

size_t CurrentCursorHandles() { return State().cursors.size(); }

void UpdateCursor(uint32_t nowMs) {
    CursorState& state = State();
    if (state.cursors.empty() || state.animation.sequence.size() < 2 || !VideoAvailable())
        return;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
    size_t step = CursorStepAt(state.animation, nowMs - state.start);
    size_t frame = state.animation.sequence[step];
    if (frame != state.shownFrame && frame < state.cursors.size()) {
        SDL_SetCursor(state.cursors[frame].get());
        state.shownFrame = frame;
    }
}

} // namespace platform
