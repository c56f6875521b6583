/*
 * Runs the sensor display: a reader thread takes bytes from the serial port, logs them and finds
 * frames, and a timer on the window's side turns the latest frame into chart, lights, lid picture
 * and read-out. The two sides meet in mLatestRange and mLatestGesture, which are atomic, and in
 * mHistory, which mHistoryLock guards. Start reads the edits, opens the logs and the port and then
 * starts thread and timer; Stop and OnDestroy end the reader before the logs close. Lid decisions
 * are made in mLid, which calls back into ShowLidStill and PlayLidAnimation.
 */
#include "sttool/dialog/CZOLT_ZyphK207_STToolDlg.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/DbgOutput.h"
#include "common/base/FileData.h"
#include "common/base/FileInfo.h"
#include "common/base/FileNameMaker.h"
#include "common/base/FolderTree.h"
#include "common/base/GetFileVersion.h"
#include "common/base/MSTime.h"
#include "common/base/ProcessInfo.h"
#include "common/base/WindowMessage.h"
#include "common/comm/SerialPortName.h"
#include "common/platform/process_ids.h"
#include "sttool/app/AppConfig.h"
#include "sttool/dialog/STToolDlgTemplate.h"
#include "sttool/dlgresource/ZOLT_EULADlg.h"
#include "sttool/gdiplus/GdiplusBitmaps.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/gdiplus/WideText.h"
#include "sttool/ui/Backend.h"
#include "sttool/ui/ComboBox.h"
#include "sttool/ui/SysColors.h"

