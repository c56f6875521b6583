// The main dialog on the fake window backend, reading a sensor played on a pseudo-terminal
// behind a COM7 link: Start and Stop, the range read-out in both languages, the logs, the
// settings written back, the history across resizes and odd report periods, and closing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"
#include "common/base/MSTime.h"
#include "common/platform/process_wide/termination_signal.h"
#include "sttool/app/AppConfig.h"
#include "sttool/dialog/CZOLT_ZyphK207_STToolDlg.h"
#include "sttool/dialog/STToolDlgTemplate.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/ui/ComboBox.h"
#include "sttool/ui/FakeBackend.h"
#include "sttool/ui/TextWindow.h"
#include "sttool/ui/UiLanguage.h"
#include "tests/support/DrawnLine.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SerialLinkFolder.h"
#include "tests/support/TraceLines.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds one sensor frame of five bytes: 0xAA, the range as a signed 16-bit number with the low
// byte first, the gesture, and 0x55. Frame(57) is AA 39 00 00 55. The casts through int16_t and
// uint16_t give a negative range its two's complement bytes.
Bytes Frame(int range, int gesture = 0) {
    const auto r = static_cast<uint16_t>(static_cast<int16_t>(range));
    return Bytes{0xAA, static_cast<unsigned char>(r & 0xFF), static_cast<unsigned char>(r >> 8),
                 static_cast<unsigned char>(gesture), 0x55};
}

// Records the pop-up windows that come and go.
class PopupBackend : public ui::FakeBackend {
public:
    void WindowCreated(ui::Window* window) override {
        if (window->GetKind() == ui::WINDOW_POPUP) popups.push_back(window);
    }
    void WindowDestroyed(ui::Window* window) override {
        // The entry is removed as the window goes, so the list holds living windows only and its
        // size can be compared with the number of pop-ups open. The call is then passed on to the
        // base.
        popups.erase(std::remove(popups.begin(), popups.end(), window), popups.end());
        FakeBackend::WindowDestroyed(window);
    }
    std::vector<ui::Window*> popups;
};

// The real dialog reads a real serial port, one end of a pseudo-terminal, while the window side is
// faked. Two clocks are therefore at work: the reader takes bytes in real time, which the Await
// functions wait for, and the dialog's timer ticks only when a test calls backend.Advance. A test
// sends, awaits, advances and then looks.
class STToolDlgTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetBackend(&backend);
        // The settings live in the test's own temporary folder, so each test starts from the
        // defaults and Attribute can read back what the dialog wrote.
        LoadAppConfig((folder / "appConfig.xml").c_str());
        ASSERT_TRUE(pty.IsValid());
    }
    void TearDown() override {
        // The dialog goes first, while the backend it was created on is still installed. Hook and
        // language are global and are put back so that the next test does not inherit them.
        dialog.reset();
        ui::SetContextMenuHook(nullptr);
        ui::SetBackend(nullptr);
        ui::SetInterfaceLanguage(ui::kLanguageChinese);
    }
    void Open(int language = ui::kLanguageEnglish) {
        // The language is chosen before the dialog is constructed, so that its texts come up in it
        // from the start.
        ui::SetInterfaceLanguage(language);
        dialog = std::make_unique<CZOLT_ZyphK207_STToolDlg>(folder.path().c_str());
        ASSERT_TRUE(dialog->Create());
    }
    void Click(int id) { dialog->OnCommand(id, ui::BN_CLICKED); }
    std::wstring Text(int id) { return dialog->GetDlgItem(id)->GetWindowText(); }
    void Send(const Bytes& bytes) {
        // Whatever goes out is also kept, because the data log must later equal the sent bytes
        // exactly, noise and bad frames included.
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        ASSERT_TRUE(pty.WriteMaster(bytes.data(), bytes.size()));
    }
    // Waits (generously: only a hang fails) until the reader has taken the given range.
    void AwaitRange(int range) {
        for (int waited = 0; dialog->GetLatestRange() != range && waited < 10000; waited += 5) MS_Sleep(5);
        // An ASSERT in a helper leaves the helper only; the test goes on with the failure
        // recorded.
        ASSERT_EQ(dialog->GetLatestRange(), range);
    }
    // Polls copies of the history until its last entry is the given range. This is a stronger
    // condition than AwaitRange, for tests that look at the history or the chart next.
    void AwaitHistoryTail(int range) {
        for (int waited = 0; waited < 10000; waited += 5) {
            const std::vector<int> h = dialog->CopyHistory();
            if (!h.empty() && h.back() == range) return;
            MS_Sleep(5);
        }
        FAIL() << "the history never ended in " << range;
    }
    std::string Attribute(const char* name) {
        const std::string xml = ReadText(folder / "appConfig.xml");
        const std::string key = std::string(name) + "=\"";
        const size_t at = xml.find(key);
        if (at == std::string::npos) return "<none>";
        return xml.substr(at + key.size(), xml.find('"', at + key.size()) - at - key.size());
    }

    PopupBackend backend;
    TempFolder folder;
    // The slave end is the port the dialog opens, through a link named COM7 in the link folder;
    // the test writes to the master end.
    zolt_test::PtyPair pty{true};
    zolt_test::SerialLinkFolder links;
    std::unique_ptr<CZOLT_ZyphK207_STToolDlg> dialog;
    Bytes sent;
};

}  // namespace

