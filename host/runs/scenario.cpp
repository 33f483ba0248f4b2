// The scenario verbs, their runner and the transcript.
// Uses: core/, render/ and panels/.
#include "host/runs/scenario.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "host/core/elements.h"
#include "host/core/module_file.h"
#include "host/core/numbers.h"
#include "host/panels/windows.h"
#include "host/render/render.h"

namespace host {

namespace {

struct StepError {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw StepError{message}; }

bool isText(const std::string& w) { return w.size() >= 2 && w.front() == '"' && w.back() == '"'; }

// Most updates one step may ask for.
constexpr int64_t maxUpdatesPerStep = 10000000;

struct Runner {
    const ScenarioOptions& options;
    std::ostream& out;
    Panel& panel;
    bool acting = true;    // false: check the step only
    size_t keyCursor = 0;  // events before this index have been checked by an expectation
    int failures = 0;
    std::unique_ptr<Renderer> renderer{};  // made for the first picture
    std::shared_ptr<const PanelLayout> layout{};  // the panel the last `panel` step opened

    Renderer& pictures() {
        if (options.renderer) return *options.renderer;
        if (!renderer) renderer = std::make_unique<Renderer>();
        return *renderer;
    }

    Module& module(const std::string& name) {
        Module* m = panel.find(name);
        if (!m) fail("module not loaded: " + name);
        return *m;
    }

    // The window a step names by its number in the panel opened last.
    const PanelWindow& window(const std::string& w) {
        if (!layout) fail("no panel is open (a 'panel PANEL.CFG' step opens one)");
        const PanelWindow* found = layout->window(int(whole(w, 0, panelLimits::maxWindowNumber, "a window number")));
        if (!found) fail(layout->name + " has no window " + w);
        return *found;
    }

    std::vector<PlacedGauge> placed(const PanelWindow& window) {
        std::vector<PlacedGauge> gauges;
        std::string error;
        if (!placeGauges(pictures(), panel, *layout, window, gauges, error)) fail(error);
        return gauges;
    }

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
        ElementHeader* e = item.header;
        d << "#" << item.number << " ";
        visitElement(e, Overloaded{
                            [&](StaticImageElement*) { d << "StaticImage " << e->imageId; },
                            [&](NeedleElement* n) {
                                d << "Needle " << e->imageId << " value " << formatDouble(n->variable.value)
                                  << " angle "
                                  << formatDouble(std::round(needles::screenAngle(*n, item.needle.shown) * 1e6) / 1e6);
                            },
                            [&](IconElement* i) { d << "Icon " << e->imageId << " state " << formatDouble(i->variable.value); },
                            [&](MovingImageElement* m) {
                                d << "MovingImage " << e->imageId << " x " << formatDouble(m->xVariable.value) << " y "
                                  << formatDouble(m->yVariable.value);
                            },
                            [&](StringElement* s) { d << "String text \"" << stringText(*s) << "\""; },
                            [&](UnknownElement) { d << "kind " << e->kind; },
                        });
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
        if (!renderWindow(pictures(), panel, *layout, window, o.scale, o.render, image, error)) fail(error);
        return image;
    }

