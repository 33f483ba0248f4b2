// The scenario runner's inside, shared by the runner (scenario.cpp) and its verbs
// (scenario_verbs.cpp): a step's failure, the Runner with what a run keeps between steps and
// the readers every verb uses, and the verb rows.
// Uses: core/, render/, panels/ and runs/.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/elements.h"
#include "host/core/numbers.h"
#include "host/core/reading.h"
#include "host/panels/windows.h"
#include "host/render/render.h"
#include "host/runs/open_panel.h"
#include "host/runs/scenario.h"

namespace host::scenario {

struct StepError {
    std::string message;
};

[[noreturn]] inline void fail(const std::string& message) { throw StepError{message}; }

inline bool isText(const std::string& w) { return w.size() >= 2 && w.front() == '"' && w.back() == '"'; }

// Most updates one step may ask for.
constexpr int64_t maxUpdatesPerStep = 10000000;

struct Runner {
    const ScenarioOptions& options;
    std::ostream& out;
    Panel& panel;
    bool acting = true;    // false: check the step only
    size_t keyCursor = 0;  // events before this index have been checked by an expectation
    int failures = 0;
    bool live = false;                  // the live panel's rules apply (see VerbRow)
    StepOutcome* outcome = nullptr;     // where a step says what it did, when asked
    std::unique_ptr<Renderer> renderer{};  // made for the first picture
    // The panel the last `panel` step opened, with its edits; never null.
    std::shared_ptr<OpenPanel> open = std::make_shared<OpenPanel>();

    Renderer& pictures() {
        if (options.renderer) return *options.renderer;
        if (!renderer) renderer = std::make_unique<Renderer>();
        return *renderer;
    }

    Module& module(const std::string& name) {
        Module* m = panel.find(name);
        if (!m) fail(live ? "no module named '" + name + "' in this panel" : "module not loaded: " + name);
        return *m;
    }

    // The window a step names by its number in the panel opened last.
    const PanelWindow& window(const std::string& w) {
        const std::shared_ptr<const PanelLayout>& layout = open->layout;
        if (!layout) fail("no panel is open (a 'panel PANEL.CFG' step opens one)");
        const PanelWindow* found = layout->window(int(whole(w, 0, panelLimits::maxWindowId, "a window number")));
        if (!found) fail(layout->name + " has no window " + w);
        return *found;
    }

    std::vector<PlacedGauge> placed(const PanelWindow& window) { return placeGauges(pictures(), panel, *open->layout, window); }

    InstalledElement& element(Module& m, const std::string& w) {
        int64_t n = 0;
        if (!parseWhole(w, 1, int64_t(m.gauge.elements.size()), n))
            fail(m.name + " has no element #" + w + " (is it installed?)");
        return m.gauge.elements[size_t(n - 1)];
    }

    static int32_t coordinate(const std::string& w) {
        int32_t v = 0;
        if (!parseInt32(w, v)) fail("not a whole 32-bit coordinate: " + w);
        return v;
    }

    static double real(const std::string& w) {
        double v = 0;
        if (!parseReal(w, v)) fail("not a finite number: " + w);
        return v;
    }

    static int64_t whole(const std::string& w, int64_t low, int64_t high, const char* what) {
        int64_t v = 0;
        if (!parseWhole(w, low, high, v))
            fail(std::string(what) + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                 ", got " + w);
        return v;
    }

    // A picture file named by a step: a relative path that stays inside its folder.
    static void insideFolder(const std::string& path) {
        bool escapes = path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
        size_t start = 0;
        while (!escapes && start <= path.size()) {
            size_t end = path.find_first_of("/\\", start);
            if (end == std::string::npos) end = path.size();
            if (path.compare(start, end - start, "..") == 0) escapes = true;
            start = end + 1;
        }
        if (escapes) fail("a picture is named by a path inside the output folder, got " + path);
    }

    void expectation(bool ok, const std::string& what) {
        if (ok) {
            out << "  ok\n";
        } else {
            ++failures;
            out << "  FAIL: " << what << "\n";
        }
    }

    std::string describe(const InstalledElement& item) {
        std::ostringstream d;
        const ElementHeader* e = item.header;
        d << "#" << item.number << " ";
        const Reading r = readingOf(item);
        switch (r.kind) {
            case Reading::needle:
                d << "Needle " << e->imageId << " value " << formatDouble(r.value->value) << " angle "
                  << formatDouble(std::round(r.angle() * 1e6) / 1e6);
                break;
            case Reading::icon: d << "Icon " << e->imageId << " state " << formatDouble(r.value->value); break;
            case Reading::movingImage:
                d << "MovingImage " << e->imageId << " x " << formatDouble(r.value->value) << " y "
                  << formatDouble(r.y->value);
                break;
            case Reading::string: d << "String text \"" << r.text << "\""; break;
            case Reading::none:
                if (e->kind == StaticImage) d << "StaticImage " << e->imageId;
                else d << "kind " << e->kind;
                break;
        }
        return d.str();
    }

    std::vector<uint32_t> eventsSinceCursor(Event::Kind kind) {
        std::vector<uint32_t> numbers;
        for (size_t i = keyCursor; i < panel.events.size(); ++i)
            if (panel.events[i].kind == kind) numbers.push_back(panel.events[i].number);
        return numbers;
    }

    static std::string list(const std::vector<uint32_t>& numbers) {
        std::string s;
        for (uint32_t k : numbers) s += (s.empty() ? "" : " ") + std::to_string(k);
        return s.empty() ? "none" : s;
    }

