// Our Broadcom library simulator on its own: the adapter list it writes into the module's
// 304-byte buffer, event delivery on its own thread, its variants without one entry point,
// and the scenario files that ship with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "brcmlib/brcm_entry_points.h"
#include "brcmlib/brcm_records.h"
#include "platform/platform.h"
#include "sim_common/simulator_client.h"
#include "support/brcm_sim_install.h"

namespace zs = zorv::sim;
namespace zt = zorv::test;

namespace {

// Serves twice in the variant test, as the list of entry points to leave out and as the list to
// look up. The table of refused calls below must have the same number of entries, which a test
// asserts.
const char* const kEntryPoints[] = {
    "D3OPSGetAPIVersion",        "D3OPSInitialize",         "D3OPSUninitialize",
    "D3OPSGetAdapterList",       "D3OPSGetAdapterFeaturesEx", "D3OPSWifiSetNetDetectState",
    "D3OPSWifiQueryWakeData",    "D3OPSRegisterCallback",   "D3OPSDeregisterCallback"};

// Copies the bytes instead of casting the pointer, so that any offset can be read without regard
// to alignment or to the type of the buffer.
uint32_t U32(const unsigned char* base, std::size_t offset) {
    uint32_t value;
    std::memcpy(&value, base + offset, 4);
    return value;
}

class BrcmSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(zt::InstallBroadcomSimulator());
        ASSERT_TRUE(sim_.Open(zt::kBroadcomLibraryPath));
    }
    void TearDown() override {
        // The client lets go of the library before it is removed, the reverse of the order in
        // SetUp.
        sim_.Close();
        EXPECT_TRUE(zt::RemoveBroadcomSimulator());
    }
    template <typename Fn>
    Fn Entry(const char* name) { return reinterpret_cast<Fn>(sim_.Entry(name)); }

    zs::SimulatorClient sim_{zt::kBroadcomSimulatorPrefix};
};

struct EventSeen {
    // Starts at a value that is no event code used here. Zero would look like a bind event that
    // had been received.
    uint32_t code = 0xFFFFFFFF;
    void* context = nullptr;
    uint32_t thread = 0;
    // A plain counter is enough because the test reads it after FireEvent has returned, when the
    // delivery is over.
    int calls = 0;
};

// The entry points are called through the module's own function types (the simulator's exports
// have exactly those types); the records stay byte buffers, read and written by offset.
using netDetect::BrcmEventData;
// Only reinterprets the address, so the buffer must be large enough and suitably aligned for the
// record.
template <typename Record>
Record* As(unsigned char* bytes) { return reinterpret_cast<Record*>(bytes); }

// The context is the EventSeen object given at registration, so the callback needs no global
// state, and a wrong context would show up in the checks.
void RecordEvent(const BrcmEventData* event, void* context) {
    auto* seen = static_cast<EventSeen*>(context);
    // The event code lies at byte 12 of the record.
    seen->code = U32(reinterpret_cast<const unsigned char*>(event), 12);
    seen->context = context;
    seen->thread = zorv::platform::CurrentThreadId();
    ++seen->calls;
}
// Has the right type but a different address from RecordEvent, which makes it a valid argument
// that does not match the registered callback.
void OtherCallback(const BrcmEventData*, void*) {}

// Every entry point called by its own type, with the given buffer for each record and out value
// (and handle 0), as a refusing simulator gets them: it must leave the buffer as it is.
template <typename Fn>
Fn EntryAs(void* entry) { return reinterpret_cast<Fn>(entry); }
// The entry points have different signatures. Lambdas without captures convert to plain function
// pointers, so each row can hide its own signature behind this common one and a single loop can
// call them all.
struct RefusedCall {
    const char* name;
    long (*call)(void* entry, unsigned char* buffer);
};
const RefusedCall kRefusedCalls[] = {
    {"D3OPSGetAPIVersion",
     [](void* e, unsigned char* b) { return EntryAs<netDetect::brcm::GetAPIVersion>(e)(As<uint32_t>(b)); }},
    {"D3OPSInitialize", [](void* e, unsigned char*) { return EntryAs<netDetect::brcm::Initialize>(e)(); }},
    {"D3OPSUninitialize", [](void* e, unsigned char*) { return EntryAs<netDetect::brcm::Uninitialize>(e)(); }},
    {"D3OPSGetAdapterList",
     [](void* e, unsigned char* b) {
         // The list takes the first 304 bytes and the size word comes right behind it, so the two
         // do not overlap. The buffer must therefore have at least 308 bytes.
         return EntryAs<netDetect::brcm::GetAdapterList>(e)(As<netDetect::BrcmAdapterList>(b), As<uint32_t>(b + 304));
     }},
    {"D3OPSGetAdapterFeaturesEx",
     [](void* e, unsigned char* b) {
         return EntryAs<netDetect::brcm::GetAdapterFeaturesEx>(e)(0, As<netDetect::BrcmAdapterFeatures>(b));
     }},
    {"D3OPSWifiSetNetDetectState",
     [](void* e, unsigned char* b) {
         return EntryAs<netDetect::brcm::WifiSetNetDetectState>(e)(0, 0, As<netDetect::BrcmNetDetectParams>(b));
     }},
    {"D3OPSWifiQueryWakeData",
     [](void* e, unsigned char* b) {
         return EntryAs<netDetect::brcm::WifiQueryWakeData>(e)(0, As<netDetect::BrcmWakeData>(b));
     }},
    {"D3OPSRegisterCallback",
     [](void* e, unsigned char* b) {
         return EntryAs<netDetect::brcm::RegisterCallback>(e)(As<netDetect::BrcmCallbackRegistration>(b));
     }},
    {"D3OPSDeregisterCallback",
     [](void* e, unsigned char*) { return EntryAs<netDetect::brcm::DeregisterCallback>(e)(&OtherCallback); }},
};

}  // namespace

