#pragma once
// The socket file-transfer messages: a 20-byte header, then the fields of each type. Every
// record is the exact wire layout (packed, little-endian fields), read only through
// ReadNetFileRecord, which checks the length first.
#include <cstdint>
#include <cstring>

#include "common/base/little_endian_internal.h"

constexpr uint32_t kNetFileVersion = 0x10000003;
constexpr int kNetFilePathSize = 260;
constexpr int kNetFileModeSize = 16;
// A read request asks for a 32-bit length: the server never allocates more than this at once.
constexpr uint32_t kMaxNetFileReadLength = 64u << 20;
// "FIDS": a folder list request that asks for the folders' identities (see below).
constexpr uint32_t kNetFileFolderIdTag = 0x53444946;

enum eNETFILE_TYPE : uint32_t {
    NETFILE_REQ_FOLDERPATH = 1,
    NETFILE_RES_FOLDERPATH = 2,
    NETFILE_REQ_OPEN = 3,
    NETFILE_RES_OPEN = 4,
    NETFILE_REQ_CLOSE = 5,
    NETFILE_RES_CLOSE = 6,
    NETFILE_REQ_DELETE = 7,
    NETFILE_RES_DELETE = 8,
    NETFILE_REQ_RENAME = 9,
    NETFILE_RES_RENAME = 10,
    NETFILE_REQ_GETSIZE = 11,
    NETFILE_RES_GETSIZE = 12,
    NETFILE_REQ_READ = 13,
    NETFILE_RES_READ = 14,
    NETFILE_REQ_WRITE = 15,
    NETFILE_RES_WRITE = 16,
    NETFILE_REQ_GETMD5 = 17,
    NETFILE_RES_GETMD5 = 18,
    NETFILE_REQ_GETFOLDERLIST = 19,
    NETFILE_RES_GETFOLDERLIST = 20,
    NETFILE_REQ_MKDIR = 21,
    NETFILE_RES_MKDIR = 22,
    NETFILE_REQ_RMDIR = 23,
    NETFILE_RES_RMDIR = 24,
};

#pragma pack(push, 1)
struct tagNETFILEHEADER {
    tagLE<uint32_t> version;
    tagLE<uint32_t> sequence;
    tagLE<uint32_t> type;
    tagLE<uint64_t> cookie;  // the client's, returned unchanged
};

// Requests that carry one path (delete, MD5, folder list, make folder, empty folder).
struct tagSOCKETFILEREQPATH {
    tagNETFILEHEADER header;
    char path[kNetFilePathSize];
};
// Requests that carry one handle (close, size).
struct tagSOCKETFILEREQHANDLE {
    tagNETFILEHEADER header;
    tagLE<uint64_t> handle;
};
// Replies that carry one 32-bit result or count.
struct tagSOCKETFILERESRESULT {
    tagNETFILEHEADER header;
    tagLE<int32_t> result;
};
// Replies that carry one 64-bit value (handle, size).
struct tagSOCKETFILERESVALUE {
    tagNETFILEHEADER header;
    tagLE<uint64_t> value;
};

struct tagSOCKETFILEREQFOLDERPATH {
    tagNETFILEHEADER header;
    tagLE<int32_t> index;
};
struct tagSOCKETFILERESFOLDERPATH {
    tagNETFILEHEADER header;
    char path[kNetFilePathSize];
};
struct tagSOCKETFILEREQOPEN {
    tagNETFILEHEADER header;
    char path[kNetFilePathSize];
    char mode[kNetFileModeSize];
};
struct tagSOCKETFILEREQRENAME {
    tagNETFILEHEADER header;
    char path[kNetFilePathSize];
    char newPath[kNetFilePathSize];
};
// Read and write requests: the write's n data bytes follow.
struct tagSOCKETFILEREQDATA {
    tagNETFILEHEADER header;
    tagLE<uint64_t> handle;
    tagLE<uint64_t> offset;
    tagLE<uint32_t> length;
};
// The read reply: count n, then n data bytes.
struct tagSOCKETFILERESREAD {
    tagNETFILEHEADER header;
    tagLE<uint32_t> count;
};
struct tagSOCKETFILERESGETMD5 {
    tagNETFILEHEADER header;
    unsigned char md5[16];
};
// The folder list reply: a + b bytes of "/"-joined names follow.
struct tagSOCKETFILERESGETFOLDERLIST {
    tagNETFILEHEADER header;
    tagLE<int32_t> folderLength;
    tagLE<int32_t> fileLength;
};
// A folder list request may carry kNetFileFolderIdTag right after its path field. The reply
// then carries, after the two name texts, this block and count identities: the listed folder's
// first, then each subfolder's in the order of the names (count 0 when the folder was not
// listed). Peers that do not ask get the plain reply.
struct tagNETFILEFOLDERIDBLOCK {
    tagLE<uint32_t> tag;
    tagLE<uint32_t> count;
};
struct tagSOCKETFILEREQGETFOLDERLISTIDS {
    tagSOCKETFILEREQPATH list;
    tagLE<uint32_t> tag;  // kNetFileFolderIdTag
};
// The server's identity of a folder (links followed); all zero when it could not be read.
struct tagNETFILEFOLDERID {
    tagLE<uint64_t> device;
    tagLE<uint64_t> inode;
};
#pragma pack(pop)

