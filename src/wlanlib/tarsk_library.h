// tarsk_library.h - finds the maker's wireless software through the registry and loads its library.
//
// The library's path is "SOFTWARE\Halvex\Wireless" value "InstallDir" followed directly by
// "bin\TarskApi.dll" (ANSI strings throughout). An "InstallDir" that IsAcceptableInstallDir
// refuses, or that the path's copy had to cut, counts as no library installed, with one level-3
// line naming the value (and saying so when only its trailing backslash is missing). The loader runs only on the call thread, the table's only user, so the
// table and the module handle need no lock; the library's dependencies are looked up only in its
// own folder and the system's (platform::LoadLibrary).
#ifndef ZORV_WLANLIB_TARSK_LIBRARY_H
#define ZORV_WLANLIB_TARSK_LIBRARY_H

#include <cstddef>

#include "platform/platform.h"

namespace netDetect {

struct TarskEntryTable;   // tarsk_entry_points.h

// Where the maker's wireless software says it is, under HKEY_LOCAL_MACHINE, and the library's
// path below that folder: the one definition that the module and the tools (ndctl) use.
inline constexpr const char kMakerKeyPath[] = "SOFTWARE\\Halvex\\Wireless";
inline constexpr const char kInstallDirValue[] = "InstallDir";
inline constexpr const char kTarskLibraryRelativePath[] = "bin\\TarskApi.dll";

// Reads "InstallDir" of an open key into a buffer from platform::Allocate that the caller
// releases with platform::Free. 0 with *text set; 1011 unreadable (missing, not a string, or
// the second read failed); 8 out of memory.
long ReadInstallDir(zorv::platform::RegistryKeyHandle key, char** text);

// The rule an "InstallDir" value must meet before a library is loaded from it: a local folder
// spelled whole, "X:\" or "\\?\X:\" for a drive letter X, then at least one folder name, each
// name ended by a backslash (so the value ends in one), no name made of dots and spaces alone
// ("." and ".." and what Windows shortens to them), no forward slash, no character cut (a lead
// byte at the end). A value that fails it counts as no library installed. Pure: reads only the
// text, and the ANSI code page's lead bytes. Tools that explain the module's choice (ndctl)
// ask this same function.
bool IsAcceptableInstallDir(const char* directory);
// The same rule with the code page's lead bytes given (tests of two-byte code pages).
bool IsAcceptableInstallDirForCodePage(const char* directory, bool (*isLeadByte)(char));
// True when the rule refuses the value only for its missing trailing backslash: with one
// appended it would pass. The refusal's level-3 line and ndctl's doctor then say so.
bool LacksOnlyTrailingBackslash(const char* directory);

// True when "InstallDir" is acceptable and a file exists at the library's path. Loads nothing.
bool IsTarskApiPresent();

// The file that LoadTarskApi loads in place of the one "InstallDir" names, for a tool that
// qualifies a library given by its path (ndctl check-library); null or empty: "InstallDir"'s
// again. Set while no call thread runs; the module itself never sets it. False when the path
// does not fit (nothing is changed then).
bool SetTarskLibraryPath(const char* path);

// Loads the library and fills the entry-point table. 0; 2 when the key cannot be opened,
// "InstallDir" cannot be read or is refused, or the library does not load; 8 out
// of memory; 0x80040777 to 0x80040787 for a missing required entry point (the table is then
// empty and the library unloaded). Call thread only.
long LoadTarskApi();

// Calls UninitializeTarskApi when an adapter-list call has run since the last unload, then
// unloads the library and empties the table. Call thread only.
void UnloadTarskApi();

// The exported name of the entry point that LoadTarskApi resolves at `place` (0 first), null
// past the last; *required says whether its absence fails the load. For tools that explain the
// loader's verdict (ndctl doctor), so that they keep no list of their own.
const char* TarskEntryPointAt(unsigned place, bool* required);

// The table of the loaded library (all null while none is loaded), and its module handle.
const TarskEntryTable& TarskEntries();
zorv::platform::Module TarskLibraryModule();

// Set by the call thread whenever an adapter-list request has run, whatever its result.
void NoteAdapterListCalled();
bool AdapterListCalled();

// Appends source to the zero-terminated text in buffer (capacity bytes in all), never writing
// past the buffer and never splitting a two-byte character: a lead byte whose trail byte does
// not fit, or that has no trail byte, is left out and the copy ends there. Returns false when
// anything was left out. isLeadByte decides what a lead byte is (the ANSI code page's rule by
// default).
bool AppendMultiByteBounded(char* buffer, std::size_t capacity, const char* source,
                            bool (*isLeadByte)(char) = &zorv::platform::IsLeadByte);

}  // namespace netDetect

#endif
