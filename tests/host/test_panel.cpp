// The panel (host/core/panel.cpp) driving the built native modules: the services a module
// calls reach the panel whose routine runs, even with other panels alive; the lifecycle
// routines run in the simulator's order; every text gets a buffer of its field's size; a
// needle moves at most its step per update; and every event names the rectangle or routine
// that caused it.
// Uses the panel host's core, the simulator's tokens and key numbers and the test bench's list
// of the built modules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/simulator.h"
#include "host/core/elements.h"
#include "host/core/panel.h"
#include "module_list.h"

using namespace host;

namespace {

// Opens the module `name` from the build's module folder: query, install and initialize.
Module* openIn(Panel& p, const std::string& name) {
    std::string error;
    Module* m = p.open(testbench::builtModulePath(name), {}, error);
    EXPECT_NE(m, nullptr) << error;
    return m;
}

// What a panel logged, one line per key event: "number from module source".
std::vector<std::string> keysOf(const Panel& p) {
    std::vector<std::string> out;
    for (const Event& e : p.events)
        if (e.kind == Event::KeyEvent) out.push_back(std::to_string(e.number) + " from " + e.module + " " + e.source);
    return out;
}

// Two panels at once, the second made after the first: every service call of a module
// reaches its own panel, so each panel installs, updates and hears its own gauge. (When the
// services reached the panel made last, the first panel's gauge was never installed and its
// key events went to the second.)
TEST(PanelServices, ReachThePanelWhoseModuleIsCalledWithOtherPanelsAlive) {
    Panel first, second;
    Module* cowlOpened = openIn(first, "cowl_flaps");
    Module* overheadOpened = openIn(second, "fo_overhead");
    ASSERT_TRUE(cowlOpened && overheadOpened);
    Module& cowl = *cowlOpened;
    Module& overhead = *overheadOpened;

    for (const Module* m : {&cowl, &overhead}) {
        EXPECT_FALSE(m->gauge.elements.empty()) << m->name << ": installElements reached another panel";
        EXPECT_TRUE(m->gauge.mouseInstalled) << m->name << ": its mouse list went to another panel";
    }

    struct Click {
        Panel& at;
        Module& module;
        int x, y;
        const char* reason;
    };
    const Click clicks[] = {
        {first, cowl, 100, 100, "the left cowl lever to OPEN, in the panel made first"},
        {second, overhead, 185, 10, "the overhead's left handle pushed, in the panel made last"},
        {first, cowl, 10, 100, "the left cowl lever to CLOSE, after the other panel's call"},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.reason);
        EXPECT_NE(c.at.click(c.module, c.x, c.y), 0);
        EXPECT_EQ(Panel::current(), nullptr) << "no panel is current once the call is over";
    }
    EXPECT_EQ(keysOf(first),
              (std::vector<std::string>{std::to_string(sim::key::cowlFlapsOpen) + " from cowl_flaps rect 1",
                                        std::to_string(sim::key::cowlFlapsClose) + " from cowl_flaps rect 3"}));
    EXPECT_EQ(keysOf(second),
              (std::vector<std::string>{std::to_string(sim::key::leftHandlePush) + " from fo_overhead rect 1"}));

    first.frame();
    second.frame();
    second.frame();
    EXPECT_EQ(cowl.gauge.updates, 1) << "updateElements found the gauge in its own panel";
    EXPECT_EQ(overhead.gauge.updates, 2);
}

// ---- the lifecycle ----

// The routines of a gauge as the panel calls them, seen from inside each call: which gauge
// and routine, and whether the panel, the module and the event source were the caller's.
struct Seen {
    std::string call;     // "cowl_flaps query", "cowl_flaps generate 3", "cowl_flaps unload"
    bool inCall = false;  // the calling panel current, the module its caller, the source the routine
};
std::vector<Seen> seen;
const Panel* callingPanel = nullptr;

// A gauge's own routines, kept when the test puts its recorders in their place. One slot per
// module, so each recorder knows whose routine it stands for.
struct Wrapped {
    std::string name;
    GaugeHeader routines;
    ModuleRoutine deinit;
};
Wrapped wrapped[2];

