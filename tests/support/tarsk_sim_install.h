// tarsk_sim_install.h - installs the simulated TarskApi.dll for a test, where the module looks
// for the maker's library, and opens the test's own handle on it.
//
// A TarskSimInstall copies bin/TarskApi.dll (or one of its variants) into a directory of this
// test process, "<exe dir>tarsk-sim\<pid>-<ms>\<variant>\bin\TarskApi.dll" (<ms>: the tick count
// at the process's first install), writes HKLM
// "SOFTWARE\Halvex\Wireless" "InstallDir" = "<exe dir>tarsk-sim\<pid>-<ms>\<variant>\" (the module
// appends "bin\TarskApi.dll"), points the simulator's scenario variable at a scenario, opens a
// SimulatorClient on the installed file (so the module and the test share one instance, and its
// state survives the module's unload) and resets the simulator. The destructor closes the
// client, removes the value and the variable, and deletes the file when nobody holds it, and
// then its folders as far as they are empty.
// The registry of a test process is private (test_main), so processes never see each other's
// install. The install loads the simulator through the platform layer: create it before arming
// the LoadLibrary fault point. Link zorv_tarsk_sim_support. Used by the wlanlib, brisen, tarsksim and tool tests.
#ifndef ZORV_TESTS_SUPPORT_TARSK_SIM_INSTALL_H
#define ZORV_TESTS_SUPPORT_TARSK_SIM_INSTALL_H

#include <string>

#include "sim_common/simulator_client.h"

namespace zorv::test {

inline constexpr const char* kTarskSimScenarioVariable = "ZORV_TARSK_SIM_SCENARIO";
inline constexpr const char* kTarskInstallKey = "SOFTWARE\\Halvex\\Wireless";
inline constexpr const char* kTarskInstallValue = "InstallDir";

// The path of a scenario shipped with the simulator ("tarsk-packet-wake.json" gives
// "<exe dir>scenarios\tarsk-packet-wake.json"); a path with a directory is returned unchanged.
std::string TarskScenarioPath(const std::string& scenario);

// Every required entry point, in the loader's order (place n gives ND_E_MISSING_ENTRY_nn).
extern const char* const kTarskRequiredEntryPoints[17];

// The variant for a library without one required entry point (netDetect::kTarskResolveOrder's
// first 17, by name): "without_<name>"; "without_RemoteWake" lacks the four optional ones.
inline std::string TarskVariantWithout(const std::string& entryPoint) { return "without_" + entryPoint; }

class TarskSimInstall {
public:
    // variant: "" for the full library, else a variant suffix such as "without_GetRadioState".
    // scenario: a file name in bin/scenarios or a path; null leaves the variable unset (the
    // simulator's defaults: one healthy adapter).
    explicit TarskSimInstall(const std::string& variant = "", const char* scenario = nullptr);
    ~TarskSimInstall();
    TarskSimInstall(const TarskSimInstall&) = delete;
    TarskSimInstall& operator=(const TarskSimInstall&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& InstallDir() const { return installDir_; }   // with the trailing backslash
    const std::string& DllPath() const { return dllPath_; }
    zorv::sim::SimulatorClient& Sim() { return sim_; }

    // Points the scenario variable at another scenario (null: unset) and reloads it.
    bool UseScenario(const char* scenario);
    // Loads scenario text directly (the variable is left as it is). True when loaded.
    bool LoadScenarioText(const std::string& json) { return sim_.LoadScenarioText(json) == 0; }

    // The simulator's bookkeeping of the lists and wake data it handed out, since its last reset.
    unsigned Outstanding(const char* kind = nullptr) const;   // kind "list", "wake" or both
    unsigned HandedOut() const;
    unsigned DoubleFrees() const;
    unsigned InvalidFrees() const;
    bool CallbackRegistered() const;

    // Calls held inside the library by a "hold" fault rule: how many wait now, waiting until
    // `count` do (false after timeoutMs), and letting them all go on.
    unsigned HeldCalls() const;
    bool WaitHeld(unsigned count, unsigned timeoutMs = 10000) const;
    void ReleaseHeld();

private:
    unsigned Counter(const char* suffix) const;   // a TarskSim<suffix>() export, 0 when absent

    std::string processDir_;   // tarsk-sim\<pid>-<ms>\, with the trailing backslash
    std::string installDir_;
    std::string dllPath_;
    std::string error_;
    zorv::sim::SimulatorClient sim_{"TarskSim"};
};

}  // namespace zorv::test

#endif
