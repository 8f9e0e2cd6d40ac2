// The collector's pipe instances, on a pipe name of this process's own: every instance, the
// first ones and those offered in place of taken ones, rejects remote clients and carries the
// descriptor read back here (owned by the administrators or the collector's user; LocalSystem,
// the administrators and the collector's user may write, nobody else); each client is known by
// its process id; a second collector is refused.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pipe_server.h"

namespace {

struct Instance {
    uint32_t openMode = 0;
    uint32_t pipeMode = 0;
    std::string owner;
    bool protectedDacl = false;
    std::map<std::string, DWORD> allowed;   // SID string -> access, generic rights mapped
    int otherAces = 0;
};

// Puts rights in one form so that masks can be compared: GENERIC_WRITE becomes FILE_GENERIC_WRITE,
// while a mask already made of file rights passes unchanged.
DWORD MapFileRights(DWORD mask) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    MapGenericMask(&mask, &mapping);
    return mask;
}

std::string SidText(PSID sid) {
    char* text = nullptr;
    // The "?" of a failed conversion matches no expected SID, so the comparison of the allowed map
    // fails instead of passing by accident.
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    std::string result = text;
    LocalFree(text);
    return result;
}

std::string OwnUserSidText() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // TokenUser writes the structure and, behind it, the SID that User.Sid points to. The buffer
    // has room for the longest SID, and the text must be made before it goes out of scope.
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length));
    CloseHandle(token);
    return SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

// The descriptor as the system holds it for the instance.
Instance ReadBack(void* handle, uint32_t openMode, uint32_t pipeMode) {
    Instance instance;
    instance.openMode = openMode;
    instance.pipeMode = pipeMode;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return instance;
    }
    if (owner != nullptr) instance.owner = SidText(owner);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    instance.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
            ++instance.otherAces;
            continue;
        }
        instance.allowed[SidText(&allowed->SidStart)] |= MapFileRights(allowed->Mask);
    }
    LocalFree(descriptor);
    return instance;
}

// What the server saw; shared with its threads, which outlive a test's server object.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Instance> instances;
    std::vector<uint32_t> dataFrom;

    // The predicate runs with the mutex held and must not lock it again. The result is false if it
    // still does not hold after 10 seconds.
    template <typename Predicate>
    bool WaitFor(Predicate predicate) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return predicate(*this); });
    }
};

// The process id keeps test runs that go on at the same time from meeting on one name; within a
// process each call gives the same name.
std::string PrivatePipeName() { return "\\\\.\\pipe\\ndlog_test_" + std::to_string(GetCurrentProcessId()); }

TEST(NdlogPipeServer, EveryInstanceRejectsRemoteClientsAndAdmitsOnlySystemAdministratorsAndItsUser) {
    auto seen = std::make_shared<Seen>();
    ndlog::PipeServer server(
        [seen](const ndlog::Client& client, const char*, std::size_t) {
            std::lock_guard<std::mutex> lock(seen->mutex);
            seen->dataFrom.push_back(client.processId);
            seen->changed.notify_all();
        },
        [](const ndlog::Client&) {}, PrivatePipeName());
    server.ObserveInstances([seen](void* handle, uint32_t openMode, uint32_t pipeMode) {
        Instance instance = ReadBack(handle, openMode, pipeMode);
        std::lock_guard<std::mutex> lock(seen->mutex);
        seen->instances.push_back(instance);
        seen->changed.notify_all();
    });
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    server.AcceptInBackground();

    // Three clients take instances; each is replaced by a new one.
    constexpr unsigned kClients = 3;
    std::vector<HANDLE> clients;
    for (unsigned i = 0; i < kClients; ++i) {
        HANDLE client = CreateFileA(PrivatePipeName().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(client, "x", 1, &written, nullptr));
        clients.push_back(client);
    }
    ASSERT_TRUE(seen->WaitFor([](const Seen& s) {
        return s.instances.size() == ndlog::kFreeInstances + kClients && s.dataFrom.size() == kClients;
    }));
    for (HANDLE client : clients) CloseHandle(client);

    const std::string own = OwnUserSidText();
    std::lock_guard<std::mutex> lock(seen->mutex);
    for (std::size_t i = 0; i < seen->instances.size(); ++i) {
        const Instance& instance = seen->instances[i];
        SCOPED_TRACE("instance " + std::to_string(i));
        EXPECT_EQ(instance.openMode & PIPE_ACCESS_DUPLEX, static_cast<uint32_t>(PIPE_ACCESS_INBOUND));
        EXPECT_EQ((instance.openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) != 0, i == 0);
        EXPECT_NE(instance.pipeMode & PIPE_REJECT_REMOTE_CLIENTS, 0u);
        // Owned as a module accepts it: the administrators (this user is one under Wine) or this user.
        EXPECT_TRUE(instance.owner == "S-1-5-32-544" || instance.owner == own) << instance.owner;
        EXPECT_TRUE(instance.protectedDacl);
        EXPECT_EQ(instance.otherAces, 0);
        std::map<std::string, DWORD> expected{{"S-1-5-18", FILE_GENERIC_WRITE},   // LocalSystem
                                              {"S-1-5-32-544", FILE_GENERIC_WRITE}};  // Administrators
        expected[own] |= FILE_ALL_ACCESS;
        EXPECT_EQ(instance.allowed, expected);
    }
    for (uint32_t processId : seen->dataFrom) EXPECT_EQ(processId, GetCurrentProcessId());
}

