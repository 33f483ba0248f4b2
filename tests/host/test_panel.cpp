// The panel (host/core/panel.cpp) driving the built native modules: the services a module
// calls reach the panel whose routine runs, even with other panels alive.
// Uses the panel host's core, the simulator's key numbers and the test bench's list of the
// built modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/simulator.h"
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

}  // namespace
