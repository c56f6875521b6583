/*
 * Drives a simulated adapter library from a test by looking up its C control functions by name and
 * calling them. The constructor loads the library, publishes its path in an environment variable
 * and resets its state; the destructor undoes the first two. Every other method goes through
 * Entry, so with no library loaded, setters do nothing and queries return false, zero or an empty
 * list.
 */
#include "FakeUsbAdapter.h"

#include <dlfcn.h>

#include <cstdlib>
#include <sstream>

namespace zolt_test {

FakeUsbAdapter::FakeUsbAdapter(const std::string& path, const char* variable) : mPath(path), mVariable(variable) {
    if (!path.empty()) mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // An empty path with ZOLT_USB2XXX_LIBRARY gives /nonexistent/zolt/ZOLT_USB2XXX_LIBRARY.so, so
    // the variable is set even when there is nothing to load.
    const std::string published = path.empty() ? std::string("/nonexistent/zolt/") + variable + ".so" : path;
    setenv(variable, published.c_str(), 1);
    Reset();
}

FakeUsbAdapter::~FakeUsbAdapter() {
    // Removes the variable instead of restoring an earlier value, so two objects for the same
    // variable must not overlap.
    unsetenv(mVariable);
    if (mLibrary != nullptr) dlclose(mLibrary);
}

template <typename T>
T FakeUsbAdapter::Entry(const char* name) {
    // The cast is unchecked: T must match the C signature exactly. A missing symbol also gives
    // null.
    return mLibrary != nullptr ? reinterpret_cast<T>(dlsym(mLibrary, name)) : nullptr;
}

void FakeUsbAdapter::Reset() {
    if (auto f = Entry<void (*)()>("FakeAdapter_Reset")) f();
}

void FakeUsbAdapter::SetAdapters(int count, int handle) {
    if (auto f = Entry<void (*)(int, int)>("FakeAdapter_SetAdapters")) f(count, handle);
}

void FakeUsbAdapter::SetOpenIndex(int index) {
    if (auto f = Entry<void (*)(int)>("FakeAdapter_SetOpenIndex")) f(index);
}

bool FakeUsbAdapter::IsOpened() {
    auto f = Entry<int (*)()>("FakeAdapter_IsOpened");
    return f != nullptr && f() != 0;
}

void FakeUsbAdapter::FailCall(const char* name, int times) {
    if (auto f = Entry<void (*)(const char*, int)>("FakeAdapter_FailCall")) f(name, times);
}

void FakeUsbAdapter::SetReadBackMismatches(int n) {
    if (auto f = Entry<void (*)(int)>("FakeAdapter_SetReadBackMismatches")) f(n);
}

void FakeUsbAdapter::SetRegister(uint16_t chip, uint32_t addr, uint32_t value) {
    if (auto f = Entry<void (*)(uint16_t, uint32_t, uint32_t)>("FakeAdapter_SetRegister")) f(chip, addr, value);
}

bool FakeUsbAdapter::GetRegister(uint16_t chip, uint32_t addr, uint32_t* value) {
    auto f = Entry<int (*)(uint16_t, uint32_t, uint32_t*)>("FakeAdapter_GetRegister");
    // False also covers a missing library, in which case *value is left untouched.
    return f != nullptr && f(chip, addr, value) != 0;
}

int FakeUsbAdapter::RegisterCount() {
    auto f = Entry<int (*)()>("FakeAdapter_RegisterCount");
    return f != nullptr ? f() : 0;
}

void FakeUsbAdapter::UartFeed(const std::vector<uint8_t>& bytes) {
    if (auto f = Entry<void (*)(const uint8_t*, int)>("FakeAdapter_UartFeed"))
        f(bytes.data(), static_cast<int>(bytes.size()));
}

int FakeUsbAdapter::UartPending() {
    auto f = Entry<int (*)()>("FakeAdapter_UartPending");
    return f != nullptr ? f() : 0;
}

void FakeUsbAdapter::SetUartErrors(int n) {
    if (auto f = Entry<void (*)(int)>("FakeAdapter_SetUartErrors")) f(n);
}

std::vector<std::string> FakeUsbAdapter::Log() {
    std::vector<std::string> lines;
    auto f = Entry<int (*)(char*, int)>("FakeAdapter_GetLog");
    if (f == nullptr) return lines;
    // The first call, with no buffer, gets the text length; one more byte holds the terminator,
    // which the resize below drops. For "a\nbc\n" that is 5, then 6, then 5 again, giving two
    // lines.
    std::string text(static_cast<size_t>(f(nullptr, 0)) + 1, '\0');
    f(&text[0], static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void FakeUsbAdapter::ClearLog() {
    if (auto f = Entry<void (*)()>("FakeAdapter_ClearLog")) f();
}

}  // namespace zolt_test