template <int N>
void note(const std::string& routine) {
    const Panel* p = Panel::current();
    const std::string word = routine.substr(0, routine.find(' '));
    const bool inCall = p == callingPanel && p->currentModule && p->currentModule->name == wrapped[N].name &&
                        p->currentSource == word;
    seen.push_back({wrapped[N].name + " " + routine, inCall});
}

template <int N>
int32_t HOSTCALL query() {
    note<N>("query");
    return wrapped[N].routines.queryRoutine();
}
template <int N>
int32_t HOSTCALL install(ModuleInstance instance) {
    note<N>("install");
    return wrapped[N].routines.installRoutine(instance);
}
template <int N>
int32_t HOSTCALL initialize() {
    note<N>("initialize");
    return wrapped[N].routines.initializeRoutine();
}
template <int N>
int32_t HOSTCALL update() {
    note<N>("update");
    return wrapped[N].routines.updateRoutine();
}
template <int N>
int32_t HOSTCALL generate(uint32_t phase) {
    note<N>("generate " + std::to_string(phase));
    return wrapped[N].routines.generateRoutine(phase);
}
template <int N>
int32_t HOSTCALL draw() {
    note<N>("draw");
    return wrapped[N].routines.drawRoutine();
}
template <int N>
int32_t HOSTCALL kill() {
    note<N>("kill");
    return wrapped[N].routines.killRoutine();
}
template <int N>
void HOSTCALL deinit() {
    note<N>("unload");
    wrapped[N].deinit();
}

// Puts recorders in place of a loaded module's routines. A module still mapped from an earlier
// load keeps its recorders, and the routines kept then.
template <int N>
void wrap(Module& m) {
    GaugeHeader& h = *m.gauge.header;
    if (h.queryRoutine != query<N>) wrapped[N] = {m.name, h, m.linkage->moduleDeinit};
    h.queryRoutine = query<N>;
    h.installRoutine = install<N>;
    h.initializeRoutine = initialize<N>;
    h.updateRoutine = update<N>;
    h.generateRoutine = generate<N>;
    h.drawRoutine = draw<N>;
    h.killRoutine = kill<N>;
    m.linkage->moduleDeinit = deinit<N>;
}

// Two gauges loaded in this order, their routines recorded; nothing has run yet.
struct RecordedPanel {
    std::unique_ptr<Panel> panel = std::make_unique<Panel>();
    Module* cowl = nullptr;
    Module* altimeter = nullptr;

    RecordedPanel() {
        std::string error;
        cowl = panel->load(testbench::builtModulePath("cowl_flaps"), error);
        EXPECT_NE(cowl, nullptr) << error;
        altimeter = panel->load(testbench::builtModulePath("altimeter_pair"), error);
        EXPECT_NE(altimeter, nullptr) << error;
        if (!cowl || !altimeter) return;
        wrap<0>(*cowl);
        wrap<1>(*altimeter);
        callingPanel = panel.get();
    }
};

struct LifecycleCase {
    const char* what;
    std::function<void(RecordedPanel&)> before;  // not recorded
    std::function<void(RecordedPanel&)> act;
    std::vector<std::string> calls;
    const char* reason;
};

