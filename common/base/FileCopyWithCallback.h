#pragma once
// Copying one file in 1 MiB chunks with progress reports.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API IFileCopyProgressListener {
public:
    virtual ~IFileCopyProgressListener() {}
    virtual void OnFileCopyProgress(uint64_t userValue, uint64_t copied, uint64_t total) = 0;
};

// 1 when every byte was copied. The listener (may be null) hears (0, total) first and then the
// running count after each chunk; an empty source reports nothing and leaves an empty copy.
ZOLT_COMMON_API int CopyFileWithCallback(const char* source, const char* destination,
                                         IFileCopyProgressListener* listener, uint64_t userValue);
