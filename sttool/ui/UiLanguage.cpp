/*
 * Keeps the chosen interface language in one atomic value. The preferred-language call parses its
 * list and goes through the setter, which also switches the picture resources.
 */
#include "sttool/ui/UiLanguage.h"

#include <atomic>
#include <cwchar>

#include "sttool/picture/ResourceTable.h"

namespace ui {

namespace {
std::atomic<int> gLanguage{kLanguageChinese};
}

int GetInterfaceLanguage() { return gLanguage.load(); }

void SetInterfaceLanguage(int language) {
    const int chosen = language == kLanguageEnglish ? kLanguageEnglish : kLanguageChinese;
    gLanguage.store(chosen);
    // Pictures of the program follow the texts.
    SetResourceLanguage(chosen);
}

BOOL SetProcessPreferredUILanguages(uint32_t, const wchar_t* languages, uint32_t* count) {
    if (languages == nullptr || *languages == 0) return FALSE;
    wchar_t* end = nullptr;
    // Parsing stops at the zero character that ends the first entry, so 0409 followed by 0804
    // gives 0x0409.
    const long id = std::wcstol(languages, &end, 16);
    if (end == languages) return FALSE;
    SetInterfaceLanguage(static_cast<int>(id));
    if (count != nullptr) *count = 1;
    return TRUE;
}

}  // namespace ui
