#pragma once
// Reads a recorded gzip file for replay. gzread drops the bytes of a call that meets corrupt data,
// so the replay would lose the good prefix of a damaged file; this reader drives inflate itself and
// hands out every byte decoded before the damage. Concatenated members are read one after the
// other; a file that is not gzip at all is read as it is (as gzread does).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

class ReplayGzipReader {
public:
    ReplayGzipReader();
    ~ReplayGzipReader();
    ReplayGzipReader(const ReplayGzipReader&) = delete;
    ReplayGzipReader& operator=(const ReplayGzipReader&) = delete;

    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return mFile != nullptr; }
    // Up to len decoded bytes; fewer only at the end of the data or at a failure.
    int Read(void* buf, int len);
    // Decodes and drops bytes; false when the data ended or failed first.
    bool Skip(int64_t bytes);
    // The data has ended (cleanly or not); Failed tells which, ErrorText why.
    bool AtEnd() const { return mEnded; }
    bool Failed() const { return !mError.empty(); }
    const char* ErrorText() const { return mError.c_str(); }

private:
    // More input into the stream; false at end of file or on a read error.
    bool FillInput();
    // After a member's end: true when another member follows.
    bool StartNextMember();
    void Fail(const char* text);

    std::FILE* mFile;
    z_stream mStream;
    bool mInflating;  // mStream is initialised
    bool mRawCopy;    // the file is not gzip
    bool mEnded;
    std::string mError;
    std::vector<unsigned char> mInput;
};