// On a busy machine a module process may join an instance, write all it has and leave before
// the instance's thread has begun to wait on it: its lines must still be read.
TEST(NdlogPipeServer, AClientThatWroteAndLeftBeforeItsInstanceWasListenedOnIsStillRead) {
    // A name of its own keeps this test clear of instances that threads of another test's server
    // may still hold.
    const std::string name = PrivatePipeName() + "_early";
    struct Received {
        std::mutex mutex;
        std::condition_variable changed;
        std::string data;
        std::vector<uint32_t> ended;
    };
    auto received = std::make_shared<Received>();
    ndlog::PipeServer server(
        [received](const ndlog::Client&, const char* data, std::size_t size) {
            std::lock_guard<std::mutex> lock(received->mutex);
            // The data may come in several pieces, so nothing is signalled here; the test waits
            // for the client's end and then compares the whole.
            received->data.append(data, size);
        },
        [received](const ndlog::Client& client) {
            std::lock_guard<std::mutex> lock(received->mutex);
            received->ended.push_back(client.processId);
            received->changed.notify_all();
        },
        name);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;   // instances offered, nobody listening yet

    HANDLE client = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    // Ten characters and two carriage returns make 12 bytes; the string's terminating zero is not
    // sent.
    ASSERT_TRUE(WriteFile(client, "early line\r\r", 12, &written, nullptr));
    CloseHandle(client);

    server.AcceptInBackground();
    std::unique_lock<std::mutex> lock(received->mutex);
    // The wait gives up the mutex while it sleeps, so the callbacks can get in, and holds it again
    // for the comparisons below.
    ASSERT_TRUE(received->changed.wait_for(lock, std::chrono::seconds(10), [&] { return !received->ended.empty(); }));
    EXPECT_EQ(received->data, "early line\r\r");
    // Exactly one end is expected, and the client's process id must be known although its handle
    // was closed before listening began.
    EXPECT_EQ(received->ended, std::vector<uint32_t>{GetCurrentProcessId()});
}

TEST(NdlogPipeServer, ASecondCollectorOfTheSamePipeIsRefused) {
    const std::string name = PrivatePipeName() + "_second";
    ndlog::PipeServer first([](const ndlog::Client&, const char*, std::size_t) {}, [](const ndlog::Client&) {}, name);
    std::string error;
    ASSERT_TRUE(first.Start(&error)) << error;
    first.AcceptInBackground();
    ndlog::PipeServer second([](const ndlog::Client&, const char*, std::size_t) {}, [](const ndlog::Client&) {}, name);
    // The first server is still alive here, so its instances keep the name taken.
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(error.find("is already served (is another collector running?)"), std::string::npos) << error;
}

}  // namespace
