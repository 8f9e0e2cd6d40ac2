// Loading and freeing the shipped DLL and the simulators leaves nothing behind: each of them
// links the C++ runtime statically and gives back what that runtime allocated (its emergency
// exception pool) when it is unloaded. An agent that loads the module on demand, and the
// module loading the vendor library at every Initialize, must not grow by a load.
#include <gtest/gtest.h>

#include <string>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "support/resources.h"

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
    EXPECT_LE(after.heapBytes, before.heapBytes + kHeapSlackBytes) << before << " -> " << after;
    EXPECT_LE(after.handles, before.handles) << before << " -> " << after;
    EXPECT_LE(after.threads, before.threads) << before << " -> " << after;
}

INSTANTIATE_TEST_SUITE_P(ShippedAndSimulated, LoadFreeCycle,
                         ::testing::Values("ZorvNetDetect.dll", "TarskApi.dll", "bcmwlapiu.dll"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
