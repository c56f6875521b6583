#pragma once
// libcurl loaded at run time: one process-wide table of the entry points the HTTP functions
// bind by name, with the exact types of libcurl's own declarations (the header is used, the
// library is never linked).
#include <curl/curl.h>

struct tagCURLFUNCTIONS {
    decltype(&::curl_version) curl_version;
    decltype(&::curl_global_init) curl_global_init;
    decltype(&::curl_global_cleanup) curl_global_cleanup;
    decltype(&::curl_easy_init) curl_easy_init;
    decltype(&::curl_easy_duphandle) curl_easy_duphandle;
    decltype(&::curl_easy_reset) curl_easy_reset;
    decltype(&::curl_easy_cleanup) curl_easy_cleanup;
    decltype(&::curl_easy_setopt) curl_easy_setopt;
    decltype(&::curl_easy_perform) curl_easy_perform;
    decltype(&::curl_easy_getinfo) curl_easy_getinfo;
    decltype(&::curl_easy_strerror) curl_easy_strerror;
    decltype(&::curl_multi_init) curl_multi_init;
    decltype(&::curl_multi_cleanup) curl_multi_cleanup;
    decltype(&::curl_multi_add_handle) curl_multi_add_handle;
    decltype(&::curl_multi_remove_handle) curl_multi_remove_handle;
    decltype(&::curl_multi_perform) curl_multi_perform;
    decltype(&::curl_multi_timeout) curl_multi_timeout;
    decltype(&::curl_multi_fdset) curl_multi_fdset;
    decltype(&::curl_multi_info_read) curl_multi_info_read;
    decltype(&::curl_slist_append) curl_slist_append;
    decltype(&::curl_slist_free_all) curl_slist_free_all;
};

// The library's file name ("libcurl.so.4"); tests point it at a missing or fake library.
void PlatformCurlSetLibraryName(const char* fileName);
const char* PlatformCurlLibraryName();
// Opens the library and binds the entry points in order into table. On success the module;
// on failure null, with *missing naming the first entry point not found (null when the library
// itself could not be loaded). onVersion receives curl_version()'s text before the others bind.
void* PlatformCurlLoad(tagCURLFUNCTIONS* table, const char** missing, void (*onVersion)(const char* text));
void PlatformCurlUnload(void* module);
