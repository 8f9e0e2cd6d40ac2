// tarsk_dependency.cpp - TarskDependency.dll, a stand-in for a DLL that the maker's library
// imports. Built twice with different answers (ZORV_TARSK_DEPENDENCY_ANSWER), into folders of
// their own, so that a test can tell which of two same-named copies the system loaded.
#ifndef ZORV_TARSK_DEPENDENCY_ANSWER
#error "build with ZORV_TARSK_DEPENDENCY_ANSWER"
#endif

extern "C" __declspec(dllexport) unsigned TarskDependencyAnswer() { return ZORV_TARSK_DEPENDENCY_ANSWER; }
