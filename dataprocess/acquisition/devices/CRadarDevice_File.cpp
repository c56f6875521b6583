#include "dataprocess/acquisition/devices/CRadarDevice_File.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/base/DbgOutput.h"
#include "common/base/FileList.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"
#include "dataprocess/acquisition/devices/ReplayGzipReader_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr double kBytesPerMB = 1048576.0;
constexpr size_t kPathChars = 260;
constexpr double kNoSeek = -1.0;
// The boards' block bounds: at most 102400 bytes a read, 4096 when the frame size says nothing.
constexpr int kMaxBlockSize = 102400;
constexpr int kFallbackBlockSize = 4096;

void CopyPath(char (&to)[kPathChars], const char* from) {
    to[0] = '\0';
    if (from == nullptr) return;
    const size_t length = strnlen(from, kPathChars - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

// Only regular files are replayed: a folder, a pipe or a device counts as missing.
bool IsReplayableFile(const char* path, uintmax_t* size) {
    if (path == nullptr || path[0] == '\0') return false;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return false;
    if (size != nullptr) {
        *size = std::filesystem::file_size(path, error);
        if (error) return false;
    }
    return true;
}

// The uncompressed size of a gzip file from its trailer (ISIZE: the size modulo 2^32 of the last
// member): exact for one member under 4 GiB, approximate otherwise.
uint64_t GzipUncompressedSize(const char* path, uint64_t fileSize) {
    constexpr uint64_t kMinGzipSize = 18;  // header 10 + trailer 8
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 0;
    unsigned char head[2] = {};
    unsigned char tail[4] = {};
    const bool isGzip = std::fread(head, 1, 2, file) == 2 && head[0] == 0x1f && head[1] == 0x8b;
    bool haveTail = false;
    if (isGzip && fileSize >= kMinGzipSize && fseeko(file, -4, SEEK_END) == 0)
        haveTail = std::fread(tail, 1, 4, file) == 4;
    std::fclose(file);
    // What the reader passes through unchanged has its own size.
    if (!isGzip) return fileSize;
    if (!haveTail) return 0;
    return static_cast<uint64_t>(tail[0]) | static_cast<uint64_t>(tail[1]) << 8 |
           static_cast<uint64_t>(tail[2]) << 16 | static_cast<uint64_t>(tail[3]) << 24;
}

int ClampOffsetForCallback(int64_t offset) {
    if (offset > INT_MAX) return INT_MAX;
    return offset < 0 ? 0 : static_cast<int>(offset);
}

// The replay ends at a listed file it cannot open; the line names it, so that an early end can
// be told from the end of the recording. A file the data source skipped (no path) says nothing.
int CannotRead(const char* path, const char* why) {
    if (path[0] != '\0')
        DbgOutputA(DBG_LEVEL_WARNING, "CRadarDevice_File: cannot read data file %s (%s), the replay ends\r\n", path,
                   why);
    return 0;
}

int CompareReplayNames(void* a, void* b) {
    return CompareReplayFileName(static_cast<const char*>(a), static_cast<const char*>(b));
}
}  // namespace

int CompareReplayFileName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    for (size_t i = 0; i < lengthA; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

CRadarDevice_File::CRadarDevice_File()
    : mDataSource(nullptr),
      mDataSourceUser(0),
      mFolder(),
      mPath(),
      mCompressed(0),
      mGzFile(nullptr),
      mPlainFile(nullptr),
      mFileFinished(0),
      mEnded(0),
      mForceSwitch(0),
      mFileIndex(0),
      mLoop(0),
      mTotalMB(0.0),
      mReadMB(0.0),
      mSeekPosition(kNoSeek),
      mCancel(0) {}

CRadarDevice_File::~CRadarDevice_File() {
    CloseFile();
    FreeFileListA(&mFileList);
}

void CRadarDevice_File::SetFileRadarDataSource(IFileRadarDataSource* source, uint64_t user) {
    CAutoBaseLock lock(&mLock);
    mDataSource = source;
    mDataSourceUser = user;
    if (source == nullptr) return;
    // A source that gives no file leaves the list as it was.
    CPtrArrayCtrl given;
    source->OnFileRadarGetFileList(&given);
    if (given.GetCount() > 0) {
        FreeFileListA(&mFileList);
        mFileList.CopyPtrCtrl(&given);
    }
    RecomputeTotal();
}

IFileRadarDataSource* CRadarDevice_File::GetFileRadarDataSource() {
    CAutoBaseLock lock(&mLock);
    return mDataSource;
}

void CRadarDevice_File::SetDataFolder(const char* folder) {
    CAutoBaseLock lock(&mLock);
    CopyPath(mFolder, folder);
}

void CRadarDevice_File::GetDataFolder(CBaseStringA* out) {
    if (out == nullptr) return;
    CAutoBaseLock lock(&mLock);
    out->Set(mFolder);
}

void CRadarDevice_File::SetCompressData(int compressed) { mCompressed = compressed != 0 ? 1 : 0; }

int CRadarDevice_File::GetCompressData() const { return mCompressed; }

int CRadarDevice_File::RefreshFileList() {
    CAutoBaseLock lock(&mLock);
    FreeFileListA(&mFileList);
    mTotalMB = 0.0;
    if (mDataSource != nullptr) mDataSource->OnFileRadarGetFileList(&mFileList);
    if (mFileList.GetCount() == 0 && mFolder[0] != '\0') {
        GetLocalFolderFileListA(mFolder, nullptr, &mFileList, ".dat;.gz", 0, 1);
        mFileList.QuickSort(-1, -1, CompareReplayNames);
    }
    RecomputeTotal();
    return mFileList.GetCount();
}

void CRadarDevice_File::ClearFileList() {
    CAutoBaseLock lock(&mLock);
    FreeFileListA(&mFileList);
    mTotalMB = 0.0;
}

int CRadarDevice_File::GetFileCount() {
    CAutoBaseLock lock(&mLock);
    return mFileList.GetCount();
}

void CRadarDevice_File::GetFileName(int index, CBaseStringA* out) {
    if (out == nullptr) return;
    CAutoBaseLock lock(&mLock);
    out->Set(static_cast<const char*>(mFileList.GetAt(index)));
}

void CRadarDevice_File::GetCurrentPath(CBaseStringA* out) {
    if (out == nullptr) return;
    CAutoBaseLock lock(&mLock);
    out->Set(mPath);
}

int CRadarDevice_File::GetCurrentFileIndex() const { return mFileIndex; }

double CRadarDevice_File::GetTotalMB() const { return mTotalMB; }

double CRadarDevice_File::GetReadMB() const { return mReadMB; }

void CRadarDevice_File::SetLoopReadFile(int loop) { mLoop = loop != 0 ? 1 : 0; }

int CRadarDevice_File::GetLoopReadFile() const { return mLoop; }

void CRadarDevice_File::ForceSwitchFile() { mForceSwitch = 1; }

void CRadarDevice_File::SeekToPercent(int percent) { SeekToPos(mTotalMB.load() * percent / 100.0); }

void CRadarDevice_File::SeekToPos(double megabytes) {
    const double total = mTotalMB;
    if (std::isnan(megabytes) || megabytes < 0.0) megabytes = 0.0;
    mSeekPosition = megabytes > total ? total : megabytes;
}

int CRadarDevice_File::IsConnected() { return 1; }

int CRadarDevice_File::ReConnect() { return 1; }

void CRadarDevice_File::Start() {
    CAutoBaseLock lock(&mLock);
    mReadMB = 0.0;
    mFileIndex = 0;
    mEnded = 0;
    mSeekPosition = kNoSeek;
    // A switch asked for during the last run must not skip the first file of this one.
    mForceSwitch = 0;
    if (!OpenFile(0, 0)) ReportEnd();
    if (mDataSource != nullptr) mDataSource->OnFileRadarReadStart(mDataSourceUser);
}

void CRadarDevice_File::Stop() {
    CAutoBaseLock lock(&mLock);
    CloseFile();
    FreeFileListA(&mFileList);
}

int CRadarDevice_File::StartCmdMode(uint32_t, uint32_t) { return 1; }

int CRadarDevice_File::StopCmdMode() { return 1; }

void CRadarDevice_File::CleanCmdBuffer(uint32_t) {}

int CRadarDevice_File::GetReadBlockBufferSize() {
    // The recording's configuration comes from wherever the folder was made: a block is one
    // frame's bytes, within the bounds of the boards' blocks. A read of no bytes reads nothing,
    // so a size not above 0 would never end the replay; a huge one would ask for that much
    // memory at every read.
    const int bytesPerFrame = gRadarParameter.chipConfigInfo.bytesPerFrame;
    if (bytesPerFrame <= 0) {
        DbgOutputA(DBG_LEVEL_WARNING, "CRadarDevice_File: bytesPerFrame(%d) not above 0, block size %d used\r\n",
                   bytesPerFrame, kFallbackBlockSize);
        return kFallbackBlockSize;
    }
    if (bytesPerFrame > kMaxBlockSize) {
        DbgOutputA(DBG_LEVEL_INFO, "CRadarDevice_File: bytesPerFrame(%d) above %d, block size %d used\r\n",
                   bytesPerFrame, kMaxBlockSize, kMaxBlockSize);
        return kMaxBlockSize;
    }
    return bytesPerFrame;
}

int CRadarDevice_File::ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    if (mEnded || buf == nullptr || len <= 0) return 0;
    {
        CAutoBaseLock lock(&mLock);
        if (mGzFile == nullptr && mPlainFile == nullptr) return 0;
    }
    mCancel = 0;
    const uint32_t start = MS_GetTime();
    int got = 0;
    while (got < len) {
        if (MS_GetTime() - start > timeoutMs || mCancel) break;
        const int n = ReadFileData(buf + got, len - got);
        if (n <= 0) break;
        got += n;
        // A block ends with its file, so it never mixes bytes of two files.
        if (!waitFull || mFileFinished) break;
    }
    return got;
}

void CRadarDevice_File::CancelRead() { mCancel = 1; }

int CRadarDevice_File::GetRegisterItemReadMaxCount(int, int) { return 1; }

int CRadarDevice_File::GetRegisterItemWriteMaxCount(int, int) { return 1; }

int CRadarDevice_File::ReadRegisterItem(int, int, uint16_t, uint32_t, uint32_t*) { return 0; }

int CRadarDevice_File::WriteRegisterItem(int, int, uint16_t, uint32_t, uint32_t) { return 1; }

int CRadarDevice_File::WriteRegisterItem_NoCheckAck(int, int, uint16_t, uint32_t, uint32_t) { return 1; }

int CRadarDevice_File::ReadRegisterItemList(int, int, uint16_t, const uint32_t*, uint32_t*, int) { return 1; }

int CRadarDevice_File::WriteRegisterItemList(int, int, uint16_t, const uint32_t*, const uint32_t*, int) {
    return 0;
}

int CRadarDevice_File::WriteRegisterItemList_NoCheckAck(int, int, uint16_t, const uint32_t*, const uint32_t*,
                                                        int) {
    return 0;
}

int CRadarDevice_File::ReadFPGARegisterItem(int, uint16_t, uint32_t, uint32_t*) { return 0; }

int CRadarDevice_File::ReadFPGARegisterItemList(int, uint16_t, const uint32_t*, uint32_t*, int) { return 0; }

int CRadarDevice_File::WriteFPGARegisterItem(int, uint16_t, uint32_t, uint32_t) { return 0; }

int CRadarDevice_File::WriteFPGARegisterItemList(int, uint16_t, const uint32_t*, const uint32_t*, int) {
    return 0;
}

void CRadarDevice_File::GetVersion(CBaseStringA* out) {
    if (out != nullptr) out->Set("FILE_1.0.0");
}

void CRadarDevice_File::GetSerialNumber(CBaseStringA* out) {
    if (out != nullptr) out->Set("F_01_0000");
}

int CRadarDevice_File::ReadCmdData(uint8_t*, int, uint32_t, int) { return 0; }

int CRadarDevice_File::WriteCmdData(const uint8_t*, int, uint32_t) { return 0; }

void CRadarDevice_File::ResetCmdInputBuffer(uint32_t) {}

void CRadarDevice_File::CloseFile() {
    if (mGzFile != nullptr) delete mGzFile;
    mGzFile = nullptr;
    if (mPlainFile != nullptr) std::fclose(mPlainFile);
    mPlainFile = nullptr;
    mFileFinished = 0;
}

int CRadarDevice_File::OpenFile(int index, int64_t offset) {
    CloseFile();
    mPath[0] = '\0';
    // An index outside the list (an empty list, say) is a file that cannot be opened.
    const char* name = static_cast<const char*>(mFileList.GetAt(index));
    if (index < 0 || name == nullptr) return 0;
    if (mDataSource != nullptr) {
        char buffer[kPathChars];
        CopyPath(buffer, name);
        // The callback's offset is an int: it sees a larger one clamped, and only a changed
        // value replaces the 64-bit offset.
        const int shown = ClampOffsetForCallback(offset);
        int asked = shown;
        if (mDataSource->OnFileRadarReadFileStart(buffer, &asked, mDataSourceUser) != 0) {
            buffer[kPathChars - 1] = '\0';
            CopyPath(mPath, buffer);
        }
        if (asked != shown) offset = asked;
    } else {
        CopyPath(mPath, name);
    }
    if (!IsReplayableFile(mPath, nullptr)) return CannotRead(mPath, "missing or not a file");
    if (mCompressed) {
        mGzFile = new ReplayGzipReader();
        if (!mGzFile->Open(mPath)) {
            const int error = errno;
            CloseFile();
            return CannotRead(mPath, std::strerror(error));
        }
    } else {
        mPlainFile = std::fopen(mPath, "rb");
        if (mPlainFile == nullptr) return CannotRead(mPath, std::strerror(errno));
    }
    if (offset > 0) {
        const bool moved = mGzFile != nullptr ? mGzFile->Skip(offset) : fseeko(mPlainFile, offset, SEEK_SET) == 0;
        // A start beyond the data leaves nothing to read: the next read moves on.
        if (!moved) mFileFinished = 1;
        mReadMB = mReadMB + static_cast<double>(offset) / kBytesPerMB;
    }
    DbgOutputA(DBG_LEVEL_INFO, "read data file %s\r\n", mPath);
    return 1;
}

int CRadarDevice_File::ReadOpenFile(void* buf, int len) {
    if (mPlainFile != nullptr) {
        const size_t got = std::fread(buf, 1, static_cast<size_t>(len), mPlainFile);
        if (got < static_cast<size_t>(len)) {
            if (std::ferror(mPlainFile)) DbgOutputA(DBG_LEVEL_WARNING, "read data file %s failed\r\n", mPath);
            mFileFinished = 1;
        }
        return static_cast<int>(got);
    }
    if (mGzFile == nullptr) return 0;
    const int got = mGzFile->Read(buf, len);
    if (mGzFile->AtEnd()) {
        // A damaged or cut file ends here; what was decoded before the damage is kept.
        if (mGzFile->Failed())
            DbgOutputA(DBG_LEVEL_WARNING, "read data file %s failed: %s\r\n", mPath, mGzFile->ErrorText());
        mFileFinished = 1;
    }
    return got;
}

int CRadarDevice_File::SwitchToNextFile() {
    if (mDataSource != nullptr) mDataSource->OnFileRadarReadFileEnd(mPath, mDataSourceUser);
    int index = mFileIndex + 1;
    if (index >= mFileList.GetCount() && mLoop) {
        index = 0;
        mReadMB = 0.0;
        if (mDataSource != nullptr) mDataSource->OnFileRadarReadLoopStart(mDataSourceUser);
    }
    mFileIndex = index;
    mForceSwitch = 0;
    if (OpenFile(index, 0)) return 1;
    ReportEnd();
    return 0;
}

void CRadarDevice_File::ApplyPendingSeek(double position) {
    const int count = mFileList.GetCount();
    double remaining = position;
    double before = 0.0;
    int index = 0;
    for (; index < count; ++index) {
        const double size = FileSizeMB(static_cast<const char*>(mFileList.GetAt(index)));
        // Beyond all files the last one opens at the remainder (and ends at once).
        if (size >= remaining || index == count - 1) break;
        remaining -= size;
        before += size;
    }
    mFileIndex = index;
    mReadMB = before;
    if (!OpenFile(index, std::llround(remaining * kBytesPerMB))) ReportEnd();
}

int CRadarDevice_File::ReadFileData(void* buf, int len) {
    CAutoBaseLock lock(&mLock);
    const double seek = mSeekPosition.exchange(kNoSeek);
    if (seek >= 0.0) ApplyPendingSeek(seek);
    int got = 0;
    // A file that gave nothing at its end is passed at once, once per listed file at most, so a
    // looping list of empty files cannot spin here.
    const int attempts = mFileList.GetCount() + 1;
    for (int attempt = 0; attempt < attempts && !mEnded; ++attempt) {
        if ((mForceSwitch || mFileFinished) && !SwitchToNextFile()) break;
        got = ReadOpenFile(buf, len);
        if (got > 0 || !mFileFinished) break;
    }
    mReadMB = mReadMB + got / kBytesPerMB;
    if (mDataSource != nullptr) mDataSource->OnFileRadarReadProcess(mTotalMB, mReadMB);
    return got;
}

double CRadarDevice_File::FileSizeMB(const char* path) const {
    uintmax_t size = 0;
    if (!IsReplayableFile(path, &size)) return 0.0;
    if (mCompressed) return static_cast<double>(GzipUncompressedSize(path, size)) / kBytesPerMB;
    return static_cast<double>(size) / kBytesPerMB;
}

void CRadarDevice_File::RecomputeTotal() {
    double total = 0.0;
    const int count = mFileList.GetCount();
    for (int i = 0; i < count; ++i) total += FileSizeMB(static_cast<const char*>(mFileList.GetAt(i)));
    mTotalMB = total;
}

void CRadarDevice_File::ReportEnd() {
    CloseFile();
    mEnded = 1;
    if (mDataSource != nullptr) mDataSource->OnFileRadarReadEnd(mDataSourceUser);
}
