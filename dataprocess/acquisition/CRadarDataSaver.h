#pragma once
// Records the raw device stream of live operation: plain or gzip files in a recording folder,
// rotated by size, at most a given number kept, with "FILE_Radar_Config.ini" beside them so
// the folder replays with its own configuration. Every operation takes the saver's lock; the
// source's writer holds it for one block, so StopSaveToFile waits for the block in progress.
#include <cstdint>
#include <cstdio>

#include "common/base/CBaseLock.h"
#include "common/base/CPtrListCtrl.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataSaver {
public:
    CRadarDataSaver();
    virtual ~CRadarDataSaver();
    CRadarDataSaver(const CRadarDataSaver&) = delete;
    CRadarDataSaver& operator=(const CRadarDataSaver&) = delete;

    // Empty: the working directory (never the root).
    void SetBaseFolder(const char* folder);
    // Megabytes per file; below 1 no rotation.
    void SetSizeLimitMB(int megabytes);
    // Files kept in one recording; 0 or less keeps all.
    void SetCountLimit(int count);
    // Non-zero: every recording reuses "<base>/RadarData_Update", emptied first.
    void SetOverrideMode(int enable);
    void SetCompress(int enable);
    // Non-zero: files named after the date and time they open, else numbered from 1.
    void SetFileNameUseSystemTime(int enable);

    void StartSaveToFile();
    void StopSaveToFile();
    // 1 while recording; 0 once a data file could not be opened.
    int IsSaveingFile();
    // Before each block: rotates to the next file when the current one is full.
    void OpenNextFile();
    // Rotates when due and writes the block whole; flushes at most once a second. Nothing
    // unless recording.
    void SaveBlock(const void* data, uint32_t length);
    // The recording folder of the current (or last) recording.
    const char* GetRecordFolder() const { return mRecordFolder; }

private:
    void CloseFile();
    void FreePathList();
    int IsPathInList(const char* path);
    void WriteConfigFile();
    void MakeRecordFolder();
    // Adds "_2", "_3", ... before the extension while the name is taken.
    void MakeUniquePath(char* path, const char* folder, const char* stem, const char* ext);

    char mBaseFolder[260];
    char mRecordFolder[260];
    int mSizeLimitMB;
    int mCountLimit;
    double mCurrentMB;
    int mOverrideMode;
    int mCompress;
    void* mGzFile;
    FILE* mPlainFile;
    int mFileNumber;
    int mUseSystemTime;
    int mOpenFailed;
    CPtrListCtrl mPaths;
    CBaseLock mLock;
    int mSaving;
    uint32_t mLastFlush;
    uint32_t mLastWriteError;
};
