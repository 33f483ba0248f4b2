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
struct StepOutcome;
struct PanelLayout;
struct OpenPanel;

struct ScenarioOptions {
    std::vector<std::string> moduleDirs;  // where module names are looked up
    std::string outputDir = ".";          // where render and compare write pictures
    std::string baseDir = ".";            // where compare finds its reference pictures
    Renderer* renderer = nullptr;         // draws the pictures when given (kept across runs)
    // Told of each step that ran through, with what it did.
    std::function<void(const ScenarioStep&, const StepOutcome&)> stepDone;
    bool live = false;  // the live panel's rules: see StepRunner
    // A panel open already, the edits the steps make kept in it (the live panel's).
    std::shared_ptr<OpenPanel> panel;
    // Opens the modules a panel's gauge lines name, when the front end opens them its own way
    // (the live panel: each from a private copy); plainly when empty.
    std::function<Module*(const std::string& file, std::string& why)> openModule;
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
    bool live;              // a user's action the live panel runs (set, sweep, update, click, show, panel edits)
    bool recorded = false;  // the live panel writes it into its session as it ran
    bool movesClock = false;  // its updates count as the live panel's own
};

// What one step did, for a front end that acts on a user's behalf.
struct StepOutcome {
    const ScenarioVerb* verb = nullptr;  // the verb's row
    bool ran = false;         // it acted
    bool passedOver = false;  // the live panel passes it over (a load of a module it serves)
    int rect = 0;           // the mouse rectangle a click ran, 0 for none
    std::string module;     // a window click: the gauge it reached ("" for none)...
    int32_t x = 0, y = 0;   // ...at these gauge coordinates
    int64_t updates = 0;    // the updates an update step runs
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

// The step's words as one line, as a scenario file writes it.
std::string stepText(const ScenarioStep& step);

// Runs steps one at a time, for a front end that turns each action of a user into the step a
// scenario line would be (the live panel: a click from the page becomes "click MODULE X Y").
// Every step is checked whole against the panel before it acts, by the verb's row. With
// `live`, the live panel's rules apply too: only the verbs it takes, a click only inside its
// gauge or window, a load of a module it serves passed over. The transcript may be null.
class StepRunner {
public:
    StepRunner(Panel& panel, const ScenarioOptions& options, std::ostream* transcript, bool live);
    ~StepRunner();
    StepRunner(const StepRunner&) = delete;
    StepRunner& operator=(const StepRunner&) = delete;
    // False with `error` when the step cannot run as things are; changes nothing. The outcome,
    // when given, gets the verb and the updates the step would run.
    bool check(const ScenarioStep& step, std::string& error, StepOutcome* outcome = nullptr);
    // Checks, then runs; false with `error` and nothing done when the check fails.
    bool run(const ScenarioStep& step, StepOutcome& outcome, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace host
