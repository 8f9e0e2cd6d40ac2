// log_pipe.cpp - the log pipe writer CLOGFile and its pipe owner CLOGFile::CTracer.
#include "log/log_pipe.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "log/trace.h"

namespace netDetect {

namespace zp = zorv::platform;

namespace {
constexpr std::size_t kLineBufferSize = 1024;   // lines and messages: at most 1023 characters
constexpr std::size_t kMaxTracerLine = 1024;    // the tracer sends at most this many bytes
}  // namespace

// ---------------------------------------------------------------------------------------------
// CLOGFile::CTracer

bool IsTrustedLogCollector(zp::PipeServerAccount account) {
    switch (account) {
        case zp::PipeServerAccount::SameUser:
        case zp::PipeServerAccount::LocalSystem:
        case zp::PipeServerAccount::Administrator:
            return true;
        case zp::PipeServerAccount::Other:
        case zp::PipeServerAccount::Unknown:
            break;
    }
    return false;
}

CollectorJudgement JudgeLogCollector(const zp::PipeClient& pipe, uint32_t* serverProcessId) {
    if (!IsTrustedLogCollector(pipe.IdentifyServer(serverProcessId))) return CollectorJudgement::ServerRefused;
    if (!IsTrustedLogCollector(pipe.IdentifyOwner())) return CollectorJudgement::OwnerRefused;
    return CollectorJudgement::Trusted;
}

CLOGFile::CTracer::CTracer() = default;
CLOGFile::CTracer::~CTracer() = default;   // the pipe client closes the pipe

CLOGFile::CTracer::JoinResult CLOGFile::CTracer::Join(const char* pipeName, uint32_t* serverProcessId) {
    if (!m_Pipe.Open(pipeName, kLogPipeWaitMs)) return JoinResult::Absent;
    uint32_t server = 0;
    JoinResult refusal = JoinResult::Joined;
    switch (JudgeLogCollector(m_Pipe, &server)) {
        case CollectorJudgement::Trusted: break;
        case CollectorJudgement::ServerRefused: refusal = JoinResult::Refused; break;
        case CollectorJudgement::OwnerRefused: refusal = JoinResult::ForeignOwner; break;
    }
    if (refusal != JoinResult::Joined) {
        // Closed before a single byte went to it.
        m_Pipe.Close();
        if (serverProcessId) *serverProcessId = server;
    }
    return refusal;
}

bool CLOGFile::CTracer::Write(const char* line) {
    if (!IsOpen() || line == nullptr) return false;
    std::size_t length = strnlen(line, kMaxTracerLine + 1);
    if (length == 0 || length > kMaxTracerLine) return false;
    uint32_t written = 0;
    const uint32_t wait = m_Stalled ? 0 : kLogPipeWaitMs;
    switch (m_Pipe.Write(line, static_cast<uint32_t>(length), wait, &written)) {
        case zp::PipeWrite::Complete:
            m_Stalled = false;
            return true;
        case zp::PipeWrite::TimedOut:
            m_Stalled = true;
            return false;
        case zp::PipeWrite::Failed:
            break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// CLOGFile

CLOGFile::CLOGFile() = default;

CLOGFile::~CLOGFile() {
    if (IsConnected() && !ConnectionFailed()) {
        zp::LockGuard lock(m_Lock);
        m_Connected.store(0, std::memory_order_release);
    }
    m_ConnectionFailed.store(0, std::memory_order_release);
    // The lock and the tracer (which closes the pipe) go with the members.
}

namespace {
alignas(CLOGFile) unsigned char g_instanceStorage[sizeof(CLOGFile)];

// When the DLL is unloaded nothing traces any more: the writer closes the pipe and deletes its
// lock then, so that a load of the DLL leaves neither behind.
void DestroyInstanceAtUnload() { std::launder(reinterpret_cast<CLOGFile*>(g_instanceStorage))->~CLOGFile(); }
}  // namespace

CLOGFile* CLOGFile::GetInstance() {
    // Built on first use into storage of its own and not destroyed when the process ends:
    // traces may still arrive from other threads then. The local static makes creation happen
    // once.
    static CLOGFile* const instance = [] {
        CLOGFile* created = new (g_instanceStorage) CLOGFile();
        zp::AtModuleUnload(&DestroyInstanceAtUnload);
        return created;
    }();
    if (!instance->IsConnected() && !instance->ConnectionFailed()) instance->TryConnect();
    return instance;
}

void CLOGFile::TryConnect() {
    if (IsConnected() && !ConnectionFailed()) return;
    uint32_t refusedServer = 0;
    CTracer::JoinResult joined = CTracer::JoinResult::Absent;
    {
        zp::LockGuard lock(m_Lock);
        // Another thread may have made the one attempt while this one waited for the lock.
        if (IsConnected() || ConnectionFailed()) return;
        joined = m_Tracer.Join(kLogPipeName, &refusedServer);
        if (joined == CTracer::JoinResult::Joined) {
            m_PipeMode.store(1, std::memory_order_release);
            m_Connected.store(1, std::memory_order_release);
        } else {
            m_ConnectionFailed.store(1, std::memory_order_release);
        }
    }
    // Traced once the failed flag is set and the lock is free, so the line reaches the other
    // sinks and this writer drops it.
    if (joined == CTracer::JoinResult::Refused) {
        TraceLog(3, "netDetect::CLOGFile::GetInstance",
                 "Net Detect:  Log pipe %s is served by process %u, which runs as neither this "
                 "process's user, LocalSystem nor a local administrator: no trace is sent to it\n",
                 kLogPipeName, static_cast<unsigned>(refusedServer));
    } else if (joined == CTracer::JoinResult::ForeignOwner) {
        TraceLog(3, "netDetect::CLOGFile::GetInstance",
                 "Net Detect:  Log pipe %s, served by process %u, belongs to neither this process's user, "
                 "LocalSystem nor the local Administrators: no trace is sent to it\n",
                 kLogPipeName, static_cast<unsigned>(refusedServer));
    }
}

void CLOGFile::Write(unsigned level, const char* format, ...) {
    if (ConnectionFailed() || !IsConnected() || level > static_cast<unsigned>(m_LevelCeiling)) return;
    if (format == nullptr) return;
    char message[kLineBufferSize];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof message) return;  // dropped whole
    WriteLine(level, message);
}

#if defined(ZORV_TESTING)
namespace {
std::atomic<uint32_t> g_linesGivenUp{0};
}  // namespace
uint32_t testing::LogPipeLinesGivenUp() { return g_linesGivenUp.load(); }
#endif

void CLOGFile::WriteLine(unsigned level, const char* message) {
    if (level > static_cast<unsigned>(m_LevelCeiling)) return;
    zp::LockGuard lock(m_Lock);
    char stamp[16];
    FormatLogTimeStamp(zp::GetLocalTime(), stamp, sizeof stamp);
    char line[kLineBufferSize];
    // A line that does not fit, or a failed or short write, is neither retried nor reported.
    const bool sent = FormatLogPipeLine(line, sizeof line, stamp, zp::CurrentThreadId(), level, message) &&
                      m_Tracer.Write(line);
#if defined(ZORV_TESTING)
    if (!sent) g_linesGivenUp.fetch_add(1);
#else
    (void)sent;
#endif
}

// ---------------------------------------------------------------------------------------------
// Line pieces.

void FormatLogTimeStamp(const zp::LocalTime& time, char* buffer, std::size_t size) {
    std::snprintf(buffer, size, "%02u:%02u:%02u:%03u", time.hour, time.minute, time.second,
                  time.milliseconds);
}

namespace {
// Whether message[index] goes into the line as "\xHH" (see log_pipe.h).
bool IsEscapedInLogPipeLine(const char* message, std::size_t index) {
    const unsigned char c = static_cast<unsigned char>(message[index]);
    if (c == '\t') return false;                                    // frames nothing
    if (c == '\n' && message[index + 1] == '\0') return false;    // the message's own line end
    return c < 0x20 || c == 0x7F;
}
}  // namespace

bool FormatLogPipeLine(char* buffer, std::size_t size, const char* timeStamp, uint32_t threadId,
                       unsigned level, const char* message) {
    const int head = std::snprintf(buffer, size, "%s%s%X%s", timeStamp, logwire::kThreadOpen,
                                   static_cast<unsigned>(threadId), logwire::kMessageOpen);
    if (head < 0 || static_cast<std::size_t>(head) >= size) return false;
    std::size_t used = static_cast<std::size_t>(head);
    const char* text = message ? message : "";
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        const bool escaped = IsEscapedInLogPipeLine(text, i);
        if (used + (escaped ? 4 : 1) >= size) return false;
        if (escaped) {
            std::snprintf(buffer + used, 5, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
            used += 4;
        } else {
            buffer[used++] = text[i];
        }
    }
    const int tail = std::snprintf(buffer + used, size - used, "%s%u%s%s%s%s", logwire::kLevelOpen, level,
                                   logwire::kTagOpen, logwire::kModuleTag, logwire::kTagClose, logwire::kLineEnd);
    return tail >= 0 && used + static_cast<std::size_t>(tail) < size;
}

}  // namespace netDetect
