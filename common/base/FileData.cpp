/*
 * Reads whole files into one allocated buffer and writes or appends blocks to files. The A and W
 * functions differ in path type only: SystemPath gives both a std::string, and they share
 * ReadWholeFile and OpenForWrite. Buffers handed out come from PlatformAllocateFileBuffer, so they
 * must go back through ReleaseFileData, not through free or delete.
 */
#include "common/base/FileData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/base/DbgOutput.h"
#include "common/base/file_fully_internal.h"
#include "common/base/system_path_internal.h"
#include "common/platform/file_system.h"
#include "common/platform/large_buffer.h"

namespace {
int64_t ReadWholeFile(const std::string& path, uint8_t** out) {
    // Cleared first, so that each early return leaves the caller with null rather than a stale
    // pointer.
    if (out != nullptr) *out = nullptr;
    if (PlatformGetPathKind(path.c_str()) != PlatformPathKind::File) return 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    int64_t size = 0;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    fseeko(file, 0, SEEK_SET);
    int64_t result = 0;
    if (size > 0) {
        if (out == nullptr) {
            // The size query comes after the open, so a file that exists but cannot be opened
            // gives 0 here too.
            result = size;
        } else {
            // The whole 64-bit size: a cut size would be allocated and then overrun.
            auto* data = static_cast<uint8_t*>(PlatformAllocateFileBuffer(static_cast<size_t>(size)));
            if (data != nullptr) {
                *out = data;
                // The count really read, which is below size after a short read. *out is set even
                // then, so the caller must release it whenever it is non-null, whatever the count.
                result = static_cast<int64_t>(ReadFileFully(file, data, static_cast<uint64_t>(size)));
            }
        }
    }
    std::fclose(file);
    return result;
}

FILE* OpenForWrite(const std::string& path, int append) {
    // "ab+" creates a missing file and keeps existing content; "wb" empties it.
    FILE* file = std::fopen(path.c_str(), append ? "ab+" : "wb");
    if (file != nullptr) fseeko(file, 0, SEEK_END);
    return file;
}
}  // namespace

int64_t ReadFileDataA(const char* path, uint8_t** out) {
    if (path == nullptr) {
        // ReadWholeFile is not reached with a null path, so *out has to be cleared here.
        if (out != nullptr) *out = nullptr;
        return 0;
    }
    return ReadWholeFile(SystemPath(path), out);
}

int64_t ReadFileDataW(const wchar_t* path, uint8_t** out) {
    if (path == nullptr) {
        if (out != nullptr) *out = nullptr;
        return 0;
    }
    return ReadWholeFile(SystemPath(path), out);
}

void WriteFileDataA(const char* path, const void* data, uint64_t length, int append) {
    if (path == nullptr || data == nullptr) return;
    FILE* file = OpenForWrite(SystemPath(path), append);
    if (file == nullptr) {
        DbgOutputA(DBG_LEVEL_WARNING, "WriteFile failed create file:%s, error=%s\r\n", path, std::strerror(errno));
        return;
    }
    WriteFileFully(file, data, length);
    std::fclose(file);
}

void WriteFileDataW(const wchar_t* path, const void* data, uint64_t length, int append) {
    if (path == nullptr || data == nullptr) return;
    FILE* file = OpenForWrite(SystemPath(path), append);
    if (file == nullptr) {
        // The wide format string takes wide arguments, so the error text is widened before
        // tracing.
        std::wstring error = ToWideText(std::strerror(errno), -1);
        DbgOutputW(DBG_LEVEL_WARNING, L"WriteFile failed create file:%ls, error=%ls\r\n", path, error.c_str());
        return;
    }
    WriteFileFully(file, data, length);
    std::fclose(file);
}

void ReleaseFileData(void* data) { PlatformFreeFileBuffer(data); }
