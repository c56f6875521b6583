/*
 * Formats a command, logs it, runs it through the platform shell and hands its output to the
 * caller's callback. Forward joins the two callback shapes by unpacking a CallbackTarget from the
 * context pointer. The formatted text is freed after the run, whether or not it started.
 */
#include "common/base/SysCmd.h"

#include <cstdarg>

#include "common/base/DbgOutput.h"
#include "common/base/FormatString.h"
#include "common/platform/shell_spawn.h"

namespace {
struct CallbackTarget {
    SysCmdOutputCallback callback;
    uint64_t userValue;
};

void Forward(void* context, const char* text, uint32_t length) {
    auto* target = static_cast<CallbackTarget*>(context);
    target->callback(target->userValue, text, length);
}
}  // namespace

int do_syscmd(SysCmdOutputCallback callback, uint64_t userValue, int* exitCode, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* command = FormatStringValistA(nullptr, format, args);
    va_end(args);
    if (command == nullptr) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Call cmd:%s\r\n", command);
    CallbackTarget target{callback, userValue};
    // Forward calls the callback without a null check, so it is passed only when there is one.
    bool started = PlatformRunShell(command, callback != nullptr ? Forward : nullptr, &target, exitCode);
    FreeFormatStringA(command);
    if (!started) {
        DbgOutputA(DBG_LEVEL_INFO, "CreateProcess Failed!");
        return 0;
    }
    return 1;
}
