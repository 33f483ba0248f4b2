// The scenario steps for panels (panel, click window, render window, compare window, and the
// edits panel move|size|add|remove|undo|redo|diff|save|revert) run in the host's scenario runner: what a
// step prints, what an edit does to the windows and to the file on disk, and a table of bad
// steps each stopping the run with its message and leaving the panel as it was. Uses the
// host's scenarios and the native modules.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/runs/scenario.h"
#include "panel_files.h"

using namespace host;
using namespace panels;

namespace {

// The fixture's Panel outlives each run, so tests can count its modules afterward; SetUp writes
// two panels and creates the output folder.
class PanelScenario : public PanelFolder {
protected:
    void SetUp() override {
        // The base SetUp runs before anything is written.
        PanelFolder::SetUp();
        // Window 0 holds the gauge at 10,20 with width 150 and window 2 holds it at 0,0 with width
        // 300; the expected sizes 150x58.5 and 300x117 show the same gauge at half and at full
        // size, and Window02, after a gap following Window00, is reported as not opened by the
        // simulator.
        write("panel/panel.cfg",
              "[Window Titles]\nWindow00=Main\nWindow02=Copy\n"
              "[Window00]\nsize_mm=400,200\n"
              "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 10, 20, 150\n"
              "[Window02]\nsize_mm=300,117\n"
              "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 0, 0, 300\n");
        write("lost.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400,200\n"
                          "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 10, 20, 150\n"
                          "gauge01=lost_module!Lost, 0, 0\n");
        // Render steps write their pictures here, and a path that leads out of this folder is
        // refused.
        fs::create_directories(dir / "out");
    }

    // The file is read in binary, so CR LF endings are compared byte for byte.
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
        // The fixture's panel is used, so the modules opened by steps remain there for checks
        // after the run.
        result = runScenario(steps, options, transcript, panel);
        return transcript.str();
    }

    Panel panel;
};

}  // namespace

// In window 0 the gauge starts at 10,20 at half size, so the click 150,70 reaches (150-10)*2,
// (70-20)*2 = 280,100, the same point the click 280,100 reaches in the full-size window 2; 100,30
// gives 180,20, and 5,5 lies left of the gauge.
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
    // The window summary prints before any click, and scale 2 doubles 400x200 to 800x400.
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
    // Both windows name cowl_flaps, yet only one instance is opened.
    EXPECT_EQ(panel.modules().size(), 1u) << "one instance for both windows";
    EXPECT_TRUE(fs::exists(dir / "out" / "main.png"));
}

// The placeholder covers 0,0 to 100,100, yet the click 50,50 reaches cowl_flaps at (50-10)*2,
// (50-20)*2 = 80,60, so the placeholder takes no clicks; the killed gauge still lets the window
// draw at 400x200.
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
    // This text can only match the second click at 150,70, made after the unload, since the first
    // click reached the gauge.
    EXPECT_NE(transcript.rfind("> click window 0 150 70\n  no gauge there\n"), std::string::npos)
        << "a gauge unloaded by a step becomes a placeholder:\n" << transcript;
}

// Each case gets a fresh Panel, so modulesAfter is what that case opened: 0 when the failing step
// came before any panel, 1 when panel/panel.cfg with its single module was already open; every
// case must end its run with 2.
TEST_F(PanelScenario, BadStepsStopTheRunWithTheirMessage) {
    struct Case {
        std::string steps;
        std::string says;
        size_t modulesAfter;
        const char* why;
    };
    // Window 100 is a number in range that the panel lacks, while 200 is outside 0 to 199; the
    // doubled scale and the trailing word give render too many words.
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
        // The setup matches run(), but on the fresh panel, and a parse failure stops the case at
        // once.
        EXPECT_EQ(runScenario(steps, options, transcript, fresh), 2) << c.why << ":\n" << transcript.str();
        EXPECT_NE(transcript.str().find(c.says), std::string::npos) << c.why << ":\n" << transcript.str();
        EXPECT_EQ(fresh.modules().size(), c.modulesAfter) << c.why;
    }
}

// An author's file as written: CR LF, a comment, a key the host does not read.
const std::string editedFile = "[Window Titles]\r\nWindow00=Main\r\n\r\n"
                               "; the flaps sit low on the main panel\r\n"
                               "[Window00]\r\nsize_mm=400,200\r\nvisible=1\r\n"
                               "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s,  10, 20, 150\r\n";

