/*
 * Filters what enters a numeric edit box in two stages, by character while the text changes and by
 * range once the box is left. A key goes through OnChar, which judges the text it would make;
 * other changes, such as a paste, reach OnReflectedChange, which puts mAcceptedText back when a
 * character does not fit. CheckTypedValue then parses the text and ValidateText runs it through
 * the limit lists. mChanged marks text still awaiting that check, and mSuppressChange holds back
 * EN_CHANGE.
 */
#include "sttool/controls/CDigitalEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/base/DigitalValue.h"
#include "common/platform/text_convert.h"

namespace {

constexpr wchar_t kTab = 9, kEnter = 13;

bool IsSigned(int type) {
    return type == DIGITAL_EDIT_INT32 || type == DIGITAL_EDIT_INT64 || type == DIGITAL_EDIT_FLOAT ||
           type == DIGITAL_EDIT_DOUBLE;
}

// The value is cast to the box's type and its bytes go to the front of out; the memset leaves the
// unused half of a 4-byte type at 0. The value must fit the type, since casting a double outside
// an integer's range is undefined.
void StoreValue(int type, double value, unsigned char out[8]) {
    std::memset(out, 0, 8);
    switch (type) {
        case DIGITAL_EDIT_INT32: { const int32_t v = static_cast<int32_t>(value); std::memcpy(out, &v, 4); break; }
        case DIGITAL_EDIT_UINT32: { const uint32_t v = static_cast<uint32_t>(value); std::memcpy(out, &v, 4); break; }
        case DIGITAL_EDIT_INT64: { const int64_t v = static_cast<int64_t>(value); std::memcpy(out, &v, 8); break; }
        case DIGITAL_EDIT_UINT64: { const uint64_t v = static_cast<uint64_t>(value); std::memcpy(out, &v, 8); break; }
        case DIGITAL_EDIT_FLOAT: { const float v = static_cast<float>(value); std::memcpy(out, &v, 4); break; }
        default: std::memcpy(out, &value, 8); break;
    }
}

template <class T>
T Read(const unsigned char* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof(v));
    return v;
}

}  // namespace

// Shifts the fraction left one digit at a time until nothing is left: 0.25 gives 2.5, then 5.0, so
// 2 places. An infinity or NaN ends the loop at once with 0, and a value such as 1/3 stops at the
// cap of 10.
int CountDecimalPlaces(double value) {
    int n = 0;
    double f = value;
    for (;;) {
        f = std::fabs(f - std::trunc(f));
        if (f < 1e-10 || !std::isfinite(f)) break;
        ++n;
        f *= 10;
        if (n >= 10) break;
    }
    return n;
}

CDigitalEdit::CDigitalEdit() {
    mBalloon.mDisplayTime = 5000;
    mBalloon.mFadeOnFocusLoss = 0;
}

// Destroyed here, while OnDestroy still resolves to this class and mBalloon still exists; neither
// holds once the base destructor runs.
CDigitalEdit::~CDigitalEdit() { DestroyWindow(); }

void CDigitalEdit::OnDestroy() { mBalloon.DestroyWindow(); }

// The record keeps the type the box has at this moment. LimitOf later reads the bytes by the box's
// type and FormatConstraintValue by the record's, so mValueType has to be set before limits are
// added, and changing it calls for setting them again.
void CDigitalEdit::AddConstraint(int list, double value, double tolerance, const std::wstring& label,
                                 const std::wstring& format) {
    if (list < 0 || list > 3) return;
    tagCONSTRAINT record{};
    record.valueType = mValueType;
    StoreValue(mValueType, value, record.value);
    record.tolerance = tolerance;
    record.label = label;
    record.format = format;
    mLists[list].push_back(record);
}

void CDigitalEdit::SetMinValue(double value, double tolerance) {
    // Clearing first makes a second call replace the limit rather than add another; it also drops
    // hard minimums added through AddConstraint.
    mLists[LIST_HARD_MIN].clear();
    AddConstraint(LIST_HARD_MIN, value, tolerance, L"最小值", L"");
}

void CDigitalEdit::SetMaxValue(double value, double tolerance) {
    mLists[LIST_HARD_MAX].clear();
    AddConstraint(LIST_HARD_MAX, value, tolerance, L"最大值", L"");
}

bool CDigitalEdit::ShowBalloon(const std::wstring& title, const std::wstring& text, int iconType) {
    if (!mBalloon.IsCreated() && !mBalloon.Create(this)) return false;
    const RECT client = GetClientRect();
    mBalloon.ShowMessage(ClientToScreen(POINT{client.left, client.bottom - 2}), title, text, iconType);
    return true;
}

