#include "common/platform/dynamic_library.h"

#include <dlfcn.h>

void* PlatformLoadLibrary(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    // Local binding: a loaded helper never lends its symbols to the rest of the process.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* PlatformLoadLibrary(const char* name, std::string* error) {
    dlerror();  // a stale text from an earlier call must not be reported for this one
    void* library = PlatformLoadLibrary(name);
    if (library == nullptr && error != nullptr) {
        const char* text = dlerror();
        *error = text != nullptr ? text : "no library name";
    }
    return library;
}

void* PlatformGetProcAddress(void* library, const char* symbol) {
    if (library == nullptr || symbol == nullptr) return nullptr;
    return dlsym(library, symbol);
}

void PlatformFreeLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}
