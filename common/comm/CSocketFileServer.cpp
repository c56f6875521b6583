/*
 * Carries out file operations on this machine for remote clients. A packet enters at
 * OnServerReceiveData, which checks the version, takes mLock and calls one handler; the handler
 * copies out the request, resolves its paths, does the work and sends a reply with the request's
 * sequence and cookie. Open streams are listed by client socket and handle, so a handle works only
 * for the client that opened it. Files created with mode "x" are remembered as well, until a
 * rename claims them or their client leaves and they are deleted. Handlers holding mLock call
 * functions that lock it again, so it has to be recursive.
 */
#include "common/comm/CSocketFileServer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/FileList.h"
#include "common/base/FolderTree.h"
#include "common/base/GetFileMD5.h"
#include "common/base/file_fully_internal.h"
#include "common/comm/net_file_protocol_internal.h"
#include "common/platform/file_system.h"
#include "common/platform/regular_file.h"

// StreamSize and SeekTo go through ftell and fseek, whose offsets are long; with 32 bits, files
// over 2 GB could not be addressed.
static_assert(sizeof(long) == 8, "file offsets are 64-bit longs");

// One stream opened by a client. The list holds heap pointers: whoever takes a record out deletes
// it, and the stream must be closed exactly once.
struct CSocketFileServer::tagOPENFILE {
    int socket;
    FILE* file;
    uint64_t handle;
};

// A file made by an exclusive open and not yet renamed. Device and inode identify the file itself,
// so that another file found later under the same path is not deleted in its place.
struct CSocketFileServer::tagCREATEDFILE {
    int socket;
    std::string path;
    uint64_t device;
    uint64_t inode;
};

IServerFolderPathInterface::~IServerFolderPathInterface() = default;

// The default answers every index with an empty path.
void IServerFolderPathInterface::OnGetFolderPath(int, char out[260], uint64_t) {
    if (out != nullptr) out[0] = '\0';
}

// Only the plain C modes, and "x" last after "w" (create, never open an existing file: uploads
// make their temporary files so): anything else (",ccs=") would reach the runtime unchecked.
static bool IsPlainOpenMode(const char* mode) {
    // An empty mode fails here too, since its first character is the terminator.
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    bool plus = false;
    bool binary = false;
    // Each of "+" and "b" may occur once, in either order: "wb+", "w+b" and "wbx" pass, while
    // "rbb", "rx" and "wxb" are refused.
    for (const char* p = mode + 1; *p != '\0'; ++p) {
        if (*p == '+' && !plus) {
            plus = true;
        } else if (*p == 'b' && !binary) {
            binary = true;
        } else if (*p == 'x' && mode[0] == 'w' && p[1] == '\0') {
            return true;
        } else {
            return false;
        }
    }
    return true;
}

// The stream's size with its position kept; 0 when either cannot be read.
static uint64_t StreamSize(FILE* file) {
    // Measured on the stream and not by path, so bytes still in its buffer count: seeking to the
    // end writes them out first.
    const long position = std::ftell(file);
    if (position < 0) return 0;
    uint64_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        size = end < 0 ? 0 : static_cast<uint64_t>(end);
    }
    std::fseek(file, position, SEEK_SET);
    return size;
}

