// log_pipe.h - the log pipe writer: the client side of the product's log collector.
//
// CLOGFile, the one writer of the process (bit 2 of LoggingEnabled), joins the pipe
// kLogPipeName once, at first use, and sends each traced message as one line in one write, in
// the form that log_wire.h defines. Decisions:
// - One message is one line: every control byte inside it goes as "\xHH" (hexadecimal, upper
//   case), except a tab and the line feed that ends it, so a text from outside (an adapter
//   name, a library's exception text) can never forge or break a line.
// - One attempt per process (a busy pipe is waited for within it): absent then, absent for good.
// - Messages of 1024 characters or more, lines over 1023 (escapes counted) and levels above 16
//   are dropped whole.
// - The pipe is opened for identification only, and kept only when its server runs as this
//   process's user, LocalSystem or an administrator and the pipe object belongs to one of them
//   (a server handle can outlive its process, a process id be reused); any other is closed
//   before a byte is sent, with one level-3 line naming the server's process id.
// - A line waits at most kLogPipeWaitMs and is then dropped, as a failed write is; after that
//   the writer is stalled and later lines go only if the pipe takes them at once, so a collector
//   that stops reading costs one wait per stall, and the writer stays joined.
// - No file mode: nothing in the module asks for one.
// - Made on first use, safe under concurrent first use; its lock is the module's innermost.
#ifndef ZORV_LOG_LOG_PIPE_H
#define ZORV_LOG_LOG_PIPE_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "log/log_wire.h"
#include "platform/platform.h"

namespace netDetect {

// The longest the writer waits for the collector: for a free pipe instance when it joins, and
// for the pipe to take a line.
inline constexpr uint32_t kLogPipeWaitMs = 100;

// The servers the writer sends its trace to, and the owners of the pipe it sends it through:
// the process's own user, LocalSystem and the local administrators.
bool IsTrustedLogCollector(zorv::platform::PipeServerAccount account);

// The writer's rule for the collector serving an open pipe: its serving process first, then
// the pipe object's owner, each by IsTrustedLogCollector. *serverProcessId is the serving
// process (0 when it cannot be told). ndctl's doctor asks this same function.
enum class CollectorJudgement { Trusted, ServerRefused, OwnerRefused };
CollectorJudgement JudgeLogCollector(const zorv::platform::PipeClient& pipe, uint32_t* serverProcessId);

class CLOGFile {
public:
    // Owns the pipe; closes it on destruction.
    class CTracer {
    public:
        // Refused: the serving process is not trusted; ForeignOwner: the pipe's owner is not.
        enum class JoinResult { Joined, Absent, Refused, ForeignOwner };

        CTracer();
        virtual ~CTracer();
        CTracer(const CTracer&) = delete;
        CTracer& operator=(const CTracer&) = delete;

        // Joins the pipe and keeps it when its server and its owner are trusted; a refused
        // pipe's server process id goes to *serverProcessId.
        JoinResult Join(const char* pipeName, uint32_t* serverProcessId);
        bool IsOpen() const { return m_Pipe.IsOpen(); }
        // Sends the line (without its terminating zero) in one write; true only when every
        // byte was written. An empty line or one longer than 1024 bytes is not sent. Waits at
        // most kLogPipeWaitMs, or not at all while stalled (see above).
        bool Write(const char* line);
        bool IsStalled() const { return m_Stalled; }

    private:
        zorv::platform::PipeClient m_Pipe;
        bool m_Stalled = false;   // the last timed write was not taken in time
    };

    // The process-wide writer; creates it and tries the pipe connection on the first call.
    static CLOGFile* GetInstance();

    virtual ~CLOGFile();
    CLOGFile(const CLOGFile&) = delete;
    CLOGFile& operator=(const CLOGFile&) = delete;

    // Formats the message (at most 1023 characters, else dropped) and passes it to WriteLine;
    // dropped when the writer is not connected or the level is above the ceiling.
    void Write(unsigned level, const char* format, ...) ZORV_PRINTF_FORMAT(3, 4);
    // Stamps the message with time, thread and level and sends the line.
    void WriteLine(unsigned level, const char* message);

    bool IsConnected() const { return m_Connected.load(std::memory_order_acquire) != 0; }
    bool ConnectionFailed() const { return m_ConnectionFailed.load(std::memory_order_acquire) != 0; }

private:
    CLOGFile();
    void TryConnect();

    const int m_LevelCeiling = 16;
    std::atomic<uint32_t> m_PipeMode{0};
    std::atomic<uint32_t> m_Connected{0};
    std::atomic<uint32_t> m_ConnectionFailed{0};
    CTracer m_Tracer;
    zorv::platform::CriticalSection m_Lock;
};

// The pieces of a pipe line, exposed so that their exact form can be checked.
// "hh:mm:ss:mmm" into buffer; buffer needs 13 bytes.
void FormatLogTimeStamp(const zorv::platform::LocalTime& time, char* buffer, std::size_t size);
// Builds the whole pipe line into buffer, the message escaped; false (buffer content
// unspecified) when the line does not fit in size - 1 characters.
bool FormatLogPipeLine(char* buffer, std::size_t size, const char* timeStamp, uint32_t threadId,
                       unsigned level, const char* message);

}  // namespace netDetect

#if defined(ZORV_TESTING)
namespace netDetect::testing {
// Lines the process's writer had to give up while connected (not taken by the pipe in time,
// or too long), since the process started: what a collector can never be asked to show.
uint32_t LogPipeLinesGivenUp();
}  // namespace netDetect::testing
#endif

#endif
