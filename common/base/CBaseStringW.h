/*
 * Declares the wide string class: one owned buffer with a length and a capacity, filled from
 * wchar_t text, char text or an object of either string class. Narrow input is widened before it
 * is stored or compared, so the object holds wide text only. The class has no lock of its own, so
 * threads sharing a string must take turns themselves.
 */
#pragma once
// Growable wide (UTF-32 wchar_t) string with a power-of-two capacity.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

class CBaseStringA;

class ZOLT_COMMON_API CBaseStringW {
public:
    CBaseStringW();
    CBaseStringW(const CBaseStringW& other);
    // Explicit, so that a pointer to a string object does not turn into a new string unasked.
    // Passing null gives an empty string.
    explicit CBaseStringW(const CBaseStringW* other);
    explicit CBaseStringW(const CBaseStringA& other);
    explicit CBaseStringW(const CBaseStringA* other);
    CBaseStringW(const char* text, int len = -1);
    CBaseStringW(const wchar_t* text, int len = -1);
    virtual ~CBaseStringW();

    CBaseStringW& operator=(const CBaseStringW& other);

    void Set(char c);
    void Set(wchar_t c);
    void Set(const char* text, int len = -1);
    void Set(const wchar_t* text, int len = -1);
    void Set(const CBaseStringW* other);
    void Set(const CBaseStringA* other);

    void Append(char c);
    void Append(wchar_t c);
    void Append(const char* text, int len = -1);
    void Append(const wchar_t* text, int len = -1);

    // The type of the format picks the overload; the stored result is wide either way.
    void Format(const char* format, ...);
    void Format(const wchar_t* format, ...);
    void AppendFormat(const char* format, ...);
    void AppendFormat(const wchar_t* format, ...);

    // The lengths count char here and wchar_t in the overload below. A findLen of 0 changes
    // nothing in either.
    void Replace(const char* find, int findLen, const char* replacement, int replacementLen, int ignoreCase = 0);
    void Replace(const wchar_t* find, int findLen, const wchar_t* replacement, int replacementLen,
                 int ignoreCase = 0);
    void RemoveCharList(const char* chars, int count, int ignoreCase = 0);
    void RemoveCharList(const wchar_t* chars, int count, int ignoreCase = 0);
    void Trunk(int len);
    void ToLower();
    void ToUpper();
    int IsDigit() const;
    int IsAlpha() const;

    int Equal(char c, int ignoreCase = 0) const;
    int Equal(wchar_t c, int ignoreCase = 0) const;
    int Equal(const char* text, int len = -1, int ignoreCase = 0) const;
    int Equal(const wchar_t* text, int len = -1, int ignoreCase = 0) const;
    int Equal(const CBaseStringW* other, int ignoreCase = 0) const;
    int Equal(const CBaseStringA* other, int ignoreCase = 0) const;

    int StartWith(char c, int ignoreCase = 0) const;
    int StartWith(wchar_t c, int ignoreCase = 0) const;
    int StartWith(const char* text, int len = -1, int ignoreCase = 0) const;
    int StartWith(const wchar_t* text, int len = -1, int ignoreCase = 0) const;
    int StartWith(const CBaseStringW* other, int ignoreCase = 0) const;
    int StartWith(const CBaseStringA* other, int ignoreCase = 0) const;

    const wchar_t* GetString() const;
    int GetLength() const;
    void Free();

    // Capacity in characters (terminator included); 0 without memory.
    int GetCapability() const { return mCapability; }

private:
    wchar_t* ReAlloc(int need, int& newCapacity);
    void AppendInternal(const char* text, int len);
    void AppendInternal(const wchar_t* text, int len);
    void FreeInternal();
    static int IncreaseCapability(int capacity, int need);
    static int DecreaseCapability(int capacity, int need);

    // Null in a new string; GetString returns an empty text in that case, so callers do not see
    // the null.
    wchar_t* mpString;
    // Counted in wchar_t without the terminator: "abc" gives 3 and needs a capacity of at least 4.
    int mLength;
    int mCapability;
};
