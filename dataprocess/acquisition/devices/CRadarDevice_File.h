#pragma once
// CRadarDevice_File: plays recorded raw streams back behind IRadarDevice, so the source filter and
// everything after it cannot tell a replay from a board. The files of a list are read one after
// the other (plain, or gzip when the compressed flag is set), optionally in a loop; a seek moves
// to a position given in MiB (bytes / 1048576) of the whole list. Progress and every file change
// go to an optional IFileRadarDataSource, which may also supply the list and redirect or skip
// files.
//
// Sizes of gzip files are the uncompressed ones, taken from the stream's trailer: exact for a
// single-member file under 4 GiB (what the recorder writes), approximate otherwise.
//
// Threads: ReadData (and the data-source callbacks it makes) runs on the source's reader thread.
// The seek, loop, force-switch and cancel setters only store a value that the reader picks up at
// its next read. The list, the data source and the total are guarded by a lock of their own.
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CPtrArrayCtrl.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ReplayGzipReader;

// The replay order of recorded files: a null name first (two nulls are equal), then the shorter
// name, then names of equal length compared ignoring ASCII case. So RadarData_9.dat comes before
// RadarData_10.dat. Result < 0, 0 or > 0 like strcmp.
ZOLT_DATAPROCESS_API int CompareReplayFileName(const char* a, const char* b);

class ZOLT_DATAPROCESS_API CRadarDevice_File : public IRadarDevice {
public:
    CRadarDevice_File();
    ~CRadarDevice_File() override;
    CRadarDevice_File(const CRadarDevice_File&) = delete;
    CRadarDevice_File& operator=(const CRadarDevice_File&) = delete;

    // Registers the data source (null removes it). With a source, the files its
    // OnFileRadarGetFileList gives (names allocated with new char[]; the device owns and frees
    // them) replace the list, when it gives any, and the total is recomputed.
    void SetFileRadarDataSource(IFileRadarDataSource* source, uint64_t user);
    IFileRadarDataSource* GetFileRadarDataSource();

    // Replay set-up, while the device is stopped: the folder the list is read from and whether
    // the files are gzip streams (the file names do not decide).
    void SetDataFolder(const char* folder);
    void GetDataFolder(CBaseStringA* out);
    void SetCompressData(int compressed);
    int GetCompressData() const;
    // Fills the list for the next Start and recomputes the total: from the data source when one
    // is set and it gives at least one file, otherwise the folder's ".dat" and ".gz" files sorted
    // with CompareReplayFileName. Returns the number of files.
    int RefreshFileList();
    // Empties the list (names released) and resets the total.
    void ClearFileList();
    int GetFileCount();
    // The list's name at index into out (empty when index is outside the list).
    void GetFileName(int index, CBaseStringA* out);
    // The path of the open file (empty when none).
    void GetCurrentPath(CBaseStringA* out);
    int GetCurrentFileIndex() const;

    // Total size of the listed files that can be opened, and the position reached, in MiB.
    double GetTotalMB() const;
    double GetReadMB() const;

    // Non-zero: after the last file the list starts again at its first file.
    void SetLoopReadFile(int loop);
    int GetLoopReadFile() const;
    // The next read moves on to the next file.
    void ForceSwitchFile();
    // Seeks at the next read to total x percent / 100, or to megabytes; both limited to
    // [0, total].
    void SeekToPercent(int percent);
    void SeekToPos(double megabytes);

    int IsConnected() override;
    int ReConnect() override;
    // Opens the first file (reporting OnFileRadarReadEnd when it cannot), then reports
    // OnFileRadarReadStart.
    void Start() override;
    // Closes the open file and empties the list.
    void Stop() override;
    int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) override;
    int StopCmdMode() override;
    void CleanCmdBuffer(uint32_t ms) override;
    // bytesPerFrame of gRadarParameter, one frame a block: at most 102400, and 4096 when it is
    // not above 0 (both traced).
    int GetReadBlockBufferSize() override;
    // Bytes read from the current file (a block never mixes two files); 0 once the list has
    // ended, until the next Start.
    int ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    void CancelRead() override;
    int GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) override;
    int GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) override;
    int ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                         uint32_t* value) override;
    int WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                          uint32_t value) override;
    int WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                     uint32_t value) override;
    int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                             uint32_t* value, int n) override;
    int WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                              const uint32_t* value, int n) override;
    int WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                         const uint32_t* addr, const uint32_t* value, int n) override;
    int ReadFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t* value) override;
    int ReadFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                 uint32_t* value, int n) override;
    int WriteFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t value) override;
    int WriteFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                  const uint32_t* value, int n) override;
    // "FILE_1.0.0" and "F_01_0000".
    void GetVersion(CBaseStringA* out) override;
    void GetSerialNumber(CBaseStringA* out) override;
    int ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    int WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) override;
    void ResetCmdInputBuffer(uint32_t ms) override;

private:
    // 1 when the file at index opened at offset bytes.
    int OpenFile(int index, int64_t offset);
    void CloseFile();
    // One read from the list's current position: seek, file change, read, progress.
    int ReadFileData(void* buf, int len);
    // Bytes from the open file; marks the file finished at its end or at a read error.
    int ReadOpenFile(void* buf, int len);
    // The open file's replacement after its end, or after a forced switch; 0 when none opened.
    int SwitchToNextFile();
    void ApplyPendingSeek(double position);
    // The replay size of one file in MiB (0 when it cannot be opened).
    double FileSizeMB(const char* path) const;
    void RecomputeTotal();
    void ReportEnd();

    CBaseLock mLock;  // the list, the data source, the total and the open file
    IFileRadarDataSource* mDataSource;
    uint64_t mDataSourceUser;
    char mFolder[260];
    char mPath[260];
    std::atomic<int> mCompressed;
    ReplayGzipReader* mGzFile;  // open while a gzip file is being read
    FILE* mPlainFile;
    std::atomic<int> mFileFinished;  // the open file has reached its end or failed
    std::atomic<int> mEnded;
    std::atomic<int> mForceSwitch;
    CPtrArrayCtrl mFileList;
    std::atomic<int> mFileIndex;
    std::atomic<int> mLoop;
    std::atomic<double> mTotalMB;
    std::atomic<double> mReadMB;
    std::atomic<double> mSeekPosition;  // MiB, -1 when no seek is pending
    std::atomic<int> mCancel;
};
