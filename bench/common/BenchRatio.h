// Ratio reporting for benchmarks: each comparison names our benchmark and a reference
// benchmark run in the same process; after the run, one line "ratio <name> <value>" is
// printed with value = reference time / our time (above 1 means we are faster).
#pragma once

#include <string>

namespace vxbench {

// Registers a comparison; call at static-initialisation time (see VX_BENCH_RATIO).
bool RegisterRatio(const std::string& name, const std::string& ours, const std::string& reference);

// Records a measured figure that is no comparison (a time, a share of a core), printed as
// "figure <name> <value>"; the name ends with its unit.
void ReportFigure(const std::string& name, double value);

} // namespace vxbench

#define VX_BENCH_CONCAT2(a, b) a##b
#define VX_BENCH_CONCAT(a, b) VX_BENCH_CONCAT2(a, b)
// VX_BENCH_RATIO("gfx.copy.vs_memcpy", "BM_Copy", "BM_Memcpy"): names as Google Benchmark
// reports them (including arguments such as "BM_Copy/64").
#define VX_BENCH_RATIO(name, ours, reference)                                                           \
    static const bool VX_BENCH_CONCAT(vx_bench_ratio_, __LINE__) = ::vxbench::RegisterRatio(name, ours, reference)
