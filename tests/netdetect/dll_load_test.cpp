// Loading the shipped DLL runs nothing of the module's own: no thread, no registry key, no
// facade until GetInstance.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/testing/test_helpers.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

TEST(ShippedDll, LoadingCreatesNothing) {
    const uint32_t threadsBefore = zt::ProcessThreadCount();
    const std::string path = std::string(zt::ExecutableDirectory()) + "ZorvNetDetect.dll";
    zp::Module module = zp::LoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr) << path;

    EXPECT_EQ(zt::ProcessThreadCount(), threadsBefore);
    zp::RegistryKey key;
    EXPECT_NE(zp::RegistryOpenKey("Software\\Halvex\\Zorv\\Always Updated", &key), 0)
        << "the settings key exists before any call";
    // The singleton's pointer is exported as data; it is null until GetInstance.
    auto** instance = static_cast<void**>(zp::GetProcAddress(module, "_ZN9netDetect8ELWAWLAN15m_ClassInstanceE"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(*instance, nullptr);
    zp::FreeLibrary(module);
}
