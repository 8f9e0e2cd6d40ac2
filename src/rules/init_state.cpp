// init_state.cpp - the answers of the shared initialization states (init_state.h).
#include "rules/init_state.h"

#include "log/trace.h"
#include "netdetect/ELWAWLAN.h"
#include "platform/result_codes.h"

namespace netDetect {

long InitializeRefusal(InitState state, const char* function, const char* prefix) {
    switch (state) {
        case InitState::None:
        case InitState::Failed:
            return 0;
        case InitState::Pending:
            TraceLog(6, function, "%sInitialization Pending\n", prefix);
            return ND_E_INIT_PENDING;
        case InitState::Ready:
            TraceLog(6, function, "%sFeature already initialized \n", prefix);
            return zorv::platform::kErrorAlreadyInitialized;
    }
    TraceLog(6, function, "%sUnknown Initialization State \n", prefix);
    return ND_E_NOT_INITIALIZED;
}

long InitStateResult(InitState state, const char* function, const char* prefix) {
    switch (state) {
        case InitState::Ready:
            return 0;
        case InitState::None:
            TraceLog(6, function, "%sFeature not initialized \n", prefix);
            return ND_E_NOT_INITIALIZED;
        case InitState::Pending:
            TraceLog(6, function, "%sInitialization Pending\n", prefix);
            return ND_E_INIT_PENDING;
        case InitState::Failed:
            TraceLog(6, function, "%sDefered Initialization Failed\n", prefix);
            return ND_E_DEFERRED_INIT_FAILED;
    }
    TraceLog(6, function, "%sUnknown Initialization State \n", prefix);
    return ND_E_NOT_INITIALIZED;
}

}  // namespace netDetect
