// everyday_timing_test.cpp - the agent's everyday sequences (service start, before sleep, after a
// wake, a bind and unbind at resume, service stop) run through the facade under a matrix of
// library timings made with the simulators' delay_ms rules, for each backend. The check is
// metamorphic: every answer of every step equals the answer of the same sequence on the instant
// row, and the instant row gives the answers the agent expects (the sequence table's). The
// module's time limits lie far above every delay here, so no timing may change an answer. A
// slow row runs only the sequences whose steps it slows; the jitter row draws 0-200 ms per
// entry point afresh before every step, from a fixed seed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "sim_common/simulator_client.h"
#include "support/brcm_sim_install.h"
#include "support/resources.h"
#include "support/tarsk_sim_install.h"

namespace {

namespace zp = zorv::platform;
using netDetect::ELWAWLAN;
using zorv::sim::Json;

// What differs between the two libraries for the matrix.
struct Library {
    const char* name;
    std::vector<std::string> entryPoints;   // every entry point, for the rows that slow all
    const char* adapterList;
    std::vector<std::string> supportQuestions;   // the per-adapter questions of a discovery
    long bindCode;
    long unbindCode;
    const char* scenario;   // the library's model; the row's faults are added to it
};

const Library kTarsk{
    "maker's library",
    {},   // filled from the installer's list
    "WifiGetAdapterList",
    {"WifiIsNetDetectSupported", "WifiIsRemoteWakeSupported", "GetAdapterFeatures"},
    259,
    260,
    R"({"adapters": [{"id": 1, "type": 71}], "wake": {"code": 11, "packet": "ffff08000102030405060708"}})"};

const Library kBroadcom{
    "Broadcom's library",
    {"D3OPSGetAPIVersion", "D3OPSInitialize", "D3OPSUninitialize", "D3OPSGetAdapterList", "D3OPSGetAdapterFeaturesEx",
     "D3OPSWifiSetNetDetectState", "D3OPSWifiQueryWakeData", "D3OPSRegisterCallback", "D3OPSDeregisterCallback"},
    "D3OPSGetAdapterList",
    {"D3OPSGetAdapterFeaturesEx"},
    0,
    1,
    R"({"wake_code": 1})"};

std::atomic<int> g_powerTests{0};
long PowerTest(unsigned int, unsigned int* powerEnabled) {
    ++g_powerTests;
    *powerEnabled = 1;
    return 0;
}

struct Agent {
    ELWAWLAN* facade;
    zorv::sim::SimulatorClient& sim;
    const Library& library;
};

// A result as the agent reads it: small numbers in decimal, codes in hexadecimal (32 bits).
std::string Code(long result) {
    char text[16];
    const auto bits = static_cast<uint32_t>(result);
    std::snprintf(text, sizeof text, bits < 0x10000u ? "%u" : "0x%x", static_cast<unsigned>(bits));
    return text;
}

// The agent's wait for the deferred initialization, with a limit of its own.
std::string AwaitInitialized(Agent& agent) {
    zorv::test::WaitFor([&] { return agent.facade->NetDetectInitializationDone() == 1; }, 30000);
    return Code(agent.facade->NetDetectInitializationDone());
}

std::string Initialize(Agent& agent) { return Code(agent.facade->Initialize(&PowerTest)); }

std::string Arm(Agent& agent) {
    const int before = g_powerTests.load();
    const long result = agent.facade->ConfigNetDetectFeature(60, 30);
    return Code(result) + " power tests " + std::to_string(g_powerTests.load() - before);
}

std::string ArmOnceInitialized(Agent& agent) {
    const std::string done = AwaitInitialized(agent);   // first: the operands of + have no order
    return done + " " + Arm(agent);
}

std::string SupportAnswers(const int (&answers)[4]) {
    return "ND " + std::to_string(answers[0]) + " ND WoWLAN " + std::to_string(answers[1]) + " RW WoWLAN " +
           std::to_string(answers[2]) + " RW " + std::to_string(answers[3]);
}

// The four support queries on the agent's thread, the first the moment Initialize has returned.
std::string SupportQueries(Agent& agent) {
    int answers[4] = {};
    answers[0] = agent.facade->NetDetectSupported();
    answers[1] = agent.facade->IsNDWoWLANSupported();
    answers[2] = agent.facade->IsRWWoWLANSupported();
    answers[3] = agent.facade->IsRemoteWakeSupported();
    return SupportAnswers(answers);
}

// The four support queries at once, each on a thread of its own.
std::string SupportQueriesAtOnce(Agent& agent) {
    int answers[4] = {};
    std::vector<std::thread> threads;
    threads.emplace_back([&] { answers[0] = agent.facade->NetDetectSupported(); });
    threads.emplace_back([&] { answers[1] = agent.facade->IsNDWoWLANSupported(); });
    threads.emplace_back([&] { answers[2] = agent.facade->IsRWWoWLANSupported(); });
    threads.emplace_back([&] { answers[3] = agent.facade->IsRemoteWakeSupported(); });
    for (std::thread& thread : threads) thread.join();
    return SupportAnswers(answers);
}

std::string RemoteWakeAndArpOffload(Agent& agent) {
    std::vector<unsigned char> block(2708, 0);
    const long configured = agent.facade->ConfigRW(1, block.data());
    unsigned char mac[6] = {};
    unsigned char address[4] = {}, gateway[4] = {};
    int ipInfo = 0;
    const long macResult = agent.facade->GetMACInfo(mac);
    const long ipResult = agent.facade->GetIPInfo(address, gateway, ipInfo);
    const unsigned char network[4] = {address[3], address[2], address[1], address[0]};
    const long offload = agent.facade->EnableArpOffload(mac, network);
    return "config " + Code(configured) + " mac " + Code(macResult) + " ip " + Code(ipResult) + " " +
           std::to_string(address[3]) + "." + std::to_string(address[0]) + " arp " + Code(offload);
}

std::string RemoteWakeReason(Agent& agent) {
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    const long result = agent.facade->GetRemoteWakeReason(reason, length, &packet);
    std::string answer = Code(result) + " reason " + std::to_string(reason) + " length " + std::to_string(length);
    if (packet != nullptr) {
        answer += " packet";
        for (unsigned long i = 0; i < length; ++i) answer += " " + std::to_string(packet[i]);
        zp::FreeAgentMemory(packet);
    }
    return answer;
}

std::string BindAndUnbind(Agent& agent) {
    const int unbound = agent.sim.FireEvent(agent.library.unbindCode, true);
    const int bound = agent.sim.FireEvent(agent.library.bindCode, true);
    return std::to_string(unbound) + " " + std::to_string(bound);
}

std::string FreshInstance(Agent& agent) {
    ELWAWLAN::FreeInstance();
    const bool destroyed = ELWAWLAN::m_ClassInstance == nullptr;
    agent.facade = ELWAWLAN::GetInstance();
    return std::string(destroyed ? "destroyed" : "kept") + " count " + std::to_string(ELWAWLAN::m_ClassReferenceCount);
}

// A step of a sequence and what the instant row answers on each library.
struct Step {
    const char* name;
    std::function<std::string(Agent&)> run;
    const char* tarsk;
    const char* broadcom;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

enum SequenceBit : unsigned { kStart = 1, kBeforeSleep = 2, kAfterWake = 4, kResume = 8, kStop = 16, kAll = 31 };

const Step kInitialize{"Initialize", Initialize, "0", "0"};
const Step kInitialized{"initialization done", AwaitInitialized, "1", "1"};
const Step kArm{"arm", Arm, "0 power tests 1", "0 power tests 1"};
constexpr const char* kSupportedTarsk = "ND 1 ND WoWLAN 1 RW WoWLAN 1 RW 1";
constexpr const char* kSupportedBroadcom = "ND 1 ND WoWLAN 0 RW WoWLAN 0 RW 0";

// In the order of SequenceBit.
const std::vector<Sequence> kSequences = {
    {"service start",
     {kInitialize,
      {"the support queries right after", SupportQueries, kSupportedTarsk, kSupportedBroadcom},
      {"the four support queries at once", SupportQueriesAtOnce, kSupportedTarsk, kSupportedBroadcom},
      {"arm once initialized", ArmOnceInitialized,
       "1 0 power tests 1", "1 0 power tests 1"},
      {"NetDetectInitializationDone", [](Agent& agent) { return Code(agent.facade->NetDetectInitializationDone()); },
       "1", "1"}}},
    {"before sleep",
     {kInitialize, kInitialized, kArm,
      {"Remote Wake configuration and ARP offload", RemoteWakeAndArpOffload,
       "config 0 mac 0 ip 0 192.20 arp 0", "config 0x80040302 mac 0x80040355 ip 0x80040355 0.0 arp 0x80040355"}}},
    {"after a wake",
     {kInitialize, kInitialized,
      {"GetWakeReason", [](Agent& agent) { return Code(agent.facade->GetWakeReason()); }, "4", "1"},
      {"WakeByNetDetect", [](Agent& agent) { return Code(agent.facade->WakeByNetDetect()); }, "0", "1"},
      {"GetRemoteWakeReason", RemoteWakeReason,
       "0 reason 4 length 12 packet 255 255 8 0 1 2 3 4 5 6 7 8", "0x80040355 reason 0 length 0"},
      {"ClearNetDetectConfig", [](Agent& agent) { return Code(agent.facade->ClearNetDetectConfig()); }, "0", "0"},
      {"re-arm", Arm, "0 power tests 1", "0 power tests 1"}}},
    {"bind and unbind at resume",
     {kInitialize, kInitialized,
      {"unbind, bind", BindAndUnbind, "0 0", "0 0"},
      {"NetDetectSupported", [](Agent& agent) { return Code(agent.facade->NetDetectSupported()); }, "1", "1"},
      kArm}},
    {"service stop",
     {kInitialize, kInitialized, kArm,
      {"Uninitialize", [](Agent& agent) { return Code(agent.facade->Uninitialize()); }, "0", "0"},
      {"FreeInstance, GetInstance", FreshInstance, "destroyed count 1", "destroyed count 1"},
      kInitialize,
      {"NetDetectSupported", [](Agent& agent) { return Code(agent.facade->NetDetectSupported()); }, "1", "1"},
      {"arm once initialized", ArmOnceInitialized,
       "1 0 power tests 1", "1 0 power tests 1"}}},
};

// A row of library timings: which calls it slows, by how much, and the sequences it runs.
struct Timing {
    const char* name;
    enum Kind { Every, FirstList, SupportQuestions, Jitter } kind;
    unsigned ms;
    unsigned sequences;
};

const std::vector<Timing> kTimings = {
    {"instant", Timing::Every, 0, kAll},
    {"every call 50 ms", Timing::Every, 50, kAll},
    {"every call 500 ms", Timing::Every, 500, kStart},
    {"first adapter list 300 ms", Timing::FirstList, 300, kStart | kStop},
    {"first adapter list 2 s", Timing::FirstList, 2000, kStart},
    {"support questions 400 ms", Timing::SupportQuestions, 400, kStart | kResume},
    {"jitter 0-200 ms", Timing::Jitter, 200, kAll},
};

Json DelayRule(unsigned ms) { return Json{{"delay_ms", ms}}; }

// The scenario of a row: the library's model with the row's delays.
std::string ScenarioOf(const Library& library, const Timing& timing, std::mt19937& random) {
    Json scenario = Json::parse(library.scenario);
    Json faults = Json::object();
    switch (timing.kind) {
        case Timing::Every:
            if (timing.ms > 0)
                for (const std::string& name : library.entryPoints) faults[name] = DelayRule(timing.ms);
            break;
        case Timing::FirstList: faults[library.adapterList] = Json{{"delay_ms", timing.ms}, {"calls", 1}}; break;
        case Timing::SupportQuestions:
            for (const std::string& name : library.supportQuestions) faults[name] = DelayRule(timing.ms);
            break;
        case Timing::Jitter:
            for (const std::string& name : library.entryPoints)
                faults[name] = DelayRule(std::uniform_int_distribution<unsigned>(0, timing.ms)(random));
            break;
    }
    scenario["faults"] = faults;
    return scenario.dump();
}

void RunMatrix(const Library& library, zorv::sim::SimulatorClient& sim, bool tarsk) {
    std::map<std::string, std::vector<std::string>> instant;   // by sequence
    for (const Timing& timing : kTimings) {
        const auto started = std::chrono::steady_clock::now();
        for (std::size_t s = 0; s < kSequences.size(); ++s) {
            if ((timing.sequences & (1u << s)) == 0) continue;
            const Sequence& sequence = kSequences[s];
            std::mt19937 random(29u + static_cast<unsigned>(s));
            sim.Reset();
            ASSERT_EQ(sim.LoadScenarioText(ScenarioOf(library, timing, random)), 0) << sim.LastError();
            Agent agent{ELWAWLAN::GetInstance(), sim, library};
            ASSERT_NE(agent.facade, nullptr);
            std::vector<std::string> answers;
            for (const Step& step : sequence.steps) {
                if (timing.kind == Timing::Jitter) sim.LoadScenarioText(ScenarioOf(library, timing, random));
                answers.push_back(step.run(agent));
            }
            agent.facade->Uninitialize();
            ELWAWLAN::FreeInstance();

            const bool reference = timing.kind == Timing::Every && timing.ms == 0;
            if (reference) instant[sequence.name] = answers;
            for (std::size_t i = 0; i < answers.size(); ++i) {
                const Step& step = sequence.steps[i];
                const std::string expected =
                    reference ? (tarsk ? step.tarsk : step.broadcom) : instant[sequence.name].at(i);
                EXPECT_EQ(answers[i], expected)
                    << library.name << ", row \"" << timing.name << "\", sequence \"" << sequence.name << "\", step "
                    << i + 1 << " \"" << step.name << "\" (" << (reference ? "expected" : "instant row") << ": "
                    << expected << ")";
            }
        }
        std::printf("%s, row \"%s\": %lld ms\n", library.name, timing.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
    }
}

TEST(EverydayTiming, MakersLibrary) {
    zorv::test::TarskSimInstall install;
    ASSERT_TRUE(install.Ok()) << install.Error();
    Library library = kTarsk;
    library.entryPoints.assign(std::begin(zorv::test::kTarskRequiredEntryPoints),
                               std::end(zorv::test::kTarskRequiredEntryPoints));
    for (const char* name : {"WifiIsRemoteWakeSupported", "WifiGetRemoteWakeVersionInfo",
                             "WifiSetRemoteWakeConfiguration", "WifiSetRemoteWakeArpOffload"}) {
        library.entryPoints.emplace_back(name);
    }
    RunMatrix(library, install.Sim(), true);
}

TEST(EverydayTiming, BroadcomLibrary) {
    zorv::test::ScopedBroadcomSimulator installed;
    ASSERT_TRUE(installed.installed());
    zorv::sim::SimulatorClient sim(zorv::test::kBroadcomSimulatorPrefix);
    ASSERT_TRUE(sim.Open(zorv::test::kBroadcomLibraryPath));
    RunMatrix(kBroadcom, sim, false);
    sim.Close();
}

}  // namespace
