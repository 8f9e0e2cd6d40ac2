// ms_throwers.cpp - the agent's callbacks that throw, compiled by clang for the Microsoft ABI
// with C++ exceptions, so that they throw through Microsoft's runtime (_CxxThrowException,
// exception 0xE06D7363) as an agent built with Microsoft's compiler does. The rest of the agent
// is built without exceptions and catches nothing: what the module does not stop ends it.

// The type descriptors of thrown types point at type_info's virtual table, which the runtime
// never reads to match a catch; the link maps that name to this stand-in.
extern "C" const void* const zorv_type_info_vftable[1] = {nullptr};

extern "C" int g_throwerFramesUnwound = 0;

namespace {

// A frame between the module's call and the throw: unwinding it runs its destructor.
struct UnwoundFrame {
    ~UnwoundFrame() { ++g_throwerFramesUnwound; }
};

[[noreturn]] __declspec(noinline) void Fail(const char* text) { throw text; }

char g_mutableText[] = "agent power test broke (char*)";

}  // namespace

// Power tests (PowerTestCallback) and a bind-event callback (BindEventCallback).
extern "C" long ThrowingPowerTest(unsigned int, unsigned int*) {
    UnwoundFrame frame;
    Fail("agent power test broke");
}
extern "C" long ThrowingMutablePowerTest(unsigned int, unsigned int*) { throw static_cast<char*>(g_mutableText); }
extern "C" long ThrowingIntPowerTest(unsigned int, unsigned int*) { throw 42; }
extern "C" void ThrowingBindEvent(bool) { throw "agent bind event broke"; }
