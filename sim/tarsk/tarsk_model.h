// tarsk_model.h - what the simulated TarskApi.dll knows about its machine: the adapters, the
// wake data and the simulator-specific fault switches, read from a scenario document.
//
// Every field of the scenario is optional; an absent field takes the default given in
// sim/tarsk/README.md, so the empty object describes one healthy, associated adapter that
// supports everything. Used by tarsk_sim.cpp only.
#ifndef ZORV_SIM_TARSK_MODEL_H
#define ZORV_SIM_TARSK_MODEL_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim_common/faults.h"

namespace zorv::tarsksim {

using Json = nlohmann::json;

struct WakeModel {
    uint32_t code = 0;
    uint32_t size1 = 0;
    uint32_t size2 = 0;
    std::vector<uint8_t> packet;
    std::optional<uint32_t> packetLength;   // written instead of packet.size() when given
};

struct AdapterModel {
    uint32_t id = 1;
    uint32_t type = 71;                     // an 802.11 interface
    uint32_t netDetect = 1;                 // WifiIsNetDetectSupported's answer
    uint32_t remoteWake = 1;                // WifiIsRemoteWakeSupported's answer
    uint32_t wowlan = 1;                    // WifiAdapterFeatures.WoWLANCapable
    uint32_t adapterState = 1;
    uint32_t hwRadio = 1;
    uint32_t radio = 1;
    uint32_t associated = 1;
    uint32_t ipInfo = 0;                    // WifiTcpipConfigInfo.IpInfoValue
    std::string ip = "192.168.1.20";
    std::string gateway = "192.168.1.1";
    bool ipUnterminated = false;            // fill all 50 bytes of IpAddressText, no zero
    bool gatewayUnterminated = false;       // fill all 234 bytes of GatewayText, no zero
    uint8_t mac[6] = {0x02, 0x00, 0x5e, 0x10, 0x20, 0x30};
    uint32_t arpVersion = 1;
    uint32_t blobVersion = 1;
    std::optional<WakeModel> wake;          // this adapter's own wake data
    // Rules of this adapter's own ("adapters"[i]."faults"."<entry point>", sim/common's fields),
    // counted over that adapter's calls of the entry point.
    std::map<std::string, zorv::sim::FaultRule> faults;
};

struct Model {
    std::vector<AdapterModel> adapters{AdapterModel{}};
    std::optional<uint32_t> listCount;      // written as Count instead of adapters.size()
    WakeModel wake;
    uint64_t hwStatus = 0;                  // what GetAdapterHWStatus stores in its slot
    // "faults"."WifiGetAdapterList"."empty_list": the window of list calls answered with Count 0.
    std::optional<zorv::sim::FaultRule> emptyListWindow;

    const AdapterModel* Find(uint32_t id) const;
    const WakeModel& WakeOf(const AdapterModel& adapter) const { return adapter.wake ? *adapter.wake : wake; }
};

// Reads a scenario document that fits ScenarioSchema().
Model ParseModel(const Json& scenario);

// The fields of a scenario (sim/common/include/sim_common/scenario_schema.h), as README.md
// describes them; a scenario with any other field, or a value of another type, is refused.
Json ScenarioSchema();

// True when call `callNumber` (from 1) falls in the rule's window of skip/calls.
bool InWindow(const zorv::sim::FaultRule& rule, unsigned callNumber);

// "02:00:5e:10:20:30", "02-00-5E-10-20-30" or "02005e102030"; false when malformed.
bool ParseMac(const std::string& text, uint8_t out[6]);

}  // namespace zorv::tarsksim

#endif
