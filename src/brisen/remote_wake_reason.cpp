// remote_wake_reason.cpp - GetRemoteWakeReason: after a wake with Remote Wake configured,
// re-establishes contact with the library, finds the Remote Wake adapter afresh, reads the
// wake data, hands a packet wake's packet to the agent in a buffer from malloc that the agent
// frees with free, and deconfigures Remote Wake.
#include <cstring>

#include "brisen/brisen_backend.h"
#include "brisen/library_access.h"
#include "log/trace.h"
#include "platform/platform.h"
#include "rules/exception_guard.h"

namespace netDetect {

namespace {

constexpr const char* kName = "netDetect::ELWAWLANBrisen::GetRemoteWakeReason";
constexpr long kGenericFailure = zorv::ResultCode(0x80004005u);   // E_FAIL

// A packet wake's packet for the agent, in memory it frees with its own free: 0, or
// ND_E_POWER_TEST_FAILED for an empty packet, ND_E_BAD_DATA when no memory is left. The length
// is the agent's whatever comes of it; a caller without a place for the packet cannot own it,
// so the copy goes back at once to the heap it came from. A PacketLength above
// kMaxWakePacketLength is a bad answer of the library (ND_E_BAD_DATA): nothing is read past the
// fixed part and neither the length nor a packet reaches the agent.
long HandOverPacket(const WifiWakeData& data, unsigned long& length, unsigned char** packet) {
    if (data.PacketLength > kMaxWakePacketLength) {
        TraceLog(3, kName, "Remote Wake:  Wake packet length %u is above %u, no packet is returned\n",
                 static_cast<unsigned>(data.PacketLength), static_cast<unsigned>(kMaxWakePacketLength));
        return ND_E_BAD_DATA;
    }
    length = data.PacketLength;
    if (data.PacketLength == 0) {
        TraceLog(6, kName, "Wake data from Brisen is 0");
        return ND_E_POWER_TEST_FAILED;
    }
    auto* copy = static_cast<unsigned char*>(zorv::platform::AllocateAgentMemory(data.PacketLength));
    if (packet != nullptr) *packet = copy;
    if (copy == nullptr) {
        TraceLog(3, kName, "Remote Wake:  Insufficient memory to return wake packet contents");
        return ND_E_BAD_DATA;
    }
    TraceLog(6, kName, "Sizes are %d %d %d", static_cast<int>(data.Size1), static_cast<int>(data.Size2),
             static_cast<int>(data.PacketLength));
    std::memset(copy, 0, data.PacketLength);
    std::memcpy(copy, data.Packet, data.PacketLength);
    if (packet == nullptr) zorv::platform::FreeAgentMemory(copy);
    return 0;
}

}  // namespace

long ELWAWLANBrisen::LocateRemoteWakeAdapter() {
    const uint32_t generation = DiscoveryGeneration();   // a bind or unbind event makes the walk stale
    AdapterListRecord list;
    if (ReestablishLibraryContact(kRemoteWakeHeaderVersion, kName, list) != 0) return ND_E_LIBRARY_RECONNECT;
    if (!list) {
        TraceLog(6, kName, "But pAdapterList is NULL\n");
        return ND_E_DRIVER_CALL_FAILED;
    }
    TraceLog(6, kName, "Remote Wake:  Found Adapter List with  = %d  Adapters\n", static_cast<int>(list.Get()->Count));
    uint32_t adapterId = 0;
    if (FindFirstSupportingAdapter(*list.Get(), WakeFeature::RemoteWake, kName, &adapterId)) {
        PublishRemoteWakeAdapter(generation, adapterId);
    }
    list.Reset();
    if (m_RemoteWakeSupported != 0) return 0;
    TraceLog(3, kName, "While getting wake reason, no adapter that supports RW was found\n");
    return ND_E_NO_ADAPTER;
}

long ELWAWLANBrisen::ReadRemoteWakeReason(_ELWA_WAKE_REASON& reason, unsigned long& length, unsigned char** packet) {
    WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kWakeDataRecordSize);
    WakeDataRecord wakeData;
    long result = BrisenIntf::WifiQueryWakeData(m_RemoteWakeAdapterId, &header, wakeData.Put());
    if (result != 0) {
        TraceLog(3, kName, "Net Detect:  Error retrieving the wake reason  Error=0x%x\\n", static_cast<unsigned>(result));
        return result;
    }
    if (!wakeData) {
        TraceLog(6, kName, "Could not get wake data from Brisen");
        return 0;
    }
    const WifiWakeData& data = *wakeData.Get();
    reason = MapTarskWakeCode(data.WakeCode, m_RemoteWakeConfigured != 0);
    if (data.WakeCode != kTarskPacketWakeCode) return 0;
    return HandOverPacket(data, length, packet);   // the record is given back on the way out
}

long ELWAWLANBrisen::GetRemoteWakeReason(_ELWA_WAKE_REASON& reason, unsigned long& length,
                                         unsigned char** packet) {
    // What a string exception leaves as the answer: that of the last of these steps to end
    // (the state check, then the reading of the wake), E_FAIL before the first.
    long answer = kGenericFailure;
    return GuardStringExceptionsWith(
        kName, kNetDetectExceptionLine,
        [&]() -> long {
            m_RemoteWakeSupported = 0;
            answer = CheckInitState();
            if (answer != 0) return answer;
            long located = LocateRemoteWakeAdapter();
            if (located != 0) return located;
            answer = ReadRemoteWakeReason(reason, length, packet);

            if (DeconfigRW() != 0) {
                TraceLog(6, kName, "Error in deconfiguring remote wake for WLAN after getting wake reason");
            }
            m_RemoteWakeConfigured = 0;
            return answer;
        },
        [&]() -> long { return answer; });
}

}  // namespace netDetect
