#pragma once
// The interface language of the window layer. The program carries English (0x0409) and Chinese
// (0x0804) texts; the preferred-language call picks the set: English for 0x0409, Chinese for
// every other language.
#include <cstdint>

#include "common/platform/win_types.h"

namespace ui {

constexpr int kLanguageEnglish = 0x0409;
constexpr int kLanguageChinese = 0x0804;

// The list is language ids as four hexadecimal digits, each entry ended by a zero character and
// the list by a second one; its first entry decides. FALSE for a null or empty list.
BOOL SetProcessPreferredUILanguages(uint32_t flags, const wchar_t* languages, uint32_t* count);
// kLanguageEnglish or kLanguageChinese (Chinese until set).
int GetInterfaceLanguage();
void SetInterfaceLanguage(int language);

}  // namespace ui
