// commands.cpp - the operations of each ndctl command, called through the public header only.
#include "commands.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent_steps.h"
#include "check_library.h"
#include "console.h"
#include "doctor.h"
#include "exit_status.h"
#include "module_library.h"
#include "netdetect/ELWAWLAN.h"
#include "report.h"
#include "result_names.h"
#include "vendor_library.h"
#include "wlanlib/tarsk_library.h"

namespace ndctl {
namespace {

using netDetect::ELWAWLAN;

// What status and the doctor say before they start, when the module will take the maker's
// library (the only one whose start clears an arming): what every run does, and the agent's own
// start too.
constexpr const char* kClearsArmedNote =
    "with the maker's wireless library, initializing the module clears an armed Net Detect (as the "
    "agent's own start does); arm it again afterwards";

// Bind events, counted by their callback (a plain function) for the watch.
std::atomic<unsigned> g_bindEvents{0};

// Binds and unbinds count alike, so one of each satisfies --events 2. A plain function gets no
// context pointer, hence the global counter and CallbackReport(), which Run sets before the module
// is loaded. The counter is atomic because RunWatch polls it while a callback may arrive on
// another thread.
void BindEvent(bool bound) {
    ++g_bindEvents;
    CallbackReport().Event(bound ? "bind" : "unbind", {{"bound", bound}},
                    bound ? "BindEventCallback(true): adapter bound" : "BindEventCallback(false): adapter unbound");
}

// The int queries can answer with something other than 0 or 1. Such a value is shown with its
// number and its description as a code instead of being taken for a yes.
std::string Truth(int value) {
    if (value == 0) return "0 (no)";
    if (value == 1) return "1 (yes)";
    return std::to_string(value) + " (" + DescribeCode(value) + ")";
}

std::string WakeReasonText(int reason) { return std::string(WakeReasonName(reason)) + " (" + std::to_string(reason) + ")"; }

std::string Dotted(const unsigned char* bytes) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}


// Writes two digits per byte, the high half first: 0x1b gives 1 and then 11, so "1b". A length of
// 0 gives an empty string.
std::string HexString(const unsigned char* bytes, unsigned long length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned long i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Offset, 16 bytes in hex, the printable characters.
void PrintHexDump(const unsigned char* bytes, unsigned long length) {
    for (unsigned long offset = 0; offset < length; offset += 16) {
        std::printf("    %04lx ", offset);
        // Runs over all 16 columns even when the packet ends earlier. A missing byte is filled
        // with three spaces, the width of " %02x", so the character column stays aligned. With 20
        // bytes, the second row starts at 0010 and shows 4 bytes and 12 blanks.
        for (unsigned long i = offset; i < offset + 16; ++i) {
            if (i < length) std::printf(" %02x", bytes[i]);
            else std::printf("   ");
        }
        std::printf("  ");
        for (unsigned long i = offset; i < offset + 16 && i < length; ++i) {
            // Only 0x20 to 0x7E are printed as they are; anything else becomes a dot, so control
            // bytes in a packet cannot disturb the console.
            std::putchar(bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : '.');
        }
        std::printf("\n");
    }
}

// A query's outputs are in the JSON whatever the result (as the call left them), and shown
// on the line only when the call succeeded.
long QueryResult(Report& report, const std::string& step, long code, const Json& outputs) {
    // The third argument of Result goes to the line and the JSON, the fourth to the JSON only.
    // After a failure the outputs may hold nothing but their initial zeros, which would look like
    // real answers on the line.
    return code == 0 ? report.Result(step, code, outputs) : report.Result(step, code, Json::object(), outputs);
}

// Records an interrupt noticed between steps as a step of its own; true when there was one.
bool StopIfInterrupted(Report& report, const char* consequence) {
    // Null means that no interrupt has come. The text names the current phase, so SetPhase has to
    // be called before each stage for the message to be right.
    const char* how = Interruption();
    if (how == nullptr) return false;
    report.SetInterrupted(how);
    report.Value("interrupted", false, {{"by", how}, {"during", InterruptedPhase()}},
                 std::string(how) + " during " + InterruptedPhase() + ": " + consequence);
    return true;
}

// kDone means that the deferred initialization has ended, perhaps in failure. kNotDone leads to
// the time limit's exit status. kInterrupted leaves the exit status to the check at the end of
// RunAgainstModule.
enum class InitOutcome { kDone, kNotDone, kInterrupted };

InitOutcome WaitForInitialization(ELWAWLAN* module, Report& report, unsigned limitSeconds) {
    const InitializationWait wait = WaitForDeferredInitialization(module, report, limitSeconds);
    const bool done = wait.done, interrupted = wait.interrupted;
    const double waited = wait.seconds;
    std::string text;
    if (done) {
        text = "1 (done after " + Seconds(waited) + ")";
    } else if (interrupted) {
        report.SetInterrupted(Interruption());
        text = "0 (" + std::string(Interruption()) + " after " + Seconds(waited) + ")";
    } else {
        text = "0 (not done within the limit of " + std::to_string(limitSeconds) + " s)";
    }
    report.Value("NetDetectInitializationDone", done, {{"done", done ? 1 : 0}, {"seconds", Rounded(waited)}}, text);
    // Done wins over interrupted. An interrupt that comes just as the initialization ends is
    // therefore still kDone here, and StopIfInterrupted catches it before the operations start.
    return done ? InitOutcome::kDone : interrupted ? InitOutcome::kInterrupted : InitOutcome::kNotDone;
}

// NetDetectInitializationDone says only that the deferred initialization is over, not how it
// ended. Every operation checks the backend's state first; GetMACInfo answers it with at most
// one read of the library and changes nothing, and the Broadcom backend (initialized inside
// Initialize) answers it ND_E_NOT_SUPPORTED. True when the initialization failed.
bool ReportFailedInitialization(ELWAWLAN* module, Report& report) {
    unsigned char mac[6] = {};
    long state = module->GetMACInfo(mac);
    // Only these three codes say that the module is not initialized. Any other answer, such as
    // ND_E_NOT_SUPPORTED or a failed read of the address, says nothing about the initialization
    // and is not reported here.
    if (state != ND_E_DEFERRED_INIT_FAILED && state != ND_E_INIT_PENDING && state != ND_E_NOT_INITIALIZED) return false;
    // RunAgainstModule goes on to the operations after this step, so the report shows the cause
    // first and then the code each operation returns.
    report.Result("deferred initialization", state, Json::object(), {{"answered_by", "GetMACInfo"}},
                  "(GetMACInfo's answer: the module is not initialized, every operation will fail)");
    return true;
}

// What the module looked for when Initialize found neither wireless library.
void ReportVendorSearch(Report& report) {
    // Called when Initialize returned ND_E_NO_ADAPTER. The lines explain the search in words, and
    // the JSON gets each path and finding as a field of its own, also when InstallDir was not
    // found.
    VendorSearch search = SearchVendorLibraries();
    std::string text;
    if (!search.installDirFound) {
        text = "the maker's library: no value InstallDir under " + search.makerKey;
    } else {
        text = "the maker's library: " + search.makerKey + " InstallDir = \"" + search.installDir + "\" names " +
               search.makerPath + ": " + (search.makerFound ? "there" : "not there");
        // The module's rule for the value, as the module itself applies it before any load.
        if (netDetect::LacksOnlyTrailingBackslash(search.installDir.c_str())) {
            // The missing backslash is tested before the general rule, so that this case gets its
            // own explanation and the path the value was meant to name, not just a refusal.
            text += "\n  InstallDir lacks its trailing backslash, so the module loads no library from it;";
            text += "\n  " + search.intendedPath + " is " + (search.intendedFound ? "there" : "not there either");
        } else if (!netDetect::IsAcceptableInstallDir(search.installDir.c_str())) {
            text += "\n  the module's rule for InstallDir refuses it: the module loads no library from it";
        }
    }
    text += "\nBroadcom's library: " + search.broadcomPath + ": " + (search.broadcomFound ? "there" : "not there");
    report.Value("vendor library search", false,
                 {{"maker_key", search.makerKey},
                  {"install_dir_found", search.installDirFound},
                  {"install_dir", search.installDir},
                  {"install_dir_backslash", search.installDirBackslash},
                  {"maker_path", search.makerPath},
                  {"maker_found", search.makerFound},
                  {"broadcom_path", search.broadcomPath},
                  {"broadcom_found", search.broadcomFound}},
                 text);
}

// A simulator of this repository that cannot use its scenario fails every entry point, so the
// deferred initialization can only fail, and takes its five attempts to say so: the reason is
// named right after Initialize instead. True when it was.
bool ReportUnusableScenario(Report& report) {
    LoadedLibrary library = FindVendorLibrary();
    // False for a real vendor library and for a simulator whose scenario is usable. The caller
    // passes the answer on as scenarioTold, which keeps ReportBackend from recording the same step
    // twice.
    if (!library.simulator || library.scenarioError.empty()) return false;
    report.Value("simulator scenario", false, {{"error", library.scenarioError}}, "FAILED: " + library.scenarioError);
    return true;
}

// Which vendor library the module chose and, for a simulator, whether it can use its scenario
// (unless that was told already).
void ReportBackend(Report& report, bool scenarioTold) {
    LoadedLibrary library = FindVendorLibrary();
    std::string text = VendorLibraryName(library.which);
    if (!library.path.empty()) text += " " + library.path;
    if (library.simulator) text += " (this repository's simulator)";
    // A known path without a loaded library means that the module had chosen this file and has
    // released it since. With no path at all there is nothing to add.
    if (!library.path.empty() && !library.loaded) text += "\nno longer loaded: the module has let it go";
    report.Value("backend", true,
                 {{"library", VendorLibraryKind(library.which)},
                  {"path", library.path},
                  {"loaded", library.loaded},
                  {"simulator", library.simulator}},
                 text);
    if (library.simulator && !scenarioTold) {
        const bool usable = library.scenarioError.empty();
        report.Value("simulator scenario", usable, {{"error", library.scenarioError}},
                     usable ? "usable" : "FAILED: " + library.scenarioError);
    }
}

void RunStatus(ELWAWLAN* module, Report& report, bool scenarioTold) {
    ReportBackend(report, scenarioTold);
    // Pairs each step name with a member function pointer, so one loop makes the calls in this
    // order. A further query of the same form needs just one more row.
    const struct {
        const char* step;
        int (ELWAWLAN::*query)();
    } queries[] = {{"NetDetectSupported", &ELWAWLAN::NetDetectSupported},
                   {"IsNDWoWLANSupported", &ELWAWLAN::IsNDWoWLANSupported},
                   {"IsRWWoWLANSupported", &ELWAWLAN::IsRWWoWLANSupported},
                   {"IsRemoteWakeSupported", &ELWAWLAN::IsRemoteWakeSupported}};
    for (const auto& query : queries) {
        int value = (module->*query.query)();
        // Recorded as true whatever the answer: a 0 is a valid answer, not a failure, so status
        // can succeed on a machine that supports none of these features.
        report.Value(query.step, true, {{"value", value}}, Truth(value));
    }
}

void RunWakeReason(ELWAWLAN* module, Report& report) {
    netDetect::_ELWA_WAKE_REASON reason = module->GetWakeReason();
    // Only ELWA_WAKE_ERROR makes the command fail. No wake reason, or a wake by something other
    // than Net Detect, is a normal result.
    report.Value("GetWakeReason", reason != netDetect::ELWA_WAKE_ERROR,
                 {{"reason", WakeReasonName(reason)}, {"reason_value", static_cast<int>(reason)}}, WakeReasonText(reason));
    int byNetDetect = module->WakeByNetDetect();
    report.Value("WakeByNetDetect", true, {{"value", byNetDetect}}, Truth(byNetDetect));
}

void RunRwStatus(ELWAWLAN* module, Report& report) {
    int supported = module->IsRemoteWakeSupported();
    report.Value("IsRemoteWakeSupported", true, {{"value", supported}}, Truth(supported));
    // The outputs start at zero, here and below, so that the JSON has defined values when a call
    // fails without writing them. A failed query does not stop the ones after it.
    int enabled = 0;
    // Each call before its outputs are read: the arguments of one call have no order.
    long result = module->IsAdapterEnabled(enabled);
    QueryResult(report, "IsAdapterEnabled", result, {{"enabled", enabled}});
    int associated = 0;
    result = module->IsAdapterAssociated(associated);
    QueryResult(report, "IsAdapterAssociated", result, {{"associated", associated}});
    unsigned char address[4] = {}, gateway[4] = {};
    int ipInfoValue = 0;
    result = module->GetIPInfo(address, gateway, ipInfoValue);
    QueryResult(report, "GetIPInfo", result,
                {{"address", HostOrderDotted(address)}, {"gateway", HostOrderDotted(gateway)}, {"value", ipInfoValue}});
    unsigned char mac[6] = {};
    result = module->GetMACInfo(mac);
    QueryResult(report, "GetMACInfo", result, {{"mac", MacText(mac)}});
}

void RunRwReason(ELWAWLAN* module, Report& report, const Invocation& invocation) {
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_NONE;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
    long result = module->GetRemoteWakeReason(reason, length, &packet);
    // The module writes the length only for a packet wake (also when the packet is empty).
    Json outputs = {{"reason", WakeReasonName(reason)}, {"reason_value", static_cast<int>(reason)}};
    const Json packetFields = {{"length", length}, {"packet", packet != nullptr ? HexString(packet, length) : ""}};
    // Any one sign of a packet puts the length and bytes on the line. Without a sign they go to
    // the JSON only, so a script finds the same fields in both cases.
    if (reason == netDetect::ELWA_WAKE_PACKET || length != 0 || packet != nullptr) {
        outputs.update(packetFields);
        report.Result("GetRemoteWakeReason", result, outputs);
    } else {
        report.Result("GetRemoteWakeReason", result, outputs, packetFields);   // in the JSON only
    }
    // Without a packet there is nothing to dump, write or free. --packet-out then creates no file
    // and leaves an existing one as it was.
    if (packet == nullptr) return;
    if (invocation.lines) PrintHexDump(packet, length);
    if (!invocation.packetOut.empty()) {
        // Cleared so that an error left by an earlier call is not given as the reason for this
        // one.
        errno = 0;
        std::FILE* file = std::fopen(invocation.packetOut.c_str(), "wb");
        bool written = file != nullptr && std::fwrite(packet, 1, length, file) == length;
        // Written bytes may still sit in the stream's buffer, so a full disk can show up only at
        // the close. The file counts as written only when the open, the write and the close all
        // succeeded.
        if (file != nullptr && std::fclose(file) != 0) written = false;
        // Saved before the report and the string building can change errno. Inside this block the
        // name stands for the file error and hides the wake reason above.
        const int reason = errno;
        report.Value("packet written", written, {{"file", invocation.packetOut}, {"written", written}},
                     written ? invocation.packetOut
                             : "FAILED: cannot write " + invocation.packetOut + ": " + FileErrorReason(reason));
    }
    // Has to stay last, since the dump and the file both read the packet's memory.
    FreeWakePacket(packet);   // the agent owns it
}

// RunAgainstModule has set BindEvent before this runs, so simulated events have a receiver and
// count towards --events like real ones.
void RunWatch(ELWAWLAN* module, Report& report, const Invocation& invocation) {
    for (SimulatedEvent event : invocation.simulate) {
        const char* name = event == SimulatedEvent::kBind ? "simulated bind event" : "simulated unbind event";
        // 0 means delivered and 1 that the module registered no callback; any other value is
        // reported as a library without a simulator control.
        int fired = FireSimulatedEvent(event);
        report.Value(name, fired == 0, {{"delivered", fired == 0}},
                     fired == 0   ? "delivered by the simulator"
                     : fired == 1 ? "FAILED: not delivered: the module registered no event callback"
                                  : "FAILED: no simulator control: the loaded vendor library is not a simulator");
    }
    SetPhase("the watch for bind and unbind events");
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(invocation.watchSeconds);
    bool interrupted = false;
    // Ends at the deadline or, with --events, as soon as enough events have been counted. With
    // watchEvents at 0 the count is not looked at and the watch runs its full time.
    while (Clock::now() < deadline && (invocation.watchEvents == 0 || g_bindEvents < invocation.watchEvents)) {
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        char text[80];
        std::snprintf(text, sizeof text, "watching for bind and unbind events... %.0f s left", left);
        report.Progress(text);
        // The wait for an interrupt is also the loop's pause: it keeps the loop from spinning and
        // still ends the watch soon after Ctrl-C.
        if ((interrupted = WaitForInterrupt(50))) break;
    }
    report.EndProgress();
    // Read once, so that the verdict, the text and the JSON agree even if another event arrives
    // meanwhile. With --events 3 and two events in the default 10 seconds, the text is "2 of 3
    // events within 10 s" and the step fails. Without --events even a count of 0 passes, but an
    // interrupted watch fails in either case.
    const unsigned seen = g_bindEvents;
    const bool enough = invocation.watchEvents == 0 || seen >= invocation.watchEvents;
    std::string text = invocation.watchEvents == 0 ? std::to_string(seen)
                                                   : std::to_string(seen) + " of " +
                                                         std::to_string(invocation.watchEvents) + " events";
    if (interrupted) {
        report.SetInterrupted(Interruption());
        text += " (" + std::string(Interruption()) + " after " + Seconds(Since(start)) + ")";
    } else if (!enough) {
        text += " within " + std::to_string(invocation.watchSeconds) + " s";
    }
    report.Value("bind and unbind events", enough && !interrupted, {{"received", seen}, {"expected", invocation.watchEvents}},
                 text);
    // Takes the callback away before RunAgainstModule calls Uninitialize, so the watch ends with a
    // step of its own.
    module->SetBindEventCallback(nullptr);
    report.Value("SetBindEventCallback", true, {{"callback", "null"}}, "null (no more notifications)");
}

void RunOperations(ELWAWLAN* module, Report& report, const Invocation& invocation, bool scenarioTold) {
    SetPhase("the command's operations");
    switch (invocation.command) {
        case Command::kStatus:
            RunStatus(module, report, scenarioTold);
            break;
        case Command::kArm:
            report.Result("ConfigNetDetectFeature", module->ConfigNetDetectFeature(invocation.waitPeriod, invocation.scanInterval),
                          {{"wait", invocation.waitPeriod}, {"scan", invocation.scanInterval}});
            break;
        case Command::kClear:
            report.Result("ClearNetDetectConfig", module->ClearNetDetectConfig());
            break;
        case Command::kWakeReason:
            RunWakeReason(module, report);
            break;
        case Command::kRwStatus:
            RunRwStatus(module, report);
            break;
        case Command::kRwConfig: {
            // The copy gives ConfigRW a writable pointer, which the const invocation could not.
            // The report names only the file, not the block's contents.
            std::vector<unsigned char> block = invocation.block;   // the agent's own memory
            report.Result("ConfigRW", module->ConfigRW(invocation.powerArg, block.data()),
                          {{"power_arg", invocation.powerArg}, {"block", invocation.blockFile}});
            break;
        }
        case Command::kRwDeconfig:
            report.Result("DeconfigRW", module->DeconfigRW());
            break;
        case Command::kArpOffload:
            report.Result("EnableArpOffload", module->EnableArpOffload(invocation.mac, invocation.ip),
                          {{"mac", MacText(invocation.mac)}, {"ip", Dotted(invocation.ip)}});
            break;
        case Command::kRwVersions: {
            unsigned blobVersion = 0, arpVersion = 0;
            long result = module->GetBlobandARPVerInfo(blobVersion, arpVersion);
            QueryResult(report, "GetBlobandARPVerInfo", result, {{"blob_version", blobVersion}, {"arp_version", arpVersion}});
            break;
        }
        case Command::kRwReason:
            RunRwReason(module, report, invocation);
            break;
        case Command::kWatch:
            RunWatch(module, report, invocation);
            break;
        // Run sends these two elsewhere, so they do nothing here. They are listed in place of a
        // default label, which lets a compiler warn when a new Command has no case.
        case Command::kDoctor:          // its own run (doctor.h)
        case Command::kCheckLibrary:    // its own run (check_library.h)
            break;
    }
}

// Every run shows the time Uninitialize took when it waited.
void Uninitialize(ELWAWLAN* module, Report& report) {
    const Uninitialized done = UninitializeShowingProgress(module, report);
    // The JSON always gets the seconds, while the line mentions them from half a second on: 0.2 s
    // adds nothing, 1.4 s adds the time in brackets.
    report.Result("Uninitialize", done.result, Json::object(), {{"seconds", Rounded(done.seconds)}},
                  done.seconds >= 0.5 ? "(after " + Seconds(done.seconds) + ")" : std::string());
}

// Takes the module through load, GetInstance, Initialize, the wait, the operations, Uninitialize
// and FreeInstance. Uninitialize runs exactly when Initialize returned 0, and FreeInstance
// whenever there is an instance. A return added between GetInstance and FreeInstance would skip
// that cleanup, so later outcomes are kept in status instead.
int RunAgainstModule(const Invocation& invocation, Report& report) {
    SetPhase("the load of ZorvNetDetect.dll");
    ModuleLibrary library = LoadModuleLibrary();
    report.Value(std::string("load ") + kModuleFileName, library.loaded, {{"path", library.path}, {"error", library.error}},
                 library.loaded ? library.path : "FAILED: " + library.error);
    if (!library.loaded) return kExitNoModule;

    SetPhase("GetInstance");
    ELWAWLAN* module = library.getInstance();
    report.Value("GetInstance", module != nullptr, Json::object(), module != nullptr ? "instance" : "FAILED: no instance");
    if (module == nullptr) return kExitNoModule;

    int status = kExitOk;
    SetPhase("Initialize");
    const bool withCallback = invocation.powerTest != PowerTest::kNone;
    long initialized = report.Result("Initialize", library.initialize(module, withCallback ? &PowerTestAnswer : nullptr),
                                     Json::object(), {{"callback", withCallback ? "PowerTestCallback" : "none"}});
    // Asked after Initialize, when the module has chosen its library, and before the wait, which
    // such a scenario could only use up.
    const bool scenarioTold = ReportUnusableScenario(report);
    // RunStatus is not reached when Initialize fails, so status names the backend here. When no
    // library was found, the search is the more useful answer and replaces it.
    if (initialized == ND_E_NO_ADAPTER) ReportVendorSearch(report);
    else if (initialized != 0 && invocation.command == Command::kStatus) ReportBackend(report, scenarioTold);
    if (initialized == 0) {
        InitOutcome outcome = WaitForInitialization(module, report, invocation.waitSeconds);
        if (outcome == InitOutcome::kNotDone) {
            // The operations are skipped, but control still reaches Uninitialize and FreeInstance
            // below.
            status = kExitInitTimeout;
        } else if (outcome == InitOutcome::kDone) {
            ReportFailedInitialization(module, report);
            if (!StopIfInterrupted(report, "the command's operations are skipped")) {
                if (invocation.command == Command::kWatch) {
                    // Set after the wait and before the operations, because RunWatch fires its
                    // simulated events first thing and they need a registered callback.
                    module->SetBindEventCallback(&BindEvent);
                    report.Value("SetBindEventCallback", true, {{"callback", "set"}}, "set");
                }
                RunOperations(module, report, invocation, scenarioTold);
            }
        }
        Uninitialize(module, report);
    }
    SetPhase("FreeInstance");
    library.freeInstance();
    report.Value("FreeInstance", true, Json::object(), "done");
    if (Interruption() != nullptr) {
        // An interrupted wait or watch has already left a failed step that names the interrupt.
        // The extra step is needed only when nothing has failed so far, for instance when Ctrl-C
        // came during Uninitialize.
        if (!report.Failed()) StopIfInterrupted(report, "the run was ended with Uninitialize and FreeInstance");
        report.SetInterrupted(Interruption());
        return kExitInterrupted;
    }
    // An interrupt has already returned above, and a time limit that ran out keeps its own status
    // although its step failed too. Only an otherwise successful run is turned into the general
    // failure.
    if (status == kExitOk && report.Failed()) status = kExitFailed;
    return status;
}

}  // namespace

// Writes only the JSON object, with the readable lines switched off. Standard output can be used
// directly, without TakeStandardOutput, because no module is loaded on this path that could write
// its trace there.
int ReportBadCommandLine(const ParseOutcome& outcome) {
    Report report(false, {stdout});
    report.Begin(outcome.command, PowerTestName(outcome.invocation.powerTest));
    report.Value("command line", false, {{"error", outcome.error}, {"usage", outcome.usage}}, "FAILED: " + outcome.error);
    return report.Finish(outcome.exitStatus);
}

// Prepares the outputs first, then the interrupt handler and the report, and only then runs the
// command. Both JSON targets go into one list, so --json and --json-out can be used together and
// receive the same object.
int Run(const Invocation& invocation) {
    std::vector<std::FILE*> json;
    if (invocation.json) {
        // Has to come before the module is loaded: its standard-output trace would otherwise mix
        // with the JSON object. The returned stream is kept for the object alone.
        std::FILE* out = TakeStandardOutput();
        if (out == nullptr) {
            std::fputs("ndctl: cannot keep standard output for the JSON object\n", stderr);
            return kExitFailed;
        }
        json.push_back(out);
    }
    std::FILE* jsonFile = nullptr;
    if (!invocation.jsonOut.empty()) {
        errno = 0;
        // Opened before the command runs, so a path that cannot be written ends the run before the
        // module or an adapter is touched. An existing file is emptied at this point.
        jsonFile = std::fopen(invocation.jsonOut.c_str(), "wb");
        if (jsonFile == nullptr) {
            std::fprintf(stderr, "ndctl: cannot write the JSON file %s: %s\n", invocation.jsonOut.c_str(),
                         FileErrorReason(errno));
            return kExitUsage;
        }
        json.push_back(jsonFile);
    }
    InstallInterruptHandler();
    Report report(invocation.lines, json);
    // The callbacks are plain functions and find the report and the power test's answer through
    // this call, so it must come before the module can call back.
    SetCallbackReport(&report, invocation.powerTest);
    report.Begin(CommandName(invocation.command), PowerTestName(invocation.powerTest));
    // The search for the libraries runs only for these two commands, since && stops at the first
    // false operand.
    if ((invocation.command == Command::kStatus || invocation.command == Command::kDoctor) &&
        SearchVendorLibraries().makerTaken)
        report.Note(kClearsArmedNote);
    int status = invocation.command == Command::kDoctor         ? RunDoctor(invocation, report)
                 : invocation.command == Command::kCheckLibrary ? RunCheckLibrary(invocation, report)
                                                                : RunAgainstModule(invocation, report);
    // The report is a local object, so the callbacks are detached before it is finished and goes
    // out of scope.
    SetCallbackReport(nullptr, invocation.powerTest);
    status = report.Finish(status);
    errno = 0;
    // Buffered output may fail only now. The failure changes the exit status only if the run had
    // succeeded; a time limit's or an interrupt's status tells more and is kept.
    if (jsonFile != nullptr && std::fclose(jsonFile) != 0) {
        std::fprintf(stderr, "ndctl: cannot write the JSON file %s: %s\n", invocation.jsonOut.c_str(),
                     FileErrorReason(errno));
        if (status == kExitOk) status = kExitFailed;
    }
    return status;
}

}  // namespace ndctl
