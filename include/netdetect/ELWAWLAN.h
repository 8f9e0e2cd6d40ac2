// ELWAWLAN.h - the one public header of ZorvNetDetect.dll.
//
// The agent obtains the single instance of netDetect::ELWAWLAN with GetInstance, calls
// Initialize, drives Net Detect and Remote Wake through the virtual operations below, and
// ends with Uninitialize and FreeInstance. The slot order of the virtual operations and the
// exported names are fixed: agents call through them.
//
// Define ZORV_NETDETECT_BUILD when building the DLL; define ZORV_NETDETECT_STATIC when linking
// the module's code statically (the module's own tests). An agent defines neither.
#ifndef ZORV_NETDETECT_ELWAWLAN_H
#define ZORV_NETDETECT_ELWAWLAN_H

#if defined(ZORV_NETDETECT_STATIC)
#define ZORV_NETDETECT_API
#elif defined(ZORV_NETDETECT_BUILD)
#define ZORV_NETDETECT_API __declspec(dllexport)
#else
#define ZORV_NETDETECT_API __declspec(dllimport)
#endif

// Result codes, 32-bit signed values (through int, so that a 64-bit long holds the same
// negative value). 0 is success; Windows codes 2, 8, 87 and 1247 and results of the wireless
// library's entry points are passed on as they are.
#define ND_E_OUT_OF_MEMORY        ((long)(int)0x80040008)
#define ND_E_NO_ADAPTER           ((long)(int)0x80040300)
#define ND_E_DRIVER_CALL_FAILED   ((long)(int)0x80040301)
#define ND_E_NOT_INITIALIZED      ((long)(int)0x80040302)
#define ND_E_LIBRARY_RECONNECT    ((long)(int)0x80040303)
#define ND_E_EXCEPTION            ((long)(int)0x80040305)
#define ND_E_POWER_TEST_FAILED    ((long)(int)0x80040306)
#define ND_E_DEVICE_POWER_OFF     ((long)(int)0x80040307)
#define ND_E_THREAD_CREATE        ((long)(int)0x80040309)
#define ND_E_BAD_DATA             ((long)(int)0x8004030A)
#define ND_E_CALL_CANCELLED       ((long)(int)0x8004030B)
#define ND_E_NO_ENTRY_POINT       ((long)(int)0x8004030C)
#define ND_E_SYNC_CREATE          ((long)(int)0x8004030D)
#define ND_E_TIMEOUT              ((long)(int)0x8004030E)
#define ND_E_INIT_PENDING         ((long)(int)0x80040351)
#define ND_E_DEFERRED_INIT_FAILED ((long)(int)0x80040352)
#define ND_E_INVALID_ARG          ((long)(int)0x80040353)
#define ND_E_NOT_SUPPORTED        ((long)(int)0x80040355)
// A required entry point of the wireless library is missing, by its place in the loader's order.
#define ND_E_MISSING_ENTRY_01     ((long)(int)0x80040777)
#define ND_E_MISSING_ENTRY_02     ((long)(int)0x80040778)
#define ND_E_MISSING_ENTRY_03     ((long)(int)0x80040779)
#define ND_E_MISSING_ENTRY_04     ((long)(int)0x8004077A)
#define ND_E_MISSING_ENTRY_05     ((long)(int)0x8004077B)
#define ND_E_MISSING_ENTRY_06     ((long)(int)0x8004077C)
#define ND_E_MISSING_ENTRY_07     ((long)(int)0x8004077D)
#define ND_E_MISSING_ENTRY_08     ((long)(int)0x8004077E)
#define ND_E_MISSING_ENTRY_09     ((long)(int)0x8004077F)
#define ND_E_MISSING_ENTRY_10     ((long)(int)0x80040780)
#define ND_E_MISSING_ENTRY_11     ((long)(int)0x80040781)
#define ND_E_MISSING_ENTRY_12     ((long)(int)0x80040782)
#define ND_E_MISSING_ENTRY_13     ((long)(int)0x80040783)
#define ND_E_MISSING_ENTRY_14     ((long)(int)0x80040784)
#define ND_E_MISSING_ENTRY_15     ((long)(int)0x80040785)
#define ND_E_MISSING_ENTRY_16     ((long)(int)0x80040786)
#define ND_E_MISSING_ENTRY_17     ((long)(int)0x80040787)