// The offset comes off the wire as 64 unsigned bits; above LONG_MAX the cast would make it
// negative. Seeking before each transfer also meets C's rule for streams opened with "+", which
// need a positioning call between reading and writing.
static bool SeekTo(FILE* file, uint64_t offset) {
    return offset <= static_cast<uint64_t>(LONG_MAX) &&
           std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

CSocketFileServer::CSocketFileServer()
    : mpFolderPathInterface(nullptr), mFolderPathUserData(0), mNextHandle(0) {
    // A client matches replies by sequence alone: relayed packets from another client would
    // pass for this server's replies.
    SetRelay(0);
}

CSocketFileServer::~CSocketFileServer() {
    // No handler may run once the members below are gone.
    Close();
    // -1 selects every client. Streams are closed before the unfinished files behind them are
    // deleted, in the same order as when one client leaves.
    CloseAllClientOpenFile(-1);
    RemoveCreatedFiles(-1);
}

int CSocketFileServer::Create(uint16_t port, const char* name) {
    return CSocketServer::Create(port, 0, 1, this, 0, name);
}

// The root is kept in canonical form because ResolvePath compares it as text with canonical paths.
// Null removes the restriction. mLock keeps a request that is being handled from seeing the root
// change midway.
int CSocketFileServer::SetServedRoot(const char* folder) {
    CAutoBaseLock lock(&mLock);
    mServedRoot.clear();
    if (folder == nullptr) return 1;
    std::string root;
    // A root whose name holds "\\" would be split by the folder functions into another path.
    if (!PlatformCanonicalPath(folder, &root) || root.find('\\') != std::string::npos ||
        PlatformGetPathKind(root.c_str()) != PlatformPathKind::Folder) {
        DbgOutputA(DBG_LEVEL_INFO, "CSocketFileServer::SetServedRoot: no folder %s\r\n", folder);
        return 0;
    }
    mServedRoot = root;
    return 1;
}

// Turns a path from a client into the one to use here, or returns false. The handlers call it with
// mLock held, which protects mServedRoot. They must go on with *local and not with the wire text,
// so that the path checked is the path used.
bool CSocketFileServer::ResolvePath(const char* wirePath, std::string* local) {
    // An empty path used to mean the current folder, so "empty folder" of "" wiped it.
    if (wirePath[0] == '\0') return false;
    // Clients send either separator, and the folder functions split on both: checking the text
    // with "\\" as a name character let "..\\" walk out. The check sees what the use will see.
    std::string path = wirePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Without a served folder every non-empty path is accepted, and a relative one starts at the
    // process's current folder.
    if (mServedRoot.empty()) {
        *local = path;
        return true;
    }
    // With root "/srv/data", "a\\b" becomes "/srv/data/a/b" and passes, while "../x" becomes
    // "/srv/x" and is refused. The comparison includes the slash after the root, otherwise
    // "/srv/data2" would pass as well. A root of "/" is a case of its own, because "//" would
    // match no canonical path. A path that cannot be made canonical is refused.
    const std::string joined = path[0] == '/' ? path : mServedRoot + "/" + path;
    std::string canonical;
    // A "\\" can still come back inside a link's target; the folder functions would split it.
    const bool inside = PlatformCanonicalPath(joined.c_str(), &canonical) &&
                        canonical.find('\\') == std::string::npos &&
                        (mServedRoot == "/" || canonical == mServedRoot ||
                         canonical.compare(0, mServedRoot.size() + 1, mServedRoot + "/") == 0);
    if (!inside) {
        DbgOutputA(DBG_LEVEL_INFO, "CSocketFileServer: path %s outside the served folder\r\n", wirePath);
        return false;
    }
    *local = canonical;
    return true;
}

// For the paths that a delete or a rename takes away from their place. The test comes after
// ResolvePath because only the canonical form shows that "." or "sub/.." means the root.
bool CSocketFileServer::ResolveMovablePath(const char* wirePath, std::string* local) {
    if (!ResolvePath(wirePath, local)) return false;
    // Deleting or moving the served folder itself would change its parent, outside of it.
    if (!mServedRoot.empty() && *local == mServedRoot) {
        DbgOutputA(DBG_LEVEL_INFO, "CSocketFileServer: path %s is the served folder itself\r\n", wirePath);
        return false;
    }
    return true;
}

// From here on the list answers for the stream, until OnRequestClose or CloseAllClientOpenFile
// ends it.
void CSocketFileServer::AddClientOpenFileToList(int socket, FILE* file, uint64_t handle) {
    CAutoBaseLock lock(&mLock);
    mOpenFileList.AddData(new tagOPENFILE{socket, file, handle});
}

// Removes only the record; closing the stream is left to the caller.
void CSocketFileServer::DelClientOpenFileFromList(int socket, FILE* file) {
    CAutoBaseLock lock(&mLock);
    for (int i = 0; i < mOpenFileList.GetCount(); ++i) {
        const tagOPENFILE* record = static_cast<const tagOPENFILE*>(mOpenFileList.GetAt(i));
        if (record->socket == socket && record->file == file) {
            mOpenFileList.DeleteAt(i, 1);
            delete record;
            return;
        }
    }
}

void CSocketFileServer::CloseAllClientOpenFile(int socket) {
    CAutoBaseLock lock(&mLock);
    // Runs backwards, so that deleting entry i does not shift the entries still to be visited.
    for (int i = mOpenFileList.GetCount() - 1; i >= 0; --i) {
        const tagOPENFILE* record = static_cast<const tagOPENFILE*>(mOpenFileList.GetAt(i));
        if (socket != -1 && record->socket != socket) continue;
        std::fclose(record->file);
        mOpenFileList.DeleteAt(i, 1);
        delete record;
    }
}

// Socket and handle must both match, so another client's handle number finds nothing. 0 is the
// answer to a failed open and names no stream. The result may be used only while mLock is held,
// because the closing of a client can end the stream at any other time.
FILE* CSocketFileServer::FindClientFile_Locked(int socket, uint64_t handle) {
    if (handle == 0) return nullptr;
    for (int i = 0; i < mOpenFileList.GetCount(); ++i) {
        const tagOPENFILE* record = static_cast<const tagOPENFILE*>(mOpenFileList.GetAt(i));
        if (record->socket == socket && record->handle == handle) return record->file;
    }
    return nullptr;
}

// Counted afresh for each open, so there is no total to keep in step when streams are closed.
int CSocketFileServer::CountClientFiles_Locked(int socket) {
    int count = 0;
    for (int i = 0; i < mOpenFileList.GetCount(); ++i) {
        if (static_cast<const tagOPENFILE*>(mOpenFileList.GetAt(i))->socket == socket) ++count;
    }
    return count;
}

// Whether the path still names the file that was created there (not a link put in its place).
static bool StillNames(const std::string& path, uint64_t device, uint64_t inode) {
    // Both numbers are compared because an inode number is unique only within its device.
    uint64_t nowDevice = 0;
    uint64_t nowInode = 0;
    return !PlatformIsSymbolicLink(path.c_str()) && PlatformGetFileIdentity(path.c_str(), &nowDevice, &nowInode) &&
           nowDevice == device && nowInode == inode;
}

void CSocketFileServer::RememberCreatedFile_Locked(int socket, const std::string& path, FILE* file) {
    tagCREATEDFILE created{socket, path, 0, 0};
    // The identity is read from the open stream and not from the path, so it belongs to the file
    // just created even if the name has changed hands since. Without an identity the file is not
    // remembered and will not be cleaned up.
    if (!PlatformGetOpenFileIdentity(file, &created.device, &created.inode)) return;
    // Absolute: the process's current folder may change before the client leaves.
    std::string absolute;
    // If no canonical form can be had, the path stays as it was given.
    if (PlatformCanonicalPath(path.c_str(), &absolute)) created.path = absolute;
    mCreatedFiles.push_back(created);
}

// Also drops the client's records whose path no longer names the file created there, so they stop
// counting towards the limit: with three remembered and one deleted since, it erases that one and
// returns 2.
int CSocketFileServer::CountCreatedFiles_Locked(int socket) {
    int count = 0;
    for (auto it = mCreatedFiles.begin(); it != mCreatedFiles.end();) {
        if (it->socket != socket) {
            ++it;
        } else if (!StillNames(it->path, it->device, it->inode)) {
            // erase returns the following entry, so this branch must not advance the iterator
            // again.
            it = mCreatedFiles.erase(it);
        } else {
            ++count;
            ++it;
        }
    }
    return count;
}

// Called once the rename has succeeded, with the new name. The remembered path is out of date by
// then, so the record is found by device and inode. Left in the list, it would go on taking up a
// place until a later count pruned it.
void CSocketFileServer::ForgetRenamedFile_Locked(const std::string& path) {
    uint64_t device = 0;
    uint64_t inode = 0;
    if (!PlatformGetFileIdentity(path.c_str(), &device, &inode)) return;
    mCreatedFiles.erase(std::remove_if(mCreatedFiles.begin(), mCreatedFiles.end(),
                                       [&](const tagCREATEDFILE& created) {
                                           return created.device == device && created.inode == inode;
                                       }),
                        mCreatedFiles.end());
}

// Takes the lock itself, since it is reached from the closing of a client and from the destructor,
// not from a handler. -1 selects every client.
void CSocketFileServer::RemoveCreatedFiles(int socket) {
    CAutoBaseLock lock(&mLock);
    for (auto it = mCreatedFiles.begin(); it != mCreatedFiles.end();) {
        if (socket != -1 && it->socket != socket) {
            ++it;
            continue;
        }
        // An upload cut off before its rename: nobody else knows the name, and the client that
        // would have removed it can no longer ask.
        if (StillNames(it->path, it->device, it->inode) && PlatformDeleteFile(it->path.c_str())) {
            DbgOutputA(DBG_LEVEL_INFO, "CSocketFileServer: removed %s, left unfinished by its client\r\n",
                       it->path.c_str());
        }
        // Dropped whether or not the file was deleted, so each file gets one attempt.
        it = mCreatedFiles.erase(it);
    }
}

int CSocketFileServer::OnServerReceiveData(uint64_t, tagCLIENTSOCKETINFO* client, const void* data,
                                           int length) {
    tagNETFILEHEADER header;
    // The header has to be complete and of the right version before the type can be trusted to
    // pick a handler; SetReplyHeader later copies the same bytes without checking the length
    // again.
    if (!ReadNetFileRecord(data, length, &header) || header.version.Get() != kNetFileVersion) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: Net File Version NOT MATCH\r\n",
                   "CSocketFileServer::OnServerReceiveData");
        return 0;
    }
    const uint64_t socket = client->socket;
    // Held for the whole request: the close thread may end this client's streams meanwhile.
    CAutoBaseLock lock(&mLock);
    // One lock covers all clients, so requests are handled one at a time and a long one, such as
    // the digest of a large file, holds up the rest. A handler that finds its record too short
    // returns without a reply.
    switch (header.type.Get()) {
        case NETFILE_REQ_FOLDERPATH:
            OnRequestFolderPath(socket, data, length);
            break;
        case NETFILE_REQ_OPEN:
            OnRequestOpen(socket, data, length);
            break;
        case NETFILE_REQ_CLOSE:
            OnRequestClose(socket, data, length);
            break;
        case NETFILE_REQ_DELETE:
            OnRequestDelete(socket, data, length);
            break;
        case NETFILE_REQ_RENAME:
            OnRequestRename(socket, data, length);
            break;
        case NETFILE_REQ_GETSIZE:
            OnRequestGetSize(socket, data, length);
            break;
        case NETFILE_REQ_READ:
            OnRequestRead(socket, data, length);
            break;
        case NETFILE_REQ_WRITE:
            OnRequestWrite(socket, data, length);
            break;
        case NETFILE_REQ_GETMD5:
            OnRequestGetMD5(socket, data, length);
            break;
        case NETFILE_REQ_GETFOLDERLIST:
            OnRequestGetFolderList(socket, data, length);
            break;
        case NETFILE_REQ_MKDIR:
            OnRequestMakeDirectory(socket, data, length);
            break;
        case NETFILE_REQ_RMDIR:
            OnRequestRemoveDirectory(socket, data, length);
            break;
        // An unknown type gets no reply, but the result is still 1; the sender's wait ends by its
        // own time-out.
        default:
            break;
    }
    return 1;
}

