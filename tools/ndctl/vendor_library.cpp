// vendor_library.cpp - the loaded vendor library as the system shows it; the simulators'
// event control export; the release of the wake packet.
#include "vendor_library.h"

#include <windows.h>
#undef LoadLibrary   // windows.h's macro; the module's platform::LoadLibrary is meant below

#include "brcmlib/brcm_library.h"
#include "module_library.h"
#include "platform/platform.h"
#include "wlanlib/tarsk_library.h"

namespace ndctl {
namespace {


// A directory of that name does not count as the file.
bool FileThere(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One row per vendor library. FindVendorLibrary picks rows by position, 0 for the maker's and 1
// for Broadcom's, so the order of kKnown must stay; it also decides which library is reported when
// both are loaded.
struct Known {
    VendorLibrary which;
    const char* fileName;
    const char* controlPrefix;   // the simulator's control-export prefix
    long bindCode;               // the library's own event codes
    long unbindCode;
    const char* name;            // as status shows it
    const char* kind;            // as the JSON names it
};

// The maker's library reports 0x103 bind and 0x104 unbind; Broadcom's 0 and 1.
const Known kKnown[] = {
    {VendorLibrary::kMaker, "TarskApi.dll", "TarskSim", 259, 260, "maker's wireless library", "maker"},
    {VendorLibrary::kBroadcom, "bcmwlapiu.dll", "BrcmSim", 0, 1, "Broadcom library", "broadcom"},
};

}  // namespace

// Fills in what the module's copy of a known library says of itself.
void Describe(const Known& known, HMODULE module, LoadedLibrary* library) {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    library->which = known.which;
    library->path = length > 0 && length < sizeof path ? path : known.fileName;
    using ReadErrorFn = unsigned (*)(char*, unsigned);
    std::string name = std::string(known.controlPrefix) + "ReadLastError";
    auto readError = reinterpret_cast<ReadErrorFn>(reinterpret_cast<void*>(GetProcAddress(module, name.c_str())));
    // The export is what marks a simulator, for example "TarskSimReadLastError". Without it
    // `simulator` stays false and no error text is asked for.
    if (readError == nullptr) return;
    library->simulator = true;
    char text[1024] = {};
    readError(text, sizeof text);
    library->scenarioError = text;
}

LoadedLibrary FindVendorLibrary() {
    LoadedLibrary library;
    for (const Known& known : kKnown) {
        // GetModuleHandleA adds no reference, so this path has nothing to free, unlike the
        // LoadLibraryA further down.
        HMODULE module = GetModuleHandleA(known.fileName);
        if (module == nullptr) continue;
        library.loaded = true;
        Describe(known, module, &library);
        return library;
    }
    // The module's choice: the maker's library when the file it names is there, else Broadcom's.
    VendorSearch search = SearchVendorLibraries();
    const Known* known = search.makerFound ? &kKnown[0] : search.broadcomFound ? &kKnown[1] : nullptr;
    if (known == nullptr) return library;
    HMODULE module = LoadLibraryA(search.makerFound ? search.makerPath.c_str() : search.broadcomPath.c_str());
    // If the file exists but does not load, the result stays at kNone with an empty path, as if
    // nothing had been found.
    if (module == nullptr) return library;
    Describe(*known, module, &library);
    // Gives back the reference taken above, so that asking does not leave the library in the
    // process; `loaded` stays false on this path.
    FreeLibrary(module);
    return library;
}

const char* VendorLibraryName(VendorLibrary which) {
    for (const Known& known : kKnown)
        if (known.which == which) return known.name;
    return "none loaded";
}

const char* VendorLibraryKind(VendorLibrary which) {
    for (const Known& known : kKnown)
        if (known.which == which) return known.kind;
    return "none";
}

VendorSearch SearchVendorLibraries() {
    VendorSearch search;
    search.makerKey = std::string("HKLM\\") + netDetect::kMakerKeyPath;
    // "InstallDir" read as the module reads it, by the locator's own reader.
    zorv::platform::RegistryKey key;
    char* text = nullptr;
    if (zorv::platform::RegistryOpenKeyEx(netDetect::kMakerKeyPath, zorv::platform::kKeyRead, &key) == 0 &&
        netDetect::ReadInstallDir(key.Get(), &text) == 0) {
        search.installDirFound = true;
        search.installDir = text;
        zorv::platform::Free(text);
    }
    if (search.installDirFound) {
        search.makerPath = search.installDir + netDetect::kTarskLibraryRelativePath;
        search.makerFound = FileThere(search.makerPath);
        search.makerTaken = search.makerFound && netDetect::IsAcceptableInstallDir(search.installDir.c_str());
        search.installDirBackslash = !search.installDir.empty() && search.installDir.back() == '\\';
        if (!search.installDirBackslash) {
            search.intendedPath = search.installDir + "\\" + netDetect::kTarskLibraryRelativePath;
            search.intendedFound = FileThere(search.intendedPath);
        }
    }
    search.broadcomPath = netDetect::kBrcmLibraryPath;
    search.broadcomFound = FileThere(search.broadcomPath);
    return search;
}

namespace {

// The name of the first DLL that the image imports and that is found nowhere the loader looks
// (loaded already, the library's folder, the folders of the usual search); empty when each is.
std::string MissingImport(const std::string& path) {
    HMODULE image = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (image == nullptr) return std::string();
    const auto* base = reinterpret_cast<const unsigned char*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const std::string folder = path.substr(0, path.find_last_of("\\/") + 1);
    std::string missing;
    if (imports.VirtualAddress != 0) {
        for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             entry->Name != 0 && missing.empty(); ++entry) {
            const char* name = reinterpret_cast<const char*>(base + entry->Name);
            char found[MAX_PATH];
            if (GetModuleHandleA(name) == nullptr && !FileThere(folder + name) &&
                SearchPathA(nullptr, name, nullptr, sizeof found, found, nullptr) == 0)
                missing = name;
        }
    }
    FreeLibrary(image);
    return missing;
}

}  // namespace

LibraryProbe ProbeLibrary(const std::string& path, const char* const* names, std::size_t count) {
    LibraryProbe probe;
    probe.exported.assign(count, false);
    probe.there = zorv::platform::FileExists(path.c_str());
    if (!probe.there) return probe;
    zorv::platform::UniqueModule library(zorv::platform::LoadLibrary(path.c_str()));
    if (!library) {
        const DWORD error = GetLastError();
        probe.loadError = SystemErrorText(error, path);
        if (error == ERROR_MOD_NOT_FOUND) probe.missingImport = MissingImport(path);
        return probe;
    }
    probe.loads = true;
    for (std::size_t i = 0; i < count; ++i)
        probe.exported[i] = zorv::platform::GetProcAddress(library.Get(), names[i]) != nullptr;
    return probe;
}

int FireSimulatedEvent(SimulatedEvent event) {
    // The first loaded library decides: if it lacks the export the answer is -1, and the other one
    // is not tried.
    for (const Known& known : kKnown) {
        HMODULE module = GetModuleHandleA(known.fileName);
        if (module == nullptr) continue;
        using FireFn = int (*)(long, int);
        std::string name = std::string(known.controlPrefix) + "FireEvent";
        auto fire = reinterpret_cast<FireFn>(reinterpret_cast<void*>(GetProcAddress(module, name.c_str())));
        if (fire == nullptr) return -1;
        // The same event has a different number in each library: a bind is 259 for the maker's and
        // 0 for Broadcom's.
        return fire(event == SimulatedEvent::kBind ? known.bindCode : known.unbindCode, 1);
    }
    return -1;
}

// Memory has to go back to the C runtime that allocated it, and ndctl's own free may belong to
// another one; hence the lookup by name. A null packet is harmless, as free ignores it.
void FreeWakePacket(void* packet) {
    using FreeFn = void (*)(void*);
    HMODULE runtime = GetModuleHandleA("ucrtbase.dll");
    if (runtime == nullptr) runtime = GetModuleHandleA("msvcrt.dll");
    auto release = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(GetProcAddress(runtime, "free")));
    if (release != nullptr) release(packet);
}

}  // namespace ndctl
