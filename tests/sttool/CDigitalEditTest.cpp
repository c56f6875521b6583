// The numeric edit box on the fake window backend: keys refused by type, limits checked on
// leaving, balloons with their texts, and the change notifications the dialog sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sttool/controls/CDigitalEdit.h"
#include "sttool/ui/FakeBackend.h"

namespace {

// A dialog that counts its children's notifications.
class RecordingDialog : public ui::Window {
public:
    bool OnCommand(int id, int code) override {
        notes.push_back({id, code});
        return true;
    }
    // Notifications of the box under test (id 7 or 1001), not of its neighbour.
    int Count(int code) const {
        int n = 0;
        // Adds 1 for each note that matches. The neighbour 1002 is left out because moving the
        // focus can make it send notes of its own.
        for (const auto& note : notes) n += note.second == code && note.first != 1002;
        return n;
    }
    std::vector<std::pair<int, int>> notes;
};

class CDigitalEditTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetBackend(&backend);
        // Only the dialog is made here; tests either call MakeBox or create boxes of their own, so
        // TearDown also runs for an edit that was never created.
        dialog.Create(nullptr, 0, RECT{0, 0, 400, 300}, L"", ui::WINDOW_DIALOG);
    }
    void TearDown() override {
        edit.DestroyWindow();
        next.DestroyWindow();
        dialog.DestroyWindow();
        ui::SetBackend(nullptr);
    }
    // The main dialog's threshold boxes: unsigned, 0 to 250.
    void MakeBox(int type = DIGITAL_EDIT_UINT32) {
        // The type is set before Create, as in the tests that make their own box. The neighbour
        // has to exist before the focus can move on, and the focus comes last so that typing
        // starts in a box with its limits in place.
        edit.mValueType = type;
        ASSERT_TRUE(edit.Create(&dialog, 1001, RECT{10, 10, 110, 34}, L""));
        ASSERT_TRUE(next.Create(&dialog, 1002, RECT{10, 50, 110, 74}, L""));
        edit.SetMinValue(0);
        edit.SetMaxValue(250);
        edit.SetFocus();
    }
    std::vector<CBalloonWnd::tagBALLOONMESSAGE> Balloon() { return edit.GetBalloon().GetMessages(); }

    ui::FakeBackend backend;
    RecordingDialog dialog;
    CDigitalEdit edit;
    ui::Edit next;
};

TEST_F(CDigitalEditTest, KeysRefusedByType) {
    struct Case {
        const char* name;
        int type;
        std::wstring typed;
        std::wstring text;
        std::wstring refusal;  // the last balloon text, empty for none
    } cases[] = {
        {"minus in unsigned", DIGITAL_EDIT_UINT32, L"-", L"", L"Invalid character '-'"},
        {"letter", DIGITAL_EDIT_UINT32, L"1a", L"1", L"Invalid character 'a'"},
        {"Chinese letter shown as typed", DIGITAL_EDIT_INT32, L"7中", L"7", L"Invalid character '中'"},
        {"digits", DIGITAL_EDIT_UINT32, L"250", L"250", L""},
        {"minus first in signed", DIGITAL_EDIT_INT32, L"-12", L"-12", L""},
        {"minus later in signed", DIGITAL_EDIT_INT32, L"1-", L"1", L"Invalid character '-'"},
        {"second minus", DIGITAL_EDIT_INT64, L"--", L"-", L"Invalid character '-'"},
        {"dot in double", DIGITAL_EDIT_DOUBLE, L"1.5", L"1.5", L""},
        {"second dot", DIGITAL_EDIT_DOUBLE, L"1.5.", L"1.5", L"Invalid character '.'"},
        {"dot in integer", DIGITAL_EDIT_INT32, L"1.", L"1", L"Invalid character '.'"},
        {"backspace", DIGITAL_EDIT_UINT32, L"12\b", L"1", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each row, so neither text nor balloon carries over from the row before.
        CDigitalEdit box;
        box.mValueType = c.type;
        ASSERT_TRUE(box.Create(&dialog, 7, RECT{0, 0, 50, 20}, L""));
        backend.TypeText(&box, c.typed);
        EXPECT_EQ(box.GetWindowText(), c.text);
        const auto messages = box.GetBalloon().GetMessages();
        if (c.refusal.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0].title, L"Input Error");
            EXPECT_EQ(messages[0].text, c.refusal);
            EXPECT_EQ(messages[0].iconType, 3);
        }
        box.DestroyWindow();
    }
    // Typing never told the dialog anything.
    EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 0);
}

