// remote_wake_reason.cpp - GetRemoteWakeReason: after a wake with Remote Wake configured,
// re-establishes contact with the library, finds the Remote Wake adapter afresh, reads the
// wake data, hands a packet wake's packet to the agent in a buffer from malloc that the agent
// frees with free, and deconfigures Remote Wake.
// Callers: the agent through the facade. Calls: CheckInitState, slot 16 (DeconfigRW), the
// typed calls (through library_access.h), the platform's allocator, the trace log.
#include <cstring>

#include "brisen/brisen_backend.h"
#include "brisen/library_access.h"
#include "log/trace.h"
#include "netdetect/exception_guard.h"
#include "platform/platform.h"

namespace netDetect {

namespace {

constexpr const char* kName = "netDetect::ELWAWLANBrisen::GetRemoteWakeReason";
constexpr long kGenericFailure = zorv::ResultCode(0x80004005u);   // E_FAIL

}  // namespace

long ELWAWLANBrisen::GetRemoteWakeReason(_ELWA_WAKE_REASON& reason, unsigned long& length,
                                         unsigned char** packet) {
    long held = kGenericFailure;   // what an exception leaves as the result
    return GuardStringExceptionsWith(
        kName, kNetDetectExceptionLine,
        [&]() -> long {
            m_RemoteWakeSupported = 0;
            held = CheckInitState();
            if (held != 0) return held;

            AdapterListRecord list;
            long result = ReestablishLibraryContact(kRemoteWakeHeaderVersion, kName, list);
            if (result != 0) return ND_E_LIBRARY_RECONNECT;
            if (!list) {
                TraceLog(6, kName, "But pAdapterList is NULL\n");
                return ND_E_DRIVER_CALL_FAILED;
            }
            TraceLog(6, kName, "Remote Wake:  Found Adapter List with  = %d  Adapters\n",
                     static_cast<int>(list.Get()->Count));
            uint32_t adapterId = 0;
            if (FindFirstSupportingAdapter(*list.Get(), WakeFeature::RemoteWake, kName, &adapterId)) {
                m_RemoteWakeAdapterId = adapterId;
                m_RemoteWakeSupported = 1;
            }
            list.Release();
            if (m_RemoteWakeSupported == 0) {
                TraceLog(3, kName, "While getting wake reason, no adapter that supports RW was found\n");
                return ND_E_NO_ADAPTER;
            }

            WifiRecordHeader header = MakeHeader(kRemoteWakeHeaderVersion, kWakeDataRecordSize);
            WakeDataRecord wakeData;
            held = BrisenIntf::WifiQueryWakeData(m_RemoteWakeAdapterId, &header, wakeData.Out());
            if (held != 0) {
                TraceLog(3, kName, "Net Detect:  Error retrieving the wake reason  Error=0x%x\\n",
                         static_cast<unsigned>(held));
            } else if (!wakeData) {
                TraceLog(6, kName, "Could not get wake data from Brisen");
            } else {
                const WifiWakeData& data = *wakeData.Get();
                reason = MapTarskWakeCode(data.WakeCode, m_RemoteWakeConfigured != 0);
                if (data.WakeCode == kTarskPacketWakeCode) {
                    length = data.PacketLength;
                    if (data.PacketLength == 0) {
                        TraceLog(6, kName, "Wake data from Brisen is 0");
                        held = ND_E_POWER_TEST_FAILED;
                    } else {
                        auto* copy = static_cast<unsigned char*>(zorv::platform::AllocateAgentMemory(data.PacketLength));
                        if (packet != nullptr) *packet = copy;
                        if (copy == nullptr) {
                            TraceLog(3, kName, "Remote Wake:  Insufficient memory to return wake packet contents");
                            held = ND_E_BAD_DATA;
                        } else {
                            TraceLog(6, kName, "Sizes are %d %d %d", static_cast<int>(data.Size1),
                                     static_cast<int>(data.Size2), static_cast<int>(data.PacketLength));
                            std::memset(copy, 0, data.PacketLength);
                            std::memcpy(copy, data.Packet, data.PacketLength);
                            // A caller without a place for the packet cannot own it.
                            if (packet == nullptr) zorv::platform::FreeAgentMemory(copy);
                        }
                    }
                }
                wakeData.Release();
            }

            ELWAWLAN& slots = *this;
            if (slots.DeconfigRW() != 0) {
                TraceLog(6, kName, "Error in deconfiguring remote wake for WLAN after getting wake reason");
            }
            m_RemoteWakeConfigured = 0;
            return held;
        },
        [&]() -> long { return held; });
}

}  // namespace netDetect
