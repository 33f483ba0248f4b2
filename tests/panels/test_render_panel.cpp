// panelhost render --panel as a separate process, on a small panel and on bad input: every
// mistake ends with its own message and exit 1 or 2, never a signal or a guess. Uses POSIX
// process calls and the built panelhost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "panel_files.h"

extern char** environ;

namespace {

using namespace panels;

struct Outcome {
    int exitCode = -1;  // -1 when ended by a signal
    std::string output;  // standard output and error together
};

Outcome run(std::vector<std::string> words, const fs::path& dir) {
    words.insert(words.begin(), PANELHOST);
    words.push_back("--modules");
    words.push_back(MODULE_DIR);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const fs::path log = dir / "output.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    Outcome o;
    const bool started = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    if (!started) return o;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    std::ifstream in(log);
    o.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return o;
}

using RenderPanel = PanelFolder;

}  // namespace

TEST_F(RenderPanel, DrawsAWindowOrSaysWhatIsWrong) {
    const std::string cowl = "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 10, 20, 150\n";
    const std::string good = write("good.cfg", "[Window Titles]\nWindow00=Main\nWindow03=Other\n"
                                               "[Window00]\nsize_mm=400,200\n" + cowl +
                                               "[Window03]\nsize_mm=100,50\n");
    const std::string lost = write("lost.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400,200\n"
                                               "gauge00=lost_module!Lost, 0, 0\n");
    const std::string huge = write("huge.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=16384,2000\n");
    const std::string broken = write("broken.cfg", "[Window Titles]\nWindow00 Main\n");
    const std::string out = (dir / "w.png").string();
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
        {{"render", "--panel", broken}, 2, "broken.cfg:2: neither a [section] nor a KEY=VALUE line",
         "a malformed line"},
        {{"render", "--panel", lost, "-o", out}, 1, "lost.cfg:5: module not found: lost_module", "a missing module"},
        {{"render", "--panel", huge, "--scale", "2", "-o", out}, 1, "would be 32768 x 4000 pixels", "too large"},
        {{"render", "--panel", good, "--window", "5"}, 2, "has no window 5 (its windows: 0, 3)", "no such window"},
        {{"render", "--panel", good, "--window", "100"}, 2, "--window wants a whole number from 0 to 99",
         "window numbers end at 99"},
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
    for (const Case& c : cases) {
        const Outcome o = run(c.words, dir);
        EXPECT_EQ(o.exitCode, c.exitCode) << c.why << ": " << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.why << ": " << o.output;
    }
}