const LifecycleCase lifecycleCases[] = {
    {"open", [](RecordedPanel&) {}, [](RecordedPanel& r) { r.panel->start(*r.cowl); },
     {"cowl_flaps query", "cowl_flaps install", "cowl_flaps initialize"},
     "a gauge opens as the simulator opens its window: query, install, initialize"},
    {"frame",
     [](RecordedPanel& r) {
         r.panel->start(*r.cowl);
         r.panel->start(*r.altimeter);
     },
     [](RecordedPanel& r) { r.panel->frame(3); },
     {"cowl_flaps update", "cowl_flaps generate 3", "cowl_flaps draw", "altimeter_pair update",
      "altimeter_pair generate 3", "altimeter_pair draw"},
     "each gauge in load order gets update, generate with the frame's phase, then draw"},
    {"frame with a gauge never opened", [](RecordedPanel& r) { r.panel->start(*r.altimeter); },
     [](RecordedPanel& r) { r.panel->frame(); },
     {"altimeter_pair update", "altimeter_pair generate 0", "altimeter_pair draw"},
     "a gauge not installed gets no update"},
    {"frame after kill",
     [](RecordedPanel& r) {
         r.panel->start(*r.cowl);
         r.panel->kill(*r.cowl);
     },
     [](RecordedPanel& r) { r.panel->frame(); }, {}, "a killed gauge gets no update"},
    {"unload", [](RecordedPanel& r) { r.panel->start(*r.cowl); }, [](RecordedPanel& r) { r.panel->unload(r.cowl); },
     {"cowl_flaps kill", "cowl_flaps unload"}, "an installed gauge is killed before its module is unloaded"},
    {"unload after kill",
     [](RecordedPanel& r) {
         r.panel->start(*r.cowl);
         r.panel->kill(*r.cowl);
     },
     [](RecordedPanel& r) { r.panel->unload(r.cowl); }, {"cowl_flaps unload"}, "a killed gauge is not killed again"},
    {"unload never opened", [](RecordedPanel&) {}, [](RecordedPanel& r) { r.panel->unload(r.cowl); },
     {"cowl_flaps unload"}, "a gauge never installed is not killed"},
    {"panel closed",
     [](RecordedPanel& r) {
         r.panel->start(*r.cowl);
         r.panel->start(*r.altimeter);
     },
     [](RecordedPanel& r) { r.panel.reset(); },
     {"altimeter_pair kill", "altimeter_pair unload", "cowl_flaps kill", "cowl_flaps unload"},
     "a closing panel kills and unloads its gauges, the last loaded first"},
};

TEST(PanelLifecycle, RoutinesRunInTheSimulatorsOrder) {
    for (const LifecycleCase& c : lifecycleCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.reason);
        RecordedPanel r;
        ASSERT_TRUE(r.cowl && r.altimeter);
        c.before(r);
        seen.clear();
        c.act(r);
        std::vector<std::string> calls;
        for (const Seen& s : seen) {
            calls.push_back(s.call);
            // The module's own deinit runs as the module goes, outside any gauge routine.
            if (s.call.find(" unload") == std::string::npos) {
                EXPECT_TRUE(s.inCall) << s.call << ": not run as its panel's and module's call";
            }
        }
        EXPECT_EQ(calls, c.calls);
    }
}

// ---- text buffers ----

// Every String element of every module, installed: its buffer holds exactly maxChars + 1
// bytes, which is what the panel system promises, and the texts written at updates end inside
// it; kill takes the buffer back.
TEST(PanelTexts, EveryStringGetsABufferOfItsFieldSizeUntilKilled) {
    int strings = 0;
    for (const testbench::BuiltModule& built : testbench::builtModules()) {
        SCOPED_TRACE(built.name);
        Panel p;
        Module* m = openIn(p, built.name);
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < 3; ++i) p.frame();
        std::vector<StringElement*> texts;
        for (const InstalledElement& item : m->gauge.elements) {
            StringElement* s = elementAs<StringElement>(item.header);
            if (!s) continue;
            texts.push_back(s);
            ++strings;
            EXPECT_EQ(item.textBuffer.size(), size_t(s->maxChars) + 1) << "element " << item.number;
            EXPECT_EQ(s->textBuffer, item.textBuffer.data()) << "element " << item.number;
            EXPECT_NE(std::memchr(item.textBuffer.data(), '\0', item.textBuffer.size()), nullptr)
                << "element " << item.number << ": the text runs to the end of its buffer";
        }
        p.kill(*m);
        for (const StringElement* s : texts) EXPECT_EQ(s->textBuffer, nullptr) << "kill leaves a buffer in place";
    }
    EXPECT_GT(strings, 0) << "no module has a String element: nothing was checked";
}

// ---- needle steps ----

// The altimeter's needles read the altitude: the long one 0.36 degrees a foot, the middle one
// 0.036, the short one 0.0036, each at most 6 degrees an update.
struct NeedleCase {
    int32_t imageId;  // which needle
    double from, to;  // altitude in feet
    int updates;      // to arrive at `to`
    const char* reason;
};

