#pragma once
// The program's resources: files that the build turns into byte arrays, registered at start-up
// and found by (type, id, language). A lookup takes the entry of the interface language, else
// the language-neutral one (language 0).
#include <cstdint>

typedef void* HMODULE;

struct tagRESOURCEENTRY {
    const wchar_t* type;
    int id;
    int language;
    const unsigned char* data;
    unsigned size;
};

// Called by the generated resource files before main; entries must live for the whole run.
void RegisterResources(const tagRESOURCEENTRY* entries, int count);
// The language whose entries are preferred (the program sets its interface language here).
void SetResourceLanguage(int language);
// Null module: the program. Types compare without regard to case; ids are 16-bit.
const tagRESOURCEENTRY* FindResourceEntry(HMODULE module, const wchar_t* type, int id);
