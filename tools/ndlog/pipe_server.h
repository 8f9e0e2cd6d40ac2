// pipe_server.h - the server end of the product's log pipe "\\.\pipe\DWLP_ZORV_IP1".
//
// The server keeps two pipe instances offered to clients; each one, once a client has joined
// it, is replaced by a new offered instance and then read on its own thread until the client
// leaves. So several module processes may write at once and one after another, and a module
// that joins just after another one still finds a free instance (the module does not wait for
// a busy pipe). Each process's module joins the pipe once, at its first trace, and
// only if the pipe is already offered then; so the collector must be serving before the
// module traces for the first time.
//
// The first instance is created as the first instance of that name: a second collector in the
// same Windows session fails at start instead of taking half of the clients.
// This file and its .cpp are ndlog's one contact with the Windows API.
#ifndef ZORV_TOOLS_NDLOG_PIPE_SERVER_H
#define ZORV_TOOLS_NDLOG_PIPE_SERVER_H

#include <atomic>
#include <functional>
#include <string>

namespace ndlog {

inline constexpr const char kPipeName[] = "\\\\.\\pipe\\DWLP_ZORV_IP1";

class PipeServer {
public:
    // Called on the client's reader thread: a chunk of bytes as read, and the end of a client.
    using DataHandler = std::function<void(unsigned client, const char* data, std::size_t size)>;
    using EndHandler = std::function<void(unsigned client)>;

    PipeServer(DataHandler onData, EndHandler onEnd) : onData_(std::move(onData)), onEnd_(std::move(onEnd)) {}

    // Creates the first pipe instance; false (with the reason in *error) when the pipe cannot
    // be served, for example because another collector serves it already.
    bool Start(std::string* error);
    // Accepts clients for ever, on threads of its own; returns at once.
    void AcceptInBackground();

private:
    void Listen(void* instance);
    void ListenOnNewInstance();

    DataHandler onData_;
    EndHandler onEnd_;
    void* first_[2] = {nullptr, nullptr};
    std::atomic<unsigned> clients_{0};
};

}  // namespace ndlog

#endif
