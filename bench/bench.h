// bench.h - the benchmarks' shared harness: each figure is the ratio of a subject's time to a
// baseline's, both measured in this process, over repeated runs; printed with its spread and
// its goal. Absolute times are never compared: the machine is shared.
#ifndef ZORV_BENCH_BENCH_H
#define ZORV_BENCH_BENCH_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorv::bench {

using Clock = std::chrono::steady_clock;

// Seconds that `work` takes.
inline double Seconds(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs (baseline, subject) `runs` times, alternating which goes first, and returns the
// subject/baseline ratio of each run. Each callable performs its whole batch.
std::vector<double> Ratios(unsigned runs, const std::function<void()>& baseline,
                           const std::function<void()>& subject);

// One line: name, median ratio, [min..max] spread, and the goal ("goal <= 1.30", or a text).
void PrintRatio(const std::string& name, const std::vector<double>& ratios, const std::string& goal);
// One line for a figure that is not a ratio (a count, a share).
void PrintFigure(const std::string& name, const std::string& value, const std::string& goal);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
double Median(std::vector<double> values);
// True when the median ratio meets a goal of "at most `limit`"; remembered for the exit status.
bool CheckAtMost(const std::string& name, const std::vector<double>& ratios, double limit);
bool AllGoalsMet();

// Number of repeated runs (ZORV_BENCH_RUNS, default 7) and a scale for batch sizes
// (ZORV_BENCH_SCALE, default 1), so that a slow machine can shorten a run.
unsigned Runs();
double Scale();

// The benchmarks, in the order they print.
void TraceBenchmarks();        // 1 and 2
void CallBenchmarks();         // 3
void InitializeBenchmarks();   // 4
void AllocationBenchmarks();   // 5

// Allocation counters of the counting allocator (allocation_bench.cpp): global operator new
// of the whole process, and the module's own allocator (platform::Allocate).
uint64_t NewCalls();
unsigned ModuleAllocations();

}  // namespace zorv::bench

#endif