// Both calls wait for mLock, so a request being handled finishes with its stream still open.
// Streams go first, then the files their client left unfinished.
void CSocketFileServer::OnServerCloseClient(uint64_t, tagCLIENTSOCKETINFO* client) {
    CloseAllClientOpenFile(static_cast<int>(client->socket));
    RemoveCreatedFiles(static_cast<int>(client->socket));
}

// The reply's header: the request's sequence and cookie, the reply type.
static void SetReplyHeader(tagNETFILEHEADER* reply, const void* request, uint32_t type) {
    tagNETFILEHEADER header;
    // Copied out because the packet is plain bytes with no promised alignment. The client finds
    // its waiting request by the sequence that is sent back here.
    std::memcpy(&header, request, sizeof(header));
    SetNetFileHeader(reply, header.sequence.Get(), type, header.cookie.Get());
}

// The common reply of close, delete, rename, write, make folder and remove folder. A write puts
// its byte count in result; the others send 1.
void CSocketFileServer::ReplyResult(uint64_t socket, const void* request, uint32_t type, int32_t result) {
    tagSOCKETFILERESRESULT reply;
    SetReplyHeader(&reply.header, request, type);
    reply.result.Set(result);
    SendData(socket, &reply, sizeof(reply));
}

void CSocketFileServer::OnRequestFolderPath(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQFOLDERPATH request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    tagSOCKETFILERESFOLDERPATH reply;
    // The whole path field is sent, so the bytes after the terminator must not be leftover stack
    // content. With no interface set, the client receives an empty path.
    std::memset(&reply, 0, sizeof(reply));
    SetReplyHeader(&reply.header, data, NETFILE_RES_FOLDERPATH);
    if (mpFolderPathInterface != nullptr) {
        mpFolderPathInterface->OnGetFolderPath(request.index.Get(), reply.path, mFolderPathUserData);
        // The interface may have filled all 260 bytes without a terminator.
        TerminateNetFileText(reply.path);
    }
    SendData(socket, &reply, sizeof(reply));
}

