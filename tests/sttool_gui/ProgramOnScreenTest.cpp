// The program itself on a virtual X server, reading the simulated sensor through COM7 from a
// folder of its own: its two logs against what the sensor sent, and its window as the screen
// shows it (checked by an independent python3 reader of the screenshot).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ScreenInput.h"
#include "ScreenPixels.h"
#include "sttool/dialog/STToolDlgTemplate.h"
#include "sttool/ui/Dialog.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PythonPeer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 40;

// Polls cond every 50 ms for up to timeoutMs (slack against hangs only).
template <class F>
bool WaitFor(F cond, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

std::string LogPath(const std::string& folder, const std::string& prefix) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder + "/Log", ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
    return "";
}

bool HasThread(pid_t pid, const std::string& name) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        // A thread that ends after the listing fails the read (ESRCH): the stream's own read
        // marks the stream bad instead of throwing, and that thread is not the one.
        std::ifstream comm(task.path().string() + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

// The process's environment with some variables set ("NAME=value" each) in place of its own.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& s : settings)
            replaced = replaced || entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The program started in its folder; SIGTERM and a reaped exit code, killed if it hangs.
class ProgramProcess {
public:
    // env: variables set for the program ("DISPLAY=:5"), the rest as the test's; its error
    // stream goes to stderr.txt in its folder when asked.
    ProgramProcess(const std::string& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}, bool errorsToFile = false) {
        std::vector<std::string> words = {"/bin/sh", "-c",
                                          std::string("cd \"$0\" && exec ./ZOLT_ZyphK207_STTool \"$@\"") +
                                              (errorsToFile ? " 2>stderr.txt" : ""),
                                          folder};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> environment = EnvironmentWith(env);
        if (posix_spawn(&mPid, "/bin/sh", nullptr, nullptr, Pointers(words).data(), Pointers(environment).data()) != 0)
            mPid = -1;
    }
    ~ProgramProcess() {
        if (mPid <= 0) return;
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    pid_t Pid() const { return mPid; }
    // The exit code after SIGTERM; -1 when it did not end in time (then it is killed).
    int Terminate(int timeoutMs) {
        if (mPid <= 0) return -1;
        kill(mPid, SIGTERM);
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(mPid, &status, WNOHANG) == mPid; }, timeoutMs);
        if (!ended) return -1;
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The exit code once it ends by itself; -1 when it did not end in time (then it is killed).
    int WaitExit(int timeoutMs) {
        int status = 0;
        if (mPid <= 0 || !WaitFor([&] { return waitpid(mPid, &status, WNOHANG) == mPid; }, timeoutMs)) return -1;
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t mPid = -1;
};

// Bytes waiting in the input queue of a pseudo-terminal's slave (the port the program reads),
// -1 when it cannot be looked at. Opening the slave takes nothing from the queue.
int SlaveQueuedBytes(const std::string& slavePath) {
    const int fd = open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int queued = -1;
    if (ioctl(fd, FIONREAD, &queued) != 0) queued = -1;
    close(fd);
    return queued;
}

// An X server of the test's own (Xvfb on a free display number), killed by its process id.
class OwnXServer {
public:
    OwnXServer() {
        int ends[2];
        if (pipe(ends) != 0) return;
        std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        if (posix_spawnp(&mPid, "Xvfb", &actions, nullptr, Pointers(words).data(), environ) != 0) mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (mPid > 0 && WaitFor([&] { return Readable(ends[0]); }, 30000) && read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (!number.empty()) mDisplay = ":" + number;
    }
    ~OwnXServer() { Kill(); }
    // ":<n>", empty when the server did not start.
    const std::string& Display() const { return mDisplay; }
    void Kill() {
        if (mPid <= 0) return;
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    static bool Readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    pid_t mPid = -1;
    std::string mDisplay;
};

// Both logs of a run that ended early are whole: every byte the sensor sent, one report line per
// frame (range 57), the report's last line whole.
void ExpectBothLogsWhole(const TempFolder& folder) {
    const std::string sent = ReadText(folder / "sent.bin");
    ASSERT_EQ(sent.size(), static_cast<size_t>(kFrames) * 5);
    EXPECT_TRUE(ReadText(LogPath(folder.path(), "RadarData_")) == sent) << "the data log differs from the bytes sent";
    const std::string report = ReadText(LogPath(folder.path(), "Distance_Report_"));
    int ranges = 0;
    for (size_t at = report.find("Range = 57 cm, Gesture = 0\r\n"); at != std::string::npos;
         at = report.find("Range = 57 cm, Gesture = 0\r\n", at + 1))
        ++ranges;
    EXPECT_EQ(ranges, kFrames) << report;
    EXPECT_TRUE(report.size() >= 2 && report.compare(report.size() - 2, 2, "\r\n") == 0) << report;
}

class ProgramOnScreenTest : public testing::TestWithParam<std::string> {};

TEST_P(ProgramOnScreenTest, LogsWhatTheSensorSentAndShowsItsState) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const std::string language = GetParam();
    TempFolder folder;
    const fs::path program(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"));
    fs::copy_file(program, folder / "ZOLT_ZyphK207_STTool");
    fs::copy(program.parent_path() / "image", folder / "image", fs::copy_options::recursive);
    WriteText(folder / "appConfig.xml", "<?xml version=\"1.0\"?>\n<AppConfig Language=\"" + language + "\" />\n");
    const std::string serial = folder / "serial";
    setenv("ZOLT_SERIAL_DIR", serial.c_str(), 1);

    // The sensor waits for a line, sent once the program has opened the port: every byte it sends
    // then belongs in the data log.
    zolt_test::PythonPeer sensor((zolt_test::ProjectSourceDir() + "/sttool/sim/sensor_sim.py"),
                                 {"--com", "7", "--serial-dir", serial, "--range", "57", "--frames",
                                  std::to_string(kFrames), "--wait-line", "--sent", folder / "sent.bin"},
                                 folder / "sim.log");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(serial + "/COM7"); }, 10000));

    ProgramProcess tool(folder.path(), {"--port", "COM7", "--start"});
    ASSERT_GT(tool.Pid(), 0);
    // The reader thread is made once the port is open (the report log is read only at the end:
    // it is written through a buffer).
    ASSERT_TRUE(WaitFor([&] { return HasThread(tool.Pid(), "DataParse"); }, 30000)) << "the reader never ran";
    ASSERT_TRUE(sensor.SendLine("go"));
    ASSERT_TRUE(WaitFor([&] { return ReadText(folder / "sim.log").find("done") != std::string::npos; }, 15000));
    const std::string sent = ReadText(folder / "sent.bin");
    ASSERT_EQ(sent.size(), static_cast<size_t>(kFrames) * 5);
    const std::string dataPath = LogPath(folder.path(), "RadarData_");
    // The reader takes the last frames, the lid animation plays out and the chart catches up:
    // range 57 lights lamp 1 and opens the lid once. The screen is read until it shows that (a
    // loaded machine may take its time), for long enough to catch a program that never does.
    const std::string shot = "sttool_screen_" + language + ".png";
    const std::string check = "/usr/bin/python3 " + zolt_test::TestSourceDir() + "/screen_check.py " + shot +
                              " " + (folder / "image") + " Light_Level1.png open1.gif " + language;
    EXPECT_TRUE(
        WaitFor([&] { return RunShell("import -window root " + shot) == 0 && RunShell(check) == 0; }, 30000));
    const int toolPid = tool.Pid();
    EXPECT_EQ(tool.Terminate(15000), 0);
    sensor.Kill();

    EXPECT_NE(ReadText(folder / "appConfig.xml").find("ReportTimeMS="), std::string::npos);
    EXPECT_TRUE(ReadText(dataPath) == sent) << "the data log differs from the bytes sent";
    EXPECT_TRUE(std::regex_match(fs::path(dataPath).filename().string(),
                                 std::regex(R"(RadarData_\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d\.dat)")))
        << dataPath;

    const std::string report = ReadText(LogPath(folder.path(), "Distance_Report_"));
    const std::string ready = ReadText(folder / "sim.log");
    const std::string slave = ready.substr(0, ready.find('\n')).substr(ready.find("/dev/"));
    EXPECT_NE(report.find("OpenSerial: Com=" + slave + " BaudRate=256000, Success=1"), std::string::npos) << report;
    const std::regex rangeLine("ZOLT_LOG \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\(pid:" + std::to_string(toolPid) +
                               ", lwp:\\d+\\) => Range = 57 cm, Gesture = 0\r");
    int ranges = 0;
    std::vector<std::string> changes;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(start, end - start);
        start = end + 1;
        if (line.find("Range = ") != std::string::npos) {
            EXPECT_TRUE(std::regex_match(line, rangeLine)) << line;
            ++ranges;
        }
        const size_t change = line.find("State Change from ");
        if (change != std::string::npos) changes.push_back(line.substr(change));
    }
    EXPECT_EQ(ranges, kFrames);
    EXPECT_EQ(changes, (std::vector<std::string>{"State Change from init -> open1\r"})) << report;
}

