// tarsk_records_fuzz.cpp - the maker's backend over the records its library hands back: the
// adapter list (any identifiers and types; a Count that either fits the entries the library
// allocated or lies about them beyond what a list can hold), the wake data (any code and sizes;
// a PacketLength that either fits its allocation or lies beyond the longest packet believed)
// and the TCP/IP record (any bytes, texts without a terminator). The simulated TarskApi.dll,
// loaded by the module's own loader and called on its call thread, allocates exactly the bytes
// given, so that a read past them is a read past the allocation. A lie within the bounds (a
// Count of 20 over one entry) cannot be told from the truth, since the records carry no size
// of their own: the module believes it, and this target does not tell it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brisen/library_access.h"
#include "fuzz_support.h"
#include "netdetect/ELWAWLAN.h"
#include "sim_common/simulator_client.h"
#include "wlanlib/tarsk_library.h"
#include "wlanlib/tarsk_records.h"

namespace {

namespace zt = zorv::platform::testing;

// Two adapters that support everything; the lists name them, or adapters the library does not know.
constexpr const char* kScenario = R"({"adapters": [{"id": 1}, {"id": 2}]})";

netDetect::ELWAWLAN* g_facade = nullptr;
zorv::sim::SimulatorClient* g_sim = nullptr;

long PowerTest(unsigned int, unsigned int* powerEnabled) {
    *powerEnabled = 1;
    return 0;
}

void Put32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

uint32_t AdapterId(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: return 1;
        case 1: return 2;
        default: return input.ConsumeIntegral<uint32_t>();
    }
}

std::vector<uint8_t> AdapterList(FuzzedDataProvider& input) {
    const uint32_t entries = input.ConsumeIntegralInRange<uint32_t>(0, 4);
    const std::size_t extra = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    std::vector<uint8_t> bytes(offsetof(netDetect::WifiAdapterList, Entries) +
                                   entries * sizeof(netDetect::WifiAdapterEntry) + extra,
                               0);
    // Count: the entries that fit, or a lie beyond what a list can hold (near the bound or anywhere above).
    uint32_t count = input.ConsumeIntegralInRange<uint32_t>(0, entries);
    if (input.ConsumeBool()) {
        count = input.ConsumeBool() ? input.ConsumeIntegralInRange<uint32_t>(netDetect::kMaxAdapterListEntries + 1, 64)
                                    : input.ConsumeIntegralInRange<uint32_t>(netDetect::kMaxAdapterListEntries + 1,
                                                                             0xFFFFFFFFu);
    }
    Put32(bytes, 0, count);
    for (uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = offsetof(netDetect::WifiAdapterList, Entries) + i * sizeof(netDetect::WifiAdapterEntry);
        Put32(bytes, entry + offsetof(netDetect::WifiAdapterEntry, AdapterId), AdapterId(input));
        const uint32_t type = input.ConsumeBool() ? input.ConsumeIntegralInRange<uint32_t>(0, 12)
                                                  : input.ConsumeIntegral<uint32_t>();
        Put32(bytes, entry + offsetof(netDetect::WifiAdapterEntry, AdapterType), type);
    }
    return bytes;
}

std::vector<uint8_t> WakeData(FuzzedDataProvider& input) {
    const std::size_t packet = input.ConsumeIntegralInRange<std::size_t>(0, 512);
    std::vector<uint8_t> bytes(offsetof(netDetect::WifiWakeData, Packet) + packet, 0);
    const uint32_t code = input.ConsumeBool() ? netDetect::kTarskPacketWakeCode : input.ConsumeIntegralInRange<uint32_t>(0, 40);
    Put32(bytes, 0, code);
    Put32(bytes, 4, input.ConsumeIntegral<uint32_t>());
    Put32(bytes, 8, input.ConsumeIntegral<uint32_t>());
    // PacketLength: within its allocation, or a lie beyond the longest packet believed.
    uint32_t length = input.ConsumeIntegralInRange<uint32_t>(0, static_cast<uint32_t>(packet));
    if (input.ConsumeBool()) {
        length = input.ConsumeBool() ? input.ConsumeIntegralInRange<uint32_t>(netDetect::kMaxWakePacketLength + 1,
                                                                            netDetect::kMaxWakePacketLength + 64)
                                     : input.ConsumeIntegralInRange<uint32_t>(netDetect::kMaxWakePacketLength + 1,
                                                                              0xFFFFFFFFu);
    }
    Put32(bytes, 12, length);
    const std::vector<uint8_t> contents = input.ConsumeBytes<uint8_t>(packet);
    std::copy(contents.begin(), contents.end(), bytes.begin() + offsetof(netDetect::WifiWakeData, Packet));
    return bytes;
}

std::vector<uint8_t> TcpipRecord(FuzzedDataProvider& input) {
    // Unfilled bytes are digits, so that a text runs to its field's end without a terminator.
    std::vector<uint8_t> bytes(sizeof(netDetect::WifiTcpipConfigInfo), '1');
    const std::vector<uint8_t> given = input.ConsumeBytes<uint8_t>(bytes.size());
    std::copy(given.begin(), given.end(), bytes.begin());
    return bytes;
}

void Hand(const char* kind, const std::vector<uint8_t>& bytes) {
    auto set = g_sim->Export<int (*)(const char*, const void*, unsigned)>("SetRawRecord");
    zorv::fuzz::Require(set != nullptr && set(kind, bytes.data(), static_cast<unsigned>(bytes.size())) == 0,
                        "TarskSimSetRawRecord");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorv::fuzz::QuietStandardOutput();
    zorv::fuzz::Require(zt::IsolateRegistry(), "the registry");
    const std::string library = zorv::fuzz::InstallTarskSimulator();
    // The maker's backend, not a Broadcom library some earlier run left at its fixed path.
    zorv::fuzz::Require(netDetect::IsTarskApiPresent(), "the maker's library where InstallDir says");
    g_sim = new zorv::sim::SimulatorClient("TarskSim");
    zorv::fuzz::Require(g_sim->Open(library.c_str()), "loading the simulator");
    zorv::fuzz::Require(g_sim->LoadScenarioText(kScenario) == 0, "the scenario");
    // A refused list fails every attempt of the reconnection after wake: no pauses between them.
    netDetect::testing::SetReconnectPauseMs(0);
    g_facade = netDetect::ELWAWLAN::GetInstance();
    zorv::fuzz::Require(g_facade->Initialize(&PowerTest) == 0, "Initialize");
    for (int i = 0; i < 1000 && !g_facade->NetDetectInitializationDone(); ++i) zorv::platform::Sleep(10);
    zorv::fuzz::Require(g_facade->NetDetectInitializationDone() != 0, "the deferred initialization");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The simulator's journal starts empty for every input, so that an input leaves the heap as
    // it found it (libFuzzer looks for leaks, slowly, after any input that does not).
    g_sim->Reset();
    g_sim->LoadScenarioText(kScenario);
    FuzzedDataProvider input(data, size);
    Hand("list", AdapterList(input));
    Hand("wake", WakeData(input));
    Hand("tcpip", TcpipRecord(input));
    g_sim->FireEvent(netDetect::kTarskUnbindEvent);   // discovery starts afresh

    g_facade->NetDetectSupported();
    g_facade->IsRemoteWakeSupported();
    g_facade->IsNDWoWLANSupported();
    g_facade->GetWakeReason();
    unsigned char address[4], gateway[4];
    int ipInfo = 0;
    g_facade->GetIPInfo(address, gateway, ipInfo);
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    g_facade->GetRemoteWakeReason(reason, length, &packet);
    std::free(packet);
    return 0;
}