using tagSOCKETFILEREQCLOSE = tagSOCKETFILEREQHANDLE;
using tagSOCKETFILEREQGETSIZE = tagSOCKETFILEREQHANDLE;
using tagSOCKETFILEREQDELETE = tagSOCKETFILEREQPATH;
using tagSOCKETFILEREQGETMD5 = tagSOCKETFILEREQPATH;
using tagSOCKETFILEREQGETFOLDERLIST = tagSOCKETFILEREQPATH;
using tagSOCKETFILEREQMKDIR = tagSOCKETFILEREQPATH;
using tagSOCKETFILEREQRMDIR = tagSOCKETFILEREQPATH;
using tagSOCKETFILEREQREAD = tagSOCKETFILEREQDATA;
using tagSOCKETFILEREQWRITE = tagSOCKETFILEREQDATA;
using tagSOCKETFILERESOPEN = tagSOCKETFILERESVALUE;
using tagSOCKETFILERESGETSIZE = tagSOCKETFILERESVALUE;
using tagSOCKETFILERESCLOSE = tagSOCKETFILERESRESULT;
using tagSOCKETFILERESDELETE = tagSOCKETFILERESRESULT;
using tagSOCKETFILERESRENAME = tagSOCKETFILERESRESULT;
using tagSOCKETFILERESWRITE = tagSOCKETFILERESRESULT;
using tagSOCKETFILERESMKDIR = tagSOCKETFILERESRESULT;
using tagSOCKETFILERESRMDIR = tagSOCKETFILERESRESULT;

static_assert(sizeof(tagNETFILEHEADER) == 20, "net file header");
static_assert(sizeof(tagSOCKETFILEREQFOLDERPATH) == 24, "type 1");
static_assert(sizeof(tagSOCKETFILERESFOLDERPATH) == 280, "type 2");
static_assert(sizeof(tagSOCKETFILEREQOPEN) == 296, "type 3");
static_assert(sizeof(tagSOCKETFILERESOPEN) == 28, "type 4");
static_assert(sizeof(tagSOCKETFILEREQCLOSE) == 28, "type 5");
static_assert(sizeof(tagSOCKETFILERESCLOSE) == 24, "type 6");
static_assert(sizeof(tagSOCKETFILEREQDELETE) == 280, "type 7");
static_assert(sizeof(tagSOCKETFILEREQRENAME) == 540, "type 9");
static_assert(sizeof(tagSOCKETFILERESGETSIZE) == 28, "type 12");
static_assert(sizeof(tagSOCKETFILEREQREAD) == 40, "types 13 and 15");
static_assert(sizeof(tagSOCKETFILERESREAD) == 24, "type 14");
static_assert(sizeof(tagSOCKETFILERESGETMD5) == 36, "type 18");
static_assert(sizeof(tagSOCKETFILERESGETFOLDERLIST) == 28, "type 20");
static_assert(sizeof(tagNETFILEFOLDERIDBLOCK) == 8 && sizeof(tagNETFILEFOLDERID) == 16 &&
                  sizeof(tagSOCKETFILEREQGETFOLDERLISTIDS) == 284,
              "folder identities");

// The fixed part of a message of that type (0 for an unknown type).
uint32_t NetFileRecordSize(uint32_t type);

// Copies the record's fixed part out of a received message; false when the message is shorter.
// Text fields of the copy may lack a terminator until TerminateNetFileText.
template <typename T>
inline bool ReadNetFileRecord(const void* data, int length, T* out) {
    if (data == nullptr || length < 0 || static_cast<size_t>(length) < sizeof(T)) return false;
    std::memcpy(out, data, sizeof(T));
    return true;
}

// A text into a char[N] field: at most N - 1 characters, the rest zero; null sends "".
void SetNetFileText(char* field, int size, const char* text);
// Cuts a received field at its last byte.
template <int N>
inline void TerminateNetFileText(char (&field)[N]) {
    field[N - 1] = '\0';
}

void SetNetFileHeader(tagNETFILEHEADER* header, uint32_t sequence, uint32_t type, uint64_t cookie);