namespace {

constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr int kDefaultBaudRate = 256000;
constexpr int kReaderStackSize = 0x400000;
// Reads ask for one frame at most; the time-out bounds the reaction to Stop.
constexpr uint32_t kReadLength = 5;
constexpr uint32_t kReadTimeoutMs = 1000;
// An unplugged port reads nothing at once; the reader then polls at this pace instead of spinning.
constexpr uint32_t kClosedPortPollMs = 50;
// Names in the millisecond form tried when a log name of the same second exists.
constexpr int kLogNameTries = 20;

// Disabled while running: the port, baud rate, report time and distances are read at Start, so a
// later edit would have no effect on the run.
const int kInputIds[] = {IDC_BUTTON_REFRESH, IDC_COMBO_PORT, IDC_EDIT_BAUD, IDC_EDIT_REPORT_TIME,
                         IDC_EDIT_LEVEL0,    IDC_EDIT_LEVEL1, IDC_EDIT_LEVEL2, IDC_EDIT_LEVEL3};
// Entry 0 is the unlit picture that all three lights share; entries 1 to 3 are the lit picture of
// the light for that level.
const wchar_t* const kLightFiles[4] = {L"Light_Level0.png", L"Light_Level1.png", L"Light_Level2.png",
                                       L"Light_Level3.png"};

// A signed decimal; text that is not a number reads as 0.
int ReadInt(const std::wstring& text) {
    // Digits at the front count, so "12cm" reads as 12. The clamp matters where long is 64 bits
    // wide and could hold more than an int.
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

std::string ProgramFolder() {
    char folder[260] = {};
    GetProgramPathA(static_cast<uint32_t>(PlatformProcessId()), folder);
    return folder;
}

// Opens a new log in the folder without ever truncating an existing one: a name of the same
// second (a second Start within it) takes the millisecond form.
FILE* OpenNewLog(const std::string& folder, const char* prefix, const char* ext, std::string* path) {
    for (int attempt = 0; attempt <= kLogNameTries; ++attempt) {
        char name[260] = {};
        GetFileNameByDateA(name, ext, prefix, "", 0, 1, attempt == 0 ? 0 : 1);
        const std::string candidate = folder + "/" + name;
        // "x": created here or not at all; "e": not inherited by programs the tool starts.
        FILE* file = std::fopen(candidate.c_str(), "wbxe");
        if (file != nullptr) {
            *path = candidate;
            return file;
        }
        if (IsFileExistA(candidate.c_str()) == 0) break;  // not a name clash: the folder fails
        // The millisecond has to move on before another name can differ; the first try needs no
        // wait, as the second uses the other form.
        if (attempt > 0) MS_Sleep(1);
    }
    path->clear();
    return nullptr;
}

// A null file is accepted and writes nothing, so callers need not check that a log could be
// opened. A write of 0 bytes, as on a full disk, ends the loop, which would otherwise repeat
// without progress.
void WriteAll(FILE* file, const void* data, size_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (file != nullptr && length > 0) {
        const size_t written = std::fwrite(p, 1, length, file);
        if (written == 0) break;
        p += written;
        length -= written;
    }
}

}  // namespace

CZOLT_ZyphK207_STToolDlg::CZOLT_ZyphK207_STToolDlg(const char* programFolder)
    : mProgramFolder(programFolder != nullptr ? programFolder : ProgramFolder()), mLid(this) {}

CZOLT_ZyphK207_STToolDlg::~CZOLT_ZyphK207_STToolDlg() {
    // The close sequence runs while this class is still whole.
    DestroyWindow();
    for (Gdiplus::Bitmap*& picture : mLightPictures) {
        Gdiplus_DeleteBitmap(picture);
        picture = nullptr;
    }
}

bool CZOLT_ZyphK207_STToolDlg::Create() {
    // The member objects are tied to their ids before the template makes the controls. The lights
    // and the level boxes are reached by adding to the first id, so each group's ids must be
    // consecutive.
    for (int i = 0; i < 3; ++i) SetItemWindow(IDC_LIGHT1 + i, &mLights[i]);
    for (int i = 0; i < 4; ++i) SetItemWindow(IDC_EDIT_LEVEL0 + i, &mLevelEdits[i]);
    SetItemWindow(IDC_LID_PICTURE, &mLidPicture);
    SetItemWindow(IDC_RANGE_TEXT, &mRangeText);
    SetItemWindow(IDC_CHART_FRAME, &mChartFrame);
    SetItemWindow(IDC_WAVE_CHART, &mWave);
    return CreateFromTemplate(nullptr, GetSTToolDlgTemplate());
}

// Number of samples that span kHistoryMs at one per report time. The clamp rules out a division by
// 0 and keeps the result at 1 or more: a report time of 0 counts as 1 ms, and one longer than
// kHistoryMs gives 1 sample.
int CZOLT_ZyphK207_STToolDlg::HistoryCountOf(int reportTimeMS) {
    return kHistoryMs / std::clamp(reportTimeMS, 1, static_cast<int>(kHistoryMs));
}

std::wstring CZOLT_ZyphK207_STToolDlg::ImagePath(const wchar_t* fileName) const {
    return PathToWide((mProgramFolder + "/image/").c_str()) + fileName;
}

// Order matters here: the light pictures and settings are loaded before InitStaticControls and
// ResetWaveChart, which use them, and the layout is recorded last, when the controls are set up.
bool CZOLT_ZyphK207_STToolDlg::OnInitDialog() {
    SetAboutMenuText(LoadSTToolString(IDS_ABOUTBOX));
    mEULAHandle = ZOLT_EULADlg_Create(GetSafeHwnd(), L"ZyphK207_ST", nullptr);
    ZOLT_EULADlg_CheckShowEULA(mEULAHandle);

    wchar_t program[260] = {}, version[260] = {};
    if (GetProgramNameW(static_cast<uint32_t>(PlatformProcessId()), 1, program) != 0)
        GetFileVersionW(program, version, 260);
    SetWindowText(GetWindowText() + L" v" + version);

    for (int i = 0; i < 4; ++i) mLightPictures[i] = Gdiplus_LoadBitmapFromFileW(ImagePath(kLightFiles[i]).c_str());

    mRangeCMMax = ReadAppConfigInt("RangeCMMax", mRangeCMMax);
    mLevel0DistanceCM = ReadAppConfigInt("Level0DistanceCM", mLevel0DistanceCM);
    mLevel1DistanceCM = ReadAppConfigInt("Level1DistanceCM", mLevel1DistanceCM);
    mLevel2DistanceCM = ReadAppConfigInt("Level2DistanceCM", mLevel2DistanceCM);
    mLevel3DistanceCM = ReadAppConfigInt("Level3DistanceCM", mLevel3DistanceCM);
    mNobodyDebounceTime = ReadAppConfigInt("NobodyDebounceTime", mNobodyDebounceTime);
    mReportTimeMS = ReadAppConfigInt("ReportTimeMS", mReportTimeMS);

    InitStaticControls();
    ResetWaveChart();
    RefreshPortList();
    GetDlgItem(IDC_EDIT_BAUD)->SetWindowText(std::to_wstring(kDefaultBaudRate));
    GetDlgItem(IDC_EDIT_REPORT_TIME)->SetWindowText(std::to_wstring(mReportTimeMS));
    const int levels[4] = {mLevel0DistanceCM, mLevel1DistanceCM, mLevel2DistanceCM, mLevel3DistanceCM};
    for (int i = 0; i < 4; ++i) {
        // The type comes first because the limits are stored in it. For this integer type LimitOf
        // ignores the tolerance and allows 0 to 250 inclusive.
        mLevelEdits[i].mValueType = DIGITAL_EDIT_UINT32;
        mLevelEdits[i].SetMinValue(0, 1e-16);
        mLevelEdits[i].SetMaxValue(250, 1e-16);
        mLevelEdits[i].SetWindowText(std::to_wstring(levels[i]));
    }
    mLidPicture.mLoop = 0;
    mLidPicture.mReturnToFirst = 0;
    SetLidState(LID_STATE_INIT);

    mResize.ForgetChildWindows();
    const RECT client = GetClientRect();
    mResize.mRecordedWidth = client.right;
    mResize.mRecordedHeight = client.bottom;
    mResize.mParent = this;
    mResize.RecordChildWindows(this);
    // Until this is set, OnSize returns at once, so sizing during creation cannot scale from an
    // unrecorded layout.
    mResize.mEnabled = 1;
    return true;
}

void CZOLT_ZyphK207_STToolDlg::InitStaticControls() {
    const COLORREF face = ui::GetSysColor(ui::COLOR_BTNFACE);
    const int points = static_cast<int>(22 * mLayoutScale);
    // SetContent copies the picture, so the three lights can share entry 0 while the dialog keeps
    // it.
    for (CColorStatic& light : mLights) light.SetContent(mLightPictures[0], face, L"", 0, 0, 1);
    mRangeText.SetContent(nullptr, face, LoadSTToolString(IDS_RANGE_ZERO), points, 1, 1);
    mChartFrame.SetContentFromPng(IDB_FRAME_PNG, face, L"", points, 1, 1);
    mLidPicture.SetContent(nullptr, face, L"", points, 0, 0);
}

// Called at start-up, on each Start and after a resize that took effect, and it empties the curve:
// the history is refilled with zeros at the length that mReportTimeMS calls for. Channel, axes and
// sample count are set again to match.
void CZOLT_ZyphK207_STToolDlg::ResetWaveChart() {
    mWave.mChannelCount = 1;
    mWave.Channel(0).shown = 1;
    mWave.mBackground = ui::GetSysColor(ui::COLOR_BTNFACE);
    mWave.mPlotFill = 1;
    mWave.mPlotPictureMode = 1;
    mWave.mPlotColor = 0xFFFFFFFF;
    Gdiplus_DeleteBitmap(mWave.mPlotPicture);
    mWave.mPlotPicture = Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", IDB_PLOT_PNG);
    // A bitmap object may exist although loading failed, so its status is checked and a bad one is
    // dropped to null.
    if (mWave.mPlotPicture != nullptr && Gdiplus_BitmapOK(mWave.mPlotPicture) == 0) {
        Gdiplus_DeleteBitmap(mWave.mPlotPicture);
        mWave.mPlotPicture = nullptr;
    }
    mWave.mCurveWidth = 4;
    mWave.mGrid = 0;
    mWave.Channel(0).color = 0x0000FF;

    const int count = HistoryCountOf(mReportTimeMS);
    {
        // OnFrame shifts this vector on the reader thread. The lock is released before the chart
        // work below, so the reader is not held up by it.
        CAutoBaseLock hold(&mHistoryLock);
        mHistory.assign(static_cast<size_t>(count), 0);
    }
    for (int i = 0; i < CWaveWnd::kMaxChannels; ++i) mWave.Channel(i).buffer.SetSampleType(WAVE_SAMPLE_INT32);

    mWave.mDataMin = mWave.mViewMin = 0;
    mWave.mDataMax = mWave.mViewMax = mRangeCMMax;
    if (mWave.mValueAxesFollow != 0) {
        mWave.mResetMin = 0;
        mWave.mResetMax = mRangeCMMax;
        for (int axis : {CWaveWnd::AXIS_LEFT, CWaveWnd::AXIS_RIGHT}) {
            mWave.mAxes[axis].coordinate.mMinValue = 0;
            mWave.mAxes[axis].coordinate.mMaxValue = mRangeCMMax;
        }
    }
    mWave.mDirty = 1;
    mWave.Invalidate(true);

    mWave.SetSampleCount(count);
    for (int i = 0; i < CWaveWnd::kMaxChannels; ++i) mWave.Channel(i).buffer.SetWholeScreens(1);
    mWave.mValueWheelZoom = 1;
    mWave.mValueDrag = 0;
    mWave.mTimeWheelZoom = 0;
    mWave.mTimeDrag = 0;
    mWave.mCaption = 0;
    const RECT client = mWave.GetClientRect();
    mWave.OnSize(client.right, client.bottom);
    mWave.RebuildLayers();
}

void CZOLT_ZyphK207_STToolDlg::RefreshPortList() {
    auto* combo = static_cast<ui::ComboBox*>(GetDlgItem(IDC_COMBO_PORT));
    if (combo == nullptr) return;
    CPtrArrayCtrl names;
    EnumSerialPortNameW(&names);
    combo->ResetContent();
    for (int i = 0; i < names.GetCount(); ++i) {
        const auto* name = static_cast<const wchar_t*>(names.GetAt(i));
        if (name == nullptr) continue;
        const int index = combo->AddString(name);
        // The number after a three-letter prefix is kept as the item's data, and Start passes it
        // to OpenSerial: "COM7" gives 7, a name of three characters or fewer gives 0.
        const long number = std::wcslen(name) > 3 ? std::wcstol(name + 3, nullptr, 10) : 0;
        combo->SetItemData(index, static_cast<uintptr_t>(number));
    }
    combo->SetCurSel(0);
    FreeSerialPortNameW(&names);
}

bool CZOLT_ZyphK207_STToolDlg::SelectPort(const char* name) {
    auto* combo = static_cast<ui::ComboBox*>(GetDlgItem(IDC_COMBO_PORT));
    const std::wstring wanted = PathToWide(name != nullptr ? name : "");
    for (int i = 0; combo != nullptr && i < combo->GetCount(); ++i)
        if (combo->GetLBText(i) == wanted) return combo->SetCurSel(i) == i;
    return false;
}

// The texts are taken as they stand, without the limit checks; OnDestroy therefore has the boxes
// check theirs first.
void CZOLT_ZyphK207_STToolDlg::ReadSettingsFromEdits() {
    mLevel0DistanceCM = ReadInt(mLevelEdits[0].GetWindowText());
    mLevel1DistanceCM = ReadInt(mLevelEdits[1].GetWindowText());
    mLevel2DistanceCM = ReadInt(mLevelEdits[2].GetWindowText());
    mLevel3DistanceCM = ReadInt(mLevelEdits[3].GetWindowText());
    if (ui::Window* edit = GetDlgItem(IDC_EDIT_REPORT_TIME)) mReportTimeMS = ReadInt(edit->GetWindowText());
}

void CZOLT_ZyphK207_STToolDlg::SaveSettings() {
    WriteBackAppConfig(tagAPPCONFIGWRITEBACK{mLevel0DistanceCM, mLevel1DistanceCM, mLevel2DistanceCM,
                                             mLevel3DistanceCM, mReportTimeMS});
}

void CZOLT_ZyphK207_STToolDlg::ReportLogCallback(void* user, int, const char* line, int length) {
    if (line == nullptr || length <= 0) return;
    WriteAll(static_cast<FILE*>(user), line, static_cast<size_t>(length));
}

// Must run before the reader starts, as the reader writes to mDataLog without a lock. A log left
// open from before is closed first, and for the report log the callback is removed ahead of that,
// so no line reaches a closed file.
void CZOLT_ZyphK207_STToolDlg::OpenLogs() {
    const std::string folder = mProgramFolder + "/Log";
    RecursiveCreateDirectoryA(folder.c_str());
    if (mDataLog != nullptr) std::fclose(mDataLog);
    mDataLog = OpenNewLog(folder, "RadarData_", "dat", &mDataLogPath);
    if (mReportLog != nullptr) {
        DbgOutputDelCallback(&ReportLogCallback);
        std::fclose(mReportLog);
    }
    mReportLog = OpenNewLog(folder, "Distance_Report_", "txt", &mReportLogPath);
    // mReportLog may be null when the file could not be created; the callback then writes nothing.
    DbgOutputAddCallback(&ReportLogCallback, mReportLog);
}

void CZOLT_ZyphK207_STToolDlg::CloseLogs() {
    if (mDataLog != nullptr) std::fclose(mDataLog);
    mDataLog = nullptr;
    // The callback goes before its file does.
    DbgOutputDelCallback(&ReportLogCallback);
    if (mReportLog != nullptr) std::fclose(mReportLog);
    mReportLog = nullptr;
}

void CZOLT_ZyphK207_STToolDlg::CloseLogsAtExit() {
    // The reader first, so that no byte goes to a closed file.
    StopReader();
    CloseLogs();
}

void CZOLT_ZyphK207_STToolDlg::StopReader() {
    // Set before the read is cancelled, so that the woken loop sees it and does not begin another
    // read. The port is closed after the thread has ended, because the loop uses it until then.
    mStopFlag.store(1);
    // A read under way ends now rather than at its time-out.
    mSerial.CancelRead();
    mReaderThread.StopThread();
    mSerial.CloseSerial();
}

void CZOLT_ZyphK207_STToolDlg::EnableInputs(bool enable) {
    for (int id : kInputIds)
        if (ui::Window* input = GetDlgItem(id)) input->EnableWindow(enable);
}

void CZOLT_ZyphK207_STToolDlg::ShowRange(int range) {
    wchar_t text[64] = {};
    std::swprintf(text, 64, LoadSTToolString(IDS_RANGE_FORMAT), range);
    // The same text again would redraw the read-out for nothing, on every tick.
    if (mRangeText.GetWindowText() == text) return;
    mRangeString.assign(text);
    mRangeText.SetWindowText(mRangeString);
}

void CZOLT_ZyphK207_STToolDlg::OnButtonStartStop() {
    ui::Window* button = GetDlgItem(IDC_BUTTON_START);
    if (mRunning == 0) {
        ReadSettingsFromEdits();
        SaveSettings();
        OpenLogs();
        ResetWaveChart();
        auto* combo = static_cast<ui::ComboBox*>(GetDlgItem(IDC_COMBO_PORT));
        const int selected = combo != nullptr ? combo->GetCurSel() : ui::CB_ERR;
        const int port = selected != ui::CB_ERR ? static_cast<int>(combo->GetItemData(selected)) : -1;
        const int baud = ReadInt(GetDlgItem(IDC_EDIT_BAUD)->GetWindowText());
        if (mSerial.OpenSerial(port, static_cast<uint32_t>(baud)) != 0) {
            // Cleared before the thread starts; the flag left by the last StopReader would end the
            // loop at once.
            mStopFlag.store(0);
            mReaderThread.StartThread("DataParse", this, 0, 0, kReaderStackSize, 0);
        } else {
            ui::MessageBox(this, LoadSTToolString(IDS_OPEN_FAILED), LoadSTToolString(IDS_ERROR),
                           ui::MB_ICONERROR | MB_TOPMOST);
        }
        ShowRange(mLatestRange.load());
        EnableInputs(false);
        button->SetWindowText(LoadSTToolString(IDS_STOP));
        SetTimer(kTimerDisplay, kDisplayPeriodMs);
        mRunning = 1;
    } else {
        StopReader();
        SetLidState(LID_STATE_INIT);
        CloseLogs();
        EnableInputs(true);
        button->SetWindowText(LoadSTToolString(IDS_START));
        KillTimer(kTimerDisplay);
        mRunning = 0;
    }
}

bool CZOLT_ZyphK207_STToolDlg::OnCommand(int id, int code) {
    if (code == ui::BN_CLICKED && id == IDC_BUTTON_REFRESH) {
        RefreshPortList();
        return true;
    }
    if (code == ui::BN_CLICKED && id == IDC_BUTTON_START) {
        OnButtonStartStop();
        return true;
    }
    return ui::Dialog::OnCommand(id, code);
}

void CZOLT_ZyphK207_STToolDlg::OnSysCommand(int id) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing.
    if ((id & ~0xF) == ui::IDM_ABOUTBOX) ZOLT_EULADlg_Show(mEULAHandle, ui::SW_SHOW);
}

