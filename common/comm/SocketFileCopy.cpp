/*
 * Copies one file in either direction between this machine and a socket file server, block by
 * block at explicit offsets. A download writes into a local NetFileCopyTempFile and leaves the
 * final name to Finish. An upload manages its remote temporary file itself: OpenRemoteTemp creates
 * it, and after the writes it is closed, renamed and checked by RemoveUnrenamedTemp, or deleted if
 * the copy failed. In both directions done is the next offset as well as the progress count, and
 * it moves only after a block was written in full.
 */
#include "common/comm/SocketFileCopy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/file_fully_internal.h"
#include "common/comm/net_file_copy_internal.h"
#include "common/comm/net_file_copy_temp_internal.h"

static bool TimeIsUp(uint64_t timeoutMs, uint32_t loopStart) {
    // The unsigned difference stays right when the 32-bit clock wraps between the two readings.
    return timeoutMs != 0 && static_cast<uint32_t>(MS_GetTime() - loopStart) > timeoutMs;
}

// A remote size of 0 may mean "could not be obtained": a first byte at 0 proves it is not empty.
static bool RemoteIsReallyEmpty(CSocketFileClient* client, uint64_t timeoutMs) {
    unsigned char probe = 0;
    return client->ReadFile(0, &probe, 1, timeoutMs) == 0;
}

int SocketFileCopyFromServer(CSocketFileClient* client, const char* remotePath, const char* localPath,
                             uint64_t timeoutMs, INetFileCopyProgressListener* listener, uint64_t userData) {
    if (client == nullptr || remotePath == nullptr || localPath == nullptr) return 0;
    NetFileCopyTempFile temp(localPath);
    const uint32_t start = MS_GetTime();
    uint64_t done = 0;
    bool complete = false;
    if (temp.File() == nullptr) {
        // the open failure is traced; nothing to copy into
    } else if (client->OpenFile(remotePath, "rb") == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "NetFile(%s) open failed\r\n", remotePath);
    } else {
        const uint64_t size = client->GetFileSize();
        DbgOutputA(DBG_LEVEL_INFO, "net file size is %llu\r\n", static_cast<unsigned long long>(size));
        std::vector<unsigned char> buffer(kNetFileCopyBlockSize);
        const uint32_t loopStart = MS_GetTime();
        // Only a reported size of 0 costs the extra probe read; if that finds a byte, the copy
        // fails instead of leaving an empty file.
        bool failed = size == 0 && !RemoteIsReallyEmpty(client, timeoutMs);
        while (!failed && done < size) {
            if (TimeIsUp(timeoutMs, loopStart)) break;
            const uint32_t blockStart = MS_GetTime();
            // The last block asks just for the rest: with 10 bytes left and a larger block size,
            // want is 10.
            const uint32_t want =
                static_cast<uint32_t>(std::min<uint64_t>(size - done, kNetFileCopyBlockSize));
            // Fewer bytes than wanted are accepted: the next round goes on from the new offset.
            const uint32_t n = client->ReadFile(done, buffer.data(), want, timeoutMs);
            if (n == 0) {
                DbgOutputA(DBG_LEVEL_INFO, "Read Net File return == 0!!\r\n");
                break;
            }
            // A short local write ends the copy before done moves, so done stays below size and
            // complete comes out false.
            if (WriteFileFully(temp.File(), buffer.data(), n) != n) break;
            done += n;
            const double speed = NetFileCopySpeed(n, MS_GetTime() - blockStart);
            if (listener != nullptr) {
                uint64_t limit = 0;
                listener->OnNetFileCopyProgress(userData, done, size, speed, &limit);
                client->LimitReadSpeed(limit);
            }
        }
        // For a file accepted as empty the loop did not run, and 0 == 0 makes the copy complete.
        complete = !failed && done == size;
    }
    // Reached on each path after the null check, also when OpenFile failed or was not tried.
    client->CloseFile();
    const int result = temp.Finish(complete);
    TraceNetFileCopySpeed("download", remotePath, start, done);
    return result;
}

// Fills the buffer from the file until it is full, the file ends or fails.
static uint32_t FillBlock(FILE* file, unsigned char* buffer, uint32_t size) {
    uint32_t filled = 0;
    // A short fread is followed by another try, so a block that is not full means the file ended
    // or failed, and 0 means nothing more could be read.
    while (filled < size) {
        const size_t n = std::fread(buffer + filled, 1, size - filled, file);
        if (n == 0) break;
        filled += static_cast<uint32_t>(n);
    }
    return filled;
}

