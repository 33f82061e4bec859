// The main window's mouse cursor: an animated cursor file played frame by frame at its own
// rates. Without a video system (headless tests) setting and updating do nothing.
#pragma once

#include "platform/CursorFile.h"

#include <cstdint>
#include <string>

namespace platform {

// Loads the cursor file at hostPath and makes it the window's cursor; false (and the current
// cursor kept) when the file does not load.
bool SetCursorFromFile(const std::string& hostPath, uint32_t nowMs);
// Makes an already parsed animation the window's cursor.
bool SetCursorAnimation(CursorAnimation animation, uint32_t nowMs);
// The cursor set last (null before any); without a video system it is kept but not shown.
const CursorAnimation* CurrentCursor();
// The system cursors made for it, one a frame (none without a video system).
size_t CurrentCursorHandles();
// Shows the step due at nowMs; call once a frame.
void UpdateCursor(uint32_t nowMs);
// The step shown at elapsedMs into an animation (steps loop).
size_t CursorStepAt(const CursorAnimation& animation, uint32_t elapsedMs);

} // namespace platform
