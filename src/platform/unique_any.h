// unique_any.h - one owner template for every resource the module holds: a value, the value
// that means "none" and the function that releases it, so that each kind of handle is owned,
// moved and released the same way. Generic and header-only; the release functions belong to
// the per-platform files.
#ifndef ZORV_PLATFORM_UNIQUE_ANY_H
#define ZORV_PLATFORM_UNIQUE_ANY_H

namespace zorv::platform {

template <typename Value>
constexpr Value NullValue() { return nullptr; }

// Owns one Value. Close(value) releases it (its result is ignored); Invalid() is the value that
// holds nothing, which Close never sees.
template <typename Value, auto Close, auto Invalid = &NullValue<Value>>
class UniqueAny {
public:
    UniqueAny() noexcept : value_(Invalid()) {}
    explicit UniqueAny(Value value) noexcept : value_(value) {}
    ~UniqueAny() { Reset(); }
    UniqueAny(UniqueAny&& other) noexcept : value_(other.Release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;

    Value Get() const noexcept { return value_; }
    Value operator->() const noexcept { return value_; }   // for owners of pointers to records
    explicit operator bool() const noexcept { return value_ != Invalid(); }
    // Gives the value up without releasing it.
    Value Release() noexcept {
        Value value = value_;
        value_ = Invalid();
        return value;
    }
    // Releases what is held and gives the place for a new value, for an out-parameter.
    Value* Put() noexcept {
        Reset();
        return &value_;
    }
    // Releases what is held and takes `value` instead.
    void Reset(Value value = Invalid()) noexcept {
        if (value_ != Invalid()) Close(value_);
        value_ = value;
    }

private:
    Value value_;
};

}  // namespace zorv::platform

#endif