wchar_t CDigitalEdit::FindRefusedCharacter(const std::wstring& text) const {
    const bool real = mValueType == DIGITAL_EDIT_FLOAT || mValueType == DIGITAL_EDIT_DOUBLE;
    int dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') continue;
        if (c == L'.' && real && ++dots <= 1) continue;
        if (c == L'-' && IsSigned(mValueType) && i == 0) continue;
        return c;
    }
    return 0;
}

void CDigitalEdit::RefuseCharacter(wchar_t c) {
    wchar_t text[64];
    std::swprintf(text, 64, L"Invalid character '%lc'", static_cast<wint_t>(c));
    ShowBalloon(L"Input Error", text, 3);
}

void CDigitalEdit::OnChar(wchar_t c) {
    // Keeps OnReflectedChange from passing on a change raised inside DefaultChar; without it a box
    // that reports at once would tell the parent there and again at the end of this method.
    mSuppressChange = 1;
    // The text the key would make is judged before it is inserted.
    const std::wstring after = TextAfterKey(c);
    bool accepted;
    if (c == L'.') {
        accepted = (mValueType == DIGITAL_EDIT_FLOAT || mValueType == DIGITAL_EDIT_DOUBLE) &&
                   std::count(after.begin(), after.end(), L'.') <= 1;
    } else if (c == L'-') {
        accepted = IsSigned(mValueType) && !after.empty() && after[0] == L'-' &&
                   std::count(after.begin(), after.end(), L'-') == 1;
    } else {
        // Codes below 32 are control keys such as Backspace, Tab and Enter, which must still reach
        // the edit box.
        accepted = (c >= L'0' && c <= L'9') || c < 32;
    }
    if (!accepted) {
        RefuseCharacter(c);
        return;
    }
    mKeyInProgress = true;
    DefaultChar(c);
    mKeyInProgress = false;
    mAcceptedText = GetWindowText();
    if (mNotifyOnLeave != 0) {
        mChanged = 1;
        if (c == kTab || c == kEnter) {
            ui::Window* dialog = GetParent();
            while (dialog != nullptr && dialog->GetKind() != ui::WINDOW_DIALOG) dialog = dialog->GetParent();
            if (dialog != nullptr) ui::MoveFocusToNextControl(dialog, this);
        }
    } else {
        NotifyParent(ui::EN_CHANGE);
    }
}

void CDigitalEdit::OnReflectedChange() {
    if (!mKeyInProgress) {
        // A change no accepted key made (a paste): the whole text must still be a number.
        const wchar_t refused = FindRefusedCharacter(GetWindowText());
        if (refused != 0) {
            RefuseCharacter(refused);
            // The old text goes back with notifications off, and the former setting returns
            // afterwards, so the parent does not hear of the refused text.
            const int suppress = mSuppressChange;
            mSuppressChange = 1;
            ReplaceText(mAcceptedText);
            mSuppressChange = suppress;
            return;
        }
        mAcceptedText = GetWindowText();
        if (mSuppressChange != 0 && mNotifyOnLeave != 0) mChanged = 1;
    }
    if (mSuppressChange == 0) NotifyParent(ui::EN_CHANGE);
}

// Integer limits are widened by half a unit and ignore the tolerance: a maximum of 250 becomes
// 250.5, so 250 passes and 251 fails, while a minimum of 0 becomes -0.5. Real types are widened by
// the record's tolerance instead. An unknown type gives NaN, which CheckConstraints skips.
double CDigitalEdit::LimitOf(const tagCONSTRAINT& record, bool maximum) const {
    const double half = maximum ? 0.5 : -0.5;
    switch (mValueType) {
        case DIGITAL_EDIT_INT32: return Read<int32_t>(record.value) + half;
        case DIGITAL_EDIT_UINT32: return Read<uint32_t>(record.value) + half;
        case DIGITAL_EDIT_INT64: return static_cast<double>(Read<int64_t>(record.value)) + half;
        case DIGITAL_EDIT_UINT64: return static_cast<double>(Read<uint64_t>(record.value)) + half;
        case DIGITAL_EDIT_FLOAT:
            return Read<float>(record.value) + (maximum ? record.tolerance : -record.tolerance);
        case DIGITAL_EDIT_DOUBLE:
            return Read<double>(record.value) + (maximum ? record.tolerance : -record.tolerance);
        default: return NAN;
    }
}

