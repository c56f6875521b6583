/*
 * Keeps one process-wide list of resource entries and searches it by type, id and language.
 * Registering and searching hold the same lock, while the preferred language is a separate atomic
 * that a search reads once.
 */
#include "sttool/picture/ResourceTable.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "sttool/gdiplus/PictureTypeTable.h"

namespace {

struct Registry {
    std::mutex lock;
    std::vector<const tagRESOURCEENTRY*> entries;
};

// Built on first use: the generated files register from their static initialisers.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::atomic<int> gResourceLanguage{0};

}  // namespace

void RegisterResources(const tagRESOURCEENTRY* entries, int count) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (int k = 0; k < count; ++k) r.entries.push_back(&entries[k]);
}

void SetResourceLanguage(int language) { gResourceLanguage = language; }

const tagRESOURCEENTRY* FindResourceEntry(HMODULE module, const wchar_t* type, int id) {
    if (module != nullptr || type == nullptr) return nullptr;  // only the program's own resources
    // Only the low 16 bits count, so 0x10005 finds the entry with id 5.
    const int wanted = id & 0xFFFF;
    const int language = gResourceLanguage;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    const tagRESOURCEENTRY* neutral = nullptr;
    for (const tagRESOURCEENTRY* e : r.entries) {
        if ((e->id & 0xFFFF) != wanted || !Gdiplus::SameTextIgnoringCase(e->type, type)) continue;
        // An exact language match ends the search, but a neutral entry is only remembered, since
        // an exact one may still follow. Among equals the first registered wins.
        if (e->language == language) return e;
        if (e->language == 0 && neutral == nullptr) neutral = e;
    }
    return neutral;
}
