#include "common/base/GetFileMD5.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/base/MD5.h"
#include "common/platform/file_system.h"
#include "common/platform/regular_file.h"

namespace {

constexpr size_t kChunkSize = 1048576;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Fills the chunk by repeated reads until it is full, the file ends or a read fails.
size_t ReadChunk(FILE* file, unsigned char* chunk) {
    size_t filled = 0;
    while (filled < kChunkSize) {
        const size_t got = std::fread(chunk + filled, 1, kChunkSize - filled, file);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

// The whole digest, or false when the file turns out unreadable (a folder opens on Linux but
// cannot be read).
bool DigestFile(FILE* file, unsigned char out[16]) {
    if (PlatformGetOpenFileKind(file) != PlatformPathKind::File) {
        return false;
    }
    // long is 64 bits here: files beyond 2 GiB seek and tell alike.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        return false;
    }
    MD5 md5;
    if (size > 0) {
        std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kChunkSize]);
        if (!chunk) {
            return false;
        }
        uint64_t total = 0;
        while (total < static_cast<uint64_t>(size)) {
            const size_t got = ReadChunk(file, chunk.get());
            if (got == 0) {
                break;
            }
            md5.update(chunk.get(), got);
            total += got;
        }
        if (std::ferror(file)) {
            return false;
        }
    }
    std::memcpy(out, md5.digest(), 16);
    return true;
}

}  // namespace

int GetFileMD5(const char* path, unsigned char out[16]) {
    if (!out) {
        return 0;
    }
    std::memset(out, 0, 16);
    if (!path) {
        return 0;
    }
    // A FIFO would wait for a writer, a device never end.
    std::unique_ptr<FILE, FileCloser> file(PlatformOpenRegularFile(path, "rb"));
    if (!file) {
        return 0;
    }
    if (!DigestFile(file.get(), out)) {
        std::memset(out, 0, 16);
        return 0;
    }
    return 1;
}