// A typed key goes where the caret is and replaces the selection, as the control inserts it;
// the value checked on leaving is that text.
TEST_F(CDigitalEditTest, KeysGoAtTheCaretAndReplaceTheSelection) {
    struct Case {
        const char* name;
        int type;
        std::wstring text;
        int selStart, selEnd;  // SetSel's arguments (-1: to the end)
        std::wstring typed;
        std::wstring textAfter;
        int caretAfter;
        std::wstring refusal;  // the balloon's text, empty for none
    } cases[] = {
        {"all selected, one digit", DIGITAL_EDIT_UINT32, L"20", 0, -1, L"3", L"3", 1, L""},
        {"all selected, two digits", DIGITAL_EDIT_UINT32, L"20", 0, -1, L"15", L"15", 2, L""},
        {"caret at the start", DIGITAL_EDIT_UINT32, L"60", 0, 0, L"1", L"160", 1, L""},
        {"caret in the middle", DIGITAL_EDIT_UINT32, L"130", 1, 1, L"4", L"1430", 2, L""},
        {"part selected", DIGITAL_EDIT_UINT32, L"250", 1, 2, L"0", L"200", 2, L""},
        {"backspace takes the selection", DIGITAL_EDIT_UINT32, L"250", 1, 3, L"\b", L"2", 1, L""},
        {"backspace before the caret", DIGITAL_EDIT_UINT32, L"250", 2, 2, L"\b", L"20", 1, L""},
        {"backspace at the start", DIGITAL_EDIT_UINT32, L"25", 0, 0, L"\b", L"25", 0, L""},
        {"minus at the start of a signed box", DIGITAL_EDIT_INT32, L"12", 0, 0, L"-", L"-12", 1, L""},
        {"minus after the start", DIGITAL_EDIT_INT32, L"12", 1, 1, L"-", L"12", 1, L"Invalid character '-'"},
        {"refused letter keeps the selection", DIGITAL_EDIT_UINT32, L"20", 0, -1, L"x", L"20", 2, L"Invalid character 'x'"},
        {"dot before a dot", DIGITAL_EDIT_DOUBLE, L"1.5", 0, 0, L".", L"1.5", 0, L"Invalid character '.'"},
        // The same digit typed over itself changes no text, yet the caret goes past it.
        {"same digit over all", DIGITAL_EDIT_UINT32, L"5", 0, -1, L"50", L"50", 2, L""},
        {"same digit over all, then another", DIGITAL_EDIT_UINT32, L"5", 0, -1, L"57", L"57", 2, L""},
        {"same digit over the last", DIGITAL_EDIT_UINT32, L"57", 1, 2, L"73", L"573", 3, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDigitalEdit box;
        box.mValueType = c.type;
        ASSERT_TRUE(box.Create(&dialog, 7, RECT{0, 0, 50, 20}, L""));
        // The limit does not interfere while typing: 1430 and 573 stand although they exceed 250,
        // because it is applied when the box is left.
        box.SetMaxValue(250);
        box.SetWindowText(c.text);
        box.SetSel(c.selStart, c.selEnd);
        // When 50 is typed over a selected 5, the first key leaves the text as it was but has to
        // drop the selection; otherwise the 0 would replace the 5 and leave just 0.
        backend.TypeText(&box, c.typed);
        EXPECT_EQ(box.GetWindowText(), c.textAfter);
        int start = -1, end = -1;
        box.GetSel(&start, &end);
        if (c.refusal.empty()) {
            EXPECT_EQ(start, c.caretAfter);
            EXPECT_EQ(end, c.caretAfter);
            EXPECT_TRUE(box.GetBalloon().GetMessages().empty());
        } else {
            // After a refusal only the end is compared, as the selection may still be there: x
            // over the whole of 20 leaves 0 to 2.
            EXPECT_EQ(end, c.caretAfter);
            ASSERT_FALSE(box.GetBalloon().GetMessages().empty());
            EXPECT_EQ(box.GetBalloon().GetMessages()[0].text, c.refusal);
        }
        box.DestroyWindow();
    }
}

TEST_F(CDigitalEditTest, SelectedDigitsReplacedThenLeftKeepTheTypedValue) {
    MakeBox();
    edit.SetWindowText(L"20");
    edit.SetSel(0, -1);
    // The tab is not text but moves the focus, which checks 15 against 250 and sends the one
    // EN_CHANGE. Neither SetWindowText nor the digits sent one before.
    backend.TypeText(&edit, L"15\t");
    EXPECT_EQ(backend.GetFocus(), &next);
    EXPECT_EQ(edit.GetWindowText(), L"15");
    EXPECT_TRUE(Balloon().empty());
    EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 1);
}