// Every refusal still sends a reply, with handle 0, so the client does not wait in vain. The mode
// and both limits are tested before the file is touched, because opening with "w" already empties
// an existing file.
void CSocketFileServer::OnRequestOpen(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQOPEN request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    TerminateNetFileText(request.path);
    TerminateNetFileText(request.mode);
    uint64_t handle = 0;
    std::string path;
    if (ResolvePath(request.path, &path)) {
        FILE* file = nullptr;
        const bool exclusive = std::strchr(request.mode, 'x') != nullptr;
        if (!IsPlainOpenMode(request.mode)) {
            // Set by hand, here and for the limits below, so that the log line gives the reason as
            // it does for a failed open.
            errno = EINVAL;
        } else if (CountClientFiles_Locked(static_cast<int>(socket)) >= kMaxSocketFileServerOpenFiles) {
            // One client must not take every descriptor of the process: the server could no
            // longer accept anyone.
            errno = EMFILE;
        } else if (exclusive && CountCreatedFiles_Locked(static_cast<int>(socket)) >= kMaxSocketFileServerCreatedFiles) {
            // Each is remembered until it is renamed: one client must not grow that list for ever.
            errno = EMFILE;
        } else {
            // A FIFO would hold the dispatch thread, and with it every client, until a writer came.
            file = PlatformOpenRegularFile(path.c_str(), request.mode);
        }
        if (file == nullptr) {
            DbgOutputA(DBG_LEVEL_INFO, "openfile %s failed:%s\r\n", request.path, std::strerror(errno));
        } else {
            // Incremented first, so the first handle is 1 and 0 keeps its meaning of no file.
            handle = ++mNextHandle;
            AddClientOpenFileToList(static_cast<int>(socket), file, handle);
            // Only an exclusive open is remembered. It succeeds only for a file that did not
            // exist, so the later cleanup cannot take a file that was there before.
            if (exclusive) RememberCreatedFile_Locked(static_cast<int>(socket), path, file);
        }
    }
    tagSOCKETFILERESOPEN reply;
    SetReplyHeader(&reply.header, data, NETFILE_RES_OPEN);
    reply.value.Set(handle);
    SendData(socket, &reply, sizeof(reply));
}