TEST_F(BrcmSimTest, AdapterListStaysInsideTheBufferItIsGivenAndReportsTheScenarioCount) {
    // Three adapters are offered to a buffer with room for two. The first gives its MAC as text
    // and the second as a list of bytes, so both notations are covered.
    ASSERT_EQ(sim_.LoadScenarioText(R"({"adapters": [
        {"handle": 17, "mac": "00:10:18:aa:bb:cc", "name": "wlan0", "description": "first", "type": 2},
        {"handle": 18, "mac": [1, 2, 3, 4, 5, 6], "name": "wlan1", "description": "second", "type": 5, "reserved": 9},
        {"handle": 19}]})"), 0) << sim_.LastError();
    auto getList = Entry<netDetect::brcm::GetAdapterList>("D3OPSGetAdapterList");
    ASSERT_NE(getList, nullptr);

    std::vector<unsigned char> buffer(304 + 16, 0xEE);   // guard bytes behind the 304
    std::memset(buffer.data(), 0, 304);
    // The same head that the module sends: version 0x10000 and then 1. The simulator replaces the
    // second word with its count.
    uint32_t head[2] = {0x10000, 1};
    std::memcpy(buffer.data(), head, 8);
    uint32_t size = 304;
    EXPECT_EQ(getList(As<netDetect::BrcmAdapterList>(buffer.data()), &size), 0);

    EXPECT_EQ(U32(buffer.data(), 4), 3u);                 // the count says three, two fit
    // The second entry starts at 8 + 148 = 156. Within an entry the checks read a reserved word at
    // 0, the handle at 4, the MAC at 8, the name at 14, the description at 78 and the type at 144.
    const unsigned char* second = buffer.data() + 8 + 148;
    EXPECT_EQ(U32(buffer.data() + 8, 4), 17u);
    EXPECT_EQ(U32(buffer.data() + 8, 144), 2u);
    // Compared as six raw bytes, because the first one is zero and would end a string comparison
    // at once.
    EXPECT_EQ(0, std::memcmp(buffer.data() + 8 + 8, "\x00\x10\x18\xaa\xbb\xcc", 6));
    EXPECT_EQ(U32(second, 0), 9u);
    EXPECT_EQ(U32(second, 4), 18u);
    EXPECT_EQ(0, std::memcmp(second + 8, "\x01\x02\x03\x04\x05\x06", 6));
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 14), "wlan1");
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 78), "second");
    EXPECT_EQ(U32(second, 144), 5u);
    // A third entry would begin at 8 + 2 * 148 = 304, exactly where the guard bytes start, so
    // writing it would change them.
    for (std::size_t i = 304; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;

    auto calls = sim_.Journal("D3OPSGetAdapterList");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["args"]["size"], 304);
    EXPECT_EQ(zs::ReadU32(zs::DecodeHex(calls[0]["args"]["head"]), 0), 0x10000u);

    // Answer 1: no adapters, count 0.
    ASSERT_EQ(sim_.LoadScenarioText(R"({"adapter_list_result": 1})"), 0);
    // The buffer still holds the count of 3 from the first call, so reading 0 afterwards proves
    // that the simulator wrote it.
    EXPECT_EQ(getList(As<netDetect::BrcmAdapterList>(buffer.data()), &size), 1);
    EXPECT_EQ(U32(buffer.data(), 4), 0u);
}