TEST_F(PanelScenario, EditsMoveTheGaugesAndSaveChangesOnlyTheirLines) {
    write("edit/panel.cfg", editedFile);
    int result = -1;
    // After the move to 200,100 the click 50,50 hits nothing, and 340,150 reaches (340-200)*2,
    // (150-100)*2 = 280,100; remove, undo and redo leave gauge01 removed, so only gauge00's line
    // differs when saved, and the second save finds nothing to save.
    const std::string transcript = run("panel edit/panel.cfg\n"
                                       "panel move 0 0 200 100\n"
                                       "click window 0 50 50\n"
                                       "click window 0 340 150\n"
                                       "panel add 0 engine_set!QTX-K7M-Engine-Set-CFS-v1s 0 0 100\n"
                                       "click window 0 10 10\n"
                                       "panel size 0 0 100 39\n"
                                       "panel diff\n"
                                       "panel remove 0 1\n"
                                       "panel undo\n"
                                       "panel redo\n"
                                       "render window 0 edited.png\n"
                                       "panel save\n"
                                       "panel save\n",
                                       result);
    EXPECT_EQ(result, 0) << transcript;
    // The diff line keeps the file's CR LF, exactly as it was read.
    const char* expected[] = {
        "> panel move 0 0 200 100\n  moved [Window00] gauge00 to 200,100 (line 8)\n",
        "> click window 0 50 50\n  no gauge there\n",
        "> click window 0 340 150\n  reaches cowl_flaps at 280,100\n",
        "  added [Window00] gauge01 engine_set!QTX-K7M-Engine-Set-CFS-v1s at 0,0 (line 9)\n",
        "> click window 0 10 10\n  reaches engine_set at",
        "  sized [Window00] gauge00 to 100x39 (line 8)\n",
        "  -gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s,  10, 20, 150\r\n",
        "  removed [Window00] gauge01 (line 9)\n",
        "> panel undo\n  took back the edit of line 9\n",
        "> panel redo\n  made again the edit of line 9\n",
        "> panel save\n  saved edit/panel.cfg, 1 line changed; the file as it was kept beside it as .bak\n",
        "> panel save\n  no unsaved edits\n",
    };
    for (const char* e : expected) EXPECT_NE(transcript.find(e), std::string::npos) << e << "\nin:\n" << transcript;
    EXPECT_NE(panel.find("engine_set"), nullptr) << "an added gauge's module is opened";

    // The file expected on disk is the original with only gauge00's text replaced, so the comment,
    // the blank line, the visible key and the CR LF endings are kept, and so are the two spaces
    // after the first comma, with the new height also following two spaces.
    std::string wanted = editedFile;
    const std::string was = "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s,  10, 20, 150";
    wanted.replace(wanted.find(was), was.size(), "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s,  200, 100, 100,  39");
    EXPECT_EQ(read("edit/panel.cfg"), wanted) << "only the gauge's line changes";
    // The backup holds the file as it was before the first save.
    EXPECT_EQ(read("edit/panel.cfg.bak"), editedFile);
}

// A window's size and background and a gauge's number are edits of their lines too: the
// window is drawn at its new size, and a background the folder does not hold is a warning.
TEST_F(PanelScenario, WindowEditsRedrawTheWindowAtItsNewSize) {
    // Edits of a window and of a gauge number use the same line tracking; three undos take back
    // the background, the renumbering and the window size, leaving no unsaved edits.
    write("edit/panel.cfg", editedFile);
    int result = -1;
    // The click 30,25 still lands in the renumbered gauge at 10,20, at 40,10 inside it; the
    // missing background is only a warning, so the run ends with 0 and the window renders plain at
    // 500x250.
    const std::string transcript = run("panel edit/panel.cfg\n"
                                       "panel window-size 0 500 250\n"
                                       "render window 0 sized.png\n"
                                       "panel renumber 0 0 7\n"
                                       "click window 0 30 25\n"
                                       "panel background 0 missing.bmp\n"
                                       "render window 0 plain.png\n"
                                       "panel undo\n"
                                       "panel undo\n"
                                       "panel undo\n"
                                       "panel diff\n",
                                       result);
    EXPECT_EQ(result, 0) << transcript;
    const char* expected[] = {
        "  sized [Window00] to 500x250 (line ",
        "> render window 0 sized.png\n  rendered sized.png 500x250\n",
        "  renumbered [Window00] gauge00 as gauge07 (line 8)\n",
        "> click window 0 30 25\n  reaches cowl_flaps",
        "  gave [Window00] the background missing.bmp (line ",
        "> render window 0 plain.png\n  rendered plain.png 500x250\n",
        "> panel diff\n  no unsaved edits\n",
    };
    for (const char* e : expected) EXPECT_NE(transcript.find(e), std::string::npos) << e << "\nin:\n" << transcript;
}

