// Test bench: the service table and the state behind it. Uses the records, frame/simulator.h
// and the standard library; nothing a service runs allocates.
#include "panel.h"

#include <cstring>
#include <iterator>
#include <ostream>

#include "frame/simulator.h"

namespace testbench {

namespace {

// constinit gives the panel constant initialisation, so it exists before any dynamic initialiser
// could call a service.
constinit Panel thePanel{};

constexpr const char* serviceNames[] = {
    "queryElements",     "installElements",  "initializeElements",  "updateElements", "generateElements",
    "plotElements",      "killElements",     "registerMouseList",   "installMouseList",
    "unregisterMouseList", "panelCommand",   "sendKeyEvent",        "bindVariable",   "readVariable",
};
// serviceNames is indexed by the Service value, so a service added without its name here fails
// this assertion.
static_assert(std::size(serviceNames) == size_t(Service::readVariable) + 1);

// Counts the call, keeps it while recording and gives its result.
int32_t note(const Call& c) {
    // Every call is counted even while not recording, and sinceClear numbers calls from 1 after
    // each clearLog; the result is resultOfCall of that number, so the first call after a clear
    // gives resultOfCall(1), as the plain routine cases expect. A full log counts the call as
    // dropped rather than overwriting.
    Panel& p = thePanel;
    ++p.counts.calls;
    int number = ++p.sinceClear;
    if (p.recording) {
        if (p.logged < Panel::logCapacity)
            p.log[p.logged++] = c;
        else
            ++p.dropped;
    }
    return resultOfCall(number);
}

// Runs after note, so a watcher sees each call already counted and logged.
void watch(const Call& c) {
    if (thePanel.watcher) thePanel.watcher->seen(c);
}

// Gives every String of the tree its text buffer from the gauge's pool: exactly maxChars + 1
// bytes, as the panel system promises, so a text written past its field lands in the next
// one's buffer or past the pool's use, where a test can see it.
void giveTextBuffers(Gauge& g) {
    // Example: Strings with maxChars 10 and 5 get offsets 0 and 11 and leave textUsed at 17; a
    // String with maxChars of 1024 or more, or one that no longer fits the pool, gets a null
    // buffer.
    g.textUsed = 0;
    for (const TreeEntry& t : g.tree) {
        StringElement* s = as<StringElement>(t.element);
        if (!s) continue;
        int need = int(s->maxChars) + 1;
        if (s->maxChars < 1024 && g.textUsed + need <= Gauge::textPoolBytes) {
            s->textBuffer = g.text + g.textUsed;
            std::memset(s->textBuffer, 0, size_t(need));
            g.textUsed += need;
        } else {
            s->textBuffer = nullptr;
        }
    }
}

int32_t HOSTCALL queryElements(ElementHeader* root) {
    Call c{Service::queryElements, root};
    int32_t result = note(c);
    watch(c);
    return result;
}

int32_t HOSTCALL installElements(ElementHeader* root, ModuleInstance instance) {
    Call c{Service::installElements, root, nullptr, HostWord(instance)};
    int32_t result = note(c);
    // A static-image root gets rootHostWord in its first host word; then the gauge owning this
    // root has its tree walked and its text buffers handed out afresh, while a root of no attached
    // gauge is only logged.
    if (auto* image = as<StaticImageElement>(root)) image->hostWords[0] = rootHostWord;
    if (Gauge* g = thePanel.gaugeOfRoot(root)) {
        g->tree.walk(root);
        giveTextBuffers(*g);
        g->installed = true;
    }
    watch(c);
    return result;
}

int32_t HOSTCALL initializeElements(ElementHeader* root) {
    Call c{Service::initializeElements, root};
    int32_t result = note(c);
    watch(c);
    return result;
}

int32_t HOSTCALL updateElements(ElementHeader* root) {
    Call c{Service::updateElements, root};
    int32_t result = note(c);
    // Elements are driven only for an installed gauge and only once resetQuiet has turned
    // drivingElements on; otherwise the call is just counted and logged.
    if (Gauge* g = thePanel.gaugeOfRoot(root); g && g->installed && thePanel.drivingElements)
        for (const TreeEntry& t : g->tree) thePanel.updateElement(t.element);
    watch(c);
    return result;
}

int32_t HOSTCALL generateElements(ElementHeader* root, uint32_t phase) {
    Call c{Service::generateElements, root, nullptr, phase};
    int32_t result = note(c);
    watch(c);
    return result;
}

int32_t HOSTCALL plotElements(ElementHeader* root) {
    Call c{Service::plotElements, root};
    int32_t result = note(c);
    watch(c);
    return result;
}

int32_t HOSTCALL killElements(ElementHeader* root) {
    Call c{Service::killElements, root};
    int32_t result = note(c);
    // Kill takes back every text buffer, and clearing installed stops later updates from driving
    // the gauge until it is installed again.
    if (Gauge* g = thePanel.gaugeOfRoot(root); g && g->installed) {
        for (const TreeEntry& t : g->tree)
            if (auto* s = as<StringElement>(t.element)) s->textBuffer = nullptr;
        g->installed = false;
    }
    watch(c);
    return result;
}

int32_t HOSTCALL registerMouseList(MouseRect* list, GaugeHeader* header, HostWord word) {
    Call c{Service::registerMouseList, list, header, word};
    int32_t result = note(c);
    // A new registration replaces any earlier list and stays uninstalled until installMouseList
    // names this same list.
    if (Gauge* g = thePanel.gaugeOfHeader(header)) {
        g->mouseList = list;
        g->mouseWord = word;
        g->mouseInstalled = false;
    }
    watch(c);
    return result;
}

int32_t HOSTCALL installMouseList(MouseRect* list, GaugeHeader* header) {
    Call c{Service::installMouseList, list, header};
    int32_t result = note(c);
    // A list other than the registered one is logged but changes nothing.
    if (Gauge* g = thePanel.gaugeOfHeader(header); g && g->mouseList == list) g->mouseInstalled = true;
    watch(c);
    return result;
}

int32_t HOSTCALL unregisterMouseList(MouseRect* list, GaugeHeader* header) {
    Call c{Service::unregisterMouseList, list, header};
    int32_t result = note(c);
    if (Gauge* g = thePanel.gaugeOfHeader(header); g && g->mouseList == list) {
        g->mouseList = nullptr;
        g->mouseInstalled = false;
    }
    watch(c);
    return result;
}

int32_t HOSTCALL panelCommand(uint32_t command) {
    Call c{Service::panelCommand, nullptr, nullptr, command};
    int32_t result = note(c);
    ++thePanel.counts.panelCommands;
    watch(c);
    return result;
}

int32_t HOSTCALL sendKeyEvent(uint32_t event, uint32_t parameter) {
    // The event goes in word and its parameter in parameter, the fields keyEvents() and
    // keyParameters() read back.
    Call c{Service::sendKeyEvent, nullptr, nullptr, event, parameter};
    int32_t result = note(c);
    ++thePanel.counts.keyEvents;
    watch(c);
    return result;
}

int32_t HOSTCALL bindVariable(ModuleVar* v) {
    // The token is logged in word, 0 for a null variable; binding is only counted and gives the
    // simulator no entry.
    Call c{Service::bindVariable, v, nullptr, v ? v->token : 0};
    int32_t result = note(c);
    ++thePanel.counts.bindings;
    watch(c);
    return result;
}

int32_t HOSTCALL readVariable(ModuleVar* v) {
    Call c{Service::readVariable, v, nullptr, v ? v->token : 0};
    int32_t result = note(c);
    ++thePanel.counts.reads;
    // The simulator writes its value for the token into the variable, or 0 when it knows no such
    // token.
    if (v) thePanel.simulator.deliver(*v);
    watch(c);
    return result;
}

constinit HostServices serviceTable = [] {
    // Value-initialised first, so a slot not filled below stays null; the initialiser is constant,
    // so the table is complete before any module loads.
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
}();

}  // namespace

const char* serviceName(Service s) { return serviceNames[size_t(s)]; }

std::ostream& operator<<(std::ostream& out, Service s) { return out << serviceName(s); }

std::ostream& operator<<(std::ostream& out, const Call& c) {
    // The gauge is printed only when a call has one, which keeps element calls short when a failed
    // comparison prints the call lists.
    out << c.service << "(" << c.record;
    if (c.gauge) out << ", gauge " << c.gauge;
    return out << ", " << c.word << ", " << c.parameter << ")";
}

// ---- the simulator ----

int Simulator::find(uint32_t token) const {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].token == token) return i;
    return -1;
}

