#pragma once
// A socket file client's request in flight, and how a reply reaches it.
#include <cstdint>
#include <utility>
#include <vector>

class CBaseEvent;
class CBaseStringA;

// The folder identities (device, inode) a folder list reply carried when they were asked for:
// the listed folder's first, then one per subfolder name.
struct NetFileFolderIds {
    bool present = false;
    std::vector<std::pair<uint64_t, uint64_t>> ids;
};

// One request in flight, on its caller's stack. A reply is stored only when its type is the
// one the request expects, and only into the destination the request set.
struct tagNETFILEPENDING {
    uint32_t sequence = 0;
    uint32_t replyType = 0;
    CBaseEvent* event = nullptr;
    int stored = 0;
    char* text = nullptr;         // 2: char[260]
    uint64_t* value64 = nullptr;  // 4, 12
    int32_t* value32 = nullptr;   // 6, 8, 10, 16, 22, 24
    void* buffer = nullptr;       // 14
    uint32_t capacity = 0;
    uint32_t* count = nullptr;
    unsigned char* md5 = nullptr;     // 18
    CBaseStringA* folders = nullptr;  // 20
    CBaseStringA* files = nullptr;
    NetFileFolderIds* folderIds = nullptr;  // 20, when the request asked for them
};

// Stores a reply of the expected type whose length holds what it announces into the request's
// destination; false (nothing stored) otherwise.
bool StoreNetFileReply(tagNETFILEPENDING* pending, uint32_t type, const unsigned char* data, int length);
