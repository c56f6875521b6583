#pragma once
// Libraries loaded at run time and their entry points bound by name.

// Null when the library cannot be loaded.
void* PlatformLoadLibrary(const char* name);
// Null when the library has no such symbol.
void* PlatformGetProcAddress(void* library, const char* symbol);
void PlatformFreeLibrary(void* library);
