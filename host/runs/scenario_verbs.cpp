// The scenario verbs: one handler each, checking every word of its step before it acts (with
// the runner not acting, a handler only checks), and the table of rows that lists them.
// Uses: core/, render/, panels/ (the panel file edits) and runs/ (the runner inside).
#include <algorithm>
#include <iterator>
#include <sstream>

#include "host/core/module_file.h"
#include "host/panels/panel_actions.h"
#include "host/render/click_area.h"
#include "host/runs/scenario_runner.h"

namespace host::scenario {

namespace {

// A posted scenario may load what the live panel serves already: that load is passed over.
void loadHeldAlready(Runner& r, const Words& w) {
    // A module counts as held when the panel finds it under either the word as written or its
    // moduleName form; runStep then marks the step passed over and never calls loadStep.
    if (!r.panel.find(w[1]) && !r.panel.find(moduleName(w[1]))) fail(w[1] + " is not in this panel");
}

// A second load under either form of the name is refused before the acting test, so a scenario
// that loads one module twice is caught in the checking pass, before any step has acted.
void loadStep(Runner& r, const Words& w) {
    if (r.panel.find(w[1]) || r.panel.find(moduleName(w[1])))
        fail(moduleName(w[1]) + " is loaded already; unload it first");
    // Only the name check above runs when not acting; opening the module and printing its summary
    // need an acting runner.
    if (!r.acting) return;
    std::string error;
    // A null module is the failure signal; the error string filled by open becomes the step's
    // failure text.
    Module* m = r.panel.open(w[1], r.options.moduleDirs, error);
    if (!m) fail(error);
    r.out << "  gauge \"" << m->gauge.header->name << "\", default size " << m->gauge.header->defaultSize << " mm, "
          << m->gauge.elements.size() << " elements, " << childRectCount(m->gauge) << " mouse rectangles\n";
}

// The module is resolved before the acting test, so whatever checks r.module makes on the name
// also run in a checking pass.
void unloadStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    if (r.acting) r.panel.unload(&m);
}

// The routine is a Panel member chosen at compile time, so one body serves query, install,
// initialize, kill and draw; the verb table names each instance. Each prints the int32_t the
// routine returns.
template <int32_t (Panel::*routine)(Module&)>
void routineStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    if (r.acting) r.out << "  returned " << (r.panel.*routine)(m) << "\n";
}

void generateStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    // The bounds handed to Runner::whole, 0 and UINT32_MAX, are the range of the uint32_t the
    // phase is cast to.
    const auto phase = uint32_t(Runner::whole(w[2], 0, UINT32_MAX, "a generate phase"));
    if (r.acting) r.out << "  returned " << r.panel.generate(m, phase) << "\n";
}

void setStep(Runner& r, const Words& w) {
    uint32_t token = 0;
    // A token that does not parse leaves variable null, just as an unknown token does, so both
    // give the same failure.
    const sim::Variable* variable = parseToken(w[1], token) ? sim::findVariable(token) : nullptr;
    if (!variable) fail("unknown variable token " + w[1] + " (see 'panelhost variables')");
    double value = 0;
    std::string why;
    // The value text is read against the variable's own form; why carries the reason when it does
    // not fit.
    if (!parseVariableValue(*variable, w[2], value, why)) fail(why);
    if (r.acting) r.panel.set(token, value);
}

// sweep TOKEN FROM TO PERIOD | sweep TOKEN stop
void sweepStep(Runner& r, const Words& w) {
    uint32_t token = 0;
    const sim::Variable* variable = parseToken(w[1], token) ? sim::findVariable(token) : nullptr;
    if (!variable) fail("unknown variable token " + w[1] + " (see 'panelhost variables')");
    // The stop form returns before the form check below, so it is accepted for integer variables
    // as well as doubles.
    if (w.size() == 3) {
        if (w[2] != "stop") fail("usage: sweep TOKEN FROM TO PERIOD | sweep TOKEN stop");
        if (r.acting) r.panel.stopSweep(token);
        return;
    }
    // The row allows three to five words; four words pass the row's count yet match neither form,
    // so they are refused here.
    if (w.size() != 5) fail("usage: sweep TOKEN FROM TO PERIOD | sweep TOKEN stop");
    if (variable->form != sim::Form::number) fail("variable " + w[1] + " is an integer; only doubles sweep");
    const double from = Runner::real(w[2]), to = Runner::real(w[3]), period = Runner::real(w[4]);
    // Written as a negation, so a period that fails both comparisons, as NaN does, is refused too.
    // With maxUpdatesPerStep as the top, 0 fails and maxUpdatesPerStep itself passes.
    if (!(period > 0 && period <= double(maxUpdatesPerStep)))
        fail("a sweep's period is the updates of one round trip, above 0 and at most " +
             std::to_string(maxUpdatesPerStep) + ", got " + w[4]);
    if (r.acting) r.panel.sweep(token, from, to, period);
}