// Body of the reader thread. Bytes go to the data log as they arrive, including those outside a
// frame; the scanner then calls OnFrame on this same thread.
int CZOLT_ZyphK207_STToolDlg::ThreadLoop(uint64_t value) {
    if (value != 0) return 0;
    // A partial frame from an earlier run must not be joined to the first bytes of this one.
    mScanner.Reset();
    unsigned char bytes[kReadLength];
    while (mStopFlag.load() == 0) {
        const uint32_t count = mSerial.ReadData(bytes, kReadLength, kReadTimeoutMs, 0);
        if (count == 0) {
            if (mSerial.IsOpened() == 0) MS_Sleep(kClosedPortPollMs);
            continue;
        }
        WriteAll(mDataLog, bytes, count);
        mScanner.Feed(bytes, count, &OnFrame, this);
    }
    return 0;
}

// Runs on the reader thread, so it touches no window and leaves its results in the atomics and the
// locked history. While the report log is open, the debug line also ends up there through
// ReportLogCallback.
void CZOLT_ZyphK207_STToolDlg::OnFrame(void* user, int range, int gesture) {
    auto* self = static_cast<CZOLT_ZyphK207_STToolDlg*>(user);
    // A gesture waits for the display tick that takes it: a later frame without one (the next
    // frame comes before a late tick) must not wipe it out.
    if (gesture != 0) self->mLatestGesture.store(gesture);
    self->mLatestRange.store(range);
    DbgOutputA(DBG_LEVEL_INFO, "Range = %d cm, Gesture = %d\r\n", range, gesture);
    CAutoBaseLock hold(&self->mHistoryLock);
    std::vector<int>& h = self->mHistory;
    // Holds after OnDestroy has cleared the history; size() - 1 would wrap around below.
    if (h.empty()) return;
    // The history keeps its length: the oldest value drops off the front and the new one goes
    // last, so 1, 2, 3 followed by 4 becomes 2, 3, 4. The ranges overlap, which memmove allows.
    std::memmove(h.data(), h.data() + 1, (h.size() - 1) * sizeof(int));
    h.back() = range;
}

