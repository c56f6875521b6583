#pragma once
// The test tool's main dialog: port, baud rate, report period and light-zone thresholds; Start
// opens the logs, routes the trace channel into the report log, opens the port and runs the
// reader thread "DataParse"; a 50 ms timer drives the chart, the lights, the lid and the range.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseThread.h"
#include "common/base/IThreadFuncInterface.h"
#include "common/comm/CSerialUtil.h"
#include "sttool/chart/CWaveWnd.h"
#include "sttool/controls/CColorStatic.h"
#include "sttool/controls/CDigitalEdit.h"
#include "sttool/controls/CWndResizeTool.h"
#include "sttool/dialog/CLidStateLogic.h"
#include "sttool/dialog/CSerialFrameScanner.h"
#include "sttool/ui/Dialog.h"

class CZOLT_ZyphK207_STToolDlg : public ui::Dialog, public IThreadFuncInterface, private ILidPictureSink {
public:
    enum { kTimerDisplay = 1, kDisplayPeriodMs = 50, kHistoryMs = 15000 };

    // programFolder: where "image", "Log" and the program file are looked for; null: the
    // running program's own folder.
    explicit CZOLT_ZyphK207_STToolDlg(const char* programFolder = nullptr);
    ~CZOLT_ZyphK207_STToolDlg() override;

    // Makes the window from template 102 (which runs the initialisation).
    bool Create();

    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnSysCommand(int id) override;
    void OnTimer(UINT id) override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    // A posted WM_CLOSE closes the dialog by its normal path.
    void OnMessage(const MSG& msg) override;
    // A termination callback: posts WM_CLOSE to the dialog whose handle is the user value.
    static void CloseOnTermination(void* dialogHandle, int signalNumber);

    // For a process that ends without the close path (its display is gone): the reader stops
    // and both logs are flushed and closed, as at Stop. Touches no window; may run again.
    void CloseLogsAtExit();

    void RefreshPortList();
    // Selects the port list's item of that name ("COM7"); false when it is not listed.
    bool SelectPort(const char* name);
    void ResetWaveChart();
    void InitStaticControls();
    void SetLidState(int state);
    void OnButtonStartStop();

    // The reader thread's body (value 0).
    int ThreadLoop(uint64_t value) override;

    // The history's element count for a report period: 15000 / clamp(period, 1, 15000).
    static int HistoryCountOf(int reportTimeMS);

    bool IsRunning() const { return mRunning != 0; }
    int GetLatestRange() const { return mLatestRange.load(); }
    std::vector<int> CopyHistory();
    int GetLidState() const { return mLid.GetLidState(); }
    const std::string& GetDataLogPath() const { return mDataLogPath; }
    const std::string& GetReportLogPath() const { return mReportLogPath; }
    CWaveWnd& GetWaveChart() { return mWave; }
    CColorStatic& GetLight(int index) { return mLights[index]; }
    CColorStatic& GetLidPicture() { return mLidPicture; }
    CColorStatic& GetRangeText() { return mRangeText; }

    // Settings (defaults as the settings file's).
    int mRangeCMMax = 250;
    int mLevel0DistanceCM = 20;
    int mLevel1DistanceCM = 60;
    int mLevel2DistanceCM = 130;
    int mLevel3DistanceCM = 200;
    int mReportTimeMS = 50;
    int mNobodyDebounceTime = 1000;

private:
    void ShowLidStill(const wchar_t* fileName) override;
    void PlayLidAnimation(const wchar_t* fileName) override;

    void ReadSettingsFromEdits();
    void SaveSettings();
    void OpenLogs();
    void CloseLogs();
    void StopReader();
    void EnableInputs(bool enable);
    std::wstring ImagePath(const wchar_t* fileName) const;
    void ShowRange(int range);
    static void OnFrame(void* user, int range, int gesture);
    static void ReportLogCallback(void* user, int level, const char* line, int length);

    std::string mProgramFolder;
    void* mEULAHandle = nullptr;
    CWndResizeTool mResize;
    double mLayoutScale = 1.0;

    CColorStatic mLights[3];
    CDigitalEdit mLevelEdits[4];
    CColorStatic mLidPicture;
    CColorStatic mRangeText;
    // The read-out's text as last set, its memory reused from tick to tick.
    std::wstring mRangeString;
    CColorStatic mChartFrame;
    CWaveWnd mWave;

    CSerialUtil mSerial;
    int mRunning = 0;
    std::atomic<int> mStopFlag{0};
    CBaseThread mReaderThread;
    std::atomic<int> mLatestRange{0};
    std::atomic<int> mLatestGesture{0};

    // One lock for the reader's shift of the history, the tick's copy and the replacement.
    CBaseLock mHistoryLock;
    std::vector<int> mHistory;
    CSerialFrameScanner mScanner;

    FILE* mDataLog = nullptr;
    FILE* mReportLog = nullptr;
    std::string mDataLogPath, mReportLogPath;

    Gdiplus::Bitmap* mLightPictures[4] = {nullptr, nullptr, nullptr, nullptr};
    CLidStateLogic mLid;
};
