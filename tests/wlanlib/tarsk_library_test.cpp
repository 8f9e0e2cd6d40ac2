// The locator: reading "InstallDir", the presence check and the loader's failures that need
// no simulated library (the entry-point table is covered with the simulator in
// loader_sim_test.cpp), the rule for "InstallDir" (a local folder spelled whole), the library's
// dependencies taken from its own folder and the system's only, and the bounded multi-byte copy
// that builds the path.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netdetect/ELWAWLAN.h"
#include "platform/platform.h"
#include "platform/testing/fault_points.h"
#include "platform/testing/test_helpers.h"
#include "support/trace_capture.h"
#include "wlanlib/tarsk_library.h"
#include "wlanlib/tarsk_entry_points.h"

namespace zp = zorv::platform;
namespace zt = zorv::platform::testing;

namespace {

constexpr const char* kWirelessKey = "SOFTWARE\\Halvex\\Wireless";

// A directory of this test executable that holds "bin\TarskApi.dll" when the test asks for it.
class LocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        zt::RegistryDeleteTree(kWirelessKey);
        directory_ = std::string(zt::ExecutableDirectory()) + "locator-test-files\\";
        ASSERT_TRUE(zt::CreateDirectories((directory_ + "bin").c_str()));
        zt::DeleteFileAt(LibraryPath().c_str());
    }
    void TearDown() override {
        zt::SetCurrentDirectoryTo(zt::ExecutableDirectory());
        zt::DeleteFileAt(LibraryPath().c_str());
        zt::RegistryDeleteTree(kWirelessKey);
    }
    std::string LibraryPath() const { return directory_ + "bin\\TarskApi.dll"; }
    void WriteLibraryFile(const char* text) { ASSERT_TRUE(zt::WriteFileAt(LibraryPath().c_str(), text)); }
    void SetInstallDir(const std::string& value) {
        ASSERT_TRUE(zt::RegistrySetString(kWirelessKey, "InstallDir", value.c_str()));
    }
    // ReadInstallDir on the key as the locator opens it.
    long ReadThroughKey(std::string* text) {
        zp::RegistryKey key;
        EXPECT_EQ(zp::RegistryOpenKeyEx(kWirelessKey, zp::kKeyRead, &key), 0);
        char* value = reinterpret_cast<char*>(1);
        long status = netDetect::ReadInstallDir(key.Get(), &value);
        if (status == 0) {
            *text = value;
            zp::Free(value);
        } else {
            EXPECT_EQ(value, nullptr);
        }
        return status;
    }

    std::string directory_;
};

TEST_F(LocatorTest, ReadInstallDirAnswersTheTextOrItsFailureCode) {
    std::string text;
    ASSERT_TRUE(zt::RegistrySetDword(kWirelessKey, "Other", 1));
    EXPECT_EQ(ReadThroughKey(&text), 1011) << "value missing";

    ASSERT_TRUE(zt::RegistrySetDword(kWirelessKey, "InstallDir", 7));
    EXPECT_EQ(ReadThroughKey(&text), 1011) << "not a string";

    SetInstallDir("C:\\Wireless\\");
    EXPECT_EQ(ReadThroughKey(&text), 0);
    EXPECT_EQ(text, "C:\\Wireless\\");

    zt::ArmFault(zp::Fault::Allocate, 0);
    EXPECT_EQ(ReadThroughKey(&text), 8) << "no memory for the text";

    zt::ArmFault(zp::Fault::RegistryRead, 1);   // the size query passes, the read fails
    EXPECT_EQ(ReadThroughKey(&text), 1011);
}

TEST_F(LocatorTest, PresenceNeedsTheFileAtInstallDirPlusBinTarskApiDll) {
    EXPECT_FALSE(netDetect::IsTarskApiPresent()) << "no key";
    SetInstallDir(directory_);
    EXPECT_FALSE(netDetect::IsTarskApiPresent()) << "no file";

    WriteLibraryFile("not a library");
    EXPECT_TRUE(netDetect::IsTarskApiPresent());

    // Without its trailing backslash the directory's last name runs into "bin".
    SetInstallDir(directory_.substr(0, directory_.size() - 1));
    EXPECT_FALSE(netDetect::IsTarskApiPresent());

    ASSERT_TRUE(zt::RegistrySetDword(kWirelessKey, "InstallDir", 1));
    EXPECT_FALSE(netDetect::IsTarskApiPresent()) << "not a string";

    SetInstallDir(directory_);
    for (unsigned skip : {0u, 1u}) {   // the text, then the path
        zt::ArmFault(zp::Fault::Allocate, skip);
        EXPECT_FALSE(netDetect::IsTarskApiPresent()) << "allocation " << skip;
        zt::DisarmAllFaults();
    }
    zt::ArmFault(zp::Fault::RegistryOpen, 0);
    EXPECT_FALSE(netDetect::IsTarskApiPresent());
}

