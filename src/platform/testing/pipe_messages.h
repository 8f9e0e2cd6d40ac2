// pipe_messages.h - the messages that the tests' PipeServer (test_helpers.h) has received, in
// the order they arrived, and the wait for them: the same on every platform, so both servers
// (pipe_server_win32.cpp, pipe_server_posix.cpp) keep theirs in one of these. Test builds only.
#ifndef ZORV_PLATFORM_TESTING_PIPE_MESSAGES_H
#define ZORV_PLATFORM_TESTING_PIPE_MESSAGES_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zorv::platform::testing {

class PipeMessages {
public:
    void Add(std::string message) {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(std::move(message));
        arrived_.notify_all();
    }
    std::vector<std::string> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    // Waits until `count` messages that contain `text` have arrived, or the time-out passes.
    bool WaitFor(const char* text, std::size_t count, uint32_t milliseconds) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
            std::size_t found = 0;
            for (const std::string& message : messages_)
                if (message.find(text) != std::string::npos) ++found;
            return found >= count;
        });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<std::string> messages_;
};

}  // namespace zorv::platform::testing

#endif
