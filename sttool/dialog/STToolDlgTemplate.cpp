/*
 * Turns one bilingual table of dialog items into two ready item arrays, one per language, and
 * hands out the template that matches the current interface language. Each table row carries both
 * captions and up to two rectangles in x, y, width, height form, which are converted to edges
 * while the arrays are built. The arrays are built on the first request for a template and then
 * live as long as the program, because the templates only point into them. Strings outside the
 * dialog come from a second table that is searched by id.
 */
#include "sttool/dialog/STToolDlgTemplate.h"

#include <vector>

#include "sttool/ui/ComboBox.h"
#include "sttool/ui/UiLanguage.h"

namespace {

// Shared by every item that is not looked up by id, so these labels cannot be told apart through
// it.
constexpr int IDC_STATIC = -1;
// Marks a row whose Chinese rectangle equals the English one. Only the left value is tested, so a
// real Chinese rectangle must not start at x = -1.
constexpr RECT kSame{-1, -1, -1, -1};

// One item with its English rectangle and, where it differs, the Chinese one (x, y, w, h).
struct tagITEMROW {
    int id;
    ui::eWINDOW_KIND kind;
    RECT english;
    RECT chinese;
    DWORD style;
    const wchar_t* englishText;
    const wchar_t* chineseText;
};

// Rows become dialog items in this order. A row that moves in Chinese needs its own second
// rectangle; neighbours have to be adjusted with it, as the port list that shifts from x 53 to 40
// to follow its shorter label.
const tagITEMROW kRows[] = {
    {IDC_CHART_FRAME, ui::WINDOW_STATIC, {5, 67, 465, 159}, kSame, 0, L"坐标图", L"坐标图"},
    {IDC_WAVE_CHART, ui::WINDOW_STATIC, {22, 68, 429, 147}, kSame, 0, L"波形图", L"波形图"},
    {IDC_COMBO_PORT, ui::WINDOW_COMBOBOX, {53, 3, 38, 30}, {40, 3, 43, 30}, ui::CBS_SORT, L"", L""},
    {IDC_STATIC, ui::WINDOW_STATIC, {5, 5, 38, 8}, {5, 5, 31, 8}, 0, L"Port No.", L"串口号:"},
    {IDC_STATIC, ui::WINDOW_STATIC, {5, 21, 37, 8}, {5, 21, 31, 8}, 0, L"Baud Rate", L"波特率:"},
    {IDC_EDIT_BAUD, ui::WINDOW_EDIT, {53, 19, 38, 12}, {40, 19, 43, 12}, 0, L"", L""},
    {IDC_BUTTON_START, ui::WINDOW_BUTTON, {94, 31, 35, 16}, {86, 31, 35, 16}, 0, L"Start", L"开始"},
    {IDC_RANGE_TEXT, ui::WINDOW_STATIC, {131, 3, 94, 44}, {125, 3, 100, 44}, 0, L"目标检测信息", L"目标检测信息"},
    {IDC_BUTTON_REFRESH, ui::WINDOW_BUTTON, {93, 3, 36, 16}, {86, 3, 36, 16}, 0, L"Refresh", L"刷新串口"},
    {IDC_LIGHT1, ui::WINDOW_STATIC, {228, 3, 49, 44}, kSame, 0, L"指示灯", L"指示灯"},
    {IDC_LIGHT2, ui::WINDOW_STATIC, {281, 3, 49, 44}, kSame, 0, L"指示灯", L"指示灯"},
    {IDC_LIGHT3, ui::WINDOW_STATIC, {334, 3, 49, 44}, kSame, 0, L"指示灯", L"指示灯"},
    {IDC_STATIC, ui::WINDOW_STATIC, {133, 52, 49, 8}, {147, 52, 35, 8}, 0, L"Light Zone:", L"亮灯区间:"},
    {IDC_EDIT_LEVEL0, ui::WINDOW_EDIT, {188, 50, 18, 12}, kSame, 0, L"", L""},
    {IDC_EDIT_LEVEL1, ui::WINDOW_EDIT, {242, 50, 18, 12}, kSame, 0, L"", L""},
    {IDC_EDIT_LEVEL2, ui::WINDOW_EDIT, {296, 50, 18, 12}, kSame, 0, L"", L""},
    {IDC_EDIT_LEVEL3, ui::WINDOW_EDIT, {349, 50, 18, 12}, kSame, 0, L"", L""},
    {IDC_STATIC, ui::WINDOW_STATIC, {230, 52, 8, 8}, kSame, 0, L"<", L"<"},
    {IDC_STATIC, ui::WINDOW_STATIC, {284, 52, 8, 8}, kSame, 0, L"<", L"<"},
    {IDC_STATIC, ui::WINDOW_STATIC, {336, 52, 8, 8}, kSame, 0, L"<", L"<"},
    {IDC_STATIC, ui::WINDOW_STATIC, {209, 52, 16, 8}, kSame, 0, L"cm", L"厘米"},
    {IDC_STATIC, ui::WINDOW_STATIC, {263, 52, 16, 8}, kSame, 0, L"cm", L"厘米"},
    {IDC_STATIC, ui::WINDOW_STATIC, {316, 52, 16, 8}, kSame, 0, L"cm", L"厘米"},
    {IDC_STATIC, ui::WINDOW_STATIC, {369, 52, 16, 8}, kSame, 0, L"cm", L"厘米"},
    {IDC_LID_PICTURE, ui::WINDOW_STATIC, {390, 3, 81, 59}, kSame, 0, L"马桶状态", L"马桶状态"},
    {IDC_STATIC, ui::WINDOW_STATIC, {5, 36, 69, 8}, {5, 36, 53, 8}, 0, L"Report Cycle(ms):", L"上报周期(ms):"},
    {IDC_EDIT_REPORT_TIME, ui::WINDOW_EDIT, {69, 34, 22, 12}, {61, 34, 22, 12}, ui::ES_NUMBER, L"", L""},
};
// Serves as the item count of both templates, which holds because MakeItems adds exactly one item
// per row and skips none.
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

// The whole dialog (dialog units), wide and tall enough for the chart frame.
constexpr RECT kDialogUnits{0, 0, 476, 230};

// The table keeps width and height in the right and bottom members; here they become real edges.
// The English port list {53, 3, 38, 30} turns into {53, 3, 91, 33}.
RECT ToEdges(const RECT& xywh) { return RECT{xywh.left, xywh.top, xywh.left + xywh.right, xywh.top + xywh.bottom}; }

// Both captions go into each item whatever the flag says; the flag only decides which rectangle is
// used.
std::vector<ui::tagDIALOGITEM> MakeItems(bool chinese) {
    std::vector<ui::tagDIALOGITEM> items;
    for (const tagITEMROW& row : kRows) {
        // A row marked kSame falls back to its English rectangle even in the Chinese array.
        const bool second = chinese && row.chinese.left != kSame.left;
        items.push_back(ui::tagDIALOGITEM{row.id, row.kind, ToEdges(second ? row.chinese : row.english), row.style,
                                          row.englishText, row.chineseText});
    }
    return items;
}

// Both texts of a format entry must keep the same conversions, here a single %d, since the caller
// passes the same arguments in either language.
const ui::tagSTRINGENTRY kStrings[] = {
    {IDS_ABOUTBOX, L"About(&A)...", L"关于(&A)..."},
    {IDS_RANGE_FORMAT, L"%d cm", L"%d 厘米"},
    {IDS_STOP, L"Stop", L"停止"},
    {IDS_START, L"Start", L"开始"},
    {IDS_AXIS_RANGE, L"Range:cm", L"距离:厘米"},
    {IDS_AXIS_TIME, L"Time:sec", L"时间:秒"},
    {IDS_OPEN_FAILED, L"Fail to connect to device", L"雷达设备打开失败"},
    {IDS_RANGE_ZERO, L"0 cm", L"0 厘米"},
    {IDS_ERROR, L"Error", L"错误"},
};

}  // namespace

