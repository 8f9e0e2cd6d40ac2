// pipe_server.h - the server end of the product's log pipe "\\.\pipe\DWLP_ZORV_IP1".
//
// A module process joins the pipe once, at its first trace, and only if an instance of it is
// free then or within a short wait. So the server keeps kFreeInstances instances offered at
// all times: the thread of an instance that a client has just taken first offers a new
// instance in its place and only then reads its client, on its own, until the client leaves
// (also when the client has already left: what it wrote is still read). However many module
// processes start at once, each finds a free instance, and any number may write side by side.
//
// Who may write: every instance rejects remote clients and carries a descriptor that lets
// LocalSystem, the local administrators and the collector's own user write, and nobody else
// (the own user also creates the instances and reads them). Its owner is named too, as a
// module accepts it (a module checks the pipe's owner besides the serving process): the local
// Administrators when the collector runs as one of them (elevated, or as LocalSystem), else
// its own user. The system's default owner is mostly the same, but not everywhere (under Wine
// it is the user's primary group).
//
// One collector per session: Start refuses when the pipe is already served.
// This file and its .cpp are ndlog's one contact with the Windows API.
#ifndef ZORV_TOOLS_NDLOG_PIPE_SERVER_H
#define ZORV_TOOLS_NDLOG_PIPE_SERVER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "log/log_wire.h"

namespace ndlog {

inline constexpr const char* kPipeName = netDetect::kLogPipeName;
inline constexpr unsigned kFreeInstances = 16;

// A module process that joined: numbered in the order of joining, with its process id as the
// pipe reports it.
struct Client {
    unsigned number = 0;
    uint32_t processId = 0;
};

class PipeServer {
public:
    // Called on the client's reader thread: a chunk of bytes as read, and the end of a client.
    using DataHandler = std::function<void(const Client& client, const char* data, std::size_t size)>;
    using EndHandler = std::function<void(const Client& client)>;
    // Called for each instance created (its handle and the open and pipe modes it was created
    // with), on the thread that created it.
    using InstanceObserver = std::function<void(void* instance, uint32_t openMode, uint32_t pipeMode)>;

    PipeServer(DataHandler onData, EndHandler onEnd, std::string pipeName = kPipeName);
    // Tests only: sees every instance as it is created. Set before Start.
    void ObserveInstances(InstanceObserver observer);

    // Offers the first instances; false (with the reason in *error) when the pipe cannot be
    // served, for example because another collector serves it already.
    bool Start(std::string* error);
    // Accepts clients for ever, on threads of their own that keep what they need alive even
    // after this object is gone; returns at once.
    void AcceptInBackground();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The descriptor every instance carries, in the security descriptor language, for the user
// with the given SID string and the owner given.
std::string InstanceSecurityDescriptor(const std::string& ownUserSid, const std::string& ownerSid);

}  // namespace ndlog

#endif
