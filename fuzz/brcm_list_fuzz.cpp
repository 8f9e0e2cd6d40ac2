// brcm_list_fuzz.cpp - the Broadcom backend over the adapter list buffer its library fills: any
// bytes in the module's 304-byte buffer (any count, handles, types, texts without a terminator),
// the simulated bcmwlapiu.dll at Broadcom's fixed path copying them in as far as the buffer goes.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "brcm/brcm_records.h"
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
