/*
 * Creates a download's temporary file in the constructor and settles its fate once in Finish,
 * which the destructor also calls so that an abandoned copy leaves no file behind.
 */
#include <cerrno>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/comm/net_file_copy_internal.h"
#include "common/comm/net_file_copy_temp_internal.h"
#include "common/platform/file_system.h"

NetFileCopyTempFile::NetFileCopyTempFile(const char* destination)
    : mDestination(destination), mFile(nullptr), mFinished(false) {
    // Created exclusively ("x"): a name another copy holds is never opened and overwritten.
    for (int draw = 0; draw < kNetFileCopyTempDraws && mFile == nullptr; ++draw) {
        MakeNetFileCopyTempPath(destination, mPath);
        mFile = std::fopen(mPath, "wbx");
        // Only a name clash is worth another draw; other errors, such as a missing folder, would
        // meet the next name too.
        if (mFile == nullptr && errno != EEXIST) break;
    }
    if (mFile == nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, "local file(%s) open failed, err is:%s\r\n", mPath, std::strerror(errno));
    }
}

NetFileCopyTempFile::~NetFileCopyTempFile() { Finish(false); }

int NetFileCopyTempFile::Finish(bool complete) {
    if (mFinished || mFile == nullptr) return 0;
    mFinished = true;
    // Closing writes out what stdio still buffers, so a full disk may show only here; a failed
    // close therefore counts as an incomplete copy.
    const bool closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    if (complete && closed) return CommitNetFileCopy(mPath, mDestination.c_str());
    PlatformDeleteFile(mPath);
    return 0;
}
