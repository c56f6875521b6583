#pragma once
// The server end of the socket file transfer: a packet-mode TCP server that carries out its
// clients' file requests (open, read, write, size, close, delete, rename, MD5, folder list,
// make and empty folder) on the local file system and answers each with one reply. It relays
// nothing between its clients: packets addressed to anyone but the server are dropped.
//
// Exposure: the server listens on every interface and authenticates nobody. Whoever reaches
// the port reads, writes and deletes whatever this process may; the packet match code is no
// credential. Without SetServedRoot, any path of the machine is served.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/base/CPtrListCtrl.h"
#include "common/comm/CTCPSocketServer.h"
#include "common/platform/zolt_common_export.h"

// Streams one client may hold open at a time; a further open gets handle 0.
constexpr int kMaxSocketFileServerOpenFiles = 32;
// Files one client may have created exclusively (mode "x") and not yet renamed; a further
// exclusive open gets handle 0.
constexpr int kMaxSocketFileServerCreatedFiles = 32;

// Tells clients which folder the server offers under an index.
class ZOLT_COMMON_API IServerFolderPathInterface {
public:
    virtual ~IServerFolderPathInterface();
    // Writes a terminated text of at most 259 characters; the default writes "".
    virtual void OnGetFolderPath(int index, char out[260], uint64_t userData);
};

class ZOLT_COMMON_API CSocketFileServer : public CTCPSocketServer, public IServerSocketListener {
public:
    CSocketFileServer();
    ~CSocketFileServer() override;

    // Listens at the port in packet mode with the match-code check; 1 on success.
    int Create(uint16_t port, const char* name);
    // Confines every request path to the folder (which must exist): relative paths resolve
    // against it, and a path whose canonical form (links resolved) leaves it gets the neutral
    // reply. Null (the default) serves any path. Set it before Create.
    int SetServedRoot(const char* folder);

    int OnServerReceiveData(uint64_t userData, tagCLIENTSOCKETINFO* client, const void* data,
                            int length) override;
    void OnServerCloseClient(uint64_t userData, tagCLIENTSOCKETINFO* client) override;

    // Assigned by the owner, not owned.
    IServerFolderPathInterface* mpFolderPathInterface;
    uint64_t mFolderPathUserData;

private:
    struct tagOPENFILE;
    // A file created exclusively for a client: its temporary file until it renames it.
    struct tagCREATEDFILE;

    void AddClientOpenFileToList(int socket, FILE* file, uint64_t handle);
    void DelClientOpenFileFromList(int socket, FILE* file);
    void CloseAllClientOpenFile(int socket);
    FILE* FindClientFile_Locked(int socket, uint64_t handle);
    int CountClientFiles_Locked(int socket);
    void RememberCreatedFile_Locked(int socket, const std::string& path, FILE* file);
    // Forgets the client's created files that their name no longer holds (deleted, say); the
    // count of those still remembered.
    int CountCreatedFiles_Locked(int socket);
    // Forgets the created file that a rename moved to path: it is kept.
    void ForgetRenamedFile_Locked(const std::string& path);
    // Deletes the files created for the client (-1: every client) that still bear their name.
    void RemoveCreatedFiles(int socket);
    // The local path a request names; false when it names nothing this server serves.
    bool ResolvePath(const char* wirePath, std::string* local);
    // The same for an entry to delete or move away: never the served folder itself.
    bool ResolveMovablePath(const char* wirePath, std::string* local);

    void OnRequestFolderPath(uint64_t socket, const void* data, int length);
    void OnRequestOpen(uint64_t socket, const void* data, int length);
    void OnRequestClose(uint64_t socket, const void* data, int length);
    void OnRequestDelete(uint64_t socket, const void* data, int length);
    void OnRequestRename(uint64_t socket, const void* data, int length);
    void OnRequestGetSize(uint64_t socket, const void* data, int length);
    void OnRequestRead(uint64_t socket, const void* data, int length);
    void OnRequestWrite(uint64_t socket, const void* data, int length);
    void OnRequestGetMD5(uint64_t socket, const void* data, int length);
    void OnRequestGetFolderList(uint64_t socket, const void* data, int length);
    void OnRequestMakeDirectory(uint64_t socket, const void* data, int length);
    void OnRequestRemoveDirectory(uint64_t socket, const void* data, int length);
    // Replies with one 32-bit result (close, delete, rename, write, make and empty folder).
    void ReplyResult(uint64_t socket, const void* request, uint32_t type, int32_t result);

    CBaseLock mLock;
    CPtrListCtrl mOpenFileList;
    std::vector<tagCREATEDFILE> mCreatedFiles;
    uint64_t mNextHandle;
    std::string mServedRoot;  // canonical; empty: no confinement
};