TEST(STToolDlgHistoryTest, CountForEveryReportPeriod) {
    const struct {
        // The history spans 15000 ms, so its length is 15000 / period in whole numbers: 50 gives
        // 300 and 7 gives 2142. Periods below 1 count as 1, and a period longer than the span
        // still leaves one entry.
        int period, count;
    } cases[] = {{50, 300}, {100, 150}, {1, 15000}, {0, 15000}, {-20, 15000}, {15000, 1}, {20000, 1}, {7, 2142}};
    for (const auto& c : cases)
        EXPECT_EQ(CZOLT_ZyphK207_STToolDlg::HistoryCountOf(c.period), c.count) << c.period;
}

TEST_F(STToolDlgTest, NoPortShowsTheMessageAndStillRuns) {
    const struct {
        int language;
        const wchar_t *text, *caption, *stop, *start;
    } cases[] = {
        {ui::kLanguageEnglish, L"Fail to connect to device", L"Error", L"Stop", L"Start"},
        {ui::kLanguageChinese, L"雷达设备打开失败", L"错误", L"停止", L"开始"},
    };
    for (const auto& c : cases) {
        Open(c.language);
        auto* combo = static_cast<ui::ComboBox*>(dialog->GetDlgItem(IDC_COMBO_PORT));
        EXPECT_EQ(combo->GetCount(), 0);
        // The backend's list of message boxes goes on growing through both languages, so the new
        // box is found by comparing with the count before the click.
        const size_t boxes = backend.MessageBoxes().size();
        Click(IDC_BUTTON_START);
        ASSERT_EQ(backend.MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(backend.MessageBoxes().back().text, c.text);
        EXPECT_EQ(backend.MessageBoxes().back().caption, c.caption);
        EXPECT_NE(backend.MessageBoxes().back().type & ui::MB_ICONERROR, 0u);
        // The failed open does not stop the run: the button turns to Stop, the threshold boxes are
        // locked and the timer starts. The second click undoes all three.
        EXPECT_TRUE(dialog->IsRunning());
        EXPECT_EQ(Text(IDC_BUTTON_START), c.stop);
        EXPECT_FALSE(dialog->GetDlgItem(IDC_EDIT_LEVEL0)->IsWindowEnabled());
        EXPECT_TRUE(backend.HasTimer(dialog.get(), 1));
        Click(IDC_BUTTON_START);
        EXPECT_FALSE(dialog->IsRunning());
        EXPECT_EQ(Text(IDC_BUTTON_START), c.start);
        EXPECT_TRUE(dialog->GetDlgItem(IDC_EDIT_LEVEL0)->IsWindowEnabled());
        EXPECT_FALSE(backend.HasTimer(dialog.get(), 1));
        dialog.reset();
    }
}

TEST_F(STToolDlgTest, PortListSortedAsTextWithNumbers) {
    // Three names lead to the same pseudo-terminal, which is enough here because no port is
    // opened. Compared as text, COM10 comes before COM2, since '1' is less than '2'.
    for (const char* name : {"COM2", "COM10", "COM7"}) ASSERT_TRUE(links.Link(name, pty.SlavePath()));
    Open();
    auto* combo = static_cast<ui::ComboBox*>(dialog->GetDlgItem(IDC_COMBO_PORT));
    const struct {
        const wchar_t* text;
        uintptr_t number;
    } expected[] = {{L"COM10", 10}, {L"COM2", 2}, {L"COM7", 7}};
    ASSERT_EQ(combo->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(combo->GetLBText(i), expected[i].text);
        // The port number is kept as item data beside the text, so it does not depend on the
        // item's place in the sorted list.
        EXPECT_EQ(combo->GetItemData(i), expected[i].number);
    }
    EXPECT_EQ(combo->GetCurSel(), 0);
    // Refresh follows the ports present.
    links.Remove("COM2");
    Click(IDC_BUTTON_REFRESH);
    // With COM2 gone, COM7 moves up from index 2 to 1.
    EXPECT_EQ(combo->GetLBText(1), L"COM7");
}

TEST_F(STToolDlgTest, FramesReachReadOutHistoryAndLogs) {
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    const struct {
        int language;
        const wchar_t* readout;
    } cases[] = {{ui::kLanguageEnglish, L"57 cm"}, {ui::kLanguageChinese, L"57 厘米"}};
    for (const auto& c : cases) {
        // Each language is a run of its own with a new data log, so the record of sent bytes
        // starts again too.
        sent.clear();
        Open(c.language);
        ASSERT_TRUE(dialog->SelectPort("COM7"));
        zolt_test::TraceLines trace;
        Click(IDC_BUTTON_START);
        // No message box means that the port was opened; otherwise the waits below could only time
        // out.
        ASSERT_TRUE(backend.MessageBoxes().empty());
        // Noise, a frame split over two writes, a bad end byte, then the frame to show.
        Send({0x00, 0x11, 0xAA, 0x0D});
        // The first three bytes complete the frame begun in the previous write: AA 0D 00 00 55,
        // range 13. The next five are AA 11 00 00 56, range 17 with a wrong end byte, which must
        // be dropped without losing the good frame that follows.
        Send({0x00, 0x00, 0x55, 0xAA, 0x11, 0x00, 0x00, 0x56});
        Send(Frame(57));
        AwaitRange(57);
        AwaitHistoryTail(57);
        // One timer tick of 50 ms brings the range that the reader has already taken into the
        // read-out.
        backend.Advance(50);
        EXPECT_EQ(dialog->GetRangeText().GetWindowText(), c.readout);
        const std::vector<int> history = dialog->CopyHistory();
        ASSERT_EQ(history.size(), 300u);
        // 13 and 57 stand side by side at the end, so the rejected 17 left no entry between them.
        // The length is 15000 / 50 = 300.
        EXPECT_EQ(std::vector<int>(history.end() - 2, history.end()), (std::vector<int>{13, 57}));
        Click(IDC_BUTTON_START);
        // The logs are read after Stop, when they are complete. The data log holds the raw stream,
        // so it has the noise and the bad frame as well, while the report names accepted frames
        // only.
        EXPECT_EQ(ReadText(dialog->GetDataLogPath()), std::string(sent.begin(), sent.end()));
        const std::string report = ReadText(dialog->GetReportLogPath());
        EXPECT_NE(report.find("=> Range = 13 cm, Gesture = 0\r\n"), std::string::npos) << report;
        EXPECT_NE(report.find("=> Range = 57 cm, Gesture = 0\r\n"), std::string::npos) << report;
        EXPECT_EQ(report.find("Range = 17 cm"), std::string::npos);
        // Zone 1 opened the lid; Stop's return to init is logged before the report closes.
        const size_t open = report.find("State Change from init -> open1\r\n");
        const size_t init = report.find("State Change from open1 -> init\r\n");
        EXPECT_NE(open, std::string::npos);
        EXPECT_NE(init, std::string::npos);
        EXPECT_LT(open, init);
        dialog.reset();
    }
}

TEST_F(STToolDlgTest, LidFollowsZonesGesturesAndNobodyInTheReport) {
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    Open();
    // No port is selected by hand: COM7 is the only one present, and the list starts with its
    // first entry selected.
    Click(IDC_BUTTON_START);
    // Each frame is taken by the reader before the ticks that act on it.
    const struct {
        // ticks is how many timer periods of 50 ms the lid is given with that frame as the latest
        // one; no new frame arrives meanwhile.
        int range, gesture, ticks;
    } steps[] = {{40, 0, 1}, {45, 5, 1}, {100, 0, 3}, {0, 0, 20}, {13, 0, 1}, {17, 19, 1}, {3, 0, 2}};
    for (const auto& step : steps) {
        Send(Frame(step.range, step.gesture));
        // Without this wait a tick could come before the reader has the frame and act on the one
        // before it, and the order of changes would vary from run to run.
        AwaitRange(step.range);
        backend.Advance(50 * step.ticks);
    }
    Click(IDC_BUTTON_START);
    std::vector<std::string> changes;
    const std::string report = ReadText(dialog->GetReportLogPath());
    // Takes just the message from each report line, whatever stands before it, and keeps the
    // order. Steps that change nothing leave no entry, so seven steps and Stop come to six
    // changes.
    const std::regex line("State Change from [a-z0-9]+ -> [a-z0-9]+\r\n");
    for (auto it = std::sregex_iterator(report.begin(), report.end(), line); it != std::sregex_iterator(); ++it)
        changes.push_back(it->str());
    EXPECT_EQ(changes, (std::vector<std::string>{
                           "State Change from init -> open1\r\n", "State Change from open1 -> open2\r\n",
                           "State Change from open2 -> close\r\n", "State Change from close -> open1\r\n",
                           "State Change from open1 -> open2\r\n", "State Change from open2 -> init\r\n"}));
}

// A tick that comes late (a busy machine) finds a frame without a gesture after the one with it:
// the gesture still opens the lid further.
TEST_F(STToolDlgTest, AGestureWaitsForTheTickThatTakesIt) {
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    Open();
    Click(IDC_BUTTON_START);
    Send(Frame(40));
    AwaitRange(40);
    backend.Advance(50);
    ASSERT_EQ(dialog->GetLidState(), LID_STATE_OPEN1);
    Send(Frame(41, 1));
    Send(Frame(42));
    // Once 42 is the latest range, the reader is already past the frame with the gesture, and not
    // one tick has run since. The single tick that follows can see the gesture only if it was kept
    // for it.
    AwaitRange(42);
    backend.Advance(50);
    EXPECT_EQ(dialog->GetLidState(), LID_STATE_OPEN2);
    Click(IDC_BUTTON_START);
}

TEST_F(STToolDlgTest, StartSavesSettingsAnEmptyThresholdAsZero) {
    Open();
    // The report period's box takes digits only.
    ui::Window* period = dialog->GetDlgItem(IDC_EDIT_REPORT_TIME);
    period->SetWindowText(L"");
    // Typed keys go through the box's filter one by one: the letter and the minus sign are dropped
    // and the digits stay, giving 100.
    backend.TypeText(period, L"1x0-0");
    EXPECT_EQ(period->GetWindowText(), L"100");
    dialog->GetDlgItem(IDC_EDIT_LEVEL1)->SetWindowText(L"");
    dialog->GetDlgItem(IDC_EDIT_LEVEL2)->SetWindowText(L"140");
    Click(IDC_BUTTON_START);
    // An empty box counts as 0 and is written as "0". The boxes left alone, 20 and 200, are saved
    // along with the changed ones.
    EXPECT_EQ(dialog->mLevel1DistanceCM, 0);
    EXPECT_EQ(Attribute("Level0DistanceCM"), "20");
    EXPECT_EQ(Attribute("Level1DistanceCM"), "0");
    EXPECT_EQ(Attribute("Level2DistanceCM"), "140");
    EXPECT_EQ(Attribute("Level3DistanceCM"), "200");
    EXPECT_EQ(Attribute("ReportTimeMS"), "100");
    // The new period is in use at once: 15000 / 100 = 150 entries.
    EXPECT_EQ(dialog->CopyHistory().size(), 150u);
    // Closing stores what the boxes show then, the report period's too.
    dialog->GetDlgItem(IDC_EDIT_LEVEL3)->SetWindowText(L"210");
    dialog->GetDlgItem(IDC_EDIT_REPORT_TIME)->SetWindowText(L"120");
    dialog.reset();
    EXPECT_EQ(Attribute("Level3DistanceCM"), "210");
    EXPECT_EQ(Attribute("ReportTimeMS"), "120");
}

// The close box pressed while the focus is still in a threshold box: what is saved passed the
// box's checks, as leaving the box would have made it (a value beyond the hard limit becomes 250).
TEST_F(STToolDlgTest, CloseSavesOnlyCheckedThresholds) {
    struct Case {
        const wchar_t* typed;
        const char* saved;
    } cases[] = {{L"300", "250"}, {L"240", "240"}, {L"9999", "250"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Open();
        ui::Window* box = dialog->GetDlgItem(IDC_EDIT_LEVEL0);
        // With the focus still in the box, the check made on leaving it has not run yet. The
        // assertions after typing confirm that the unchecked text is there when the dialog closes.
        box->SetFocus();
        // Selects the whole text, so that typing replaces the old value instead of adding digits
        // to it.
        static_cast<ui::Edit*>(box)->SetSel(0, -1);
        backend.TypeText(box, c.typed);
        ASSERT_EQ(box->GetWindowText(), c.typed);
        ASSERT_EQ(backend.GetFocus(), box);
        // The close box is the dialog's Cancel; a window that does not answer it goes.
        if (!dialog->OnCommand(ui::IDCANCEL, ui::BN_CLICKED)) dialog->DestroyWindow();
        dialog.reset();
        // The three cases share one settings file, but each expected value differs from the one
        // saved before it (20, 250, 240, 250), so a close that saved nothing would fail.
        EXPECT_EQ(Attribute("Level0DistanceCM"), c.saved);
    }
}

TEST_F(STToolDlgTest, OddReportPeriodsRun) {
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    const struct {
        const wchar_t* period;
        size_t count;
    } cases[] = {{L"0", 15000}, {L"99999", 1}};
    for (const auto& c : cases) {
        Open();
        dialog->GetDlgItem(IDC_EDIT_REPORT_TIME)->SetWindowText(c.period);
        Click(IDC_BUTTON_START);
        Send(Frame(42));
        AwaitHistoryTail(42);
        backend.Advance(100);
        EXPECT_EQ(dialog->CopyHistory().size(), c.count);
        // The period is saved as typed, 0 or 99999; the limits apply to the length of the history
        // and not to the setting. Narrowing character by character works because the text is
        // digits only.
        EXPECT_EQ(Attribute("ReportTimeMS"), std::string(c.period, c.period + std::wcslen(c.period)));
        Click(IDC_BUTTON_START);
        dialog.reset();
    }
}

TEST_F(STToolDlgTest, ResizeInARunClearsTheHistory) {
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    Open();
    Click(IDC_BUTTON_START);
    Send(Frame(90));
    AwaitHistoryTail(90);
    backend.Advance(50);
    const RECT r = dialog->GetWindowRect();
    // Half as large again in both directions, with the top left corner kept, while the reader is
    // running.
    dialog->MoveWindow(RECT{r.left, r.top, r.left + (r.right - r.left) * 3 / 2, r.top + (r.bottom - r.top) * 3 / 2});
    const std::vector<int> cleared = dialog->CopyHistory();
    // The entries are set to 0, not removed: the length still follows from the report period.
    EXPECT_EQ(cleared, std::vector<int>(300, 0));
    // The chart was emptied and follows the next frames.
    Send(Frame(91));
    AwaitHistoryTail(91);
    backend.Advance(50);
    const std::vector<double> shown = dialog->GetWaveChart().Channel(0).buffer.GetDisplayValues();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 91);
    // The last 300 values are what the cleared history covers. The 90 from before the resize must
    // not come back into them once frames arrive again.
    EXPECT_EQ(std::count(shown.end() - 300, shown.end(), 90.0), 0);
    Click(IDC_BUTTON_START);
}

TEST_F(STToolDlgTest, CloseInARunKeepsBothLogsWhole) {
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    Open();
    Click(IDC_BUTTON_START);
    for (int range : {30, 31, 32}) Send(Frame(range));
    AwaitRange(32);
    // The paths and the window pointer are taken before the close, so that the checks afterwards
    // do not have to ask a closed dialog. DestroyWindow ends the window, while the object lives
    // until TearDown.
    const std::string dataLog = dialog->GetDataLogPath(), reportLog = dialog->GetReportLogPath();
    ui::Window* window = dialog.get();
    dialog->DestroyWindow();
    // No tick after the close: the timer went first.
    EXPECT_FALSE(backend.HasTimer(window, 1));
    backend.Advance(200);
    // The close came without a Stop, and the data log must still hold all the bytes sent.
    EXPECT_EQ(ReadText(dataLog), std::string(sent.begin(), sent.end()));
    const std::string report = ReadText(reportLog);
    EXPECT_NE(report.find("Range = 32 cm, Gesture = 0\r\n"), std::string::npos);
    EXPECT_EQ(Attribute("Level0DistanceCM"), "20");
    EXPECT_EQ(Attribute("ReportTimeMS"), "50");
    // Bytes sent now reach no log.
    Send(Frame(33));
    MS_Sleep(50);
    // Three frames of five bytes make 15. The size is compared and not the content, because Send
    // has by now added the late frame to sent as well.
    EXPECT_EQ(ReadText(dataLog).size(), 15u);
}

TEST_F(STToolDlgTest, TerminationSignalsCloseByTheNormalPath) {
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        Open();
        Click(IDC_BUTTON_START);
        Send(Frame(66));
        AwaitRange(66);
        // The changed threshold reaches the settings file only through a proper close, so finding
        // 25 there shows that the signal did not simply cut the run short.
        dialog->GetDlgItem(IDC_EDIT_LEVEL0)->SetWindowText(L"25");
        const std::string dataLog = dialog->GetDataLogPath();
        // The watch has to be running before the signal is raised: by default SIGTERM and SIGINT
        // would end the whole test program.
        ASSERT_TRUE(StartTerminationWatch(&CZOLT_ZyphK207_STToolDlg::CloseOnTermination, dialog->GetSafeHwnd()));
        ASSERT_EQ(raise(signalNumber), 0);
        for (int waited = 0; dialog->IsCreated() && waited < 10000; waited += 5) {
            // The close arrives as a posted message, and no message loop runs here, so the test
            // hands out the posted messages itself until the window is gone.
            dialog->DispatchPosted();
            MS_Sleep(5);
        }
        // The watch was given the dialog's window handle, so it ends before the dialog object is
        // released.
        StopTerminationWatch();
        EXPECT_FALSE(dialog->IsCreated());
        EXPECT_EQ(Attribute("Level0DistanceCM"), "25");
        EXPECT_EQ(ReadText(dataLog), std::string(sent.begin(), sent.end()));
        dialog.reset();
        sent.clear();
    }
}

