/*
 * Both functions copy the configuration into a std::string and let FindValue walk its records and
 * report the first match as offsets. Reading copies that span out; writing replaces it or appends
 * a record, then stores the whole text back.
 */
#include "common/base/ConfigAttr.h"

#include <cstring>
#include <string>

#include "common/base/CBaseStringA.h"

namespace {
// Half-open offsets into the text: for "a=1;b=2", separator ";" and key "b=", begin is 6 and end
// is 7.
struct ValueSpan {
    size_t begin;
    size_t end;
};

// The value of the first record that begins with key.
bool FindValue(const std::string& text, const std::string& separator, const std::string& key, ValueSpan& span) {
    size_t begin = 0;
    for (;;) {
        // An empty separator would match at begin each time and never advance, so the whole text
        // counts as one record.
        size_t end = separator.empty() ? std::string::npos : text.find(separator, begin);
        size_t recordEnd = end == std::string::npos ? text.size() : end;
        // The length test stops a key from matching across the end of its record.
        if (recordEnd - begin >= key.size() && text.compare(begin, key.size(), key) == 0) {
            span = {begin + key.size(), recordEnd};
            return true;
        }
        if (end == std::string::npos) return false;
        begin = end + separator.size();
    }
}
}  // namespace

int GetAttrValueFromConfig(CBaseStringA* config, const char* separator, const char* key, CBaseStringA* value) {
    if (config == nullptr || separator == nullptr || key == nullptr || value == nullptr) return 0;
    std::string text(config->GetString(), static_cast<size_t>(config->GetLength()));
    ValueSpan span;
    if (!FindValue(text, separator, key, span)) return 0;
    value->Set(text.c_str() + span.begin, static_cast<int>(span.end - span.begin));
    return 1;
}

void SetAttrValueToConfig(CBaseStringA* config, const char* separator, const char* key, const char* value) {
    if (config == nullptr || separator == nullptr || key == nullptr || value == nullptr) return;
    std::string text(config->GetString(), static_cast<size_t>(config->GetLength()));
    ValueSpan span;
    if (FindValue(text, separator, key, span)) {
        // Only the record that was found: the same text elsewhere belongs to other records.
        text.replace(span.begin, span.end - span.begin, value);
    } else {
        // The separator is written even when the text is empty.
        text += separator;
        text += key;
        text += value;
    }
    config->Set(text.c_str(), static_cast<int>(text.size()));
}
