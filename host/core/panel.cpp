// The panel: loading modules, the service table the modules call, the lifecycle driver and
// clicks. The services keep every installed element's variables current, call value and text
// callbacks in tree order, store their results and move the needles.
// Uses: core/ and platform/.
#include "host/core/panel.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/core/elements.h"
#include "host/core/module_file.h"
#include "platform/fpu.h"
#include "host/core/sound_hooks.h"

namespace host {

namespace {

// The panel whose module routine runs on this thread, set by the call guard (Calling) for the
// length of each call into a module: the service table has no context argument, so a service
// finds its panel here. Null outside every call.
thread_local Panel* currentPanel = nullptr;
// Each loaded module's gauge takes the next value, so two loads never share a serial even when
// they run on separate threads.
std::atomic<uint64_t> nextSerial{1};  // panels may load modules on several threads

// Bounds for walking a module's records: a malformed module must not hang the host.
constexpr int maxElements = 4096;
constexpr int maxDepth = 64;

// Walks the element tree depth first, parent before children. Each element gets the next number
// from 1 in this order. The seen set stops an element that is reached twice, through a cycle or a
// shared child, from being listed a second time. The walk stops at maxDepth or once maxElements
// are listed.
void collect(Gauge& g, ElementHeader* e, int depth, std::set<ElementHeader*>& seen) {
    if (!e || depth > maxDepth || int(g.elements.size()) >= maxElements || !seen.insert(e).second) return;
    InstalledElement item;
    item.number = int(g.elements.size()) + 1;
    item.depth = depth;
    item.header = e;
    StringElement* s = elementAs<StringElement>(e);
    // Exactly the size the panel system promises, so a text written past it is caught.
    if (s) item.textBuffer.assign(size_t(s->maxChars) + 1, '\0');
    if (const NeedleElement* n = elementAs<NeedleElement>(e)) {
        // One scale per needle record, cached in g.scales. installElements clears the elements but
        // not the scales, so a needle met again on a later install keeps the scale it already has.
        auto found = g.scales.find(n);
        if (found == g.scales.end()) found = g.scales.emplace(n, needles::Scale(*n)).first;
        item.needle.scale = &found->second;
    }
    g.elements.push_back(std::move(item));
    // Taken after the move into g.elements, so the module writes into the stored element's buffer
    // and not into the local that was moved from.
    if (s) s->textBuffer = g.elements.back().textBuffer.data();
    if (e->nextList)
        for (int i = 0; e->nextList[i] && i < maxElements; ++i) collect(g, e->nextList[i], depth + 1, seen);
}

void moveNeedle(const NeedleElement& n, NeedleState& s) {
    // A needle without a cached scale has a Scale built from its record on every call.
    s.target = s.scale ? s.scale->sweepFor(n.variable.value) : needles::sweepFor(n, n.variable.value);
    // The first update after install or initialize puts the needle straight on its target, without
    // animation.
    if (!s.placed) {
        s.shown = s.target;
        s.placed = true;
        return;
    }
    // A limit of zero or less means no limit. With shown 10, target 25 and a step of 4, shown
    // becomes 14; once it is within 4 of 25 it lands exactly on 25.
    double step = n.maxDegreesPerUpdate > 0 ? double(n.maxDegreesPerUpdate) : 1e300;
    double d = s.target - s.shown;
    s.shown = std::fabs(d) <= step ? s.target : s.shown + (d > 0 ? step : -step);
}

void updateElement(const SimVariables& vars, InstalledElement& item) {
    // The panel's values are delivered before any callback runs, so each callback sees the current
    // value of its variable.
    forEachVariable(item.header, [&](ModuleVar& v) { vars.deliver(v); });
    visitElement(item.header, Overloaded{
                                  [&](NeedleElement* n) {
                                      if (n->valueCallback) n->variable.value = n->valueCallback(&n->variable);
                                      moveNeedle(*n, item.needle);
                                  },
                                  [](IconElement* i) {
                                      if (i->valueCallback) i->variable.value = i->valueCallback(&i->variable);
                                  },
                                  [](MovingImageElement* m) {
                                      if (m->xCallback) m->xVariable.value = m->xCallback(&m->xVariable);
                                      if (m->yCallback) m->yVariable.value = m->yCallback(&m->yVariable);
                                  },
                                  [](StringElement* s) {
                                      // Skipped when no buffer is attached, which is the case
                                      // after killElements has detached it.
                                      if (s->valueCallback && s->textBuffer) s->valueCallback(s->variable1.value);
                                  },
                                  [](auto) {},
                              });
}

// The service table. Every service finds the gauge through the panel whose routine runs.
int32_t HOSTCALL queryElements(ElementHeader*) { return 0; }

// Replaces the current module's element list with the tree under root; the ModuleInstance argument
// is ignored. Outside a Calling guard there is no current module, so it returns 0.
int32_t HOSTCALL installElements(ElementHeader* root, ModuleInstance) {
    Panel* p = Panel::current();
    if (!p || !p->currentModule || !root) return 0;
    Gauge& g = p->currentModule->gauge;
    g.elements.clear();
    g.root = root;
    std::set<ElementHeader*> seen;
    collect(g, root, 0, seen);
    // The word the frame forwards to registerMouseList (plus 4): any value of the host's.
    if (StaticImageElement* background = elementAs<StaticImageElement>(root)) background->hostWords[0] = 0x1000;
    return 1;
}

// Clearing placed makes the next update snap every needle to its target.
int32_t HOSTCALL initializeElements(ElementHeader* root) {
    Panel* p = Panel::current();
    if (Gauge* g = p ? p->gaugeOfRoot(root) : nullptr)
        for (InstalledElement& item : g->elements) item.needle.placed = false;
    return 1;
}

int32_t HOSTCALL updateElements(ElementHeader* root) {
    Panel* p = Panel::current();
    Gauge* g = p ? p->gaugeOfRoot(root) : nullptr;
    if (!g) return 0;
    for (InstalledElement& item : g->elements) updateElement(p->variables, item);
    ++g->updates;
    return 1;
}

int32_t HOSTCALL generateElements(ElementHeader*, uint32_t) { return 1; }
int32_t HOSTCALL plotElements(ElementHeader*) { return 1; }

// Detaches each text buffer before clear() frees it, so the module's string records do not keep
// pointers into freed memory.
int32_t HOSTCALL killElements(ElementHeader* root) {
    Panel* p = Panel::current();
    Gauge* g = p ? p->gaugeOfRoot(root) : nullptr;
    if (!g) return 0;
    for (InstalledElement& item : g->elements)
        if (StringElement* s = elementAs<StringElement>(item.header)) s->textBuffer = nullptr;
    g->elements.clear();
    g->root = nullptr;
    return 1;
}

// Registering does not arm clicks: click() requires mouseInstalled, which only installMouseList
// sets, and only for this same list.
int32_t HOSTCALL registerMouseList(MouseRect* list, GaugeHeader* header, HostWord) {
    Panel* p = Panel::current();
    if (Gauge* g = p ? p->gaugeOfHeader(header) : nullptr) {
        g->mouseList = list;
        g->mouseInstalled = false;
    }
    return 1;
}

int32_t HOSTCALL installMouseList(MouseRect* list, GaugeHeader* header) {
    Panel* p = Panel::current();
    Gauge* g = p ? p->gaugeOfHeader(header) : nullptr;
    if (g && g->mouseList == list) g->mouseInstalled = true;
    return 1;
}

// Unregistering a list other than the registered one changes nothing.
int32_t HOSTCALL unregisterMouseList(MouseRect* list, GaugeHeader* header) {
    Panel* p = Panel::current();
    Gauge* g = p ? p->gaugeOfHeader(header) : nullptr;
    if (g && g->mouseList == list) {
        g->mouseList = nullptr;
        g->mouseInstalled = false;
    }
    return 1;
}

// Logged with the current module and call source; the command itself is not carried out.
int32_t HOSTCALL panelCommand(uint32_t command) {
    if (Panel* p = Panel::current()) p->logEvent(Event::PanelCommand, command, 0);
    return 1;
}

int32_t HOSTCALL sendKeyEvent(uint32_t event, uint32_t parameter) {
    if (Panel* p = Panel::current()) p->logEvent(Event::KeyEvent, event, parameter);
    return 1;
}

// Records tokens the module binds or reads; token 0 is not recorded.
void noteOwnToken(const ModuleVar* v) {
    Panel* p = Panel::current();
    if (p && p->currentModule && v && v->token != 0) p->currentModule->ownTokens.insert(v->token);
}

int32_t HOSTCALL bindVariable(ModuleVar* v) {
    noteOwnToken(v);
    return 1;
}

int32_t HOSTCALL readVariable(ModuleVar* v) {
    noteOwnToken(v);
    if (Panel* p = Panel::current(); p && v) p->variables.deliver(*v);
    return 1;
}

// Entries not set here stay null through the value-initialised table.
constexpr HostServices makeServiceTable() {
    HostServices t{};
    t.queryElements = queryElements;
    t.installElements = installElements;
    t.initializeElements = initializeElements;
    t.updateElements = updateElements;
    t.generateElements = generateElements;
    t.plotElements = plotElements;
    t.killElements = killElements;
    t.registerMouseList = registerMouseList;
    t.installMouseList = installMouseList;
    t.unregisterMouseList = unregisterMouseList;
    t.panelCommand = panelCommand;
    t.sendKeyEvent = sendKeyEvent;
    t.bindVariable = bindVariable;
    t.readVariable = readVariable;
    return t;
}

HostServices serviceTable = makeServiceTable();

// The x87 control word the host runs module code at. Simulators run the x87 unit at extended,
// double or single precision (a graphics driver may lower it); P9V_X87=single|double|extended
// makes the 32-bit host do the same, so tests can show the modules' results do not depend on
// it. The host's own arithmetic uses SSE2 and is unaffected.
uint16_t hostControlWord() {
    // Read once per process on first use; changing P9V_X87 later has no effect. Any other or
    // absent value selects extended precision (0x0300).
    static const uint16_t word = [] {
        const char* mode = std::getenv("P9V_X87");
        std::string m = mode ? mode : "";
        uint16_t precision = m == "single" ? 0x0000 : m == "double" ? 0x0200 : 0x0300;
        return uint16_t(0x007F | precision);  // every exception masked, round to nearest
    }();
    return word;
}

// Makes a routine call with this panel current for the services, the module as the caller and
// the simulator's x87 control word; the panel that was current before (another panel's call
// further up this thread, or none) is current again afterwards.
class Calling {
public:
    // Saves the previous panel and module so that a call made inside another module call (a
    // service calling back in, or a second panel on the same thread) restores them when it ends.
    Calling(Panel& p, Module& m, const std::string& source)
        : panel_(p), previousPanel_(currentPanel), previous_(p.currentModule), fpu_(hostControlWord()) {
        currentPanel = &p;
        p.currentModule = &m;
        p.currentSource = source;
    }
    ~Calling() {
        // Runs before currentModule is restored, so sounds started in this call are logged under
        // this module and source. Members are destroyed after this body, so the FPU word is still
        // in force here.
        panel_.collectSounds();
        panel_.currentModule = previous_;
        panel_.currentSource.clear();
        currentPanel = previousPanel_;
    }

private:
    Panel& panel_;
    Panel* previousPanel_;
    Module* previous_;
    FpuGuard fpu_;
};

}  // namespace

const char* eventKindName(Event::Kind kind) {
    // Any kind other than a key event or a panel command is named "sound".
    return kind == Event::KeyEvent ? "key" : kind == Event::PanelCommand ? "command" : "sound";
}

int childRectCount(const Gauge& g) {
    int n = 0;
    for ([[maybe_unused]] MouseChild r : childRects(g)) ++n;
    return n;
}

Panel::~Panel() {
    while (!modules_.empty()) unload(modules_.back().get());
}

Panel* Panel::current() { return currentPanel; }

Module* Panel::open(const std::string& nameOrPath, const std::vector<std::string>& moduleDirs, std::string& error) {
    const std::string path = resolveModule(nameOrPath, moduleDirs);
    if (path.empty()) {
        error = "module not found: " + nameOrPath;
        return nullptr;
    }
    Module* m = load(path, error);
    if (m) start(*m);
    return m;
}

Module* Panel::load(const std::string& path, std::string& error) {
    // The file is checked before LoadLibraryA so that a bad file is refused with a message instead
    // of being mapped.
    if (!checkModuleFile(path, error)) return nullptr;
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle) {
        error = "cannot load module " + path;
        return nullptr;
    }
    auto* linkage = reinterpret_cast<LinkageRecord*>(GetProcAddress(handle, "Linkage"));
    auto* imports = reinterpret_cast<ImportTableRecord*>(GetProcAddress(handle, "ImportTable"));
    if (!linkage || !imports) {
        error = path + " does not export Linkage and ImportTable";
        FreeLibrary(handle);
        return nullptr;
    }
    // Only the first gauge header is used. The install, update and kill routines are required
    // because the host calls them without null checks; the other routines are optional.
    GaugeHeader* header = linkage->gaugeHeaders[0];
    if (linkage->moduleId != linkageModuleId || !header || header->version != gaugeVersion || !header->elementList ||
        (*imports)[0].id != serviceTableImportId || !header->installRoutine || !header->updateRoutine ||
        !header->killRoutine) {
        error = path + ": Linkage does not describe a gauge module this host can drive";
        FreeLibrary(handle);
        return nullptr;
    }
    (*imports)[0].serviceTable = &serviceTable;
    auto m = std::make_unique<Module>();
    m->name = moduleName(path);
    m->path = path;
    m->handle = handle;
    m->linkage = linkage;
    m->imports = imports;
    m->gauge.module = m.get();
    m->gauge.header = header;
    m->gauge.serial = nextSerial++;
    if (linkage->moduleInit) linkage->moduleInit();
    modules_.push_back(std::move(m));
    return modules_.back().get();
}

