// brcm_list_fuzz.cpp - the Broadcom backend over the adapter list buffer its library fills: any
// bytes in the module's 304-byte buffer (handles, types, texts without a terminator, names and
// descriptions that hold line-framing bytes), with a count that either fits the two entries the
// buffer holds or lies about them, the simulated bcmwlapiu.dll at Broadcom's fixed path copying
// them in as far as the buffer goes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "brcmlib/brcm_records.h"
#include "fuzz_support.h"
#include "netdetect/ELWAWLAN.h"
#include "sim_common/simulator_client.h"

namespace {

namespace zt = zorv::platform::testing;

netDetect::ELWAWLAN* g_facade = nullptr;
zorv::sim::SimulatorClient* g_sim = nullptr;

long PowerTest(unsigned int, unsigned int* powerEnabled) {
    *powerEnabled = 1;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorv::fuzz::QuietStandardOutput();
    zorv::fuzz::Require(zt::IsolateRegistry(), "the registry");   // no maker's library: Broadcom's
    // Every line of the walk traced (to the debugger output), names and descriptions too.
    zorv::fuzz::Require(zt::RegistrySetDword("Software\\Halvex\\Zorv\\Always Updated", "LoggingLevel", 6) &&
                            zt::RegistrySetDword("Software\\Halvex\\Zorv\\Always Updated", "LoggingEnabled", 4),
                        "the trace settings");
    const std::string library = zorv::fuzz::InstallBroadcomSimulator();
    // Taken away again at the end, so that the tests that need Broadcom's path empty find it so.
    std::atexit([] { zorv::platform::testing::DeleteFileAt(zorv::fuzz::kBroadcomLibraryPath); });
    g_sim = new zorv::sim::SimulatorClient("BrcmSim");
    zorv::fuzz::Require(g_sim->Open(library.c_str()), "loading the simulator");
    g_facade = netDetect::ELWAWLAN::GetInstance();
    zorv::fuzz::Require(g_facade->Initialize(&PowerTest) == 0, "Initialize");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The simulator's journal starts empty for every input, so that an input leaves the heap as
    // it found it (libFuzzer looks for leaks, slowly, after any input that does not).
    g_sim->Reset();
    FuzzedDataProvider input(data, size);
    std::vector<uint8_t> list = input.ConsumeBytes<uint8_t>(sizeof(netDetect::BrcmAdapterList) + 16);
    if (list.size() >= sizeof(netDetect::BrcmAdapterList) && input.ConsumeBool()) {
        // The count: what fits, just past the buffer, or anything.
        uint32_t count = 0;
        switch (input.ConsumeIntegralInRange(0, 2)) {
            case 0: count = input.ConsumeIntegralInRange<uint32_t>(0, netDetect::kBrcmListEntries); break;
            case 1: count = input.ConsumeIntegralInRange<uint32_t>(netDetect::kBrcmListEntries + 1, 64); break;
            default: count = input.ConsumeIntegral<uint32_t>(); break;
        }
        std::memcpy(list.data() + offsetof(netDetect::BrcmAdapterList, count), &count, 4);
        // A name or description that would forge a line of the log pipe if passed on unescaped.
        static const char kForger[] = "\r\r09:00:00:000,[t:0x1] : forged\n [L=1][M=ZORV]\r\r";
        const std::size_t entry = offsetof(netDetect::BrcmAdapterList, entries) +
                                  input.ConsumeIntegralInRange<std::size_t>(0, netDetect::kBrcmListEntries - 1) *
                                      sizeof(netDetect::BrcmAdapterEntry);
        const std::size_t field = entry + (input.ConsumeBool() ? offsetof(netDetect::BrcmAdapterEntry, name)
                                                               : offsetof(netDetect::BrcmAdapterEntry, description));
        std::memcpy(list.data() + field, kForger, sizeof kForger - 1);   // unterminated: the field's bound ends it
    }
    auto set = g_sim->Export<int (*)(const void*, unsigned)>("SetRawAdapterList");
    zorv::fuzz::Require(set != nullptr, "BrcmSimSetRawAdapterList");
    set(list.data(), static_cast<unsigned>(list.size()));
    g_sim->FireEvent(netDetect::kBrcmEventUnbind);   // discovery starts afresh
    g_facade->NetDetectSupported();
    if (input.ConsumeBool()) {
        g_facade->ConfigNetDetectFeature(input.ConsumeIntegral<unsigned>(), input.ConsumeIntegralInRange(0u, 1800u));
        g_facade->GetWakeReason();
        g_facade->ClearNetDetectConfig();
    }
    return 0;
}
