// pipe_server.cpp - named-pipe server instances, their security and their reader threads.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include "pipe_server.h"

#include <atomic>
#include <thread>
#include <vector>

#include <windows.h>
#include <sddl.h>

namespace ndlog {
namespace {

constexpr DWORD kBufferSize = 64 * 1024;
constexpr DWORD kPipeMode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;

// The SID string of this process's user, empty when it cannot be read.
std::string OwnUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    std::string sid;
    char* text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// Whether this process counts as a member of the local Administrators (an elevated
// administrator or LocalSystem; a group held for deny only does not count).
bool IsAdministrator() {
    unsigned char administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    BOOL member = FALSE;
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
           CheckTokenMembership(nullptr, administrators, &member) && member;
}

}  // namespace

std::string InstanceSecurityDescriptor(const std::string& ownUserSid, const std::string& ownerSid) {
    // Protected (no inherited entries): LocalSystem and the local administrators may write,
    // the collector's own user may do everything (create instances, read); nobody else.
    return "O:" + ownerSid + "D:P(A;;GW;;;SY)(A;;GW;;;BA)(A;;GA;;;" + ownUserSid + ")";
}

struct PipeServer::State : std::enable_shared_from_this<PipeServer::State> {
    DataHandler onData;
    EndHandler onEnd;
    InstanceObserver onInstance;
    std::string pipeName;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<HANDLE> first;
    std::atomic<unsigned> clients{0};

    ~State() {
        if (descriptor != nullptr) LocalFree(descriptor);
    }

    HANDLE CreateInstance(bool firstInstance) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        const DWORD openMode = PIPE_ACCESS_INBOUND | (firstInstance ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
        HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), openMode, kPipeMode, PIPE_UNLIMITED_INSTANCES,
                                       kBufferSize, kBufferSize, 0, &attributes);
        if (pipe != INVALID_HANDLE_VALUE && onInstance) onInstance(pipe, openMode, kPipeMode);
        return pipe;
    }

    // A new instance in place of one a client took: created at once on this thread, then
    // listened on by a thread of its own; when the system refuses it, that thread retries.
    void OfferInstance() {
        auto self = shared_from_this();
        HANDLE pipe = CreateInstance(false);
        std::thread([self, pipe] {
            HANDLE instance = pipe;
            while (instance == INVALID_HANDLE_VALUE) {
                Sleep(50);
                instance = self->CreateInstance(false);
            }
            self->Listen(instance);
        }).detach();
    }

    void Listen(HANDLE pipe) {
        // A client may join the instance before this thread waits on it (ERROR_PIPE_CONNECTED),
        // and on a busy machine may even have written all its lines and left by then
        // (ERROR_NO_DATA): its lines are still in the instance and are read all the same.
        const bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED ||
                               GetLastError() == ERROR_NO_DATA;
        OfferInstance();   // a free instance again before this client is served
        if (connected) Serve(pipe);
        CloseHandle(pipe);
    }

    void Serve(HANDLE pipe) {
        Client client;
        client.number = ++clients;
        ULONG processId = 0;
        if (GetNamedPipeClientProcessId(pipe, &processId)) client.processId = processId;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) || GetLastError() == ERROR_MORE_DATA) {
            if (read > 0) onData(client, buffer, read);
        }
        DisconnectNamedPipe(pipe);
        onEnd(client);
    }
};

PipeServer::PipeServer(DataHandler onData, EndHandler onEnd, std::string pipeName)
    : state_(std::make_shared<State>()) {
    state_->onData = std::move(onData);
    state_->onEnd = std::move(onEnd);
    state_->pipeName = std::move(pipeName);
}

void PipeServer::ObserveInstances(InstanceObserver observer) { state_->onInstance = std::move(observer); }

bool PipeServer::Start(std::string* error) {
    const std::string& name = state_->pipeName;
    // An existing server answers the wait (at once, or with a time-out when all its instances
    // are busy); without one the name is not found. Not every system honours the first-
    // instance flag below, so the wait is asked first.
    if (WaitNamedPipeA(name.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND) {
        *error = name + " is already served (is another collector running?)";
        return false;
    }
    const std::string sid = OwnUserSid();
    const std::string descriptor = InstanceSecurityDescriptor(sid, IsAdministrator() ? "BA" : sid);
    if (sid.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor.c_str(), SDDL_REVISION_1,
                                                                             &state_->descriptor, nullptr)) {
        *error = "cannot build the pipe's security descriptor: error " + std::to_string(GetLastError());
        return false;
    }
    for (unsigned i = 0; i < kFreeInstances; ++i) {
        HANDLE pipe = state_->CreateInstance(i == 0);
        if (pipe == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            *error = "cannot serve " + name + ": error " + std::to_string(code) +
                     (code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY ? " (is another collector running?)" : "");
            for (HANDLE created : state_->first) CloseHandle(created);
            state_->first.clear();
            return false;
        }
        state_->first.push_back(pipe);
    }
    return true;
}

void PipeServer::AcceptInBackground() {
    for (HANDLE pipe : state_->first) {
        std::thread([self = state_, pipe] { self->Listen(pipe); }).detach();
    }
    state_->first.clear();
}

}  // namespace ndlog
