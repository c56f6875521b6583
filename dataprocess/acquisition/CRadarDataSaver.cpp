/*
 * Writes data blocks to a chain of plain or gzip files inside a recording folder. StartSaveToFile
 * prepares the folder and its configuration; the data file is opened by the first SaveBlock, which
 * goes through OpenNextFile to open, rotate and trim. The paths of the kept files are heap strings
 * in mPaths, oldest at the head, and that order decides what is deleted. SaveBlock calls
 * OpenNextFile with mLock already held, so the lock has to be re-entrant. A failed open ends
 * writing until the next start.
 */
#include "dataprocess/acquisition/CRadarDataSaver.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "common/base/FileData.h"
#include "common/base/FileInfo.h"
#include "common/base/FileNameMaker.h"
#include "common/base/FolderTree.h"
#include "common/base/MSTime.h"
#include "dataprocess/parameter/RadarConfigFile.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr uint32_t kFlushIntervalMs = 1000;
constexpr double kBytesPerMB = 1048576.0;
constexpr int kPathMax = 260;

void CopyText(char* out, const char* text) {
    std::snprintf(out, kPathMax, "%s", text != nullptr ? text : "");
}

// folder + "/" + name; an empty folder is the working directory.
void JoinPath(char* out, const char* folder, const char* name) {
    if (folder[0] == '\0') {
        std::snprintf(out, kPathMax, "./%s", name);
        return;
    }
    // The empty folder has returned above, so n is at least 1 and folder[n - 1] exists. "/data/"
    // and "x" give "/data/x", without a doubled slash.
    const size_t n = std::strlen(folder);
    const bool slash = folder[n - 1] == '/' || folder[n - 1] == '\\';
    std::snprintf(out, kPathMax, "%s%s%s", folder, slash ? "" : "/", name);
}

int IsSamePath(const void* item, const void* key) {
    return std::strcmp(static_cast<const char*>(item), static_cast<const char*>(key)) == 0;
}
}  // namespace

CRadarDataSaver::CRadarDataSaver()
    : mSizeLimitMB(0),
      mCountLimit(1),
      mCurrentMB(0.0),
      mOverrideMode(0),
      mCompress(0),
      mGzFile(nullptr),
      mPlainFile(nullptr),
      mFileNumber(0),
      mUseSystemTime(0),
      mOpenFailed(0),
      mSaving(0),
      mLastFlush(0),
      mLastWriteError(0) {
    mBaseFolder[0] = '\0';
    mRecordFolder[0] = '\0';
}

CRadarDataSaver::~CRadarDataSaver() {
    CAutoBaseLock guard(&mLock);
    CloseFile();
    FreePathList();
}

void CRadarDataSaver::SetBaseFolder(const char* folder) {
    CAutoBaseLock guard(&mLock);
    CopyText(mBaseFolder, folder);
}

void CRadarDataSaver::SetSizeLimitMB(int megabytes) {
    CAutoBaseLock guard(&mLock);
    mSizeLimitMB = megabytes;
}

void CRadarDataSaver::SetCountLimit(int count) {
    CAutoBaseLock guard(&mLock);
    mCountLimit = count;
}

void CRadarDataSaver::SetOverrideMode(int enable) {
    CAutoBaseLock guard(&mLock);
    mOverrideMode = enable;
}

void CRadarDataSaver::SetCompress(int enable) {
    CAutoBaseLock guard(&mLock);
    mCompress = enable;
}

void CRadarDataSaver::SetFileNameUseSystemTime(int enable) {
    CAutoBaseLock guard(&mLock);
    mUseSystemTime = enable;
}

// Nulling both handles makes a second call do nothing, and it is how OpenNextFile knows that no
// file is open.
void CRadarDataSaver::CloseFile() {
    if (mGzFile != nullptr) gzclose(static_cast<gzFile>(mGzFile));
    if (mPlainFile != nullptr) std::fclose(mPlainFile);
    mGzFile = nullptr;
    mPlainFile = nullptr;
}

