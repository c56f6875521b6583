/*
 * Keeps live handles in one locked map from object address to deleter, and builds DIB objects on
 * top of it. The deleter doubles as a type tag: a lookup succeeds only with the deleter given at
 * registration. A DIB is filled in completely before it is registered, and DeleteObject later
 * frees it.
 */
#include "common/platform/gdi_objects.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<void*, GdiObjectDeleter> objects;
};

// Never destroyed: handles may be deleted from other libraries' static destructors.
Registry& GetRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

void DeleteDIBObject(void* object) {
    tagDIBOBJECT* dib = static_cast<tagDIBOBJECT*>(object);
    std::free(dib->bits);
    delete[] dib->table;
    delete dib;
}

}  // namespace

HGDIOBJ GdiRegisterObject(void* object, GdiObjectDeleter deleter) {
    if (object == nullptr || deleter == nullptr) return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.objects[object] = deleter;
    return object;
}

// The lock is released on return, so the caller must see to it that no other thread deletes the
// object while the pointer is in use.
void* GdiLookupObject(HGDIOBJ handle, GdiObjectDeleter deleter) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.objects.find(handle);
    return it != registry.objects.end() && it->second == deleter ? handle : nullptr;
}

BOOL DeleteObject(HGDIOBJ handle) {
    GdiObjectDeleter deleter = nullptr;
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.objects.find(handle);
        if (it == registry.objects.end()) return FALSE;
        deleter = it->second;
        // Erased before the deleter runs, so a second delete of the handle returns FALSE. The
        // deleter runs outside the lock and may therefore call the registry itself.
        registry.objects.erase(it);
    }
    deleter(handle);
    return TRUE;
}

HBITMAP GdiCreateDIBSection(const BITMAPINFOHEADER* info, const void* table, int entries) {
    if (info == nullptr || info->biWidth <= 0 || info->biBitCount == 0 || info->biBitCount > 32 ||
        entries < 0 || (entries > 0 && table == nullptr))
        return nullptr;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits make 72 bits, (72 + 31) >> 5 = 3 words, so
    // 12 bytes.
    const uint64_t row = ((static_cast<uint64_t>(info->biWidth) * info->biBitCount + 31) >> 5) * 4;
    // Widened first, because negating the lowest 32-bit height would overflow in 32 bits.
    const int64_t height = info->biHeight;
    const uint64_t size = row * static_cast<uint64_t>(height < 0 ? -height : height);
    if (size > 0xFFFFFFFFu) return nullptr;
    // The parentheses zero the fields, so DeleteDIBObject can free a half-built object.
    tagDIBOBJECT* dib = new (std::nothrow) tagDIBOBJECT();
    if (dib == nullptr) return nullptr;
    dib->header = *info;
    dib->entries = entries;
    dib->bitsSize = static_cast<size_t>(size);
    dib->topDown = info->biHeight < 0;
    // calloc may return null for 0 bytes, which would look like a lack of memory when the height
    // is 0.
    dib->bits = static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : size, 1));
    if (entries > 0) {
        dib->table = new (std::nothrow) uint32_t[entries];
        if (dib->table != nullptr) std::memcpy(dib->table, table, static_cast<size_t>(entries) * 4);
    }
    if (dib->bits == nullptr || (entries > 0 && dib->table == nullptr)) {
        DeleteDIBObject(dib);
        return nullptr;
    }
    return GdiRegisterObject(dib, DeleteDIBObject);
}

const tagDIBOBJECT* GdiGetDIBObject(HBITMAP bitmap) {
    return static_cast<const tagDIBOBJECT*>(GdiLookupObject(bitmap, DeleteDIBObject));
}

void GdiSystemPalette(int bits, uint32_t* entries) {
    if (entries == nullptr || bits < 1 || bits > 8) return;
    const uint32_t count = 1u << bits;
    for (uint32_t k = 0; k < count; ++k) {
        // Spreads the steps evenly over 0 to 255: 2 bits give 0, 85, 170 and 255. With bits at
        // least 1 the divisor is never 0.
        const uint32_t grey = k * 255 / (count - 1);
        entries[k] = grey << 16 | grey << 8 | grey;
    }
}
