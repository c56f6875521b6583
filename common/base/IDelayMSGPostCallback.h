#pragma once
// Told by CDelayPostMsgEngine, on its "DelayMsg" thread, right after a message was posted.
#include <cstdint>

#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API IDelayMSGPostCallback {
public:
    virtual ~IDelayMSGPostCallback() = default;
    virtual void OnDelayMsgPosted(HWND owner, HWND target, unsigned int message, uint64_t wParam,
                                  int64_t lParam, uint64_t userData) = 0;
};
