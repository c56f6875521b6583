#pragma once
// A walker that records what a walk reports instead of printing it.
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/StackWalker.h"

class RecordingWalker : public StackWalker {
public:
    struct Entry {
        CallstackEntryType type;
        uint64_t address;
        std::string name;
        std::string file;
        uint32_t line;
        std::string module;
    };
    // format: the default line of each entry is recorded as output too.
    explicit RecordingWalker(bool format = false, DWORD processId = 0)
        : StackWalker(nullptr, processId, nullptr), mFormat(format) {}
    std::vector<Entry> entries;
    std::vector<std::string> output;
    std::vector<std::string> errors;
    std::vector<DWORD> errorCodes;

protected:
    void OnCallstackEntry(CallstackEntryType type, CallstackEntry& entry) override {
        entries.push_back(
            Entry{type, entry.offset, entry.undName, entry.lineFileName, entry.lineNumber, entry.moduleName});
        if (mFormat) StackWalker::OnCallstackEntry(type, entry);
    }
    void OnOutput(const char* text) override { output.push_back(text); }
    void OnDbgHelpErr(const char* function, DWORD lastError, uint64_t) override {
        errors.push_back(function);
        errorCodes.push_back(lastError);
    }

private:
    bool mFormat;
};