TEST_F(LocatorTest, LoadFailuresGiveTwoOrEightAndLeaveNothingLoaded) {
    EXPECT_EQ(netDetect::LoadTarskApi(), 2) << "no key";

    ASSERT_TRUE(zt::RegistrySetDword(kWirelessKey, "InstallDir", 1));
    EXPECT_EQ(netDetect::LoadTarskApi(), 2) << "InstallDir not a string";

    SetInstallDir(directory_);
    EXPECT_EQ(netDetect::LoadTarskApi(), 2) << "no file";

    // The presence check answers true for a file that does not load.
    WriteLibraryFile("not a library");
    EXPECT_TRUE(netDetect::IsTarskApiPresent());
    EXPECT_EQ(netDetect::LoadTarskApi(), 2);

    for (unsigned skip : {0u, 1u}) {   // the text, then the path
        zt::ArmFault(zp::Fault::Allocate, skip);
        EXPECT_EQ(netDetect::LoadTarskApi(), 8) << "allocation " << skip;
        zt::DisarmAllFaults();
    }
    EXPECT_EQ(netDetect::TarskLibraryModule(), nullptr);
    for (void* slot : netDetect::TarskEntries().Slots) EXPECT_EQ(slot, nullptr);
}

TEST_F(LocatorTest, ALibraryWithoutTheFirstEntryPointIsUnloadedAgain) {
    // Any DLL without the maker's entry points: our own product DLL.
    ASSERT_TRUE(zt::CopyFileTo((std::string(zt::ExecutableDirectory()) + "ZorvNetDetect.dll").c_str(),
                               LibraryPath().c_str()));
    SetInstallDir(directory_);
    EXPECT_EQ(netDetect::LoadTarskApi(), ND_E_MISSING_ENTRY_01);
    EXPECT_EQ(netDetect::TarskLibraryModule(), nullptr);
    EXPECT_FALSE(zt::IsModuleLoaded(LibraryPath().c_str()));
}

// Values that the current directory or drive would complete, that climb, or that name the
// folder through the device namespace. With the current directory at the install folder each
// of them names the file that is there, yet counts as no library, with one line naming it.
TEST_F(LocatorTest, AnInstallDirThatIsNotALocalFoldersFullPathIsNoLibrary) {
    WriteLibraryFile("not a library");
    ASSERT_TRUE(zt::SetCurrentDirectoryTo(directory_.c_str()));
    ASSERT_EQ(directory_[1], ':') << directory_;
    std::string forwardSlashes = directory_;
    for (char& c : forwardSlashes) if (c == '\\') c = '/';
    std::vector<std::string> values = {
        "",                                   // the current directory
        ".\\",
        "bin\\..\\",
        directory_.substr(2),                 // from the root of the current drive
        directory_.substr(0, 2),              // the current directory of that drive
        forwardSlashes,
        directory_ + "bin\\..\\",
        directory_ + ".\\",
    };
#if defined(_WIN32)   // the host build's paths have no device namespace
    values.push_back("\\\\.\\" + directory_);
#endif
    for (const std::string& value : values) {
        SCOPED_TRACE("InstallDir \"" + value + "\"");
        ASSERT_TRUE(zp::FileExists((value + "bin\\TarskApi.dll").c_str())) << "the value would find the file";
        SetInstallDir(value);
        zorv::test::TraceCapture trace;
        EXPECT_FALSE(netDetect::IsTarskApiPresent());
        EXPECT_EQ(netDetect::LoadTarskApi(), 2);
        const std::string line =
            "Net Detect:  InstallDir \"" + value + "\" is not a local folder's full path, no library is loaded from it\n";
        EXPECT_EQ(trace.Count(line, "netDetect::IsTarskApiPresent", 3), 1) << trace.Dump();
        EXPECT_EQ(trace.Count(line, "netDetect::LoadTarskApi", 3), 1) << trace.Dump();
    }
    for (const std::string& value : {directory_, "\\\\?\\" + directory_}) {
        SetInstallDir(value);
        EXPECT_TRUE(netDetect::IsTarskApiPresent()) << value;
    }
    EXPECT_EQ(netDetect::TarskLibraryModule(), nullptr);
}

