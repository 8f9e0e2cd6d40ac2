// scenario_json_fuzz.cpp - the simulators' scenario documents: any text through the scenario
// store, the maker's simulator's model and the fault rules; then, as a document the Broadcom
// simulator loads, every one of its entry points (with its delays taken out, so that no input
// sleeps).
#include <cstring>
#include <string>

#include "brcmlib/brcm_records.h"
#include "fuzz_support.h"
#include "sim_common/faults.h"
#include "sim_common/scenario.h"
#include "sim_common/simulator_client.h"
#include "tarsk_model.h"

namespace {

zorv::sim::SimulatorClient* g_brcm = nullptr;

// The document without any "delay_ms" of the global or per-adapter rules.
void DropDelays(zorv::sim::Json& document) {
    if (document.is_object()) {
        document.erase("delay_ms");
        for (auto& [key, value] : document.items()) DropDelays(value);
    } else if (document.is_array()) {
        for (auto& value : document) DropDelays(value);
    }
}

void CallBroadcomEntryPoints() {
    unsigned char buffer[320] = {};
    uint32_t version = 0, size = 304;
    using Fn0 = long (*)();
    if (auto fn = g_brcm->Entry("D3OPSGetAPIVersion")) reinterpret_cast<long (*)(uint32_t*)>(fn)(&version);
    if (auto fn = g_brcm->Entry("D3OPSInitialize")) reinterpret_cast<Fn0>(fn)();
    if (auto fn = g_brcm->Entry("D3OPSGetAdapterList"))
        reinterpret_cast<long (*)(netDetect::BrcmAdapterList*, uint32_t*)>(fn)(
            reinterpret_cast<netDetect::BrcmAdapterList*>(buffer), &size);
    for (uint32_t handle : {0x1001u, 0x1002u, 5u}) {
        if (auto fn = g_brcm->Entry("D3OPSGetAdapterFeaturesEx"))
            reinterpret_cast<long (*)(uint32_t, netDetect::BrcmAdapterFeatures*)>(fn)(
                handle, reinterpret_cast<netDetect::BrcmAdapterFeatures*>(buffer));
        if (auto fn = g_brcm->Entry("D3OPSWifiQueryWakeData"))
            reinterpret_cast<long (*)(uint32_t, netDetect::BrcmWakeData*)>(fn)(
                handle, reinterpret_cast<netDetect::BrcmWakeData*>(buffer));
    }
    if (auto fn = g_brcm->Entry("D3OPSUninitialize")) reinterpret_cast<Fn0>(fn)();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_brcm = new zorv::sim::SimulatorClient("BrcmSim");
    const std::string path = std::string(zorv::platform::testing::ExecutableDirectory()) + "bcmwlapiu.dll";
    zorv::fuzz::Require(g_brcm->Open(path.c_str()), "loading the Broadcom simulator");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static zorv::sim::ScenarioStore store("ZORV_FUZZ_NO_SCENARIO");
    store.LoadText(text);
    const zorv::sim::Json document = store.Snapshot();
    zorv::tarsksim::Model model = zorv::tarsksim::ParseModel(document);
    for (const zorv::tarsksim::AdapterModel& adapter : model.adapters) model.WakeOf(adapter);
    zorv::sim::FaultTable faults;
    faults.Load(document.is_object() && document.contains("faults") ? document["faults"] : zorv::sim::Json());
    faults.OnCall("D3OPSInitialize");

    zorv::sim::Json broadcom = document;
    DropDelays(broadcom);
    if (g_brcm->LoadScenarioText(broadcom.dump()) == 0) {
        try {
            CallBroadcomEntryPoints();
        } catch (...) {   // the scenario's "throw" makes entry points throw, as a library may
        }
    }
    g_brcm->Reset();
    return 0;
}