// Creates a fresh remote temporary file beside remotePath: exclusively ("x"), drawing another
// name when one exists. A server that refuses "x" (older builds) while the name is free gets
// "wb". True when tempPath names a file this copy created.
static bool OpenRemoteTemp(CSocketFileClient* client, const char* remotePath, char tempPath[260]) {
    for (int draw = 0; draw < kNetFileCopyTempDraws; ++draw) {
        MakeNetFileCopyTempPath(remotePath, tempPath);
        if (client->OpenFile(tempPath, "wbx") != 0) return true;
        // Opening for reading tells the two kinds of refusal apart: failure is taken to mean a
        // free name, success a taken one, which is closed again before the next draw.
        if (client->OpenFile(tempPath, "rb") == 0) return client->OpenFile(tempPath, "wb") != 0;
        client->CloseFile();
    }
    return false;
}

// The server answers a rename with 1 even when it kept an existing file: a temporary file that
// is still there did not take the name, and is removed.
static void RemoveUnrenamedTemp(CSocketFileClient* client, const char* tempPath, const char* remotePath) {
    // A temporary name that no longer opens is taken as proof that the rename moved the file, so
    // nothing is left to remove.
    if (client->OpenFile(tempPath, "rb") == 0) return;
    client->CloseFile();
    client->DeleteFileW(tempPath);
    DbgOutputA(DBG_LEVEL_INFO, "upload file %s: the remote name exists, the remote file was kept\r\n",
               remotePath);
}

int SocketFileCopyToServer(CSocketFileClient* client, const char* localPath, const char* remotePath,
                           uint64_t timeoutMs, INetFileCopyProgressListener* listener, uint64_t userData) {
    if (client == nullptr || localPath == nullptr || remotePath == nullptr) return 0;
    char tempPath[260] = "";
    const uint32_t start = MS_GetTime();
    uint64_t done = 0;
    int result = 0;
    FILE* file = std::fopen(localPath, "rb");
    if (file == nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, "local file(%s) open failed, err is:%s\r\n", localPath,
                   std::strerror(errno));
        client->CloseFile();
        TraceNetFileCopySpeed("upload", remotePath, start, done);
        return 0;
    }
    // Stays -1 when seeking fails, and ftell also gives -1 on failure; the upload is then skipped
    // and 0 returned.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // Measuring left the position at the end, and FillBlock reads from wherever the position is.
    std::fseek(file, 0, SEEK_SET);
    // Kept apart from result, because the clean-up must know that a remote file was created even
    // when the copy failed.
    bool created = false;
    if (size >= 0) {
        DbgOutputA(DBG_LEVEL_INFO, "local file size is %llu\r\n", static_cast<unsigned long long>(size));
        created = OpenRemoteTemp(client, remotePath, tempPath);
        if (!created) {
            DbgOutputA(DBG_LEVEL_INFO, "NetFile(%s) open failed\r\n", tempPath);
        } else {
            std::vector<unsigned char> buffer(kNetFileCopyBlockSize);
            const uint32_t loopStart = MS_GetTime();
            const uint64_t total = static_cast<uint64_t>(size);
            // An empty local file skips the loop and still succeeds, with the remote file just
            // created as its empty copy.
            while (done < total) {
                if (TimeIsUp(timeoutMs, loopStart)) break;
                const uint32_t blockStart = MS_GetTime();
                const uint32_t n = FillBlock(file, buffer.data(), kNetFileCopyBlockSize);
                // Happens when the file became shorter after it was measured, or on a read error.
                if (n == 0) {
                    DbgOutputA(DBG_LEVEL_INFO, "Read local File return 0!!\r\n");
                    break;
                }
                // Unlike a short read in a download, a short remote write is not continued: it
                // ends the upload.
                if (client->WriteFile(done, buffer.data(), n, timeoutMs) < n) {
                    DbgOutputA(DBG_LEVEL_INFO, "Write Net File failed!!\r\n");
                    break;
                }
                done += n;
                const double speed = NetFileCopySpeed(n, MS_GetTime() - blockStart);
                if (listener != nullptr) {
                    uint64_t limit = 0;
                    listener->OnNetFileCopyProgress(userData, done, total, speed, &limit);
                    client->LimitWriteSpeed(limit);
                }
            }
            // FillBlock asks for a full block, not for the rest up to total, so a file that grew
            // meanwhile can carry done past total; the test for equality then fails and the
            // temporary file is deleted.
            result = done == total ? 1 : 0;
        }
    }
    std::fclose(file);
    // Closes the remote temporary file before it is renamed or deleted below.
    client->CloseFile();
    if (result == 1) {
        // The answer is not used, since it does not tell whether the name was taken; the check on
        // the next line finds that out.
        client->RenameFile(tempPath, remotePath);
        RemoveUnrenamedTemp(client, tempPath, remotePath);
    } else if (created) {
        // Only a file this copy created: a name it could not create may be another copy's.
        client->DeleteFileW(tempPath);
    }
    TraceNetFileCopySpeed("upload", remotePath, start, done);
    return result;
}
