// Test bench: a stand-in for the panel system that every test, fuzz target and benchmark hands
// to the modules. Uses the records, frame/simulator.h and the standard library, never the host.
//
// One service table (services()) whose functions record every call with its arguments, keep
// a small simulator variable table delivered in each variable's form, keep each loaded gauge's
// element tree, text buffers and registered mouse list, and, when asked, do the panel system's
// element work at each update. All of it lives in fixed-size static storage: no service ever
// allocates, so the allocation test can drive modules through the very same table.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "elements.h"
#include "frame/records.h"

namespace testbench {

enum class Service : uint8_t {
    queryElements,
    installElements,
    initializeElements,
    updateElements,
    generateElements,
    plotElements,
    killElements,
    registerMouseList,
    installMouseList,
    unregisterMouseList,
    panelCommand,
    sendKeyEvent,
    bindVariable,
    readVariable,
};

const char* serviceName(Service s);

// One service call as the module made it.
struct Call {
    Service service;
    const void* record = nullptr;        // the tree's root, the mouse list or the variable passed
    const GaugeHeader* gauge = nullptr;  // the gauge header passed with a mouse list
    HostWord word = 0;       // the instance, phase, registering word, command, key event or the variable's token
    HostWord parameter = 0;  // a key event's parameter

    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& c);
std::ostream& operator<<(std::ostream& out, Service s);

// Every service answers 1000 plus the call's number since the log was last cleared: a result
// no module makes up itself, so a routine's result shows which service's result it passed on.
constexpr int32_t resultOfCall(int number) { return 1000 + number; }

// What installElements leaves in the root image's first host word; the frame registers its
// mouse list with this word plus 4.
constexpr HostWord rootHostWord = 0x7000;

// The simulator's variables: a fixed table of token and value, each delivered in the form
// frame/simulator.h gives its token (a double, or a 32-bit integer in the first four bytes of
// the value slot). Token 0 is local and never delivered; a token never set delivers 0.
class Simulator {
public:
    static constexpr int capacity = 128;

    // Integer-form values are converted as the simulator delivers them (deliveredInteger,
    // frame/records.h). A token past the table's capacity is not kept.
    void set(uint32_t token, double value);
    double get(uint32_t token) const;
    // The value's place in the table, made when absent (null when the table is full), for
    // callers that change a value on every update.
    double* slot(uint32_t token);
    void deliver(ModuleVar& v) const;
    void clear() { count_ = 0; }

private:
    struct Entry {
        uint32_t token;
        bool integer;
        double value;
    };
    int find(uint32_t token) const;  // the entry's index, or -1

    Entry entries_[capacity];
    int count_;
};

// What the modules sent and asked for since the last reset, recorded or not.
struct Counts {
    uint32_t calls;
    uint32_t keyEvents;
    uint32_t panelCommands;
    uint32_t bindings;
    uint32_t reads;
    uint32_t callbacks;  // value and text callbacks run by the panel's element work
};

// What the panel holds for one loaded gauge.
struct Gauge {
    static constexpr int textPoolBytes = 8192;

    GaugeHeader* header;  // null for a free place
    int users;            // loaders holding the gauge
    ElementTree tree;     // walked at load, and again at each install
    bool installed;       // between installElements and killElements
    MouseRect* mouseList;  // as registered, until unregistered
    HostWord mouseWord;    // the word it was registered with
    bool mouseInstalled;
    char text[textPoolBytes];  // every String's text buffer, exactly maxChars + 1 bytes each
    int textUsed;
};

// Runs inside every service call, after the panel's own work, while it is alive: a test sees
// the state at the moment of the call. The latest watcher made is the one that runs.
class Watcher {
public:
    Watcher();
    virtual ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    virtual void seen(const Call& c) = 0;

private:
    Watcher* previous_;
};

template <typename F>
class Watch final : public Watcher {
public:
    explicit Watch(F f) : f_(f) {}
    void seen(const Call& c) override { f_(c); }

private:
    F f_;
};

struct Panel {
    static constexpr int logCapacity = 4096;
    static constexpr int maxGauges = 8;

    // A recording panel keeps every call and leaves the elements to the test, which runs each
    // law itself to see its result. A quiet one keeps no call and does the panel system's
    // element work at every update: delivers each installed element's variables and runs its
    // callbacks, keeping their results.
    bool recording = true;
    bool drivingElements = false;

    Simulator simulator;
    Counts counts;
    Call log[logCapacity];
    int logged;        // calls kept since the log was cleared
    uint32_t dropped;  // calls past the log's capacity
    int sinceClear;    // calls made since the log was cleared, kept or not
    Gauge gauges[maxGauges];
    Watcher* watcher;

    // Forgets the calls; the simulator keeps its values.
    void clearLog();
    // Starts again as a recording panel with an empty log and simulator and no counts; loaded
    // gauges stay.
    void reset();
    // Starts again as a quiet panel.
    void resetQuiet();

    // The log as the tests compare it (these allocate; the services never call them).
    std::vector<Call> calls() const;
    std::vector<Call> callsOf(Service s) const;
    std::vector<std::string> serviceNames() const;
    std::vector<uint32_t> keyEvents() const;
    std::vector<uint32_t> keyParameters() const;
    std::vector<uint32_t> panelCommands() const;

    // A place for the gauge for as long as a loader holds it (null when every place is taken).
    Gauge* attach(GaugeHeader* header);
    void detach(Gauge* g);
    Gauge* gaugeOfRoot(const ElementHeader* root);
    Gauge* gaugeOfHeader(const GaugeHeader* header);

    // The panel system's work for one element at an update: its variables delivered, its
    // callbacks run and their results kept (a String's only with a text buffer).
    void updateElement(ElementHeader* e);
};

Panel& panel();

// The one service table.
HostServices* services();

}  // namespace testbench
