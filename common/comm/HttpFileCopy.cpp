/*
 * Pulls one resource through the HTTP client, block by block, into a NetFileCopyTempFile. Control
 * runs straight down: temporary file, OpenFile, the read loop, CloseFile, then Finish, whose
 * answer is the return value. The flag complete carries the outcome: it is set in one place, when
 * a known size has been reached, so a failed open, a time-out, an empty read or a short write
 * reaches Finish as false.
 */
#include "common/comm/HttpFileCopy.h"

#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/file_fully_internal.h"
#include "common/comm/net_file_copy_internal.h"
#include "common/comm/net_file_copy_temp_internal.h"

int HttpFileCopyFromServer(CHttpFileClient* client, const char* url, const char* token, long authType,
                           const char* user, const char* password, int useProxy, long proxyType,
                           const char* proxy, const char* proxyUser, const char* proxyPassword,
                           const char* localPath, uint64_t timeoutMs, INetFileCopyProgressListener* listener,
                           uint64_t userData) {
    if (client == nullptr || localPath == nullptr) return 0;
    const char* shown = url != nullptr ? url : "";
    NetFileCopyTempFile temp(localPath);
    const uint32_t start = MS_GetTime();
    uint64_t done = 0;
    bool complete = false;
    if (temp.File() != nullptr) {
        if (client->OpenFile(url, token, authType, user, password, useProxy, proxyType, proxy, proxyUser,
                             proxyPassword) == 0) {
            DbgOutputA(DBG_LEVEL_INFO, "NetFile(%s) open failed\r\n", shown);
        } else {
            const uint64_t size = client->GetFileSize();
            const bool sizeKnown = client->IsFileSizeKnown() != 0;
            DbgOutputA(DBG_LEVEL_INFO, "net file size is %llu\r\n", static_cast<unsigned long long>(size));
            std::vector<unsigned char> buffer(kNetFileCopyBlockSize);
            const uint32_t loopStart = MS_GetTime();
            for (;;) {
                // Tested before the clock and before the read, so a last block that overran the
                // time still counts, and size 0 completes without a read.
                if (sizeKnown && done >= size) {
                    complete = true;
                    break;
                }
                // The unsigned difference survives a wrap of the 32-bit clock: from 0xFFFFFFF0 to
                // 0x10 it gives 32 ms.
                if (timeoutMs != 0 && static_cast<uint32_t>(MS_GetTime() - loopStart) > timeoutMs) break;
                const uint32_t blockStart = MS_GetTime();
                const uint32_t n = client->ReadFile_Continue(buffer.data(), kNetFileCopyBlockSize, timeoutMs);
                if (n == 0) {
                    DbgOutputA(DBG_LEVEL_INFO, "Read Net File return == 0!!\r\n");
                    break;
                }
                if (WriteFileFully(temp.File(), buffer.data(), n) != n) break;
                done += n;
                const double speed = NetFileCopySpeed(n, MS_GetTime() - blockStart);
                if (listener != nullptr) {
                    uint64_t limit = 0;
                    listener->OnNetFileCopyProgress(userData, done, size, speed, &limit);
                    // Set anew after each block: a listener that leaves limit at 0 thereby lifts
                    // the limit it gave before.
                    client->LimitReadSpeed(limit);
                }
            }
        }
    }
    client->CloseFile();
    const int result = temp.Finish(complete);
    TraceNetFileCopySpeed("download", shown, start, done);
    return result;
}
