/*
 * Turns remote file operations into blocking calls over one packet connection. The calling thread
 * builds a request and, on its stack, a tagNETFILEPENDING whose pointers name its own output
 * variables; Transact lists that record, sends the request and sleeps on an event. The receive
 * thread enters at OnClientReceiveData, finds the record by sequence number, has StoreNetFileReply
 * copy the reply through those pointers and sets the event. mLock guards the list and what a
 * listed record points to, so a record must leave the list before its stack frame ends. A
 * disconnect or Close sets the listed events without storing anything, and the callers return the
 * values they started with.
 */
#include "common/comm/CSocketFileClient.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/base/CBaseEvent.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/comm/net_file_copy_internal.h"
#include "common/comm/net_file_pending_internal.h"
#include "common/comm/net_file_protocol_internal.h"

// Waits are in microseconds: 5 s for an ordinary request, and 60 s for a digest, because the
// server has to read the whole file before it can answer.
static constexpr uint64_t kNetFileWaitUS = 5000000;
static constexpr uint64_t kNetFileMD5WaitUS = 60000000;
// Tested by Transact, which then calls Wait and never hands this 0 to WaitUS as a time.
static constexpr uint64_t kWaitForever = 0;

// timeoutMs 0 or all ones: no limit.
static uint64_t TimeoutToWaitUS(uint64_t timeoutMs) {
    // The limit is divided instead of the input multiplied, so the test itself cannot overflow.
    // 1500 ms gives 1500000 us; a value too large to express in microseconds counts as no limit.
    if (timeoutMs == 0 || timeoutMs == ~0ULL || timeoutMs > ~0ULL / 1000) return kWaitForever;
    return timeoutMs * 1000;
}

CSocketFileClient::CSocketFileClient()
    : mOpenFileHandle(0), mNextSequence(0), mReadSpeedLimit(0), mWriteSpeedLimit(0) {}

// Close cannot be left to the base class: by then mLock and mPendingList are destroyed, and a
// virtual call to OnClosing no longer reaches this class.
CSocketFileClient::~CSocketFileClient() {
    // The receive thread calls back into this object: stop it while the members live.
    Close();
}

int CSocketFileClient::Create(const char* host, uint16_t port, const char* name) {
    return CSocketClient::Create(host, port, 0, 1, this, 0, name);
}

// The record must be listed before the send and unlisted before the return. The return value tells
// only that the event was set; whether a reply was really stored is in pending->stored.
int CSocketFileClient::Transact(void* request, int size, uint32_t type, tagNETFILEPENDING* pending,
                                uint64_t waitUS, const char* operation) {
    const uint32_t sequence = mNextSequence++;
    // The cookie is the request's own number: nothing taken from the wire is ever dereferenced.
    SetNetFileHeader(static_cast<tagNETFILEHEADER*>(request), sequence, type, sequence);
    CBaseEvent event;
    pending->sequence = sequence;
    // A reply's type is its request's type plus one; StoreNetFileReply turns down a reply of
    // another type even when the sequence matches.
    pending->replyType = type + 1;
    pending->event = &event;
    {
        // The reply can arrive before SendData returns. Were the record listed after the send,
        // such a reply would find nobody and the wait would run to its end.
        CAutoBaseLock lock(&mLock);
        mPendingList.AddData(pending);
    }
    int signalled = 0;
    // The socket is looked at after listing. Close takes the socket away first and wakes the list
    // second, so a request is either on the list to be woken or finds no socket here.
    if (GetSocketFd() == kInvalidSocket || SendData(kSocketDestServer, request, size) == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: SendData Failed\r\n", operation);
    } else {
        // The signal may come before this wait starts, so the event has to hold it until then.
        signalled = waitUS == kWaitForever ? event.Wait() : event.WaitUS(waitUS);
        if (signalled == 0) DbgOutputA(DBG_LEVEL_INFO, "%s: wait response timeout\r\n", operation);
    }
    // The receive thread stores and signals while it holds mLock. Once this block has removed the
    // record, nothing else touches pending, the event or the caller's variables, and a reply that
    // comes after a time-out finds no match.
    CAutoBaseLock lock(&mLock);
    const int index = mPendingList.FindFirst(pending);
    if (index >= 0) mPendingList.DeleteAt(index, 1);
    pending->event = nullptr;
    return signalled;
}

