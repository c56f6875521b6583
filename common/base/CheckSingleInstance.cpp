#include "common/base/CheckSingleInstance.h"

#include "common/base/width_convert_internal.h"
#include "common/platform/named_mutex.h"

int CheckSingleInstanceA(const char* name) { return PlatformNamedMutexIsHeld(name) ? 0 : 1; }

int CheckSingleInstanceW(const wchar_t* name) {
    return PlatformNamedMutexIsHeld(ToNarrowText(name, -1).c_str()) ? 0 : 1;
}