    // Compares a picture with the reference `name` beside the scenario and reports it.
    void compare(const Image& actual, const std::string& name, const PictureOptions& o) {
        const std::string refPath = options.baseDir + "/" + name;
        // P9V_UPDATE_REFERENCES=1 accepts the pictures as they are now.
        if (const char* update = std::getenv("P9V_UPDATE_REFERENCES"); update && std::string(update) == "1") {
            if (!writePng(actual, refPath)) fail("cannot write reference " + refPath);
            out << "  reference written\n";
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

// ---- the verbs ----

void loadStep(Runner& r, const Words& w) {
    if (r.panel.find(w[1]) || r.panel.find(moduleName(w[1])))
        fail(moduleName(w[1]) + " is loaded already; unload it first");
    if (!r.acting) return;
    std::string error;
    Module* m = r.panel.open(w[1], r.options.moduleDirs, error);
    if (!m) fail(error);
    r.out << "  gauge \"" << m->gauge.header->name << "\", default size " << m->gauge.header->defaultSize << " mm, "
          << m->gauge.elements.size() << " elements, " << childRectCount(m->gauge) << " mouse rectangles\n";
}

void unloadStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    if (r.acting) r.panel.unload(&m);
}

template <int32_t (Panel::*routine)(Module&)>
void routineStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    if (r.acting) r.out << "  returned " << (r.panel.*routine)(m) << "\n";
}

void generateStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    const auto phase = uint32_t(Runner::whole(w[2], 0, UINT32_MAX, "a generate phase"));
    if (r.acting) r.out << "  returned " << r.panel.generate(m, phase) << "\n";
}

void setStep(Runner& r, const Words& w) {
    uint32_t token = 0;
    const sim::Variable* variable = parseToken(w[1], token) ? sim::findVariable(token) : nullptr;
    if (!variable) fail("unknown variable token " + w[1] + " (see 'panelhost variables')");
    double value = 0;
    std::string why;
    if (!parseVariableValue(*variable, w[2], value, why)) fail(why);
    if (r.acting) r.panel.set(token, value);
}

// sweep TOKEN FROM TO PERIOD | sweep TOKEN stop
void sweepStep(Runner& r, const Words& w) {
    uint32_t token = 0;
    const sim::Variable* variable = parseToken(w[1], token) ? sim::findVariable(token) : nullptr;
    if (!variable) fail("unknown variable token " + w[1] + " (see 'panelhost variables')");
    if (w.size() == 3) {
        if (w[2] != "stop") fail("usage: sweep TOKEN FROM TO PERIOD | sweep TOKEN stop");
        if (r.acting) r.panel.stopSweep(token);
        return;
    }
    if (w.size() != 5) fail("usage: sweep TOKEN FROM TO PERIOD | sweep TOKEN stop");
    if (variable->form != sim::Form::number) fail("variable " + w[1] + " is an integer; only doubles sweep");
    const double from = Runner::real(w[2]), to = Runner::real(w[3]), period = Runner::real(w[4]);
    if (!(period > 0 && period <= double(maxUpdatesPerStep)))
        fail("a sweep's period is the updates of one round trip, above 0 and at most " +
             std::to_string(maxUpdatesPerStep) + ", got " + w[4]);
    if (r.acting) r.panel.sweep(token, from, to, period);
}

void updateStep(Runner& r, const Words& w) {
    const int64_t count = w.size() > 1 ? Runner::whole(w[1], 0, maxUpdatesPerStep, "an update count") : 1;
    if (!r.acting) return;
    for (int64_t i = 0; i < count; ++i) r.panel.frame();
}

void clickStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    const int32_t x = Runner::coordinate(w[2]), y = Runner::coordinate(w[3]);
    if (r.acting && !r.panel.click(m, x, y)) r.out << "  no rectangle\n";
}

void showStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    std::vector<InstalledElement*> shown;
    for (size_t i = 2; i < w.size(); ++i) shown.push_back(&r.element(m, w[i]));
    if (!r.acting) return;
    if (w.size() == 2)
        for (InstalledElement& item : m.gauge.elements) r.out << "  " << r.describe(item) << "\n";
    for (InstalledElement* item : shown) r.out << "  " << r.describe(*item) << "\n";
}

void expectEvents(Runner& r, const Words& w) {
    std::vector<uint32_t> wanted;
    for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "none" && w.size() == 3) break;
        uint32_t number = 0;
        if (!parseToken(w[i], number)) fail("an event number is a whole number from 0 to 4294967295, got " + w[i]);
        wanted.push_back(number);
    }
    if (!r.acting) return;
    const Event::Kind kind = w[1] == "keys" ? Event::KeyEvent : Event::PanelCommand;
    std::vector<uint32_t> got = r.eventsSinceCursor(kind);
    r.keyCursor = r.panel.events.size();
    r.expectation(got == wanted, w[1] + " " + Runner::list(wanted) + " expected, got " + Runner::list(got));
}