void CSocketFileClient::GetFolderPath(int index, char out[260]) {
    if (GetSocketFd() == kInvalidSocket) return;
    tagSOCKETFILEREQFOLDERPATH request;
    request.index.Set(index);
    tagNETFILEPENDING pending;
    // out itself is the target, with no local between, so it must have room for the reply's whole
    // path field, terminator and the bytes after it included.
    pending.text = out;
    Transact(&request, sizeof(request), NETFILE_REQ_FOLDERPATH, &pending, kNetFileWaitUS,
             "CSocketFileClient::GetFolderPath");
}

int CSocketFileClient::OpenFile(const char* path, const char* mode) {
    if (GetSocketFd() == kInvalidSocket) return 0;
    // The client keeps a single handle. Overwriting it would leave the earlier stream open on the
    // server until the connection ends.
    if (mOpenFileHandle.load() != 0) CloseFile();
    tagSOCKETFILEREQOPEN request;
    SetNetFileText(request.path, sizeof(request.path), path);
    SetNetFileText(request.mode, sizeof(request.mode), mode);
    uint64_t handle = 0;
    tagNETFILEPENDING pending;
    pending.value64 = &handle;
    Transact(&request, sizeof(request), NETFILE_REQ_OPEN, &pending, kNetFileWaitUS,
             "CSocketFileClient::OpenFile");
    // After a failed send or a time-out handle is still 0, which is also what the server sends
    // when it could not open the file, so the member and the return value agree.
    mOpenFileHandle = handle;
    return handle != 0 ? 1 : 0;
}

int CSocketFileClient::CloseFile() {
    if (GetSocketFd() == kInvalidSocket || mOpenFileHandle.load() == 0) return 0;
    tagSOCKETFILEREQCLOSE request;
    request.handle.Set(mOpenFileHandle.load());
    int32_t result = 0;
    tagNETFILEPENDING pending;
    pending.value32 = &result;
    Transact(&request, sizeof(request), NETFILE_REQ_CLOSE, &pending, kNetFileWaitUS,
             "CSocketFileClient::CloseFile");
    // Forgotten even when no reply came; later reads and writes then return 0 without a request.
    mOpenFileHandle = 0;
    return result;
}

// 0 stands alike for no connection, no open file, no reply in time and an empty file.
uint64_t CSocketFileClient::GetFileSize() {
    if (GetSocketFd() == kInvalidSocket || mOpenFileHandle.load() == 0) return 0;
    tagSOCKETFILEREQGETSIZE request;
    request.handle.Set(mOpenFileHandle.load());
    uint64_t size = 0;
    tagNETFILEPENDING pending;
    pending.value64 = &size;
    Transact(&request, sizeof(request), NETFILE_REQ_GETSIZE, &pending, kNetFileWaitUS,
             "CSocketFileClient::GetFileSize");
    return size;
}

// May return less than length before the end of the file, because the server caps one reply at
// kMaxNetFileReadLength. A caller has to advance offset by the returned count, not by length.
uint32_t CSocketFileClient::ReadFile(uint64_t offset, void* buffer, uint32_t length, uint64_t timeoutMs) {
    if (GetSocketFd() == kInvalidSocket || mOpenFileHandle.load() == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "Net Closed!!\r\n");
        return 0;
    }
    // Taken before the request, so that SleepForSpeedLimit is given the start of the whole round
    // trip.
    const uint32_t start = MS_GetTime();
    tagSOCKETFILEREQREAD request;
    request.handle.Set(mOpenFileHandle.load());
    request.offset.Set(offset);
    request.length.Set(buffer != nullptr ? length : 0);
    uint32_t count = 0;
    tagNETFILEPENDING pending;
    pending.buffer = buffer;
    // Agrees with the length requested above: a null buffer asks for 0 bytes and has capacity 0,
    // so nothing is copied to it even if the server sends data.
    pending.capacity = buffer != nullptr ? length : 0;
    pending.count = &count;
    Transact(&request, sizeof(request), NETFILE_REQ_READ, &pending, TimeoutToWaitUS(timeoutMs),
             "CSocketFileClient::ReadFile");
    SleepForSpeedLimit(mReadSpeedLimit.load(), count, start);
    return count;
}

