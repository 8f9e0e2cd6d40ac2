// tarsk_library.cpp - the presence check, the loader and the unloader of TarskApi.dll, and the one
// module-wide entry-point table with its module handle.
//
// The table is filled in a local copy and stored only when every required entry point was
// found, so it is always set or emptied as a whole.
#include "wlanlib/tarsk_library.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "log/trace.h"
#include "rules/exception_guard.h"
#include "wlanlib/call_thread.h"
#include "wlanlib/tarsk_calls.h"
#include "wlanlib/tarsk_entry_points.h"

namespace netDetect {
namespace platform = zorv::platform;

namespace {

using platform::kErrorCantRead;
using platform::kErrorFileNotFound;
using platform::kErrorNotEnoughMemory;
constexpr long kFirstMissingEntryCode = zorv::ResultCode(0x80040777u);

// Written by the call thread only (and once by the backend's constructor).
TarskEntryTable g_entries{};
platform::Module g_module = nullptr;
std::atomic<bool> g_adapterListCalled{false};
// SetTarskLibraryPath's file; empty: the one "InstallDir" names.
char g_libraryPath[1024] = {};

// Reads the install directory and builds the library's path in a buffer from
// platform::Allocate (or copies the file that SetTarskLibraryPath named there). 0; ReadInstallDir's failure; 2 (logged under `caller`) when the directory
// is refused or its copy had to be cut; 8 when the path cannot be allocated.
long BuildLibraryPath(const char* caller, platform::UniqueMemory<char>* path) {
    path->Reset();
    if (g_libraryPath[0] != '\0') {
        const std::size_t bytes = std::strlen(g_libraryPath) + 1;
        platform::UniqueMemory<char> given(static_cast<char*>(platform::Allocate(bytes)));
        if (!given) return kErrorNotEnoughMemory;
        std::memcpy(given.Get(), g_libraryPath, bytes);
        *path = std::move(given);
        return 0;
    }
    platform::UniqueMemory<char> directory;
    {
        platform::RegistryKey key;
        if (platform::RegistryOpenKeyEx(kMakerKeyPath, platform::kKeyRead, &key) != 0) return kErrorFileNotFound;
        char* text = nullptr;
        long status = ReadInstallDir(key.Get(), &text);
        if (status != 0) return status;
        directory.Reset(text);
    }
    auto refuse = [&] {
        TraceLog(3, caller,
                 "Net Detect:  InstallDir \"%s\" is not a local folder's full path, no library is loaded from it\n",
                 directory.Get());
        return kErrorFileNotFound;
    };
    if (!IsAcceptableInstallDir(directory.Get())) {
        if (!LacksOnlyTrailingBackslash(directory.Get())) return refuse();
        TraceLog(3, caller, "Net Detect:  InstallDir \"%s\" lacks its trailing backslash, no library is loaded from it\n",
                 directory.Get());
        return kErrorFileNotFound;
    }

    std::size_t capacity = std::strlen(directory.Get()) + std::strlen(kTarskLibraryRelativePath) + 1;
    platform::UniqueMemory<char> buffer(static_cast<char*>(platform::Allocate(capacity)));
    if (!buffer) return kErrorNotEnoughMemory;
    buffer.Get()[0] = '\0';
    // A path from a value the copy had to cut would name another folder.
    if (!AppendMultiByteBounded(buffer.Get(), capacity, directory.Get()) ||
        !AppendMultiByteBounded(buffer.Get(), capacity, kTarskLibraryRelativePath)) {
        return refuse();
    }
    *path = std::move(buffer);
    return 0;
}

}  // namespace

// A local folder, spelled whole: "X:\" (or "\\?\X:\") for a drive letter X, then the folder's
// names, each ended by a backslash, none of them made of dots and spaces alone. So every
// value that the agent's current directory or drive would complete (".\", "bin\",
// "\root\", "C:drive\"), that names the network or a device ("\\server\share\",
// "\\?\UNC\...", "\\.\...", "\\?\GLOBALROOT\..."), that climbs (".." and the spellings
// Windows shortens to it or to ".") or uses forward slashes is refused; so is a value without
// its trailing backslash, whose last name would run into "bin" ("C:\Halvexbin\"), and the
// drive's root itself, whose "bin" folder any user may create, and a value whose last
// character is cut (a lead byte without its trail byte). A backslash that is the trail byte of
// a two-byte character separates nothing.
bool IsAcceptableInstallDirForCodePage(const char* directory, bool (*isLeadByte)(char)) {
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const char* text = directory;
    if (std::strncmp(text, "\\\\?\\", 4) == 0) text += 4;
    if (!(isLetter(text[0]) && text[1] == ':' && text[2] == '\\')) return false;
    std::size_t names = 0;        // names ended by a backslash
    std::size_t nameLength = 0;   // characters of the name in progress
    bool onlyDotsAndSpaces = true;
    for (text += 3; *text != '\0'; ++text) {
        const char c = *text;
        if (isLeadByte(c)) {
            if (text[1] == '\0') return false;   // cut: the trail byte is missing
            ++text;
            ++nameLength;
            onlyDotsAndSpaces = false;
        } else if (c == '\\') {
            if (nameLength > 0) {
                if (onlyDotsAndSpaces) return false;
                ++names;
            }
            nameLength = 0;
            onlyDotsAndSpaces = true;
        } else if (c == '/') {
            return false;
        } else {
            ++nameLength;
            onlyDotsAndSpaces = onlyDotsAndSpaces && (c == '.' || c == ' ');
        }
    }
    return names > 0 && nameLength == 0;
}

bool IsAcceptableInstallDir(const char* directory) {
    return IsAcceptableInstallDirForCodePage(directory, &platform::IsLeadByte);
}

bool LacksOnlyTrailingBackslash(const char* directory) {
    const std::size_t length = std::strlen(directory);
    if (length == 0 || IsAcceptableInstallDir(directory)) return false;
    platform::UniqueMemory<char> completed(static_cast<char*>(platform::Allocate(length + 2)));
    if (!completed) return false;
    std::memcpy(completed.Get(), directory, length);
    completed.Get()[length] = '\\';
    completed.Get()[length + 1] = '\0';
    return IsAcceptableInstallDir(completed.Get());
}

long ReadInstallDir(platform::RegistryKeyHandle key, char** text) {
    *text = nullptr;
    uint32_t size = 0;
    if (platform::RegistryGetValue(key, kInstallDirValue, platform::kRestrictString, nullptr, &size) != 0) {
        return kErrorCantRead;
    }
    // One byte more than asked for, so that the text is terminated whatever the registry holds.
    platform::UniqueMemory<char> buffer(static_cast<char*>(platform::Allocate(static_cast<std::size_t>(size) + 1)));
    if (!buffer) return kErrorNotEnoughMemory;
    if (platform::RegistryGetValue(key, kInstallDirValue, platform::kRestrictString, buffer.Get(), &size) != 0) {
        return kErrorCantRead;
    }
    buffer.Get()[size] = '\0';
    *text = buffer.Release();
    return 0;
}

bool AppendMultiByteBounded(char* buffer, std::size_t capacity, const char* source,
                            bool (*isLeadByte)(char)) {
    if (capacity == 0) return source[0] == '\0';
    std::size_t used = strnlen(buffer, capacity - 1);
    std::size_t room = capacity - 1 - used;   // bytes left before the terminating zero
    char* out = buffer + used;
    std::size_t copied = 0;
    bool complete = true;
    while (source[copied] != '\0') {
        std::size_t width = isLeadByte(source[copied]) ? 2 : 1;
        if (width == 2 && source[copied + 1] == '\0') {   // a lead byte without its trail byte
            complete = false;
            break;
        }
        if (width > room) {
            complete = false;
            break;
        }
        std::memcpy(out + copied, source + copied, width);
        copied += width;
        room -= width;
    }
    out[copied] = '\0';
    return complete;
}

bool IsTarskApiPresent() {
    platform::UniqueMemory<char> path;
    if (BuildLibraryPath("netDetect::IsTarskApiPresent", &path) != 0) return false;
    return platform::FileExists(path.Get());
}

bool SetTarskLibraryPath(const char* path) {
    if (path == nullptr) path = "";
    if (std::strlen(path) >= sizeof g_libraryPath) return false;
    std::memcpy(g_libraryPath, path, std::strlen(path) + 1);
    return true;
}

const char* TarskEntryPointAt(unsigned place, bool* required) {
    if (place >= kTarskEntryPointCount) return nullptr;
    *required = place < kTarskRequiredEntryPointCount;
    return kTarskEntryPointNames[kTarskResolveOrder[place]];
}

long LoadTarskApi() {
    platform::UniqueModule module;
    {
        platform::UniqueMemory<char> path;
        long status = BuildLibraryPath("netDetect::LoadTarskApi", &path);
        if (status == kErrorCantRead) return kErrorFileNotFound;
        if (status != 0) return status;
        module.Reset(platform::LoadLibrary(path.Get()));
    }
    if (!module) return kErrorFileNotFound;

    TarskEntryTable table{};
    for (unsigned place = 0; place < kTarskEntryPointCount; ++place) {
        TarskCallId id = kTarskResolveOrder[place];
        table.Slots[id] = platform::GetProcAddress(module.Get(), kTarskEntryPointNames[id]);
        if (table.Slots[id] == nullptr && place < kTarskRequiredEntryPointCount) {
            g_entries = TarskEntryTable{};
            g_module = nullptr;
            return kFirstMissingEntryCode + static_cast<long>(place);   // the module is freed
        }
    }
    g_entries = table;
    // Held until UnloadTarskApi: a module-wide handle is never released by a static destructor,
    // which would run under the loader lock.
    g_module = module.Release();
    return 0;
}

void UnloadTarskApi() {
    if (g_adapterListCalled.exchange(false)) {
        // A list call may have run while no library was loaded; then there is nothing to undo.
        if (auto uninitialize = reinterpret_cast<tarsk::UninitializeTarskApi>(
                g_entries.Slots[kCallUninitializeTarskApi])) {
            GuardLibraryCall("netDetect::TarskThreadProc", [&] { return uninitialize(); });
        }
    }
    if (g_module != nullptr) {
        TraceLog(6, "netDetect::TarskThreadProc", "BrisenIntf Tarsk Freeing the library\n");
        platform::FreeLibrary(g_module);
        g_entries = TarskEntryTable{};
        g_module = nullptr;
    }
}

void ResetTarskLibraryState() {
    if (TarskChannelInUse()) return;
    g_entries = TarskEntryTable{};
    g_module = nullptr;
}

const TarskEntryTable& TarskEntries() { return g_entries; }
platform::Module TarskLibraryModule() { return g_module; }
void NoteAdapterListCalled() { g_adapterListCalled.store(true); }
bool AdapterListCalled() { return g_adapterListCalled.load(); }

}  // namespace netDetect
