// The edits of a panel file as words, one row each: `panelhost panel ACTION PANEL WORDS...`,
// the scenario step `panel ACTION WORDS...` and the live page's edits all read their words
// and apply them here, through the one editor.
// Uses: panels/.
#pragma once

#include <string>
#include <vector>

#include "host/panels/panel_edit.h"

namespace host {

struct PanelAction {
    const char* name;       // "move"
    const char* arguments;  // the words after the name: "WINDOW GAUGE X Y"
    const char* help;
    size_t minWords, maxWords;  // after the name
    bool history;               // undo or redo: only where the edits are kept between actions
    // Reads the words (as many as the row takes) and applies the edit: false with `error` (a
    // word that does not read, or the editor's refusal) and the editor as it was. `done` says
    // what was done ("moved [Window00] gauge02 to 20,30").
    bool run(PanelEditor& editor, const std::vector<std::string>& words, std::string& done, std::string& error) const;

    void (*apply)(PanelEditor& editor, const std::vector<std::string>& words, std::string& done);  // throws its refusal
};

extern const PanelAction panelActions[];
extern const size_t panelActionCount;

// The row of that name, or null.
const PanelAction* findPanelAction(const std::string& name);

}  // namespace host