void expectText(Runner& r, const Words& w) {
    InstalledElement& item = r.element(r.module(w[2]), w[3]);
    const StringElement* s = elementAs<StringElement>(item.header);
    if (!s) fail("element #" + w[3] + " is not a String");
    if (!isText(w[4])) fail("expected a quoted text");
    if (!r.acting) return;
    const std::string wanted = w[4].substr(1, w[4].size() - 2);
    const std::string got(stringText(*s));
    r.expectation(got == wanted, "text \"" + wanted + "\" expected, got \"" + got + "\"");
}

void expectValue(Runner& r, const Words& w) {
    InstalledElement& item = r.element(r.module(w[2]), w[3]);
    const double wanted = Runner::real(w[4]);
    const double tolerance = w.size() > 5 ? Runner::real(w[5]) : 0.0;
    if (tolerance < 0) fail("a tolerance is not negative, got " + w[5]);
    const NeedleElement* needle = elementAs<NeedleElement>(item.header);
    std::optional<double> value;
    if (w[1] == "needle") {
        if (!needle) fail("element #" + w[3] + " is not a Needle");
        value = needles::screenAngle(*needle, item.needle.shown);
    } else {
        value = elementValue(item.header);
        if (!value) fail("element #" + w[3] + " has no value");
    }
    if (!r.acting) return;
    const double got = *value;
    const bool ok = tolerance > 0 ? std::fabs(got - wanted) <= tolerance : got == wanted;
    r.expectation(ok, w[1] + " " + formatDouble(wanted) + " expected, got " + formatDouble(got));
}

struct Expectation {
    const char* what;
    size_t minWords, maxWords;  // counting "expect" and the kind
    const char* usage;
    Handler handler;
};

constexpr Expectation expectations[] = {
    {"keys", 3, SIZE_MAX, "expect keys N... | expect keys none", expectEvents},
    {"commands", 3, SIZE_MAX, "expect commands N... | expect commands none", expectEvents},
    {"text", 5, 5, "expect text MODULE ELEMENT \"TEXT\"", expectText},
    {"value", 5, 6, "expect value MODULE ELEMENT NUMBER [TOLERANCE]", expectValue},
    {"icon", 5, 6, "expect icon MODULE ELEMENT STATE [TOLERANCE]", expectValue},
    {"needle", 5, 6, "expect needle MODULE ELEMENT ANGLE [TOLERANCE]", expectValue},
};

void expectStep(Runner& r, const Words& w) {
    for (const Expectation& e : expectations)
        if (w[1] == e.what) {
            if (w.size() < e.minWords || w.size() > e.maxWords) fail(std::string("usage: ") + e.usage);
            e.handler(r, w);
            return;
        }
    fail("unknown expectation: " + w[1] + " (keys, commands, text, value, icon, needle)");
}

void renderStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    Runner::insideFolder(w[2]);
    const Runner::PictureOptions o = Runner::pictureOptions(w, 3, false);
    if (!r.acting) return;
    const Image image = r.picture(m, o.render);
    const std::string path = r.options.outputDir + "/" + w[2];
    if (!writePng(image, path)) fail("cannot write " + path);
    r.out << "  rendered " << w[2] << " " << image.width << "x" << image.height << "\n";
}

void compareStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    Runner::insideFolder(w[2]);
    const Runner::PictureOptions o = Runner::pictureOptions(w, 3, true);
    if (!r.acting) return;
    r.compare(r.picture(m, o.render), w[2], o);
}

// ---- panel windows ----

