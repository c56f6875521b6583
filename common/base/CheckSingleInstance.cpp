#include "common/base/CheckSingleInstance.h"

#include <cerrno>

#include "common/base/width_convert_internal.h"
#include "common/platform/named_mutex.h"
#include "common/platform/process_wide/last_error.h"

namespace {
// The probe's answer as the result, and its reason as the last error, as creating the named
// object would leave it.
int AnswerOfProbe(const char* name) {
    switch (PlatformNamedMutexProbe(name)) {
        case 0:
            PlatformSetLastError(ERROR_SUCCESS);
            return 1;
        case EADDRINUSE:
            PlatformSetLastError(ERROR_ALREADY_EXISTS);
            return 0;
        case EACCES:
            PlatformSetLastError(ERROR_ACCESS_DENIED);
            return 0;
        default:
            // Nothing could be created, so nobody is known to hold the name.
            PlatformSetLastError(ERROR_GEN_FAILURE);
            return 1;
    }
}
}  // namespace

int CheckSingleInstanceA(const char* name) { return AnswerOfProbe(name); }

int CheckSingleInstanceW(const wchar_t* name) { return AnswerOfProbe(ToNarrowText(name, -1).c_str()); }
