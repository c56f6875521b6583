#pragma once
// A whole HTTP(S) resource into a local file, on the caller's thread: written under a random
// "FileCopy_*.tmp" name beside localPath and given that name only once complete; an existing
// localPath is never replaced (the copy then fails).
#include <cstdint>

#include "common/comm/CHttpFileClient.h"
#include "common/comm/NetFileCopyProgressListener.h"
#include "common/platform/zolt_common_export.h"

// The connection parameters of HttpAccess.h, then the destination. timeoutMs (0 = none)
// bounds the whole transfer and each read. A resource without an announced length cannot be
// told complete and fails; one announced as empty gives an empty file. 1 on success.
ZOLT_COMMON_API int HttpFileCopyFromServer(CHttpFileClient* client, const char* url, const char* token,
                                           long authType, const char* user, const char* password,
                                           int useProxy, long proxyType, const char* proxy,
                                           const char* proxyUser, const char* proxyPassword,
                                           const char* localPath, uint64_t timeoutMs,
                                           INetFileCopyProgressListener* listener, uint64_t userData);
