// pipe_server.cpp - named-pipe server instances and their reader threads.
#include "pipe_server.h"

#include <thread>

#include <windows.h>

namespace ndlog {
namespace {

constexpr DWORD kBufferSize = 64 * 1024;

HANDLE CreateInstance(bool first) {
    DWORD openMode = PIPE_ACCESS_INBOUND | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    return CreateNamedPipeA(kPipeName, openMode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                            PIPE_UNLIMITED_INSTANCES, kBufferSize, kBufferSize, 0, nullptr);
}

}  // namespace

bool PipeServer::Start(std::string* error) {
    // An existing server answers the wait (at once, or with a time-out when all its instances
    // are busy); without one the name is not found. Not every system honours the first-
    // instance flag below, so the wait is asked first.
    if (WaitNamedPipeA(kPipeName, 1) || GetLastError() != ERROR_FILE_NOT_FOUND) {
        *error = std::string(kPipeName) + " is already served (is another collector running?)";
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        HANDLE pipe = CreateInstance(i == 0);
        if (pipe == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            *error = std::string("cannot serve ") + kPipeName + ": error " + std::to_string(code) +
                     (code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY ? " (is another collector running?)" : "");
            if (i == 1) CloseHandle(static_cast<HANDLE>(first_[0]));
            return false;
        }
        first_[i] = pipe;
    }
    return true;
}

void PipeServer::AcceptInBackground() {
    for (void* instance : first_) std::thread([this, instance] { Listen(instance); }).detach();
}

void PipeServer::ListenOnNewInstance() {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    while ((pipe = CreateInstance(false)) == INVALID_HANDLE_VALUE) Sleep(10);
    std::thread([this, pipe] { Listen(pipe); }).detach();
}

void PipeServer::Listen(void* instance) {
    HANDLE pipe = static_cast<HANDLE>(instance);
    BOOL connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    ListenOnNewInstance();   // offer a free instance again before serving this client
    if (connected) {
        unsigned client = ++clients_;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) || GetLastError() == ERROR_MORE_DATA) {
            if (read > 0) onData_(client, buffer, read);
        }
        DisconnectNamedPipe(pipe);
        onEnd_(client);
    }
    CloseHandle(pipe);
}

}  // namespace ndlog
