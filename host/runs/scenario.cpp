// Scenarios read and run: the parser, the runner with its transcript, and the step runner a
// front end acting for a user drives one step at a time.
// Uses: runs/ (its header and the runner inside).
#include "host/runs/scenario.h"

#include <iterator>
#include <sstream>

#include "host/runs/scenario_runner.h"

namespace host {

using namespace scenario;

const std::vector<ScenarioVerb>& scenarioVerbs() {
    // Built once, on the first call, from the verb rows in row order, so a verb with several rows
    // (one per form) is listed once per row.
    static const std::vector<ScenarioVerb> verbs = [] {
        std::vector<ScenarioVerb> v;
        for (size_t i = 0; i < verbRowCount; ++i) v.push_back(verbRows[i].verb);
        return v;
    }();
    return verbs;
}

// Steps are appended to `steps`, which is not cleared first; on an error, the steps from earlier
// lines stay in it. Lines with no words are dropped, but every line still counts toward `number`,
// so errors and step.line give the line's place in the text.
bool parseScenario(const std::string& text, std::vector<ScenarioStep>& steps, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Dropping a trailing carriage return keeps CRLF line endings from sticking to the last
        // word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScenarioStep step;
        step.line = number;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            // A '#' ends the line only where a word would begin; inside a word or a quoted text it
            // is kept.
            if (i >= line.size() || line[i] == '#') break;
            std::string word;
            if (line[i] == '"') {
                // A quoted text runs to the next quote, spaces included, and the next word starts
                // right after it: `"a b"c` gives the two words `"a b"` and `c`.
                size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    error = "line " + std::to_string(number) + ": unterminated quoted text";
                    return false;
                }
                word = line.substr(i, close - i + 1);  // keeps its quotes to mark it as text
                i = close + 1;
            } else {
                size_t start = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
                word = line.substr(start, i - start);
            }
            step.words.push_back(word);
        }
        if (!step.words.empty()) steps.push_back(std::move(step));
    }
    return true;
}

namespace {

// One step through its row, acting or only checking; false with `error` when it stops.
bool attempt(Runner& r, const ScenarioStep& step, bool acting, StepOutcome* outcome, std::string& error) {
    // The runner's acting flag and outcome are set per attempt, and the outcome is cleared
    // afterwards so a later step does not write into it. Only a StepError counts as the step
    // stopping.
    r.acting = acting;
    r.outcome = outcome;
    bool ran = true;
    try {
        runStep(r, step);
    } catch (const StepError& e) {
        error = e.message;
        ran = false;
    }
    r.outcome = nullptr;
    return ran;
}

}  // namespace

bool checkScenarioStep(const ScenarioStep& step, Panel& panel, std::string& error,
                       std::shared_ptr<const PanelLayout> layout) {
    // A fresh runner with default options and a discarded transcript, so checking prints nothing;
    // the given layout lets steps that name a window be checked.
    static const ScenarioOptions none;
    std::ostringstream nowhere;
    Runner r{none, nowhere, panel};
    r.open->layout = std::move(layout);
    return attempt(r, step, false, nullptr, error);
}

int runScenario(const std::vector<ScenarioStep>& steps, const ScenarioOptions& options, std::ostream& out,
                Panel& panel) {
    Runner r{options, out, panel};
    if (options.panel) r.open = options.panel;
    r.live = options.live;
    // The panel's event handler is swapped for the run, so each event is echoed into the
    // transcript, and the previous one is put back at the end. Sound events print no hex form.
    auto previous = panel.onEvent;
    panel.onEvent = [&out](const Event& e) {
        out << "  " << eventKindName(e.kind) << " " << e.number;
        if (e.kind != Event::Sound) out << " (" << hexText(e.number) << ")";
        out << " from " << e.module << " " << e.source << "\n";
    };
    int result = 0;
    // The first StepError stops the run with 2. A failed expectation is only counted, and turns
    // the result into 1 once every step has run.
    for (const ScenarioStep& s : steps) {
        out << "> " << stepText(s) << "\n";
        try {
            StepOutcome outcome;
            r.outcome = &outcome;
            runStep(r, s);
            r.outcome = nullptr;
            if (options.stepDone && outcome.ran) options.stepDone(s, outcome);
        } catch (const StepError& e) {
            r.outcome = nullptr;
            out << "  ERROR at line " << s.line << ": " << e.message << "\n";
            result = 2;
            break;
        }
    }
    panel.onEvent = previous;
    if (result == 0 && r.failures) result = 1;
    out << (result == 0 ? "all expectations held" : result == 1 ? "some expectations failed" : "stopped") << " ("
        << r.failures << " failed)\n";
    return result;
}

std::string stepText(const ScenarioStep& step) {
    std::string line;
    for (const std::string& w : step.words) line += (line.empty() ? "" : " ") + w;
    return line;
}

struct StepRunner::State {
    std::ostringstream nowhere;
    Runner runner;
    // `nowhere` is declared before `runner`, so it exists when the runner takes a reference to it
    // as the transcript.
    State(Panel& panel, const ScenarioOptions& options, std::ostream* transcript)
        : runner{options, transcript ? *transcript : nowhere, panel} {}
};

StepRunner::StepRunner(Panel& panel, const ScenarioOptions& options, std::ostream* transcript, bool live)
    : state_(std::make_unique<State>(panel, options, transcript)) {
    state_->runner.live = live;
    if (options.panel) state_->runner.open = options.panel;
}

StepRunner::~StepRunner() = default;

bool StepRunner::check(const ScenarioStep& step, std::string& error, StepOutcome* outcome) {
    return attempt(state_->runner, step, false, outcome, error);
}

bool StepRunner::run(const ScenarioStep& step, StepOutcome& outcome, std::string& error) {
    outcome = {};
    // The checking pass goes first and is given no outcome. The acting pass runs only if the check
    // succeeds, so a step that fails its check changes nothing.
    return check(step, error) && attempt(state_->runner, step, true, &outcome, error);
}

}  // namespace host
