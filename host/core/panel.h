// The panel host's core: a running panel of gauge modules. It loads modules after checking
// their files, hands them the service table, drives their lifecycle routines, keeps every
// installed element's variables and values current, runs clicks and logs what the gauges sent.
// Every front end (the command line, scenarios, the soak run, the live panel) drives gauges
// through this one class. Knows nothing of drawing. Portable.
// Uses: core/, frame/ and platform/.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/records.h"
#include "platform/win.h"
#include "host/core/needles.h"
#include "host/core/sound_hooks.h"
#include "host/core/variables.h"

namespace host {

// Needle display state kept by the host between updates.
struct NeedleState {
    bool placed = false;  // false until the first update after install
    double target = 0;    // where the latest value puts the needle (degrees along its sweep)
    double shown = 0;     // where it is drawn now, moved at most maxDegreesPerUpdate per update
    const needles::Scale* scale = nullptr;  // the gauge's scale for this needle, set at install
};

struct InstalledElement {
    int number;  // 1-based position in tree order (parents before children)
    int depth;
    ElementHeader* header;
    std::vector<char> textBuffer;  // String only: exactly maxChars + 1 bytes
    NeedleState needle;            // Needle only
};

struct Module;

struct Gauge {
    Module* module = nullptr;
    GaugeHeader* header = nullptr;
    ElementHeader* root = nullptr;  // set while installed
    std::vector<InstalledElement> elements;
    MouseRect* mouseList = nullptr;  // registered list
    bool mouseInstalled = false;
    bool atRest = false;  // installed by the host alone (Panel::installAtRest)
    int width = 0, height = 0;  // the picture's size where the background has no bitmap
    int updates = 0;
    uint64_t serial = 0;  // unique to one load of one module in this process; 0 for a gauge made by hand
    // Each needle's scale, made the first time the needle is installed and kept while the
    // module is loaded (its records and tables do not change): installing the gauge again
    // makes nothing anew.
    std::map<const NeedleElement*, needles::Scale> scales;
};

struct Module {
    std::string name;  // file name without directory and extension
    std::string path;
    HMODULE handle = nullptr;
    LinkageRecord* linkage = nullptr;
    ImportTableRecord* imports = nullptr;
    Gauge gauge;
    // Tokens the module binds or reads through its own variable records (bindVariable,
    // readVariable), as seen so far.
    std::set<uint32_t> ownTokens;
};

// One thing a gauge did that the host reports: key events, panel commands, sounds.
struct Event {
    enum Kind { KeyEvent, PanelCommand, Sound } kind;
    std::string module;
    uint32_t number;     // key event, command or sound id
    uint32_t parameter;  // key event parameter
    std::string source;  // "rect 3", "rect 2 (key event)", "update", ...
    long updateCount;    // panel-wide update count when it happened
};

const char* eventKindName(Event::Kind kind);  // "key", "command", "sound"

// A child rectangle of a mouse list with its 1-based number in the list.
struct MouseChild {
    int number;
    MouseRect& rect;
};

// The child rectangles of a gauge's registered mouse list, in list order: from the record
// after the parent to the end record, at most maxMouseRects records (a list without its end
// record stops there).
class ChildRects {
public:
    static constexpr int maxMouseRects = 1024;
    explicit ChildRects(MouseRect* list) : list_(list) {}
    class iterator {
    public:
        iterator(MouseRect* list, int i) : list_(list), i_(i) { skip(); }
        MouseChild operator*() const { return {i_, list_[i_]}; }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        bool operator!=(const iterator& other) const { return i_ != other.i_; }

    private:
        void skip() {
            while (list_ && i_ < maxMouseRects && list_[i_].rectType != EndRect && list_[i_].rectType != ChildRect) ++i_;
            if (!list_ || i_ >= maxMouseRects || list_[i_].rectType == EndRect) i_ = maxMouseRects;
        }
        MouseRect* list_;
        int i_;
    };
    iterator begin() const { return {list_, 1}; }
    iterator end() const { return {list_, maxMouseRects}; }

private:
    MouseRect* list_;
};

inline ChildRects childRects(const Gauge& g) { return ChildRects(g.mouseList); }
int childRectCount(const Gauge& g);

// A variable swept up and back between two values, once every `period` frames: a triangle
// that starts at `from` at the frame it begins.
struct Sweep {
    uint32_t token;
    double from, to;
    double period;  // frames per round trip, above 0
    long startFrame;
};

class Panel {
public:
    Panel() = default;
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The panel one of whose modules' routines is running on this thread, null outside every
    // call: the service table has no context argument, so the services find their panel here.
    static Panel* current();

    SimVariables variables;
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;  // called as each event is logged

    // Sounds started, with their samples, kept while recordSounds is set (for --audio).
    struct StartedSound {
        long updateCount;
        soundhooks::SoundStart sound;
    };
    bool recordSounds = false;
    std::vector<StartedSound> sounds;

    // Opens a gauge the one way every front end does: resolves the name (or takes the path),
    // checks and loads the file, then runs query, install and initialize. Null with `error`.
    Module* open(const std::string& nameOrPath, const std::vector<std::string>& moduleDirs, std::string& error);

    // Checks and loads the file, checks its Linkage and fills its ImportTable; no routine
    // runs yet. Null with `error` set.
    Module* load(const std::string& path, std::string& error);
    // query, install, initialize: what the simulator does when a panel window opens.
    void start(Module& m);
    // The gauge's elements installed as the element list holds them, without running any of
    // the module's routines: a picture of it at rest, for a list to choose gauges from. Kill
    // and unload as after install.
    void installAtRest(Module& m);
    void unload(Module* m);  // kill first when installed
    Module* find(const std::string& name);
    const std::vector<std::unique_ptr<Module>>& modules() const { return modules_; }

    // Lifecycle routines, one call each.
    int32_t query(Module& m);
    int32_t install(Module& m);
    int32_t initialize(Module& m);
    int32_t update(Module& m);
    int32_t generate(Module& m, uint32_t phase);
    int32_t draw(Module& m);
    int32_t kill(Module& m);

    // A variable set as a user sets it: the value, and the end of any sweep of it.
    void set(uint32_t token, double value);
    // Starts (or restarts) a sweep of a variable; the next frame gives it `from`.
    void sweep(uint32_t token, double from, double to, double period);
    void stopSweep(uint32_t token);
    const std::vector<Sweep>& sweeps() const { return sweeps_; }

    // One update cycle of the panel: the swept variables move, then every installed gauge,
    // in load order, gets update, generate (phase) and draw.
    void frame(uint32_t phase = 0);
    long frames() const { return frames_; }

    // A click at gauge coordinates: the first child rectangle containing the point runs its
    // mouse function or makes the host send its key event. Returns the rectangle's 1-based
    // number, or 0 when no rectangle is hit (or the list is not installed).
    int click(Module& m, int x, int y);

    long updateCount() const { return updateCount_; }

    // Called by the services.
    Gauge* gaugeOfRoot(ElementHeader* root);
    Gauge* gaugeOfHeader(const GaugeHeader* header);
    void logEvent(Event::Kind kind, uint32_t number, uint32_t parameter);
    void collectSounds();  // logs the sounds the current module started since the last call
    std::string currentSource;  // what is running now, for the event log
    Module* currentModule = nullptr;

private:
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<Sweep> sweeps_;
    long updateCount_ = 0;
    long frames_ = 0;
};

}  // namespace host
