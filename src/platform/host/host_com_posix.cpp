// host_com_posix.cpp - the host build's apartment bookkeeping and foreign throws (host_com.h).
#include "platform/host/host_com.h"

namespace {
// Both are per thread, so one thread's entries never show in another's; t_apartment is 0 exactly
// while t_entries is 0.
thread_local int t_apartment = 0;
thread_local unsigned t_entries = 0;
}  // namespace

extern "C" long ZorvHostComInitialize(int multithreaded) {
    const int wanted = multithreaded ? 1 : 2;
    // A refused entry isn't counted, so it needs no matching uninitialize, while results 0 and 1
    // each do.
    if (t_entries > 0 && t_apartment != wanted) return static_cast<long>(static_cast<int>(0x80010106u));
    const bool first = t_entries == 0;
    t_apartment = wanted;
    ++t_entries;
    return first ? 0 : 1;
}

extern "C" void ZorvHostComUninitialize() {
    // A surplus call is ignored; decrementing the unsigned count would wrap it.
    if (t_entries == 0) return;
    if (--t_entries == 0) t_apartment = 0;
}

extern "C" int ZorvHostComApartment() { return t_apartment; }

extern "C" void ZorvHostThrowForeignText(const char* text) { throw ZorvHostForeignText{text}; }
extern "C" void ZorvHostThrowForeignInt(int value) { throw ZorvHostForeignInt{value}; }
