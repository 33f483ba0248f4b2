// Scenarios: a small line-based script that loads modules into one panel, sets simulator
// variables, runs updates, clicks, calls lifecycle routines, checks what the gauges did and
// renders pictures, printing a transcript that is the same on every run and in both builds.
// Each verb is one row of a table (name, usage, whether the live panel takes it, handler);
// `panelhost run` and the live panel's posted scenarios read steps through the same rows.
// Uses: core/.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/core/panel.h"

namespace host {

class Renderer;
struct ScenarioStep;
struct PanelLayout;

struct ScenarioOptions {
    std::vector<std::string> moduleDirs;  // where module names are looked up
    std::string outputDir = ".";          // where render and compare write pictures
    std::string baseDir = ".";            // where compare finds its reference pictures
    Renderer* renderer = nullptr;         // draws the pictures when given (kept across runs)
    std::function<void(const ScenarioStep&)> stepDone;  // told of each step that ran through
    std::shared_ptr<const PanelLayout> layout;           // a panel open already (the live panel's)
};

struct ScenarioStep {
    int line = 0;
    std::vector<std::string> words;  // a quoted text keeps its quotes
};

// A verb as the usage text and the live panel see it.
struct ScenarioVerb {
    const char* name;
    const char* usage;
    const char* help;
    bool live;  // a user's action the live panel runs (set, update, click, show)
};
const std::vector<ScenarioVerb>& scenarioVerbs();

// Parses a scenario; on a malformed line returns false with `error` naming the line.
bool parseScenario(const std::string& text, std::vector<ScenarioStep>& steps, std::string& error);

// Runs the steps, writing the transcript. Returns 0 when every expectation held, 1 when one
// failed, 2 when a step could not be carried out (missing module, bad argument).
int runScenario(const std::vector<ScenarioStep>& steps, const ScenarioOptions& options, std::ostream& transcript,
                Panel& panel);

// Checks one step against the panel as it is, without running it: the verb, the number and
// form of its words, every number, and the modules and elements it names. False with `error`
// ("usage: ...", "not a number: ...", "module not loaded: ...").
bool checkScenarioStep(const ScenarioStep& step, Panel& panel, std::string& error,
                       std::shared_ptr<const PanelLayout> layout = nullptr);

}  // namespace host
