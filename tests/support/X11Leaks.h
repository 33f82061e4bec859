// The X11 client libraries (and the D-Bus connection SDL opens beside them) keep a few blocks
// for the life of the process, and SDL unloads them on the way out, so the leak checker reports
// what it can no longer attribute. Tests that open a real display hold VX_X11_LEAKS_IGNORED
// for the length of their SDL calls; our own code is checked for leaks by the headless tests.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VX_X11_LEAKS_IGNORED __lsan::ScopedDisabler x11LeaksIgnored
#else
#define VX_X11_LEAKS_IGNORED
#endif