// A value whose only fault is its missing trailing backslash: refused, its line says so.
TEST_F(LocatorTest, AnInstallDirWithoutItsTrailingBackslashIsNoLibraryAndItsLineSaysWhy) {
    WriteLibraryFile("not a library");
    const std::string value = directory_.substr(0, directory_.size() - 1);
    ASSERT_TRUE(netDetect::LacksOnlyTrailingBackslash(value.c_str()));
    SetInstallDir(value);
    zorv::test::TraceCapture trace;
    EXPECT_FALSE(netDetect::IsTarskApiPresent());
    EXPECT_EQ(netDetect::LoadTarskApi(), 2);
    const std::string line =
        "Net Detect:  InstallDir \"" + value + "\" lacks its trailing backslash, no library is loaded from it\n";
    EXPECT_EQ(trace.Count(line, "netDetect::IsTarskApiPresent", 3), 1) << trace.Dump();
    EXPECT_EQ(trace.Count(line, "netDetect::LoadTarskApi", 3), 1) << trace.Dump();
    // Only that fault: a value refused for another reason, or accepted, is not said to lack it.
    for (const char* other : {"", "C:", "C:\\", "Wireless", "\\\\server\\share", "C:\\Halvex\\"})
        EXPECT_FALSE(netDetect::LacksOnlyTrailingBackslash(other)) << other;
}

bool TestLeadByte(char c) { return c == '\x81'; }   // a stand-in code page: 0x81 leads a pair

