#pragma once
// An edit box for one number of a chosen type: keys that cannot belong to such a number are
// refused, the value is checked against hard and soft limits when the box is left, and every
// rejection is shown in a balloon below the box.
#include <cstdint>
#include <string>
#include <vector>

#include "sttool/controls/CBalloonWnd.h"
#include "sttool/ui/Edit.h"

enum eDIGITAL_EDIT_TYPE {
    DIGITAL_EDIT_INT32 = 0,
    DIGITAL_EDIT_UINT32 = 1,
    DIGITAL_EDIT_INT64 = 2,
    DIGITAL_EDIT_UINT64 = 3,
    DIGITAL_EDIT_FLOAT = 4,
    DIGITAL_EDIT_DOUBLE = 5,
};

class CDigitalEdit : public ui::Edit {
public:
    struct tagCONSTRAINT {
        int valueType;
        unsigned char value[8];  // of valueType
        double tolerance;
        std::wstring label;
        std::wstring format;  // printf format of the value; empty: the type's default
    };
    enum eLIST { LIST_HARD_MIN = 0, LIST_HARD_MAX = 1, LIST_SOFT_MIN = 2, LIST_SOFT_MAX = 3 };

    CDigitalEdit();
    ~CDigitalEdit() override;

    // One hard limit of the box's current type, labelled "最小值" / "最大值".
    void SetMinValue(double value, double tolerance = 0.0);
    void SetMaxValue(double value, double tolerance = 0.0);
    void AddConstraint(int list, double value, double tolerance, const std::wstring& label, const std::wstring& format);
    bool ShowBalloon(const std::wstring& title, const std::wstring& text, int iconType);
    // Hard limits, then soft ones; false when a hard limit fails.
    bool ValidateText(double x);
    // The first record of the list that x violates: false, with the message and limit text.
    bool CheckConstraints(int list, double x, std::wstring* message, std::wstring* limitText);
    std::wstring FormatConstraintValue(const tagCONSTRAINT& record) const;
    CBalloonWnd& GetBalloon() { return mBalloon; }
    // A value typed since the last check is checked now, as leaving the box does (a value
    // beyond a hard limit becomes the limit); nothing when none was typed.
    void CheckTypedValue();

    int mValueType = DIGITAL_EDIT_INT32;
    int mNotifyOnLeave = 1;
    int mSwallowLeave = 1;

    void OnChar(wchar_t c) override;
    void OnDestroy() override;

protected:
    void OnReflectedChange() override;
    void OnReflectedKillFocus() override;

private:
    // The first character of the text that a number of the box's type cannot hold, else 0.
    wchar_t FindRefusedCharacter(const std::wstring& text) const;
    void RefuseCharacter(wchar_t c);
    double LimitOf(const tagCONSTRAINT& record, bool maximum) const;

    CBalloonWnd mBalloon;
    std::vector<tagCONSTRAINT> mLists[4];
    int mChanged = 0;
    int mSuppressChange = 1;
    bool mKeyInProgress = false;
    std::wstring mAcceptedText;
};

// Decimal places of a value, at most 10.
int CountDecimalPlaces(double value);
