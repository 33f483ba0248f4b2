// Benchmark: opening an aircraft's panel as `panelhost render --panel` and `lint` do: the file
// read with its backgrounds, every module its lines name looked up and opened (those the host
// cannot run become placeholders with their warnings), one update, and every window drawn at
// its design size. The sample panel (five gauges that run) beside the largest published panel
// file in the shared test data (19 windows, most gauges placeholders), when that folder is there.
// Uses the panel host (panels/windows.h) and the test bench's module folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace

BENCHMARK_CAPTURE(openPanel, sample, std::string(SOURCE_DIR) + "/panels/p9v_twin/panel/panel.cfg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPanel, largest_published, std::string(TEST_DATA_DIR) + "/panels-wild/757glass/panel.cfg")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