// The language is read on each call, so a later call can return the other template, but both stay
// valid. Callers get a reference to shared static data and must not free it.
const ui::tagDIALOGTEMPLATE& GetSTToolDlgTemplate() {
    // These vectors must be declared before the templates, which store their data() pointers, and
    // must not change afterwards: a reallocation would leave the templates pointing at freed
    // memory.
    static const std::vector<ui::tagDIALOGITEM> english = MakeItems(false);
    static const std::vector<ui::tagDIALOGITEM> chinese = MakeItems(true);
    static const ui::tagDIALOGTEMPLATE englishTemplate{
        kDialogUnits, L"ZyphK207 ST Tool", L"ZyphK207 ST Tool", english.data(), kRowCount, L"黑体", 9};
    static const ui::tagDIALOGTEMPLATE chineseTemplate{
        kDialogUnits, L"ZyphK207 ST Tool", L"ZyphK207 ST Tool", chinese.data(), kRowCount, L"黑体", 9};
    return ui::GetInterfaceLanguage() == ui::kLanguageEnglish ? englishTemplate : chineseTemplate;
}

const wchar_t* LoadSTToolString(int id) {
    return ui::LoadStringFromTable(kStrings, static_cast<int>(sizeof(kStrings) / sizeof(kStrings[0])), id);
}
