#include "result_names.h"

#include <cstdio>
#include <cstring>

#include "netdetect/ELWAWLAN.h"

namespace ndctl {
namespace {

struct NamedCode {
    long code;
    const char* name;
};

// Takes value and text from one identifier, so the two cannot drift apart; # keeps the spelling
// even if the identifier is itself a macro.
#define ND_NAMED(code) {code, #code}
const NamedCode kCodes[] = {
    {0, "S_OK"},
    {2, "ERROR_FILE_NOT_FOUND"},
    {8, "ERROR_NOT_ENOUGH_MEMORY"},
    {87, "ERROR_INVALID_PARAMETER"},
    {1247, "ERROR_ALREADY_INITIALIZED"},
    {1610, "ERROR_BAD_CONFIGURATION"},   // this repository's simulators: a scenario they cannot use
    ND_NAMED(ND_E_OUT_OF_MEMORY),
    ND_NAMED(ND_E_NO_ADAPTER),
    ND_NAMED(ND_E_DRIVER_CALL_FAILED),
    ND_NAMED(ND_E_NOT_INITIALIZED),
    ND_NAMED(ND_E_LIBRARY_RECONNECT),
    ND_NAMED(ND_E_EXCEPTION),
    ND_NAMED(ND_E_POWER_TEST_FAILED),
    ND_NAMED(ND_E_DEVICE_POWER_OFF),
    ND_NAMED(ND_E_THREAD_CREATE),
    ND_NAMED(ND_E_BAD_DATA),
    ND_NAMED(ND_E_CALL_CANCELLED),
    ND_NAMED(ND_E_NO_ENTRY_POINT),
    ND_NAMED(ND_E_SYNC_CREATE),
    ND_NAMED(ND_E_TIMEOUT),
    ND_NAMED(ND_E_INIT_PENDING),
    ND_NAMED(ND_E_DEFERRED_INIT_FAILED),
    ND_NAMED(ND_E_INVALID_ARG),
    ND_NAMED(ND_E_NOT_SUPPORTED),
    ND_NAMED(ND_E_MISSING_ENTRY_01), ND_NAMED(ND_E_MISSING_ENTRY_02), ND_NAMED(ND_E_MISSING_ENTRY_03),
    ND_NAMED(ND_E_MISSING_ENTRY_04), ND_NAMED(ND_E_MISSING_ENTRY_05), ND_NAMED(ND_E_MISSING_ENTRY_06),
    ND_NAMED(ND_E_MISSING_ENTRY_07), ND_NAMED(ND_E_MISSING_ENTRY_08), ND_NAMED(ND_E_MISSING_ENTRY_09),
    ND_NAMED(ND_E_MISSING_ENTRY_10), ND_NAMED(ND_E_MISSING_ENTRY_11), ND_NAMED(ND_E_MISSING_ENTRY_12),
    ND_NAMED(ND_E_MISSING_ENTRY_13), ND_NAMED(ND_E_MISSING_ENTRY_14), ND_NAMED(ND_E_MISSING_ENTRY_15),
    ND_NAMED(ND_E_MISSING_ENTRY_16), ND_NAMED(ND_E_MISSING_ENTRY_17),
};
#undef ND_NAMED

// The position is the wake reason's value, so entries may not be reordered or left out;
// ELWA_WAKE_ERROR is 11.
const char* const kWakeReasons[] = {
    "ELWA_WAKE_NONE",     "ELWA_WAKE_NET_DETECT", "ELWA_WAKE_REASON_2", "ELWA_WAKE_REASON_3",
    "ELWA_WAKE_PACKET",   "ELWA_WAKE_REASON_5",   "ELWA_WAKE_REASON_6", "ELWA_WAKE_REASON_7",
    "ELWA_WAKE_REASON_8", "ELWA_WAKE_REASON_9",   "ELWA_WAKE_REASON_10", "ELWA_WAKE_ERROR",
};

}  // namespace

const char* ResultName(long code) {
    for (const NamedCode& named : kCodes) {
        if (named.code == code) return named.name;
    }
    return nullptr;
}

// For 87 the text is "ERROR_INVALID_PARAMETER (0x00000057)". snprintf cuts a text that does not
// fit and still terminates it, provided size is not zero.
const char* DescribeResult(long code, char* buffer, unsigned size) {
    const char* name = ResultName(code);
    if (name) {
        std::snprintf(buffer, size, "%s (0x%08lX)", name, static_cast<unsigned long>(code));
    } else {
        std::snprintf(buffer, size, "0x%08lX", static_cast<unsigned long>(code));
    }
    return buffer;
}

// Unlike ResultName this does not return null: a negative reason, or one of 12 and above, gets the
// fallback text.
const char* WakeReasonName(int reason) {
    if (reason >= 0 && reason < static_cast<int>(sizeof kWakeReasons / sizeof kWakeReasons[0])) {
        return kWakeReasons[reason];
    }
    return "unknown wake reason";
}

const char* FileErrorReason(int error) { return std::strerror(error); }

}  // namespace ndctl
