#include "sttool/ui/Backend.h"

#include <memory>

#include "sttool/ui/FakeBackend.h"

namespace ui {

namespace {
Backend* gBackend = nullptr;
MessageBoxHook gMessageBoxHook;
}  // namespace

Backend::~Backend() = default;

Backend& GetBackend() {
    if (gBackend == nullptr) {
        static FakeBackend fallback;
        gBackend = &fallback;
    }
    return *gBackend;
}

void SetBackend(Backend* backend) { gBackend = backend; }

void SetMessageBoxHook(MessageBoxHook hook) { gMessageBoxHook = std::move(hook); }

int MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    if (gMessageBoxHook) return gMessageBoxHook(owner, text, caption, type);
    return GetBackend().MessageBox(owner, text, caption, type);
}

}  // namespace ui
