// tarsk_sim_install.cpp - installing the simulated TarskApi.dll for a test process.
#include "support/tarsk_sim_install.h"

#include <cstdio>

#include "platform/testing/test_helpers.h"

namespace zorv::test {

namespace zt = zorv::platform::testing;

const char* const kTarskRequiredEntryPoints[17] = {
    "WifiSetNetDetectState",  "GetAdapterFeaturesEx",     "GetAdapterFeatures",     "WifiGetAdapterList",
    "FreeListMemory",         "UninitializeTarskApi",     "WifiIsNetDetectSupported", "WifiQueryWakeData",
    "RegisterHalvexCallback", "DeregisterHalvexCallback", "WifiGetTcpipConfigInfo", "WifiGetDeviceInfo",
    "GetAssociationStatus",   "GetAdapterHWStatus",       "GetAdapterState",        "GetHwRadioState",
    "GetRadioState"};

std::string TarskScenarioPath(const std::string& scenario) {
    if (scenario.find_first_of("\\/") != std::string::npos) return scenario;
    return std::string(zt::ExecutableDirectory()) + "scenarios\\" + scenario;
}

TarskSimInstall::TarskSimInstall(const std::string& variant, const char* scenario) {
    const std::string bin = zt::ExecutableDirectory();
    const std::string source = bin + (variant.empty() ? "TarskApi.dll" : "TarskApi_" + variant + ".dll");
    // The process's id names its folder, with the time of its first install: Wine numbers the
    // processes of each prefix on its own, so a test run in another prefix from the same build
    // may have the same id, and its install's end would delete this one's file.
    static const unsigned long long firstInstall = zorv::platform::TickCount();
    char base[64];
    std::snprintf(base, sizeof base, "tarsk-sim\\%u-%llu\\", static_cast<unsigned>(zt::CurrentProcessId()),
                  firstInstall);
    processDir_ = bin + base;
    installDir_ = processDir_ + (variant.empty() ? "full" : variant) + "\\";
    dllPath_ = installDir_ + "bin\\TarskApi.dll";

    if (!zorv::platform::FileExists(source.c_str())) {
        error_ = "no simulator build at " + source;
        return;
    }
    if (!zt::CreateDirectories((installDir_ + "bin\\").c_str())) {
        error_ = "cannot create " + installDir_ + "bin";
        return;
    }
    // The file may still be loaded from an earlier install of the same variant in this process;
    // then it is already the right file and stays.
    if (!zt::CopyFileTo(source.c_str(), dllPath_.c_str()) && !zorv::platform::FileExists(dllPath_.c_str())) {
        error_ = "cannot copy " + source + " to " + dllPath_;
        return;
    }
    if (!zt::RegistrySetString(kTarskInstallKey, kTarskInstallValue, installDir_.c_str())) {
        error_ = "cannot write the InstallDir value";
        return;
    }
    const std::string scenarioPath = scenario ? TarskScenarioPath(scenario) : std::string();
    zt::SetEnvironment(kTarskSimScenarioVariable, scenario ? scenarioPath.c_str() : nullptr);
    if (!sim_.Open(dllPath_.c_str())) {
        error_ = "cannot load " + dllPath_;
        return;
    }
    sim_.Reset();   // reads the scenario afresh: state left by an earlier test of this process goes
    if (scenario != nullptr && sim_.LoadScenarioFile(nullptr) != 0) error_ = "scenario: " + sim_.LastError();
}

TarskSimInstall::~TarskSimInstall() {
    // Held calls go on and event deliveries still running end before the test lets go of the
    // library, so that no thread is left inside it when it unloads.
    if (sim_.IsOpen()) sim_.Reset();
    sim_.Close();
    zt::RegistryDeleteValue(kTarskInstallKey, kTarskInstallValue);
    zt::SetEnvironment(kTarskSimScenarioVariable, nullptr);
    zt::DeleteFileAt(dllPath_.c_str());   // fails harmlessly while the module still holds it
    // Each folder goes once it is empty: the file above was deleted, no other install is left.
    zt::RemoveEmptyDirectory((installDir_ + "bin").c_str());
    zt::RemoveEmptyDirectory(installDir_.c_str());
    zt::RemoveEmptyDirectory(processDir_.c_str());
}

bool TarskSimInstall::UseScenario(const char* scenario) {
    const std::string path = scenario ? TarskScenarioPath(scenario) : std::string();
    zt::SetEnvironment(kTarskSimScenarioVariable, scenario ? path.c_str() : nullptr);
    return sim_.LoadScenarioFile(nullptr) == 0;
}

unsigned TarskSimInstall::Counter(const char* suffix) const {
    auto fn = sim_.Export<unsigned (*)()>(suffix);
    return fn ? fn() : 0;
}

unsigned TarskSimInstall::Outstanding(const char* kind) const {
    auto fn = sim_.Export<unsigned (*)(const char*)>("Outstanding");
    return fn ? fn(kind) : 0;
}
unsigned TarskSimInstall::HandedOut() const { return Counter("HandedOut"); }
unsigned TarskSimInstall::DoubleFrees() const { return Counter("DoubleFrees"); }
unsigned TarskSimInstall::InvalidFrees() const { return Counter("InvalidFrees"); }
bool TarskSimInstall::CallbackRegistered() const {
    auto fn = sim_.Export<int (*)()>("CallbackRegistered");
    return fn && fn() != 0;
}

unsigned TarskSimInstall::HeldCalls() const { return Counter("HeldCalls"); }
bool TarskSimInstall::WaitHeld(unsigned count, unsigned timeoutMs) const { return sim_.WaitHeld(count, timeoutMs); }
void TarskSimInstall::ReleaseHeld() { sim_.ReleaseHeld(); }

}  // namespace zorv::test
