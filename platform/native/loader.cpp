// Loader stand-in: maps a native module with the dynamic linker and, as the Windows loader
// does, calls the module's entry point (the ELF entry address of the shared object) with the
// module's instance handle, the base address at which it is mapped. As the Windows loader,
// it may be called from several threads: one lock guards its table, held (as the loader lock
// is) while an entry point runs.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <map>
#include <mutex>

#include "win_loader.h"

namespace {
using EntryRoutine = int (*)(void*, uint32_t, void*);

struct Loaded {
    void* dl;
    EntryRoutine entry;
    int references;
};

std::map<void*, Loaded>& loaded() {
    static std::map<void*, Loaded> modules;
    return modules;
}

std::recursive_mutex& loaderLock() {
    static std::recursive_mutex lock;
    return lock;
}

EntryRoutine entryOf(const link_map* map) {
    auto* header = reinterpret_cast<const ElfW(Ehdr)*>(map->l_addr);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_entry == 0) return nullptr;
    return reinterpret_cast<EntryRoutine>(map->l_addr + header->e_entry);
}
}  // namespace

extern "C" {

HMODULE LoadLibraryA(LPCSTR path) {
    std::lock_guard<std::recursive_mutex> guard(loaderLock());
    void* dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!dl) return nullptr;
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map || map->l_addr == 0) {
        dlclose(dl);
        return nullptr;
    }
    auto* module = reinterpret_cast<void*>(map->l_addr);
    auto [it, fresh] = loaded().try_emplace(module, Loaded{dl, entryOf(map), 0});
    ++it->second.references;
    if (!fresh) {
        dlclose(dl);  // the first load keeps the mapping
        return module;
    }
    if (it->second.entry && !it->second.entry(module, DLL_PROCESS_ATTACH, nullptr)) {
        loaded().erase(it);
        dlclose(dl);
        return nullptr;
    }
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    std::lock_guard<std::recursive_mutex> guard(loaderLock());
    auto it = loaded().find(module);
    if (it == loaded().end()) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(it->second.dl, name));
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::recursive_mutex> guard(loaderLock());
    auto it = loaded().find(module);
    if (it == loaded().end()) return FALSE;
    if (--it->second.references > 0) return TRUE;
    if (it->second.entry) it->second.entry(module, DLL_PROCESS_DETACH, nullptr);
    void* dl = it->second.dl;
    loaded().erase(it);
    dlclose(dl);
    return TRUE;
}

namespace {
thread_local DWORD lastError = 0;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }
}
