#pragma once
// Reference-counted handle shared by CSmartArray and CSmartPtr: a lock, a count and the data,
// all three shared by every copy. The lock guards only the count, never the data.
#include "common/base/CBaseLock.h"
#include "dataprocess/zolt_dataprocess_export.h"

template <class T, bool kArray>
class ZOLT_DATAPROCESS_API CSmartHandle {
public:
    explicit CSmartHandle(T* p = nullptr) : lock(new CBaseLock), refCount(new int(1)), data(p) {}
    CSmartHandle(const CSmartHandle& other) { Share(other); }
    ~CSmartHandle() { Release(); }

    CSmartHandle& operator=(const CSmartHandle& other) {
        if (this != &other) {
            Release();
            Share(other);
        }
        return *this;
    }

    // True when no other handle shares the object: none can appear then but by copying this one.
    bool IsOnlyHandle() const {
        if (lock == nullptr) return false;
        lock->Lock();
        const bool only = *refCount == 1;
        lock->Unlock();
        return only;
    }

protected:
    T* Get() const { return data; }

private:
    void Share(const CSmartHandle& other) {
        other.lock->Lock();
        lock = other.lock;
        refCount = other.refCount;
        data = other.data;
        ++*refCount;
        other.lock->Unlock();
    }

    void Release() {
        if (lock == nullptr) return;
        lock->Lock();
        if (--*refCount == 0) {
            lock->Unlock();
            if (kArray)
                delete[] data;
            else
                delete data;
            delete refCount;
            delete lock;
        } else {
            lock->Unlock();
        }
        lock = nullptr;
        refCount = nullptr;
        data = nullptr;
    }

    CBaseLock* lock;
    int* refCount;
    T* data;
};