TEST_F(BrcmSimTest, FeaturesWakeCodeAndFaultsFollowTheScenario) {
    ASSERT_EQ(sim_.LoadScenarioText(R"({"adapters": [{"handle": 5, "net_detect": 0}, {"handle": 6}],
        "wake_code": 3, "faults": {"D3OPSInitialize": {"result": 31, "calls": 1}}})"), 0);
    auto features = Entry<netDetect::brcm::GetAdapterFeaturesEx>("D3OPSGetAdapterFeaturesEx");
    auto wake = Entry<netDetect::brcm::WifiQueryWakeData>("D3OPSWifiQueryWakeData");
    auto init = Entry<long (*)()>("D3OPSInitialize");
    // One record is shared by all the calls below. Its flag goes from 0 for handle 5 to 1 for
    // handle 6, which shows that the answer follows the handle.
    unsigned char record[32] = {};
    EXPECT_EQ(features(5, As<netDetect::BrcmAdapterFeatures>(record)), 0);
    EXPECT_EQ(U32(record, 12), 0u);
    EXPECT_EQ(features(6, As<netDetect::BrcmAdapterFeatures>(record)), 0);
    EXPECT_EQ(U32(record, 12), 1u);
    // Handle 7 is not in the scenario, and an unknown handle is refused with 87.
    EXPECT_EQ(features(7, As<netDetect::BrcmAdapterFeatures>(record)), 87);
    EXPECT_EQ(wake(6, As<netDetect::BrcmWakeData>(record)), 0);
    EXPECT_EQ(U32(record, 4), 3u);
    // The fault is limited to one call, so the first answer is 31 and the second is a normal
    // success, after which the simulator counts as initialized.
    EXPECT_EQ(init(), 31);
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(sim_.Export<int (*)()>("Initialized")(), 1);
}

TEST_F(BrcmSimTest, EventsReachTheRegisteredCallbackOnTheSimulatorsOwnThreadUntilDeregistered) {
    auto reg = Entry<netDetect::brcm::RegisterCallback>("D3OPSRegisterCallback");
    auto dereg = Entry<netDetect::brcm::DeregisterCallback>("D3OPSDeregisterCallback");
    EventSeen seen;
    unsigned char registration[24] = {};
    uint32_t version = 0x10000;
    netDetect::BrcmEventCallback callback = RecordEvent;
    void* context = &seen;
    // Fills the record by offset: version at 0, callback at 8 and context at 16, while bytes 4 to
    // 7 stay zero. Copying 8 bytes for each pointer presumes a 64-bit build.
    std::memcpy(registration, &version, 4);
    std::memcpy(registration + 8, &callback, 8);
    std::memcpy(registration + 16, &context, 8);

    EXPECT_EQ(sim_.FireEvent(0), 1);   // nothing registered yet
    ASSERT_EQ(reg(As<netDetect::BrcmCallbackRegistration>(registration)), 0);
    EXPECT_EQ(sim_.FireEvent(1), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, 1u);
    EXPECT_EQ(seen.context, &seen);
    EXPECT_NE(seen.thread, zorv::platform::CurrentThreadId());
    EXPECT_EQ(seen.thread, sim_.EventThreadId());

    // A mismatch must also leave the registration in place, which the successful deregistration on
    // the next line confirms.
    EXPECT_EQ(dereg(OtherCallback), 1168);   // not the registered callback
    EXPECT_EQ(dereg(callback), 0);
    EXPECT_EQ(sim_.FireEvent(0), 1);
    // Still one call: the event fired after the deregistration was not delivered.
    EXPECT_EQ(seen.calls, 1);
    auto calls = sim_.Journal("D3OPSDeregisterCallback");
    ASSERT_EQ(calls.size(), 2u);
    // The journal keeps the registration as hexadecimal text with two characters for each byte.
    // The callback pointer at byte 8, 8 bytes long, is therefore the 16 characters from position
    // 16, and it must equal the pointer journaled by the second deregistration.
    EXPECT_EQ(calls[1]["args"]["callback"], zs::Json(zs::Json::string_t(
        sim_.Journal("D3OPSRegisterCallback")[0]["args"]["registration"].get<std::string>().substr(16, 16))));
}

TEST(BrcmSimVariants, EachVariantLacksExactlyItsEntryPoint) {
    for (const char* omitted : kEntryPoints) {
        SCOPED_TRACE(omitted);
        ASSERT_TRUE(zt::InstallBroadcomSimulator(omitted));
        {
            // Created in an inner block so that the client is gone before the variant is removed
            // and the next one installed.
            zs::SimulatorClient sim(zt::kBroadcomSimulatorPrefix);
            ASSERT_TRUE(sim.Open(zt::kBroadcomLibraryPath));
            // Compares two truths, that the lookup found nothing and that this is the omitted
            // name. One check thus covers both the gap and the presence of the other eight.
            for (const char* name : kEntryPoints)
                EXPECT_EQ(sim.Entry(name) == nullptr, std::strcmp(name, omitted) == 0) << name;
        }
        ASSERT_TRUE(zt::RemoveBroadcomSimulator());
    }
}

