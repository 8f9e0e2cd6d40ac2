// ms_agent.cpp - an agent as one built with Microsoft's compiler sees ZorvNetDetect.dll.
//
// Compiled by clang for the Microsoft ABI and linked by lld-link against the DLL's Microsoft
// import library, so it reaches the module only through the Microsoft-decorated names and the
// Microsoft layout of the virtual table. It includes no header: it declares the class as the
// agent's developers would, and the C runtime and kernel32 functions it needs itself, and it
// has its own entry point (no C runtime start-up runs, so it has no static constructors).
//
// Usage: ms_agent.exe <scenario>. "none": neither wireless library is installed; "tarsk": our
// simulator of the maker's library (bin\TarskApi.dll, found through an InstallDir value in a
// registry of the agent's own); "broadcom": our simulator of Broadcom's library, copied to its
// fixed path. Before Initialize every slot is called through the virtual table and by its
// export name and must give the facade's answer without a backend; with a simulator every slot
// is called through the virtual table and its answer and out values are checked against the
// scenario the agent loads into the simulator. "tarsk-throws" and "broadcom-throws": callbacks
// that throw character-string pointers through Microsoft's runtime (ms_throwers.cpp), and the
// maker's simulator throwing the same way from an entry point on the call thread; every such
// call answers as the module's exception convention says, with its line on standard output.
// "tarsk-throws-other": a power test throwing an int, which nothing catches: the process ends.
// Exit status 0 when every check passed, else 1; 3 when an exception that nothing handles ends
// the process (its own filter ends it at once, so Wine's debugger never runs).

typedef unsigned long long size_t;

extern "C" {
// C runtime: the Universal C Runtime (ucrtbase.dll), as an agent built with Microsoft's current
// tools links it; the wake packet is released with its free.
int printf(const char* format, ...);
int fflush(void* stream);
void exit(int status);
void free(void* block);
int strcmp(const char* a, const char* b);
int memcmp(const void* a, const void* b, size_t size);
int sprintf(char* buffer, const char* format, ...);
char* strcpy(char* to, const char* from);
char* strcat(char* to, const char* from);
char* strrchr(const char* text, int c);
size_t strlen(const char* text);
// kernel32 and advapi32.
char* GetCommandLineA();
void* GetModuleHandleA(const char* name);
unsigned long GetModuleFileNameA(void* module, char* buffer, unsigned long size);
unsigned long GetCurrentProcessId();
void* GetCurrentProcess();
int TerminateProcess(void* process, unsigned int exitCode);
struct ExceptionPointers {
    const unsigned long* record;   // the exception record, whose first member is the code
    void* context;
};
typedef long (*UnhandledExceptionFilter)(ExceptionPointers* exception);
UnhandledExceptionFilter SetUnhandledExceptionFilter(UnhandledExceptionFilter filter);
int lstrcmpiA(const char* a, const char* b);
void* LoadLibraryA(const char* path);
void* GetProcAddress(void* module, const char* name);
int FreeLibrary(void* module);
int CreateDirectoryA(const char* path, void* security);
int CopyFileA(const char* from, const char* to, int failIfExists);
int DeleteFileA(const char* path);
void Sleep(unsigned long milliseconds);
long RegCreateKeyExA(void* key, const char* subKey, unsigned long reserved, char* className,
                     unsigned long options, unsigned long access, void* security, void** result,
                     unsigned long* disposition);
long RegSetValueExA(void* key, const char* name, unsigned long reserved, unsigned long type,
                    const void* data, unsigned long size);
long RegOverridePredefKey(void* key, void* newKey);
long RegDeleteTreeA(void* key, const char* subKey);
long RegCloseKey(void* key);
}

// ms_throwers.cpp.
extern "C" {
long ThrowingPowerTest(unsigned int testArg, unsigned int* powerEnabled);
long ThrowingMutablePowerTest(unsigned int testArg, unsigned int* powerEnabled);
long ThrowingIntPowerTest(unsigned int testArg, unsigned int* powerEnabled);
void ThrowingBindEvent(bool bound);
extern int g_throwerFramesUnwound;
}