// The X server killed under a running test run: the toolkit ends the program at once, and both
// logs are whole (they used to stay in their buffers): every byte the sensor sent, one report
// line per frame, the report's last line whole.
TEST(ProgramDisplayLossTest, KilledXServerLeavesBothLogsWhole) {
    TempFolder folder;
    const fs::path program(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"));
    fs::copy_file(program, folder / "ZOLT_ZyphK207_STTool");
    fs::copy(program.parent_path() / "image", folder / "image", fs::copy_options::recursive);
    WriteText(folder / "appConfig.xml", "<?xml version=\"1.0\"?>\n<AppConfig Language=\"ENG\" />\n");
    const std::string serial = folder / "serial";
    zolt_test::PythonPeer sensor((zolt_test::ProjectSourceDir() + "/sttool/sim/sensor_sim.py"),
                                 {"--com", "7", "--serial-dir", serial, "--range", "57", "--frames",
                                  std::to_string(kFrames), "--wait-line", "--sent", folder / "sent.bin"},
                                 folder / "sim.log");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(serial + "/COM7"); }, 10000));
    OwnXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";

    ProgramProcess tool(folder.path(), {"--port", "COM7", "--start"},
                        {"DISPLAY=" + server.Display(), "ZOLT_SERIAL_DIR=" + serial, "GDK_BACKEND=x11", "NO_AT_BRIDGE=1"});
    ASSERT_GT(tool.Pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return HasThread(tool.Pid(), "DataParse"); }, 30000)) << "the reader never ran";
    ASSERT_TRUE(sensor.SendLine("go"));
    ASSERT_TRUE(WaitFor([&] { return ReadText(folder / "sim.log").find("done") != std::string::npos; }, 15000));
    // Every frame taken by the reader (the logs themselves stay in their buffers until closed):
    // a frame read is logged before the reader looks at its stop flag again.
    const std::string ready = ReadText(folder / "sim.log");
    const std::string slave = ready.substr(0, ready.find('\n')).substr(ready.find("/dev/"));
    ASSERT_TRUE(WaitFor([&] { return SlaveQueuedBytes(slave) == 0; }, 30000)) << slave;
    server.Kill();
    const int status = tool.WaitExit(30000);
    EXPECT_EQ(status, 1) << "the program did not end on the lost display as the toolkit ends it";
    sensor.Kill();

    ExpectBothLogsWhole(folder);
}

