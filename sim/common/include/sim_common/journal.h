// journal.h - the thread-safe record of every call a simulator receives.
//
// An entry holds a sequence number, the entry point's (or event's) name, the calling thread
// and the arguments as the simulator describes them: a JSON object of named values, where the
// bytes of a record handed over are a hex string (HexBytes). Tests read the journal through a
// simulator's control export as JSON text (ToJson) or one line per entry (ToText).
// Used by the simulators in sim/.
#ifndef ZORV_SIM_COMMON_JOURNAL_H
#define ZORV_SIM_COMMON_JOURNAL_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim_common/slim_lock.h"

namespace zorv::sim {

using Json = nlohmann::json;

// Lower-case hex of `size` bytes, two digits per byte, no separators ("00000100...").
// A null pointer gives "null" (the record was not handed over).
std::string HexBytes(const void* data, std::size_t size);

class CallJournal {
public:
    // Appends {"seq", "call", "thread", "args"}; returns the sequence number (from 1).
    uint64_t Record(const std::string& call, Json arguments = Json::object());
    void Clear();   // entries go, the sequence numbers go on
    std::vector<Json> Entries() const;
    std::vector<Json> Entries(const std::string& call) const;
    std::size_t Count(const std::string& call) const;
    // The whole journal: a JSON array of the entries, oldest first.
    std::string ToJson() const;
    // One line per entry: "<seq> <call> <args as compact JSON>".
    std::string ToText() const;

private:
    mutable Mutex mutex_;
    std::vector<Json> entries_;
    uint64_t nextSequence_ = 1;
};

}  // namespace zorv::sim

#endif
