#pragma once
// The pipeline's handle of one shared object; the last release deletes it through its
// virtual destructor.
#include "dataprocess/math/CSmartHandle.h"

template <class T>
class ZOLT_DATAPROCESS_API CSmartPtr : public CSmartHandle<T, false> {
public:
    explicit CSmartPtr(T* object = nullptr) : CSmartHandle<T, false>(object) {}

    T* GetPtr() const { return this->Get(); }
    T* operator->() const { return this->Get(); }
};
