// The cache of a module's bitmap resources, each decoded by the one bitmap reader
// (bmp_decode.cpp) on first use.
// Uses: render/ (its header) and the standard library.
#include "host/render/bitmap.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

const Bitmap* BitmapCache::get(HMODULE module, uint64_t serial, int32_t id) {
    if (!module || id <= 0 || id > 0xFFFF) return nullptr;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (!data) return nullptr;

    Entry& entry = entries_[{serial, id}];
    if (entry.data != data || entry.size != size) {
        entry.data = data;
        entry.size = size;
        entry.decoded = decodeDib(static_cast<const uint8_t*>(data), size, entry.bitmap);
    }
    return entry.decoded ? &entry.bitmap : nullptr;
}

void BitmapCache::forget(uint64_t serial) {
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->first.first == serial ? entries_.erase(it) : std::next(it);
}

}  // namespace host
