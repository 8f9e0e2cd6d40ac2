// whitelist.cpp - GetWhiteListApps: the application whitelist of the product settings.
//
// "WhiteList" is a multi-string in the primary key, else in the OEM key. Each entry runs from
// its first ASCII letter or digit to its zero byte, with trailing bytes that are not letters
// or digits stripped; it is stored in lower case, cut at kWhiteListEntryBytes - 1 characters.
// Empty strings and leading punctuation or blanks are skipped. At most kWhiteListSlots entries
// are stored: later entries of the value are ignored, so the table is never overrun.
#include <cstring>

#include "config/settings_reader.h"
#include "config/settings_table.h"
#include "log/trace.h"

namespace netDetect {
namespace {

namespace platform = zorv::platform;

constexpr const char kWhiteListName[] = "GetWhiteListApps";
constexpr uint32_t kInitialBufferBytes = kWhiteListSlots * kWhiteListEntryBytes;   // 2600
constexpr uint32_t kFewestUsefulBytes = 6;

// A buffer from platform::Allocate, freed when it goes out of scope.
class ValueBuffer {
public:

    // Replaces the buffer by one of `bytes` bytes; false (and no buffer) when out of memory.
    bool Resize(uint32_t bytes) {
        data_.Reset();
        data_.Reset(static_cast<char*>(platform::Allocate(bytes)));
        bytes_ = data_ ? bytes : 0;
        return static_cast<bool>(data_);
    }
    char* Data() const { return data_.Get(); }
    uint32_t Bytes() const { return bytes_; }

private:
    platform::UniqueMemory<char> data_;
    uint32_t bytes_ = 0;
};

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Parses the `n` bytes of a multi-string into the whitelist table; returns the entry count.
int ParseWhiteList(const char* data, uint32_t n) {
    if (n < kFewestUsefulBytes) return 0;
    unsigned count = 0;
    uint32_t pos = 0;
    while (count < kWhiteListSlots) {
        while (pos < n && !IsLetterOrDigit(data[pos])) ++pos;
        if (pos >= n) break;
        const uint32_t start = pos;
        while (pos < n && data[pos] != '\0') ++pos;
        uint32_t end = pos;
        while (end > start && !IsLetterOrDigit(data[end - 1])) --end;

        uint32_t length = end - start;
        if (length > kWhiteListEntryBytes - 1) length = kWhiteListEntryBytes - 1;
        char* slot = ProductSettings.WhiteList[count];
        for (uint32_t i = 0; i < length; ++i) slot[i] = ToLower(data[start + i]);
        slot[length] = '\0';
        ++count;

        ++pos;   // the zero byte
        if (pos >= n - 1) break;
    }
    return static_cast<int>(count);
}

}  // namespace

int GetWhiteListApps() {
    platform::RegistryKey key;
    const long status = platform::RegistryOpenKey(settings::kPrimaryKeyPath, &key);
    if (status != 0) {
        TraceLog(3, kWhiteListName, "Unable to open the root registry key, GLE=%d\n", static_cast<int>(status));
        return 0;
    }
    ValueBuffer buffer;
    if (!buffer.Resize(kInitialBufferBytes)) {
        TraceLog(3, kWhiteListName, "Out of memory \n");
        return 0;
    }

    bool triedOem = false;
    uint32_t size = 0;
    for (;;) {
        size = buffer.Bytes();
        const long read = platform::RegistryGetValue(key.Get(), "WhiteList",
                                                     platform::kRestrictMultiString, buffer.Data(), &size);
        if (read == 0) break;
        if (read == platform::kErrorFileNotFound) {
            if (triedOem) return 0;
            triedOem = true;
            key.Reset();
            if (platform::RegistryOpenKey(settings::kOemKeyPath, &key) != 0) return 0;
            continue;
        }
        if (read == platform::kErrorMoreData) {
            if (!buffer.Resize(size)) {
                TraceLog(3, kWhiteListName, "Out of memory \n");
                return 0;
            }
            continue;
        }
        TraceLog(3, kWhiteListName, "Unable to read whiltelist from the registry, GLE=%d\n",
                 static_cast<int>(platform::GetLastError()));
        return 0;
    }
    if (size > buffer.Bytes()) size = buffer.Bytes();
    return ParseWhiteList(buffer.Data(), size);
}

}  // namespace netDetect