TEST_F(STToolDlgTest, TwoStartsInOneSecondKeepTheFirstLogs) {
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    Open();
    Click(IDC_BUTTON_START);
    Send(Frame(44));
    AwaitRange(44);
    Click(IDC_BUTTON_START);
    const std::string firstData = dialog->GetDataLogPath(), firstReport = dialog->GetReportLogPath();
    // The second run starts and stops at once, normally within the same second as the first. It
    // must get file names of its own, or opening its logs would overwrite the bytes checked below.
    Click(IDC_BUTTON_START);
    Click(IDC_BUTTON_START);
    EXPECT_NE(dialog->GetDataLogPath(), firstData);
    EXPECT_NE(dialog->GetReportLogPath(), firstReport);
    EXPECT_EQ(ReadText(firstData), std::string(sent.begin(), sent.end()));
    EXPECT_NE(ReadText(firstReport).find("Range = 44 cm"), std::string::npos);
}

TEST_F(STToolDlgTest, LightsAndLidPicturesFromTheImageFolder) {
    // Flat pictures of known colours and a three-frame lid animation, made by PIL.
    const std::string image = folder / "image";
    // Files are made before the dialog opens so that it finds them. The lights are grey, green,
    // yellow and red for levels 0 to 3, and the animation has three frames of 100 ms with blue 40,
    // 80 and 120.
    zolt_test::RunPythonPeer("import os\nfrom PIL import Image\nd = r'''" + image + "'''\nos.makedirs(d, exist_ok=True)\n"
                  "for i, c in enumerate([(128, 128, 128), (0, 200, 0), (230, 200, 0), (220, 0, 0)]):\n"
                  "    Image.new('RGB', (20, 20), c).save(os.path.join(d, 'Light_Level%d.png' % i))\n"
                  "Image.new('RGB', (20, 20), (0, 0, 90)).save(os.path.join(d, 'nobody.png'))\n"
                  "f = [Image.new('RGB', (12, 9), (0, 0, 40 * (k + 1))) for k in range(3)]\n"
                  "f[0].save(os.path.join(d, 'open1.gif'), save_all=True, append_images=f[1:], duration=100)\n",
                  "sttool_dialog_pictures");
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    Open();
    auto centre = [](CColorStatic& control) {
        Gdiplus::Bitmap* picture = control.GetPicture();
        if (picture == nullptr) return 0u;
        uint32_t pixel = 0;
        const RECT one{10, 10, 11, 11};
        // Copies one pixel from the middle of a 20 x 20 picture into a 32-bit number; the 4 is the
        // length of a row of one pixel. The alpha byte is masked off, and a control without a
        // picture gives 0, which is none of the light colours.
        Gdiplus_GetBitmapBuffer(picture, &one, Gdiplus::PixelFormat32bppARGB, reinterpret_cast<unsigned char*>(&pixel), 4);
        return pixel & 0xFFFFFF;
    };
    EXPECT_EQ(centre(dialog->GetLight(0)), 0x808080u);
    ASSERT_NE(dialog->GetLidPicture().GetPicture(), nullptr);
    Click(IDC_BUTTON_START);
    Send(Frame(40));
    AwaitRange(40);
    backend.Advance(50);
    // 0x00C800 is (0, 200, 0), the green picture, while light 1 stays grey. At 180 the grey
    // returns to light 0 and light 2 turns to 0xDC0000, which is (220, 0, 0).
    EXPECT_EQ(centre(dialog->GetLight(0)), 0x00C800u);
    EXPECT_EQ(centre(dialog->GetLight(1)), 0x808080u);
    EXPECT_EQ(dialog->GetLidState(), LID_STATE_OPEN1);
    EXPECT_TRUE(dialog->GetLidPicture().GetDecoder().IsLoad());
    Send(Frame(180));
    AwaitRange(180);
    backend.Advance(50);
    EXPECT_EQ(centre(dialog->GetLight(0)), 0x808080u);
    EXPECT_EQ(centre(dialog->GetLight(2)), 0xDC0000u);
    // The animation played once and rests on its last frame (blue 120).
    backend.Advance(1000);
    Gdiplus::Bitmap* lid = dialog->GetLidPicture().GetPicture();
    ASSERT_NE(lid, nullptr);
    uint32_t pixel = 0;
    const RECT one{5, 5, 6, 6};
    Gdiplus_GetBitmapBuffer(lid, &one, Gdiplus::PixelFormat32bppARGB, reinterpret_cast<unsigned char*>(&pixel), 4);
    EXPECT_EQ(pixel & 0xFFFFFF, 120u);
    Click(IDC_BUTTON_START);
}

