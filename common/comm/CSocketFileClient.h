#pragma once
// The client end of the socket file transfer: a packet-mode TCP connection whose blocking
// remote operations each send one request and wait for its reply or a time-out. One remote
// file is open at a time; one thread at a time runs the operations of one client.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CPtrListCtrl.h"
#include "common/comm/CTCPSocketClient.h"
#include "common/platform/zolt_common_export.h"

struct NetFileFolderIds;
struct tagNETFILEPENDING;

class ZOLT_COMMON_API CSocketFileClient : public CTCPSocketClient, public IClientSocketListener {
public:
    CSocketFileClient();
    ~CSocketFileClient() override;

    // Connects in packet mode with the match-code check; receive thread "TCPRecv_" + name.
    int Create(const char* host, uint16_t port, const char* name);

    // out keeps its content unless a reply came (5 s).
    void GetFolderPath(int index, char out[260]);
    // Closes the open file first; 1 when the server opened the path.
    int OpenFile(const char* path, const char* mode);
    int CloseFile();
    uint64_t GetFileSize();
    // timeoutMs 0 or all ones waits without limit. The bytes placed in buffer (at most length).
    uint32_t ReadFile(uint64_t offset, void* buffer, uint32_t length, uint64_t timeoutMs);
    uint32_t WriteFile(uint64_t offset, const void* data, uint32_t length, uint64_t timeoutMs);
    // 1 once the server's digest reply was stored in out (60 s).
    int GetFileMD5(const char* path, unsigned char out[16]);
    // The server replies 1 whether or not the file operation worked (an upload's final rename
    // onto an existing name cannot be told from success).
    int DeleteFileW(const char* path);
    int RenameFile(const char* oldPath, const char* newPath);
    // An empty list leaves its string untouched.
    void GetFolderList(const char* path, CBaseStringA* folders, CBaseStringA* files);
    int MakeDirectory(const char* path);
    int RemoveDirectoryW(const char* path);
    // Bytes per second for the following reads or writes; 0 = none.
    void LimitReadSpeed(uint64_t bytesPerSecond);
    void LimitWriteSpeed(uint64_t bytesPerSecond);

    int OnClientReceiveData(uint64_t userData, uint64_t socket, const void* data, int length) override;
    void OnClientDisconnectFromServer(uint64_t userData, uint64_t socket) override;

protected:
    // Every request still waiting returns at once with its neutral result.
    void OnClosing() override;

private:
    friend class SocketFolderCopyWalk;

    void WakePending();

    // GetFolderList; with ids, the server is asked for the folders' identities too.
    void ListFolder(const char* path, CBaseStringA* folders, CBaseStringA* files, NetFileFolderIds* ids);
    // Sends the request (whose header the call fills) and waits; 1 when the wait ended by a
    // signal (a reply or the disconnect), 0 after a failed send or a time-out.
    int Transact(void* request, int size, uint32_t type, tagNETFILEPENDING* pending, uint64_t waitUS,
                 const char* operation);
    // The request cycle of the operations that carry one path and get one result.
    int PathRequest(uint32_t type, const char* path, const char* operation);

    std::atomic<uint64_t> mOpenFileHandle;
    CBaseLock mLock;
    CPtrListCtrl mPendingList;
    std::atomic<uint32_t> mNextSequence;
    std::atomic<uint64_t> mReadSpeedLimit;
    std::atomic<uint64_t> mWriteSpeedLimit;
};