void updateStep(Runner& r, const Words& w) {
    // No count word means one update, and 0 is allowed and runs no frame. The outcome records the
    // count in checking passes as well, because this line comes before the acting test.
    const int64_t count = w.size() > 1 ? Runner::whole(w[1], 0, maxUpdatesPerStep, "an update count") : 1;
    if (r.outcome) r.outcome->updates = count;
    if (!r.acting) return;
    for (int64_t i = 0; i < count; ++i) r.panel.frame();
}

void clickStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    const int32_t x = Runner::coordinate(w[2]), y = Runner::coordinate(w[3]);
    if (!r.acting) return;
    // A return of 0 means no rectangle took the click; that 0 is still recorded in the outcome.
    const int rect = r.panel.click(m, x, y);
    if (r.outcome) r.outcome->rect = rect;
    if (!rect) r.out << "  no rectangle\n";
}

// The live panel clicks only where a click may reach: inside the gauge's click area.
void clickInsideGauge(Runner& r, const Words& w) {
    const Module& m = r.module(w[1]);
    const int32_t x = Runner::coordinate(w[2]), y = Runner::coordinate(w[3]);
    // The message gives inclusive ends, computed in int64_t so that x + width - 1 cannot overflow
    // an int32_t: an area at x 10 with width 100 reads "x 10 to 109".
    const Rect area = clickArea(r.pictures(), m);
    if (!area.contains(x, y))
        fail("point " + w[2] + ", " + w[3] + " lies outside " + m.name + " (x " + std::to_string(area.x) + " to " +
             std::to_string(int64_t(area.x) + area.width - 1) + ", y " + std::to_string(area.y) + " to " +
             std::to_string(int64_t(area.y) + area.height - 1) + ")");
}

// Every element word is resolved before the acting test, so a bad name fails while checking. With
// no element words every element is printed; otherwise only the named ones, in the order given, a
// repeated name printed again.
void showStep(Runner& r, const Words& w) {
    Module& m = r.module(w[1]);
    std::vector<InstalledElement*> shown;
    for (size_t i = 2; i < w.size(); ++i) shown.push_back(&r.element(m, w[i]));
    if (!r.acting) return;
    // With only the module word, shown is empty, so the loop below prints nothing more.
    if (w.size() == 2)
        for (InstalledElement& item : m.gauge.elements) r.out << "  " << r.describe(item) << "\n";
    for (InstalledElement* item : shown) r.out << "  " << r.describe(*item) << "\n";
}

// "none" is honoured only as the sole number (three words), leaving wanted empty; a "none" among
// numbers fails as a non-number. "expect keys 5 7" wants {5, 7}, in that order.
void expectEvents(Runner& r, const Words& w) {
    std::vector<uint32_t> wanted;
    for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "none" && w.size() == 3) break;
        uint32_t number = 0;
        if (!parseToken(w[i], number)) fail("an event number is a whole number from 0 to 4294967295, got " + w[i]);
        wanted.push_back(number);
    }
    if (!r.acting) return;
    // Any kind other than "keys" is read as panel commands; expectStep routes only keys and
    // commands here.
    const Event::Kind kind = w[1] == "keys" ? Event::KeyEvent : Event::PanelCommand;
    std::vector<uint32_t> got = r.eventsSinceCursor(kind);
    // keyCursor moves to the end of the whole event log, whichever kind was asked for, so the
    // events just compared are not met again through it.
    r.keyCursor = r.panel.events.size();
    r.expectation(got == wanted, w[1] + " " + Runner::list(wanted) + " expected, got " + Runner::list(got));
}