TEST_F(STToolDlgTest, AboutFromTheContextMenuOpensOnceHidesOnAClickAndClosesWithTheDialog) {
    Open();
    // rfind with position 0 matches at the very start only, so this checks the title's beginning
    // and leaves the version after it open.
    EXPECT_EQ(dialog->GetWindowText().rfind(L"ZyphK207 ST Tool v", 0), 0u);
    // The hook stands in for the menu and answers with the About item at once, so ShowContextMenu
    // behaves as if the user had chosen it.
    ui::SetContextMenuHook([](ui::Dialog*, POINT) { return ui::IDM_ABOUTBOX; });
    dialog->ShowContextMenu(POINT{10, 10});
    ASSERT_EQ(backend.popups.size(), 1u);
    ui::Window* about = backend.popups[0];
    EXPECT_EQ(ZOLT_UI_IsTextWindow(about->GetSafeHwnd()), 1);
    dialog->ShowContextMenu(POINT{10, 10});
    EXPECT_EQ(backend.popups.size(), 1u);
    // Asked for a second time, the dialog raises the window that is already open instead of making
    // another.
    EXPECT_EQ(backend.BroughtToTopCount(about), 1);
    // A click puts it away; asked again, the same window shows.
    about->OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_DOWN, 20, 20, false, 0});
    EXPECT_FALSE(about->IsShown());
    dialog->ShowContextMenu(POINT{10, 10});
    EXPECT_EQ(backend.popups.size(), 1u);
    EXPECT_TRUE(about->IsShown());
    dialog->DestroyWindow();
    // The about window was only hidden and shown until now; it is destroyed together with the
    // dialog.
    EXPECT_TRUE(backend.popups.empty());
}