// Query, then install, then initialize; a routine that is absent makes its step return 0.
void Panel::start(Module& m) {
    query(m);
    install(m);
    initialize(m);
}

// The host installs the module's element list itself, without the module's install routine. atRest
// is true only when that install set a root.
void Panel::installAtRest(Module& m) {
    Calling c(*this, m, "at rest");
    installElements(*m.gauge.header->elementList, nullptr);
    m.gauge.atRest = m.gauge.root != nullptr;
}

void Panel::unload(Module* m) {
    for (auto it = modules_.begin(); it != modules_.end(); ++it)
        if (it->get() == m) {
            if (m->gauge.root && m->gauge.atRest) {
                // Installed by the host alone: the module's own kill never ran its install.
                Calling c(*this, *m, "at rest");
                killElements(m->gauge.root);
            } else if (m->gauge.root) {
                kill(*m);
            }
            // Deinit runs after the elements are killed and before the library is unmapped.
            if (m->linkage->moduleDeinit) m->linkage->moduleDeinit();
            FreeLibrary(m->handle);
            modules_.erase(it);
            return;
        }
}

Module* Panel::find(const std::string& name) {
    for (auto& m : modules_)
        if (m->name == name) return m.get();
    return nullptr;
}

int32_t Panel::query(Module& m) {
    Calling c(*this, m, "query");
    return m.gauge.header->queryRoutine ? m.gauge.header->queryRoutine() : 0;
}

