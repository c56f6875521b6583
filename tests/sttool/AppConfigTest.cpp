// The settings file beside the program: a fresh file, values read as the dialog reads them,
// write-back in order, and what the user wrote surviving saves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TestPaths.h"
#include "sttool/app/AppConfig.h"
#include "sttool/app/CZOLT_ZyphK207_STToolApp.h"
#include "sttool/ui/UiLanguage.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"

namespace {

// Byte-for-byte content of a new settings file, which is also what a file that cannot be parsed is
// turned into.
const char kFreshFile[] = "<?xml version=\"1.0\"?>\n<AppConfig />\n";

// python3's own XML reader: the attributes of the top element, in document order.
std::string ReadWithPython(const std::string& path) {
    // The path goes into a raw Python string, so backslashes in it stay as they are. The script
    // prints the tag, a space and the joined attributes; an element without attributes therefore
    // gives a line with a trailing space, which the expected texts below include.
    return zolt_test::RunPythonPeer(
        "import xml.etree.ElementTree as ET\n"
        "root = ET.parse(r'''" + path + "''').getroot()\n"
        "print(root.tag + ' ' + ' '.join(k + '=' + v for k, v in root.attrib.items()))\n",
        // Tests run in parallel processes: each its own script file.
        std::string("app_config_reader_") + testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Loading alone creates the file, with no write-back needed. Settings that are absent come back as
// the caller's fallback.
TEST(AppConfigTest, MissingFileIsCreatedWithAnEmptyElement) {
    TempFolder folder;
    const std::string path = folder / "appConfig.xml";
    LoadAppConfig(path.c_str());
    EXPECT_EQ(ReadText(path), kFreshFile);
    EXPECT_EQ(ReadAppConfigInt("RangeCMMax", 250), 250);
    EXPECT_EQ(ReadAppConfigText("Language", "CHS"), "CHS");
    EXPECT_EQ(ReadWithPython(path), "AppConfig \n");
}

// Nothing is salvaged from a file that does not parse. The broken text holds Level0DistanceCM 1,
// yet the read gives the fallback 20, and the old bytes are gone from the disk right after
// loading.
TEST(AppConfigTest, UnparsableFileOrOtherRootGetsTheElementAppended) {
    struct Case {
        const char* name;
        const char* text;
        const char* pythonView;
    } cases[] = {
        {"broken", "<AppConfig Level0DistanceCM=\"1\"", "AppConfig \n"},
        {"binary", "\x01\x02\x03", "AppConfig \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "appConfig.xml";
        WriteText(path, c.text);
        LoadAppConfig(path.c_str());
        EXPECT_EQ(ReadText(path), kFreshFile);
        EXPECT_EQ(ReadAppConfigInt("Level0DistanceCM", 20), 20);
        EXPECT_EQ(ReadWithPython(path), c.pythonView);
    }
}

// The text has a lower-case tag, two spaces, single quotes and no final newline, so writing it out
// again in the usual layout would change it. Element and attribute names are matched without
// regard to case: rangecmmax finds RangeCMMax and gives 300.
TEST(AppConfigTest, ExistingElementIsNotRewrittenAtStart) {
    TempFolder folder;
    const std::string path = folder / "appConfig.xml";
    const std::string text = "<?xml version=\"1.0\"?>\n<appconfig  RangeCMMax='300'/>";
    WriteText(path, text);
    LoadAppConfig(path.c_str());
    EXPECT_EQ(ReadText(path), text);
    EXPECT_EQ(ReadAppConfigInt("rangecmmax", 250), 300);
}

TEST(AppConfigTest, ValuesReadAsTheDialogReadsThem) {
    TempFolder folder;
    const std::string path = folder / "appConfig.xml";
    WriteText(path,
              "<AppConfig ReportTimeMS=\"0x32\" Level1DistanceCM=\"abc\" Level2DistanceCM=\"\" "
              "level3distancecm=\" 77cm\" Language=\"\"/>");
    LoadAppConfig(path.c_str());
    // Text without leading digits, such as abc, reads as 0 and not as the fallback. An empty value
    // does give the fallback, 130. In the value 77cm the leading space is skipped and reading
    // stops at the letters, which leaves 77, found although the file spells the name in lower
    // case.
    struct Case {
        const char* name;
        int fallback;
        int expected;
    } cases[] = {
        {"ReportTimeMS", 50, 50},        {"Level1DistanceCM", 60, 0},   {"Level2DistanceCM", 130, 130},
        {"Level3DistanceCM", 200, 77},   {"Level0DistanceCM", 20, 20},  {"NobodyDebounceTime", 1000, 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAppConfigInt(c.name, c.fallback), c.expected) << c.name;
    // For text, an attribute that is present but empty counts as set: the result is empty, not
    // CHS. Numbers differ here, since an empty one falls back.
    EXPECT_EQ(ReadAppConfigText("Language", "CHS"), "");
}

// The write-back takes no path and saves to the file loaded last. Attributes already there keep
// their place and just change value, as ReportTimeMS does; missing ones are added behind the
// existing ones in level order.
TEST(AppConfigTest, WriteBackAddsTheFiveAttributesInOrderAndKeepsTheRest) {
    TempFolder folder;
    const std::string path = folder / "appConfig.xml";
    WriteText(path,
              "<?xml version=\"1.0\"?>\n<!-- thresholds tuned for the lab -->\n"
              "<appconfig RangeCMMax=\"400\" NobodyDebounceTime=\"1500\" ReportTimeMS=\"20\">\n"
              "\t<!-- keep -->\n\t<Other a=\"1\" />\n</appconfig>\n");
    LoadAppConfig(path.c_str());
    WriteBackAppConfig({21, 61, 131, 201, 40});
    // The second call must replace the values of the first without adding any attribute twice, so
    // no 21 or 40 is left in the saved text.
    WriteBackAppConfig({22, 62, 132, 202, 45});
    const std::string saved = ReadText(path);
    EXPECT_EQ(saved,
              "<?xml version=\"1.0\"?>\n<!-- thresholds tuned for the lab -->\n"
              "<appconfig RangeCMMax=\"400\" NobodyDebounceTime=\"1500\" ReportTimeMS=\"45\" "
              "Level0DistanceCM=\"22\" Level1DistanceCM=\"62\" Level2DistanceCM=\"132\" Level3DistanceCM=\"202\">\n"
              "\t<!-- keep -->\n\t<Other a=\"1\" />\n</appconfig>\n");
    // An independent reader must accept the result, and it sees the tag in the user's own
    // spelling.
    EXPECT_EQ(ReadWithPython(path),
              "appconfig RangeCMMax=400 NobodyDebounceTime=1500 ReportTimeMS=45 Level0DistanceCM=22 "
              "Level1DistanceCM=62 Level2DistanceCM=132 Level3DistanceCM=202\n");
    // Read again from the saved file: the same values.
    LoadAppConfig(path.c_str());
    // The fallbacks differ from the saved values, so 132 and 400 can come from nowhere but the
    // file.
    EXPECT_EQ(ReadAppConfigInt("Level2DistanceCM", 0), 132);
    EXPECT_EQ(ReadAppConfigInt("RangeCMMax", 250), 400);
}

// With no attributes present, all five are appended, which shows the plain order: the four levels,
// then the report time.
TEST(AppConfigTest, FreshFileAfterAStartHoldsTheAttributesInOrder) {
    TempFolder folder;
    const std::string path = folder / "appConfig.xml";
    LoadAppConfig(path.c_str());
    WriteBackAppConfig({20, 60, 130, 200, 50});
    EXPECT_EQ(ReadText(path),
              "<?xml version=\"1.0\"?>\n<AppConfig Level0DistanceCM=\"20\" Level1DistanceCM=\"60\" "
              "Level2DistanceCM=\"130\" Level3DistanceCM=\"200\" ReportTimeMS=\"50\" />\n");
    EXPECT_EQ(ReadWithPython(path),
              "AppConfig Level0DistanceCM=20 Level1DistanceCM=60 Level2DistanceCM=130 Level3DistanceCM=200 "
              "ReportTimeMS=50\n");
}

TEST(AppConfigTest, WriteBackWithoutTheElementStillSaves) {
    TempFolder folder;
    const std::string path = folder / "appConfig.xml";
    LoadAppConfig(path.c_str());
    // Emptying the shared document takes the element away after the load. The write-back then has
    // nowhere to put its values, drops them and still saves, leaving the declaration alone in the
    // file.
    GetAppConfigDocument().Reset();
    WriteBackAppConfig({1, 2, 3, 4, 5});
    EXPECT_EQ(ReadText(path), "<?xml version=\"1.0\"?>\n");
}

// Just the three letters ENG, in any case, select English. Everything else tried here, from the
// empty setting to the longer ENGL, ends in Chinese.
TEST(AppConfigTest, LanguageSettingChoosesTheTextSet) {
    struct Case {
        const char* setting;
        int interfaceLanguage;
    } cases[] = {
        {"ENG", ui::kLanguageEnglish}, {"eng", ui::kLanguageEnglish}, {"Eng", ui::kLanguageEnglish},
        {"CHS", ui::kLanguageChinese}, {"", ui::kLanguageChinese},    {"CHT", ui::kLanguageChinese},
        {"ENGL", ui::kLanguageChinese}, {"fr", ui::kLanguageChinese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The language list is a run of strings closed by an additional null. Four hex digits fill
        // places 0 to 3, swprintf ends them at 4, and the zeroed rest supplies the second null.
        wchar_t list[8] = {};
        std::swprintf(list, 6, L"%04x", static_cast<unsigned>(LanguageIdFromSetting(c.setting)));
        // Start from the opposite language, so that the expected one can only be the result of the
        // call below.
        ui::SetInterfaceLanguage(c.interfaceLanguage == ui::kLanguageEnglish ? ui::kLanguageChinese
                                                                             : ui::kLanguageEnglish);
        EXPECT_EQ(ui::SetProcessPreferredUILanguages(0, list, nullptr), TRUE);
        EXPECT_EQ(ui::GetInterfaceLanguage(), c.interfaceLanguage);
    }
    // An empty list names no language and is refused.
    EXPECT_EQ(ui::SetProcessPreferredUILanguages(0, L"", nullptr), FALSE);
    // The interface language is shared by the whole process, so it is put to a fixed value for
    // whatever runs next.
    ui::SetInterfaceLanguage(ui::kLanguageChinese);
}

// The program itself, copied into an empty folder: it makes its settings file beside itself.
TEST(AppConfigTest, CopiedProgramWritesItsFileBesideItself) {
    TempFolder folder;
    // The copy is started from the root folder, not from its own, so a settings file turning up
    // here shows that the program goes by its own location and not by the working directory.
    const std::string copy = folder / "ZOLT_ZyphK207_STTool";
    std::filesystem::copy_file(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"), copy);
    // Without a display the dialog closes at once, writing back what it shows: the defaults.
    ASSERT_EQ(RunShell("cd / && '" + copy + "'"), 0);
    EXPECT_EQ(ReadText(folder / "appConfig.xml"),
              "<?xml version=\"1.0\"?>\n<AppConfig Level0DistanceCM=\"20\" Level1DistanceCM=\"60\" "
              "Level2DistanceCM=\"130\" Level3DistanceCM=\"200\" ReportTimeMS=\"50\" />\n");
    // A second run finds the element, keeps what it does not know and adds the written-back values.
    WriteText(folder / "appConfig.xml", "<!-- mine -->\n<AppConfig Language=\"ENG\" Level2DistanceCM=\"99\"/>");
    ASSERT_EQ(RunShell("cd / && '" + copy + "'"), 0);
    // The 99 survives because the dialog took it from the file and wrote it back in place. The
    // other four values are defaults added behind it, and the declaration, which the file lacked,
    // is put on top.
    EXPECT_EQ(ReadText(folder / "appConfig.xml"),
              "<?xml version=\"1.0\"?>\n<!-- mine -->\n<AppConfig Language=\"ENG\" Level2DistanceCM=\"99\" Level0DistanceCM=\"20\" "
              "Level1DistanceCM=\"60\" Level3DistanceCM=\"200\" ReportTimeMS=\"50\" />\n");
}

}  // namespace
