// init_bench.cpp - benchmark 4: Initialize until NetDetectInitializationDone against the
// simulated maker's library with its defaults (one healthy adapter, every call answered at
// once) and the default settings (no product values in the registry), beside creating and
// joining one thread; Uninitialize and the whole cycle beside the same baseline.
#include <cstdio>

#include "bench.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "platform/testing/fault_points.h"
#include "support/tarsk_sim_install.h"

namespace zorv::bench {

namespace {

namespace zp = zorv::platform;

unsigned long ReturnAtOnce(void*) { return 0; }

void CreateAndJoinThreads(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        zp::UniqueHandle thread(zp::CreateThread(&ReturnAtOnce, nullptr));
        zp::WaitOne(thread.Get(), zp::kInfinite);
    }
}

}  // namespace

void InitializeBenchmarks() {
    const unsigned runs = Runs();
    const unsigned cycles = static_cast<unsigned>(100 * Scale()) > 0 ? static_cast<unsigned>(100 * Scale()) : 1;
    std::printf("4. Initialize to NetDetectInitializationDone, Uninitialize, the cycle, against creating "
                "and joining a thread (%u cycles)\n", cycles);

    zorv::test::TarskSimInstall library;
    if (!library.Ok()) {
        PrintFigure("Initialize", "skipped", "(" + library.Error() + ")");
        return;
    }
    netDetect::ELWAWLAN* facade = netDetect::ELWAWLAN::GetInstance();
    std::vector<double> toDone, uninitialize, cycle;
    unsigned long failures = 0;
    {
        // One cycle first, with the registry's value reads counted (the fault point of every read).
        const unsigned reads = zp::testing::FaultPointHits(zp::Fault::RegistryRead);
        if (facade->Initialize(nullptr) != 0) ++failures;
        while (facade->NetDetectInitializationDone() == 0) zp::Sleep(0);
        if (facade->Uninitialize() != 0) ++failures;
        PrintFigure("  registry value reads of one Initialize",
                    Format("%u", zp::testing::FaultPointHits(zp::Fault::RegistryRead) - reads),
                    "goal: only the values that exist");
    }
    for (unsigned run = 0; run < runs; ++run) {
        const double baseline = Seconds([&] { CreateAndJoinThreads(cycles); });
        double initSeconds = 0, uninitSeconds = 0;
        for (unsigned i = 0; i < cycles; ++i) {
            initSeconds += Seconds([&] {
                if (facade->Initialize(nullptr) != 0) ++failures;
                while (facade->NetDetectInitializationDone() == 0) zp::Sleep(0);
            });
            uninitSeconds += Seconds([&] {
                if (facade->Uninitialize() != 0) ++failures;
            });
        }
        toDone.push_back(initSeconds / baseline);
        uninitialize.push_back(uninitSeconds / baseline);
        cycle.push_back((initSeconds + uninitSeconds) / baseline);
    }
    netDetect::ELWAWLAN::FreeInstance();
    CheckAtMost("Initialize to done, default settings", toDone, 4.0);
    PrintRatio("Uninitialize", uninitialize, "goal: stays where it is");
    PrintRatio("Initialize, done, Uninitialize", cycle, "goal: stays where it is");
    PrintFigure("  failed Initialize or Uninitialize", Format("%lu", failures), "goal: 0");
}

}  // namespace zorv::bench
