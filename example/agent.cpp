// agent.cpp - the smallest whole agent: the life cycle of ZorvNetDetect.dll through the SDK's
// header and import library (API.md, in the SDK's share/doc/ZorvNetDetect/): GetInstance,
// Initialize with a power test, the wait for the deferred initialization, one question,
// Uninitialize, FreeInstance.
//
// It includes no C or C++ runtime header, so that it builds the same with MinGW-w64 and with
// clang for the Microsoft ABI (whose route has none); it declares the few functions it calls.
// Exit status 0 when the module answered as its contract says, else 1.
#include "netdetect/ELWAWLAN.h"

extern "C" int printf(const char* format, ...);
extern "C" void exit(int status);
extern "C" void Sleep(unsigned long milliseconds);

using netDetect::ELWAWLAN;

// The agent's power test: here the wake power is always on.
static long PowerTest(unsigned int testArg, unsigned int* powerEnabled) {
    *powerEnabled = 1;
    return 0;
}

static int Run() {
    printf("agent: built with the SDK of ZorvNetDetect %s\n", ZORV_NETDETECT_VERSION_STRING);
    ELWAWLAN* module = ELWAWLAN::GetInstance();
    if (module == nullptr) return 1;

    // Before Initialize the truth-value slots answer ND_E_NOT_INITIALIZED, which is nonzero:
    // compare with 1, never test the answer as a boolean.
    const int early = module->NetDetectSupported();
    printf("agent: NetDetectSupported before Initialize = 0x%08X\n", static_cast<unsigned>(early));

    const long result = module->Initialize(PowerTest);
    if (result == 0) {
        // The maker's library finishes the initialization on a thread of its own.
        for (int waited = 0; waited < 300 && module->NetDetectInitializationDone() != 1; ++waited) Sleep(100);
        printf("agent: Net Detect supported: %s\n", module->NetDetectSupported() == 1 ? "yes" : "no");
        module->Uninitialize();
    } else {
        printf("agent: Initialize = 0x%08X\n", static_cast<unsigned>(result));
    }
    ELWAWLAN::FreeInstance();
    return early == static_cast<int>(ND_E_NOT_INITIALIZED) ? 0 : 1;
}

#if defined(_MSC_VER)
// The Microsoft-ABI route has no C runtime start-up: the program's entry point is its own.
extern "C" void AgentMain() { exit(Run()); }
#else
int main() { return Run(); }
#endif
