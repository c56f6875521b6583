#pragma once
// Which socket object's worker thread is running here: a listener that calls Close or Create of
// that object from its callback would wait for its own thread, so those calls are refused.

class SocketThreadScope {
public:
    explicit SocketThreadScope(const void* owner) : mPrevious(sOwner) { sOwner = owner; }
    ~SocketThreadScope() { sOwner = mPrevious; }
    SocketThreadScope(const SocketThreadScope&) = delete;
    SocketThreadScope& operator=(const SocketThreadScope&) = delete;

    static bool IsInside(const void* owner) { return owner != nullptr && sOwner == owner; }

private:
    static inline thread_local const void* sOwner = nullptr;
    const void* mPrevious;
};
