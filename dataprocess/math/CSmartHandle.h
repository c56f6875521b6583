#pragma once
// Reference-counted handle shared by CSmartArray and CSmartPtr: a lock, a count and the data,
// all three shared by every copy.
//
// The count is changed by atomic operations, so no lock is needed for it and none guards the
// data: the lock member is kept for the layout only and stays null. A handle without an object
// allocates nothing; one with an object allocates its count once. The pipeline makes and drops
// several handles per decoded plane, where a lock and a count per handle (and one more pair
// for every default-constructed handle that was then assigned) cost more than the samples.
#include "common/base/CBaseLock.h"
#include "dataprocess/zolt_dataprocess_export.h"

template <class T, bool kArray>
class ZOLT_DATAPROCESS_API CSmartHandle {
public:
    // Takes ownership of p; when the count cannot be allocated, p is deleted before the throw.
    explicit CSmartHandle(T* p = nullptr) : lock(nullptr), refCount(nullptr), data(p) {
        if (p == nullptr) return;
        try {
            refCount = new int(1);
        } catch (...) {
            Destroy(p);
            throw;
        }
    }
    CSmartHandle(const CSmartHandle& other) noexcept : lock(nullptr), refCount(other.refCount), data(other.data) {
        // The source is held by the caller, so the count cannot reach zero meanwhile.
        if (refCount != nullptr) __atomic_add_fetch(refCount, 1, __ATOMIC_RELAXED);
    }
    CSmartHandle(CSmartHandle&& other) noexcept : lock(nullptr), refCount(other.refCount), data(other.data) {
        other.refCount = nullptr;
        other.data = nullptr;
    }
    ~CSmartHandle() { Release(); }

    // The new share is taken before the old one goes: releasing the old object may destroy
    // whatever held the source.
    CSmartHandle& operator=(const CSmartHandle& other) noexcept {
        if (refCount != other.refCount) {
            CSmartHandle share(other);
            Swap(share);
        }
        return *this;
    }
    CSmartHandle& operator=(CSmartHandle&& other) noexcept {
        if (this != &other) {
            CSmartHandle taken(static_cast<CSmartHandle&&>(other));
            Swap(taken);
        }
        return *this;
    }

    // True when no other handle shares the object: none can appear then but by copying this one.
    // The acquire pairs with the releases of the handles that went, so their writes to the object
    // are seen by whoever reuses it.
    bool IsOnlyHandle() const {
        return refCount == nullptr || __atomic_load_n(refCount, __ATOMIC_ACQUIRE) == 1;
    }

protected:
    T* Get() const { return data; }

private:
    static void Destroy(T* p) {
        if (kArray)
            delete[] p;
        else
            delete p;
    }

    void Swap(CSmartHandle& other) noexcept {
        int* count = refCount;
        T* object = data;
        refCount = other.refCount;
        data = other.data;
        other.refCount = count;
        other.data = object;
    }

    void Release() {
        int* count = refCount;
        T* object = data;
        refCount = nullptr;
        data = nullptr;
        if (count != nullptr && __atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL) == 0) {
            delete count;
            Destroy(object);
        }
    }

    CBaseLock* lock;
    int* refCount;
    T* data;
};
