// panelhost panel: one row per action (its words, what it does to the editor), each over the
// one editor and the one safe save; --dry-run prints the diff instead of saving.
// Uses: core/ (the number reader), panels/ (the panel file and its editor), cli/.
#include "host/cli/panel_command.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/core/numbers.h"
#include "host/panels/panel_edit.h"
#include "host/panels/panel_file.h"

namespace host::cli {

const Option panelOptions[] = {
    {"--dry-run", nullptr, nullptr, "print the change as a unified diff and write nothing"},
    {"--force", nullptr, nullptr, "save even when the file changed on disk since it was read"},
    {"--variant", nullptr, "X", "with an aircraft folder: the panel of its panel.X folder"},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

using Words = std::vector<std::string>;  // the words after PANEL

int64_t number(const Words& words, size_t i, const char* what, int64_t low, int64_t high) {
    int64_t n = 0;
    if (!parseWhole(words[i], low, high, n))
        throw UsageError{std::string(what) + " is a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", got '" + words[i] + "'"};
    return n;
}

// Numbers far beyond the panel's bounds read here; the editor says what the bounds are.
constexpr int64_t anyNumber = 1000000000;

int windowWord(const Words& w) { return int(number(w, 0, "WINDOW", 0, panelLimits::maxWindowId)); }
int gaugeWord(const Words& w) { return int(number(w, 1, "GAUGE", 0, panelLimits::maxGaugeNumber)); }
std::optional<int64_t> optionalNumber(const Words& w, size_t i, const char* what) {
    if (i >= w.size()) return std::nullopt;
    return number(w, i, what, -anyNumber, anyNumber);
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string gaugeName(const PanelEditor& e, int window, int gauge) {
    const PanelWindow* w = e.layout().window(window);
    return "[" + (w ? w->section : std::to_string(window)) + "] gauge" + twoDigits(gauge);
}

bool moveGauge(PanelEditor& e, const Words& w, std::string& done, std::string& error) {
    const int window = windowWord(w), gauge = gaugeWord(w);
    const int64_t x = number(w, 2, "X", -anyNumber, anyNumber), y = number(w, 3, "Y", -anyNumber, anyNumber);
    done = "moved " + gaugeName(e, window, gauge) + " to " + std::to_string(x) + "," + std::to_string(y);
    return e.move(window, gauge, x, y, error);
}

bool sizeGauge(PanelEditor& e, const Words& w, std::string& done, std::string& error) {
    const int window = windowWord(w), gauge = gaugeWord(w);
    const int64_t width = number(w, 2, "W", -anyNumber, anyNumber);
    const std::optional<int64_t> height = optionalNumber(w, 3, "H");
    done = "sized " + gaugeName(e, window, gauge) + " to " + std::to_string(width) +
           (height ? "x" + std::to_string(*height) : " wide");
    return e.resize(window, gauge, width, height, error);
}

bool addGauge(PanelEditor& e, const Words& w, std::string& done, std::string& error) {
    const int window = windowWord(w);
    const int64_t x = number(w, 2, "X", -anyNumber, anyNumber), y = number(w, 3, "Y", -anyNumber, anyNumber);
    int added = 0;
    if (!e.add(window, w[1], x, y, optionalNumber(w, 4, "W"), optionalNumber(w, 5, "H"), added, error)) return false;
    done = "added " + gaugeName(e, window, added) + " " + w[1] + " at " + std::to_string(x) + "," + std::to_string(y);
    return true;
}

bool removeGauge(PanelEditor& e, const Words& w, std::string& done, std::string& error) {
    const int window = windowWord(w), gauge = gaugeWord(w);
    done = "removed " + gaugeName(e, window, gauge);
    return e.remove(window, gauge, error);
}

struct Action {
    const char* name;
    const char* arguments;  // after PANEL
    size_t minWords, maxWords;
    bool (*apply)(PanelEditor&, const Words&, std::string& done, std::string& error);  // null: show
};

const Action actions[] = {
    {"show", "", 0, 0, nullptr},
    {"move", "WINDOW GAUGE X Y", 4, 4, moveGauge},
    {"size", "WINDOW GAUGE W [H]", 3, 4, sizeGauge},
    {"add", "WINDOW MODULE[!NAME] X Y [W [H]]", 4, 6, addGauge},
    {"remove", "WINDOW GAUGE", 2, 2, removeGauge},
};

std::string sizeText(const PanelGaugeLine& g) {
    if (!g.width) return "default";
    return std::to_string(g.width) + "x" + (g.height ? std::to_string(g.height) : std::string("default"));
}

int show(const PanelEditor& e) {
    for (const PanelWindow& w : e.layout().windows) {
        std::cout << "[" << w.section << "] line " << w.line << "\n";
        for (const PanelGaugeLine& g : w.gauges)
            std::cout << "  gauge" << twoDigits(g.number) << " line " << g.line << ": " << g.label() << " at " << g.x
                      << "," << g.y << " size " << sizeText(g) << "\n";
    }
    return 0;
}

}  // namespace

int panelCommand(const Invocation& in) {
    std::string names;
    for (const Action& a : actions) names += std::string(names.empty() ? "" : ", ") + a.name;
    const std::string& verb = in.positional[0];
    const Action* action = nullptr;
    for (const Action& a : actions)
        if (verb == a.name) action = &a;
    if (!action) throw UsageError{"panel does " + names + "; got '" + verb + "'"};
    const Words words(in.positional.begin() + 2, in.positional.end());
    if (words.size() < action->minWords || words.size() > action->maxWords)
        throw UsageError{std::string("panel ") + action->name + " wants PANEL " + action->arguments};
    if (!action->apply && (in.has("--dry-run") || in.has("--force")))
        throw UsageError{"panel show changes nothing: --dry-run and --force are for an edit"};

    std::string path, error, bytes;
    if (!findPanelFile(in.positional[1], in.text("--variant"), path, error) ||
        !readPanelBytes(path, path, bytes, error)) {
        std::cerr << "panelhost: " << error << "\n";
        return 2;
    }
    PanelEditor editor;
    if (!editor.load(bytes, path, error)) {
        std::cerr << "panelhost: " << error << "\n";
        return 2;
    }
    if (!action->apply) return show(editor);
    std::string done;
    if (!action->apply(editor, words, done, error)) {
        std::cerr << "panelhost: " << error << "\n";
        return 2;
    }
    const std::string file = std::filesystem::path(path).filename().string();
    if (in.has("--dry-run")) {
        std::cout << unifiedDiff(editor.loaded(), editor.text(), file);
        return 0;
    }
    if (!savePanelFile(path, path, editor.loaded(), editor.text(), in.has("--force"), error)) {
        std::cerr << "panelhost: " << error << "\n";
        return error.find("changed on disk") != std::string::npos ? 2 : 1;
    }
    std::cout << done << " (" << path << " line " << editor.editedLine() << "); the previous version is in " << path
              << ".bak\n";
    return 0;
}

}  // namespace host::cli