void CRadarDataSaver::FreePathList() {
    while (!mPaths.IsEmpty()) delete[] static_cast<const char*>(mPaths.DeleteHead());
}

// A listed path counts as taken even if its file was deleted from outside. Reusing it would put
// the path in the list twice, and trimming the older entry would then remove the newer file.
int CRadarDataSaver::IsPathInList(const char* path) {
    return mPaths.FindFirst(path, &IsSamePath) >= 0 ? 1 : 0;
}

// path must hold kPathMax bytes. With stem "RadarData_1" and ext "gz" the tries are
// RadarData_1.gz, RadarData_1_2.gz, RadarData_1_3.gz; an empty ext, used for folders, adds no dot.
void CRadarDataSaver::MakeUniquePath(char* path, const char* folder, const char* stem, const char* ext) {
    char name[kPathMax];
    std::snprintf(name, sizeof name, "%s%s%s", stem, ext[0] != '\0' ? "." : "", ext);
    JoinPath(path, folder, name);
    // Two files (or recordings) in one second would otherwise share a name, and "wb" would
    // truncate the one just written.
    for (int n = 2; IsFileExistA(path) || IsPathInList(path); ++n) {
        std::snprintf(name, sizeof name, "%s_%d%s%s", stem, n, ext[0] != '\0' ? "." : "", ext);
        JoinPath(path, folder, name);
    }
}

void CRadarDataSaver::MakeRecordFolder() {
    if (mOverrideMode) {
        JoinPath(mRecordFolder, mBaseFolder, "RadarData_Update");
        RemoveFileA(mRecordFolder, nullptr, 1, 1);
        return;
    }
    char stamp[kPathMax];
    GetFileNameByDateA(stamp, "", nullptr, nullptr, 0, 1, 0);
    MakeUniquePath(mRecordFolder, mBaseFolder, stamp, "");
}

void CRadarDataSaver::WriteConfigFile() {
    // A local record: the live one stays as it is.
    std::unique_ptr<tagRADARPARAMETER> copy(new tagRADARPARAMETER());
    ZOLT_Interface_RadarParameter_Copy(copy.get(), &gRadarParameter);
    // Loaded later, the file says that nothing is being recorded and that the data lies in this
    // folder.
    copy->dataSaveInfo.saveData = 0;
    CopyText(copy->dataSaveInfo.dataPath, mRecordFolder);
    CBaseStringA text;
    ZOLT_Interface_RadarParameter_SaveToBuffer(&text, copy.get());
    char path[kPathMax];
    JoinPath(path, mRecordFolder, "FILE_Radar_Config.ini");
    WriteFileDataA(path, text.GetString(), static_cast<uint64_t>(text.GetLength()), 0);
}

void CRadarDataSaver::StartSaveToFile() {
    CAutoBaseLock guard(&mLock);
    mSaving = 1;
    mLastFlush = MS_GetTime();
    mLastWriteError = 0;
    mCurrentMB = 0.0;
    // The old file is closed and the path list emptied before MakeRecordFolder, which may clear
    // the folder and searches that list. Files of an earlier recording are no longer counted or
    // trimmed by this one.
    CloseFile();
    mFileNumber = 0;
    mOpenFailed = 0;
    FreePathList();
    MakeRecordFolder();
    // The folder has to exist before WriteConfigFile and the first data file, since opening a file
    // does not create its directory.
    RecursiveCreateDirectoryA(mRecordFolder);
    DbgOutputA(DBG_LEVEL_INFO, "StartSaveToFile: data path=%s\r\n", mRecordFolder);
    WriteConfigFile();
}

void CRadarDataSaver::StopSaveToFile() {
    CAutoBaseLock guard(&mLock);
    if (!mSaving) return;
    mSaving = 0;
    CloseFile();
    FreePathList();
    mCurrentMB = 0.0;
}

int CRadarDataSaver::IsSaveingFile() {
    CAutoBaseLock guard(&mLock);
    return mSaving && !mOpenFailed ? 1 : 0;
}