// Another program destroys the dialog's window during a test run: the program ends as the close
// box ends it (it used to stay on with no window until SIGTERM): its settings saved, both logs
// whole.
TEST(ProgramWindowDestroyedTest, EndsAsIfClosedWithBothLogsWhole) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    TempFolder folder;
    const fs::path program(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"));
    fs::copy_file(program, folder / "ZOLT_ZyphK207_STTool");
    fs::copy(program.parent_path() / "image", folder / "image", fs::copy_options::recursive);
    WriteText(folder / "appConfig.xml", "<?xml version=\"1.0\"?>\n<AppConfig Language=\"ENG\" />\n");
    const std::string serial = folder / "serial";
    zolt_test::PythonPeer sensor((zolt_test::ProjectSourceDir() + "/sttool/sim/sensor_sim.py"),
                                 {"--com", "7", "--serial-dir", serial, "--range", "57", "--frames",
                                  std::to_string(kFrames), "--wait-line", "--sent", folder / "sent.bin"},
                                 folder / "sim.log");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(serial + "/COM7"); }, 10000));
    ProgramProcess tool(folder.path(), {"--port", "COM7", "--start"}, {"ZOLT_SERIAL_DIR=" + serial});
    ASSERT_GT(tool.Pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return HasThread(tool.Pid(), "DataParse"); }, 30000)) << "the reader never ran";
    ASSERT_TRUE(sensor.SendLine("go"));
    ASSERT_TRUE(WaitFor([&] { return ReadText(folder / "sim.log").find("done") != std::string::npos; }, 15000));
    const std::string ready = ReadText(folder / "sim.log");
    const std::string slave = ready.substr(0, ready.find('\n')).substr(ready.find("/dev/"));
    ASSERT_TRUE(WaitFor([&] { return SlaveQueuedBytes(slave) == 0; }, 30000)) << slave;
    // The program's one window, as the X server knows it (the shell it started as execs it).
    std::vector<unsigned long> windows;
    ASSERT_TRUE(WaitFor([&] { return (windows = FindXWindowsOfProcess(tool.Pid())).size() == 1; }, 30000))
        << windows.size();
    ASSERT_TRUE(DestroyXWindow(windows[0]));
    EXPECT_EQ(tool.WaitExit(30000), 0) << "the program did not end when its window was destroyed";
    sensor.Kill();

    EXPECT_NE(ReadText(folder / "appConfig.xml").find("ReportTimeMS="), std::string::npos);
    ExpectBothLogsWhole(folder);
}