// The rule itself, spelling by spelling, with a two-byte code page whose trail bytes include
// the backslash (as Shift-JIS has).
TEST(InstallDirRule, OnlyALocalFolderSpelledWholeIsAccepted) {
    struct Case {
        const char* value;
        bool accepted;
    } cases[] = {
        {"C:\\Halvex\\", true},
        {"d:\\Program Files\\Halvex Wireless\\", true},
        {"\\\\?\\C:\\Halvex\\", true},
        {"C:\\a..b\\.hidden\\x.\\", true},        // dots inside names
        {"C:\\Halvex\\\x81\\\\", true},             // a pair whose trail byte is a backslash, then one
        {"C:\\Halvex\\\\bin\\", true},                // an empty name: the same folder
        {"", false},
        {"C:", false},
        {"C:\\", false},                               // the drive's root: any user may create its "bin"
        {"\\\\?\\C:\\", false},
        {"C:Halvex\\", false},                         // relative to the drive's current directory
        {"\\Halvex\\", false},                       // relative to the current drive
        {"Halvex\\", false},
        {".\\", false},
        {"\\\\server\\share\\", false},
        {"\\\\server\\share\\Halvex\\", false},
        {"\\\\?\\UNC\\server\\share\\Halvex\\", false},
        {"\\\\.\\C:\\Halvex\\", false},
        {"\\\\.\\pipe\\Halvex\\", false},
        {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\Halvex\\", false},
        {"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Halvex\\", false},
        {"C:\\Halvex\\..\\", false},
        {"C:\\..\\Halvex\\", false},
        {"C:\\Halvex\\.\\", false},
        {"C:\\Halvex\\...\\", false},                  // dots and spaces alone: Windows trims
        {"C:\\Halvex\\.. \\", false},                  // a name's trailing dots and spaces
        {"C:\\Halvex\\ \\", false},
        {"C:\\Halvex", false},                         // its last name would run into "bin"
        {"C:\\Halvex\\bin", false},
        {"C:/Halvex/", false},
        {"C:\\Halvex/..\\", false},
        {"C:\\Halvex\\\x81", false},                   // cut: a lead byte without its trail byte
        {"C:\\Halvex\x81\\", false},                   // ends in a two-byte character, not a backslash
    };
    for (const Case& c : cases) {
        EXPECT_EQ(netDetect::IsAcceptableInstallDirForCodePage(c.value, &TestLeadByte), c.accepted)
            << "\"" << c.value << "\"";
    }
    // The module's own code page decides the pairs: the same answers where none is involved.
    EXPECT_TRUE(netDetect::IsAcceptableInstallDir("C:\\Halvex\\"));
    EXPECT_FALSE(netDetect::IsAcceptableInstallDir("\\\\server\\share\\"));
}

// The maker's library imports TarskDependency.dll. A copy only in the agent's current directory,
// or only in a folder on PATH, is never loaded: the load fails as for a missing dependency,
// and the backend's Initialize logs it so. A copy beside the library is loaded. Only where the
// system refuses the search flags does the load take the standard order after the library's
// folder, and the current directory's copy with it.
TEST_F(LocatorTest, TheLibrarysDependenciesComeOnlyFromItsOwnFolderAndTheSystems) {
    const std::string bin = zt::ExecutableDirectory();
    const std::string elsewhere = bin + "tarsk-dependency\\current_directory\\";   // answer 2
    ASSERT_FALSE(zp::FileExists((bin + "TarskDependency.dll").c_str())) << "no copy beside the executable";
    ASSERT_TRUE(zt::CopyFileTo((bin + "TarskApi_with_dependency.dll").c_str(), LibraryPath().c_str()));
    ASSERT_TRUE(zp::FileExists((elsewhere + "TarskDependency.dll").c_str()));
    SetInstallDir(directory_);
    const char* pathVariable = std::getenv("PATH");
    ASSERT_NE(pathVariable, nullptr);
    const std::string path = pathVariable;

    struct Case {
        const char* where;
        bool currentDirectory;
        bool onPath;
    };
    for (const Case& c : {Case{"the current directory", true, false}, Case{"a folder on PATH", false, true}}) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(zt::SetCurrentDirectoryTo((c.currentDirectory ? elsewhere : bin).c_str()));
        ASSERT_TRUE(zt::SetEnvironment("PATH", (c.onPath ? elsewhere + ";" + path : path).c_str()));
        EXPECT_EQ(netDetect::LoadTarskApi(), 2);
        EXPECT_EQ(netDetect::TarskLibraryModule(), nullptr);
        EXPECT_FALSE(zt::IsModuleLoaded("TarskDependency.dll"));

        zorv::test::TraceCapture trace;
        netDetect::ELWAWLAN* facade = netDetect::ELWAWLAN::GetInstance();
        EXPECT_EQ(facade->Initialize(nullptr), 2);
        netDetect::ELWAWLAN::FreeInstance();
        EXPECT_EQ(trace.Count("Net Detect:  Error Loading Brisen Library Error=0x2\\n",
                              "netDetect::ELWAWLANBrisen::Initialize", 3), 1)
            << trace.Dump();
        EXPECT_FALSE(zt::IsModuleLoaded("TarskDependency.dll"));

        zt::ArmFault(zp::Fault::LoadLibrarySearchFlags, 0);   // a system without the flags
        ASSERT_EQ(netDetect::LoadTarskApi(), 0);
        EXPECT_TRUE(zt::IsModuleLoaded((elsewhere + "TarskDependency.dll").c_str()));
        netDetect::UnloadTarskApi();
        EXPECT_FALSE(zt::IsModuleLoaded("TarskDependency.dll"));
    }
    ASSERT_TRUE(zt::SetEnvironment("PATH", path.c_str()));
    ASSERT_TRUE(zt::SetCurrentDirectoryTo(bin.c_str()));

    // Beside the library: loaded, also with the other copy in the current directory.
    const std::string besideLibrary = directory_ + "bin\\TarskDependency.dll";
    ASSERT_TRUE(zt::CopyFileTo((bin + "tarsk-dependency\\library_folder\\TarskDependency.dll").c_str(),
                               besideLibrary.c_str()));
    ASSERT_TRUE(zt::SetCurrentDirectoryTo(elsewhere.c_str()));
    ASSERT_EQ(netDetect::LoadTarskApi(), 0);
    auto answer = reinterpret_cast<unsigned (*)()>(
        zp::GetProcAddress(netDetect::TarskLibraryModule(), "TarskSimDependencyAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 1u) << "2: the copy in the current directory";
    EXPECT_TRUE(zt::IsModuleLoaded(besideLibrary.c_str()));
    netDetect::UnloadTarskApi();
    EXPECT_FALSE(zt::IsModuleLoaded(besideLibrary.c_str()));
    zt::DeleteFileAt(besideLibrary.c_str());
}

// ---------------------------------------------------------------------------------------------
// The bounded, multi-byte-aware copy.

TEST(AppendMultiByteBounded, CopiesWholeCharactersOnlyAndNeverOverruns) {
    struct Case {
        const char* start;
        const char* source;
        std::size_t capacity;
        const char* expected;
        bool complete;
    } cases[] = {
        {"C:\\", "bin", 16, "C:\\bin", true},
        {"", "abcdef", 4, "abc", false},                 // cut at the buffer's end
        {"ab", "\x81x\x81y", 7, "ab\x81x\x81y", true},  // two pairs fit exactly
        {"ab", "\x81x\x81y", 6, "ab\x81x", false},      // the second pair's trail byte would not fit
        {"", "a\x81", 8, "a", false},                    // a lead byte without its trail byte
        {"full", "x", 5, "full", false},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.start);
        EXPECT_EQ(netDetect::AppendMultiByteBounded(buffer, c.capacity, c.source, &TestLeadByte), c.complete)
            << c.source;
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.capacity], '#') << "wrote past the buffer";
    }
}

}  // namespace