// A StepRunner is driven one step at a time, so the file can change on disk between steps while
// the runner keeps what it read.
TEST_F(PanelScenario, ASaveIsRefusedWhenTheFileChangedOnDiskUntilForcedOrReadAgain) {
    write("edit/panel.cfg", editedFile);
    std::vector<ScenarioStep> steps;
    std::string error;
    ASSERT_TRUE(parseScenario("panel edit/panel.cfg\npanel move 0 0 1 2\n", steps, error)) << error;
    ScenarioOptions options;
    options.moduleDirs = {MODULE_DIR};
    options.baseDir = dir.string();
    options.outputDir = (dir / "out").string();
    StepRunner runner(panel, options, nullptr, false);
    StepOutcome outcome;
    for (const ScenarioStep& step : steps) ASSERT_TRUE(runner.run(step, outcome, error)) << error;

    // Appending a gauge01 line after the read changes the file under the runner, which still holds
    // an unsaved move of gauge00.
    const std::string elsewhere = editedFile + "gauge01=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 0, 0\r\n";
    write("edit/panel.cfg", elsewhere);
    struct Case {
        const char* step;
        bool runs;
        std::string onDisk;
        const char* why;
    };
    // The cases run in order on the same runner: save and save now are refused, revert reads the
    // file again and drops the move so the next save has nothing to write, and then a move of the
    // reread gauge01 is saved; an empty onDisk skips the check, since the last save is checked
    // after the loop.
    const Case cases[] = {
        {"panel save", false, elsewhere, "changed on disk since it was read"},
        {"panel save now", false, elsewhere, "only force follows save"},
        {"panel revert", true, elsewhere, "read again, the edit dropped"},
        {"panel save", true, elsewhere, "nothing left to save"},
        {"panel move 0 1 5 6", true, elsewhere, "the line read again is there to edit"},
        {"panel save", true, "", "saved over the file read again"},
    };
    for (const Case& c : cases) {
        // The step is built by hand from words split on whitespace; the runner's state carries
        // over from case to case.
        ScenarioStep step{1, {}};
        std::istringstream words(c.step);
        for (std::string word; words >> word;) step.words.push_back(word);
        EXPECT_EQ(runner.run(step, outcome, error), c.runs) << c.why << ": " << error;
        if (!c.onDisk.empty()) {
            EXPECT_EQ(read("edit/panel.cfg"), c.onDisk) << c.why;
        }
    }
    // The backup is the file as read again, not the original, and gauge01's 0, 0 became 5, 6 with
    // no width added.
    EXPECT_EQ(read("edit/panel.cfg.bak"), elsewhere);
    EXPECT_NE(read("edit/panel.cfg").find("gauge01=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 5, 6\r\n"), std::string::npos);

    // gauge00 is moved to 7,8 and then the original text is put back on disk, so the file again
    // differs from what the runner read; only save force writes over it, and the saved line keeps
    // the original spacing and width 150.
    ScenarioStep forced{1, {"panel", "move", "0", "0", "7", "8"}};
    ASSERT_TRUE(runner.run(forced, outcome, error)) << error;
    write("edit/panel.cfg", editedFile);
    ScenarioStep save{1, {"panel", "save", "force"}};
    EXPECT_TRUE(runner.run(save, outcome, error)) << "force writes over a file changed on disk: " << error;
    EXPECT_NE(read("edit/panel.cfg").find("cowl_flaps!QTX-K7M-Cowlflaps-v4s,  7, 8, 150"), std::string::npos);
}

// Each failing case runs on a fresh panel and must end with 2, and afterward the file must still
// be byte for byte editedFile, so no edit reaches disk.
TEST_F(PanelScenario, BadEditsStopTheRunAndChangeNothing) {
    write("edit/panel.cfg", editedFile);
    struct Case {
        std::string steps;
        std::string says;
        const char* why;
    };
    // The expected texts are fragments: "gauge05" and "window" need only appear, and a size with
    // width 0 need only name the file.
    const Case cases[] = {
        {"panel move 0 0 1 1\n", "no panel is open (a 'panel PANEL.CFG' step opens one)", "no panel yet"},
        {"panel save\n", "no panel is open", "nothing to save into"},
        {"panel edit/panel.cfg\npanel move 0 5 1 1\n", "gauge05", "no such gauge line"},
        {"panel edit/panel.cfg\npanel move 3 0 1 1\n", "window", "no such window"},
        {"panel edit/panel.cfg\npanel move 0 0 1\n", "usage: panel move WINDOW GAUGE X Y", "a word short"},
        {"panel edit/panel.cfg\npanel move 0 0 left 1\n", "X is a whole number", "a word for a number"},
        {"panel edit/panel.cfg\npanel size 0 0 0\n", "edit/panel.cfg", "no width"},
        {"panel edit/panel.cfg\npanel add 0 nothing 1 1 1 1 1\n", "usage: panel add", "too many words"},
        {"panel edit/panel.cfg\npanel remove 0 0 0\n", "usage: panel remove WINDOW GAUGE", "a word too many"},
        {"panel edit/panel.cfg\npanel save please\n", "usage: panel save [force]", "only force follows save"},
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
        EXPECT_EQ(read("edit/panel.cfg"), editedFile) << c.why;
    }
}
