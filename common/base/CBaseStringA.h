/*
 * Declares a string class that owns its text through a pointer, a length and a capacity, and
 * accepts both char and wchar_t input. The argument type picks the overload, so callers can mix
 * the two widths without converting first. CBaseStringW is the wide counterpart and reads this
 * class through GetString and GetLength when it copies or compares.
 */
#pragma once
// Growable narrow (UTF-8) string with a power-of-two capacity.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// A forward declaration is enough because CBaseStringW appears here only by reference or pointer.
// The wide header does the same in return, so neither has to include the other.
class CBaseStringW;

class ZOLT_COMMON_API CBaseStringA {
public:
    CBaseStringA();
    CBaseStringA(const CBaseStringA& other);
    explicit CBaseStringA(const CBaseStringA* other);
    explicit CBaseStringA(const CBaseStringW& other);
    explicit CBaseStringA(const CBaseStringW* other);
    // Not explicit, so a literal converts by itself: s = "abc" builds a temporary here and then
    // copies it through operator=.
    CBaseStringA(const char* text, int len = -1);
    CBaseStringA(const wchar_t* text, int len = -1);
    virtual ~CBaseStringA();

    CBaseStringA& operator=(const CBaseStringA& other);

    void Set(char c);
    void Set(wchar_t c);
    void Set(const char* text, int len = -1);
    void Set(const wchar_t* text, int len = -1);
    void Set(const CBaseStringA* other);
    void Set(const CBaseStringW* other);

    void Append(char c);
    void Append(wchar_t c);
    void Append(const char* text, int len = -1);
    void Append(const wchar_t* text, int len = -1);

    // Argument 1 is the hidden this, so the format is argument 2 and its values start at 3. The
    // attribute checks char formats only, so the wchar_t overload goes without it.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Format(const wchar_t* format, ...);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const wchar_t* format, ...);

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
    int Equal(const CBaseStringA* other, int ignoreCase = 0) const;
    int Equal(const CBaseStringW* other, int ignoreCase = 0) const;

    int StartWith(char c, int ignoreCase = 0) const;
    int StartWith(wchar_t c, int ignoreCase = 0) const;
    int StartWith(const char* text, int len = -1, int ignoreCase = 0) const;
    int StartWith(const wchar_t* text, int len = -1, int ignoreCase = 0) const;
    int StartWith(const CBaseStringA* other, int ignoreCase = 0) const;
    int StartWith(const CBaseStringW* other, int ignoreCase = 0) const;

    const char* GetString() const;
    int GetLength() const;
    void Free();

    // Capacity in characters (terminator included); 0 without memory.
    int GetCapability() const { return mCapability; }

private:
    char* ReAlloc(int need, int& newCapacity);
    void AppendInternal(const char* text, int len);
    void AppendInternal(const wchar_t* text, int len);
    void FreeInternal();
    static int IncreaseCapability(int capacity, int need);
    static int DecreaseCapability(int capacity, int need);

    char* mpString;
    // Counted in char, not in characters: "é" in UTF-8 takes two.
    int mLength;
    int mCapability;
};