const NeedleCase needleCases[] = {
    {2003, 0, 10, 1, "3.6 degrees: less than a step, there at once"},
    {2003, 0, 50, 3, "18 degrees: three whole steps"},
    {2003, 0, 51, 4, "18.36 degrees: three steps and a part"},
    {2003, 500, -50, 33, "198 degrees down: the needle steps backwards"},
    {2003, 0, 1000, 60, "a whole turn: the needle travels round, it does not stay put"},
    {3003, 0, 1000, 6, "the middle needle: 36 degrees"},
    {3503, 0, 10000, 6, "the short needle: 36 degrees"},
};

TEST(PanelNeedles, MoveAtMostTheirStepPerUpdate) {
    for (const NeedleCase& c : needleCases) {
        SCOPED_TRACE(c.reason);
        Panel p;
        Module* m = openIn(p, "altimeter_pair");
        ASSERT_NE(m, nullptr);
        const InstalledElement* item = nullptr;
        for (const InstalledElement& e : m->gauge.elements)
            if (e.header->kind == Needle && e.header->imageId == c.imageId) item = &e;
        ASSERT_NE(item, nullptr) << "no needle showing image " << c.imageId;
        const double step = elementAs<NeedleElement>(item->header)->maxDegreesPerUpdate;
        ASSERT_EQ(step, 6);

        p.set(sim::token::altitude, c.from);
        p.frame();
        const double start = item->needle.shown;
        EXPECT_EQ(start, item->needle.target) << "the first update after initialize places the needle";

        p.set(sim::token::altitude, c.to);
        int updates = 0;
        for (double before = start; updates < 1000;) {
            p.frame();
            ++updates;
            const double moved = item->needle.shown - before;
            EXPECT_LE(std::fabs(moved), step + 1e-9) << "update " << updates;
            EXPECT_GE(moved * (c.to - c.from), 0) << "update " << updates << " moved away from the value";
            before = item->needle.shown;
            if (item->needle.shown == item->needle.target) break;
        }
        EXPECT_EQ(updates, c.updates);
        p.frame();
        EXPECT_EQ(item->needle.shown, item->needle.target) << "an arrived needle stays";
    }
}

// ---- event sources ----

// What a click logs, each event with the rectangle it came from: a mouse function's key events
// and sounds are its rectangle's; a rectangle with a key event and no function sends it itself.
struct EventCase {
    const char* module;
    int x, y;
    std::vector<std::string> events;  // "kind number from source"
    const char* reason;
};

const EventCase eventCases[] = {
    {"cowl_flaps", 100, 100, {"key 66064 from rect 1", "sound 5001 from rect 1"},
     "the left lever's OPEN: its mouse function sends a key event and sounds the click"},
    {"cowl_flaps", 280, 100, {"sound 5001 from rect 6"}, "the right lever's OPEN sounds only: it sends nothing"},
    {"fo_overhead", 230, 40, {"key 65929 from rect 5", "sound 9101 from rect 5"},
     "a switch further down the list is named by its own number"},
    {"altimeter_pair", 61, 272, {"key 65883 from rect 1 (key event)"},
     "a rectangle without a mouse function: the panel sends its key event"},
    {"altimeter_pair", 2352, 272, {"key 65883 from rect 3 (key event)"}, "the right altimeter's knob, the same key"},
    {"altimeter_pair", 5, 5, {}, "no rectangle there: nothing is sent"},
};

TEST(PanelEvents, NameTheRectangleThatCausedThem) {
    for (const EventCase& c : eventCases) {
        SCOPED_TRACE(c.reason);
        Panel p;
        Module* m = openIn(p, c.module);
        ASSERT_NE(m, nullptr);
        p.frame();
        p.events.clear();
        p.click(*m, c.x, c.y);
        std::vector<std::string> events;
        for (const Event& e : p.events) {
            EXPECT_EQ(e.module, c.module);
            events.push_back(std::string(eventKindName(e.kind)) + " " + std::to_string(e.number) + " from " + e.source);
        }
        EXPECT_EQ(events, c.events);
    }
}

}  // namespace