void CRadarDataSaver::OpenNextFile() {
    CAutoBaseLock guard(&mLock);
    if (mOpenFailed) return;
    const bool open = mGzFile != nullptr || mPlainFile != nullptr;
    // mCurrentMB counts bytes before compression and loses its fraction here: with a limit of 10,
    // a file at 10.9 stays open and one at 11.0 is closed. The test runs before a block is
    // written, so a block is not split across files.
    if (open && (mSizeLimitMB < 1 || static_cast<int64_t>(mCurrentMB) <= mSizeLimitMB)) return;
    CloseFile();
    mCurrentMB = 0.0;
    if (mCountLimit > 0) {
        // Makes room for the file about to be opened: with a limit of 3 and 3 listed files, excess
        // is 3 - 3 + 1 = 1, so the oldest goes and the new one is the third.
        for (int excess = mPaths.GetCount() - mCountLimit + 1; excess > 0; --excess) {
            const char* oldest = static_cast<const char*>(mPaths.DeleteHead());
            std::remove(oldest);
            delete[] oldest;
        }
    }
    const char* ext = mCompress ? "gz" : "dat";
    char stem[kPathMax];
    if (mUseSystemTime)
        GetFileNameByDateA(stem, "", "RadarData_", nullptr, 0, 1, 0);
    else
        std::snprintf(stem, sizeof stem, "RadarData_%d", mFileNumber + 1);
    char path[kPathMax];
    MakeUniquePath(path, mRecordFolder, stem, ext);
    if (mCompress)
        mGzFile = gzopen(path, "wb2");
    else
        mPlainFile = std::fopen(path, "wb");
    if (mGzFile == nullptr && mPlainFile == nullptr) {
        // Reported, and IsSaveingFile says so: a silent stop would read as still recording.
        mOpenFailed = 1;
        DbgOutputA(DBG_LEVEL_ERROR, "OpenNextFile: cannot open %s, recording stopped\r\n", path);
        return;
    }
    // The list owns this copy, since path is a local buffer; FreePathList or the trimming above
    // deletes it.
    const size_t n = std::strlen(path) + 1;
    char* copy = new char[n];
    std::memcpy(copy, path, n);
    mPaths.AddData(copy, -1);
    ++mFileNumber;
}

void CRadarDataSaver::SaveBlock(const void* data, uint32_t length) {
    CAutoBaseLock guard(&mLock);
    if (!mSaving) return;
    OpenNextFile();
    if ((mGzFile == nullptr && mPlainFile == nullptr) || data == nullptr || length == 0) return;
    mCurrentMB += length / kBytesPerMB;
    bool ok;
    if (mGzFile != nullptr) {
        ok = gzwrite(static_cast<gzFile>(mGzFile), data, length) == static_cast<int>(length);
    } else {
        const auto* bytes = static_cast<const unsigned char*>(data);
        size_t written = 0;
        // fwrite may take part of the block, so go on from there; 0 bytes means an error and ends
        // the loop.
        while (written < length) {
            const size_t n = std::fwrite(bytes + written, 1, length - written, mPlainFile);
            if (n == 0) break;
            written += n;
        }
        ok = written == length;
    }
    const uint32_t now = MS_GetTime();
    // 0 means no failure reported since the start. Later ones are logged at most once a second,
    // and the unsigned difference stays right when the millisecond counter wraps.
    if (!ok && (mLastWriteError == 0 || static_cast<uint32_t>(now - mLastWriteError) > kFlushIntervalMs)) {
        mLastWriteError = now;
        DbgOutputA(DBG_LEVEL_ERROR, "SaveBlock: cannot write %u bytes\r\n", length);
    }
    if (static_cast<uint32_t>(now - mLastFlush) > kFlushIntervalMs) {
        mLastFlush = now;
        // A sync flush leaves the gzip stream decodable up to here if the process dies.
        if (mGzFile != nullptr)
            gzflush(static_cast<gzFile>(mGzFile), Z_SYNC_FLUSH);
        else
            std::fflush(mPlainFile);
    }
}
