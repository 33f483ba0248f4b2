// panelhost panel: show, or one of the panel file edits (their rows, shared with the scenario
// steps and the live page), over the one editor and the one safe save; --dry-run prints the
// diff instead of saving.
// Uses: panels/ (the panel file, its editor and its edits), cli/.
#include "host/cli/panel_command.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/panels/panel_actions.h"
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
    // The edits a single command makes: every row but undo and redo, which need edits kept.
    std::string names = "show";
    for (size_t i = 0; i < panelActionCount; ++i)
        if (!panelActions[i].history) names += std::string(", ") + panelActions[i].name;
    const std::string& verb = in.positional[0];
    const PanelAction* action = findPanelAction(verb);
    if (verb != "show" && (!action || action->history)) throw UsageError{"panel does " + names + "; got '" + verb + "'"};
    const std::vector<std::string> words(in.positional.begin() + 2, in.positional.end());
    if (!action && !words.empty()) throw UsageError{"panel show wants PANEL alone"};
    if (action && (words.size() < action->minWords || words.size() > action->maxWords))
        throw UsageError{std::string("panel ") + action->name + " wants PANEL " + action->arguments};
    if (!action && (in.has("--dry-run") || in.has("--force")))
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
    if (!action) return show(editor);
    std::string done;
    if (!action->run(editor, words, done, error)) {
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