    struct PictureOptions {
        RenderOptions render;
        int tolerance = 0;
        long budget = 0;
        double scale = 1;  // a window's
    };

    // The words after a picture's file: hidden and mouse; with `comparing`, also
    // "tolerance T" and "budget PIXELS"; for a window "scale S" instead of hidden.
    static PictureOptions pictureOptions(const std::vector<std::string>& w, size_t from, bool comparing,
                                         bool window = false) {
        PictureOptions o;
        for (size_t i = from; i < w.size(); ++i) {
            if (window) {
                if (w[i] == "scale" && i + 1 < w.size()) {
                    const double scale = real(w[++i]);
                    if (!(scale > 0 && scale <= 8)) fail("a window's scale is above 0 and at most 8, got " + w[i]);
                    o.scale = scale;
                    continue;
                }
                if (w[i] == "hidden" || (!comparing && w[i] != "mouse"))
                    fail("unexpected word '" + w[i] + "'" +
                         (comparing ? " (after the reference: scale S, tolerance T, budget PIXELS, mouse)"
                                    : " (after the file: scale S, mouse)"));
            }
            if (w[i] == "hidden") {
                o.render.showHidden = true;
            } else if (w[i] == "mouse") {
                o.render.outlineMouse = true;
            } else if (comparing && w[i] == "tolerance" && i + 1 < w.size()) {
                o.tolerance = int(whole(w[++i], 0, 255, "a tolerance"));
            } else if (comparing && w[i] == "budget" && i + 1 < w.size()) {
                o.budget = long(whole(w[++i], 0, 1000000000, "a budget"));
            } else {
                fail("unexpected word '" + w[i] + "'" +
                     (comparing ? " (after the reference: tolerance T, budget PIXELS, hidden, mouse)"
                                : " (after the file: hidden, mouse)"));
            }
        }
        return o;
    }

    Image picture(Module& m, const RenderOptions& options) {
        Image image = pictures().render(m, options);
        if (image.width <= 0 || image.height <= 0) fail("nothing to draw: " + m.name + " is not installed");
        return image;
    }

    Image picture(const PanelWindow& window, const PictureOptions& o) {
        Image image;
        std::string error;
        if (!renderWindow(pictures(), panel, *open->layout, window, o.scale, o.render, image, error)) fail(error);
        return image;
    }

    // Compares a picture with the reference `name` beside the scenario and reports it.
    void compare(const Image& actual, const std::string& name, const PictureOptions& o) {
        const std::string refPath = options.baseDir + "/" + name;
        // P9V_UPDATE_REFERENCES=1 accepts the pictures as they are now.
        if (const char* update = std::getenv("P9V_UPDATE_REFERENCES"); update && std::string(update) == "1") {
            Image kept;
            if (readPng(refPath, kept) && kept.width == actual.width && kept.height == actual.height &&
                kept.rgba == actual.rgba) {
                out << "  reference unchanged\n";
                return;
            }
            if (!writePng(actual, refPath)) fail("cannot write reference " + refPath);
            out << "  reference written: " << name << " changed\n";
            return;
        }
        Image reference;
        if (!readPng(refPath, reference)) fail("cannot read reference " + refPath);
        std::string stem = name.substr(name.find_last_of("/\\") + 1);
        stem = stem.substr(0, stem.rfind('.'));
        const std::string outStem = options.outputDir + "/" + stem;
        if (actual.width != reference.width || actual.height != reference.height) {
            writePng(actual, outStem + ".actual.png");
            expectation(false, "picture is " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                                   ", reference " + std::to_string(reference.width) + "x" +
                                   std::to_string(reference.height));
            return;
        }
        if (actual.rgba == reference.rgba) {
            out << "  identical\n";
            return;
        }
        Image difference;
        const ImageDifference d = compareImages(actual, reference, o.tolerance, &difference);
        const bool ok = d.differing <= o.budget;
        if (!ok) {
            writePng(actual, outStem + ".actual.png");
            writePng(difference, outStem + ".diff.png");
        }
        out << "  within tolerance " << o.tolerance << ": " << (ok ? "yes" : "no") << "\n";
        expectation(ok, std::to_string(d.differing) + " pixels differ beyond tolerance, budget " +
                            std::to_string(o.budget) + "; wrote " + stem + ".actual.png and " + stem + ".diff.png");
    }
};

using Words = std::vector<std::string>;
using Handler = void (*)(Runner&, const Words&);

// How the live panel takes a verb: not at all, as a user's action it runs, or passed over (a
// posted scenario's load of a module the panel has).
enum class LiveUse { no, acts, passedOver };

struct VerbRow {
    ScenarioVerb verb;
    size_t minWords, maxWords;  // counting the verb
    Handler handler;
    const char* form = nullptr;  // the second word that picks this row among rows of one verb
    LiveUse live = LiveUse::no;
    // What the live panel checks before the step runs, beyond the step's own checks (a click
    // inside its gauge); fails with the reason.
    Handler liveCheck = nullptr;
};

// The rows, a verb's rows with a form before its row without one (scenario_verbs.cpp).
extern const VerbRow verbRows[];
extern const size_t verbRowCount;

// The row a step takes; fails for an unknown verb or a wrong number of words.
const VerbRow& rowOf(const ScenarioStep& s);

// Checks (r.acting false) or runs the step through its row, with the live rules when r.live.
void runStep(Runner& r, const ScenarioStep& s);

}  // namespace host::scenario