namespace netDetect {

// Why the machine woke.
enum _ELWA_WAKE_REASON : int {
    ELWA_WAKE_NONE = 0,
    ELWA_WAKE_NET_DETECT = 1,
    ELWA_WAKE_REASON_2 = 2,
    ELWA_WAKE_REASON_3 = 3,
    ELWA_WAKE_PACKET = 4,
    ELWA_WAKE_REASON_5 = 5,
    ELWA_WAKE_REASON_6 = 6,
    ELWA_WAKE_REASON_7 = 7,
    ELWA_WAKE_REASON_8 = 8,
    ELWA_WAKE_REASON_9 = 9,
    ELWA_WAKE_REASON_10 = 10,
    ELWA_WAKE_ERROR = 11
};

// Called on the agent's thread inside an arming operation. Returns 0 when the test ran and
// writes 1 to *powerEnabled when the device's power is enabled for wake.
typedef long (*PowerTestCallback)(unsigned int testArg, unsigned int* powerEnabled);

// Called on the wireless library's thread: true when the adapter was bound, false when unbound.
typedef void (*BindEventCallback)(bool bound);

class ZORV_NETDETECT_API ELWAWLAN {
public:
    static ELWAWLAN* GetInstance();
    static void FreeInstance();

    static ELWAWLAN* m_ClassInstance;
    static unsigned int m_ClassReferenceCount;

    ELWAWLAN(const ELWAWLAN& other);
    ELWAWLAN& operator=(const ELWAWLAN& other);

    long Initialize(PowerTestCallback callback);

#if defined(_MSC_VER)
protected:
    virtual ~ELWAWLAN();                                                          // slot 0
public:
#else
protected:
    // Slot 0 holds one scalar deleting destructor, where Microsoft's compiler puts it, so that
    // slots 1 to 20 are where agents built with it call them. GCC's own pair of destructor
    // slots comes after slot 20, behind everything an agent uses.
    virtual void* ScalarDeletingDestructor(unsigned int flags);                   // slot 0
public:
#endif
    // Slot 1. At most 60 s with the maker's library, at once inside a bind-event callback (the
    // library goes once it returns), plus bind-event callbacks running on other threads.
    virtual long Uninitialize();
    virtual int NetDetectSupported();                                             // slot 2
    virtual int IsNDWoWLANSupported();                                            // slot 3
    virtual int IsRWWoWLANSupported();                                            // slot 4
    virtual long ConfigNetDetectFeature(unsigned int waitPeriod, unsigned int scanInterval);
    virtual long ClearNetDetectConfig();                                          // slot 6
    virtual _ELWA_WAKE_REASON GetWakeReason();                                    // slot 7
    virtual int WakeByNetDetect();                                                // slot 8
    virtual int NetDetectInitializationDone();                                    // slot 9
    virtual int IsRemoteWakeSupported();                                          // slot 10
    virtual long IsAdapterEnabled(int& enabled);                                  // slot 11
    virtual long IsAdapterAssociated(int& associated);                            // slot 12
    // Slot 13. Writes 4 bytes to address and 4 to gateway, each IPv4 address as a 32-bit
    // integer in host byte order (192.168.1.10 lies in memory as 10, 1, 168, 192), and the
    // library's 32-bit value to ipInfoValue.
    virtual long GetIPInfo(unsigned char* address, unsigned char* gateway, int& ipInfoValue);
    // Writes the 6 bytes of the MAC address, in the order the library gives them.
    virtual long GetMACInfo(unsigned char* mac);                                  // slot 14
    virtual long ConfigRW(unsigned int powerTestArg, void* block);                // slot 15
    virtual long DeconfigRW();                                                    // slot 16
    // Slot 17. Reads 6 bytes at mac and 4 at ip, the IPv4 address in network byte order
    // (192.168.1.10 as 192, 168, 1, 10; not GetIPInfo's host-order form); both pass unchanged.
    virtual long EnableArpOffload(const unsigned char* mac, const unsigned char* ip);
    virtual long GetBlobandARPVerInfo(unsigned int& blobVersion, unsigned int& arpVersion);
    // Slot 19. For a packet wake, *packet is a new buffer of `length` bytes that the agent owns.
    // It comes from malloc of the Universal C Runtime (ucrtbase.dll), so an agent built with
    // Microsoft's current tools releases it with its own free. A GCC-built agent (msvcrt.dll)
    // must not: it releases it with ucrtbase.dll's free, found with
    // GetProcAddress(GetModuleHandleA("ucrtbase.dll"), "free"), or with msvcrt.dll's free when
    // ucrtbase.dll is not loaded in the process (a system without the Universal C Runtime,
    // where the module falls back to msvcrt.dll).
    virtual long GetRemoteWakeReason(_ELWA_WAKE_REASON& reason, unsigned long& length,
                                     unsigned char** packet);
    virtual void SetBindEventCallback(BindEventCallback callback);                // slot 20

protected:
    ELWAWLAN();
#if !defined(_MSC_VER)
    virtual ~ELWAWLAN();                                                          // after slot 20
#endif

    // Every object carries these; the facade uses all of them, a backend only the callback.
    ELWAWLAN* m_Backend;
    alignas(8) unsigned char m_FacadeLock[40];   // a critical section, owned by this object
    unsigned int m_InitState;                    // 0 none, 1 in progress, 2 initialized, 3 failed
    BindEventCallback m_BindEventCallback;
};

}  // namespace netDetect

#endif
