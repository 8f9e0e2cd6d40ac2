// module_library.cpp - loading ZorvNetDetect.dll and finding its exports.
#include "module_library.h"

#include <windows.h>

#include <cstdio>

namespace ndctl {
namespace {

// The GCC names of the three exports (the DLL exports the Microsoft names as well).
constexpr const char* kGetInstance = "_ZN9netDetect8ELWAWLAN11GetInstanceEv";
constexpr const char* kFreeInstance = "_ZN9netDetect8ELWAWLAN12FreeInstanceEv";
// The mangled name encodes the parameter as well: a pointer to a function that takes an unsigned
// int and an unsigned int pointer and returns long. Changing the callback's signature changes the
// export name, and this string must follow.
constexpr const char* kInitialize = "_ZN9netDetect8ELWAWLAN10InitializeEPFljPjE";

// Keeps the trailing separator, so "C:\tools\ndctl.exe" gives "C:\tools\". A path that fills the
// buffer counts as truncated and gives an empty string.
std::string ExeFolder() {
    char path[MAX_PATH] = {};
    DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text(path, length < sizeof path ? length : 0);
    std::size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? text : text.substr(0, slash + 1);
}

// Writes the pointer even on failure, so `out` is null when the export is absent.
template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return *out != nullptr;
}

}  // namespace

std::string SystemErrorText(unsigned long error, const std::string& subject) {
    char text[512] = {};
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                    sizeof text, nullptr);
    // System messages end in a full stop and a line break; both go, so that the code can follow in
    // the same sentence.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' ||
                          text[length - 1] == '.'))
        --length;
    std::string reason(text, length);
    // The search resumes after the inserted text, so a subject that itself contains "%1" cannot
    // make the loop run forever.
    for (std::size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at + subject.size()))
        reason.replace(at, 2, subject);
    // Without a system text only the code remains, as in "(Windows error 5)".
    return (reason.empty() ? std::string() : reason + " ") + "(Windows error " + std::to_string(error) + ")";
}

std::string FileVersion(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return std::string();
    std::string data(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // `fixed` points into `data`, which must therefore live until the numbers are formatted.
    if (!::GetFileVersionInfoA(path.c_str(), 0, size, &data[0]) ||
        !::VerQueryValueA(&data[0], "\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr)
        return std::string();
    char text[64];
    // Each 32-bit half packs two 16-bit parts: 0x00010002 in the upper half prints as "1.2".
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{HIWORD(fixed->dwFileVersionMS)},
                  unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                  unsigned{LOWORD(fixed->dwFileVersionLS)});
    return text;
}

ModuleLibrary LoadModuleLibrary() {
    ModuleLibrary library;
    HMODULE module = ::LoadLibraryA(kModuleFileName);
    if (module == nullptr) {
        // Read at once, before building the message makes other system calls that could replace
        // the error.
        DWORD error = ::GetLastError();
        if (error == ERROR_MOD_NOT_FOUND) {
            library.error = std::string("cannot find ") + kModuleFileName + ": put it beside ndctl.exe (" +
                            ExeFolder() + ") or in a folder on PATH";
        } else if (error == ERROR_BAD_EXE_FORMAT) {
            library.error = std::string(kModuleFileName) + " is not a 64-bit Windows DLL";
        } else {
            library.error = std::string("cannot load ") + kModuleFileName + ": " + SystemErrorText(error, kModuleFileName);
        }
        return library;
    }
    char path[MAX_PATH] = {};
    DWORD length = ::GetModuleFileNameA(module, path, sizeof path);
    // Falls back to the bare file name, so later messages still name a file.
    library.path = length > 0 && length < sizeof path ? path : kModuleFileName;
    // The chain stops at the first export not found and leaves the later pointers null.
    const char* missing = !Resolve(module, kGetInstance, &library.getInstance)     ? "GetInstance"
                          : !Resolve(module, kFreeInstance, &library.freeInstance) ? "FreeInstance"
                          : !Resolve(module, kInitialize, &library.initialize)     ? "Initialize"
                                                                                   : nullptr;
    if (missing != nullptr) {
        library.error = library.path + " does not export ELWAWLAN::" + missing + ": not this module, or another version";
        return library;
    }
    // Set only once all three pointers are filled; callers must test it before using any of them.
    library.loaded = true;
    return library;
}

}  // namespace ndctl
