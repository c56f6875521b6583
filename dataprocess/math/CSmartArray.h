#pragma once
// A handle through which any number of owners share one array made with array new.
#include "dataprocess/math/CSmartHandle.h"
#include "dataprocess/math/MatrixTypes.h"

template <class T>
class ZOLT_DATAPROCESS_API CSmartArray : public CSmartHandle<T, true> {
public:
    // Takes ownership of an array made with array new (or null).
    explicit CSmartArray(T* array = nullptr) : CSmartHandle<T, true>(array) {}

    T* GetArray() const { return this->Get(); }
};

extern template class CSmartHandle<tagComplex, true>;
extern template class CSmartArray<tagComplex>;
