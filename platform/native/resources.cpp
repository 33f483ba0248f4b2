// Resource stand-in: every loaded native module registers its generated resource table under
// its instance handle, and the Windows-named look-ups search the table of the module named.
// Modules are loaded and looked up from several threads, so one lock guards the registry.
#include <cstring>
#include <map>
#include <mutex>

#include "resource_table.h"
#include "win_resources.h"

namespace {
// The map and lock are function-local statics, built on first call, so a registration never finds
// them unconstructed.
std::map<void*, const NativeResourceTable*>& registry() {
    static std::map<void*, const NativeResourceTable*> tables;
    return tables;
}

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

// Integer types match only entries with a null name and that id, and named types only named
// entries, ignoring case: rcembed writes BITMAP as id 2 with no name, so a "WAVE" look-up reaches
// only entries named "WAVE".
bool sameType(const NativeResource& r, LPCSTR type) {
    if (IS_INTRESOURCE(type)) return r.typeName == nullptr && r.typeId == reinterpret_cast<ULONG_PTR>(type);
    return r.typeName != nullptr && strcasecmp(r.typeName, type) == 0;
}
}  // namespace

extern "C" {

void platformRegisterResources(void* module, const NativeResourceTable* table) {
    std::lock_guard<std::mutex> guard(registryLock());
    registry()[module] = table;
}

void platformUnregisterResources(void* module) {
    std::lock_guard<std::mutex> guard(registryLock());
    registry().erase(module);
}

// Searches every registered table for the entry whose bytes hold the address; for an address 10
// bytes into a 40-byte entry, remaining is 30. It returns 0 and leaves the outputs untouched when
// none does.
int platformResourceContaining(const void* address, void** module, unsigned* id, unsigned* remaining) {
    auto* at = static_cast<const unsigned char*>(address);
    std::lock_guard<std::mutex> guard(registryLock());
    for (auto& [handle, table] : registry())
        for (uint32_t i = 0; i < table->count; ++i) {
            const NativeResource& r = table->entries[i];
            if (r.data && at >= r.data && at < r.data + r.size) {
                *module = handle;
                *id = r.id;
                *remaining = unsigned(r.data + r.size - at);
                return 1;
            }
        }
    return 0;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    std::lock_guard<std::mutex> guard(registryLock());
    auto found = registry().find(module);
    // Only integer ids are searched; a string name or an unregistered module gives null.
    if (found == registry().end() || !IS_INTRESOURCE(name)) return nullptr;
    auto id = static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(name));
    const NativeResourceTable& table = *found->second;
    for (uint32_t i = 0; i < table.count; ++i)
        if (table.entries[i].id == id && sameType(table.entries[i], type)) return &table.entries[i];
    return nullptr;
}

// The handle is the table entry itself, so loading and locking just hand back its data, with
// nothing to free.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource ? const_cast<unsigned char*>(resource->data) : nullptr;
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? resource->size : 0; }
}
