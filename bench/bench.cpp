// bench.cpp - the harness and main of zorv_bench: runs the five benchmarks in order.
//   zorv_bench [trace|call|init|alloc]...   (none: all five)
// Environment: ZORV_BENCH_RUNS (repeated runs, default 7), ZORV_BENCH_SCALE (batch sizes).
// Exit status 0 when every goal with a limit was met, 1 otherwise.
#include "bench.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/testing/test_helpers.h"

namespace zorv::bench {

namespace {
// Starts true and is cleared only by CheckAtMost, so a run whose chosen benchmarks set no limit
// still ends with status 0.
bool g_allMet = true;
}

std::vector<double> Ratios(unsigned runs, const std::function<void()>& baseline,
                           const std::function<void()>& subject) {
    std::vector<double> ratios;
    for (unsigned run = 0; run < runs; ++run) {
        double base = 0, measured = 0;
        // Even runs time the baseline first and odd runs the subject, so that a machine that
        // speeds up or slows down during a pair does not favour the same side every time.
        if (run % 2 == 0) {
            base = Seconds(baseline);
            measured = Seconds(subject);
        } else {
            measured = Seconds(subject);
            base = Seconds(baseline);
        }
        // A baseline too short for the clock to register yields 0 instead of a division by zero.
        ratios.push_back(base > 0 ? measured / base : 0);
    }
    return ratios;
}

// Takes its own copy because sorting reorders the values, while callers still hold theirs in run
// order. An even count averages the two middle values: {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Format(const char* format, ...) {
    // Longer results are cut to 511 characters, since vsnprintf never writes past the size it is
    // given and ends the text itself.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The list must not be empty, because both iterators are dereferenced for the spread; Runs never
// returns 0, so a list with one ratio per run meets this.
void PrintRatio(const std::string& name, const std::vector<double>& ratios, const std::string& goal) {
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  %-58s %6.2fx  [%5.2f .. %5.2f]  %s\n", name.c_str(), Median(ratios), *low, *high, goal.c_str());
    std::fflush(stdout);
}

void PrintFigure(const std::string& name, const std::string& value, const std::string& goal) {
    std::printf("  %-58s %s  %s\n", name.c_str(), value.c_str(), goal.c_str());
    std::fflush(stdout);
}

bool CheckAtMost(const std::string& name, const std::vector<double>& ratios, double limit) {
    const bool met = Median(ratios) <= limit;
    PrintRatio(name, ratios, Format("goal <= %.2f: %s", limit, met ? "met" : "NOT MET"));
    // One missed goal sticks: later goals that are met cannot turn the result back.
    g_allMet = g_allMet && met;
    return met;
}

bool AllGoalsMet() { return g_allMet; }

unsigned Runs() {
    const char* text = std::getenv("ZORV_BENCH_RUNS");
    const long runs = text != nullptr ? std::strtol(text, nullptr, 10) : 7;
    // Text without a leading number parses as 0, so "abc", "0" and "-3" all fall back to 7, while
    // "3x" gives 3.
    return runs > 0 ? static_cast<unsigned>(runs) : 7;
}

double Scale() {
    const char* text = std::getenv("ZORV_BENCH_SCALE");
    const double scale = text != nullptr ? std::strtod(text, nullptr) : 1.0;
    return scale > 0 ? scale : 1.0;
}

}  // namespace zorv::bench

int main(int argc, char** argv) {
    namespace zb = zorv::bench;
    // The settings and the library's install path are written into a private registry key of
    // this process, as the tests do, so that a run leaves the prefix's registry as it was.
    if (!zorv::platform::testing::IsolateRegistry()) {
        std::fprintf(stderr, "zorv_bench: cannot isolate the registry of the process\n");
        // Status 2 keeps a run that never started apart from one that missed a goal, which ends
        // with 1.
        return 2;
    }
    // The table's order is the order of execution; arguments only select from it, so "alloc trace"
    // still runs trace first.
    const struct {
        const char* name;
        void (*run)();
    } benchmarks[] = {{"trace", zb::TraceBenchmarks},
                      {"call", zb::CallBenchmarks},
                      {"init", zb::InitializeBenchmarks},
                      {"alloc", zb::AllocationBenchmarks}};
    std::printf("zorv_bench: median ratio [spread over %u runs] and goal\n", zb::Runs());
    for (const auto& benchmark : benchmarks) {
        bool chosen = argc < 2;
        // Naming a benchmark twice runs it once, and a name that matches no entry selects nothing.
        for (int i = 1; i < argc; ++i) chosen = chosen || std::strcmp(argv[i], benchmark.name) == 0;
        if (chosen) benchmark.run();
    }
    zorv::platform::testing::EndRegistryIsolation();
    std::printf("goals with a limit: %s\n", zb::AllGoalsMet() ? "all met" : "NOT ALL MET");
    return zb::AllGoalsMet() ? 0 : 1;
}
