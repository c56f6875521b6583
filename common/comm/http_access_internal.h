#pragma once
// What the HTTP file client needs of the access functions beyond their exported forms.
#include <atomic>
#include <cstdint>

#include "common/comm/HttpAccess.h"

// ReadHttpBody with a stop flag of the client's own (an atomic).
uint32_t ReadHttpBodyUntil(tagHTTPFILEINFO* info, uint64_t offset, void* buffer, uint32_t length,
                           uint64_t timeoutMs, const std::atomic<int>* stop);
// Releases what an opened info holds (handle, header list) and empties it, without the
// library check's trace.
void ReleaseHttpFileInfo(tagHTTPFILEINFO* info);
