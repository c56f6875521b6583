#pragma once
// Whole files and folder trees between this machine and a socket file server, through a
// connected CSocketFileClient. A file is written under a random "FileCopy_*.tmp" name beside
// its destination, created there exclusively (no other copy, of this process or another, writes
// into it), and takes its final name only once every byte arrived; an existing destination is
// never replaced (a download then fails).
#include <cstdint>

#include "common/comm/CSocketFileClient.h"
#include "common/comm/NetFileCopyProgressListener.h"
#include "common/platform/zolt_common_export.h"

// timeoutMs (0 = none) bounds each file's whole transfer and each single read or write.
// 1 when every byte arrived and localPath was created.
ZOLT_COMMON_API int SocketFileCopyFromServer(CSocketFileClient* client, const char* remotePath,
                                             const char* localPath, uint64_t timeoutMs,
                                             INetFileCopyProgressListener* listener, uint64_t userData);
// 1 when every byte was written remotely. The server's final rename always answers 1, so an
// upload onto an existing remote name is still reported as done although that file was kept;
// its temporary file is removed (and a trace line says so).
ZOLT_COMMON_API int SocketFileCopyToServer(CSocketFileClient* client, const char* localPath,
                                           const char* remotePath, uint64_t timeoutMs,
                                           INetFileCopyProgressListener* listener, uint64_t userData);

// What one folder download enters at most: folders below the destination, and levels deep.
constexpr int kSocketFolderCopyMaxFolders = 10000;
constexpr int kSocketFolderCopyMaxDepth = 32;

// Depth first, subfolders before files; failures are skipped. Names the server lists as ".",
// "..", "" or holding "\\" are skipped, paths never grow past 259 characters, and local links
// to folders are not entered. A download enters no remote folder twice (the server tells each
// folder's identity; a link back up is skipped), and traces how many it skipped. It gives 1 when
// it walked the whole tree, 0 (with a warning line) when it stopped at one of the bounds above.
ZOLT_COMMON_API int SocketFolderCopyFromServer(CSocketFileClient* client, const char* remoteFolder,
                                               const char* localFolder, uint64_t timeoutMs,
                                               INetFolderCopyProgressListener* listener, uint64_t userData);
// Local names holding "\\" are skipped (the server would split them) and counted in a trace line.
ZOLT_COMMON_API void SocketFolderCopyToServer(CSocketFileClient* client, const char* localFolder,
                                              const char* remoteFolder, uint64_t timeoutMs,
                                              INetFolderCopyProgressListener* listener, uint64_t userData);
