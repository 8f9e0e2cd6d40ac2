// brcm_sim_install.h - puts our Broadcom library simulator where the module looks for
// Broadcom's library, and takes it away again.
//
// The module loads "C:\Program Files\Broadcom\Broadcom 802.11 Network Adapter\bcmwlapiu.dll"
// by that fixed path, which every test process of the Wine prefix shares: a test that
// installs the simulator there (or relies on its absence) holds the CTest resource lock
// broadcom_path. Installing also removes the maker's wireless software from this process's
// (isolated) registry, so that the facade falls back to the Broadcom backend.
// The simulator DLLs come from the test executable's own directory (build/bin): bcmwlapiu.dll
// and its variants bcmwlapiu_without_<entry point>.dll (add DEPENDS sim_brcm_all to the test).
// A file that is still loaded cannot be replaced: release every reference (the module's and a
// SimulatorClient's) before installing another variant or removing it.
#ifndef ZORV_TESTS_SUPPORT_BRCM_SIM_INSTALL_H
#define ZORV_TESTS_SUPPORT_BRCM_SIM_INSTALL_H

namespace zorv::test {

inline constexpr const char* kBroadcomLibraryDirectory =
    "C:\\Program Files\\Broadcom\\Broadcom 802.11 Network Adapter";
inline constexpr const char* kBroadcomLibraryPath =
    "C:\\Program Files\\Broadcom\\Broadcom 802.11 Network Adapter\\bcmwlapiu.dll";
// The prefix of the simulator's control exports (zorv::sim::SimulatorClient).
inline constexpr const char* kBroadcomSimulatorPrefix = "BrcmSim";
// The simulator's scenario variable (a path to a sim/scenarios/brcm-*.json file).
inline constexpr const char* kBroadcomScenarioVariable = "ZORV_BRCM_SIM_SCENARIO";

// Copies bcmwlapiu.dll, or with omittedEntryPoint (e.g. "D3OPSRegisterCallback") the variant
// built without that export, to the fixed path. True when the file is in place.
bool InstallBroadcomSimulator(const char* omittedEntryPoint = nullptr);
// Deletes the file at the fixed path; true when it is gone (also when it was never there).
bool RemoveBroadcomSimulator();

// Installs for the life of a scope and removes it at the end.
class ScopedBroadcomSimulator {
public:
    explicit ScopedBroadcomSimulator(const char* omittedEntryPoint = nullptr)
        : installed_(InstallBroadcomSimulator(omittedEntryPoint)) {}
    ~ScopedBroadcomSimulator() { RemoveBroadcomSimulator(); }
    ScopedBroadcomSimulator(const ScopedBroadcomSimulator&) = delete;
    ScopedBroadcomSimulator& operator=(const ScopedBroadcomSimulator&) = delete;
    bool installed() const { return installed_; }

private:
    bool installed_;
};

}  // namespace zorv::test

#endif
