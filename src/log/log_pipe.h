// log_pipe.h - the log pipe writer: the client side of the product's log collector.
//
// CLOGFile is the one process-wide writer behind bit 2 of LoggingEnabled. On first use it
// joins the pipe "\\.\pipe\DWLP_ZORV_IP1" that another process of the product serves (it
// never creates the pipe) and then sends each traced message as one line, in one write:
//     "<hh:mm:ss:mmm>,[t:0x<thread>] : <message> [L=<level>][M=ZORV]\r\r"
// The connection is tried exactly once per process: when the pipe is absent at first use,
// every later message is dropped silently, even after a server appears. Messages of 1024 or
// more characters, and lines that would exceed 1023 characters, are dropped whole, never cut.
// Lines above level 16 are never sent. A failed or short write is ignored.
//
// The writer offers no file fallback: nothing in the module ever asks for a log file, so the
// writer holds no file name, size limit or file handle, and reads no settings of its own.
//
// The writer is created on first use (no object exists before that), also safely when the
// first traces arrive on several threads at once, and lives until the process ends. Its lock
// is the innermost lock of the module: it is taken under any other lock and takes none.
// Callers: the trace log (log/trace.cpp). Calls: the platform layer only.
#ifndef ZORV_LOG_LOG_PIPE_H
#define ZORV_LOG_LOG_PIPE_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace netDetect {

inline constexpr const char kLogPipeName[] = "\\\\.\\pipe\\DWLP_ZORV_IP1";

class CLOGFile {
public:
    // Owns the pipe handle; closes it on destruction unless it is the invalid-handle value.
    class CTracer {
    public:
        CTracer();
        virtual ~CTracer();
        CTracer(const CTracer&) = delete;
        CTracer& operator=(const CTracer&) = delete;

        void Attach(zorv::platform::Handle pipe) { m_Pipe = pipe; }
        bool IsOpen() const;
        // Sends the line (without its terminating zero) in one write; true only when every
        // byte was written. An empty line or one longer than 1024 bytes is not sent.
        bool Write(const char* line);

    private:
        zorv::platform::Handle m_Pipe;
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
// Builds the whole pipe line into buffer; false (buffer content unspecified) when the line
// does not fit in size - 1 characters.
bool FormatLogPipeLine(char* buffer, std::size_t size, const char* timeStamp, uint32_t threadId,
                       unsigned level, const char* message);

}  // namespace netDetect

#endif
