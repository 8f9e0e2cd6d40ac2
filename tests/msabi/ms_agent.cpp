// ms_agent.cpp - an agent as one built with Microsoft's compiler sees ZorvNetDetect.dll.
//
// Compiled by clang for the Microsoft ABI and linked by lld-link against the DLL's Microsoft
// import library, so it reaches the module only through the Microsoft-decorated names and the
// Microsoft layout of the virtual table. It includes no header: it declares the class as the
// agent's developers would, and the C runtime and kernel32 functions it needs itself, and it
// has its own entry point (no C runtime start-up runs, so it has no static constructors).
//
// Usage: ms_agent.exe <scenario>. "none": neither wireless library is installed. Every slot is
// called through the virtual table and, where harmless, also by its export name; each answer is
// checked. Exit status 0 when every check passed, 1 otherwise.

typedef unsigned long long size_t;

extern "C" {
int printf(const char* format, ...);
int fflush(void* stream);
void exit(int status);
void free(void* block);
int strcmp(const char* a, const char* b);
int sprintf(char* buffer, const char* format, ...);
char* GetCommandLineA();
void* GetModuleHandleA(const char* name);
int lstrcmpiA(const char* a, const char* b);
}

namespace netDetect {

enum _ELWA_WAKE_REASON : int { ELWA_WAKE_NONE = 0, ELWA_WAKE_NET_DETECT = 1, ELWA_WAKE_ERROR = 11 };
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

int g_failures = 0;

void Check(bool good, const char* what, long long got, long long expected) {
    printf("%s %s: got %lld (0x%llx), expected %lld (0x%llx)\n", good ? "ok  " : "FAIL", what, got,
           (unsigned long long)got & 0xffffffffull, expected, (unsigned long long)expected & 0xffffffffull);
    if (!good) ++g_failures;
}
void CheckEqual(const char* what, long long got, long long expected) { Check(got == expected, what, got, expected); }

long PowerTest(unsigned int, unsigned int* powerEnabled) {
    *powerEnabled = 1;
    return 0;
}

volatile long g_bindEvents = 0;
void OnBindEvent(bool bound) { g_bindEvents = g_bindEvents + (bound ? 1 : 100); }

// The arguments every slot is called with, and the out values they leave.
struct Outs {
    int flag = -1;
    unsigned char address[4] = {}, gateway[4] = {}, mac[6] = {};
    int ipInfoValue = -1;
    unsigned int blobVersion = 0, arpVersion = 0;
    netDetect::_ELWA_WAKE_REASON reason = netDetect::ELWA_WAKE_ERROR;
    unsigned long length = 0;
    unsigned char* packet = nullptr;
};
unsigned char g_block[64] = {};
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

const char* ScenarioArgument() {
    const char* line = GetCommandLineA();
    const char* last = line;
    for (const char* c = line; *c; ++c)
        if (*c == ' ' && c[1] != '\0' && c[1] != ' ') last = c + 1;
    return last;
}

int RunAgent(const char* scenario) {
    printf("agent built for the Microsoft ABI, scenario %s\n", scenario);
    if (strcmp(scenario, "none") != 0) {
        printf("FAIL unknown scenario %s\n", scenario);
        return 1;
    }

    ELWAWLAN* first = ELWAWLAN::GetInstance();
    ELWAWLAN* second = ELWAWLAN::GetInstance();
    Check(first != nullptr && first == second, "GetInstance twice gives one instance", (long long)second,
          (long long)first);
    if (first == nullptr) return 1;
    CheckEqual("m_ClassInstance", (long long)ELWAWLAN::m_ClassInstance, (long long)first);
    CheckEqual("m_ClassReferenceCount", ELWAWLAN::m_ClassReferenceCount, 2);

    CheckNoBackendAnswers(first, "before Initialize");
    first->SetBindEventCallback(OnBindEvent);                      // slot 20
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

    CheckEqual("Initialize", first->Initialize(PowerTest), kNoAdapter);
    CheckNoBackendAnswers(first, "after Initialize");
    CheckEqual("slot 1 Uninitialize", first->Uninitialize(), kNotInitialized);
    CheckEqual("export Uninitialize", first->ELWAWLAN::Uninitialize(), kNotInitialized);

    CheckEqual("slot 0 destroys the copy in place and returns it", (long long)CallSlot0(copy, 0),
               (long long)copy);
    ELWAWLAN::FreeInstance();
    CheckEqual("m_ClassReferenceCount after one FreeInstance", ELWAWLAN::m_ClassReferenceCount, 1);
    ELWAWLAN::FreeInstance();
    CheckEqual("m_ClassReferenceCount after FreeInstance", ELWAWLAN::m_ClassReferenceCount, 0);
    CheckEqual("m_ClassInstance after FreeInstance", (long long)ELWAWLAN::m_ClassInstance, 0);
    printf("%s: %d failed check(s)\n", g_failures ? "FAILED" : "PASSED", g_failures);
    return g_failures ? 1 : 0;
}

}  // namespace

extern "C" void AgentMain() {
    int status = RunAgent(ScenarioArgument());
    fflush(nullptr);
    exit(status);
}