// The about window sits at (40, 40) in the dialog's client area, 300 x 130 dialog units big, and
// says what it says in the interface language.
TEST_F(STToolDlgTest, AboutSitsOverTheDialogAndSpeaksTheInterfaceLanguage) {
    struct Case {
        int language;
        const wchar_t* title;
        const wchar_t* lastLine;
        const wchar_t* otherLanguagesLine;
    } cases[] = {
        {ui::kLanguageEnglish, L"About ZyphK207 ST Tool", L"Click this window to close it.", L"单击此窗口将其关闭。"},
        {ui::kLanguageChinese, L"关于 ZyphK207 ST Tool", L"单击此窗口将其关闭。", L"Click this window to close it."},
    };
    // The size is given in dialog units, so it is converted the same way here instead of being
    // written in pixels. The rectangle starts at 0, so right and bottom are the width and height.
    const RECT size = ui::MapDialogRect(RECT{0, 0, 300, 130});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Open(c.language);
        // Moving the dialog away from the screen's corner makes its client origin differ from (0,
        // 0); otherwise a position without the conversion to the screen would pass too.
        dialog->MoveWindow(RECT{30, 20, 30 + 700, 20 + 400});
        ui::SetContextMenuHook([](ui::Dialog*, POINT) { return ui::IDM_ABOUTBOX; });
        dialog->ShowContextMenu(POINT{10, 10});
        ASSERT_EQ(backend.popups.size(), 1u);
        ui::Window* about = backend.popups[0];
        const POINT origin = dialog->ClientToScreen(POINT{0, 0});
        const RECT r = about->GetWindowRect();
        EXPECT_EQ(r.left, origin.x + 40);
        EXPECT_EQ(r.top, origin.y + 40);
        EXPECT_EQ(r.right - r.left, size.right);
        EXPECT_EQ(r.bottom - r.top, size.bottom);
        EXPECT_EQ(about->GetWindowText(), c.title);
        const std::vector<uint32_t> pixels = backend.Paint(about);
        // The text is painted and not kept in a control, so it is looked for in the pixels.
        // Checking that the other language's line is absent shows that the search can tell the two
        // apart.
        EXPECT_TRUE(zolt_test::ShowsDrawnLine(pixels, size.right, size.bottom, c.lastLine));
        EXPECT_FALSE(zolt_test::ShowsDrawnLine(pixels, size.right, size.bottom, c.otherLanguagesLine));
        dialog.reset();
        ui::SetContextMenuHook(nullptr);
    }
}

