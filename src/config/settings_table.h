// settings_table.h - the table of product settings that drives RegInit's one reader.
//
// Each row names a registry value, where it is looked up, its built-in default, the field of
// ProductSettings it fills and the rule that checks it. Rules marked "always" apply as soon as
// the value is read; the others are range checks that apply only when DebugEnabled is 0, in
// the order of ValidationOrder() (the battery chains run from the top threshold down, and a
// value capped by another field comes after that field). The whitelist is read apart from the
// table, by GetWhiteListApps, after every row.
#ifndef ZORV_CONFIG_SETTINGS_TABLE_H
#define ZORV_CONFIG_SETTINGS_TABLE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "config/product_keys.h"
#include "settings/settings.h"

namespace netDetect::settings {

// Where a number field lives: a plain field, or one of the two atomics the trace log reads.
class NumberField {
public:
    using Plain = uint32_t ProductSettingsRecord::*;
    using Shared = std::atomic<uint32_t> ProductSettingsRecord::*;
    constexpr NumberField() = default;
    constexpr NumberField(Plain plain) : plain_(plain) {}
    constexpr NumberField(Shared shared) : shared_(shared) {}

    constexpr bool IsSet() const { return plain_ != nullptr || shared_ != nullptr; }
    constexpr Plain PlainMember() const { return plain_; }
    uint32_t Load(const ProductSettingsRecord& record) const {
        return plain_ ? record.*plain_ : (record.*shared_).load(std::memory_order_relaxed);
    }
    void Store(ProductSettingsRecord& record, uint32_t value) const {
        if (plain_) record.*plain_ = value;
        else (record.*shared_).store(value, std::memory_order_relaxed);
    }

private:
    Plain plain_ = nullptr;
    Shared shared_ = nullptr;
};

// Where a text field lives and how many bytes it holds, its terminating zero included.
struct TextField {
    char* (*at)(ProductSettingsRecord& record) = nullptr;
    uint32_t bytes = 0;
};
template <auto Member>
constexpr TextField TextAt() {
    return TextField{[](ProductSettingsRecord& record) -> char* { return record.*Member; },
                     static_cast<uint32_t>(sizeof(std::declval<ProductSettingsRecord&>().*Member))};
}

enum class Source : uint8_t {
    Oem,             // the OEM key only
    FeatureSwitch,   // the primary key only, through GetZorvFeatureEnabledState
    PrimaryThenOem,  // the primary key, else the OEM key, else the default
};

enum class Check : uint8_t {
    None,
    Range,             // rounded down to `multiple` (if any); outside low..high becomes
                       // `fallback`; then at most the field `limit` (if any)
    NotBelow,          // less than the field `limit` becomes limit + step
    LowestBit,         // only bit 0 remains
    PortText,          // a text with anything but digits, blanks or controls becomes empty
    SecondsWhenUnset,  // 0xFFFFFFFF: the value `alternate` (default `fallback`) in seconds,
                       // scaled to milliseconds when it is 10 or less
};

struct Rule {
    Check check = Check::None;
    bool always = false;       // applies even when DebugEnabled is set
    uint32_t low = 0;
    uint32_t high = UINT32_MAX;
    uint32_t fallback = 0;
    uint32_t multiple = 0;
    uint32_t step = 0;
    NumberField limit;
    const char* alternate = nullptr;
};

struct Setting {
    const char* name;
    Source source;
    NumberField number;        // set for numbers
    TextField text;            // set for texts
    uint32_t defaultValue;     // numbers only; an absent text keeps the field's content
    NumberField preference;    // feature switches: the OEM preference that governs them
    Rule rule;
};

struct SettingTable {
    const Setting* rows;
    std::size_t count;
    const Setting* begin() const { return rows; }
    const Setting* end() const { return rows + count; }
};

// Every setting in the order RegInit reads it.
SettingTable Settings();

// The rows whose range checks apply when DebugEnabled is 0, in the order they run.
struct ValidationSequence {
    const Setting* const* rows;
    std::size_t count;
    const Setting* const* begin() const { return rows; }
    const Setting* const* end() const { return rows + count; }
};
ValidationSequence ValidationOrder();

}  // namespace netDetect::settings

#endif
