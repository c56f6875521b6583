#pragma once
// Progress of the network file copies (socket and HTTP), which may also throttle them.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API INetFileCopyProgressListener {
public:
    virtual ~INetFileCopyProgressListener();
    // After every block: bytes done of total, the block's speed in bytes per millisecond (0
    // when no millisecond passed). *speedLimit is 0 on entry; what it holds on return becomes
    // the limit in bytes per second for the following blocks (0 = none).
    virtual void OnNetFileCopyProgress(uint64_t userData, uint64_t done, uint64_t total, double speed,
                                       uint64_t* speedLimit) = 0;
};

class ZOLT_COMMON_API INetFolderCopyProgressListener : public INetFileCopyProgressListener {
public:
    ~INetFolderCopyProgressListener() override;
    // After a subfolder was created on the destination side.
    virtual void OnNetFolderCopyFolder(uint64_t userData, const char* folder) = 0;
    // Before each file of a folder copy.
    virtual void OnNetFolderCopyFile(uint64_t userData, const char* remotePath, const char* localPath) = 0;
};