TEST_F(STToolDlgTest, AboutItemShowsString101InEachLanguage) {
    using Items = std::vector<std::pair<int, std::wstring>>;
    struct Case {
        int language;
        const wchar_t* text;
    } cases[] = {{ui::kLanguageEnglish, L"About(&A)..."}, {ui::kLanguageChinese, L"关于(&A)..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Open(c.language);
        // Shown through the backend (no hook): the one item, and choosing it opens About.
        backend.SetMenuAnswer(ui::IDM_ABOUTBOX);
        // Like the message boxes, the list of menus grows over both languages, so the count is
        // taken before each one.
        const size_t before = backend.Menus().size();
        dialog->ShowContextMenu(POINT{10, 10});
        ASSERT_EQ(backend.Menus().size(), before + 1);
        EXPECT_EQ(backend.Menus().back(), (Items{{ui::IDM_ABOUTBOX, c.text}}));
        EXPECT_EQ(backend.popups.size(), 1u);
        dialog.reset();
    }
}

namespace {

// The simulated sensor (sttool/sim/sensor_sim.py) as a child process, its output in a file; it
// starts sending when told (once the port is open, so that no byte is purged unread).
class SensorSim {
public:
    SensorSim(const std::string& folder, const std::vector<std::string>& options) : mOut(folder + "/sim_out.txt") {
        // The arguments are complete before the fork, so that the child has little left to do
        // before it becomes the simulator.
        std::vector<std::string> args = {"/usr/bin/python3", zolt_test::ProjectSourceDir() + "/sttool/sim/sensor_sim.py",
                                         "--serial-dir", std::getenv("ZOLT_SERIAL_DIR"), "--sent", folder + "/sent.bin",
                                         "--wait-line"};
        args.insert(args.end(), options.begin(), options.end());
        int go[2] = {-1, -1};
        // Both pipe ends close on exec; the copy that dup2 makes as standard input does not carry
        // that flag and stays open. The simulator thus keeps no write end itself and sees the end
        // of its input when the test closes mGo.
        if (pipe2(go, O_CLOEXEC) != 0) return;
        mPid = fork();
        if (mPid == 0) {
            const int out = open(mOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(go[0], 0);
            std::vector<char*> argv;
            // The pointers lead into the strings of args, which stay in place until execv, and the
            // list must end with a null pointer.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit ends the child without running the exit handlers
            // or flushing the output buffers that it inherited from the test program.
            _exit(127);
        }
        close(go[0]);
        mGo = go[1];
    }
    void Go() {
        // A single newline is the line the simulator waits for. With no pipe there is nothing to
        // write to, and the call does nothing.
        if (mGo >= 0 && write(mGo, "\n", 1) != 1) ADD_FAILURE() << "the simulator did not take its start";
    }
    ~SensorSim() {
        if (mGo >= 0) close(mGo);
        // The test matters: after a failed fork mPid is -1, and kill with -1 would signal every
        // process the user may signal. waitpid then collects the child, so none is left as a
        // zombie.
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    // Waits (generously) for a line of its output that starts with the word.
    bool Await(const std::string& word) {
        for (int waited = 0; waited < 20000; waited += 10) {
            const std::string out = ReadText(mOut);
            // The word counts only at the start of a line, that is after a newline or at the very
            // beginning of the output.
            if (out.find("\n" + word) != std::string::npos || out.rfind(word, 0) == 0) return true;
            MS_Sleep(10);
        }
        return false;
    }

private:
    std::string mOut;
    pid_t mPid = -1;
    // Write end of the pipe to the simulator's standard input; -1 if the pipe could not be made.
    int mGo = -1;
};

// The per-frame messages of a report log, in order.
std::vector<std::string> RangeMessages(const std::string& report) {
    std::vector<std::string> out;
    // The pattern begins at the message, so whatever precedes it on the line is left out and
    // messages from different times compare equal.
    const std::regex line("Range = -?[0-9]+ cm, Gesture = [0-9]+\r\n");
    for (auto it = std::sregex_iterator(report.begin(), report.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

}  // namespace

TEST_F(STToolDlgTest, SimulatedSensorThroughStreamFaultsAndUnplug) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* last;  // the simulator's last word
        // Good frames only: the broken ones that the simulator mixes in are not counted and must
        // not be reported.
        int frames;
    } cases[] = {
        {"garbage, split frames, bad end bytes", {"--range", "57", "--frames", "20", "--garbage", "--split", "--bad-end"}, "done", 20},
        {"unplugged mid-run", {"--range", "57", "--unplug-after", "12", "--split"}, "unplug", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the simulator and so removed after it: the child has ended by the time
        // its folder goes.
        TempFolder run;
        SensorSim sim(run.path(), c.options);
        // The simulator's port has to exist before the dialog opens, because the dialog lists the
        // ports then.
        ASSERT_TRUE(sim.Await("ready"));
        Open();
        ASSERT_TRUE(dialog->SelectPort("COM7"));
        zolt_test::TraceLines trace;
        Click(IDC_BUTTON_START);
        ASSERT_TRUE(backend.MessageBoxes().empty());
        sim.Go();
        ASSERT_TRUE(sim.Await(c.last));
        // Both clocks have to move: Advance lets the dialog's timer report the frames taken so
        // far, and the short sleep gives the reader real time for the next ones. The loop ends
        // with the last expected message, or after about ten seconds.
        for (int waited = 0; waited < 10000 && (int)trace.From("Range = ").size() < c.frames; waited += 10) {
            backend.Advance(50);
            MS_Sleep(10);
        }
        backend.Advance(50);
        EXPECT_EQ(dialog->GetRangeText().GetWindowText(), L"57 cm");
        // The tool stays up after an unplug; Stop and close are clean.
        Click(IDC_BUTTON_START);
        EXPECT_FALSE(dialog->IsRunning());
        // The simulator records the bytes it sent in a file of its own, so the log is compared
        // with the sender's account and not with what the reader made of it.
        EXPECT_EQ(ReadText(dialog->GetDataLogPath()), ReadText(run / "sent.bin"));
        // Comparing the whole list catches a lost frame, a repeated one and a wrong range alike.
        EXPECT_EQ(RangeMessages(ReadText(dialog->GetReportLogPath())),
                  std::vector<std::string>(static_cast<size_t>(c.frames), "Range = 57 cm, Gesture = 0\r\n"));
        dialog.reset();
    }
}