int32_t Panel::install(Module& m) {
    Calling c(*this, m, "install");
    return m.gauge.header->installRoutine(m.handle);
}

int32_t Panel::initialize(Module& m) {
    Calling c(*this, m, "initialize");
    return m.gauge.header->initializeRoutine ? m.gauge.header->initializeRoutine() : 0;
}

int32_t Panel::update(Module& m) {
    Calling c(*this, m, "update");
    // A count across the whole panel, stamped on every event logged from now on.
    ++updateCount_;
    return m.gauge.header->updateRoutine();
}

int32_t Panel::generate(Module& m, uint32_t phase) {
    Calling c(*this, m, "generate");
    return m.gauge.header->generateRoutine ? m.gauge.header->generateRoutine(phase) : 0;
}

int32_t Panel::draw(Module& m) {
    Calling c(*this, m, "draw");
    return m.gauge.header->drawRoutine ? m.gauge.header->drawRoutine() : 0;
}

int32_t Panel::kill(Module& m) {
    Calling c(*this, m, "kill");
    return m.gauge.header->killRoutine();
}

void Panel::set(uint32_t token, double value) {
    // A running sweep on the token is cancelled first; otherwise the next frame would overwrite
    // this value.
    stopSweep(token);
    variables.set(token, value);
}

void Panel::sweep(uint32_t token, double from, double to, double period) {
    stopSweep(token);
    // At most one sweep per token; it starts counting from the current frame.
    sweeps_.push_back({token, from, to, period, frames_});
}

