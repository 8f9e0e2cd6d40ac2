// library_access.h - what the backend's files share when they talk to the maker's library:
// ownership of records the library allocates, the adapter-list request, the reconnection
// after wake, the walk that picks the first adapter supporting a feature, and the reading of
// the support queries' answers.
#ifndef ZORV_BRISEN_LIBRARY_ACCESS_H
#define ZORV_BRISEN_LIBRARY_ACCESS_H

#include <cstdint>

#include "netdetect/ELWAWLAN.h"
#include "platform/unique_any.h"
#include "wlanlib/tarsk_calls.h"
#include "wlanlib/tarsk_records.h"

namespace netDetect {

// Owns a record that the library allocated (an adapter list or wake data) and gives it back
// through FreeListMemory, never through the module's own allocator. Put() is where the library
// stores the record's address.
template <typename Record>
using LibraryRecord = zorv::platform::UniqueAny<Record*, &BrisenIntf::FreeListMemory>;

using AdapterListRecord = LibraryRecord<WifiAdapterList>;
using WakeDataRecord = LibraryRecord<WifiWakeData>;

// One adapter-list request with a fresh header of this version and the list's size. A list
// whose Count is above kMaxAdapterListEntries (more than the request had room for) is a bad
// answer: it goes back to the library at once and the request fails with ND_E_BAD_DATA, as a
// failed request does, so no caller ever walks it.
long RequestAdapterList(uint32_t headerVersion, AdapterListRecord& list);

// The reconnection after wake: up to 11 list requests, 10 of them after a pause of 1000 ms,
// until one succeeds with a list. Logs, under `function`, the line for giving up or for
// success. Returns the last request's result; on 0 the list may still be null.
long ReestablishLibraryContact(uint32_t headerVersion, const char* function, AdapterListRecord& list);

#if defined(ZORV_TESTING)
namespace testing {
// Sets the reconnection's pause between attempts (1000 ms) for the process, so that a fuzz
// target can make many reconnections; 1000 puts it back.
void SetReconnectPauseMs(uint32_t milliseconds);
}  // namespace testing
#endif

// Types 0 (unknown) and 11 are never chosen.
inline bool IsUsableAdapterType(uint32_t type) {
    return type != kAdapterTypeUnknown && type != kAdapterTypeIpan;
}

// A support query's answer is a yes only when it is nonzero and not a failure of the call
// layer (ND_E_NOT_INITIALIZED, ND_E_TIMEOUT, ND_E_CALL_CANCELLED, ND_E_NO_ENTRY_POINT,
// ND_E_OUT_OF_MEMORY): a query that could not be made is no evidence of support.
bool IsSupportAnswer(long answer);

enum class WakeFeature { NetDetect, RemoteWake };

// Walks the list in order and picks the first adapter of a usable type whose support query
// for `feature` answers yes; logs every entry under `function`. On a pick writes its
// identifier to *adapterId and returns true; otherwise leaves *adapterId alone.
bool FindFirstSupportingAdapter(const WifiAdapterList& list, WakeFeature feature, const char* function,
                                uint32_t* adapterId);

// The i-th entry of a list the library allocated (index below its Count, which
// RequestAdapterList has bounded).
inline const WifiAdapterEntry& AdapterEntry(const WifiAdapterList& list, uint32_t index) {
    const WifiAdapterEntry* entries = list.Entries;
    return entries[index];
}

}  // namespace netDetect

#endif