namespace netDetect {

enum _ELWA_WAKE_REASON : int {
    ELWA_WAKE_NONE = 0, ELWA_WAKE_NET_DETECT = 1, ELWA_WAKE_PACKET = 4, ELWA_WAKE_ERROR = 11
};
typedef long (*PowerTestCallback)(unsigned int testArg, unsigned int* powerEnabled);
typedef void (*BindEventCallback)(bool bound);

class __declspec(dllimport) ELWAWLAN {
public:
    static ELWAWLAN* GetInstance();
    static void FreeInstance();
    static ELWAWLAN* m_ClassInstance;
    static unsigned int m_ClassReferenceCount;
    ELWAWLAN(const ELWAWLAN& other);
    ELWAWLAN& operator=(const ELWAWLAN& other);
    long Initialize(PowerTestCallback callback);

protected:
    ELWAWLAN();
    virtual ~ELWAWLAN();

public:
    virtual long Uninitialize();
    virtual int NetDetectSupported();
    virtual int IsNDWoWLANSupported();
    virtual int IsRWWoWLANSupported();
    virtual long ConfigNetDetectFeature(unsigned int waitPeriod, unsigned int scanInterval);
    virtual long ClearNetDetectConfig();
    virtual _ELWA_WAKE_REASON GetWakeReason();
    virtual int WakeByNetDetect();
    virtual int NetDetectInitializationDone();
    virtual int IsRemoteWakeSupported();
    virtual long IsAdapterEnabled(int& enabled);
    virtual long IsAdapterAssociated(int& associated);
    virtual long GetIPInfo(unsigned char* address, unsigned char* gateway, int& ipInfoValue);
    virtual long GetMACInfo(unsigned char* mac);
    virtual long ConfigRW(unsigned int powerTestArg, void* block);
    virtual long DeconfigRW();
    virtual long EnableArpOffload(const unsigned char* mac, const unsigned char* ip);
    virtual long GetBlobandARPVerInfo(unsigned int& blobVersion, unsigned int& arpVersion);
    virtual long GetRemoteWakeReason(_ELWA_WAKE_REASON& reason, unsigned long& length,
                                     unsigned char** packet);
    virtual void SetBindEventCallback(BindEventCallback callback);

protected:
    ELWAWLAN* m_Backend;
    alignas(8) unsigned char m_FacadeLock[40];
    unsigned int m_InitState;
    BindEventCallback m_BindEventCallback;
};

}  // namespace netDetect

using netDetect::ELWAWLAN;
static_assert(sizeof(ELWAWLAN) == 72, "the agent's view of the object has the module's size");

namespace {

struct InPlace {};

}  // namespace

inline void* operator new(size_t, InPlace, void* where) noexcept { return where; }