void expectText(Runner& r, const Words& w) {
    InstalledElement& item = r.element(r.module(w[2]), w[3]);
    const StringElement* s = elementAs<StringElement>(item.header);
    if (!s) fail("element #" + w[3] + " is not a String");
    if (!isText(w[4])) fail("expected a quoted text");
    if (!r.acting) return;
    // isText has checked the quoting, and the first and last characters are dropped: "\"ALT\""
    // gives ALT. Nothing inside is unescaped.
    const std::string wanted = w[4].substr(1, w[4].size() - 2);
    const std::string got(stringText(*s));
    r.expectation(got == wanted, "text \"" + wanted + "\" expected, got \"" + got + "\"");
}

// One handler serves value, icon and needle. A tolerance of 0, the default, demands exact
// equality; a positive one passes when the difference is at most the tolerance: wanted 90,
// tolerance 0.5, got 90.4 passes.
void expectValue(Runner& r, const Words& w) {
    InstalledElement& item = r.element(r.module(w[2]), w[3]);
    const double wanted = Runner::real(w[4]);
    const double tolerance = w.size() > 5 ? Runner::real(w[5]) : 0.0;
    if (tolerance < 0) fail("a tolerance is not negative, got " + w[5]);
    const NeedleElement* needle = elementAs<NeedleElement>(item.header);
    std::optional<double> value;
    // Only needle differs: it compares the screen angle of the needle's shown state. Value and
    // icon both take elementValue, whatever the element type.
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

// A row of the expect kinds: its word limits, its usage text for refusals and the handler it hands
// the whole step to.
struct Expectation {
    const char* what;
    size_t minWords, maxWords;  // counting "expect" and the kind
    const char* usage;
    Handler handler;
};

// Three rows share expectValue, which tells them apart by w[1]. Each row's what is distinct, so
// row order does not matter here.
constexpr Expectation expectations[] = {
    {"keys", 3, SIZE_MAX, "expect keys N... | expect keys none", expectEvents},
    {"commands", 3, SIZE_MAX, "expect commands N... | expect commands none", expectEvents},
    {"text", 5, 5, "expect text MODULE ELEMENT \"TEXT\"", expectText},
    {"value", 5, 6, "expect value MODULE ELEMENT NUMBER [TOLERANCE]", expectValue},
    {"icon", 5, 6, "expect icon MODULE ELEMENT STATE [TOLERANCE]", expectValue},
    {"needle", 5, 6, "expect needle MODULE ELEMENT ANGLE [TOLERANCE]", expectValue},
};

// The expect row requires at least two words, so w[1] exists. The kind's own word limits are
// checked before its handler runs.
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
    // Optional words are read from index 3 on; render passes false where compare passes true, so
    // the same words may be taken differently by the two verbs.
    const Runner::PictureOptions o = Runner::pictureOptions(w, 3, false);
    if (!r.acting) return;
    const Image image = r.picture(m, o.render);
    // The output name was checked by insideFolder before acting; the file goes under the output
    // folder joined with "/".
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

// The editor over the bytes `layout` was read from, named as the layout is.
PanelEditor editorOf(const std::string& bytes, const PanelLayout& layout) {
    std::string error;
    PanelEditor editor;
    if (!editor.load(bytes, layout.name, error)) fail(error);
    return editor;
}

// Opens the panel `layout` holds (read from `file`): its modules, and an editor over its lines.
// The modules a panel names, opened as the front end opens them (the live panel: each from a
// private copy), or plainly.
void openModules(Runner& r, PanelLayout& layout) {
    // The search folders come from panelModuleDirs, given both the layout and the configured
    // module folders.
    const std::vector<std::string> dirs = panelModuleDirs(layout, r.options.moduleDirs);
    if (r.options.openModule) openPanelModules(r.panel, layout, dirs, r.options.openModule);
    else openPanelModules(r.panel, layout, dirs);
}

// The modules are opened before the layout, file and editor are stored on r.open, where the edit,
// diff, save and revert steps later find them.
void openPanel(Runner& r, const std::string& file, std::shared_ptr<PanelLayout> layout, PanelEditor editor) {
    openModules(r, *layout);
    r.open->layout = layout;
    r.open->file = file;
    r.open->editor = std::move(editor);
}

void panelStep(Runner& r, const Words& w) {
    // Named from the scenario's folder, as compare's references are: the panel file, or its
    // panel or aircraft folder.
    const bool absolute = !w[1].empty() && (w[1][0] == '/' || w[1][0] == '\\' || (w[1].size() > 1 && w[1][1] == ':'));
    const std::string path = absolute ? w[1] : r.options.baseDir + "/" + w[1];
    auto layout = std::make_shared<PanelLayout>();
    std::string error, file, bytes;
    // file receives the panel file actually read and bytes its contents; the editor is built from
    // those bytes before the acting test, so a panel it cannot read fails in a checking pass.
    if (!loadPanel(path, "", *layout, error, w[1], &file, &bytes)) fail(error);
    PanelEditor editor = editorOf(bytes, *layout);
    if (!r.acting) return;
    openPanel(r, file, layout, std::move(editor));
    for (const PanelWarning& warning : layout->warnings) r.out << "  warning: " << layout->at(warning.line, warning.message) << "\n";
    r.out << describeWindows(r.pictures(), r.panel, *layout);
}

// ---- panel edits: each through the open panel's editor, tried on a copy first ----

PanelEditor& openEditor(Runner& r) {
    // An open panel needs both an editor and a layout; without either, every panel edit, diff and
    // save step is refused.
    if (!r.open->editor || !r.open->layout) fail("no panel is open (a 'panel PANEL.CFG' step opens one)");
    return *r.open->editor;
}

// The edited lines as the runner's layout: the opened panel's backgrounds, window sizes and
// modules kept, the modules of a newly named gauge opened as the `panel` step opens them.
void takeEdits(Runner& r) {
    // The editor's layout supplies the edited lines, while name, folder and the module list are
    // taken over from the opened layout before openModules runs.
    const PanelLayout& opened = *r.open->layout;
    auto layout = std::make_shared<PanelLayout>(r.open->editor->layout());
    layout->name = opened.name;
    layout->folder = opened.folder;
    layout->modules = opened.modules;
    // A window whose background and size_mm stayed as they were keeps its bitmap and size;
    // another reads them again.
    for (PanelWindow& window : layout->windows) {
        const PanelWindow* was = opened.window(window.number);
        // Sizes are compared only where given: a window with the same file and neither size given
        // keeps its bitmap and size, while a changed width given anew goes to settleWindow.
        if (was && was->file == window.file && was->widthGiven == window.widthGiven &&
            was->heightGiven == window.heightGiven && (!window.widthGiven || was->width == window.width) &&
            (!window.heightGiven || was->height == window.height)) {
            window.background = was->background;
            window.width = was->width;
            window.height = was->height;
        } else {
            settleWindow(*layout, window);
        }
    }
    openModules(r, *layout);
    r.open->layout = layout;
}

// A panel edit (move, size, add, remove, renumber, window-size, background, undo, redo): its
// words read and applied by the edit's row, tried first on a copy when only checking.
void panelActionStep(Runner& r, const Words& w) {
    const PanelAction* action = findPanelAction(w[1]);
    if (!action) fail("unknown panel edit: " + w[1]);
    PanelEditor& open = openEditor(r);
    // In a checking pass the edit runs on tried, a copy, so its errors are reported while the open
    // editor stays untouched; the edit's words start at index 2.
    PanelEditor tried = open;
    std::string done, error;
    const Words words(w.begin() + 2, w.end());
    if (!action->run(r.acting ? open : tried, words, done, error)) fail(error);
    if (!r.acting) return;
    // The layout is rebuilt after every acted edit, undo and redo included, so windows and modules
    // follow the edited lines.
    takeEdits(r);
    // Rows marked history print only their own report; the others add the line number the editor
    // reports as edited.
    if (action->history) r.out << "  " << done << "\n";
    else r.out << "  " << done << " (line " << open.editedLine() << ")\n";
}

void panelDiffStep(Runner& r, const Words&) {
    const PanelEditor& e = openEditor(r);
    if (!r.acting) return;
    // The diff runs from the text as loaded to the current text; an empty diff prints the notice,
    // and the loop below then prints nothing.
    const std::string diff = unifiedDiff(e.loaded(), e.text(), r.open->layout->name);
    if (diff.empty()) r.out << "  no unsaved edits\n";
    std::istringstream lines(diff);
    for (std::string line; std::getline(lines, line);) r.out << "  " << line << "\n";
}

// panel save [force]: without force, refused when the file is no longer the one read.
void panelSaveStep(Runner& r, const Words& w) {
    const PanelEditor& e = openEditor(r);
    // The row allows two or three words; a third must be "force", and its presence is what passes
    // force to savePanelFile.
    if (w.size() == 3 && w[2] != "force") fail("usage: panel save [force]");
    if (!r.acting) return;
    const std::string text = e.text();
    // With no change from the loaded text, nothing is written.
    if (text == e.loaded()) {
        r.out << "  no unsaved edits\n";
        return;
    }
    // The count is taken before saving, because the editor is then reloaded from the saved text
    // and would compare equal.
    const int changed = changedLines(e.loaded(), text);
    std::string error;
    if (!savePanelFile(r.open->file, r.open->layout->name, e.loaded(), text, w.size() == 3, error)) fail(error);
    PanelEditor saved;
    // The new editor is loaded from the saved text, so that text becomes what later diff, save and
    // revert steps compare against.
    if (!saved.load(text, r.open->layout->name, error)) fail(error);
    r.open->editor = std::move(saved);
    r.out << "  saved " << r.open->layout->name << ", " << changed << (changed == 1 ? " line" : " lines")
          << " changed; the file as it was kept beside it as .bak\n";
}

// panel revert: the file as it is on disk now, the unsaved edits dropped.
void panelRevertStep(Runner& r, const Words&) {
    // Called only for its check that a panel is open; the editor it returns is not used.
    openEditor(r);
    auto layout = std::make_shared<PanelLayout>();
    std::string error, bytes;
    if (!readPanelFile(r.open->file, *layout, error, r.open->layout->name, &bytes)) fail(error);
    PanelEditor editor = editorOf(bytes, *layout);
    if (!r.acting) return;
    // The dropped count is read from the old editor before openPanel replaces it.
    const int dropped = changedLines(r.open->editor->loaded(), r.open->editor->text());
    openPanel(r, r.open->file, layout, std::move(editor));
    r.out << "  read " << layout->name << " again, " << dropped << (dropped == 1 ? " edited line" : " edited lines")
          << " dropped\n";
}

void clickWindowStep(Runner& r, const Words& w) {
    const PanelWindow& window = r.window(w[2]);
    const double x = Runner::real(w[3]), y = Runner::real(w[4]);
    // The placed gauges are computed before the acting test, so a window that cannot be laid out
    // fails while checking.
    const std::vector<PlacedGauge> gauges = r.placed(window);
    if (!r.acting) return;
    // gaugeAt turns window design units into the hit gauge's own coordinates, hit->x and hit->y,
    // which the click and the outcome then use.
    const std::optional<WindowHit> hit = gaugeAt(gauges, window, x, y);
    if (!hit) {
        r.out << "  no gauge there\n";
        return;
    }
    r.out << "  reaches " << hit->module->name << " at " << hit->x << "," << hit->y << "\n";
    const int rect = r.panel.click(*hit->module, hit->x, hit->y);
    if (r.outcome) {
        r.outcome->rect = rect;
        r.outcome->module = hit->module->name;
        r.outcome->x = hit->x;
        r.outcome->y = hit->y;
    }
    if (!rect) r.out << "  no rectangle\n";
}

// The live panel clicks only inside the window.
void clickInsideWindow(Runner& r, const Words& w) {
    const PanelWindow& window = r.window(w[2]);
    const double x = Runner::real(w[3]), y = Runner::real(w[4]);
    // Zero is inside and the width and height are outside: in a window 640 wide, x 639.9 is
    // accepted and 640 refused. A NaN fails both comparisons and is refused.
    if (!(x >= 0 && y >= 0 && x < window.width && y < window.height))
        fail("point " + formatDouble(x) + ", " + formatDouble(y) + " lies outside window " + w[2] + " (" +
             std::to_string(window.width) + " x " + std::to_string(window.height) + ")");
}

void renderWindowStep(Runner& r, const Words& w) {
    const PanelWindow& window = r.window(w[2]);
    Runner::insideFolder(w[3]);
    const Runner::PictureOptions o = Runner::pictureOptions(w, 4, false, true);
    int width = 0, height = 0;
    std::string error;
    // The picture size is worked out while checking, so a scale that gives an unusable size fails
    // before any step acts; width and height are not used further here.
    if (!windowPictureSize(window, o.scale, width, height, error)) fail(error);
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
    if (!r.acting) return;
    // The drawing is handed to the runner's compare with the reference name and the options read
    // above.
    r.compare(r.picture(window, o), w[3], o);
}

}  // namespace

