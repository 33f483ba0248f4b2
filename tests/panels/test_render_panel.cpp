// panelhost render --panel and lint as separate processes, on a small panel and on bad input:
// every mistake ends with its own message and exit 1 or 2, never a signal or a guess, and what
// the simulator passes over is a warning unless --strict. Uses the test
// bench's process runner and the built panelhost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_files.h"
#include "process.h"

namespace {

using namespace panels;

using Outcome = testbench::ProcessOutcome;

// panelhost with these words and the built modules, printing into a file in `dir`.
Outcome run(std::vector<std::string> words, const fs::path& dir) {
    // The executable goes in front so the caller's words become its arguments; words is taken by
    // value, so the caller's vector is left as it was.
    words.insert(words.begin(), PANELHOST);
    // The module folder is appended after the caller's words on every run, so even the cases that
    // expect a usage error run with the built modules given.
    words.push_back("--modules");
    words.push_back(MODULE_DIR);
    // Output goes to output.txt in dir, and each run writes it again; the exit code and the
    // printed text in the outcome are all the cases check.
    return testbench::runProcess(std::move(words), dir / "output.txt");
}

using RenderPanel = PanelFolder;

}  // namespace

// Each case must match its exit code exactly, but its expected text need only appear somewhere in
// the output, so a fragment like "(250x125)" is enough; exit 0 is success, 1 a lint warning or a
// picture too large, and 2 a bad argument or a file that cannot be used.
TEST_F(RenderPanel, DrawsAWindowOrSaysWhatIsWrong) {
    // The width 150 is given with no height; lint later reports this gauge as 150x58.5, the height
    // following from the width.
    const std::string cowl = "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 10, 20, 150\n";
    const std::string good = write("good.cfg", "[Window Titles]\nWindow00=Main\nWindow03=Other\n"
                                               "[Window00]\nsize_mm=400,200\n" + cowl +
                                               "[Window03]\nsize_mm=100,50\n");
    const std::string lost = write("lost.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400,200\n"
                                               "gauge00=lost_module!Lost, 0, 0\n");
    // At scale 2 this window would need 32768 x 4000 pixels, which render refuses with exit 1
    // instead of drawing.
    const std::string huge = write("huge.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=16384,2000\n");
    // Without an '=' the title line names no window, so render and lint both stop with "no
    // windows" and exit 2.
    const std::string broken = write("broken.cfg", "[Window Titles]\nWindow00 Main\n");
    // The file is written under Aircraft/Twin/Panel, so passing the Twin folder finds panel.cfg
    // inside it, while the same path with "twin" in lower case is not found.
    const std::string clean = write("Aircraft/Twin/Panel/panel.cfg", "[Window Titles]\nWindow00=Main\n"
                                                                   "[Window00]\nsize_mm=400,200\n" + cowl);
    // Every drawing case writes this same picture over the last; only the printed "wrote ...
    // (WxH)" line is checked.
    const std::string out = (dir / "w.png").string();
    // words holds the arguments without the program and --modules; why is printed with the output
    // when a check fails.
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string says;
        const char* why;
    };
    const Case cases[] = {
        {{"render", "--panel", good, "-o", out}, 0, "wrote " + out + " (400x200)", "the first window at its size"},
        {{"render", "--panel", good, "--window", "3", "--scale", "2.5", "-o", out}, 0, "(250x125)",
         "another window at a scale"},
        {{"render", "--panel", good, "--scale", "0.5", "--mouse", "--updates", "3", "--set", "74=100", "-o", out}, 0,
         "(200x100)", "the single gauge's options apply"},
        {{"render", "--panel", (dir / "absent.cfg").string()}, 2, "absent.cfg: not found", "no such file"},
        {{"render", "--panel", broken}, 2, "broken.cfg: no windows", "nothing to draw"},
        {{"render", "--panel", lost, "-o", out}, 0, "lost.cfg:5: gauge lost_module!Lost: no such module; shown as a placeholder",
         "a missing module: drawn as a placeholder with a warning"},
        {{"render", "--panel", lost, "--strict", "-o", out}, 2, "1 warning about " + lost + " with --strict: nothing drawn",
         "a missing module with --strict"},
        {{"render", "--panel", good, "-o", out}, 0, "good.cfg:7: [Window03] comes after a break in [Window Titles]",
         "a window the simulator will not open is drawn, with a warning"},
        {{"render", "--panel", (dir / "Aircraft" / "twin").string(), "-o", out}, 2, "twin: not found",
         "the path given is taken as written; only what lies in it is found without regard to case"},
        {{"render", "--panel", (dir / "Aircraft" / "Twin").string(), "-o", out}, 0, "wrote " + out + " (400x200)",
         "an aircraft folder"},
        {{"render", "--panel", (dir / "Aircraft" / "Twin").string(), "--variant", "night"}, 2,
         "no panel.night/panel.cfg in this folder", "a variant it does not have"},
        {{"render", "cowl_flaps", "--strict"}, 2, "--strict draws a window of a panel", "--strict without a panel"},
        {{"lint", clean}, 0, clean + ": 1 window, 1 gauge (0 placeholders), 0 warnings\n"
                                     "  window 0 \"Main\": 400x200, no background, 1 gauge\n"
                                     "    gauge00 cowl_flaps at 10,20 size 150x58.5\n",
         "lint of a clean file"},
        {{"lint", lost}, 1, lost + ":5: gauge lost_module!Lost: no such module; shown as a placeholder\n" + lost +
                                ": 1 window, 1 gauge (1 placeholder), 1 warning\n",
         "lint with a warning"},
        {{"lint", broken}, 2, "broken.cfg: no windows", "lint of a file with nothing to draw"},
        {{"render", "--panel", huge, "--scale", "2", "-o", out}, 1, "would be 32768 x 4000 pixels", "too large"},
        {{"render", "--panel", good, "--window", "5"}, 2, "has no window 5 (its windows: 0, 3)", "no such window"},
        {{"render", "--panel", good, "--window", "101"}, 2, "has no window 101 (its windows: 0, 3)",
         "no virtual cockpit 01"},
        {{"render", "--panel", good, "--window", "200"}, 2, "--window wants a whole number from 0 to 199",
         "window numbers end at 199"},
        {{"render", "--panel", good, "--scale", "0"}, 2, "--scale wants a number above 0 and at most 8", "no scale"},
        {{"render", "--panel", good, "--scale", "9"}, 2, "--scale wants a number above 0 and at most 8",
         "too large a scale"},
        {{"render", "--panel", good, "--scale", "nan"}, 2, "--scale wants a number", "not a number"},
        {{"render", "--panel", good, "--hidden"}, 2, "a window shows what the panel shows", "hidden is for one gauge"},
        {{"render", "cowl_flaps", "--panel", good}, 2, "either MODULE or --panel PANEL.CFG, not both", "both"},
        {{"render", "cowl_flaps", "--window", "1"}, 2, "--window draws a window of a panel: give --panel", "no panel"},
        {{"render", "cowl_flaps", "--scale", "2"}, 2, "--scale draws a window of a panel: give --panel", "no panel"},
        {{"render"}, 2, "render wants MODULE", "nothing to draw"},
    };
    // The cases run one after another in the same folder, each as its own process.
    for (const Case& c : cases) {
        const Outcome o = run(c.words, dir);
        EXPECT_EQ(o.exitCode, c.exitCode) << c.why << ": " << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.why << ": " << o.output;
    }
}
