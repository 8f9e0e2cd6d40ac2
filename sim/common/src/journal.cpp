// journal.cpp - the call journal of a simulator.
#include "sim_common/journal.h"

#include "sim_common/system.h"

namespace zorv::sim {

// Keeps calls as JSON objects in the order they were recorded and hands them out as copies, counts
// or text. Record numbers and appends an entry under one lock, so seq rises through the list even
// when several threads record at once; the readers take the same lock. HexBytes is a separate
// helper that renders raw bytes as lowercase hex, two digits a byte, or "null" for a null pointer.
std::string HexBytes(const void* data, std::size_t size) {
    if (data == nullptr) return "null";
    static const char digits[] = "0123456789abcdef";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

uint64_t CallJournal::Record(const std::string& call, Json arguments) {
    Json entry = Json::object();
    entry["call"] = call;
    entry["thread"] = system::CurrentThreadId();
    entry["args"] = std::move(arguments);
    std::lock_guard<Mutex> lock(mutex_);
    uint64_t sequence = nextSequence_++;
    entry["seq"] = sequence;
    entries_.push_back(std::move(entry));
    return sequence;
}

void CallJournal::Clear() {
    std::lock_guard<Mutex> lock(mutex_);
    // nextSequence_ is left alone, so numbers are not reused: if the last entry was 7, the first
    // one after clearing is 8.
    entries_.clear();
}

std::vector<Json> CallJournal::Entries() const {
    std::lock_guard<Mutex> lock(mutex_);
    return entries_;
}

std::vector<Json> CallJournal::Entries(const std::string& call) const {
    std::lock_guard<Mutex> lock(mutex_);
    std::vector<Json> selected;
    for (const Json& entry : entries_)
        if (entry["call"] == call) selected.push_back(entry);
    return selected;
}

std::size_t CallJournal::Count(const std::string& call) const {
    std::lock_guard<Mutex> lock(mutex_);
    std::size_t count = 0;
    for (const Json& entry : entries_)
        if (entry["call"] == call) ++count;
    return count;
}

std::string CallJournal::ToJson() const {
    std::lock_guard<Mutex> lock(mutex_);
    // dump() throws on strings that are not valid UTF-8, so binary arguments have to be recorded
    // in a text form such as hex.
    return Json(entries_).dump();
}

std::string CallJournal::ToText() const {
    std::lock_guard<Mutex> lock(mutex_);
    std::string text;
    for (const Json& entry : entries_) {
        // One line per entry: sequence number, call name and compact arguments. The thread is left
        // out here and appears only in the JSON form.
        text += std::to_string(entry["seq"].get<uint64_t>()) + " " + entry["call"].get<std::string>() + " " +
                entry["args"].dump() + "\n";
    }
    return text;
}

}  // namespace zorv::sim
