#pragma once
// Window messages without a window system. A window is a message target that its owner thread
// registers; the handle is an opaque number from a registry and never points at anything, so
// an unknown or destroyed handle is recognised. A GUI layer registers its windows as targets;
// CQueuedWindowTarget serves headless hosts and tests.
#include <cstdint>

#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

// Both operations run under the registry's lock: they must be short and must not call the
// registry functions below.
class ZOLT_COMMON_API IWindowMessageTarget {
public:
    virtual ~IWindowMessageTarget();
    // Queues one message for the owner thread; false when it cannot be queued.
    virtual bool PostTargetMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Takes back the oldest queued message of that number; false when there is none.
    virtual bool TakeTargetMessage(UINT message, MSG* out) = 0;
};

// Registers a target owned by the calling thread; null for a null target.
ZOLT_COMMON_API HWND RegisterWindowTarget(IWindowMessageTarget* target);
// After it returns no call reaches the target any more. FALSE for an unknown handle.
ZOLT_COMMON_API BOOL UnregisterWindowTarget(HWND hwnd);
ZOLT_COMMON_API BOOL IsWindow(HWND hwnd);
// Queues the message at the target; 0, silently, for an unknown handle or a full target.
ZOLT_COMMON_API BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Takes one posted message of one number (filterMin == filterMax) from hwnd, or from any target
// when hwnd is null, among the targets the calling thread owns. Only PM_REMOVE is served;
// other filters and flags give 0.
ZOLT_COMMON_API BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
