// The scenario steps for panels (panel, click window, render window, compare window) run in
// the host's scenario runner: what a step prints, and a table of bad steps each stopping the
// run with its message and leaving the panel as it was. Uses the host's scenarios and the
// native modules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/runs/scenario.h"
#include "panel_files.h"

using namespace host;
using namespace panels;

namespace {

class PanelScenario : public PanelFolder {
protected:
    void SetUp() override {
        PanelFolder::SetUp();
        write("panel/panel.cfg",
              "[Window Titles]\nWindow00=Main\nWindow02=Copy\n"
              "[Window00]\nsize_mm=400,200\n"
              "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 10, 20, 150\n"
              "[Window02]\nsize_mm=300,117\n"
              "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 0, 0, 300\n");
        write("lost.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400,200\n"
                          "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 10, 20, 150\n"
                          "gauge01=lost_module!Lost, 0, 0\n");
        fs::create_directories(dir / "out");
    }

    // Runs the scenario text from the test's folder; returns the transcript.
    std::string run(const std::string& text, int& result) {
        std::vector<ScenarioStep> steps;
        std::string error;
        EXPECT_TRUE(parseScenario(text, steps, error)) << error;
        ScenarioOptions options;
        options.moduleDirs = {MODULE_DIR};
        options.baseDir = dir.string();
        options.outputDir = (dir / "out").string();
        std::ostringstream transcript;
        result = runScenario(steps, options, transcript, panel);
        return transcript.str();
    }

    Panel panel;
};

}  // namespace

TEST_F(PanelScenario, OpensAPanelAndClicksAndDrawsItsWindows) {
    int result = -1;
    const std::string transcript = run("panel panel/panel.cfg\n"
                                       "click window 0 150 70\n"
                                       "update 1\n"
                                       "click window 2 280 100\n"
                                       "click window 0 5 5\n"
                                       "click window 0 100 30\n"
                                       "render window 0 main.png scale 2 mouse\n"
                                       "render window 2 copy.png\n",
                                       result);
    EXPECT_EQ(result, 0) << transcript;
    const char* expected[] = {
        "  window 0 \"Main\": 400x200, no background, 1 gauge\n"
        "    gauge00 cowl_flaps at 10,20 size 150x58.5\n"
        "  window 2 \"Copy\": 300x117, no background, 1 gauge, not opened by the simulator\n"
        "    gauge00 cowl_flaps at 0,0 size 300x117\n",
        "> click window 0 150 70\n  reaches cowl_flaps at 280,100\n",
        "> click window 2 280 100\n  reaches cowl_flaps at 280,100\n",
        "> click window 0 5 5\n  no gauge there\n",
        "> click window 0 100 30\n  reaches cowl_flaps at 180,20\n  no rectangle\n",
        "  rendered main.png 800x400\n",
        "  rendered copy.png 300x117\n",
    };
    for (const char* e : expected) EXPECT_NE(transcript.find(e), std::string::npos) << e << "\nin:\n" << transcript;
    EXPECT_EQ(panel.modules().size(), 1u) << "one instance for both windows";
    EXPECT_TRUE(fs::exists(dir / "out" / "main.png"));
}

TEST_F(PanelScenario, AGaugeThatCannotRunIsAPlaceholderThatTakesNoClicks) {
    int result = -1;
    const std::string transcript = run("panel lost.cfg\n"
                                       "click window 0 50 50\n"
                                       "click window 0 150 70\n"
                                       "kill cowl_flaps\n"
                                       "render window 0 killed.png\n"
                                       "unload cowl_flaps\n"
                                       "click window 0 150 70\n",
                                       result);
    EXPECT_EQ(result, 0) << transcript;
    const char* expected[] = {
        "> panel lost.cfg\n"
        "  warning: lost.cfg:6: gauge lost_module!Lost: no such module; shown as a placeholder\n"
        "  window 0 \"Main\": 400x200, no background, 2 gauges\n"
        "    gauge00 cowl_flaps at 10,20 size 150x58.5\n"
        "    gauge01 lost_module!Lost at 0,0 size 100x100, placeholder: no such module\n",
        "> click window 0 50 50\n  reaches cowl_flaps at 80,60\n",
        "> click window 0 150 70\n  reaches cowl_flaps at 280,100\n",
        "  rendered killed.png 400x200\n",
        "> unload cowl_flaps\n",
    };
    for (const char* e : expected) EXPECT_NE(transcript.find(e), std::string::npos) << e << "\nin:\n" << transcript;
    EXPECT_NE(transcript.rfind("> click window 0 150 70\n  no gauge there\n"), std::string::npos)
        << "a gauge unloaded by a step becomes a placeholder:\n" << transcript;
}

TEST_F(PanelScenario, BadStepsStopTheRunWithTheirMessage) {
    struct Case {
        std::string steps;
        std::string says;
        size_t modulesAfter;
        const char* why;
    };
    const Case cases[] = {
        {"click window 0 1 1\n", "no panel is open (a 'panel PANEL.CFG' step opens one)", 0, "no panel yet"},
        {"panel absent.cfg\n", "absent.cfg: not found", 0, "no such file"},
        {"panel panel/panel.cfg\nclick window 1 1 1\n", "panel/panel.cfg has no window 1", 1, "no such window"},
        {"panel panel/panel.cfg\nclick window 0 1\n", "usage: click window N X Y", 1, "a word short"},
        {"panel panel/panel.cfg\nclick window 0 left 1\n", "not a finite number: left", 1, "a word for a number"},
        {"panel panel/panel.cfg\nclick window 100 1 1\n", "panel/panel.cfg has no window 100", 1, "no such cockpit"},
        {"panel panel/panel.cfg\nclick window 200 1 1\n", "a window number is a whole number from 0 to 199, got 200",
         1, "window numbers end at 199"},
        {"panel panel/panel.cfg\nrender window 0 ../main.png\n", "a picture is named by a path inside the output folder",
         1, "a picture outside the output folder"},
        {"panel panel/panel.cfg\nrender window 0 main.png scale 0\n", "a window's scale is above 0 and at most 8", 1,
         "no scale"},
        {"panel panel/panel.cfg\nrender window 0 main.png hidden\n", "unexpected word 'hidden' (after the file: scale S, mouse)",
         1, "hidden is for one gauge"},
        {"panel panel/panel.cfg\ncompare window 0 main.png scale 1 tolerance 3 hidden\n",
         "unexpected word 'hidden' (after the reference: scale S, tolerance T, budget PIXELS, mouse)", 1,
         "hidden is for one gauge"},
        {"panel panel/panel.cfg\nrender window 0 main.png scale 8 scale 8 mouse extra\n", "usage: render window N FILE.png",
         1, "too many words"},
        {"panel panel/panel.cfg\ncompare window 0 absent.png\n", "cannot read reference", 1, "no reference"},
    };
    for (const Case& c : cases) {
        Panel fresh;
        std::vector<ScenarioStep> steps;
        std::string error;
        ASSERT_TRUE(parseScenario(c.steps, steps, error)) << error;
        ScenarioOptions options;
        options.moduleDirs = {MODULE_DIR};
        options.baseDir = dir.string();
        options.outputDir = (dir / "out").string();
        std::ostringstream transcript;
        EXPECT_EQ(runScenario(steps, options, transcript, fresh), 2) << c.why << ":\n" << transcript.str();
        EXPECT_NE(transcript.str().find(c.says), std::string::npos) << c.why << ":\n" << transcript.str();
        EXPECT_EQ(fresh.modules().size(), c.modulesAfter) << c.why;
    }
}
