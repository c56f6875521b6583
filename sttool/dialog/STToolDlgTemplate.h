#pragma once
// The main dialog's template 102 and the program's string table, in English and Chinese.
#include "sttool/ui/Dialog.h"
#include "sttool/ui/Edit.h"

enum {
    IDD_ZOLT_ZYPHK207_STTOOL_DIALOG = 102,
    IDR_MAINFRAME = 128,
    IDS_ABOUTBOX = 101,
    IDS_RANGE_FORMAT = 149,
    IDS_STOP = 150,
    IDS_START = 151,
    IDS_AXIS_RANGE = 152,
    IDS_AXIS_TIME = 153,
    IDS_OPEN_FAILED = 154,
    IDS_RANGE_ZERO = 155,
    IDS_ERROR = 156,
    IDB_PLOT_PNG = 142,
    IDB_FRAME_PNG = 147,
};

enum {
    IDC_COMBO_PORT = 1003,
    IDC_EDIT_BAUD = 1004,
    IDC_EDIT_REPORT_TIME = 1005,
    IDC_BUTTON_REFRESH = 1010,
    IDC_BUTTON_START = 1011,
    IDC_LIGHT1 = 1020,
    IDC_LIGHT2 = 1021,
    IDC_LIGHT3 = 1022,
    IDC_EDIT_LEVEL0 = 1023,
    IDC_EDIT_LEVEL1 = 1024,
    IDC_EDIT_LEVEL2 = 1025,
    IDC_EDIT_LEVEL3 = 1026,
    IDC_LID_PICTURE = 1027,
    IDC_RANGE_TEXT = 1031,
    IDC_CHART_FRAME = 1040,
    IDC_WAVE_CHART = 1041,
};

// The template of the interface language (the Chinese one places some items differently).
const ui::tagDIALOGTEMPLATE& GetSTToolDlgTemplate();
// A string of the table in the interface language, "" when unknown.
const wchar_t* LoadSTToolString(int id);
