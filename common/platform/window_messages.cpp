// The registry behind the window-message functions: process-wide, so it lives once, here.
#include <map>
#include <mutex>
#include <thread>

#include "common/base/WindowMessage.h"

namespace {
struct Window {
    // Borrowed: nothing here deletes it, so a target has to be unregistered before it is
    // destroyed, or a later post or peek calls through a dangling pointer.
    IWindowMessageTarget* target;
    // The registering thread; PeekMessageW skips windows that belong to another one.
    std::thread::id owner;
};

std::mutex gLock;
std::map<uintptr_t, Window> gWindows;
// Handles are never reused, so a stale one stays unknown.
uintptr_t gNextHandle = 0x10000;

uintptr_t Key(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }
}  // namespace

IWindowMessageTarget::~IWindowMessageTarget() = default;

HWND RegisterWindowTarget(IWindowMessageTarget* target) {
    if (target == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(gLock);
    const uintptr_t handle = gNextHandle++;
    gWindows[handle] = Window{target, std::this_thread::get_id()};
    return reinterpret_cast<HWND>(handle);
}

BOOL UnregisterWindowTarget(HWND hwnd) {
    std::lock_guard<std::mutex> guard(gLock);
    return gWindows.erase(Key(hwnd)) != 0 ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd) {
    std::lock_guard<std::mutex> guard(gLock);
    return gWindows.count(Key(hwnd)) != 0 ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> guard(gLock);
    auto found = gWindows.find(Key(hwnd));
    if (found == gWindows.end()) return FALSE;
    // The target runs with gLock held, so unregistering cannot return in the middle of this call.
    // The mutex is not recursive: a target that calls back into these functions would deadlock.
    return found->second.target->PostTargetMessage(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    // Takes one exact message id: a range such as 0x400 to 0x401 returns FALSE before any target
    // is asked.
    if (msg == nullptr || filterMin != filterMax || (removeMsg & PM_REMOVE) == 0) return FALSE;
    const std::thread::id caller = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(gLock);
    // Handles ascend, so with a null hwnd the caller's earliest registered window is asked first.
    for (auto& [handle, window] : gWindows) {
        if (window.owner != caller || (hwnd != nullptr && handle != Key(hwnd))) continue;
        if (window.target->TakeTargetMessage(filterMin, msg)) return TRUE;
    }
    return FALSE;
}
