// Panel files hobbyists published, read from the shared test data folder (never copied here):
// each opens with every window drawn as the file stands, the gauges the host cannot run as
// placeholders named by warnings, and each window draws our cowl flap plate where a line a
// pilot adds puts it. Skipped, saying so, where the folder is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "host/panels/windows.h"
#include "panel_files.h"

using namespace host;
using namespace panels;

namespace {

const fs::path wild = fs::path(TEST_DATA_DIR) / "panels-wild";

// Every panel file in the folder, found without regard to case.
std::vector<fs::path> wildPanels() {
    std::vector<fs::path> out;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(wild, failed)) {
        const std::string file = findInFolder(entry.path().string(), "panel.cfg");
        if (!file.empty()) out.push_back(file);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The plate as a pilot adds it to a window: its module alone (the form every simulator
// reads), at 10, 10 and 150 wide, on the line after the window's header.
constexpr const char* plateLine = "gauge99=cowl_flaps, 10, 10, 150";

class WildPanels : public PanelFolder {
protected:
    void SetUp() override {
        PanelFolder::SetUp();
        if (wildPanels().empty()) GTEST_SKIP() << "no panel files in " << wild << ": the shared test data is absent";
    }
    std::vector<std::string> dirs{MODULE_DIR};
};

}  // namespace

TEST_F(WildPanels, EveryWindowDrawsAsTheFileStands) {
    for (const fs::path& file : wildPanels()) {
        SCOPED_TRACE(file.string());
        Panel panel;
        PanelLayout layout;
        std::string error;
        ASSERT_TRUE(readPanelFile(file.string(), layout, error)) << error;
        openPanelModules(panel, layout, panelModuleDirs(layout, dirs));
        EXPECT_FALSE(layout.warnings.empty()) << "none of them runs only our gauges";
        panel.frame();
        Renderer renderer;
        for (const PanelWindow& window : layout.windows) {
            Image picture;
            EXPECT_TRUE(renderWindow(renderer, panel, layout, window, 1, {}, picture, error)) << window.section << ": " << error;
            for (const PlacedGauge& g : placeGauges(renderer, panel, layout, window)) {
                EXPECT_FALSE(g.runs()) << "no gauge of ours in these files";
                // Each placeholder is named by a warning on its line.
                bool named = false;
                for (const PanelWarning& w : layout.warnings)
                    named = named || (w.line == g.line->line && w.message.find("placeholder") != std::string::npos);
                EXPECT_TRUE(named) << window.section << " line " << g.line->line;
            }
        }
    }
}

TEST_F(WildPanels, OurPlateAddedToEachWindowRunsWhereItsLinePutsIt) {
    for (const fs::path& original : wildPanels()) {
        SCOPED_TRACE(original.string());
        const std::string text = std::regex_replace(
            readText(original), std::regex(R"((\[(Window|VCockpit)\d\d\][^\n]*\n))", std::regex::icase),
            std::string("$1") + plateLine + "\r\n");
        const std::string path = write("panel.cfg", text);
        Panel panel;
        PanelLayout layout;
        std::string error;
        ASSERT_TRUE(readPanelFile(path, layout, error)) << error;
        openPanelModules(panel, layout, panelModuleDirs(layout, dirs));
        for (int i = 0; i < 5; ++i) panel.frame();
        Renderer renderer;
        for (const PanelWindow& window : layout.windows) {
            SCOPED_TRACE(window.section);
            const std::vector<PlacedGauge> gauges = placeGauges(renderer, panel, layout, window);
            const PlacedGauge* plate = nullptr;
            for (const PlacedGauge& g : gauges)
                if (g.line->number == 99 && g.runs()) plate = &g;
            ASSERT_NE(plate, nullptr) << "the plate's line is read and its gauge runs";
            EXPECT_EQ(plate->module->name, "cowl_flaps");
            EXPECT_EQ(plate->width, 150);
            Image picture;
            ASSERT_TRUE(renderWindow(renderer, panel, layout, window, 1, {}, picture, error)) << error;
            if (window.width < 160 || window.height < 70) continue;  // too small to hold it
            // The plate is opaque where it lies: its middle is its own, whatever was below.
            const Image own = renderer.render(*plate->module, {});
            const int gx = int(plate->gaugeX(85)), gy = int(plate->gaugeY(39));
            EXPECT_EQ(pixelAt(picture, 85, 39), gaugePixelAt(own, gx, gy));
        }
    }
}
