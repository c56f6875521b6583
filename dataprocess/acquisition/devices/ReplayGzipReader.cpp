/*
 * Decodes a file block by block, either through zlib or as a plain copy. Open reads the first
 * block and chooses the path, and Read then continues from the same input buffer, so the bytes
 * inspected are not lost. Skip is built on Read. The end of the data and errors both set mEnded,
 * after which Read returns 0 until the file is opened again.
 */
#include "dataprocess/acquisition/devices/ReplayGzipReader_internal.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kInputChunk = 128 * 1024;
// Adding 16 to the window bits makes zlib expect a gzip header and trailer.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr unsigned char kGzipMagic0 = 0x1f;
constexpr unsigned char kGzipMagic1 = 0x8b;
}  // namespace

ReplayGzipReader::ReplayGzipReader()
    : mFile(nullptr), mStream(), mInflating(false), mRawCopy(false), mEnded(false), mInput(kInputChunk) {}

ReplayGzipReader::~ReplayGzipReader() { Close(); }

bool ReplayGzipReader::Open(const char* path) {
    Close();
    mFile = std::fopen(path, "rb");
    if (mFile == nullptr) return false;
    // Zeroing selects zlib's default allocators and drops input left from a previous file;
    // otherwise FillInput would see avail_in above 0 and read nothing.
    std::memset(&mStream, 0, sizeof(mStream));
    if (inflateInit2(&mStream, kGzipWindowBits) != Z_OK) {
        // mInflating is still false here, so Close shuts the file without calling inflateEnd on a
        // stream that was not set up.
        Close();
        return false;
    }
    mInflating = true;
    // Decide gzip or not from the first two bytes, as gzread does.
    FillInput();
    if (mStream.avail_in >= 1 && mStream.next_in[0] != kGzipMagic0) mRawCopy = true;
    if (mStream.avail_in >= 2 && mStream.next_in[1] != kGzipMagic1) mRawCopy = true;
    // An empty file opens successfully and is at its end at once, without an error.
    if (mStream.avail_in == 0) mEnded = true;
    return true;
}

void ReplayGzipReader::Close() {
    if (mInflating) inflateEnd(&mStream);
    mInflating = false;
    if (mFile != nullptr) std::fclose(mFile);
    mFile = nullptr;
    mRawCopy = false;
    mEnded = false;
    mError.clear();
}

bool ReplayGzipReader::FillInput() {
    // Unread bytes still lie in mInput, so refilling now would overwrite them.
    if (mStream.avail_in > 0) return true;
    const size_t got = std::fread(mInput.data(), 1, mInput.size(), mFile);
    mStream.next_in = mInput.data();
    mStream.avail_in = static_cast<uInt>(got);
    return got > 0;
}

bool ReplayGzipReader::StartNextMember() {
    // The next member may begin in the following block, so input is fetched before its first byte
    // is tested.
    if (!FillInput()) return false;
    // Anything but a gzip header after a member is trailing garbage, which gzip ignores too.
    if (mStream.next_in[0] != kGzipMagic0) return false;
    // The reset keeps next_in and avail_in, so decoding goes on right behind the finished member.
    return inflateReset(&mStream) == Z_OK;
}

void ReplayGzipReader::Fail(const char* text) {
    // The text must not be null, and the fallback keeps mError filled, which is what Failed tests.
    mError = text != nullptr ? text : "unknown error";
    mEnded = true;
}

int ReplayGzipReader::Read(void* buf, int len) {
    if (mFile == nullptr || buf == nullptr || len <= 0 || mEnded) return 0;
    auto* out = static_cast<unsigned char*>(buf);
    if (mRawCopy) {
        // The bytes already taken in for the header check come first.
        size_t got = std::min<size_t>(mStream.avail_in, static_cast<size_t>(len));
        std::memcpy(out, mStream.next_in, got);
        mStream.next_in += got;
        mStream.avail_in -= static_cast<uInt>(got);
        got += std::fread(out + got, 1, static_cast<size_t>(len) - got, mFile);
        if (got < static_cast<size_t>(len)) {
            if (std::ferror(mFile)) Fail("read error");
            mEnded = true;
        }
        return static_cast<int>(got);
    }
    mStream.next_out = out;
    mStream.avail_out = static_cast<uInt>(len);
    while (mStream.avail_out > 0) {
        // Input running out here means a member is incomplete; bytes already decoded in this call
        // are still returned.
        if (mStream.avail_in == 0 && !FillInput()) {
            Fail(std::ferror(mFile) ? "read error" : "unexpected end of file");
            break;
        }
        const int ret = inflate(&mStream, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            if (!StartNextMember()) {
                mEnded = true;
                break;
            }
            continue;
        }
        // Z_BUF_ERROR with no input left only asks for more, which the next round fetches.
        if (ret != Z_OK && !(ret == Z_BUF_ERROR && mStream.avail_in == 0)) {
            // inflate has already accounted for the bytes it wrote before the damage.
            Fail(mStream.msg != nullptr ? mStream.msg : zError(ret));
            break;
        }
    }
    return len - static_cast<int>(mStream.avail_out);
}

bool ReplayGzipReader::Skip(int64_t bytes) {
    std::vector<unsigned char> sink(static_cast<size_t>(std::min<int64_t>(bytes, 256 * 1024)));
    while (bytes > 0) {
        // Skipping 600000 bytes takes reads of 262144, 262144 and 75712.
        const int want = static_cast<int>(std::min<int64_t>(bytes, static_cast<int64_t>(sink.size())));
        const int got = Read(sink.data(), want);
        bytes -= got;
        // Stopping exactly at the end of the data still counts as success, since got then equals
        // want.
        if (got < want) return false;
    }
    return true;
}
