/*
 * Repeats fread or fwrite until the whole length is moved or the stream gives up, and returns the
 * bytes really moved, so callers detect a short transfer by comparing the result with length.
 */
#include "common/base/file_fully_internal.h"

uint64_t ReadFileFully(FILE* file, void* data, uint64_t length) {
    if (file == nullptr || data == nullptr) return 0;
    auto* bytes = static_cast<unsigned char*>(data);
    uint64_t done = 0;
    while (done < length) {
        size_t got = std::fread(bytes + done, 1, static_cast<size_t>(length - done), file);
        done += got;
        // A zero count alone does not end the loop; the stream must also report its end or an
        // error.
        if (got == 0 && (std::feof(file) || std::ferror(file))) break;
    }
    return done;
}

uint64_t WriteFileFully(FILE* file, const void* data, uint64_t length) {
    if (file == nullptr || data == nullptr) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t done = 0;
    while (done < length) {
        size_t put = std::fwrite(bytes + done, 1, static_cast<size_t>(length - done), file);
        done += put;
        if (put == 0 && std::ferror(file)) break;
    }
    return done;
}