// A threshold box on the screen: its place in the dialog template, in the client area of the
// program's window as the X server has it.
RECT BoxOnScreen(unsigned long window, int id) {
    const ui::tagDIALOGTEMPLATE& dialog = GetSTToolDlgTemplate();
    for (int i = 0; i < dialog.count; ++i)
        if (dialog.items[i].id == id) {
            const RECT r = ui::MapDialogRect(dialog.items[i].dialogUnits);
            const tagXWINDOWINFO client = ReadXWindow(window);
            return RECT{client.x + r.left, client.y + r.top, client.x + r.right, client.y + r.bottom};
        }
    return RECT{-1, -1, -1, -1};
}

POINT BoxMiddle(unsigned long window, int id) {
    const RECT r = BoxOnScreen(window, id);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Whether a threshold box shows the keyboard focus (the theme draws its border strongly blue):
// the program has taken the click that focused it.
bool BoxShowsFocus(unsigned long window, int id) {
    const RECT r = BoxOnScreen(window, id);
    int blue = 0;
    for (uint32_t c : ScreenPixels(r.left, r.top, r.right - r.left, r.bottom - r.top))
        blue += static_cast<int>(c & 0xFF) > static_cast<int>((c >> 16) & 0xFF) + 80;
    // Well over a corner's worth: the border runs all round the box.
    return blue > 20;
}

// Whether a threshold box is drawn on the screen (white above its text, inside its border): the
// program has laid its window out, so a click there reaches the box.
bool BoxDrawn(unsigned long window, int id) {
    const POINT middle = BoxMiddle(window, id);
    constexpr int kHalfWidth = 8, kRowsAboveMiddle = 7;
    const std::vector<uint32_t> pixels = ScreenPixels(middle.x - kHalfWidth, middle.y - kRowsAboveMiddle, 2 * kHalfWidth, 2);
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [](uint32_t c) { return c == 0xFFFFFFu; });
}

std::string Attribute(const std::string& xml, const std::string& name) {
    const std::string key = name + "=\"";
    const size_t at = xml.find(key);
    if (at == std::string::npos) return "<none>";
    return xml.substr(at + key.size(), xml.find('"', at + key.size()) - at - key.size());
}

