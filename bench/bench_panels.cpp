// Benchmark: opening an aircraft's panel as `panelhost render --panel` and `lint` do: the file
// read with its backgrounds, every module its lines name looked up and opened (those the host
// cannot run become placeholders with their warnings), one update, and every window drawn at
// its design size. The sample panel (five gauges that run) beside the largest published panel
// file in the shared test data (19 windows, most gauges placeholders), when that folder is there.
// And saving an edit of that largest file: one gauge moved, then the file written beside
// itself, forced to disk, the old one kept as .bak and the new one renamed over it (a copy in
// a scratch folder).
// Uses the panel host (panels/windows.h, panels/panel_edit.h) and the test bench's module folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fstream>
#include <iterator>

#include "host/panels/panel_edit.h"
#include "host/panels/windows.h"

namespace {

void openPanel(benchmark::State& state, const std::string& path) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no " + path).c_str());
        return;
    }
    size_t windows = 0, warnings = 0, pixels = 0;
    for (auto _ : state) {
        host::Panel panel;
        host::PanelLayout layout;
        std::string error;
        if (!host::readPanelFile(path, layout, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        host::openPanelModules(panel, layout, host::panelModuleDirs(layout, {MODULE_DIR}));
        panel.frame();
        host::Renderer renderer;
        pixels = 0;
        for (const host::PanelWindow& window : layout.windows) {
            host::Image picture;
            if (!host::renderWindow(renderer, panel, layout, window, 1, {}, picture, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            pixels += size_t(picture.width) * size_t(picture.height);
            benchmark::DoNotOptimize(picture.rgba.data());
        }
        windows = layout.windows.size();
        warnings = layout.warnings.size();
    }
    state.counters["windows"] = double(windows);
    state.counters["warnings"] = double(warnings);
    state.counters["Mpixels"] = double(pixels) / 1e6;
}

void savePanel(benchmark::State& state, const std::string& path) {
    namespace fs = std::filesystem;
    if (!fs::exists(path)) {
        state.SkipWithError(("no " + path).c_str());
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("bench-save-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "panel.cfg").string();
    fs::copy_file(path, file, fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);  // the shared data is read-only
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    int window = -1, gauge = 0, x = 0, y = 0;
    {
        host::PanelEditor e;
        if (!e.load(bytes, "panel.cfg", error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (const host::PanelWindow& w : e.layout().windows)
            if (window < 0 && !w.gauges.empty()) window = w.number, gauge = w.gauges[0].number, x = w.gauges[0].x, y = w.gauges[0].y;
    }
    long trial = 0;
    for (auto _ : state) {
        host::PanelEditor e;
        if (!e.load(bytes, "panel.cfg", error) || !e.move(window, gauge, x + (++trial % 2), y, error) ||
            !host::savePanelFile(file, "panel.cfg", bytes, e.text(), false, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        bytes = e.text();
    }
    state.counters["bytes"] = double(bytes.size());
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(openPanel, sample, std::string(SOURCE_DIR) + "/panels/p9v_twin/panel/panel.cfg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPanel, largest_published, std::string(TEST_DATA_DIR) + "/panels-wild/757glass/panel.cfg")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(savePanel, largest_published, std::string(TEST_DATA_DIR) + "/panels-wild/757glass/panel.cfg")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
