// What the processor offers beyond the x86-64 baseline (SSE2), asked once: the vector kernels
// of the drawing and of presenting pick their instances from it.
#pragma once

namespace platform {

bool CpuHasAvx2();

} // namespace platform
