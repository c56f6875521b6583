#include "common/platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The open flags fopen uses for the mode; false for a mode outside the plain C set.
static bool OpenFlags(const char* mode, int* flags) {
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            *flags = plus ? O_RDWR : O_RDONLY;
            return true;
        case 'w':
            // "x" (glibc's and C11's): create, never open a file that exists.
            *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | (std::strchr(mode, 'x') != nullptr ? O_EXCL : 0);
            return true;
        case 'a':
            *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            return true;
        default:
            return false;
    }
}

std::FILE* PlatformOpenRegularFile(const char* path, const char* mode) {
    int flags = 0;
    if (path == nullptr || mode == nullptr || !OpenFlags(mode, &flags)) {
        errno = EINVAL;
        return nullptr;
    }
    // Truncation waits until the file is known to be a regular one: "w" on a device must not
    // even open it for writing with O_TRUNC.
    const bool truncate = (flags & O_TRUNC) != 0;
    int fd;
    do {
        fd = ::open(path, (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    // Regular files never block; the flag is dropped so that the stream behaves as fopen's.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (truncate && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