// The verbs, one row each: the usage and help the usage text shows; whether the live panel
// takes the verb, records it in its session and counts its updates as its own; the words it
// takes; its handler; and what the live panel checks first.
const VerbRow verbRows[] = {
    {{"load", "load MODULE", "load, query, install and initialize a module", false}, 2, 2, loadStep, nullptr,
     LiveUse::passedOver, loadHeldAlready},
    {{"unload", "unload MODULE", "kill (if installed) and unload", false}, 2, 2, unloadStep},
    {{"query", "query MODULE", "call the query routine", false}, 2, 2, routineStep<&Panel::query>},
    {{"install", "install MODULE", "call the install routine", false}, 2, 2, routineStep<&Panel::install>},
    {{"initialize", "initialize MODULE", "call the initialize routine", false}, 2, 2, routineStep<&Panel::initialize>},
    {{"kill", "kill MODULE", "call the kill routine", false}, 2, 2, routineStep<&Panel::kill>},
    {{"draw", "draw MODULE", "call the draw routine", false}, 2, 2, routineStep<&Panel::draw>},
    {{"generate", "generate MODULE PHASE", "call the generate routine", false}, 3, 3, generateStep},
    {{"set", "set TOKEN VALUE", "set a simulator variable (and end its sweep)", true, true}, 3, 3, setStep, nullptr,
     LiveUse::acts},
    {{"sweep", "sweep TOKEN FROM TO PERIOD | sweep TOKEN stop",
      "sweep a variable up and back once every PERIOD updates, starting at FROM with the next update; set ends it",
      true, true},
     3, 5, sweepStep, nullptr, LiveUse::acts},
    {{"update", "update [N]", "N frames of every installed gauge: swept variables move, then update, generate 0, "
      "draw", true, false, true}, 1, 2, updateStep, nullptr, LiveUse::acts},
    {{"panel", "panel move WINDOW GAUGE X Y", "move a gauge line of the open panel (design units); not saved yet",
      true, true},
     6, 6, panelActionStep, "move", LiveUse::acts},
    {{"panel", "panel size WINDOW GAUGE W [H]", "set a gauge line's width, and height; not saved yet", true, true}, 5,
     6, panelActionStep, "size", LiveUse::acts},
    {{"panel", "panel add WINDOW MODULE[!NAME] X Y [W [H]]",
      "add a gauge line to a window of the open panel (its module opened); not saved yet", true, true},
     6, 8, panelActionStep, "add", LiveUse::acts},
    {{"panel", "panel remove WINDOW GAUGE", "remove a gauge line of the open panel; not saved yet", true, true},
     4, 4, panelActionStep, "remove", LiveUse::acts},
    {{"panel", "panel renumber WINDOW GAUGE NEW", "give a gauge line another number, free in its window; not saved yet",
      true, true},
     5, 5, panelActionStep, "renumber", LiveUse::acts},
    {{"panel", "panel window-size WINDOW W H", "set a window's size_mm (design units); not saved yet", true, true}, 5,
     5, panelActionStep, "window-size", LiveUse::acts},
    {{"panel", "panel background WINDOW FILE.bmp", "set the bitmap a window draws; not saved yet", true, true}, 4, 4,
     panelActionStep, "background", LiveUse::acts},
    {{"panel", "panel undo", "take back the latest edit of the open panel not taken back yet", true, true}, 2, 2,
     panelActionStep, "undo", LiveUse::acts},
    {{"panel", "panel redo", "make again the latest edit taken back", true, true}, 2, 2, panelActionStep, "redo",
     LiveUse::acts},
    {{"panel", "panel diff", "print the unsaved edits of the open panel as a unified diff", true},
     2, 2, panelDiffStep, "diff", LiveUse::acts},
    // A save is not written into the live panel's session: replaying a session never writes
    // over the user's panel file.
    {{"panel", "panel save [force]",
      "write the edits over the panel file, keeping the old one as .bak; refused when the file changed on disk since "
      "it was read, unless force",
      true, false},
     2, 3, panelSaveStep, "save", LiveUse::acts},
    {{"panel", "panel revert", "read the open panel's file again, dropping the unsaved edits", true,
      true},
     2, 2, panelRevertStep, "revert", LiveUse::acts},
    {{"panel", "panel PANEL.CFG", "open every gauge of an aircraft's panel file, or of its aircraft or panel folder "
      "(named from the scenario's folder)",
      false},
     2, 2, panelStep},
    {{"click", "click window N X Y", "click at a point of the panel's window N, in its design units", true, true}, 5,
     5, clickWindowStep, "window", LiveUse::acts, clickInsideWindow},
    {{"click", "click MODULE X Y", "click at gauge coordinates", true, true}, 4, 4, clickStep, nullptr, LiveUse::acts,
     clickInsideGauge},
    {{"show", "show MODULE [ELEMENT...]", "print element states", true}, 2, SIZE_MAX, showStep, nullptr,
     LiveUse::acts},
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


const size_t verbRowCount = std::size(verbRows);

// The first matching row wins: a row with a form needs w[1] to equal it, a row without one takes
// any second word. Form rows come before formless ones, so "click window 1 10 20" meets the window
// row and "click gauge 5 5" the module row; a module named window would meet the window row too.
const VerbRow& rowOf(const ScenarioStep& s) {
    const Words& w = s.words;
    for (const VerbRow& row : verbRows)
        if (w[0] == row.verb.name && (!row.form || (w.size() > 1 && w[1] == row.form))) {
            // Counts are checked only against that first match, with no retry: "click window 1 2"
            // has four words, which fits the module row, yet it fails with the window row's usage.
            if (w.size() < row.minWords || w.size() > row.maxWords) fail(std::string("usage: ") + row.verb.usage);
            return row;
        }
    fail("unknown step: " + w[0]);
}

namespace {

// Only verbs whose rows act in the live panel are listed, in table order, each name once. A verb
// with some row that does not act is named with the form of each acting row; both click rows act,
// so "click" appears once.
std::string liveVerbs() {
    std::string list;
    std::set<std::string> named;
    // A verb whose rows the live panel takes only some of is named with their forms ("panel move").
    auto partly = [](const char* name) {
        for (const VerbRow& row : verbRows)
            if (row.live != LiveUse::acts && std::string(row.verb.name) == name) return true;
        return false;
    };
    for (const VerbRow& row : verbRows) {
        if (row.live != LiveUse::acts) continue;
        const std::string name = partly(row.verb.name) && row.form ? row.verb.name + std::string(" ") + row.form
                                                                   : std::string(row.verb.name);
        // A name already listed is skipped, since insert reports that it added nothing.
        if (named.insert(name).second) list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

}  // namespace

// In the live panel, rows marked no are refused with the verb and its form named. Rows with a
// liveCheck run their handler in checking mode and then the live check; passed-over rows stop
// there, and every other row runs its handler again to act.
void runStep(Runner& r, const ScenarioStep& s) {
    const VerbRow& row = rowOf(s);
    // The outcome names the row before any live check runs.
    if (r.outcome) r.outcome->verb = &row.verb;
    if (r.live) {
        if (row.live == LiveUse::no)
            fail("'" + (row.form ? s.words[0] + " " + row.form : s.words[0]) +
                 "' steps are for panelhost run; the live panel takes " + liveVerbs());
        if (row.liveCheck) {
            const bool acting = r.acting;
            // acting is cleared so the handler only checks, and put back to its earlier value
            // after the live check.
            r.acting = false;
            row.handler(r, s.words);  // the step's own checks first, then the live panel's
            row.liveCheck(r, s.words);
            r.acting = acting;
        }
        if (row.live == LiveUse::passedOver) {
            if (r.outcome) r.outcome->passedOver = true;
            return;
        }
    }
    row.handler(r, s.words);
    // ran is set only after an acting run; a checking pass never marks the step as ran.
    if (r.outcome && r.acting) r.outcome->ran = true;
}

}  // namespace host::scenario
