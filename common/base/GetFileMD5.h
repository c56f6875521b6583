#pragma once
// MD5 digest of a whole file's content.
#include "common/platform/zolt_common_export.h"

// 1 with the file's digest (an empty file gives d41d8cd98f00b204e9800998ecf8427e); 0 with 16
// zero bytes when the file cannot be opened or read (a missing file, a folder; a FIFO or a device
// too: only regular files are read, so nothing waits for a writer). The socket file server sends
// the zeros as "cannot be read", so no readable file yields them.
ZOLT_COMMON_API int GetFileMD5(const char* path, unsigned char out[16]);