TEST_F(CDigitalEditTest, PasteReplacesTheSelection) {
    MakeBox();
    edit.SetWindowText(L"130");
    edit.SetSel(1, 2);
    edit.Paste(L"45");
    // 1, then 45 in place of the 3, then 0, with the caret after the pasted part at 3. The result
    // may exceed 250 until the box is left.
    EXPECT_EQ(edit.GetWindowText(), L"1450");
    int start = 0, end = 0;
    edit.GetSel(&start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
}

TEST_F(CDigitalEditTest, LimitsCheckedWhenTheBoxIsLeft) {
    struct Case {
        const char* name;
        std::wstring typed;
        std::wstring textAfter;
        std::wstring balloon;
    } cases[] = {
        {"above the maximum", L"300", L"250", L"最大值 Must <= 250"},
        {"the maximum itself", L"250", L"250", L""},
        {"zero at the minimum", L"0", L"0", L""},
    };
    MakeBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.notes.clear();
        edit.SetFocus();
        edit.Paste(L"");  // nothing changes: no key, no check
        // The row before can leave three digits, so four backspaces from the end empty the box;
        // one on empty text does nothing.
        for (int i = 0; i < 4; ++i) backend.TypeChar(&edit, L'\b');
        backend.TypeText(&edit, c.typed);
        EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 0);
        // Tab moves the focus on, which validates.
        backend.TypeChar(&edit, L'\t');
        EXPECT_EQ(backend.GetFocus(), &next);
        EXPECT_EQ(edit.GetWindowText(), c.textAfter);
        // One note for the whole visit, even when 300 was typed in three keys and then replaced by
        // 250.
        EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 1);
        EXPECT_EQ(dialog.Count(ui::EN_KILLFOCUS), 1);
        const auto messages = Balloon();
        // A row without a balloon text makes no claim about the balloon: the clock stands still,
        // so the message from the 300 row can still be up.
        if (!c.balloon.empty()) {
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0].title, L"Data Invalid");
            EXPECT_EQ(messages[0].text, c.balloon);
            EXPECT_EQ(messages[0].iconType, 3);
        }
    }
}

TEST_F(CDigitalEditTest, EnterValidatesToo) {
    MakeBox();
    backend.TypeText(&edit, L"12\r");
    EXPECT_EQ(backend.GetFocus(), &next);
    EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 1);
}

