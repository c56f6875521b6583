#pragma once
// Helpers shared by the pointer container tests.
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/CPtrCtrl.h"
#include "common/base/DbgOutput.h"

inline const void* P(uintptr_t value) { return reinterpret_cast<const void*>(value); }
inline uintptr_t V(const void* item) { return reinterpret_cast<uintptr_t>(item); }

inline void Fill(CPtrCtrl& c, std::vector<uintptr_t> values) {
    for (uintptr_t v : values) c.AddData(P(v), -1);
}

// Reads every item through the interface (this moves the remembered position).
inline std::vector<uintptr_t> Items(CPtrCtrl& c) {
    std::vector<uintptr_t> out;
    for (int i = 0; i < c.GetCount(); ++i) out.push_back(V(c.GetAt(i)));
    return out;
}

// Records the items a search tests, in order; matches the item equal to the key.
struct TestLog {
    static std::vector<uintptr_t>& Seen() {
        static std::vector<uintptr_t> seen;
        return seen;
    }
    static int Record(const void* item, const void* key) {
        Seen().push_back(V(item));
        return item == key ? 1 : 0;
    }
};

// Where the next search starts: the remembered position, read by a search that matches nothing.
inline int RememberedPosition(CPtrCtrl& c, const std::vector<uintptr_t>& items) {
    TestLog::Seen().clear();
    c.FindFirst(P(UINTPTR_MAX), &TestLog::Record);
    if (TestLog::Seen().empty()) return -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == TestLog::Seen().front()) return static_cast<int>(i);
    return -1;
}

// Collects trace lines without their prefix while alive.
class TraceCapture {
public:
    TraceCapture() { DbgOutputAddCallback(&TraceCapture::OnLine, this); }
    ~TraceCapture() { DbgOutputDelCallback(&TraceCapture::OnLine); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    const std::vector<std::string>& Lines() const { return mLines; }

private:
    static void OnLine(void* self, int level, const char* line, int length) {
        std::string text(line, static_cast<size_t>(length));
        size_t body = text.find("=> ");
        if (body != std::string::npos) text = text.substr(body + 3);
        static_cast<TraceCapture*>(self)->mLines.push_back(std::to_string(level) + ":" + text);
    }
    std::vector<std::string> mLines;
};