namespace {

const long kNotInitialized = (long)0x80040302L;
const long kNoAdapter = (long)0x80040300L;
const long kNotSupported = (long)0x80040355L;
const long kException = (long)0x80040305L;
const long kDriverCallFailed = (long)0x80040301L;

int g_failures = 0;

void Check(bool good, const char* what, long long got, long long expected) {
    printf("%s %s: got %lld (0x%llx), expected %lld (0x%llx)\n", good ? "ok  " : "FAIL", what, got,
           (unsigned long long)got & 0xffffffffull, expected, (unsigned long long)expected & 0xffffffffull);
    if (!good) ++g_failures;
}
void CheckEqual(const char* what, long long got, long long expected) { Check(got == expected, what, got, expected); }
void CheckBytes(const char* what, const unsigned char* got, const unsigned char* expected, size_t size) {
    const bool same = memcmp(got, expected, size) == 0;
    printf("%s %s (%u bytes)\n", same ? "ok  " : "FAIL", what, (unsigned)size);
    if (!same) ++g_failures;
}

// The power test records the first argument of every call.
unsigned int g_powerTestArgs[8];
int g_powerTests = 0;
long PowerTest(unsigned int testArg, unsigned int* powerEnabled) {
    if (g_powerTests < 8) g_powerTestArgs[g_powerTests] = testArg;
    ++g_powerTests;
    *powerEnabled = 1;
    return 0;
}
// Expects exactly one power test, with testArg, since the last call.
void CheckPowerTest(const char* what, unsigned int testArg) {
    CheckEqual(what, g_powerTests == 1 ? (long long)g_powerTestArgs[0] : -1 - g_powerTests, testArg);
    g_powerTests = 0;
}

// Runs on the simulator's event thread.
volatile long g_bindEvents = 0;
volatile long g_lastBound = -1;
void OnBindEvent(bool bound) {
    g_lastBound = bound ? 1 : 0;
    g_bindEvents = g_bindEvents + 1;
}

// The arguments the slots are called with, and the out values they leave.
struct Outs {
    int flag = -1;
    unsigned char address[4] = {}, gateway[4] = {}, mac[6] = {};
    int ipInfoValue = -1;
    unsigned int blobVersion = 0, arpVersion = 0;
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_ERROR;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
};
unsigned char g_block[2708] = {1, 0, 0, 0, 0x5a};   // a Remote Wake configuration block
const unsigned char kArpMac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
const unsigned char kArpIp[4] = {192, 168, 1, 77};

// One virtual operation: its slot, its name, a call through the virtual table and one by its
// exported name, which does not go through the virtual table.
struct Slot {
    int slot;
    const char* name;
    long (*virtualCall)(ELWAWLAN*, Outs&);
    long (*exportCall)(ELWAWLAN*, Outs&);
};

#define ZORV_SLOT(n, op, args)                                                          \
    {n, #op, [](ELWAWLAN* p, Outs& o) -> long { (void)o; return (long)p->op args; },   \
     [](ELWAWLAN* p, Outs& o) -> long { (void)o; return (long)p->ELWAWLAN::op args; }}

const Slot kSlots[] = {
    ZORV_SLOT(2, NetDetectSupported, ()),
    ZORV_SLOT(3, IsNDWoWLANSupported, ()),
    ZORV_SLOT(4, IsRWWoWLANSupported, ()),
    ZORV_SLOT(5, ConfigNetDetectFeature, (30, 60)),
    ZORV_SLOT(6, ClearNetDetectConfig, ()),
    ZORV_SLOT(7, GetWakeReason, ()),
    ZORV_SLOT(8, WakeByNetDetect, ()),
    ZORV_SLOT(9, NetDetectInitializationDone, ()),
    ZORV_SLOT(10, IsRemoteWakeSupported, ()),
    ZORV_SLOT(11, IsAdapterEnabled, (o.flag)),
    ZORV_SLOT(12, IsAdapterAssociated, (o.flag)),
    ZORV_SLOT(13, GetIPInfo, (o.address, o.gateway, o.ipInfoValue)),
    ZORV_SLOT(14, GetMACInfo, (o.mac)),
    ZORV_SLOT(15, ConfigRW, (7, g_block)),
    ZORV_SLOT(16, DeconfigRW, ()),
    ZORV_SLOT(17, EnableArpOffload, (kArpMac, kArpIp)),
    ZORV_SLOT(18, GetBlobandARPVerInfo, (o.blobVersion, o.arpVersion)),
    ZORV_SLOT(19, GetRemoteWakeReason, (o.reason, o.length, &o.packet)),
};
const int kSlotCount = sizeof kSlots / sizeof kSlots[0];

// Calls slot n through the virtual table and checks its answer.
long CallSlot(ELWAWLAN* p, int slot, Outs& outs, long expected) {
    for (int i = 0; i < kSlotCount; ++i) {
        if (kSlots[i].slot != slot) continue;
        char what[96];
        sprintf(what, "slot %d %s", slot, kSlots[i].name);
        long got = kSlots[i].virtualCall(p, outs);
        CheckEqual(what, got, expected);
        return got;
    }
    return -1;
}

// The answers of slots 2 to 19 while the facade holds no backend.
long NoBackendAnswer(int slot) { return (slot >= 7 && slot <= 10) ? 0 : kNotInitialized; }

void CheckNoBackendAnswers(ELWAWLAN* p, const char* when) {
    char what[96];
    for (int i = 0; i < kSlotCount; ++i) {
        Outs outs;
        sprintf(what, "%s slot %d %s", when, kSlots[i].slot, kSlots[i].name);
        CheckEqual(what, kSlots[i].virtualCall(p, outs), NoBackendAnswer(kSlots[i].slot));
        sprintf(what, "%s export %s", when, kSlots[i].name);
        CheckEqual(what, kSlots[i].exportCall(p, outs), NoBackendAnswer(kSlots[i].slot));
    }
}

// Slot 0, the scalar deleting destructor, as the Microsoft ABI calls it.
void* CallSlot0(ELWAWLAN* p, unsigned int flags) {
    typedef void* (*ScalarDeletingDestructor)(ELWAWLAN*, unsigned int);
    return (*reinterpret_cast<ScalarDeletingDestructor* const*>(p))[0](p, flags);
}
void* VirtualTableOf(const ELWAWLAN* p) { return *reinterpret_cast<void* const*>(p); }

// The copy constructor as the agent imported it, found in the agent's own import table by the
// Microsoft prefix of a constructor's name ("??0"). Called through this pointer, its result
// register is read, which a compiler calling it for a new-expression need not do.
typedef ELWAWLAN* (*CopyConstructor)(void* self, const ELWAWLAN& other);
CopyConstructor ImportedCopyConstructor() {
    const unsigned char* image = static_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    auto u32 = [&](unsigned long long offset) { return *reinterpret_cast<const unsigned int*>(image + offset); };
    const unsigned int optionalHeader = u32(0x3c) + 24;
    const unsigned int imports = u32(optionalHeader + 112 + 8);   // data directory 1
    for (unsigned int d = imports; u32(d + 12) != 0; d += 20) {
        if (lstrcmpiA(reinterpret_cast<const char*>(image + u32(d + 12)), "ZorvNetDetect.dll") != 0) continue;
        const auto* names = reinterpret_cast<const unsigned long long*>(image + u32(d));
        auto* const* addresses = reinterpret_cast<void* const*>(image + u32(d + 16));
        for (int i = 0; names[i] != 0; ++i) {
            if (names[i] >> 63) continue;   // by ordinal
            const char* name = reinterpret_cast<const char*>(image + names[i] + 2);
            if (name[0] == '?' && name[1] == '?' && name[2] == '0') return reinterpret_cast<CopyConstructor>(addresses[i]);
        }
    }
    return nullptr;
}

// ---- Simulators ------------------------------------------------------------------------------

// The agent's own reference on a simulator and its control exports (plain C names), so that
// the module and the agent share one instance of it.
struct Simulator {
    void* module = nullptr;
    int (*loadScenarioText)(const char* json) = nullptr;
    int (*fireEvent)(long code, int wait) = nullptr;
    unsigned (*callCount)(const char* entryPoint) = nullptr;

