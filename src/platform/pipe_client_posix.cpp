// pipe_client_posix.cpp - the log pipe's client end in the host build: a Unix socket of message
// kind (SOCK_SEQPACKET, one write one message, as a message-mode pipe), a write bounded by poll,
// and the server's account from the socket's peer credentials.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_paths.h"
#include "platform/kernel_objects_posix.h"
#include "platform/platform.h"

namespace zorv::platform {
namespace {

// The connected socket, or -1 with the Win32 error set (ERROR_PIPE_BUSY while the server's
// queue of pending clients is full).
int Connect(const sockaddr_un& address) {
    const int descriptor = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        SetLastError(kErrorNotEnoughMemory);
        return -1;
    }
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return descriptor;
    SetLastError(errno == EAGAIN ? kErrorPipeBusy : kErrorFileNotFound);
    ::close(descriptor);
    return -1;
}

int Descriptor(Handle pipe) { return kernel::PipeDescriptor(pipe); }

}  // namespace

bool PipeClient::Open(const char* pipeName, uint32_t busyWaitMs) {
    Close();
    if (ShouldFail(Fault::OpenPipe)) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!host::MapPipeName(pipeName, address.sun_path, sizeof address.sun_path)) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    // Busy (the server's queue of pending clients is full): it may take the next client a
    // moment later, so the connection is tried again until busyWaitMs have passed in all.
    auto connect = [&address] {
        if (!ShouldFail(Fault::PipeBusy)) return Connect(address);
        SetLastError(kErrorPipeBusy);
        return -1;
    };
    int descriptor = connect();
    const uint64_t deadline = TickCount() + busyWaitMs;
    while (descriptor < 0 && GetLastError() == kErrorPipeBusy && TickCount() < deadline) {
        Sleep(5);
        descriptor = connect();
    }
    if (descriptor < 0) return false;
    Handle inserted = kernel::CreatePipe(descriptor);
    if (inserted == nullptr) return false;
    pipe_.Reset(inserted);
    return true;
}

namespace {

// The server's credentials as the system took them at the connection; false when unknown.
bool PeerCredentials(Handle pipe, ucred* peer) {
    socklen_t length = sizeof *peer;
    const int descriptor = Descriptor(pipe);
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, peer, &length) == 0;
}

PipeServerAccount AccountOf(uid_t user) {
    if (user == ::geteuid()) return PipeServerAccount::SameUser;
    return user == 0 ? PipeServerAccount::LocalSystem : PipeServerAccount::Other;
}

}  // namespace

PipeServerAccount PipeClient::IdentifyServer(uint32_t* processId) const {
    ucred peer{};
    const bool known = PeerCredentials(pipe_.Get(), &peer);
    if (processId) *processId = known ? static_cast<uint32_t>(peer.pid) : 0;
    if (!known) return PipeServerAccount::Unknown;
    if (ShouldFail(Fault::ForeignPipeServer)) return PipeServerAccount::Other;
    return AccountOf(peer.uid);
}

// A socket file belongs to the user that bound it, the server's: its credentials stand for the
// pipe object's owner.
PipeServerAccount PipeClient::IdentifyOwner() const {
    ucred peer{};
    return PeerCredentials(pipe_.Get(), &peer) ? AccountOf(peer.uid) : PipeServerAccount::Unknown;
}

PipeWrite PipeClient::Write(const void* data, uint32_t bytes, uint32_t milliseconds, uint32_t* written) {
    if (written) *written = 0;
    const int descriptor = Descriptor(pipe_.Get());
    if (descriptor < 0) return PipeWrite::Failed;
    const uint64_t deadline = TickCount() + milliseconds;
    for (bool first = true;; first = false) {
        const ssize_t sent = ::send(descriptor, data, bytes, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0) {
            if (written) *written = static_cast<uint32_t>(sent);
            return static_cast<uint32_t>(sent) == bytes ? PipeWrite::Complete : PipeWrite::Failed;
        }
        if (errno != EAGAIN && errno != EINTR) return PipeWrite::Failed;   // the server went away
        if (first && milliseconds != 0 && ShouldFail(Fault::PipeWriteWait)) return PipeWrite::TimedOut;
        const uint64_t now = TickCount();
        if (now >= deadline) return PipeWrite::TimedOut;   // the message was never queued
        pollfd wait{descriptor, POLLOUT, 0};
        ::poll(&wait, 1, static_cast<int>(deadline - now));
    }
}

}  // namespace zorv::platform
