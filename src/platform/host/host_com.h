// host_com.h - the host build's stand-ins for what the module shares with other code through
// Windows system libraries: the COM runtime's apartment bookkeeping and a foreign C++ runtime.
//
// On Windows the module's call thread enters the multithreaded apartment through ole32.dll, and
// the simulated library asks the same system library which apartment its caller is in. The host
// build has no COM: this small shared library (libzorv_host_com.so) plays that one part, so that
// the module (through platform_posix.cpp) and a simulator (through sim/common) see one per-thread
// state. Apartment values: 0 none, 1 multithreaded, 2 single-threaded.
//
// A library built with Microsoft's compiler throws through Microsoft's runtime, which the
// module's own catch clauses do not see. Here the "foreign" exceptions are objects of the two
// types below, thrown by this library: CallCatchingForeignText stops a ZorvHostForeignText, and
// ZorvHostForeignInt passes every guard that a Microsoft-thrown int passes.
#ifndef ZORV_PLATFORM_HOST_HOST_COM_H
#define ZORV_PLATFORM_HOST_HOST_COM_H

extern "C" {
// CoInitializeEx: 0 (S_OK) on the first entry of a thread, 1 (S_FALSE) when it is already in the
// same apartment, 0x80010106 (RPC_E_CHANGED_MODE) for the other one.
__attribute__((visibility("default"))) long ZorvHostComInitialize(int multithreaded);
// CoUninitialize: leaves the apartment after as many calls as entries.
__attribute__((visibility("default"))) void ZorvHostComUninitialize();
__attribute__((visibility("default"))) int ZorvHostComApartment();

[[noreturn]] __attribute__((visibility("default"))) void ZorvHostThrowForeignText(const char* text);
[[noreturn]] __attribute__((visibility("default"))) void ZorvHostThrowForeignInt(int value);
}

struct __attribute__((visibility("default"))) ZorvHostForeignText {
    const char* text;
};
struct __attribute__((visibility("default"))) ZorvHostForeignInt {
    int value;
};

#endif