std::vector<int> CZOLT_ZyphK207_STToolDlg::CopyHistory() {
    CAutoBaseLock hold(&mHistoryLock);
    return mHistory;
}

void CZOLT_ZyphK207_STToolDlg::OnTimer(UINT id) {
    if (id != kTimerDisplay) return;
    if (mWave.mChannelCount >= 1) {
        CAutoBaseLock hold(&mHistoryLock);
        if (!mHistory.empty()) mWave.Channel(0).buffer.AddSamples(mHistory.data(), static_cast<int>(mHistory.size()));
    }
    // A paint still to come shows these samples too: ticks that outrun the screen add no paints.
    if (!mWave.HasPendingPaint()) mWave.Invalidate(false);

    const int d = mLatestRange.load();
    // Taken and cleared in one step, so a gesture that lands in between is not lost.
    const int gesture = mLatestGesture.exchange(0);
    const tagLIGHTZONES zones{mLevel0DistanceCM, mLevel1DistanceCM, mLevel2DistanceCM, mLevel3DistanceCM};
    const CLidStateLogic::tagTICK tick = mLid.Tick(d, gesture, zones, mNobodyDebounceTime);
    // Lights change on a new level, not on each tick. Going from level 1 to 2 puts the unlit
    // picture back on mLights[0] and entry 2 on mLights[1]. SetPicture takes its bitmap over,
    // hence the copies, which leave the originals with the dialog.
    if (tick.level != tick.previousLevel) {
        if (tick.previousLevel >= LIGHT_LEVEL_1 && tick.previousLevel <= LIGHT_LEVEL_3)
            mLights[tick.previousLevel - 1].SetPicture(Gdiplus_CopyBitmap(mLightPictures[0]));
        if (tick.level >= LIGHT_LEVEL_1 && tick.level <= LIGHT_LEVEL_3)
            mLights[tick.level - 1].SetPicture(Gdiplus_CopyBitmap(mLightPictures[tick.level]));
        for (CColorStatic& light : mLights) light.Invalidate(true);
    }
    ShowRange(d);
}

