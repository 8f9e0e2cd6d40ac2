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

namespace {

// The drive that a host directory lies on: C: and the others under the root, Z: everywhere else.
char DriveOf(const std::string& directory) {
    const std::string root = Root();
    const std::size_t at = root.size();
    if (directory.compare(0, at, root) == 0 && directory.size() >= at + 2 && directory[at] == '/' &&
        directory[at + 1] >= 'A' && directory[at + 1] < 'Z' && (directory.size() == at + 2 || directory[at + 2] == '/')) {
        return directory[at + 1];
    }
    return 'Z';
}

// Where "X:" leads: X's root, or the current directory when it lies on X, as a path of the drive
// without its separator ("X:name" is relative to the drive's current directory).
bool DrivePrefix(char drive, bool relative, std::string* prefix) {
    if (relative) {
        char current[4096];
        if (::getcwd(current, sizeof current) == nullptr) return false;
        if (DriveOf(current) == drive) {
            *prefix = current;
            if (prefix->size() == 1) prefix->clear();   // "/": the root of Z:
            return true;
        }
    }
    *prefix = drive == 'Z' ? std::string() : std::string(Root()) + "/" + drive;
    return true;
}

}  // namespace

bool MapPath(const char* path, char* out, std::size_t size) {
    if (path == nullptr || size == 0) return Fail(out, size);
    std::size_t length = 0;
    // "\\?\X:\..." names what "X:\..." names (the system's own normalisation aside).
    if (std::strncmp(path, "\\\\?\\", 4) == 0 && IsDrivePath(path + 4) && path[6] == '\\') path += 4;
    if (IsDrivePath(path)) {
        const char upper = path[0] >= 'a' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
        path += 2;
        const bool relative = *path != '\\' && *path != '/';
        std::string prefix;
        if (!DrivePrefix(upper, relative, &prefix)) return Fail(out, size);
        const int written = std::snprintf(out, size, "%s%s", prefix.c_str(), relative ? "/" : "");
        if (written < 0 || static_cast<std::size_t>(written) >= size) return Fail(out, size);
        length = static_cast<std::size_t>(written);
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
    const int written = std::snprintf(out, size, "%s/pipe/%ld/%s", Root(), static_cast<long>(::getpid()), name);
    if (written < 0 || static_cast<std::size_t>(written) >= size) return Fail(out, size);
    return true;
}

}  // namespace zorv::platform::host
