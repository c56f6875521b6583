// Replies of any shape reach a waiting request of each kind; its destinations are exactly
// sized heap blocks, so a store past them is caught. A folder list also waits for the folders'
// identities.
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/base/CBaseStringA.h"
#include "common/comm/CSocketFileClient.h"
#include "common/comm/net_file_pending_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const uint32_t kinds[] = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
    const uint32_t expected = kinds[data[0] % (sizeof(kinds) / sizeof(kinds[0]))];
    const uint32_t capacity = data[1];
    data += 2;
    size -= 2;
    std::unique_ptr<char[]> text(new char[260]);
    std::unique_ptr<uint64_t> value64(new uint64_t(0));
    std::unique_ptr<int32_t> value32(new int32_t(0));
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity + 1]);
    std::unique_ptr<uint32_t> count(new uint32_t(0));
    std::unique_ptr<unsigned char[]> md5(new unsigned char[16]);
    CBaseStringA folders;
    CBaseStringA files;
    NetFileFolderIds folderIds;
    tagNETFILEPENDING pending;
    pending.replyType = expected;
    pending.text = text.get();
    pending.value64 = value64.get();
    pending.value32 = value32.get();
    pending.buffer = buffer.get();
    pending.capacity = capacity;
    pending.count = count.get();
    pending.md5 = md5.get();
    pending.folders = &folders;
    pending.files = &files;
    pending.folderIds = &folderIds;
    const int length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    uint32_t type = 0;
    if (size >= 12) type = data[8] | data[9] << 8 | data[10] << 16 | static_cast<uint32_t>(data[11]) << 24;
    if (StoreNetFileReply(&pending, type, data, length) && expected == 14 && *count > capacity)
        __builtin_trap();
    // Identities are stored only as many as the reply holds after its names.
    if (folderIds.present && 28 + folderIds.ids.size() * 16 > size) __builtin_trap();
    // And the whole handler, with nothing waiting.
    static CSocketFileClient* client = new CSocketFileClient;
    client->OnClientReceiveData(0, 0, data, length);
    return 0;
}
