// The open panel's unsaved edits, read from the editor.
// Uses: runs/.
#include "host/runs/open_panel.h"

#include <algorithm>
#include <sstream>

namespace host {

int changedLines(const std::string& before, const std::string& after) {
    std::istringstream diff(unifiedDiff(before, after, ""));
    // The diff's first two lines are its header and are skipped. After that, each run of '-' and
    // '+' lines, ended by any other line, adds the larger of its two counts, so two removed and
    // three added lines count 3.
    int changed = 0, removed = 0, added = 0, header = 2;
    for (std::string line; std::getline(diff, line);) {
        if (header) {
            --header;
            continue;
        }
        if (!line.empty() && line[0] == '-') ++removed;
        else if (!line.empty() && line[0] == '+') ++added;
        else changed += std::max(removed, added), removed = added = 0;
    }
    // A run that reaches the end of the diff is counted here.
    return changed + std::max(removed, added);
}

std::string OpenPanel::diff() const {
    if (!editor || !layout) return "";
    return unifiedDiff(editor->loaded(), editor->text(), layout->name);
}

int OpenPanel::changedLines() const { return editor ? host::changedLines(editor->loaded(), editor->text()) : 0; }

}  // namespace host
