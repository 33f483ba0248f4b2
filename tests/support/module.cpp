// Test bench: loading a module through the platform seam, driving it, and the process-wide
// stand-ins. Uses the bench's panel, the records, the platform seam and the stand-ins' controls.
#include "module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sharedmem_control.h"
#include "sound_control.h"

namespace testbench {

namespace {

// Bounds a walk of a mouse list, so a list without its end record cannot run away.
constexpr int maxMouseRects = 256;

// Counts the child entries that directly follow entry 0, stopping at the first entry of another
// type or at the bound; a null list gives 0. For a parent, two children and an end record this
// returns 2, so rect numbers 1 and 2 index the list itself.
int childRects(const MouseRect* list) {
    int n = 0;
    while (list && n + 1 < maxMouseRects && list[n + 1].rectType == ChildRect) ++n;
    return n;
}

}  // namespace

// For "mods/clock.so" base becomes "clock.so" and length 5, giving "clock"; longer names are cut
// to 63 bytes, and the zeroed name_ keeps the terminator.
Module::Module(const char* path) {
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    // The name ends at the extension's dot, the last one, as the host names modules.
    const char* dot = std::strrchr(base, '.');
    size_t length = dot ? size_t(dot - base) : std::strlen(base);
    if (length >= sizeof name_) length = sizeof name_ - 1;
    std::memcpy(name_, base, length);

    handle_ = LoadLibraryA(path);
    // Every failure leaves gauge_ null, which is what loaded() reports, with error_ saying why.
    if (!handle_) {
        std::snprintf(error_, sizeof error_, "cannot load %s", path);
        return;
    }
    linkage_ = reinterpret_cast<LinkageRecord*>(GetProcAddress(handle_, "Linkage"));
    imports_ = reinterpret_cast<ImportEntry*>(GetProcAddress(handle_, "ImportTable"));
    if (!linkage_ || !imports_ || !linkage_->gaugeHeaders[0]) {
        std::snprintf(error_, sizeof error_, "%s lacks Linkage, ImportTable or its gauge header", path);
        return;
    }
    // The module reaches the bench's service table through its first import entry, so the services
    // it calls land in the bench's panel.
    imports_[0].serviceTable = services();
    // attach gives null only when every panel slot is taken, since the header was checked above; a
    // header already attached is shared and its user count raised.
    gauge_ = panel().attach(linkage_->gaugeHeaders[0]);
    if (!gauge_) std::snprintf(error_, sizeof error_, "the panel holds %d gauges already", Panel::maxGauges);
}

void Module::unload() {
    // The gauge goes before the library because it holds the header from the module's memory;
    // nulling both makes the destructor's later call do nothing.
    if (gauge_) panel().detach(gauge_);
    gauge_ = nullptr;
    if (handle_) FreeLibrary(handle_);
    handle_ = nullptr;
}

ElementHeader* Module::element(int number) const {
    if (ElementHeader* e = tree().element(number)) return e;
    std::fprintf(stderr, "%s has no element %d (it has %d)\n", name_, number, tree().size());
    std::abort();
}

void Module::wrongKind(int number, int32_t wanted) const {
    std::fprintf(stderr, "element %d of %s is a %s, not a %s\n", number, name_, kindName(element(number)->kind),
                 kindName(wanted));
    std::abort();
}

int Module::rectCount() const { return gauge_->mouseInstalled ? childRects(gauge_->mouseList) : 0; }

MouseRect& Module::rect(int number) const {
    if (number >= 1 && number <= childRects(gauge_->mouseList)) return gauge_->mouseList[number];
    std::fprintf(stderr, "%s has no mouse rectangle %d (%d registered)\n", name_, number,
                 childRects(gauge_->mouseList));
    std::abort();
}

// A rectangle without a mouse function sends its key event through the service table, so it is
// counted and logged like the module's own calls, and the click still gives 0.
int32_t Module::click(int number) {
    if (number < 1 || number > rectCount()) return 0;
    MouseRect& r = gauge_->mouseList[number];
    if (r.mouseFunction) return r.mouseFunction(0, r.mouseFlags);
    if (r.keyEvent) services()->sendKeyEvent(r.keyEvent, 0);
    return 0;
}

double Module::evaluate(int number) {
    IconElement& i = icon(number);
    panel().updateElement(&i.header);
    return i.variable.value;
}

void Module::evaluateIcons() {
    for (const TreeEntry& t : tree())
        if (IconElement* i = testbench::as<IconElement>(t.element); i && i->valueCallback)
            panel().updateElement(t.element);
}

// Only plays started by this module's handle count; the walk ends at the first index the log has
// no play for.
std::vector<int32_t> Module::soundsSince(uint32_t mark) const {
    std::vector<int32_t> out;
    PlatformSoundPlay play{};
    for (uint32_t i = mark; platformSoundPlayAt(i, &play); ++i)
        if (play.module == handle_) out.push_back(play.soundId);
    return out;
}

void freshProcess() {
    platformResetFileMappings();
    platformSoundReset();
    panel().reset();
}

MagnetoBlockView::MagnetoBlockView() {
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(sim::MagnetoBlock),
                                  sim::magnetoBlockName);
    if (h) view_ = static_cast<sim::MagnetoBlock*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(sim::MagnetoBlock)));
}

MagnetoBlockView::~MagnetoBlockView() {
    if (view_) UnmapViewOfFile(view_);
}

}  // namespace testbench
