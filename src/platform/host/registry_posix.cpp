// registry_posix.cpp - the in-memory HKEY_LOCAL_MACHINE of the host build.
#include "platform/host/registry_posix.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zorv::platform::registry {
namespace {

// Masks out flags such as kNoExpand, so that GetValue compares only the type bits with
// kRestrictDword.
constexpr uint32_t kRestrictAny = 0x0000FFFFu;
constexpr uint32_t kNoExpand = 0x10000000u;   // RRF_NOEXPAND

struct Value {
    // The map's key is lower case; this spelling is what EnumerateValueNames hands out.
    std::string name;   // as written
    uint32_t type = kNone;
    std::vector<unsigned char> bytes;
};

// The mutex guards the whole map, and it isn't recursive: a function that holds it must not call
// Open or another function that locks it.
struct Store {
    std::mutex mutex;
    // Every key by its normalized path ("" is HKEY_LOCAL_MACHINE itself); a key's values by
    // their lower-case name.
    std::map<std::string, std::map<std::string, Value>> keys{{std::string(), {}}};
};

Store& TheStore() {
    static Store* const store = new Store;   // never destroyed: read until the process ends
    return *store;
}

// Holds a path and no pointer into the map, so deleting the key can't leave the handle dangling.
// Each use looks the path up again, and a key created anew at the same path is found through the
// old handle.
struct OpenKey {
    std::string path;
};

// Null counts as the empty string. Only A to Z are folded, independent of the locale.
std::string Lower(const char* text) {
    std::string lower = text != nullptr ? text : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// "Software\\Halvex\\\\Wireless\\" gives "software\\halvex\\wireless".
std::string Normalize(const char* subKey) {
    std::string path;
    for (char c : Lower(subKey)) {
        if (c == '/') c = '\\';
        if (c == '\\' && (path.empty() || path.back() == '\\')) continue;
        path += c;
    }
    // The loop lets no two separators stand together, so at most one is left to remove here.
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

bool IsText(uint32_t type) { return type == kString || type == kExpandString || type == kMultiString; }

// The type's bit in a restriction mask; an unknown type gives 0, which GetValue refuses under
// every restriction.
uint32_t RestrictionBit(uint32_t type) {
    switch (type) {
        case kNone: return 0x01;
        case kString: return 0x02;
        case kExpandString: return 0x04;
        case kBinary: return 0x08;
        case kDword: return 0x10;
        case kMultiString: return 0x20;
        case kQword: return 0x40;
        default: return 0;
    }
}

// A REG_EXPAND_SZ as RegGetValueA hands it back without RRF_NOEXPAND: a REG_SZ with every
// %NAME% of a set environment variable replaced by its value (others stay as they are).
Value Expanded(const Value& value) {
    const std::string text(value.bytes.begin(), value.bytes.end());
    std::string out;
    // Stops at the first zero, so a stored terminator isn't copied and the one appended below is
    // the only one.
    for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
        const std::size_t close = text[at] == '%' ? text.find('%', at + 1) : std::string::npos;
        const char* variable =
            close != std::string::npos ? std::getenv(text.substr(at + 1, close - at - 1).c_str()) : nullptr;
        // An empty name ("%%") or an unset variable copies just this one character, and its
        // closing percent sign may then open another name: with NO unset and A set to 1, "%NO%A%"
        // becomes "%NO1".
        if (variable != nullptr && close > at + 1) {
            out += variable;
            at = close + 1;
        } else {
            out += text[at++];
        }
    }
    Value expanded;
    expanded.type = kString;
    expanded.bytes.assign(out.begin(), out.end());
    expanded.bytes.push_back(0);
    return expanded;
}

// The bytes a read hands back: a text gains the zeros it lacks.
std::vector<unsigned char> ReadableBytes(const Value& value) {
    std::vector<unsigned char> bytes = value.bytes;
    if (!IsText(value.type)) return bytes;
    const std::size_t zeros = value.type == kMultiString ? 2 : 1;
    // Counts the zeros already at the end, up to the number required: a multi-string stored as
    // "a\0" has one of two and grows from 2 bytes to 3.
    std::size_t present = 0;
    while (present < zeros && present < bytes.size() && bytes[bytes.size() - 1 - present] == 0) ++present;
    if (value.type == kMultiString && bytes.size() == 1 && present == 1) return bytes;   // the empty list "\0"
    bytes.insert(bytes.end(), zeros - present, 0);
    return bytes;
}

}  // namespace

long Open(const char* subKey, bool create, RegistryKeyHandle* key) {
    Store& store = TheStore();
    const std::string path = Normalize(subKey);
    std::lock_guard<std::mutex> lock(store.mutex);
    if (store.keys.count(path) == 0) {
        if (!create) return kErrorFileNotFound;
        // Enters each parent first: for "a\b\c" these are "a" and "a\b". emplace leaves a level
        // that already exists, with its values, untouched.
        for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
            store.keys.emplace(path.substr(0, at), std::map<std::string, Value>{});
        store.keys.emplace(path, std::map<std::string, Value>{});
    }
    *key = new OpenKey{path};
    return 0;
}

// Frees the handle's object only; the key and its values stay in the store.
void Close(RegistryKeyHandle key) { delete static_cast<OpenKey*>(key); }

long GetValue(RegistryKeyHandle key, const char* valueName, uint32_t restriction, void* data, uint32_t* size) {
    if (key == nullptr || (data != nullptr && size == nullptr)) return kErrorInvalidParameter;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto found = store.keys.find(static_cast<OpenKey*>(key)->path);
    if (found == store.keys.end()) return kErrorKeyDeleted;
    auto stored = found->second.find(Lower(valueName));
    if (stored == found->second.end()) return kErrorFileNotFound;
    const bool expand = stored->second.type == kExpandString && (restriction & kNoExpand) == 0;
    // Expansion changes the type to kString, so the check below needs the restriction to admit
    // kString, not kExpandString.
    const Value value = expand ? Expanded(stored->second) : stored->second;
    if ((restriction & RestrictionBit(value.type)) == 0) return kErrorUnsupportedType;
    // Applies only when the type bits equal kRestrictDword; a wider restriction that admits binary
    // takes any length.
    if (value.type == kBinary && (restriction & kRestrictAny) == kRestrictDword && value.bytes.size() != 4) {
        return kErrorDatatypeMismatch;
    }
    const std::vector<unsigned char> bytes = ReadableBytes(value);
    const uint32_t needed = static_cast<uint32_t>(bytes.size());
    if (data == nullptr) {
        // With data and size both null the call still tells whether the value exists and its type
        // is admitted.
        if (size != nullptr) *size = needed;
        return 0;
    }
    if (*size < needed) {
        *size = needed;
        return kErrorMoreData;
    }
    // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
    if (needed > 0) std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return 0;
}

long EnumerateValueNames(RegistryKeyHandle key, RegistryValueNameVisitor visit, void* context) {
    if (key == nullptr || visit == nullptr) return kErrorInvalidParameter;
    // Names are copied under the lock and visited after it, so visit may call back into the
    // registry; by then a listed value may already be gone.
    std::vector<std::string> names;
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        auto found = store.keys.find(static_cast<OpenKey*>(key)->path);
        if (found == store.keys.end()) return kErrorKeyDeleted;
        for (const auto& entry : found->second)
            if (entry.second.name.size() <= 255) names.push_back(entry.second.name);
    }
    for (const std::string& name : names) visit(context, name.c_str());
    return 0;
}

