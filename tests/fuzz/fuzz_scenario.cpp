// Fuzz target: the panel host's scenario parser and runner on arbitrary text.
// Uses the panel host's core (panel.h, render.h, scenario.h, numbers.h).
//
// One panel holds the five native modules for the whole run, loaded and installed once, as a
// long session of the live panel would: each input starts from that panel with its variables
// and event log cleared and every gauge loaded and installed again if an earlier input
// unloaded or killed it, and its `load` steps of modules the panel holds are passed over. So
// an input costs what its own steps cost. Only the five modules' names may be loaded (a path
// would let the text load any library of the machine); an input runs at most a few hundred
// updates and draws at most two pictures, which cannot be written (the output directory
// does not exist). The runner must answer every text with 0, 1 or 2 and a transcript ending
// in its summary line.
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host/core/numbers.h"
#include "panel_modules.h"
#include "host/render/render.h"
#include "host/runs/scenario.h"

namespace {

using fuzz::check;

constexpr int maxSteps = 400;
constexpr int64_t maxUpdates = 50;
constexpr int maxPictures = 2;

// The steps worth running: loads of the panel's own modules are passed over; an input that
// loads anything else, saves a panel file, or asks for more updates or pictures than the
// bounds, is left out.
bool runnable(const std::vector<host::ScenarioStep>& steps, std::vector<host::ScenarioStep>& run) {
    int64_t updates = 0;
    int pictures = 0;
    if (steps.size() > maxSteps) return false;
    for (const host::ScenarioStep& s : steps) {
        const std::string& verb = s.words[0];
        if (verb == "load") {
            bool ours = false;
            for (const char* m : host::panelModules) ours = ours || (s.words.size() == 2 && s.words[1] == m);
            if (!ours) return false;
            continue;
        }
        // A save writes over whatever panel file the input opened: never run here.
        if (verb == "panel" && s.words.size() > 1 && s.words[1] == "save") return false;
        if (verb == "update") {
            // A count that is no whole number stops the run there; any other counts in full.
            int64_t n = 1;
            if (s.words.size() > 1 && !host::parseWhole(s.words[1], 0, INT64_MAX, n)) n = 0;
            if (n > maxUpdates) return false;
            updates += n;
        }
        if (verb == "render" || verb == "compare") ++pictures;
        run.push_back(s);
    }
    return updates <= maxUpdates && pictures <= maxPictures;
}

host::Panel& panel() {
    static host::Panel* p = new host::Panel;
    return *p;
}

// Every gauge of the panel loaded and installed, as at the start of a session.
void restorePanel() {
    host::Panel& p = panel();
    p.variables = {};
    p.events.clear();
    for (const char* name : host::panelModules) {
        host::Module* m = p.find(name);
        std::string error;
        if (!m) m = p.open(name, {MODULE_DIR}, error);
        check(m != nullptr, "the panel's modules load");
        if (!m->gauge.root) {
            p.install(*m);
            p.initialize(*m);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::keepModulesMapped(MODULE_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<host::ScenarioStep> steps, run;
    std::string error;
    if (!host::parseScenario(text, steps, error)) {
        check(!error.empty(), "a rejected scenario names its error");
        return 0;
    }
    for (const host::ScenarioStep& s : steps) check(!s.words.empty() && s.line >= 1, "steps have words and a line");
    if (!runnable(steps, run)) return -1;

    restorePanel();
    // One renderer for every input, as one process keeps it: its fonts are read once.
    static host::Renderer renderer;
    host::ScenarioOptions options;
    options.renderer = &renderer;
    options.moduleDirs = {MODULE_DIR};
    options.outputDir = "/nonexistent/p9v-fuzz";
    options.baseDir = "/nonexistent/p9v-fuzz";
    std::ostringstream transcript;
    const int result = host::runScenario(run, options, transcript, panel());
    check(result >= 0 && result <= 2, "the runner answers 0, 1 or 2");
    const std::string out = transcript.str();
    check(out.find(result == 0 ? "all expectations held" : result == 1 ? "some expectations failed" : "stopped") !=
              std::string::npos,
          "the transcript ends in its summary");
    return 0;
}