uint32_t CSocketFileClient::WriteFile(uint64_t offset, const void* data, uint32_t length,
                                      uint64_t timeoutMs) {
    if (GetSocketFd() == kInvalidSocket || mOpenFileHandle.load() == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "Net Closed!!\r\n");
        return 0;
    }
    // One packet holds the whole message, and a packet's length is an int.
    if (data == nullptr || length > 0x7FFFFFFFu - sizeof(tagSOCKETFILEREQWRITE)) return 0;
    const uint32_t start = MS_GetTime();
    // Header and data lie in one block because Transact sends a single packet. The header fields
    // of head are not set here: Transact fills them in place, in the vector.
    std::vector<unsigned char> request(sizeof(tagSOCKETFILEREQWRITE) + length);
    tagSOCKETFILEREQWRITE head;
    head.handle.Set(mOpenFileHandle.load());
    head.offset.Set(offset);
    head.length.Set(length);
    std::memcpy(request.data(), &head, sizeof(head));
    std::memcpy(request.data() + sizeof(head), data, length);
    int32_t written = 0;
    tagNETFILEPENDING pending;
    pending.value32 = &written;
    Transact(request.data(), static_cast<int>(request.size()), NETFILE_REQ_WRITE, &pending,
             TimeoutToWaitUS(timeoutMs), "CSocketFileClient::WriteFile");
    // The reply's count is signed. Cast directly, a -1 from the server would become 4294967295
    // bytes written.
    const uint32_t count = static_cast<uint32_t>(std::max(written, 0));
    SleepForSpeedLimit(mWriteSpeedLimit.load(), count, start);
    return count;
}

// Works by path and needs no open file. 1 says that a digest arrived, not that the file exists:
// for a path it refuses, the server sends sixteen zero bytes.
int CSocketFileClient::GetFileMD5(const char* path, unsigned char out[16]) {
    if (path == nullptr) return 0;
    tagSOCKETFILEREQGETMD5 request;
    SetNetFileText(request.path, sizeof(request.path), path);
    tagNETFILEPENDING pending;
    pending.md5 = out;
    Transact(&request, sizeof(request), NETFILE_REQ_GETMD5, &pending, kNetFileMD5WaitUS,
             "CSocketFileClient::GetFileMD5");
    // A lost connection signals too: only a stored digest counts.
    return pending.stored;
}

// Serves delete, make folder and remove folder, which share one request layout. The result stays 0
// when no reply was stored.
int CSocketFileClient::PathRequest(uint32_t type, const char* path, const char* operation) {
    if (GetSocketFd() == kInvalidSocket) return 0;
    tagSOCKETFILEREQPATH request;
    SetNetFileText(request.path, sizeof(request.path), path);
    int32_t result = 0;
    tagNETFILEPENDING pending;
    pending.value32 = &result;
    Transact(&request, sizeof(request), type, &pending, kNetFileWaitUS, operation);
    return result;
}

int CSocketFileClient::DeleteFileW(const char* path) {
    return PathRequest(NETFILE_REQ_DELETE, path, "CSocketFileClient::DeleteFileW");
}

int CSocketFileClient::RenameFile(const char* oldPath, const char* newPath) {
    if (GetSocketFd() == kInvalidSocket) return 0;
    tagSOCKETFILEREQRENAME request;
    SetNetFileText(request.path, sizeof(request.path), oldPath);
    SetNetFileText(request.newPath, sizeof(request.newPath), newPath);
    int32_t result = 0;
    tagNETFILEPENDING pending;
    pending.value32 = &result;
    Transact(&request, sizeof(request), NETFILE_REQ_RENAME, &pending, kNetFileWaitUS,
             "CSocketFileClient::RenameFile");
    return result;
}

void CSocketFileClient::GetFolderList(const char* path, CBaseStringA* folders, CBaseStringA* files) {
    ListFolder(path, folders, files, nullptr);
}