void Panel::stopSweep(uint32_t token) {
    std::erase_if(sweeps_, [token](const Sweep& s) { return s.token == token; });
}

void Panel::frame(uint32_t phase) {
    for (const Sweep& s : sweeps_) {
        // Up and back once per period.
        const double turns = double(frames_ - s.startFrame) / s.period;
        const double f = turns - std::floor(turns);
        variables.set(s.token, f < 0.5 ? s.from + (s.to - s.from) * 2 * f : s.to - (s.to - s.from) * (2 * f - 1));
    }
    // Advanced after the sweeps, so a sweep's first frame gives exactly its from value.
    ++frames_;
    // Only modules with an installed root are driven: update, then generate, then draw.
    for (auto& m : modules_)
        if (m->gauge.root) {
            update(*m);
            generate(*m, phase);
            draw(*m);
        }
}

// The first rect in childRects order that holds the point wins, and its number is returned; 0
// means none was hit or no list is installed.
int Panel::click(Module& m, int x, int y) {
    if (!m.gauge.mouseInstalled) return 0;
    for (MouseChild c : childRects(m.gauge)) {
        MouseRect& r = c.rect;
        // Right and bottom edges are exclusive, computed in 64 bits so that large values cannot
        // overflow. For x 10 and width 20, x 29 hits and x 30 misses.
        if (x < r.x || y < r.y || int64_t(x) - r.x >= r.width || int64_t(y) - r.y >= r.height) continue;
        if (r.mouseFunction) {
            Calling call(*this, m, "rect " + std::to_string(c.number));
            // Coordinates relative to the rect, x in the low 16 bits and y in the high 16.
            r.mouseFunction(uint32_t(x - r.x) | (uint32_t(y - r.y) << 16), r.mouseFlags);
        } else if (r.keyEvent) {
            Calling call(*this, m, "rect " + std::to_string(c.number) + " (key event)");
            logEvent(Event::KeyEvent, r.keyEvent, 0);
        }
        return c.number;
    }
    return 0;
}

Gauge* Panel::gaugeOfRoot(ElementHeader* root) {
    // A null root never matches, so a killed gauge, whose root is null, is not found.
    if (!root) return nullptr;
    for (auto& m : modules_)
        if (m->gauge.root == root) return &m->gauge;
    return nullptr;
}

Gauge* Panel::gaugeOfHeader(const GaugeHeader* header) {
    for (auto& m : modules_)
        if (m->gauge.header == header) return &m->gauge;
    return nullptr;
}

void Panel::logEvent(Event::Kind kind, uint32_t number, uint32_t parameter) {
    // The module name is empty when no module call is running.
    Event e{kind, currentModule ? currentModule->name : std::string(), number, parameter, currentSource,
            updateCount_};
    events.push_back(e);
    // The listener is given the stored copy, not the local one.
    if (onEvent) onEvent(events.back());
}

void Panel::collectSounds() {
    soundhooks::SoundStart start;
    // Drains every pending sound start. Each one is logged; it is also stored only when
    // recordSounds is set.
    while (soundhooks::nextSoundStart(start)) {
        logEvent(Event::Sound, start.id, 0);
        if (recordSounds) sounds.push_back({updateCount_, std::move(start)});
    }
}

}  // namespace host
