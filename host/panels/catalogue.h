// The gauges a panel designer can add: every module file of this build's kind in the folders a
// panel's modules are looked up in, each with its gauge's name, its default size in design
// units and a picture of it at rest. A module the panel runs already is read as it runs; any
// other is loaded on its own, its elements installed by the host without running one of its
// routines, and unloaded again, so reading the list changes nothing in the running panel.
// Uses: core/, render/ and panels/.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/core/panel.h"
#include "host/render/image.h"
#include "host/render/render.h"

namespace host {

struct CatalogueEntry {
    std::string module;      // as a gauge line names it: the file name without its extension
    std::string file;        // where it was found
    std::string gauge;       // the gauge's name, empty when it holds none
    int width = 0;           // its default size in design units (the header's millimetres)
    int height = 0;          // the width's share of its background's aspect
    bool running = false;    // named in `running`
    std::string why;         // why it cannot be added, empty when it can
    Image picture;           // at rest; 0 wide when it cannot be drawn
};

// The most module files one list reads.
constexpr size_t maxCatalogueEntries = 200;

// Every module file in `dirs` (see panelModuleDirs), in folder order and by name within a
// folder, each name once as a lookup finds it first; `running` names the modules a panel runs
// already.
std::vector<CatalogueEntry> moduleCatalogue(Renderer& renderer, const std::vector<std::string>& dirs,
                                            const std::set<std::string>& running);

}  // namespace host