void CZOLT_ZyphK207_STToolDlg::SetLidState(int state) { mLid.SetLidState(state); }

void CZOLT_ZyphK207_STToolDlg::ShowLidStill(const wchar_t* fileName) {
    // SetPicture takes over the loaded bitmap, so it is not deleted here.
    mLidPicture.SetPicture(Gdiplus_LoadBitmapFromFileW(ImagePath(fileName).c_str()));
    mLidPicture.Invalidate(true);
}

void CZOLT_ZyphK207_STToolDlg::PlayLidAnimation(const wchar_t* fileName) {
    // Cleared before the file is read, so a missing GIF leaves the area empty instead of showing
    // the former picture.
    mLidPicture.SetPicture(nullptr);
    uint8_t* data = nullptr;
    const int64_t size = ReadFileDataW(ImagePath(fileName).c_str(), &data);
    if (data == nullptr) return;
    if (size > 0 && size <= INT32_MAX) mLidPicture.SetAnimation(data, static_cast<int>(size));
    ReleaseFileData(data);
}

void CZOLT_ZyphK207_STToolDlg::OnMessage(const MSG& msg) {
    if (msg.message == WM_CLOSE) DestroyWindow();
}

// Posts a message and returns, so the window is destroyed by OnMessage in its own message handling
// and not in the caller's context.
void CZOLT_ZyphK207_STToolDlg::CloseOnTermination(void* dialogHandle, int) {
    PostMessageW(static_cast<HWND>(dialogHandle), WM_CLOSE, 0, 0);
}

