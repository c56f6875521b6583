#pragma once
// The local file a download writes: a random "FileCopy_*.tmp" beside the destination that takes
// the destination's name only once the copy is complete, and is deleted in every other case.
#include <cstdio>
#include <string>

class NetFileCopyTempFile {
public:
    // Creates a temporary file of a fresh name for writing (a name that exists already is never
    // opened: another is drawn); a failure is traced and leaves File() null.
    explicit NetFileCopyTempFile(const char* destination);
    // Deletes the temporary file unless Finish gave it the destination's name.
    ~NetFileCopyTempFile();
    NetFileCopyTempFile(const NetFileCopyTempFile&) = delete;
    NetFileCopyTempFile& operator=(const NetFileCopyTempFile&) = delete;

    FILE* File() const { return mFile; }
    // Closes the file; when the copy is complete and every byte reached the disk, renames it to
    // the destination without replacing anything, else deletes it. 1 when the destination was made.
    int Finish(bool complete);

private:
    std::string mDestination;
    char mPath[260];
    FILE* mFile;
    bool mFinished;
};
