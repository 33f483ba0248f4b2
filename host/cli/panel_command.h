// panelhost panel: showing a panel file's windows and gauges with their lines, and moving,
// sizing, adding and removing gauge lines with the line-preserving editor (panel_edit.h).
// Uses: cli/ (its options).
#pragma once

#include "host/cli/options.h"

namespace host::cli {

extern const Option panelOptions[];

// panel show|move|size|add|remove PANEL ...: exit 0 when done, 1 when the file cannot be
// written, 2 on bad arguments or an edit refused.
int panelCommand(const Invocation& in);

}  // namespace host::cli