TEST_F(CDigitalEditTest, LeavingWithoutTypingTellsNothing) {
    MakeBox();
    next.SetFocus();
    // With the flag as created, leaving an untouched box sends nothing at all; with mSwallowLeave
    // at 0 the EN_KILLFOCUS gets through, still without EN_CHANGE.
    EXPECT_TRUE(dialog.notes.empty());
    edit.mSwallowLeave = 0;
    edit.SetFocus();
    // Drops what the way back into the box may have sent, so that the next leave is counted alone.
    dialog.notes.clear();
    next.SetFocus();
    ASSERT_EQ(dialog.notes.size(), 1u);
    EXPECT_EQ(dialog.notes[0], std::make_pair(1001, ui::EN_KILLFOCUS));
}

TEST_F(CDigitalEditTest, PastedTextIsCheckedWhole) {
    MakeBox();
    backend.TypeText(&edit, L"7");
    // One bad character refuses the whole paste, so the valid 1 does not get in either; the
    // balloon names the a.
    edit.Paste(L"a1");
    EXPECT_EQ(edit.GetWindowText(), L"7");
    ASSERT_FALSE(Balloon().empty());
    EXPECT_EQ(Balloon()[0].text, L"Invalid character 'a'");
    edit.Paste(L"5");
    EXPECT_EQ(edit.GetWindowText(), L"75");
    EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 0);
    next.SetFocus();
    EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 1);
}

TEST_F(CDigitalEditTest, NumbersReadTheSameInAnyLocale) {
    MakeBox(DIGITAL_EDIT_DOUBLE);
    edit.SetMaxValue(2.5, 0.001);
    backend.TypeText(&edit, L"2.6");
    next.SetFocus();
    EXPECT_EQ(edit.GetWindowText(), L"2.5");
    ASSERT_FALSE(Balloon().empty());
    EXPECT_EQ(Balloon()[0].text, L"最大值 Must <= 2.5");
}

TEST_F(CDigitalEditTest, SoftLimitWarnsButKeepsTheValue) {
    MakeBox();
    // 220 lies between this limit of 200 and the hard one of 250, so it passes the one that
    // corrects and trips the one that only advises, shown with icon type 2 instead of 3.
    edit.AddConstraint(CDigitalEdit::LIST_SOFT_MAX, 200, 0, L"建议值", L"");
    backend.TypeText(&edit, L"220");
    next.SetFocus();
    EXPECT_EQ(edit.GetWindowText(), L"220");
    EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 1);
    ASSERT_FALSE(Balloon().empty());
    EXPECT_EQ(Balloon()[0].text, L"建议值 Suggest <= 200");
    EXPECT_EQ(Balloon()[0].iconType, 2);
}

TEST_F(CDigitalEditTest, NotifyAtOnceWithoutTheLeaveFlag) {
    MakeBox();
    edit.mNotifyOnLeave = 0;
    backend.TypeText(&edit, L"12");
    // One note for each of the two keys, with the focus still in the box.
    EXPECT_EQ(dialog.Count(ui::EN_CHANGE), 2);
}

TEST_F(CDigitalEditTest, BalloonSitsBelowTheBox) {
    MakeBox();
    backend.TypeChar(&edit, L'x');
    const RECT r = edit.GetBalloon().GetWindowRect();
    EXPECT_EQ(r.left, 10);
    // The box ends at 10 + 24 = 34 and the balloon overlaps it by 2, so it starts at 32. The
    // dialog sits at 0, 0, so dialog and screen positions agree.
    EXPECT_EQ(r.top, 10 + 24 - 2);
}

TEST(CountDecimalPlacesTest, Values) {
    struct Case {
        double value;
        int places;
    } cases[] = {{250, 0}, {2.5, 1}, {-0.125, 3}, {0.1, 1}, {1.0 / 3, 10}};
    // The sign does not count, 0.1 gives 1 although binary cannot hold it exactly, and 1/3, whose
    // digits never end, stops at 10.
    for (const Case& c : cases) EXPECT_EQ(CountDecimalPlaces(c.value), c.places) << c.value;
}

}  // namespace
