// pipe_server_win32.cpp - the tests' PipeServer (test_helpers.h) on Windows: one thread per pipe
// instance, overlapped I/O so that the stop event ends every wait. Test builds only.
#include <windows.h>
#include <sddl.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/testing/pipe_messages.h"
#include "platform/testing/test_helpers.h"

namespace zorv::platform::testing {

struct PipeServer::State {
    HANDLE stop = nullptr;
    HANDLE reading = nullptr;   // set while the server reads
    std::vector<HANDLE> pipes;
    std::vector<std::thread> threads;
    bool listening = false;
    PipeMessages messages;

    // Waits for the overlapped operation; false when the server stops first.
    bool Complete(HANDLE pipe, OVERLAPPED* overlapped) {
        HANDLE events[2] = {overlapped->hEvent, stop};
        if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ::CancelIo(pipe);
            DWORD ignored = 0;
            ::GetOverlappedResult(pipe, overlapped, &ignored, TRUE);
            return false;
        }
        return true;
    }

    void Serve(HANDLE pipe) {
        HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        char buffer[4096];
        while (::WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event;
            ::ResetEvent(event);
            if (!::ConnectNamedPipe(pipe, &overlapped)) {
                DWORD error = ::GetLastError();
                if (error == ERROR_IO_PENDING) {
                    if (!Complete(pipe, &overlapped)) break;
                } else if (error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA) {
                    // (ERROR_NO_DATA: the client wrote and left before this wait; what it
                    // wrote is still read below.)
                    ::DisconnectNamedPipe(pipe);
                    continue;
                }
            }
            HANDLE readingOrStop[2] = {reading, stop};
            if (::WaitForMultipleObjects(2, readingOrStop, FALSE, INFINITE) != WAIT_OBJECT_0) {
                ::DisconnectNamedPipe(pipe);
                break;
            }
            std::string message;
            for (;;) {
                overlapped = OVERLAPPED{};
                overlapped.hEvent = event;
                ::ResetEvent(event);
                DWORD bytes = 0;
                BOOL ok = ::ReadFile(pipe, buffer, sizeof buffer, &bytes, &overlapped);
                DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
                if (!ok && error == ERROR_IO_PENDING) {
                    if (!Complete(pipe, &overlapped)) break;
                    ok = ::GetOverlappedResult(pipe, &overlapped, &bytes, FALSE);
                    error = ok ? ERROR_SUCCESS : ::GetLastError();
                }
                if (ok || error == ERROR_MORE_DATA) message.append(buffer, bytes);
                if (ok) {
                    if (!message.empty()) messages.Add(std::move(message));
                    message.clear();
                } else if (error != ERROR_MORE_DATA) {
                    break;   // the client went away, or the server stops
                }
            }
            ::DisconnectNamedPipe(pipe);
        }
        ::CloseHandle(event);
    }
};

PipeServer::PipeServer(const char* pipeName, unsigned instances)
    : PipeServer(pipeName, PipeServerOptions{instances}) {}

namespace {
// The SID string of this process's user; empty when it cannot be read.
std::string OwnUserSidText() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    char* text = nullptr;
    std::string sid;
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length) &&
        ::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        ::LocalFree(text);
    }
    ::CloseHandle(token);
    return sid;
}
}  // namespace

PipeServer::PipeServer(const char* pipeName, const PipeServerOptions& options) : state_(new State) {
    // Owned as asked, open to this process's user (the module's, in the tests), LocalSystem and
    // the administrators.
    const std::string user = OwnUserSidText();
    const std::string sddl = "O:" + (options.owner != nullptr ? std::string(options.owner) : user) + "D:(A;;GA;;;" +
                             user + ")(A;;GA;;;SY)(A;;GA;;;BA)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user.empty() ||
        !::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return;   // not listening
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    state_->stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state_->reading = ::CreateEventA(nullptr, TRUE, options.paused ? FALSE : TRUE, nullptr);
    state_->listening = state_->stop != nullptr && state_->reading != nullptr;
    for (unsigned i = 0; i < options.instances && state_->listening; ++i) {
        HANDLE pipe = ::CreateNamedPipeA(pipeName, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                         PIPE_UNLIMITED_INSTANCES, 0, options.inBufferSize, 0, &attributes);
        if (pipe == INVALID_HANDLE_VALUE) {
            state_->listening = false;
            break;
        }
        state_->pipes.push_back(pipe);
    }
    ::LocalFree(descriptor);
    for (HANDLE pipe : state_->pipes) {
        state_->threads.emplace_back([state = state_.get(), pipe] { state->Serve(pipe); });
    }
}

PipeServer::~PipeServer() {
    if (state_->stop) ::SetEvent(state_->stop);
    for (std::thread& thread : state_->threads) thread.join();
    for (HANDLE pipe : state_->pipes) ::CloseHandle(pipe);
    if (state_->stop) ::CloseHandle(state_->stop);
    if (state_->reading) ::CloseHandle(state_->reading);
}

bool PipeServer::Listening() const { return state_->listening; }
void PipeServer::StartReading() { ::SetEvent(state_->reading); }

std::vector<std::string> PipeServer::Messages() const { return state_->messages.All(); }

bool PipeServer::WaitForMessages(const char* text, std::size_t count, uint32_t milliseconds) const {
    return state_->messages.WaitFor(text, count, milliseconds);
}

}  // namespace zorv::platform::testing