void CSocketFileServer::OnRequestClose(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQCLOSE request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    FILE* file = FindClientFile_Locked(static_cast<int>(socket), request.handle.Get());
    if (file != nullptr) {
        // The record goes before the stream is closed, so the list never holds a closed stream.
        DelClientOpenFileFromList(static_cast<int>(socket), file);
        std::fclose(file);
    }
    // Sent for an unknown handle too: 1 means the request was handled.
    ReplyResult(socket, data, NETFILE_RES_CLOSE, 1);
}

void CSocketFileServer::OnRequestDelete(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQDELETE request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    TerminateNetFileText(request.path);
    std::string path;
    // remove takes a file or an empty folder. A refused path is skipped, and the reply is the
    // same.
    if (ResolveMovablePath(request.path, &path)) std::remove(path.c_str());
    ReplyResult(socket, data, NETFILE_RES_DELETE, 1);
}

void CSocketFileServer::OnRequestRename(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQRENAME request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    TerminateNetFileText(request.path);
    TerminateNetFileText(request.newPath);
    std::string from;
    std::string to;
    // Nothing moves unless both paths resolve. Only the source has the stricter check, because it
    // is the one that leaves its folder.
    if (ResolveMovablePath(request.path, &from) && ResolvePath(request.newPath, &to) &&
        PlatformRenameNoReplace(from.c_str(), to.c_str())) {
        // A file created for an upload that took its name is the client's result, kept.
        ForgetRenamedFile_Locked(to);
    }
    ReplyResult(socket, data, NETFILE_RES_RENAME, 1);
}

