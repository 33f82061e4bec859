// Runs the registered benchmarks, then prints the ratio lines.
#include "bench/common/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

namespace vxbench {
namespace {

// Joins comparisons registered before main with times captured while the benchmarks run. Static
// initialisers in the bench files fill the ratio list through RegisterRatio, and benchmarks may
// add figures through ReportFigure as they run. CapturingReporter stores times under the full
// benchmark name, and main looks both names of each ratio up there once all runs are over.
struct Ratio {
    std::string name, ours, reference;
};

// A static inside the function exists from the first call on, so registration works whatever order
// the bench files are initialised in.
std::vector<Ratio>& Ratios() {
    static std::vector<Ratio> ratios;
    return ratios;
}

std::vector<std::pair<std::string, double>>& Extras() {
    static std::vector<std::pair<std::string, double>> extras;
    return extras;
}

// Keeps the console output and remembers the time per iteration of each benchmark.
class CapturingReporter : public benchmark::ConsoleReporter {
public:
    // No colours: the ratio lines are read by scripts and must start their line.
    CapturingReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates and failed runs are left out, and a repeated benchmark keeps its last
            // time. The time is in the run's own unit, so both sides of a ratio must use the same
            // one.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

// The result is there only so that VX_BENCH_RATIO can initialise a static with it, which makes the
// call happen before main.
bool RegisterRatio(const std::string& name, const std::string& ours, const std::string& reference) {
    Ratios().push_back({name, ours, reference});
    return true;
}

void ReportFigure(const std::string& name, double value) { Extras().emplace_back(name, value); }

} // namespace vxbench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever remains is a mistake and nothing is
    // run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vxbench::CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int missing = 0;
    for (const auto& r : vxbench::Ratios()) {
        auto ours = reporter.times.find(r.ours);
        auto ref = reporter.times.find(r.reference);
        // Happens when a filter leaves one side out, a run fails or a name does not match; the
        // check for zero also protects the division below.
        if (ours == reporter.times.end() || ref == reporter.times.end() || ours->second <= 0) {
            std::printf("ratio %s missing (benchmark %s or %s did not run)\n", r.name.c_str(), r.ours.c_str(),
                        r.reference.c_str());
            ++missing;
            continue;
        }
        // With 200 ns for the reference and 100 ns for ours this prints 2.000.
        std::printf("ratio %s %.3f\n", r.name.c_str(), ref->second / ours->second);
    }
    for (const auto& [name, value] : vxbench::Extras())
        std::printf("figure %s %.3f\n", name.c_str(), value);
    return 0;
}