void Simulator::set(uint32_t token, double value) {
    // Makes the entry for a new token; once the table is full a new token's value is dropped.
    if (double* at = slot(token)) *at = value;
}

double Simulator::get(uint32_t token) const {
    int i = find(token);
    return i >= 0 ? entries_[i].value : 0.0;
}

double* Simulator::slot(uint32_t token) {
    if (int i = find(token); i >= 0) return &entries_[i].value;
    if (count_ >= capacity) return nullptr;
    // The form is looked up once, here, so that delivering stays a walk of this table.
    const sim::Variable* known = sim::findVariable(token);
    // Tokens the simulator's catalogue does not know are kept as doubles; every new entry starts
    // at 0.0.
    entries_[count_] = {token, known && known->form == sim::Form::integer, 0.0};
    return &entries_[count_++].value;
}

void Simulator::deliver(ModuleVar& v) const {
    // Token 0 leaves the variable as it is.
    if (v.token == 0) return;
    int i = find(v.token);
    if (i < 0)
        v.value = 0.0;  // integer 0 in the first four bytes has the same bits
    else if (entries_[i].integer)
        setIntegerValue(v, deliveredInteger(entries_[i].value));
    else
        v.value = entries_[i].value;
}

// ---- the panel ----

Watcher::Watcher() : previous_(thePanel.watcher) { thePanel.watcher = this; }
// Watchers nest: each constructor saves the current one and this restores it, so they must end in
// reverse order of creation.
Watcher::~Watcher() { thePanel.watcher = previous_; }

