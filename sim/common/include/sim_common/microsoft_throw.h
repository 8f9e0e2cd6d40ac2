// microsoft_throw.h - throws as code built with Microsoft's compiler does, from GCC-built code.
//
// Microsoft's runtime throws exception 0xE06D7363 with four parameters: a magic number, the
// thrown object's address, its ThrowInfo and the image base that every reference inside the
// ThrowInfo is relative to (x64). ThrowMicrosoftText builds those records for a char* (type
// ".PEAD", with the const attribute, as `throw "text"` gives) and ThrowMicrosoftInt for an int
// (".H"), in this image, and raises the exception. No GCC catch sees it. Header-only, for the
// simulators and the tests.
#ifndef ZORV_SIM_COMMON_MICROSOFT_THROW_H
#define ZORV_SIM_COMMON_MICROSOFT_THROW_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Declared here rather than through windows.h, whose macros would rename the includer's names.
extern "C" char __ImageBase;   // the linker's start of this image
extern "C" __declspec(dllimport) void __stdcall RaiseException(unsigned long code, unsigned long flags,
                                                               unsigned long count,
                                                               const unsigned long long* arguments);

namespace zorv::sim {

namespace microsoft_abi {

struct TypeDescriptor {
    const void* vftable;
    void* spare;
    char name[8];
};
struct CatchableType {
    uint32_t properties;
    int32_t type;
    int32_t displacement[3];
    int32_t size;
    int32_t copyFunction;
};
struct CatchableTypeArray {
    int32_t count;
    int32_t types[2];
};
struct ThrowInfo {
    uint32_t attributes;
    int32_t destructor;
    int32_t forwardCompat;
    int32_t catchableTypes;
};

inline int32_t Rva(const void* p) {
    return static_cast<int32_t>(reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(&__ImageBase));
}

// The records of one thrown type: its own type and, for a pointer, void* as well.
struct ThrownType {
    TypeDescriptor descriptors[2];
    CatchableType catchable[2];
    CatchableTypeArray array;
    ThrowInfo info;

    ThrownType(const char* name, const char* second, uint32_t attributes, int32_t size)
        : descriptors{}, catchable{}, array{}, info{} {
        const char* names[2] = {name, second};
        array.count = second ? 2 : 1;
        for (int i = 0; i < array.count; ++i) {
            std::strncpy(descriptors[i].name, names[i], sizeof descriptors[i].name - 1);
            catchable[i].properties = 1u;   // a simple type
            catchable[i].type = Rva(&descriptors[i]);
            catchable[i].displacement[1] = -1;
            catchable[i].size = size;
            array.types[i] = Rva(&catchable[i]);
        }
        info.attributes = attributes;
        info.catchableTypes = Rva(&array);
    }
};

[[noreturn]] inline void Raise(const void* object, const ThrowInfo& info) {
    using Word = unsigned long long;
    const Word parameters[4] = {0x19930520u, reinterpret_cast<Word>(object), reinterpret_cast<Word>(&info),
                                reinterpret_cast<Word>(&__ImageBase)};
    ::RaiseException(0xE06D7363u, 1u /* EXCEPTION_NONCONTINUABLE */, 4, parameters);
    std::abort();   // a call, not a loop, after the raise: the return address stays in this function
}

}  // namespace microsoft_abi

[[noreturn]] inline void ThrowMicrosoftText(const char* text) {
    static const microsoft_abi::ThrownType kType(".PEAD", ".PEAX", 1u /* const */, 8);
    const char* object = text;
    microsoft_abi::Raise(&object, kType.info);
}

[[noreturn]] inline void ThrowMicrosoftInt(int value) {
    static const microsoft_abi::ThrownType kType(".H", nullptr, 0u, 4);
    const int object = value;
    microsoft_abi::Raise(&object, kType.info);
}

}  // namespace zorv::sim

#endif
