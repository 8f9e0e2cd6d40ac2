// host_paths_posix.cpp - Windows paths placed on the host's file system (host build only).
#include "platform/host_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace zorv::platform::host {
namespace {

bool Fail(char* out, std::size_t size) {
    if (size > 0) out[0] = '\0';
    return false;
}

bool IsDrivePath(const char* path) {
    const char letter = path[0];
    return ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && path[1] == ':';
}

}  // namespace

const char* Root() {
    static const std::string root = [] {
        const char* variable = std::getenv("ZORV_HOST_ROOT");
        if (variable != nullptr && variable[0] != '\0') return std::string(variable);
        char executable[4096];
        ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
        if (length < 0) length = 0;
        while (length > 0 && executable[length - 1] != '/') --length;
        return std::string(executable, static_cast<std::size_t>(length)) + "host-root";
    }();
    return root.c_str();
}

bool MapPath(const char* path, char* out, std::size_t size) {
    if (path == nullptr || size == 0) return Fail(out, size);
    std::size_t length = 0;
    if (IsDrivePath(path)) {
        const char upper = path[0] >= 'a' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
        const int written = upper == 'Z' ? 0 : std::snprintf(out, size, "%s/%c", Root(), upper);
        if (written < 0 || static_cast<std::size_t>(written) >= size) return Fail(out, size);
        length = static_cast<std::size_t>(written);
        path += 2;
        if (*path != '\\' && *path != '/' && length + 1 < size) out[length++] = '/';
    }
    for (; *path != '\0'; ++path) {
        if (length + 1 >= size) return Fail(out, size);
        out[length++] = *path == '\\' ? '/' : *path;
    }
    out[length] = '\0';
    return true;
}

bool MapPipeName(const char* pipeName, char* out, std::size_t size) {
    static const char kPrefix[] = "\\\\.\\pipe\\";
    if (pipeName == nullptr || std::strncmp(pipeName, kPrefix, sizeof kPrefix - 1) != 0) return Fail(out, size);
    const char* name = pipeName + sizeof kPrefix - 1;
    if (name[0] == '\0' || std::strpbrk(name, "\\/") != nullptr) return Fail(out, size);
    const int written = std::snprintf(out, size, "%s/pipe/%s", Root(), name);
    if (written < 0 || static_cast<std::size_t>(written) >= size) return Fail(out, size);
    return true;
}

}  // namespace zorv::platform::host
