#pragma once
// Collects the messages of the trace channel written while it lives, from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"

namespace zolt_test {

class TraceLines {
public:
    TraceLines() { DbgOutputAddCallback(&TraceLines::OnLine, this); }
    ~TraceLines() { DbgOutputDelCallback(&TraceLines::OnLine); }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;

    // The whole lines, prefix included.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> hold(mMutex);
        return mLines;
    }
    // The lines that end with one of the given messages, as those messages, in order.
    std::vector<std::string> Matching(const std::vector<std::string>& messages) const {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            for (const std::string& m : messages)
                if (line.size() >= m.size() && line.compare(line.size() - m.size(), m.size(), m) == 0) {
                    out.push_back(m);
                    break;
                }
        return out;
    }
    // The lines that contain the text, with the text and what follows it.
    std::vector<std::string> From(const std::string& text) const {
        std::vector<std::string> out;
        for (const std::string& line : Lines()) {
            const size_t at = line.find(text);
            if (at != std::string::npos) out.push_back(line.substr(at));
        }
        return out;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(mMutex);
        mLines.clear();
    }

private:
    static void OnLine(void* user, int, const char* line, int length) {
        auto* self = static_cast<TraceLines*>(user);
        std::lock_guard<std::mutex> hold(self->mMutex);
        self->mLines.emplace_back(line, static_cast<size_t>(length));
    }

    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

}  // namespace zolt_test