void panelStep(Runner& r, const Words& w) {
    // Named from the scenario's folder, as compare's references are.
    const bool absolute = !w[1].empty() && (w[1][0] == '/' || w[1][0] == '\\' || (w[1].size() > 1 && w[1][1] == ':'));
    const std::string path = absolute ? w[1] : r.options.baseDir + "/" + w[1];
    auto layout = std::make_shared<PanelLayout>();
    std::string error;
    if (!readPanelFile(path, *layout, error, w[1])) fail(error);
    if (!r.acting) return;
    std::set<std::string> before;
    for (const auto& m : r.panel.modules()) before.insert(m->name);
    if (!openPanelModules(r.panel, *layout, r.options.moduleDirs, error)) fail(error);
    std::vector<std::vector<PlacedGauge>> windows;
    for (const PanelWindow& window : layout->windows) {
        windows.emplace_back();
        if (!placeGauges(r.pictures(), r.panel, *layout, window, windows.back(), error)) {
            // Leaves the panel as it was: the modules this step opened go again.
            std::vector<Module*> opened;
            for (const auto& m : r.panel.modules())
                if (!before.count(m->name)) opened.push_back(m.get());
            for (Module* m : opened) r.panel.unload(m);
            fail(error);
        }
    }
    r.layout = layout;
    for (size_t i = 0; i < layout->windows.size(); ++i) {
        const PanelWindow& window = layout->windows[i];
        r.out << "  window " << window.number << " \"" << window.title << "\": " << window.width << "x" << window.height
              << (window.file.empty() ? ", no background" : ", background " + window.file) << ", "
              << window.gauges.size() << (window.gauges.size() == 1 ? " gauge" : " gauges") << "\n";
        for (const PlacedGauge& g : windows[i])
            r.out << "    gauge" << (g.line->number < 10 ? "0" : "") << g.line->number << " " << g.module->name << " at " << g.line->x << "," << g.line->y
                  << " size " << formatDouble(g.width) << "x" << formatDouble(g.height) << "\n";
    }
}

void clickWindowStep(Runner& r, const Words& w) {
    const PanelWindow& window = r.window(w[2]);
    const double x = Runner::real(w[3]), y = Runner::real(w[4]);
    const std::vector<PlacedGauge> gauges = r.placed(window);
    if (!r.acting) return;
    const std::optional<WindowHit> hit = gaugeAt(gauges, window, x, y);
    if (!hit) {
        r.out << "  no gauge there\n";
        return;
    }
    r.out << "  reaches " << hit->module->name << " at " << hit->x << "," << hit->y << "\n";
    if (!r.panel.click(*hit->module, hit->x, hit->y)) r.out << "  no rectangle\n";
}

void renderWindowStep(Runner& r, const Words& w) {
    const PanelWindow& window = r.window(w[2]);
    Runner::insideFolder(w[3]);
    const Runner::PictureOptions o = Runner::pictureOptions(w, 4, false, true);
    int width = 0, height = 0;
    std::string error;
    if (!windowPictureSize(window, o.scale, width, height, error)) fail(error);
    r.placed(window);
    if (!r.acting) return;
    const Image image = r.picture(window, o);
    const std::string path = r.options.outputDir + "/" + w[3];
    if (!writePng(image, path)) fail("cannot write " + path);
    r.out << "  rendered " << w[3] << " " << image.width << "x" << image.height << "\n";
}

void compareWindowStep(Runner& r, const Words& w) {
    const PanelWindow& window = r.window(w[2]);
    Runner::insideFolder(w[3]);
    const Runner::PictureOptions o = Runner::pictureOptions(w, 4, true, true);
    int width = 0, height = 0;
    std::string error;
    if (!windowPictureSize(window, o.scale, width, height, error)) fail(error);
    r.placed(window);
    if (!r.acting) return;
    r.compare(r.picture(window, o), w[3], o);
}

struct VerbRow {
    ScenarioVerb verb;
    size_t minWords, maxWords;  // counting the verb
    Handler handler;
    const char* form = nullptr;  // the second word that picks this row among rows of one verb
};