void CZOLT_ZyphK207_STToolDlg::OnSize(int cx, int cy) {
    if (!IsCreated() || mResize.mEnabled == 0) return;
    double sx = 1.0, sy = 1.0;
    if (!mResize.ResizeChildWindows(cx, cy, &sx, &sy)) return;
    mLayoutScale = std::min(sx, sy);
    ResetWaveChart();
}

void CZOLT_ZyphK207_STToolDlg::OnDestroy() {
    // No tick and no lid frame may come once the pictures and the history below are gone.
    KillTimer(kTimerDisplay);
    mLidPicture.SetPicture(nullptr);
    if (mEULAHandle != nullptr) {
        ZOLT_EULADlg_Destroy(mEULAHandle);
        mEULAHandle = nullptr;
    }
    // A box that still has the focus was never left, so its typed value is unchecked: what is
    // saved must have passed the box's checks.
    for (CDigitalEdit& box : mLevelEdits) box.CheckTypedValue();
    ReadSettingsFromEdits();
    SaveSettings();
    StopReader();
    CloseLogs();
    mRunning = 0;
    for (Gdiplus::Bitmap*& picture : mLightPictures) {
        Gdiplus_DeleteBitmap(picture);
        picture = nullptr;
    }
    // Deletes the fonts made by resizing; with mEnabled at 0 a late OnSize then does nothing.
    mResize.ForgetChildWindows();
    mResize.mEnabled = 0;
    CAutoBaseLock hold(&mHistoryLock);
    mHistory.clear();
    mHistory.shrink_to_fit();
}
