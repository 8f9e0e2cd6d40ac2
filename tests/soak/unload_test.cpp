// Loading and freeing the shipped DLL and the simulators leaves nothing behind (in the host build
// the libraries are shared objects: there the free must unmap them, and what a load leaves on the
// heap shows at the leak check of the process's end, see LoadsGiveBackTheirHeap): each of them
// links the C++ runtime statically and gives back what that runtime allocated (its emergency
// exception pool) when it is unloaded. An agent that loads the module on demand, and the
// module loading the vendor library at every Initialize, must not grow by a load: also not
// when the DLL was used in between, from the agent's threads, which outlive it (the runtime's
// per-thread records, the trap's TLS slot, the log pipe writer's lock and pipe), and an agent
// may free it as soon as Uninitialize has returned (the call thread is gone by then).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "netdetect/ELWAWLAN.h"

#include "platform/platform.h"
#include "platform/testing/test_helpers.h"
#include "support/resources.h"
#include "support/tarsk_sim_install.h"
#include "wlanlib/call_thread.h"

namespace {

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;
using zorv::test::Resources;

constexpr int kWarmUpCycles = 3;    // the first loads bring in system DLLs for good
constexpr int kMeasuredCycles = 100;
// Wine's loader reuses its own blocks, so nothing at all should remain; a few bytes of slack
// keep the check about growth per cycle, which is 73 KB when the runtime is not given back.
constexpr uint64_t kHeapSlackBytes = 512;

std::string BinPath(const char* file) { return std::string(zt::ExecutableDirectory()) + file; }

void LoadAndFree(const std::string& path, int cycles) {
    for (int i = 0; i < cycles; ++i) {
        zp::Module module = zp::LoadLibrary(path.c_str());
        ASSERT_NE(module, nullptr) << path;
        zp::FreeLibrary(module);
    }
}

class LoadFreeCycle : public ::testing::TestWithParam<const char*> {};

TEST_P(LoadFreeCycle, LeavesNoHeapAndNoHandle) {
    const std::string path = BinPath(GetParam());
    LoadAndFree(path, kWarmUpCycles);
    const Resources before = Resources::Now();
    LoadAndFree(path, kMeasuredCycles);
    const Resources after = Resources::Now();
    EXPECT_FALSE(zt::IsModuleLoaded(path.c_str())) << "the last free left the library mapped";
    if (zt::LoadsGiveBackTheirHeap()) {
        EXPECT_LE(after.heapBytes, before.heapBytes + kHeapSlackBytes) << before << " -> " << after;
    }
    EXPECT_LE(after.handles, before.handles) << before << " -> " << after;
    EXPECT_LE(after.threads, before.threads) << before << " -> " << after;
}

INSTANTIATE_TEST_SUITE_P(ShippedAndSimulated, LoadFreeCycle,
                         ::testing::Values("ZorvNetDetect.dll", "TarskApi.dll", "bcmwlapiu.dll"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// The agent's whole sequence through the shipped DLL, loaded and freed each time, against the
// simulated maker's library, which nobody else holds: so the module loads and frees it too.
class OnDemandAgent {
public:
    explicit OnDemandAgent(const std::string& path) : module_(zp::LoadLibrary(path.c_str())) {
        if (module_ == nullptr) return;
        getInstance_ = reinterpret_cast<GetInstanceFn>(
            zp::GetProcAddress(module_, "_ZN9netDetect8ELWAWLAN11GetInstanceEv"));
        freeInstance_ = reinterpret_cast<FreeInstanceFn>(
            zp::GetProcAddress(module_, "_ZN9netDetect8ELWAWLAN12FreeInstanceEv"));
        initialize_ = reinterpret_cast<InitializeFn>(
            zp::GetProcAddress(module_, "_ZN9netDetect8ELWAWLAN10InitializeEPFljPjE"));
    }
    ~OnDemandAgent() {
        if (module_ != nullptr) zp::FreeLibrary(module_);   // at once after Uninitialize
    }
    OnDemandAgent(const OnDemandAgent&) = delete;
    OnDemandAgent& operator=(const OnDemandAgent&) = delete;
    bool Ok() const { return getInstance_ && freeInstance_ && initialize_; }

    // GetInstance, Initialize, the end of the deferred initialization, Uninitialize,
    // FreeInstance; the Initialize result.
    long Cycle() {
        netDetect::ELWAWLAN* facade = getInstance_();
        if (facade == nullptr) return -1;
        const long result = initialize_(facade, nullptr);
        if (result == 0) {
            zorv::test::WaitFor([&] { return facade->NetDetectInitializationDone() != 0; });
            facade->Uninitialize();
        }
        freeInstance_();
        return result;
    }

private:
    using GetInstanceFn = netDetect::ELWAWLAN* (*)();
    using FreeInstanceFn = void (*)();
    // A non-static member under the GCC ABI: the object comes as the first argument.
    using InitializeFn = long (*)(netDetect::ELWAWLAN*, netDetect::PowerTestCallback);
    zp::Module module_;
    GetInstanceFn getInstance_ = nullptr;
    FreeInstanceFn freeInstance_ = nullptr;
    InitializeFn initialize_ = nullptr;
};

// Uninitialize returns only once the call thread is gone, not merely past its exit event: the
// thread still runs module code until it returns, and an agent may free the DLL at once.
TEST(OnDemandAgentCycle, UninitializeReturnsWithTheCallThreadGone) {
    zorv::test::TarskSimInstall install;
    ASSERT_TRUE(install.Ok()) << install.Error();
    netDetect::ELWAWLAN* facade = netDetect::ELWAWLAN::GetInstance();
    ASSERT_NE(facade, nullptr);
    const uint32_t threads = zt::ProcessThreadCount();
    netDetect::testing::CallHooks().exitSignalDelayMs = 300;
    ASSERT_EQ(facade->Initialize(nullptr), 0);
    ASSERT_TRUE(zorv::test::WaitFor([&] { return install.Sim().CallCount("RegisterHalvexCallback") > 0; }));
    EXPECT_EQ(facade->Uninitialize(), 0);
    EXPECT_LE(zt::ProcessThreadCount(), threads) << "the call thread is still running";
    netDetect::testing::CallHooks().Reset();
    netDetect::ELWAWLAN::FreeInstance();
}

// With and without the product's log collector serving the pipe (each load joins it afresh).
class OnDemandAgentCycle : public ::testing::TestWithParam<bool> {};

TEST_P(OnDemandAgentCycle, ModuleAndLibraryLoadedAndFreedEachTimeLeaveNothing) {
    std::unique_ptr<zt::PipeServer> collector;
    if (GetParam()) {
        collector = std::make_unique<zt::PipeServer>("\\\\.\\pipe\\DWLP_ZORV_IP1");
        ASSERT_TRUE(collector->Listening());
    }
    zorv::test::TarskSimInstall install;
    ASSERT_TRUE(install.Ok()) << install.Error();
    install.Sim().Close();   // only the module holds the library from now on
    const std::string dll = BinPath("ZorvNetDetect.dll");
    auto cycles = [&](int count) {
        for (int i = 0; i < count; ++i) {
            OnDemandAgent agent(dll);
            ASSERT_TRUE(agent.Ok());
            ASSERT_EQ(agent.Cycle(), 0) << "cycle " << i;
        }
    };
    cycles(kWarmUpCycles);
    const Resources before = Resources::Settled(Resources::Now().threads);
    cycles(kMeasuredCycles / 2);
    if (collector) {
        EXPECT_TRUE(collector->WaitForMessages("Net Detect", 1, 1000)) << "the module never joined the pipe";
    }
    const Resources after = Resources::Settled(before.threads);
    // The collector keeps every line it received, on this process's heap: with it, the pipe's
    // handle is what is at stake. The system may create an object of its own once while the
    // module asks who serves the pipe (seen under parallel load); a leak per load gives 50.
    if (!collector && zt::LoadsGiveBackTheirHeap()) {
        EXPECT_LE(after.heapBytes, before.heapBytes + kHeapSlackBytes) << before << " -> " << after;
    }
    EXPECT_FALSE(zt::IsModuleLoaded(dll.c_str())) << "the last free left the module mapped";
    EXPECT_LE(after.handles, before.handles + (collector ? 2u : 0u)) << before << " -> " << after;
    EXPECT_LE(after.threads, before.threads) << before << " -> " << after;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCollector, OnDemandAgentCycle, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CollectorServing" : "NoCollector"; });

}  // namespace
