/*
 * Copies a file through one reused buffer and reports progress on the calling thread, so a slow
 * listener slows the copy. The size is measured once and bounds the loop; bytes added to the
 * source later are not copied. For a source with content, the result is 1 only when the count
 * reaches that size and the output closes without error.
 */
#include "common/base/FileCopyWithCallback.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "common/base/file_fully_internal.h"
#include "common/base/system_path_internal.h"
#include "common/platform/file_system.h"

namespace {
constexpr uint64_t kChunk = 1048576;
}

int CopyFileWithCallback(const char* source, const char* destination, IFileCopyProgressListener* listener,
                         uint64_t userValue) {
    if (source == nullptr || destination == nullptr) return 0;
    const std::string from = SystemPath(source);
    // A folder opens as a stream here, but is no file to copy.
    if (PlatformGetPathKind(from.c_str()) == PlatformPathKind::Folder) return 0;
    FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) return 0;
    // Mode "wb" empties an existing destination, so this waits until the source is open. The two
    // paths must name different files.
    FILE* out = std::fopen(SystemPath(destination).c_str(), "wb");
    if (out == nullptr) {
        std::fclose(in);
        return 0;
    }
    int64_t size = -1;
    if (fseeko(in, 0, SEEK_END) == 0) size = ftello(in);
    fseeko(in, 0, SEEK_SET);
    int result = 1;
    if (size > 0) {
        const uint64_t total = static_cast<uint64_t>(size);
        uint64_t copied = 0;
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kChunk]);
        if (buffer) {
            if (listener != nullptr) listener->OnFileCopyProgress(userValue, 0, total);
            while (copied < total) {
                uint64_t chunk = total - copied < kChunk ? total - copied : kChunk;
                if (ReadFileFully(in, buffer.get(), chunk) != chunk ||
                    WriteFileFully(out, buffer.get(), chunk) != chunk)
                    break;
                copied += chunk;
                if (listener != nullptr) listener->OnFileCopyProgress(userValue, copied, total);
            }
        }
        // This also covers a failed buffer allocation: copied is then still 0 while total is
        // positive.
        result = copied == total ? 1 : 0;
    }
    // A failed flush loses the tail: the copy is then not complete.
    if (std::fclose(out) != 0) result = 0;
    std::fclose(in);
    return result;
}