// A verb's rows with a form come before its row without one.
const VerbRow verbRows[] = {
    {{"load", "load MODULE", "load, query, install and initialize a module", false}, 2, 2, loadStep},
    {{"unload", "unload MODULE", "kill (if installed) and unload", false}, 2, 2, unloadStep},
    {{"query", "query MODULE", "call the query routine", false}, 2, 2, routineStep<&Panel::query>},
    {{"install", "install MODULE", "call the install routine", false}, 2, 2, routineStep<&Panel::install>},
    {{"initialize", "initialize MODULE", "call the initialize routine", false}, 2, 2, routineStep<&Panel::initialize>},
    {{"kill", "kill MODULE", "call the kill routine", false}, 2, 2, routineStep<&Panel::kill>},
    {{"draw", "draw MODULE", "call the draw routine", false}, 2, 2, routineStep<&Panel::draw>},
    {{"generate", "generate MODULE PHASE", "call the generate routine", false}, 3, 3, generateStep},
    {{"set", "set TOKEN VALUE", "set a simulator variable (and end its sweep)", true}, 3, 3, setStep},
    {{"sweep", "sweep TOKEN FROM TO PERIOD | sweep TOKEN stop",
      "sweep a variable up and back once every PERIOD updates, starting at FROM with the next update; set ends it",
      true},
     3, 5, sweepStep},
    {{"update", "update [N]", "N frames of every installed gauge: swept variables move, then update, generate 0, "
      "draw", true}, 1, 2, updateStep},
    {{"panel", "panel PANEL.CFG", "open every gauge of an aircraft's panel file (named from the scenario's folder)",
      false},
     2, 2, panelStep},
    {{"click", "click window N X Y", "click at a point of the panel's window N, in its design units", true}, 5, 5,
     clickWindowStep, "window"},
    {{"click", "click MODULE X Y", "click at gauge coordinates", true}, 4, 4, clickStep},
    {{"show", "show MODULE [ELEMENT...]", "print element states", true}, 2, SIZE_MAX, showStep},
    {{"expect", "expect keys|commands|text|value|icon|needle ...", "check what the gauges did", false}, 2, SIZE_MAX,
     expectStep},
    {{"render", "render window N FILE.png [scale S] [mouse]", "write a picture of the panel's window N", false}, 4, 7,
     renderWindowStep, "window"},
    {{"render", "render MODULE FILE.png [hidden] [mouse]", "write a picture into the output folder", false}, 3, 5,
     renderStep},
    {{"compare", "compare window N REF.png [scale S] [tolerance T] [budget PIXELS] [mouse]",
      "draw the panel's window N and compare it with a reference picture", false},
     4, 11, compareWindowStep, "window"},
    {{"compare", "compare MODULE REFERENCE.png [tolerance T] [budget PIXELS] [hidden] [mouse]",
      "render and compare with a reference picture", false},
     3, 9, compareStep},
};

void runStep(Runner& r, const ScenarioStep& s) {
    const Words& w = s.words;
    for (const VerbRow& row : verbRows)
        if (w[0] == row.verb.name && (!row.form || (w.size() > 1 && w[1] == row.form))) {
            if (w.size() < row.minWords || w.size() > row.maxWords) fail(std::string("usage: ") + row.verb.usage);
            row.handler(r, w);
            return;
        }
    fail("unknown step: " + w[0]);
}

}  // namespace

const std::vector<ScenarioVerb>& scenarioVerbs() {
    static const std::vector<ScenarioVerb> verbs = [] {
        std::vector<ScenarioVerb> v;
        for (const VerbRow& row : verbRows) v.push_back(row.verb);
        return v;
    }();
    return verbs;
}

bool parseScenario(const std::string& text, std::vector<ScenarioStep>& steps, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScenarioStep step;
        step.line = number;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i >= line.size() || line[i] == '#') break;
            std::string word;
            if (line[i] == '"') {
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

bool checkScenarioStep(const ScenarioStep& step, Panel& panel, std::string& error,
                       std::shared_ptr<const PanelLayout> layout) {
    static const ScenarioOptions none;
    std::ostringstream nowhere;
    Runner r{none, nowhere, panel};
    r.acting = false;
    r.layout = std::move(layout);
    try {
        runStep(r, step);
    } catch (const StepError& e) {
        error = e.message;
        return false;
    }
    return true;
}

int runScenario(const std::vector<ScenarioStep>& steps, const ScenarioOptions& options, std::ostream& out,
                Panel& panel) {
    Runner r{options, out, panel};
    r.layout = options.layout;
    auto previous = panel.onEvent;
    panel.onEvent = [&out](const Event& e) {
        out << "  " << eventKindName(e.kind) << " " << e.number;
        if (e.kind != Event::Sound) out << " (" << hexText(e.number) << ")";
        out << " from " << e.module << " " << e.source << "\n";
    };
    int result = 0;
    for (const ScenarioStep& s : steps) {
        out << "> ";
        for (size_t i = 0; i < s.words.size(); ++i) out << (i ? " " : "") << s.words[i];
        out << "\n";
        try {
            runStep(r, s);
            if (options.stepDone) options.stepDone(s);
        } catch (const StepError& e) {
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

}  // namespace host