void CSocketFileServer::OnRequestGetSize(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQGETSIZE request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    FILE* file = FindClientFile_Locked(static_cast<int>(socket), request.handle.Get());
    tagSOCKETFILERESGETSIZE reply;
    SetReplyHeader(&reply.header, data, NETFILE_RES_GETSIZE);
    // 0 also stands for an unknown handle.
    reply.value.Set(file != nullptr ? StreamSize(file) : 0);
    SendData(socket, &reply, sizeof(reply));
}

// An unknown handle, an offset at or past the end and a failed seek all give a reply with count 0,
// so the client cannot tell them apart.
void CSocketFileServer::OnRequestRead(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQREAD request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    FILE* file = FindClientFile_Locked(static_cast<int>(socket), request.handle.Get());
    const uint64_t offset = request.offset.Get();
    // Never allocate what the wire asks for: at most the cap and what the file still holds.
    uint64_t wanted = 0;
    if (file != nullptr) {
        const uint64_t size = StreamSize(file);
        wanted = std::min<uint64_t>(request.length.Get(), kMaxNetFileReadLength);
        // For a 1000-byte file, offset 900 with length 400 gives 100, and offset 1000 gives 0. The
        // comparison comes first because size - offset would wrap for an offset past the end.
        wanted = offset < size ? std::min(wanted, size - offset) : 0;
    }
    std::vector<unsigned char> reply(sizeof(tagSOCKETFILERESREAD) + wanted);
    uint64_t count = 0;
    if (wanted > 0 && SeekTo(file, offset)) {
        count = ReadFileFully(file, reply.data() + sizeof(tagSOCKETFILERESREAD), wanted);
    }
    tagSOCKETFILERESREAD head;
    SetReplyHeader(&head.header, data, NETFILE_RES_READ);
    head.count.Set(static_cast<uint32_t>(count));
    std::memcpy(reply.data(), &head, sizeof(head));
    // The vector was sized for wanted, but only the bytes really read are sent, so a short read
    // leaves no filler in the packet.
    SendData(socket, reply.data(), static_cast<int>(sizeof(head) + count));
}

void CSocketFileServer::OnRequestWrite(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQWRITE request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    const uint64_t n = request.length.Get();
    // The announced length must fit in the packet received, or the write would run past its end.
    // The sum is made in 64 bits and cannot wrap. A packet that fails gets no reply.
    if (sizeof(request) + n > static_cast<uint64_t>(length)) return;
    FILE* file = FindClientFile_Locked(static_cast<int>(socket), request.handle.Get());
    uint64_t written = 0;
    // Each write brings its own offset, so the stream's position between requests does not matter.
    // A stream opened with "a" is the exception: C appends its writes at the end whatever the
    // seek.
    if (file != nullptr && SeekTo(file, request.offset.Get())) {
        written = WriteFileFully(file, static_cast<const unsigned char*>(data) + sizeof(request), n);
        // Flushed before the reply, so a digest request that follows, which goes by path and not
        // by this stream, sees the bytes.
        std::fflush(file);
    }
    // Fits in 32 signed bits, because n was held below the packet's int length.
    ReplyResult(socket, data, NETFILE_RES_WRITE, static_cast<int32_t>(written));
}

void CSocketFileServer::OnRequestGetMD5(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQGETMD5 request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    TerminateNetFileText(request.path);
    tagSOCKETFILERESGETMD5 reply;
    SetReplyHeader(&reply.header, data, NETFILE_RES_GETMD5);
    // A refused path is still answered, and then with zeros and not with stack content.
    std::memset(reply.md5, 0, sizeof(reply.md5));
    std::string path;
    if (ResolvePath(request.path, &path)) GetFileMD5(path.c_str(), reply.md5);
    SendData(socket, &reply, sizeof(reply));
}

// The names joined by "/", in listing order.
static std::string JoinNames(CPtrListCtrl* names) {
    // A file name cannot contain "/", so the receiver can split the text again without doubt: "a"
    // and "b" give "a/b", and an empty list gives an empty text.
    std::string text;
    for (int i = 0; i < names->GetCount(); ++i) {
        if (i > 0) text += '/';
        text += static_cast<const char*>(names->GetAt(i));
    }
    return text;
}