void Panel::clearLog() {
    // Only the log and its numbering restart; counts, the simulator and gauges stay.
    logged = 0;
    dropped = 0;
    sinceClear = 0;
}

void Panel::reset() {
    clearLog();
    // reset logs every call and keeps update from driving elements, emptying the simulator and
    // zeroing counts; attached gauges and the watcher stay.
    recording = true;
    drivingElements = false;
    simulator.clear();
    counts = Counts{};
}

void Panel::resetQuiet() {
    reset();
    // Calls are still counted and numbered but not logged, and update drives each installed
    // gauge's elements.
    recording = false;
    drivingElements = true;
}

std::vector<Call> Panel::calls() const { return std::vector<Call>(log, log + logged); }

std::vector<Call> Panel::callsOf(Service s) const {
    std::vector<Call> out;
    for (int i = 0; i < logged; ++i)
        if (log[i].service == s) out.push_back(log[i]);
    return out;
}

std::vector<std::string> Panel::serviceNames() const {
    std::vector<std::string> out;
    for (int i = 0; i < logged; ++i) out.push_back(serviceName(log[i].service));
    return out;
}

std::vector<uint32_t> Panel::keyEvents() const {
    std::vector<uint32_t> out;
    for (const Call& c : callsOf(Service::sendKeyEvent)) out.push_back(uint32_t(c.word));
    return out;
}

std::vector<uint32_t> Panel::keyParameters() const {
    std::vector<uint32_t> out;
    for (const Call& c : callsOf(Service::sendKeyEvent)) out.push_back(uint32_t(c.parameter));
    return out;
}

std::vector<uint32_t> Panel::panelCommands() const {
    std::vector<uint32_t> out;
    for (const Call& c : callsOf(Service::panelCommand)) out.push_back(uint32_t(c.word));
    return out;
}

Gauge* Panel::attach(GaugeHeader* header) {
    if (!header) return nullptr;
    // A header seen before gains a user and keeps its state; a new one takes the first free slot,
    // whose leftover state is zeroed before the tree is walked, and null means every slot is in
    // use.
    if (Gauge* g = gaugeOfHeader(header)) {
        ++g->users;
        return g;
    }
    for (Gauge& g : gauges) {
        if (g.header) continue;
        std::memset(static_cast<void*>(&g), 0, sizeof g);
        g.header = header;
        g.users = 1;
        g.tree.walk(header->elementList ? *header->elementList : nullptr);
        return &g;
    }
    return nullptr;
}

void Panel::detach(Gauge* g) {
    // The slot frees when its last user detaches; its contents stay until attach zeroes them for
    // the next gauge.
    if (g && --g->users == 0) g->header = nullptr;
}

Gauge* Panel::gaugeOfRoot(const ElementHeader* root) {
    if (!root) return nullptr;
    for (Gauge& g : gauges)
        if (g.header && g.header->elementList && *g.header->elementList == root) return &g;
    return nullptr;
}

Gauge* Panel::gaugeOfHeader(const GaugeHeader* header) {
    if (!header) return nullptr;
    for (Gauge& g : gauges)
        if (g.header == header) return &g;
    return nullptr;
}

void Panel::updateElement(ElementHeader* e) {
    auto run = [this](ModuleVar& v, ValueCallback callback) {
        if (!callback) return;
        v.value = callback(&v);
        ++counts.callbacks;
    };
    // Variables are delivered before any callback runs, so each callback sees this update's
    // simulator values and its result becomes its variable's value.
    forEachVariable(e, [this](ModuleVar& v) { simulator.deliver(v); });
    if (auto* n = as<NeedleElement>(e)) run(n->variable, n->valueCallback);
    if (auto* i = as<IconElement>(e)) run(i->variable, i->valueCallback);
    if (auto* m = as<MovingImageElement>(e)) {
        run(m->xVariable, m->xCallback);
        run(m->yVariable, m->yCallback);
    }
    // A String's callback gets its first variable's value and runs only while the String has a
    // text buffer; kill and a field too large for the pool leave it null.
    if (auto* s = as<StringElement>(e); s && s->valueCallback && s->textBuffer) {
        s->valueCallback(s->variable1.value);
        ++counts.callbacks;
    }
}

Panel& panel() { return thePanel; }

HostServices* services() { return &serviceTable; }

}  // namespace testbench