bool SetValue(const char* subKey, const char* name, uint32_t type, const void* data, uint32_t bytes) {
    RegistryKeyHandle created = nullptr;
    // Open takes the lock itself, so it must finish before the lock below. Another thread can
    // delete the key in between, hence the second lookup.
    if (Open(subKey, true, &created) != 0) return false;
    Close(created);
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto found = store.keys.find(Normalize(subKey));
    if (found == store.keys.end()) return false;
    // Finds the value whatever the case of its name, or creates it; an overwrite also replaces the
    // spelling, type and bytes.
    Value& value = found->second[Lower(name)];
    value.name = name != nullptr ? name : "";
    value.type = type;
    const auto* first = static_cast<const unsigned char*>(data);
    // Null data stores an empty value, whatever bytes says.
    value.bytes.assign(first, first + (data != nullptr ? bytes : 0));
    return true;
}

bool DeleteValue(const char* subKey, const char* name) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto found = store.keys.find(Normalize(subKey));
    return found != store.keys.end() && found->second.erase(Lower(name)) > 0;
}

bool DeleteTree(const char* subKey) {
    Store& store = TheStore();
    const std::string path = Normalize(subKey);
    std::lock_guard<std::mutex> lock(store.mutex);
    for (auto it = store.keys.begin(); it != store.keys.end();) {
        // The separator test keeps siblings apart: deleting "a\b" takes "a\b\c" but not "a\bc".
        // For the empty path every other key lies below.
        const bool below = it->first.size() > path.size() && it->first.compare(0, path.size(), path) == 0 &&
                           (path.empty() || it->first[path.size()] == '\\');
        if (below || (it->first == path && !path.empty())) {
            it = store.keys.erase(it);
        } else {
            ++it;
        }
    }
    // The root's entry is emptied, not erased, since opening the empty path without create relies
    // on finding it.
    if (path.empty()) store.keys[std::string()].clear();
    return true;
}

void Clear() { DeleteTree(""); }

}  // namespace zorv::platform::registry
