// call_bench.cpp - benchmark 3: a typed call's round trip through the call thread, against a
// library entry point that returns at once (instant_tarsk.cpp), beside the bare two-thread
// ping-pong over two auto-reset events made of the same platform calls; from 1, 4 and 16
// calling threads, with each thread's share of the calls and the worst latency of one call.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "platform/platform.h"
#include "platform/testing/test_helpers.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"

namespace zorv::bench {

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

// The floor: a partner thread answers each ping with a pong. Four system requests per round
// trip: the ping's signal and the partner's wait, the pong's signal and the caller's wait.
class PingPong {
public:
    PingPong() : ping_(zp::CreateAutoResetEvent()), pong_(zp::CreateAutoResetEvent()) {
        partner_ = std::thread([this] {
            for (;;) {
                zp::WaitOne(ping_.Get(), zp::kInfinite);
                if (stop_.load()) return;
                zp::SetEvent(pong_.Get());
            }
        });
    }
    ~PingPong() {
        stop_.store(true);
        zp::SetEvent(ping_.Get());
        partner_.join();
    }
    void RoundTrips(unsigned long count) {
        for (unsigned long i = 0; i < count; ++i) {
            zp::SetEvent(ping_.Get());
            zp::WaitOne(pong_.Get(), zp::kInfinite);
        }
    }

private:
    zp::UniqueHandle ping_, pong_;
    std::atomic<bool> stop_{false};
    std::thread partner_;
};

struct Shares {
    double fairness = 0;          // the smallest thread's calls over the mean
    double worstSeconds = 0;      // the longest single call
    unsigned long failures = 0;   // calls that did not answer 0
};

// `total` typed calls shared out among `threads` callers that draw them from one counter.
Shares TypedCalls(unsigned threads, unsigned long total) {
    std::atomic<unsigned long> next{0};
    std::vector<unsigned long> calls(threads, 0);
    std::vector<double> worst(threads, 0);
    std::atomic<unsigned long> failures{0};
    auto caller = [&](unsigned index) {
        while (next.fetch_add(1) < total) {
            uint32_t state = 0;
            const Clock::time_point start = Clock::now();
            const long result = netDetect::BrisenIntf::GetRadioState(0, &state);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (result != 0 || state != 1) failures.fetch_add(1);
            worst[index] = std::max(worst[index], seconds);
            ++calls[index];
        }
    };
    if (threads == 1) {
        caller(0);
    } else {
        std::vector<std::thread> callers;
        for (unsigned i = 0; i < threads; ++i) callers.emplace_back(caller, i);
        for (std::thread& t : callers) t.join();
    }
    Shares shares;
    const double mean = static_cast<double>(total) / threads;
    shares.fairness = *std::min_element(calls.begin(), calls.end()) / mean;
    shares.worstSeconds = *std::max_element(worst.begin(), worst.end());
    shares.failures = failures.load();
    return shares;
}

}  // namespace

void CallBenchmarks() {
    const unsigned runs = Runs();
    const unsigned long total = static_cast<unsigned long>(20000 * Scale());
    std::printf("3. typed call (GetRadioState, an entry point that returns at once) against the bare "
                "ping-pong (%lu calls)\n", total);

    // The library that answers at once, where the loader looks for the maker's library.
    const std::string installDir = std::string(zt::ExecutableDirectory()) + "bench-tarsk\\";
    if (!zt::RegistrySetString("SOFTWARE\\Halvex\\Wireless", "InstallDir", installDir.c_str()) ||
        netDetect::StartTarskThread() != 0) {
        PrintFigure("typed call", "skipped", "(the call thread could not load " + installDir + "bin\\TarskApi.dll)");
        return;
    }
    {
        PingPong floor;
        for (unsigned threads : {1u, 4u, 16u}) {
            std::vector<Shares> shares;
            auto typed = [&] { shares.push_back(TypedCalls(threads, total)); };
            auto pingPong = [&] { floor.RoundTrips(total); };
            const std::vector<double> ratios = Ratios(runs, pingPong, typed);
            const std::string name = Format("typed call, %2u calling thread%s", threads, threads == 1 ? "" : "s");
            if (threads == 1) {
                CheckAtMost(name, ratios, 1.3);
            } else {
                PrintRatio(name, ratios, "goal: one call at a time, at the floor's pace");
            }
            double fairness = 1, worst = 0;
            unsigned long failures = 0;
            for (const Shares& s : shares) {
                fairness = std::min(fairness, s.fairness);
                worst = std::max(worst, s.worstSeconds);
                failures += s.failures;
            }
            PrintFigure(Format("  smallest share / mean, worst call, failed calls (%u)", threads),
                        Format("%.2f, %.1f ms, %lu", fairness, worst * 1000, failures),
                        threads == 1 ? "goal: 0 failed" : "goal: fair shares (near 1), 0 failed");
        }
    }
    zp::CriticalSection threadLock;
    netDetect::StopTarskThread(threadLock);
}

}  // namespace zorv::bench
