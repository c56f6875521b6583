#pragma once
// The item handed from node to node in the data-follow pipeline, and the shared block handle it
// carries. Copying an item shares its block; the block dies with its last reference.
#include <cstdint>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/math/CSmartPtr.h"
#include "dataprocess/zolt_dataprocess_export.h"

// Instantiated and exported once by the library, so hosts share one copy of its code.
extern template class CSmartHandle<CBaseBuffer, false>;
extern template class CSmartPtr<CBaseBuffer>;

struct tagDATAFOLLOWBUFFER {
    uint64_t timeStamp = 0;   // MS_GetTime tick when made; compare its low 32 bits only
    uint64_t frameIndex = 0;  // running frame number
    int channel = 0;          // source: 0 or the MCU extra channel; filters: tx channel or row
    int subIndex = -1;        // source: -1 or the MCU subtype; filters: rx channel or column
    CSmartPtr<CBaseBuffer> data;

    // Valid bytes of the block, 0 without one.
    uint32_t GetLength() const { return data.GetPtr() != nullptr ? data->GetAvailSize() : 0; }
};