// The receive thread fills the caller's strings and ids directly, under mLock, while this call
// waits.
void CSocketFileClient::ListFolder(const char* path, CBaseStringA* folders, CBaseStringA* files,
                                   NetFileFolderIds* ids) {
    if (GetSocketFd() == kInvalidSocket) return;
    tagSOCKETFILEREQGETFOLDERLISTIDS request;
    SetNetFileText(request.list.path, sizeof(request.list.path), path);
    request.tag.Set(kNetFileFolderIdTag);
    tagNETFILEPENDING pending;
    pending.folders = folders;
    pending.files = files;
    pending.folderIds = ids;
    // The tag goes only with a request that wants the identities: other peers see the plain one.
    const int size = ids != nullptr ? static_cast<int>(sizeof(request)) : static_cast<int>(sizeof(request.list));
    Transact(&request, size, NETFILE_REQ_GETFOLDERLIST, &pending, kNetFileWaitUS, "CSocketFileClient::GetFolderList");
}

int CSocketFileClient::MakeDirectory(const char* path) {
    return PathRequest(NETFILE_REQ_MKDIR, path, "CSocketFileClient::MakeDirectory");
}

int CSocketFileClient::RemoveDirectoryW(const char* path) {
    return PathRequest(NETFILE_REQ_RMDIR, path, "CSocketFileClient::RemoveDirectoryW");
}

// Loaded after each transfer, so a limit changed during a read already governs the pause that
// follows it.
void CSocketFileClient::LimitReadSpeed(uint64_t bytesPerSecond) { mReadSpeedLimit = bytesPerSecond; }

void CSocketFileClient::LimitWriteSpeed(uint64_t bytesPerSecond) { mWriteSpeedLimit = bytesPerSecond; }

// The identity block after a folder list's names; left absent when the rest is anything else.
static void StoreFolderIds(NetFileFolderIds* out, const unsigned char* rest, uint64_t size) {
    tagNETFILEFOLDERIDBLOCK block;
    // A reply without the block leaves nothing after the names and ends here, with present
    // unchanged.
    if (size < sizeof(block)) return;
    std::memcpy(&block, rest, sizeof(block));
    const uint64_t count = block.count.Get();
    // Dividing the space that is left avoids overflow in count times size: with room for three
    // identities, a count of 3 passes and 4 is refused.
    if (block.tag.Get() != kNetFileFolderIdTag || count > (size - sizeof(block)) / sizeof(tagNETFILEFOLDERID)) return;
    out->ids.clear();
    for (uint64_t i = 0; i < count; ++i) {
        tagNETFILEFOLDERID id;
        // Copied out, not cast, because the block follows names of arbitrary length and may lie
        // unaligned.
        std::memcpy(&id, rest + sizeof(block) + i * sizeof(id), sizeof(id));
        out->ids.emplace_back(id.device.Get(), id.inode.Get());
    }
    // Set last, so present is never true beside a half-filled list.
    out->present = true;
}

