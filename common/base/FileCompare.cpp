/*
 * Compares two files by size first and reads their content only when the sizes match.
 * IsFileDataEqual opens both streams, StreamSize measures them, and SameBytes reads them in step,
 * one chunk at a time. A null path, a file that does not open or a short read gives the same 0 as
 * a real difference.
 */
#include "common/base/FileCompare.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/base/file_fully_internal.h"
#include "common/base/system_path_internal.h"
#include "common/platform/file_system.h"

namespace {
constexpr uint64_t kChunk = 1048576;

int64_t StreamSize(FILE* file) {
    int64_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
    int64_t size = ftello(file);
    // Measuring moved the position to the end; SameBytes reads from wherever the stream stands, so
    // it has to go back.
    fseeko(file, here, SEEK_SET);
    return size;
}

bool SameBytes(FILE* a, FILE* b, uint64_t size) {
    std::unique_ptr<unsigned char[]> bufA(new (std::nothrow) unsigned char[kChunk]);
    std::unique_ptr<unsigned char[]> bufB(new (std::nothrow) unsigned char[kChunk]);
    if (!bufA || !bufB) return false;
    for (uint64_t done = 0; done < size;) {
        uint64_t chunk = size - done < kChunk ? size - done : kChunk;
        // A short read counts as a difference, so a file that shrinks after being measured does
        // not compare as equal.
        if (ReadFileFully(a, bufA.get(), chunk) != chunk || ReadFileFully(b, bufB.get(), chunk) != chunk ||
            std::memcmp(bufA.get(), bufB.get(), static_cast<size_t>(chunk)) != 0)
            return false;
        done += chunk;
    }
    return true;
}

// A folder opens as a stream here, but is no file to compare.
FILE* OpenFile(const char* path) {
    const std::string system = SystemPath(path);
    if (PlatformGetPathKind(system.c_str()) == PlatformPathKind::Folder) return nullptr;
    return std::fopen(system.c_str(), "rb");
}
}  // namespace

int IsFileDataEqual(const char* pathA, const char* pathB) {
    if (pathA == nullptr || pathB == nullptr) return 0;
    FILE* a = OpenFile(pathA);
    if (a == nullptr) return 0;
    FILE* b = OpenFile(pathB);
    if (b == nullptr) {
        std::fclose(a);
        return 0;
    }
    int64_t sizeA = StreamSize(a);
    int64_t sizeB = StreamSize(b);
    int equal = 0;
    // The test for sizeA >= 0 keeps two failed measurements, both -1, from passing as equal sizes.
    // Two empty files are equal without any read.
    if (sizeA >= 0 && sizeA == sizeB) equal = sizeA == 0 || SameBytes(a, b, static_cast<uint64_t>(sizeA)) ? 1 : 0;
    std::fclose(a);
    std::fclose(b);
    return equal;
}
