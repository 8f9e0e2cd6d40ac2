// dll_main_posix.cpp - the unload of the host build's ZorvNetDetect.dll (its own shared object
// only, never the test programs that link the module's code statically).
//
// The object's destructor runs when dlclose unmaps it and also when the process ends with the
// object still loaded. Only the first is an unload, as Windows tells DllMain: from the first
// AtModuleUnload on, the system stand-in notes the start of the process's end
// (kernel_objects_posix.h), and the actions run only for a dlclose, so that threads still
// tracing while the process ends find the log's writer in place.
#include "platform/host/kernel_objects_posix.h"
#include "platform/platform_hooks.h"

__attribute__((destructor)) static void ModuleUnloaded() {
    if (!zorv::platform::kernel::ProcessEnding()) zorv::platform::hooks::RunModuleUnloadActions();
}
