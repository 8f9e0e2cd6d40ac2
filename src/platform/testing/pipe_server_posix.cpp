// pipe_server_posix.cpp - the tests' PipeServer (test_helpers.h) in the host build: a listening
// Unix socket of message kind at the pipe name's mapped path; one thread accepts, one thread per
// client reads. A pipe's "instances" are how many clients may be connected at once; a client
// beyond them is refused, as a busy pipe is. A paused server accepts but reads nothing until
// StartReading, so that writers fill the socket's buffer and then wait. Test builds only.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_paths.h"
#include "platform/testing/pipe_messages.h"
#include "platform/testing/test_helpers.h"

namespace zorv::platform::testing {

struct PipeServer::State {
    std::string path;
    int listener = -1;
    int stop[2] = {-1, -1};   // written once to end every thread
    unsigned instances = 0;
    bool listening = false;
    std::thread acceptor;
    PipeMessages messages;
    std::mutex mutex;   // guards what follows
    std::vector<std::thread> readers;
    unsigned connected = 0;
    bool reading = true;   // guarded by mutex
    std::condition_variable readingChanged;

    // Waits until the server reads (or stops: false).
    bool WaitUntilReading() {
        std::unique_lock<std::mutex> lock(mutex);
        readingChanged.wait(lock, [&] { return reading || stopping; });
        return !stopping;
    }
    bool stopping = false;   // guarded by mutex

    // Waits until fd is readable; false when the server stops first.
    bool Readable(int fd) const {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop[0], POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            return (fds[1].revents & POLLIN) == 0;
        }
    }

    void Accept() {
        while (Readable(listener)) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard<std::mutex> lock(mutex);
            if (connected >= instances) {
                ::close(client);
                continue;
            }
            ++connected;
            readers.emplace_back([this, client] { Read(client); });
        }
    }

    void Read(int client) {
        std::vector<char> buffer(65536);
        while (WaitUntilReading() && Readable(client)) {
            const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
            if (got <= 0) break;   // the client went away
            messages.Add(std::string(buffer.data(), static_cast<std::size_t>(got)));
        }
        ::close(client);
        std::lock_guard<std::mutex> lock(mutex);
        --connected;
    }
};

PipeServer::PipeServer(const char* pipeName, unsigned instances)
    : PipeServer(pipeName, PipeServerOptions{instances, 65536, false}) {}

PipeServer::PipeServer(const char* pipeName, const PipeServerOptions& options) : state_(new State) {
    State& state = *state_;
    state.instances = options.instances;
    state.reading = !options.paused;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!host::MapPipeName(pipeName, address.sun_path, sizeof address.sun_path)) return;
    state.path = address.sun_path;
    CreateDirectories(state.path.substr(0, state.path.rfind('/')).c_str());
    ::unlink(state.path.c_str());   // a socket left by an earlier run
    if (::pipe2(state.stop, O_CLOEXEC) != 0) return;
    state.listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (state.listener < 0) return;
    if (::bind(state.listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state.listener, 64) != 0) {
        return;
    }
    state.listening = true;
    state.acceptor = std::thread([&state] { state.Accept(); });
}

PipeServer::~PipeServer() {
    State& state = *state_;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.stopping = true;
    }
    state.readingChanged.notify_all();
    if (state.stop[1] >= 0) {
        const char one = 1;
        (void)::write(state.stop[1], &one, 1);
    }
    if (state.acceptor.joinable()) state.acceptor.join();
    // No reader starts after the acceptor has ended.
    for (std::thread& reader : state.readers) reader.join();
    if (state.listener >= 0) ::close(state.listener);
    if (state.listening) ::unlink(state.path.c_str());
    for (int fd : state.stop)
        if (fd >= 0) ::close(fd);
}

bool PipeServer::Listening() const { return state_->listening; }

void PipeServer::StartReading() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->reading = true;
    }
    state_->readingChanged.notify_all();
}

std::vector<std::string> PipeServer::Messages() const { return state_->messages.All(); }

bool PipeServer::WaitForMessages(const char* text, std::size_t count, uint32_t milliseconds) const {
    return state_->messages.WaitFor(text, count, milliseconds);
}

}  // namespace zorv::platform::testing
