// tiny_agent.cpp - the smallest agent: the SDK's header, its import library, the DLL's
// instance and one operation through the virtual table. It uses no C or C++ runtime header,
// so that it builds the same with MinGW-w64 and with clang for the Microsoft ABI (which has no
// runtime headers here). Exit status 0 when the facade gave its answer without a backend.
#include "netdetect/ELWAWLAN.h"

extern "C" int printf(const char* format, ...);
extern "C" void exit(int status);

static int Run() {
    netDetect::ELWAWLAN* instance = netDetect::ELWAWLAN::GetInstance();
    if (instance == nullptr) {
        printf("tiny_agent: no instance\n");
        return 1;
    }
    // Before Initialize the facade holds no backend: NetDetectSupported answers 0x80040302.
    const int supported = instance->NetDetectSupported();
    const bool again = netDetect::ELWAWLAN::GetInstance() == instance;
    netDetect::ELWAWLAN::FreeInstance();
    netDetect::ELWAWLAN::FreeInstance();
    printf("tiny_agent: NetDetectSupported before Initialize = 0x%08X, one instance: %s\n",
           static_cast<unsigned>(supported), again ? "yes" : "no");
    return supported == static_cast<int>(ND_E_NOT_INITIALIZED) && again ? 0 : 1;
}

#if defined(_MSC_VER)
// Linked without the C runtime's start-up (no Microsoft runtime here): its own entry point.
extern "C" void AgentMain() { exit(Run()); }
#else
int main() { return Run(); }
#endif
