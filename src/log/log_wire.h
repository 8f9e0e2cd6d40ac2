// log_wire.h - the log pipe's wire contract, the one definition that its writer (log_pipe.cpp)
// and the collector (tools/ndlog) both use: the pipe's name and the pieces of a line
//     "<hh:mm:ss:mmm>,[t:0x<thread>] : <message> [L=<level>][M=ZORV]\r\r"
// (thread in upper-case hexadecimal, level in decimal). Header only, with nothing of the
// platform, so that the collector's portable parser includes it too.
#ifndef ZORV_LOG_LOG_WIRE_H
#define ZORV_LOG_LOG_WIRE_H

#include <cstddef>

namespace netDetect {

inline constexpr const char kLogPipeName[] = "\\\\.\\pipe\\DWLP_ZORV_IP1";

namespace logwire {
inline constexpr std::size_t kTimeStampLength = 12;   // "hh:mm:ss:mmm"
inline constexpr const char kThreadOpen[] = ",[t:0x";
inline constexpr const char kMessageOpen[] = "] : ";
inline constexpr const char kLevelOpen[] = " [L=";
inline constexpr const char kTagOpen[] = "][M=";
inline constexpr const char kTagClose[] = "]";
inline constexpr const char kLineEnd[] = "\r\r";
inline constexpr const char kModuleTag[] = "ZORV";

// The length of a piece, without its terminating zero.
template <std::size_t N>
constexpr std::size_t Length(const char (&)[N]) { return N - 1; }
}  // namespace logwire

}  // namespace netDetect

#endif
