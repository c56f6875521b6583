#pragma once
// What the HTTP file client needs of the access functions beyond their exported forms.
#include <atomic>
#include <cstdint>

#include "common/comm/HttpAccess.h"

// ReadHttpBody with a stop flag of the client's own (an atomic).
uint32_t ReadHttpBodyUntil(tagHTTPFILEINFO* info, uint64_t offset, void* buffer, uint32_t length,
                           uint64_t timeoutMs, const std::atomic<int>* stop);
// ReadHttpBodyWithCustomCallback telling how the transfer ended: 1 when the answer was the
// asked bytes and its body ended where it said, without error or abort.
int ReadHttpBodyStream(tagHTTPFILEINFO* info, uint64_t offset, IHttpDataCallback* callback,
                       uint64_t userData);
// Releases what an opened info holds (handle, header list) and empties it, without the
// library check's trace.
void ReleaseHttpFileInfo(tagHTTPFILEINFO* info);
