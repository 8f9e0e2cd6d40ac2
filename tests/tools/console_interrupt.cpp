// console_interrupt.exe OUT ERR PATTERN COMMAND [ARGS...]: runs COMMAND on a console of its
// own (Wine gives a process started from a shell none that can carry Ctrl-C), its standard
// output in file OUT and its standard error in file ERR; once PATTERN appears in either file,
// presses Ctrl-C on that console, and then waits for COMMAND to end. Prints COMMAND's exit
// status and exits with it; 125 when COMMAND ended before PATTERN appeared, 124 when it did not
// end within 60 s of the Ctrl-C, or PATTERN did not appear within 60 s.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Read(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

HANDLE Inheritable(const char* path) {
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, TRUE};
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: console_interrupt OUT ERR PATTERN COMMAND [ARGS...]\n", stderr);
        return 2;
    }
    FreeConsole();
    if (!AllocConsole()) {
        std::fprintf(stderr, "console_interrupt: no console (error %lu)\n", GetLastError());
        return 2;
    }
    std::string commandLine;
    for (int i = 4; i < argc; ++i) commandLine += std::string(i > 4 ? " \"" : "\"") + argv[i] + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = Inheritable(argv[1]);
    startup.hStdError = Inheritable(argv[2]);
    PROCESS_INFORMATION process = {};
    // The child inherits this process's Ctrl-C handling, still on here.
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "console_interrupt: cannot start %s (error %lu)\n", argv[4], GetLastError());
        return 2;
    }
    int waited = 0;
    while (Read(argv[1]).find(argv[3]) == std::string::npos && Read(argv[2]).find(argv[3]) == std::string::npos) {
        if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "console_interrupt: %s ended before \"%s\" appeared\n", argv[4], argv[3]);
            return 125;
        }
        if (++waited > 600) {
            std::fprintf(stderr, "console_interrupt: \"%s\" did not appear within 60 s\n", argv[3]);
            TerminateProcess(process.hProcess, 124);
            return 124;
        }
    }
    SetConsoleCtrlHandler(nullptr, TRUE);   // this process ignores its own Ctrl-C
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        std::fprintf(stderr, "console_interrupt: cannot press Ctrl-C (error %lu)\n", GetLastError());
        TerminateProcess(process.hProcess, 2);
        return 2;
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "console_interrupt: %s did not end within 60 s of Ctrl-C\n", argv[4]);
        TerminateProcess(process.hProcess, 124);
        return 124;
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    std::printf("exit status %lu\n", status);
    return static_cast<int>(status);
}