std::wstring CDigitalEdit::FormatConstraintValue(const tagCONSTRAINT& record) const {
    wchar_t text[128] = {};
    // A custom format must contain a conversion matching the argument passed below for the
    // record's type, such as %d for INT32 or %f for FLOAT, whose value is widened to double.
    const wchar_t* format = record.format.empty() ? nullptr : record.format.c_str();
    switch (record.valueType) {
        case DIGITAL_EDIT_INT32: std::swprintf(text, 128, format ? format : L"%d", Read<int32_t>(record.value)); break;
        case DIGITAL_EDIT_UINT32: std::swprintf(text, 128, format ? format : L"%u", Read<uint32_t>(record.value)); break;
        case DIGITAL_EDIT_INT64:
            std::swprintf(text, 128, format ? format : L"%lld", static_cast<long long>(Read<int64_t>(record.value)));
            break;
        case DIGITAL_EDIT_UINT64:
            std::swprintf(text, 128, format ? format : L"%llu",
                          static_cast<unsigned long long>(Read<uint64_t>(record.value)));
            break;
        case DIGITAL_EDIT_FLOAT:
        case DIGITAL_EDIT_DOUBLE: {
            const double v = record.valueType == DIGITAL_EDIT_FLOAT ? Read<float>(record.value) : Read<double>(record.value);
            if (format != nullptr)
                std::swprintf(text, 128, format, v);
            else
                std::swprintf(text, 128, L"%.*f", CountDecimalPlaces(v), v);
            break;
        }
        default: break;
    }
    return text;
}

bool CDigitalEdit::CheckConstraints(int list, double x, std::wstring* message, std::wstring* limitText) {
    const bool maximum = list == LIST_HARD_MAX || list == LIST_SOFT_MAX;
    const bool hard = list == LIST_HARD_MIN || list == LIST_HARD_MAX;
    for (const tagCONSTRAINT& record : mLists[list]) {
        const double b = LimitOf(record, maximum);
        if (std::isnan(b)) continue;
        if (maximum ? x > b : x < b) {
            const std::wstring limit = FormatConstraintValue(record);
            const wchar_t* relation = hard ? (maximum ? L"Must <=" : L"Must >=") : (maximum ? L"Suggest <=" : L"Suggest >=");
            if (message != nullptr) *message = record.label + L" " + relation + L" " + limit;
            if (limitText != nullptr) *limitText = limit;
            return false;
        }
    }
    return true;
}

bool CDigitalEdit::ValidateText(double x) {
    std::wstring message, limit;
    if (!CheckConstraints(LIST_HARD_MIN, x, &message, &limit) || !CheckConstraints(LIST_HARD_MAX, x, &message, &limit)) {
        ShowBalloon(L"Data Invalid", message, 3);
        // A change raised by ReplaceText is let through to the parent, because CheckTypedValue
        // sends no EN_CHANGE of its own after false. Typing 300 against a maximum of 250 thus
        // leaves 250 in the box.
        mSuppressChange = 0;
        ReplaceText(limit);
        mAcceptedText = GetWindowText();
        return false;
    }
    // A broken soft limit just shows the balloon; the text stays and the result is still true.
    if (!CheckConstraints(LIST_SOFT_MIN, x, &message, &limit) || !CheckConstraints(LIST_SOFT_MAX, x, &message, &limit))
        ShowBalloon(L"Data Invalid", message, 2);
    return true;
}

void CDigitalEdit::CheckTypedValue() {
    if (mChanged == 0) return;
    mChanged = 0;
    // The leading number of the text, read with "." whatever the locale.
    std::string narrow;
    const std::wstring text = GetWindowText();
    WideToUtf8(text.data(), text.size(), narrow);
    double x = 0;
    DigtalStringToValue(narrow.c_str(), -1, &x, DIGITAL_TYPE_DOUBLE);
    const int suppress = mNotifyOnLeave;
    if (ValidateText(x)) {
        mSuppressChange = 0;
        NotifyParent(ui::EN_CHANGE);
    }
    // Reporting goes back to the box's mode: a nonzero mNotifyOnLeave holds changes back until the
    // next leave, 0 passes them on as they happen.
    mSuppressChange = suppress;
}

// After a check, an EN_CHANGE comes before EN_KILLFOCUS, so the parent finds the final text when
// told of the leave. A box left without a change reports the leave only when mSwallowLeave is 0.
void CDigitalEdit::OnReflectedKillFocus() {
    if (mChanged == 0) {
        if (mSwallowLeave == 0) NotifyParent(ui::EN_KILLFOCUS);
        return;
    }
    CheckTypedValue();
    NotifyParent(ui::EN_KILLFOCUS);
}
