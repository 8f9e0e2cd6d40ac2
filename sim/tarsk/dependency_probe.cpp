// dependency_probe.cpp - the export that only the TarskApi_with_dependency.dll variant has: the
// answer of the TarskDependency.dll that the system resolved for the variant's import.
extern "C" __declspec(dllimport) unsigned TarskDependencyAnswer();

extern "C" __declspec(dllexport) unsigned TarskSimDependencyAnswer() { return TarskDependencyAnswer(); }