// Another program destroys the dialog's window while a threshold box holds text typed but not yet
// checked (no Tab after it), with the pointer on that box and away from it. The program ends as
// the close box ends it: the typed text is checked (past the limit it becomes the limit) and
// saved with the threshold checked before, exit 0, and no request of its own on the window that
// is gone (it used to die of a BadWindow error, exit 1, with no threshold saved).
TEST(ProgramWindowDestroyedTest, TextNotYetCheckedIsCheckedAndSaved) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    struct Case {
        const char* name;
        bool pointerOnBox;
        const char* typed;
        const char* saved;
    } cases[] = {
        {"pointer on the box", true, "99", "99"},
        {"pointer away", false, "99", "99"},
        {"pointer on the box, past the limit", true, "999", "250"},
        {"pointer away, past the limit", false, "999", "250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A window manager of the case's own, which has not seen the window of the case before.
        TempFolder managerFiles;
        WindowManager manager(managerFiles.path());
        ASSERT_TRUE(manager.Ready()) << ReadText(managerFiles / "openbox.log");
        // The program's folder two levels below the scratch folder; nothing beside it may change.
        TempFolder scratch;
        const std::string run = scratch / "run", folder = run + "/tool";
        const fs::path program(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"));
        fs::create_directories(folder);
        fs::copy_file(program, folder + "/ZOLT_ZyphK207_STTool");
        fs::copy(program.parent_path() / "image", folder + "/image", fs::copy_options::recursive);
        WriteText(folder + "/appConfig.xml", "<?xml version=\"1.0\"?>\n<AppConfig Language=\"ENG\" />\n");
        const std::string before = zolt_test::FolderSnapshot(scratch.path(), run);

        ProgramProcess tool(folder, {}, {}, true);
        ASSERT_GT(tool.Pid(), 0);
        std::vector<unsigned long> windows;
        ASSERT_TRUE(WaitFor([&] { return (windows = FindXWindowsOfProcess(tool.Pid())).size() == 1; }, 30000))
            << windows.size();
        const unsigned long window = windows[0];
        ASSERT_TRUE(WaitFor([&] { return BoxDrawn(window, IDC_EDIT_LEVEL0) && BoxDrawn(window, IDC_EDIT_LEVEL2); }, 30000));
        // A click into the first box; keys typed once the window has the keyboard.
        const POINT first = BoxMiddle(window, IDC_EDIT_LEVEL0), third = BoxMiddle(window, IDC_EDIT_LEVEL2);
        // The window manager gives a new window the keyboard; the program has read that before
        // it is clicked and typed at.
        ASSERT_TRUE(WaitFor([&] { return HasKeyboardFocus(window); }, 30000));
        ASSERT_TRUE(PingXWindow(window, 30000)) << "the program did not answer";
        // Each box emptied from its end rather than through a selection, which the box left
        // behind may take back.
        const auto clearBox = [] {
            if (!PressKey("End")) return false;
            for (int i = 0; i < 4; ++i)
                if (!PressKey("BackSpace")) return false;
            return true;
        };
        // The window manager holds a click into the window until it has acted on it (focus,
        // raise), while keys go straight on: keys typed before the box shows the focus would
        // reach the box focused before, and the click would then move the caret under them.
        const auto clickInto = [&](const POINT& at, int id) {
            return MovePointer(at.x, at.y) && ClickButton(1) && WaitFor([&] { return BoxShowsFocus(window, id); }, 30000);
        };
        ASSERT_TRUE(clickInto(first, IDC_EDIT_LEVEL0)) << "the first box never showed the focus";
        ASSERT_TRUE(clearBox() && TypeKeys("33") && PressKey("Tab"));
        ASSERT_TRUE(clickInto(third, IDC_EDIT_LEVEL2)) << "the third box never showed the focus";
        ASSERT_TRUE(clearBox() && TypeKeys(c.typed));
        if (!c.pointerOnBox) {
            // The dialog's own background right of the lid picture.
            const tagXWINDOWINFO shown = ReadXWindow(window);
            ASSERT_TRUE(MovePointer(shown.x + shown.width - 3, shown.y + shown.height / 2));
        }
        // Taken by the program, as a user's keys are before anything destroys the window.
        ASSERT_TRUE(PingXWindow(window, 30000)) << "the program did not answer";
        ASSERT_TRUE(DestroyXWindow(window));
        const int status = tool.WaitExit(30000);
        const std::string errors = ReadText(folder + "/stderr.txt");
        EXPECT_EQ(status, 0) << "the program did not end as after its close box\n" << errors;
        EXPECT_EQ(errors.find("X Window System error"), std::string::npos) << errors;
        const std::string settings = ReadText(folder + "/appConfig.xml");
        EXPECT_EQ(Attribute(settings, "Level0DistanceCM"), "33") << settings;
        EXPECT_EQ(Attribute(settings, "Level2DistanceCM"), c.saved) << settings;
        EXPECT_EQ(zolt_test::FolderSnapshot(scratch.path(), run), before) << "the program wrote outside its folder";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramOnScreenTest, testing::Values("ENG", "CHS"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
