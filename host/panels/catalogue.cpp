// The gauges a designer can add, read from the module files in the lookup folders.
// Uses: core/ and panels/.
#include "host/panels/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>

#include "host/core/module_file.h"
#include "host/panels/panel_file.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// Lowers the extension before comparing, so a module file whose extension is written in capitals
// still counts.
bool hasModuleExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == moduleExtension();
}

// The module files of one folder, by name; none when it cannot be listed.
std::vector<fs::path> moduleFilesIn(const std::string& dir) {
    std::vector<fs::path> files;
    std::error_code failed;
    // A folder that cannot be opened yields no files, and a listing error partway through ends the
    // walk with the files found so far.
    fs::directory_iterator it(dir, failed), end;
    for (; !failed && it != end; it.increment(failed)) {
        std::error_code notRegular;
        // The error_code form of is_regular_file returns false on failure, so an entry that cannot
        // be checked is skipped instead of throwing.
        if (it->is_regular_file(notRegular) && hasModuleExtension(it->path())) files.push_back(it->path());
    }
    // Sorting the paths puts the files of one folder in name order, which moduleCatalogue relies
    // on for its order and for which file of a name wins.
    std::sort(files.begin(), files.end());
    return files;
}

// Name, default size and picture of a module whose elements are installed.
void describe(CatalogueEntry& e, Renderer& renderer, const Module& m) {
    const GaugeHeader* header = m.gauge.header;
    e.gauge = header->name ? header->name : "";
    const Rect background = renderer.background(m);
    // The first reason found is kept: no gauge name, then an empty background, then a default size
    // of zero or above the design limit.
    if (e.gauge.empty()) e.why = m.name + " holds no gauge";
    else if (background.empty()) e.why = m.name + "'s gauge shows nothing";
    else if (header->defaultSize == 0 || header->defaultSize > uint32_t(panelLimits::maxDesignSide))
        e.why = m.name + " has no usable default size (" + std::to_string(header->defaultSize) + " mm)";
    if (!e.why.empty()) return;
    e.width = int(header->defaultSize);
    // Height follows the background's aspect, rounded and at least 1: a 80 mm default over a
    // 200x100 background gives 80*100/200 = 40.
    e.height = std::max(1, int(std::lround(double(e.width) * background.height / background.width)));
    e.picture = renderer.render(m, RenderOptions{});
}

}  // namespace

std::vector<CatalogueEntry> moduleCatalogue(Renderer& renderer, const std::vector<std::string>& dirs,
                                            const std::set<std::string>& running) {
    std::vector<CatalogueEntry> out;
    std::set<std::string> named;
    for (const std::string& dir : dirs)
        for (const fs::path& file : moduleFilesIn(dir)) {
            // The cap is checked before each file is read, so the list never passes
            // maxCatalogueEntries and later files and folders go unread.
            if (out.size() == maxCatalogueEntries) return out;
            CatalogueEntry e;
            e.module = moduleName(file.string());
            e.file = file.string();
            // A name already taken by an earlier folder is skipped without being loaded; since it
            // is never pushed, it does not count toward the cap.
            if (!named.insert(e.module).second) continue;
            e.running = running.count(e.module) != 0;
            Panel alone;
            // Each module is loaded into a Panel of its own; when loading fails, `why` holds the
            // load error and the entry is still listed, with no picture.
            Module* m = alone.load(e.file, e.why);
            if (m) {
                alone.installAtRest(*m);
                describe(e, renderer, *m);
                alone.unload(m);
            }
            out.push_back(std::move(e));
        }
    return out;
}

}  // namespace host
