// settings_registry_fuzz.cpp - RegInit and the whitelist reader over registry values of every
// type and size, in the primary and the OEM key: any value of the settings table, the whitelist
// and a few names of no meaning, each of any REG_* type with any bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings_reader.h"
#include "config/settings_table.h"
#include "fuzz_support.h"

namespace {

namespace zt = zorv::platform::testing;
namespace settings = netDetect::settings;

const uint32_t kTypes[] = {0, 1, 2, 3, 4, 5, 7, 11};   // none, sz, expand_sz, binary, dword, dword_be, multi_sz, qword

std::vector<const char*> ValueNames() {
    std::vector<const char*> names;
    for (const settings::Setting& row : settings::Settings()) names.push_back(row.name);
    names.push_back("WhiteList");
    names.push_back("");
    names.push_back("NoSuchValue");
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorv::fuzz::QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<const char*> names = ValueNames();
    FuzzedDataProvider input(data, size);
    zt::IsolateRegistry();   // an empty registry for every input
    while (input.remaining_bytes() > 0) {
        const char* key = input.ConsumeBool() ? settings::kPrimaryKeyPath : settings::kOemKeyPath;
        const char* name = names[input.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
        const uint32_t type = input.ConsumeBool() ? input.PickValueInArray(kTypes) : input.ConsumeIntegral<uint32_t>();
        const std::string bytes = input.ConsumeRandomLengthString(600);
        zt::RegistrySetValue(key, name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    netDetect::RegInit();
    const int apps = netDetect::GetWhiteListApps();
    if (apps < 0 || apps > static_cast<int>(netDetect::kWhiteListSlots)) __builtin_trap();
    for (int i = 0; i < apps; ++i) {
        const char* app = netDetect::ProductSettings.WhiteList[i];
        if (std::memchr(app, '\0', sizeof netDetect::ProductSettings.WhiteList[i]) == nullptr) __builtin_trap();
    }
    return 0;
}
