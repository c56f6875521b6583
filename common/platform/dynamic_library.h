#pragma once
// Libraries loaded at run time and their entry points bound by name.
#include <string>

// Null when the library cannot be loaded.
void* PlatformLoadLibrary(const char* name);
// The same; on failure *error (when given) receives the loader's text, which names the file.
void* PlatformLoadLibrary(const char* name, std::string* error);
// Null when the library has no such symbol.
void* PlatformGetProcAddress(void* library, const char* symbol);
void PlatformFreeLibrary(void* library);
