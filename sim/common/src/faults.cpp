// faults.cpp - per-entry-point fault rules.
#include "sim_common/faults.h"

#include <chrono>

#include "sim_common/scenario.h"

namespace zorv::sim {

FaultRule FaultTable::ParseRule(const Json& rule) {
    FaultRule parsed;
    if (rule.is_object() && rule.contains("result") && rule["result"].is_number_integer()) {
        // Codes are 32-bit: 0x8004xxxx may be written as an unsigned number.
        parsed.result = static_cast<long>(static_cast<int32_t>(rule["result"].get<int64_t>()));
    }
    parsed.skip = Field<unsigned>(rule, "skip", 0);
    parsed.calls = Field<unsigned>(rule, "calls", 0);
    parsed.delayMs = Field<unsigned>(rule, "delay_ms", 0);
    parsed.nullOut = Field<bool>(rule, "null_out", false);
    parsed.hold = Field<bool>(rule, "hold", false);
    parsed.holdAfterOutput = Field<bool>(rule, "hold_after_output", false);
    parsed.waitForCallbacks = Field<bool>(rule, "wait_for_callbacks", false);
    if (rule.is_object() && rule.contains("event_on_caller") && rule["event_on_caller"].is_number_integer())
        parsed.eventOnCaller = static_cast<long>(static_cast<int32_t>(rule["event_on_caller"].get<int64_t>()));
    parsed.leaveThread = Field<bool>(rule, "leave_thread", false);
    parsed.keepCallback = Field<bool>(rule, "keep_callback", false);
    parsed.keepMemory = Field<bool>(rule, "keep_memory", false);
    return parsed;
}

void FaultTable::Load(const Json& faults) {
    // Built before the lock is taken, so a concurrent OnCall sees either the old table or the new
    // one, never a mixture. Anything but an object yields an empty map and so removes all rules.
    std::map<std::string, FaultRule> rules;
    if (faults.is_object())
        for (auto it = faults.begin(); it != faults.end(); ++it) rules[it.key()] = ParseRule(it.value());
    std::lock_guard<Mutex> lock(mutex_);
    rules_ = std::move(rules);
}

void FaultTable::Set(const std::string& entryPoint, const FaultRule& rule) {
    std::lock_guard<Mutex> lock(mutex_);
    rules_[entryPoint] = rule;
}

void FaultTable::Clear(const std::string& entryPoint) {
    std::lock_guard<Mutex> lock(mutex_);
    rules_.erase(entryPoint);
}

FaultOutcome FaultTable::OnCall(const std::string& entryPoint) {
    FaultOutcome outcome;
    {
        std::lock_guard<Mutex> lock(mutex_);
        unsigned number = ++counts_[entryPoint];
        outcome.callNumber = number;
        auto it = rules_.find(entryPoint);
        if (it != rules_.end()) {
            const FaultRule& rule = it->second;
            bool inWindow = number > rule.skip && (rule.calls == 0 || number <= rule.skip + rule.calls);
            if (inWindow) {
                outcome.delayMs = rule.delayMs;
                outcome.fails = rule.result.has_value();
                outcome.result = rule.result.value_or(0);
                outcome.nullOut = rule.nullOut;
                outcome.hold = rule.hold;
                outcome.holdAfterOutput = rule.holdAfterOutput;
                outcome.waitForCallbacks = rule.waitForCallbacks;
                outcome.eventOnCaller = rule.eventOnCaller;
                outcome.leaveThread = rule.leaveThread;
                outcome.keepCallback = rule.keepCallback;
                outcome.keepMemory = rule.keepMemory;
            }
        }
    }
    return outcome;
}

unsigned FaultTable::CallCount(const std::string& entryPoint) const {
    std::lock_guard<Mutex> lock(mutex_);
    auto it = counts_.find(entryPoint);
    return it == counts_.end() ? 0 : it->second;
}

void FaultTable::ResetCounts() {
    std::lock_guard<Mutex> lock(mutex_);
    counts_.clear();
}

void HoldGate::Hold() {
    std::unique_lock<Mutex> lock(mutex_);
    uint64_t generation = generation_;
    ++held_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return generation_ != generation; });
    --held_;
    changed_.notify_all();
}

void HoldGate::ReleaseAll() {
    std::lock_guard<Mutex> lock(mutex_);
    ++generation_;
    changed_.notify_all();
}

unsigned HoldGate::Held() {
    std::lock_guard<Mutex> lock(mutex_);
    return held_;
}

bool HoldGate::WaitHeld(unsigned count, unsigned timeoutMs) {
    std::unique_lock<Mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_ >= count; });
}

}  // namespace zorv::sim