// Whether a folder list request asks for the folders' identities (a tag after its path field).
static bool WantsFolderIds(const void* data, int length) {
    const size_t at = sizeof(tagSOCKETFILEREQGETFOLDERLIST);
    // A plain request ends with its path field, so the tag is read only when the packet is long
    // enough to hold it.
    if (static_cast<size_t>(length) < at + sizeof(uint32_t)) return false;
    return GetLE32(static_cast<const unsigned char*>(data) + at) == kNetFileFolderIdTag;
}

static void AppendFolderId(std::vector<unsigned char>* out, const std::string& path) {
    uint64_t device = 0;
    uint64_t inode = 0;
    // A folder that cannot be identified gets a pair of zeros and is not left out: the receiver
    // matches identities to names by position.
    if (!PlatformGetFileIdentity(path.c_str(), &device, &inode)) device = inode = 0;
    tagNETFILEFOLDERID id;
    id.device.Set(device);
    id.inode.Set(inode);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&id);
    out->insert(out->end(), bytes, bytes + sizeof(id));
}

// The reply is the fixed record with both lengths, the folder names, the file names and, only if
// asked for, the identity block. A refused path gives empty lists.
void CSocketFileServer::OnRequestGetFolderList(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQGETFOLDERLIST request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    TerminateNetFileText(request.path);
    const bool wantIds = WantsFolderIds(data, length);
    std::string folderText;
    std::string fileText;
    std::vector<unsigned char> ids;
    uint32_t idCount = 0;
    std::string path;
    if (ResolvePath(request.path, &path)) {
        CPtrListCtrl folders;
        CPtrListCtrl files;
        GetLocalFolderFileListA(path.c_str(), &folders, &files, nullptr, 0, 0);
        folderText = JoinNames(&folders);
        fileText = JoinNames(&files);
        if (wantIds && PlatformGetPathKind(path.c_str()) == PlatformPathKind::Folder) {
            // The listed folder itself comes first, then one identity for each name in the order
            // of folderText. Three subfolders make a count of 4.
            AppendFolderId(&ids, path);
            for (int i = 0; i < folders.GetCount(); ++i) {
                AppendFolderId(&ids, path + "/" + static_cast<const char*>(folders.GetAt(i)));
            }
            idCount = static_cast<uint32_t>(folders.GetCount()) + 1;
        }
        // Freed only now, since the names are still needed for the identities above.
        FreeFileListA(&folders);
        FreeFileListA(&files);
    }
    tagSOCKETFILERESGETFOLDERLIST head;
    SetReplyHeader(&head.header, data, NETFILE_RES_GETFOLDERLIST);
    head.folderLength.Set(static_cast<int32_t>(folderText.size()));
    head.fileLength.Set(static_cast<int32_t>(fileText.size()));
    std::vector<unsigned char> reply(sizeof(head) + folderText.size() + fileText.size());
    std::memcpy(reply.data(), &head, sizeof(head));
    std::memcpy(reply.data() + sizeof(head), folderText.data(), folderText.size());
    std::memcpy(reply.data() + sizeof(head) + folderText.size(), fileText.data(), fileText.size());
    // Added even when the path was refused or is no folder. The count is then 0, which tells the
    // client that the server knows the tag but had nothing to identify.
    if (wantIds) {
        tagNETFILEFOLDERIDBLOCK block;
        block.tag.Set(kNetFileFolderIdTag);
        block.count.Set(idCount);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&block);
        reply.insert(reply.end(), bytes, bytes + sizeof(block));
        reply.insert(reply.end(), ids.begin(), ids.end());
    }
    SendData(socket, reply.data(), static_cast<int>(reply.size()));
}

void CSocketFileServer::OnRequestMakeDirectory(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQMKDIR request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    TerminateNetFileText(request.path);
    std::string path;
    if (ResolvePath(request.path, &path)) PlatformCreateFolder(path.c_str());
    // Sent whether or not the folder was made; a client that needs to know has to list the parent.
    ReplyResult(socket, data, NETFILE_RES_MKDIR, 1);
}

void CSocketFileServer::OnRequestRemoveDirectory(uint64_t socket, const void* data, int length) {
    tagSOCKETFILEREQRMDIR request;
    if (!ReadNetFileRecord(data, length, &request)) return;
    TerminateNetFileText(request.path);
    std::string path;
    if (ResolvePath(request.path, &path)) RemoveFileA(path.c_str(), nullptr, 1, 1);
    // As with the other path requests, 1 is sent for a refused path too.
    ReplyResult(socket, data, NETFILE_RES_RMDIR, 1);
}
