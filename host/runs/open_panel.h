// The panel a `panel` step opened, as the steps after it see it: its layout with the edits
// made so far, the file it was read from and the editor holding those edits until a save.
// A front end that runs steps one at a time (the live panel) keeps one and hands it to each
// run, so the edits outlive the step that made them.
// Uses: panels/.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/panels/panel_edit.h"
#include "host/panels/panel_file.h"

namespace host {

struct OpenPanel {
    std::shared_ptr<const PanelLayout> layout;  // the editor's lines with the backgrounds and modules
    std::string file;                           // as found on disk
    std::optional<PanelEditor> editor;          // none for a layout given without its file

    bool edited() const { return editor && editor->text() != editor->loaded(); }
    // The unsaved edits as a unified diff ("" when none), and the lines they change, a line
    // changed in place counted once.
    std::string diff() const;
    int changedLines() const;
};

// The lines that differ between two texts: in each run of removed and added lines of their
// diff, the larger count (a moved gauge's line is one line changed, not one removed and one
// added).
int changedLines(const std::string& before, const std::string& after);

}  // namespace host