// A scenario the simulator cannot use is refused with a reason naming the field, and every
// entry point then fails with the simulator's failure code, leaving what it was handed alone,
// until a good scenario loads.
TEST_F(BrcmSimTest, RefusesABadScenarioAndThenFailsEveryEntryPoint) {
    struct Case {
        const char* what;
        const char* text;       // null: a file that does not exist
        // Searched for within the error text, so it may be just the telling part of a longer
        // message.
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", nullptr, "cannot open the scenario file"},
        {"broken JSON", R"({"wake_code": 1,})", "parse error"},
        {"misspelt field", R"({"wake_cod": 1})", "wake_cod: unknown field (known: adapter_list_result, adapters,"},
        {"misspelt adapter field", R"({"adapters": [{"net_detec": 0}]})", "adapters[0].net_detec: unknown field"},
        {"misspelt entry point", R"({"faults": {"D3OPSInitialise": {"result": 31}}})",
         "faults.D3OPSInitialise: unknown field"},
        {"text for a number", R"({"adapters": [{"handle": "0x1001"}]})", "adapters[0].handle: \"0x1001\" is not a uint32"},
        {"fraction for a code", R"({"adapter_list_result": 1.5})", "adapter_list_result: 1.5 is not a code"},
        {"MAC of five bytes", R"({"adapters": [{"mac": [1, 2, 3, 4, 5]}]})", "adapters[0].mac"},
        {"number beyond the reader", R"({"x": 2e47500037})", "x: [json.exception.out_of_range.406] number overflow"},
    };
    // Aligned to 8 bytes because it is passed off as records that hold pointers, and larger than
    // the 308 bytes that the adapter list call needs.
    alignas(8) unsigned char buffer[512] = {};
    // Each case ends by loading a good scenario, so the next one starts from a working simulator
    // and its refusals are its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text == nullptr) {
            EXPECT_NE(sim_.LoadScenarioFile("Z:\\no-such-dir\\brcm-none.json"), 0);
        } else {
            EXPECT_NE(sim_.LoadScenarioText(c.text), 0);
        }
        EXPECT_NE(sim_.LastError().find(c.reason), std::string::npos) << sim_.LastError();
        // Guards the loop below: an entry point added to one table and not to the other would
        // otherwise go untested.
        ASSERT_EQ(std::size(kRefusedCalls), std::size(kEntryPoints));
        for (const RefusedCall& refused : kRefusedCalls) {
            SCOPED_TRACE(refused.name);
            void* entry = sim_.Entry(refused.name);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(refused.call(entry, buffer), zs::kScenarioFailureCode);
        }
        // The buffer began as zeros and is shared by all the cases, so a single byte written by
        // any refused call would lower this count.
        EXPECT_EQ(std::count(buffer, buffer + sizeof buffer, 0), static_cast<long>(sizeof buffer));
        // D3OPSInitialize was among the calls just made, and its refusal must not have left the
        // simulator initialized.
        EXPECT_EQ(sim_.Export<int (*)()>("Initialized")(), 0);

        ASSERT_EQ(sim_.LoadScenarioText("{}"), 0) << sim_.LastError();
        EXPECT_EQ(sim_.LastError(), "");
        uint32_t version = 0;
        EXPECT_EQ(Entry<long (*)(uint32_t*)>("D3OPSGetAPIVersion")(&version), 0);
        EXPECT_EQ(version, 0x10000u);
    }
}

TEST(BrcmSimScenarios, EveryShippedScenarioLoads) {
    ASSERT_TRUE(zt::InstallBroadcomSimulator());
    {
        zs::SimulatorClient sim(zt::kBroadcomSimulatorPrefix);
        ASSERT_TRUE(sim.Open(zt::kBroadcomLibraryPath));
        std::string files = ZORV_BRCM_SCENARIOS;
        // An empty list would skip the loop and let the test pass without having loaded anything.
        ASSERT_FALSE(files.empty());
        std::size_t start = 0;
        while (start < files.size()) {
            // Takes the paths apart at each bar. For "/a.json|/b.json" the first bar is at 7,
            // giving "/a.json" and a new start of 8. No bar follows, so the end becomes the
            // length, 15, and the start of 16 ends the loop.
            std::size_t end = files.find('|', start);
            if (end == std::string::npos) end = files.size();
            // The drive letter is put in front here, so the list itself must hold paths without
            // one.
            std::string path = "Z:" + files.substr(start, end - start);
            EXPECT_EQ(sim.LoadScenarioFile(path.c_str()), 0) << path << ": " << sim.LastError();
            start = end + 1;
        }
    }
    EXPECT_TRUE(zt::RemoveBroadcomSimulator());
}
