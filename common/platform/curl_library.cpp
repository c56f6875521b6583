/*
 * Opens libcurl at run time and fills a table of typed function pointers from a static list that
 * pairs each symbol name with its binder. Loading is all or nothing: one missing symbol clears the
 * table and closes the library. The library name is plain global state, so set it before any
 * thread starts a load.
 */
#include "common/platform/curl_library.h"

#include <string>

#include "common/platform/dynamic_library.h"

namespace {
std::string gLibraryName = "libcurl.so.4";

// bind hides the member's type behind one signature, so a single loop can fill members of
// different function types.
struct CurlEntry {
    const char* name;
    void (*bind)(tagCURLFUNCTIONS* table, void* symbol);
};

// One token gives both the symbol name and the table member, so the two cannot disagree.
#define CURL_ENTRY(fn)                                                                       \
    {                                                                                        \
#fn, [](tagCURLFUNCTIONS * table,                                                    \
                void* symbol) { table->fn = reinterpret_cast<decltype(table->fn)>(symbol); } \
    }

// The binding order: a missing entry point is reported by the first name not found.
const CurlEntry kCurlEntries[] = {
    CURL_ENTRY(curl_version),         CURL_ENTRY(curl_global_init),      CURL_ENTRY(curl_global_cleanup),
    CURL_ENTRY(curl_easy_init),       CURL_ENTRY(curl_easy_duphandle),   CURL_ENTRY(curl_easy_reset),
    CURL_ENTRY(curl_easy_cleanup),    CURL_ENTRY(curl_easy_setopt),      CURL_ENTRY(curl_easy_perform),
    CURL_ENTRY(curl_easy_getinfo),    CURL_ENTRY(curl_easy_strerror),    CURL_ENTRY(curl_multi_init),
    CURL_ENTRY(curl_multi_cleanup),   CURL_ENTRY(curl_multi_add_handle), CURL_ENTRY(curl_multi_remove_handle),
    CURL_ENTRY(curl_multi_perform),   CURL_ENTRY(curl_multi_timeout),    CURL_ENTRY(curl_multi_fdset),
    CURL_ENTRY(curl_multi_info_read), CURL_ENTRY(curl_slist_append),     CURL_ENTRY(curl_slist_free_all),
};
#undef CURL_ENTRY
// Counts the list, not the struct: a member added only to tagCURLFUNCTIONS would stay null
// unnoticed.
static_assert(sizeof(kCurlEntries) / sizeof(kCurlEntries[0]) == 21, "21 entry points");
}  // namespace

void PlatformCurlSetLibraryName(const char* fileName) { gLibraryName = fileName != nullptr ? fileName : ""; }

// The pointer is valid only until the name is next set.
const char* PlatformCurlLibraryName() { return gLibraryName.c_str(); }

void* PlatformCurlLoad(tagCURLFUNCTIONS* table, const char** missing, void (*onVersion)(const char* text)) {
    *missing = nullptr;
    *table = tagCURLFUNCTIONS{};
    void* module = PlatformLoadLibrary(gLibraryName.c_str());
    if (module == nullptr) return nullptr;
    for (const CurlEntry& entry : kCurlEntries) {
        void* symbol = PlatformGetProcAddress(module, entry.name);
        if (symbol == nullptr) {
            *missing = entry.name;
            *table = tagCURLFUNCTIONS{};
            PlatformFreeLibrary(module);
            return nullptr;
        }
        entry.bind(table, symbol);
        // The first entry is curl_version, so the version is reported even when a later symbol
        // turns out to be missing.
        if (&entry == &kCurlEntries[0] && onVersion != nullptr) {
            onVersion(table->curl_version());
        }
    }
    return module;
}

// Pointers bound from this module must not be called afterwards.
void PlatformCurlUnload(void* module) { PlatformFreeLibrary(module); }