// Runs on the receive thread with mLock held, which keeps the waiter's variables alive. False
// means the reply was not accepted; the waiter is woken all the same.
bool StoreNetFileReply(tagNETFILEPENDING* pending, uint32_t type, const unsigned char* data, int length) {
    // The length check covers the fixed part of each record, which is why the results of the
    // ReadNetFileRecord calls below are not looked at.
    if (type != pending->replyType || static_cast<uint32_t>(length) < NetFileRecordSize(type)) return false;
    switch (type) {
        case NETFILE_RES_FOLDERPATH: {
            tagSOCKETFILERESFOLDERPATH reply;
            ReadNetFileRecord(data, length, &reply);
            TerminateNetFileText(reply.path);
            if (pending->text != nullptr) std::memcpy(pending->text, reply.path, sizeof(reply.path));
            return true;
        }
        case NETFILE_RES_OPEN:
        case NETFILE_RES_GETSIZE: {
            tagSOCKETFILERESVALUE reply;
            ReadNetFileRecord(data, length, &reply);
            if (pending->value64 != nullptr) *pending->value64 = reply.value.Get();
            return true;
        }
        case NETFILE_RES_CLOSE:
        case NETFILE_RES_DELETE:
        case NETFILE_RES_RENAME:
        case NETFILE_RES_WRITE:
        case NETFILE_RES_MKDIR:
        case NETFILE_RES_RMDIR: {
            tagSOCKETFILERESRESULT reply;
            ReadNetFileRecord(data, length, &reply);
            if (pending->value32 != nullptr) *pending->value32 = reply.result.Get();
            return true;
        }
        case NETFILE_RES_READ: {
            tagSOCKETFILERESREAD reply;
            ReadNetFileRecord(data, length, &reply);
            const uint32_t count = reply.count.Get();
            // The subtraction cannot wrap, since length was checked against the record size above.
            // A count of 100 with only 60 bytes behind it is refused, and the caller's count stays
            // 0.
            if (count > static_cast<uint32_t>(length) - sizeof(reply)) return false;
            // A server may send more than was asked for: with 4096 requested and 5000 received,
            // 4096 are placed and reported.
            const uint32_t placed = std::min(count, pending->capacity);
            if (placed > 0) std::memcpy(pending->buffer, data + sizeof(reply), placed);
            if (pending->count != nullptr) *pending->count = placed;
            return true;
        }
        case NETFILE_RES_GETMD5: {
            tagSOCKETFILERESGETMD5 reply;
            ReadNetFileRecord(data, length, &reply);
            if (pending->md5 != nullptr) std::memcpy(pending->md5, reply.md5, sizeof(reply.md5));
            return true;
        }
        case NETFILE_RES_GETFOLDERLIST: {
            tagSOCKETFILERESGETFOLDERLIST reply;
            ReadNetFileRecord(data, length, &reply);
            // Widened to 64 bits so that the sum of two large lengths cannot overflow. Folder
            // names come first, file names directly after, then the identities: lengths 7 and 5
            // put the files at 7 and the block at 12.
            const int64_t a = reply.folderLength.Get();
            const int64_t b = reply.fileLength.Get();
            if (a < 0 || b < 0 || static_cast<int64_t>(sizeof(reply)) + a + b > length) return false;
            const char* text = reinterpret_cast<const char*>(data + sizeof(reply));
            if (a > 0 && pending->folders != nullptr) pending->folders->Set(text, static_cast<int>(a));
            if (b > 0 && pending->files != nullptr) pending->files->Set(text + a, static_cast<int>(b));
            if (pending->folderIds != nullptr) {
                StoreFolderIds(pending->folderIds, data + sizeof(reply) + a + b,
                               static_cast<uint64_t>(length) - sizeof(reply) - a - b);
            }
            return true;
        }
        default:
            return false;
    }
}

// Returning 0 on a version mismatch shuts the connection down. A sequence that matches no record,
// such as a reply after its time-out, is dropped and the connection goes on.
int CSocketFileClient::OnClientReceiveData(uint64_t, uint64_t, const void* data, int length) {
    tagNETFILEHEADER header;
    if (!ReadNetFileRecord(data, length, &header) || header.version.Get() != kNetFileVersion) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: Net File Version NOT MATCH\r\n",
                   "CSocketFileClient::OnClientReceiveData");
        return 0;
    }
    const uint32_t sequence = header.sequence.Get();
    CAutoBaseLock lock(&mLock);
    for (int i = 0; i < mPendingList.GetCount(); ++i) {
        tagNETFILEPENDING* pending =
            static_cast<tagNETFILEPENDING*>(const_cast<void*>(mPendingList.GetAt(i)));
        if (pending->sequence != sequence) continue;
        if (StoreNetFileReply(pending, header.type.Get(), static_cast<const unsigned char*>(data), length)) {
            pending->stored = 1;
        }
        // Set even when the reply was refused, so the caller returns at once and does not sit out
        // its time-out. This is the last use of pending, still under mLock, because the record
        // lives on the waiter's stack.
        pending->event->Set();
        break;
    }
    return 1;
}

// The records stay listed with stored at 0; each waiter takes out its own in Transact.
void CSocketFileClient::WakePending() {
    {
        CAutoBaseLock lock(&mLock);
        for (int i = 0; i < mPendingList.GetCount(); ++i) {
            static_cast<const tagNETFILEPENDING*>(mPendingList.GetAt(i))->event->Set();
        }
    }
    // The handle belonged to the connection that ended, and the server closes a client's streams
    // when it leaves.
    mOpenFileHandle = 0;
}

void CSocketFileClient::OnClientDisconnectFromServer(uint64_t, uint64_t socket) {
    DbgOutputA(DBG_LEVEL_INFO, "Client Socket(%d) Disconnect\r\n", static_cast<int>(socket));
    WakePending();
}

// A request that sends after this finds no socket, so none can start waiting past it.
void CSocketFileClient::OnClosing() { WakePending(); }
