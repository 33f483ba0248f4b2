// Benchmark: the module side of one panel update, per gauge.
// Uses the test bench and the platform seam.
//
// The module side of one panel update, per gauge: the gauge's update routine and every value
// and text callback the panel system makes for it in that update (with generate and draw, which
// only forward), measured through the test bench's quiet panel, which itself only walks the
// element tree and copies variables in. Variables hold cruise values; the "changing" runs move every variable
// each update so texts and needles never repeat.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "module.h"
#include "module_list.h"

namespace {

// Cruise values of every variable the gauges read.
const std::pair<uint32_t, double> cruise[] = {
    {16, 0x0345},  {17, 1},     {18, 0x105},  {21, 1},     {23, 0x1030},  {24, 0x0995}, {26, 0},
    {27, 0x2310},  {29, 1},     {38, 0x1200}, {74, 8500},  {75, 1013},    {76, 29.92},  {83, 274.5},
    {103, 1},      {105, 0},    {106, 1},     {107, 275},  {108, 1},      {109, 8500},  {111, 0},
    {112, 0},      {120, -500}, {131, 1},     {132, 3},    {136, 20000},  {144, 8000},  {147, 9000},
    {148, 25000},  {152, 25000}, {166, 1},    {167, 3},    {171, 20000},  {179, 8000},  {182, 9000},
    {183, 25000},  {187, 25000}, {335, 0},    {350, 0.06},
};

// Each gauge loaded, installed and initialized once, and kept for the whole run.
testbench::Module& loaded(const std::string& path) {
    static std::vector<std::pair<std::string, testbench::Module*>> all;
    if (all.empty()) testbench::panel().resetQuiet();
    for (auto& [p, m] : all)
        if (p == path) return *m;
    auto* m = new testbench::Module(path.c_str());
    if (m->loaded()) {
        m->query();
        m->install();
        m->initialize();
    }
    all.push_back({path, m});
    return *m;
}

void setCruise() {
    for (auto [token, value] : cruise) testbench::panel().simulator.set(token, value);
}

void oneUpdate(benchmark::State& state, const std::string& path, bool changing) {
    testbench::Module& m = loaded(path);
    if (!m.loaded()) {
        state.SkipWithError(m.error());
        return;
    }
    setCruise();
    std::vector<std::pair<double*, double>> slots;
    for (auto [token, value] : cruise) slots.push_back({testbench::panel().simulator.slot(token), value});
    uint32_t callbacksBefore = testbench::panel().counts.callbacks;
    double step = 0;
    for (auto _ : state) {
        if (changing) {
            step += 1;
            for (auto [at, value] : slots) *at = value + step;
        }
        m.frame();
    }
    state.counters["elements"] = m.tree().size();
    state.counters["callbacks/update"] =
        double(testbench::panel().counts.callbacks - callbacksBefore) / double(state.iterations());
}

int registerAll() {
    for (const testbench::BuiltModule& built : testbench::builtModules()) {
        const std::string path = built.path;
        benchmark::RegisterBenchmark(("module_update/" + built.name).c_str(),
                                     [path](benchmark::State& s) { oneUpdate(s, path, false); });
        benchmark::RegisterBenchmark(("module_update_changing/" + built.name).c_str(),
                                     [path](benchmark::State& s) { oneUpdate(s, path, true); });
    }
    return 0;
}

const int registered = registerAll();

}  // namespace

BENCHMARK_MAIN();
