// The panel file edits, one row each, over PanelEditor.
// Uses: core/ (the number reader) and panels/.
#include "host/panels/panel_actions.h"

#include <iterator>
#include <optional>

#include "host/core/numbers.h"
#include "host/panels/panel_file.h"

namespace host {

namespace {

using Words = std::vector<std::string>;

// A word that is not a number in its bounds, or the editor's refusal: the action fails with
// this message.
struct Refused {
    std::string message;
};

// Turns an editor's false into a Refused carrying its error, which run catches and reports.
void check(bool done, const std::string& error) {
    if (!done) throw Refused{error};
}

// Reads w[i], which the row's minimum word count keeps in range. A bad word gives, for example, "a
// gauge number is a whole number from 0 to N, got x".
int64_t whole(const Words& w, size_t i, const char* what, int64_t low, int64_t high) {
    int64_t n = 0;
    if (!parseWhole(w[i], low, high, n))
        throw Refused{std::string(what) + " is a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", got " + w[i]};
    return n;
}

// Numbers far beyond a panel's bounds read here; the editor says what the bounds are.
constexpr int64_t anyNumber = 1000000000;

// The window is always word 0; the gauge is word 1 unless the caller gives another index.
int windowWord(const Words& w) { return int(whole(w, 0, "a window number", 0, panelLimits::maxWindowId)); }
int gaugeWord(const Words& w, size_t i = 1) {
    return int(whole(w, i, "a gauge number", 0, panelLimits::maxGaugeNumber));
}
// These bounds only stop absurd numbers at reading; the editor checks the panel's real bounds and
// names them in its refusal.
int64_t design(const Words& w, size_t i, const char* what) { return whole(w, i, what, -anyNumber, anyNumber); }
// A missing trailing word gives nullopt, so the editor chooses that width or height itself.
std::optional<int64_t> optionalDesign(const Words& w, size_t i, const char* what) {
    if (i >= w.size()) return std::nullopt;
    return design(w, i, what);
}

// Uses the window's section name when the layout has that window; otherwise its number, so an
// unknown window 3 reads "[3]".
std::string windowName(const PanelEditor& e, int window) {
    const PanelWindow* w = e.layout().window(window);
    return "[" + (w ? w->section : std::to_string(window)) + "]";
}

std::string gaugeName(const PanelEditor& e, int window, int gauge) {
    return windowName(e, window) + " gauge" + twoDigits(gauge);
}

std::string at(int64_t x, int64_t y) { return std::to_string(x) + "," + std::to_string(y); }

// `done` is built before the edit, so it names the line as it was. If the editor refuses, `done`
// is set anyway but run returns false.
void move(PanelEditor& e, const Words& w, std::string& done) {
    std::string error;
    const int window = windowWord(w), gauge = gaugeWord(w);
    const int64_t x = design(w, 2, "X"), y = design(w, 3, "Y");
    done = "moved " + gaugeName(e, window, gauge) + " to " + at(x, y);
    check(e.move(window, gauge, x, y, error), error);
}

void size(PanelEditor& e, const Words& w, std::string& done) {
    std::string error;
    const int window = windowWord(w), gauge = gaugeWord(w);
    const int64_t width = design(w, 2, "W");
    const std::optional<int64_t> height = optionalDesign(w, 3, "H");
    done = "sized " + gaugeName(e, window, gauge) + " to " + std::to_string(width) +
           (height ? "x" + std::to_string(*height) : " wide");
    check(e.resize(window, gauge, width, height, error), error);
}

void add(PanelEditor& e, const Words& w, std::string& done) {
    std::string error;
    const int window = windowWord(w);
    const int64_t x = design(w, 2, "X"), y = design(w, 3, "Y");
    const std::optional<int64_t> width = optionalDesign(w, 4, "W"), height = optionalDesign(w, 5, "H");
    // The new line's number is known only once the editor has picked it, so here `done` is written
    // after the edit.
    int added = 0;
    check(e.add(window, w[1], x, y, width, height, added, error), error);
    done = "added " + gaugeName(e, window, added) + " " + w[1] + " at " + at(x, y);
}

void remove(PanelEditor& e, const Words& w, std::string& done) {
    std::string error;
    const int window = windowWord(w), gauge = gaugeWord(w);
    done = "removed " + gaugeName(e, window, gauge);
    check(e.remove(window, gauge, error), error);
}

void renumber(PanelEditor& e, const Words& w, std::string& done) {
    std::string error;
    const int window = windowWord(w), gauge = gaugeWord(w), to = gaugeWord(w, 2);
    done = "renumbered " + gaugeName(e, window, gauge) + " as gauge" + twoDigits(to);
    check(e.renumber(window, gauge, to, error), error);
}

void windowSize(PanelEditor& e, const Words& w, std::string& done) {
    std::string error;
    const int window = windowWord(w);
    const int64_t width = design(w, 1, "W"), height = design(w, 2, "H");
    done = "sized " + windowName(e, window) + " to " + std::to_string(width) + "x" + std::to_string(height);
    check(e.setWindowSize(window, width, height, error), error);
}

void background(PanelEditor& e, const Words& w, std::string& done) {
    std::string error;
    const int window = windowWord(w);
    done = "gave " + windowName(e, window) + " the background " + w[1];
    check(e.setBackground(window, w[1], error), error);
}

// The edited line is known only after the editor has taken the edit back, so `done` follows the
// call.
void undo(PanelEditor& e, const Words&, std::string& done) {
    std::string error;
    check(e.undo(error), error);
    done = "took back the edit of line " + std::to_string(e.editedLine());
}

void redo(PanelEditor& e, const Words&, std::string& done) {
    std::string error;
    check(e.redo(error), error);
    done = "made again the edit of line " + std::to_string(e.editedLine());
}

}  // namespace

// Word counts exclude the action name, and each apply reads words only below its row's minimum,
// apart from the optional ones. For example, size takes 3 or 4 words, the fourth being the height.
const PanelAction panelActions[] = {
    {"move", "WINDOW GAUGE X Y", "move a gauge line (design units)", 4, 4, false, move},
    {"size", "WINDOW GAUGE W [H]", "set a gauge line's width, and height", 3, 4, false, size},
    {"add", "WINDOW MODULE[!NAME] X Y [W [H]]", "add a gauge line to a window (its module opened)", 4, 6, false, add},
    {"remove", "WINDOW GAUGE", "remove a gauge line", 2, 2, false, remove},
    {"renumber", "WINDOW GAUGE NEW", "give a gauge line another number, free in its window", 3, 3, false, renumber},
    {"window-size", "WINDOW W H", "set a window's size_mm (design units)", 3, 3, false, windowSize},
    {"background", "WINDOW FILE.bmp", "set the bitmap a window draws (its file_1024= or file=)", 2, 2, false,
     background},
    {"undo", "", "take back the latest edit not taken back yet", 0, 0, true, undo},
    {"redo", "", "make again the latest edit taken back", 0, 0, true, redo},
};
const size_t panelActionCount = std::size(panelActions);

bool PanelAction::run(PanelEditor& editor, const std::vector<std::string>& words, std::string& done,
                      std::string& error) const {
    // The usage text adds a space only when the row has arguments, so undo gives "usage: panel
    // undo".
    if (words.size() < minWords || words.size() > maxWords)
        return error = std::string("usage: panel ") + name + (*arguments ? " " : "") + arguments, false;
    // Every word is read before the editor is asked, and the editor changes nothing it refuses.
    try {
        // Only Refused is caught; any other exception passes to the caller.
        apply(editor, words, done);
    } catch (const Refused& r) {
        error = r.message;
        return false;
    }
    return true;
}

// An exact match on name, scanning the table in order.
const PanelAction* findPanelAction(const std::string& name) {
    for (const PanelAction& a : panelActions)
        if (name == a.name) return &a;
    return nullptr;
}

}  // namespace host
