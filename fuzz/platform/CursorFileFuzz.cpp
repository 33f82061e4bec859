// Animated and static cursor files from the resource folder.
#include "platform/CursorFile.h"

#include <cstddef>
#include <cstdint>

// Parses the input as a cursor file and, when that succeeds, traps unless each frame holds width
// times height pixels and each sequence entry indexes an existing frame.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::CursorAnimation animation;
    if (platform::ParseCursorFile(data, size, animation)) {
        for (const auto& frame : animation.frames)
            if (frame.argb.size() != size_t(frame.width) * size_t(frame.height))
                __builtin_trap();
        for (uint32_t f : animation.sequence)
            if (f >= animation.frames.size())
                __builtin_trap();
    }
    return 0;
}