    bool Open(const char* path, const char* prefix) {
        module = LoadLibraryA(path);
        if (module == nullptr) return false;
        char name[64];
        sprintf(name, "%sLoadScenarioText", prefix);
        loadScenarioText = reinterpret_cast<int (*)(const char*)>(GetProcAddress(module, name));
        sprintf(name, "%sFireEvent", prefix);
        fireEvent = reinterpret_cast<int (*)(long, int)>(GetProcAddress(module, name));
        sprintf(name, "%sCallCount", prefix);
        callCount = reinterpret_cast<unsigned (*)(const char*)>(GetProcAddress(module, name));
        return loadScenarioText != nullptr && fireEvent != nullptr && callCount != nullptr;
    }
    bool Load(const char* json) {
        int result = loadScenarioText(json);
        CheckEqual("simulator takes the scenario", result, 0);
        return result == 0;
    }
    void Close() {
        if (module != nullptr) FreeLibrary(module);
        module = nullptr;
    }
};
Simulator g_sim;

// The directory of this executable, with its trailing backslash.
void ExecutableDirectory(char* path, unsigned long size) {
    GetModuleFileNameA(nullptr, path, size);
    char* slash = strrchr(path, '\\');
    if (slash != nullptr) slash[1] = '\0';
}

// HKEY_LOCAL_MACHINE of this process goes to a key of its own under HKEY_CURRENT_USER, so that
// the settings the module writes and the maker's InstallDir written here are seen by nobody else.
void* const kLocalMachine = reinterpret_cast<void*>(0x80000002ull);
void* const kCurrentUser = reinterpret_cast<void*>(0x80000001ull);
char g_privateRegistry[64];
void* g_privateRoot = nullptr;

bool IsolateRegistry() {
    sprintf(g_privateRegistry, "Software\\ZorvMsabiAgent\\%lu", GetCurrentProcessId());
    RegDeleteTreeA(kCurrentUser, g_privateRegistry);
    if (RegCreateKeyExA(kCurrentUser, g_privateRegistry, 0, nullptr, 0, 0xF003F, nullptr, &g_privateRoot,
                        nullptr) != 0)
        return false;
    return RegOverridePredefKey(kLocalMachine, g_privateRoot) == 0;
}
void EndRegistryIsolation() {
    if (g_privateRoot == nullptr) return;
    RegOverridePredefKey(kLocalMachine, nullptr);
    RegCloseKey(g_privateRoot);
    RegDeleteTreeA(kCurrentUser, g_privateRegistry);
}

// The module's settings in this agent's registry: level-3 lines to standard output too.
bool TraceErrorsToStandardOutput() {
    void* key = nullptr;
    if (RegCreateKeyExA(kLocalMachine, "Software\\Halvex\\Zorv\\Always Updated", 0, nullptr, 0, 0xF003F, nullptr,
                        &key, nullptr) != 0)
        return false;
    const struct { const char* name; unsigned long value; } kValues[] = {
        {"DebugEnabled", 1}, {"LoggingEnabled", 9}, {"LoggingLevel", 3}};
    bool set = true;
    for (const auto& v : kValues)
        set = RegSetValueExA(key, v.name, 0, 4 /* REG_DWORD */, &v.value, sizeof v.value) == 0 && set;
    RegCloseKey(key);
    return set;
}

// The maker's library: InstallDir is the build directory, whose bin\TarskApi.dll is our simulator.
bool InstallTarsk() {
    char installDir[512];
    ExecutableDirectory(installDir, sizeof installDir);      // the build's bin directory
    installDir[strlen(installDir) - 1] = '\0';
    char* slash = strrchr(installDir, '\\');
    if (slash == nullptr) return false;
    slash[1] = '\0';                                         // the build directory
    void* key = nullptr;
    if (RegCreateKeyExA(kLocalMachine, "SOFTWARE\\Halvex\\Wireless", 0, nullptr, 0, 0xF003F, nullptr, &key,
                        nullptr) != 0)
        return false;
    long set = RegSetValueExA(key, "InstallDir", 0, 1 /* REG_SZ */, installDir,
                              (unsigned long)strlen(installDir) + 1);
    RegCloseKey(key);
    char dll[600];
    strcpy(dll, installDir);
    strcat(dll, "bin\\TarskApi.dll");
    return set == 0 && g_sim.Open(dll, "TarskSim");
}
void RemoveTarsk() { g_sim.Close(); }

const char kBroadcomDirectory[] = "C:\\Program Files\\Broadcom\\Broadcom 802.11 Network Adapter";
const char kBroadcomPath[] = "C:\\Program Files\\Broadcom\\Broadcom 802.11 Network Adapter\\bcmwlapiu.dll";

// Broadcom's library: our simulator copied to the fixed path (the maker's library is absent
// from the agent's own registry).
bool InstallBroadcom() {
    char from[600];
    ExecutableDirectory(from, sizeof from);
    strcat(from, "bcmwlapiu.dll");
    CreateDirectoryA("C:\\Program Files\\Broadcom", nullptr);
    CreateDirectoryA(kBroadcomDirectory, nullptr);
    return CopyFileA(from, kBroadcomPath, 0) != 0 && g_sim.Open(kBroadcomPath, "BrcmSim");
}
void RemoveBroadcom() {
    g_sim.Close();
    DeleteFileA(kBroadcomPath);
}

// The answers of the slots whose result alone tells, with the one healthy adapter of each
// simulator's scenario: the maker's library, Broadcom's (which has no WoWLAN or Remote Wake).
struct SupportAnswer {
    int slot;
    long tarsk;
    long broadcom;
};
const SupportAnswer kSupportAnswers[] = {
    {9, 1, 1},    // NetDetectInitializationDone
    {2, 1, 1},    // NetDetectSupported
    {3, 1, 0},    // IsNDWoWLANSupported
    {4, 1, 0},    // IsRWWoWLANSupported
    {10, 1, 0},   // IsRemoteWakeSupported
};

void CheckSupportAnswers(ELWAWLAN* p, bool broadcom) {
    Outs o;
    for (const SupportAnswer& answer : kSupportAnswers) CallSlot(p, answer.slot, o, broadcom ? answer.broadcom : answer.tarsk);
}

// Waits up to 10 s for the backend's deferred initialization.
void WaitForInitialization(ELWAWLAN* p) {
    for (int i = 0; i < 200 && p->NetDetectInitializationDone() != 1; ++i) Sleep(50);
}

// Fires a bind and an unbind event from the simulator's thread; the callback sees both. Then
// slot 20 takes the callback away again, and a further event reaches nobody.
void CheckBindEvents(ELWAWLAN* p, long bindCode, long unbindCode) {
    g_bindEvents = 0;
    CheckEqual("simulator fires a bind event", g_sim.fireEvent(bindCode, 1), 0);
    CheckEqual("bind-event callback called once", g_bindEvents, 1);
    CheckEqual("bind-event callback told bound", g_lastBound, 1);
    CheckEqual("simulator fires an unbind event", g_sim.fireEvent(unbindCode, 1), 0);
    CheckEqual("bind-event callback called again", g_bindEvents, 2);
    CheckEqual("bind-event callback told unbound", g_lastBound, 0);
    p->SetBindEventCallback(nullptr);
    g_sim.fireEvent(bindCode, 1);
    CheckEqual("slot 20 with null silences the callback", g_bindEvents, 2);
}

// ---- The maker's library ---------------------------------------------------------------------

#define ZORV_TARSK_ADAPTER                                                                        \
    "{\"id\": 1, \"type\": 71, \"net_detect\": 1, \"remote_wake\": 1, \"wowlan\": 1,"              \
    " \"adapter_state\": 1, \"hw_radio\": 1, \"radio\": 1, \"associated\": 1, \"ip_info\": 5,"      \
    " \"ip\": \"192.168.1.20\", \"gateway\": \"192.168.1.1\", \"mac\": \"02:00:5e:10:20:30\","      \
    " \"arp_version\": 3, \"blob_version\": 2}"
const char kTarskNetDetectWake[] = "{\"adapters\": [" ZORV_TARSK_ADAPTER "], \"wake\": {\"code\": 1}}";
const char kTarskPacketWake[] =
    "{\"adapters\": [" ZORV_TARSK_ADAPTER "], \"wake\": {\"code\": 11, \"packet\": \"ffff0800450000541234\"}}";
const unsigned char kTarskPacket[] = {0xff, 0xff, 0x08, 0x00, 0x45, 0x00, 0x00, 0x54, 0x12, 0x34};

void CheckTarskSlots(ELWAWLAN* p) {
    WaitForInitialization(p);
    CheckSupportAnswers(p, false);
    Outs o;
    g_powerTests = 0;
    CallSlot(p, 5, o, 0);
    CheckPowerTest("ConfigNetDetectFeature ran the power test with 1", 1);
    CheckEqual("the library was asked to arm Net Detect", g_sim.callCount("WifiSetNetDetectState") >= 1, 1);
    CallSlot(p, 6, o, 0);
    CallSlot(p, 7, o, netDetect::ELWA_WAKE_NET_DETECT);
    CallSlot(p, 8, o, 1);
    o.flag = -1;
    CallSlot(p, 11, o, 0);
    CheckEqual("IsAdapterEnabled's flag", o.flag, 1);
    o.flag = -1;
    CallSlot(p, 12, o, 0);
    CheckEqual("IsAdapterAssociated's flag", o.flag, 1);
    CallSlot(p, 13, o, 0);
    // 32-bit integers in host byte order: 192.168.1.20 lies in memory as 20, 1, 168, 192.
    const unsigned char address[4] = {20, 1, 168, 192}, gateway[4] = {1, 1, 168, 192};
    CheckBytes("GetIPInfo's address", o.address, address, 4);
    CheckBytes("GetIPInfo's gateway", o.gateway, gateway, 4);
    CheckEqual("GetIPInfo's value", o.ipInfoValue, 5);
    CallSlot(p, 14, o, 0);
    const unsigned char mac[6] = {0x02, 0x00, 0x5e, 0x10, 0x20, 0x30};
    CheckBytes("GetMACInfo's address", o.mac, mac, 6);
    CallSlot(p, 15, o, 0);
    CheckPowerTest("ConfigRW ran the power test with its argument", 7);
    CheckEqual("the library was given the block", g_sim.callCount("WifiSetRemoteWakeConfiguration"), 1);
    CallSlot(p, 16, o, 0);
    CheckPowerTest("DeconfigRW ran the power test with 0", 0);
    CallSlot(p, 17, o, 0);
    CheckEqual("the library was asked for ARP offload", g_sim.callCount("WifiSetRemoteWakeArpOffload"), 1);
    CallSlot(p, 18, o, 0);
    CheckEqual("GetBlobandARPVerInfo's block version", o.blobVersion, 2);
    CheckEqual("GetBlobandARPVerInfo's ARP version", o.arpVersion, 3);

    if (!g_sim.Load(kTarskPacketWake)) return;
    CallSlot(p, 7, o, netDetect::ELWA_WAKE_PACKET);
    CallSlot(p, 8, o, 0);
    CallSlot(p, 19, o, 0);
    CheckEqual("GetRemoteWakeReason's reason", o.reason, netDetect::ELWA_WAKE_PACKET);
    CheckEqual("GetRemoteWakeReason's length", o.length, sizeof kTarskPacket);
    if (o.packet != nullptr && o.length == sizeof kTarskPacket)
        CheckBytes("GetRemoteWakeReason's packet", o.packet, kTarskPacket, sizeof kTarskPacket);
    free(o.packet);   // the agent owns it; the module's runtime allocated it
    CheckBindEvents(p, 259, 260);
}

// The power test of the throwing scenarios, which hands on to the thrower of the moment: one
// more frame of this agent between the module and the throw.
long (*g_powerTestNow)(unsigned int, unsigned int*) = ThrowingPowerTest;
long SwitchingPowerTest(unsigned int testArg, unsigned int* powerEnabled) { return g_powerTestNow(testArg, powerEnabled); }

const char kTarskThrowingLibrary[] =
    "{\"adapters\": [" ZORV_TARSK_ADAPTER "], \"throw_microsoft\": {\"WifiSetNetDetectState\": \"library broke\"}}";

void CheckTarskThrows(ELWAWLAN* p) {
    WaitForInitialization(p);
    Outs o;
    g_throwerFramesUnwound = 0;
    g_powerTestNow = ThrowingPowerTest;
    CallSlot(p, 5, o, kException);
    CheckEqual("the thrower's frame was unwound, its destructor run", g_throwerFramesUnwound, 1);
    g_powerTestNow = ThrowingMutablePowerTest;
    CallSlot(p, 15, o, kException);
    CallSlot(p, 16, o, kException);
    p->SetBindEventCallback(ThrowingBindEvent);
    CheckEqual("an event whose callback throws is delivered", g_sim.fireEvent(259, 1), 0);
    p->SetBindEventCallback(nullptr);
    // The library's own entry point throws, on the call thread: that call fails, the thread serves on.
    if (!g_sim.Load(kTarskThrowingLibrary)) return;
    CallSlot(p, 5, o, kDriverCallFailed);
    CallSlot(p, 6, o, kDriverCallFailed);
    o.flag = -1;
    CallSlot(p, 11, o, 0);
    CheckEqual("IsAdapterEnabled's flag", o.flag, 1);
}

void CheckTarskThrowsOther(ELWAWLAN* p) {
    WaitForInitialization(p);
    g_powerTestNow = ThrowingIntPowerTest;
    printf("calling ConfigNetDetectFeature with a power test that throws an int\n");
    fflush(nullptr);
    p->ConfigNetDetectFeature(30, 60);
    printf("FAIL the int thrown by the power test was caught\n");
    ++g_failures;
}

// ---- Broadcom's library ----------------------------------------------------------------------

const char kBroadcomNetDetectWake[] =
    "{\"adapters\": [{\"handle\": 4097, \"mac\": \"00:10:18:5a:7e:01\", \"type\": 1, \"net_detect\": 1}],"
    " \"wake_code\": 1}";

void CheckBroadcomSlots(ELWAWLAN* p) {
    CheckSupportAnswers(p, true);
    Outs o;
    g_powerTests = 0;
    CallSlot(p, 5, o, 0);
    CheckPowerTest("ConfigNetDetectFeature ran the power test with 1", 1);
    CheckEqual("the library was asked to arm Net Detect", g_sim.callCount("D3OPSWifiSetNetDetectState"), 1);
    CallSlot(p, 6, o, 0);
    CheckEqual("the library was asked to clear Net Detect", g_sim.callCount("D3OPSWifiSetNetDetectState"), 2);
    CallSlot(p, 7, o, netDetect::ELWA_WAKE_NET_DETECT);
    CallSlot(p, 8, o, 1);
    // Remote Wake is not Broadcom's: slots 15 and 18 are the base class's stubs.
    for (int slot = 11; slot <= 19; ++slot)
        CallSlot(p, slot, o, (slot == 15 || slot == 18) ? kNotInitialized : kNotSupported);
    CheckEqual("no power test without a Remote Wake backend", g_powerTests, 0);
    CheckBindEvents(p, 0, 1);
}

void CheckBroadcomThrows(ELWAWLAN* p) {
    Outs o;
    g_throwerFramesUnwound = 0;
    g_powerTestNow = ThrowingPowerTest;
    CallSlot(p, 5, o, kException);
    CheckEqual("the thrower's frame was unwound, its destructor run", g_throwerFramesUnwound, 1);
    p->SetBindEventCallback(ThrowingBindEvent);
    CheckEqual("an event whose callback throws is delivered", g_sim.fireEvent(0, 1), 0);
    p->SetBindEventCallback(nullptr);
    // The library throws on the agent's own thread, inside the operation.
    if (!g_sim.Load("{\"adapters\": [{\"handle\": 4097, \"type\": 1, \"net_detect\": 1}],"
                    " \"throw_microsoft\": {\"D3OPSWifiSetNetDetectState\": \"library broke\"}}"))
        return;
    CallSlot(p, 6, o, kException);
}

struct Scenario {
    const char* name;
    bool (*install)();
    void (*remove)();
    const char* scenarioText;
    long initializeResult;
    void (*checkSlots)(ELWAWLAN*);
    long uninitializeResult;
    long (*powerTest)(unsigned int, unsigned int*) = PowerTest;
    bool traceErrorsToStandardOutput = false;   // the module's level-3 lines, on this agent's output
};
const Scenario kScenarios[] = {
    {"none", nullptr, nullptr, nullptr, kNoAdapter, nullptr, kNotInitialized},
    {"tarsk", InstallTarsk, RemoveTarsk, kTarskNetDetectWake, 0, CheckTarskSlots, 0},
    {"broadcom", InstallBroadcom, RemoveBroadcom, kBroadcomNetDetectWake, 0, CheckBroadcomSlots, 0},
    {"tarsk-throws", InstallTarsk, RemoveTarsk, kTarskNetDetectWake, 0, CheckTarskThrows, 0, SwitchingPowerTest, true},
    {"tarsk-throws-other", InstallTarsk, RemoveTarsk, kTarskNetDetectWake, 0, CheckTarskThrowsOther, 0,
     SwitchingPowerTest, true},
    {"broadcom-throws", InstallBroadcom, RemoveBroadcom, kBroadcomNetDetectWake, 0, CheckBroadcomThrows, 0,
     SwitchingPowerTest, true},
};

const char* ScenarioArgument() {
    const char* line = GetCommandLineA();
    const char* last = line;
    for (const char* c = line; *c; ++c)
        if (*c == ' ' && c[1] != '\0' && c[1] != ' ') last = c + 1;
    return last;
}

int RunAgent(const Scenario& scenario) {
    if (!IsolateRegistry()) {
        printf("FAIL cannot give the agent a registry of its own\n");
        return 1;
    }
    if (scenario.traceErrorsToStandardOutput && !TraceErrorsToStandardOutput()) {
        printf("FAIL cannot set the module's settings\n");
        return 1;
    }
    if (scenario.install != nullptr) {
        bool installed = scenario.install();
        CheckEqual("simulator installed", installed, 1);
        if (!installed || !g_sim.Load(scenario.scenarioText)) {
            if (scenario.remove != nullptr) scenario.remove();
            EndRegistryIsolation();
            return 1;
        }
    }

    ELWAWLAN* first = ELWAWLAN::GetInstance();
    ELWAWLAN* second = ELWAWLAN::GetInstance();
    Check(first != nullptr && first == second, "GetInstance twice gives one instance", (long long)second,
          (long long)first);
    if (first == nullptr) return 1;
    CheckEqual("m_ClassInstance", (long long)ELWAWLAN::m_ClassInstance, (long long)first);
    CheckEqual("m_ClassReferenceCount", ELWAWLAN::m_ClassReferenceCount, 2);

    CheckNoBackendAnswers(first, "before Initialize");
    first->SetBindEventCallback(OnBindEvent);   // slot 20, before Initialize: handed to the backend
    first->ELWAWLAN::SetBindEventCallback(OnBindEvent);

    alignas(8) static unsigned char storage[sizeof(ELWAWLAN)];
    CopyConstructor construct = ImportedCopyConstructor();
    Check(construct != nullptr, "the copy constructor is imported", (long long)construct, 1);
    if (construct != nullptr) {
        CheckEqual("copy constructor's result register holds its object", (long long)construct(storage, *first),
                   (long long)storage);
        CheckEqual("slot 0 destroys that copy in place and returns it",
                   (long long)CallSlot0(reinterpret_cast<ELWAWLAN*>(storage), 0), (long long)storage);
    }
    ELWAWLAN* copy = ::new (InPlace{}, storage) ELWAWLAN(*first);
    CheckEqual("copy constructor constructs in place", (long long)copy, (long long)storage);
    CheckEqual("copy has the facade's virtual table", (long long)VirtualTableOf(copy),
               (long long)VirtualTableOf(first));
    CheckEqual("copy assignment returns its object", (long long)&(*copy = *first), (long long)copy);
    CheckEqual("copy answers slot 2 like the facade", copy->NetDetectSupported(), first->NetDetectSupported());

    CheckEqual("Initialize", first->Initialize(scenario.powerTest), scenario.initializeResult);
    if (scenario.checkSlots != nullptr) {
        scenario.checkSlots(first);
    } else {
        CheckNoBackendAnswers(first, "after Initialize");
    }
    CheckEqual("slot 1 Uninitialize", first->Uninitialize(), scenario.uninitializeResult);
    CheckEqual("export Uninitialize once more", first->ELWAWLAN::Uninitialize(), kNotInitialized);
    CheckNoBackendAnswers(first, "after Uninitialize");

    CheckEqual("slot 0 destroys the copy in place and returns it", (long long)CallSlot0(copy, 0),
               (long long)copy);
    ELWAWLAN::FreeInstance();
    CheckEqual("m_ClassReferenceCount after one FreeInstance", ELWAWLAN::m_ClassReferenceCount, 1);
    ELWAWLAN::FreeInstance();
    CheckEqual("m_ClassReferenceCount after FreeInstance", ELWAWLAN::m_ClassReferenceCount, 0);
    CheckEqual("m_ClassInstance after FreeInstance", (long long)ELWAWLAN::m_ClassInstance, 0);
    if (scenario.remove != nullptr) scenario.remove();
    EndRegistryIsolation();
    return g_failures ? 1 : 0;
}

long EndOnUnhandledException(ExceptionPointers* exception) {
    printf("unhandled exception 0x%08lx: the agent's process ends\n", *exception->record);
    fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), 3);
    return 1;   // EXCEPTION_EXECUTE_HANDLER; not reached
}

}  // namespace

extern "C" void AgentMain() {
    SetUnhandledExceptionFilter(EndOnUnhandledException);
    const char* name = ScenarioArgument();
    printf("agent built for the Microsoft ABI, scenario %s\n", name);
    int status = 1;
    bool known = false;
    for (const Scenario& scenario : kScenarios) {
        if (strcmp(scenario.name, name) != 0) continue;
        known = true;
        status = RunAgent(scenario);
    }
    if (!known) printf("FAIL unknown scenario %s\n", name);
    printf("%s: %d failed check(s)\n", status ? "FAILED" : "PASSED", g_failures);
    fflush(nullptr);
    exit(status);
}
