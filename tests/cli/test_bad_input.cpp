// panelhost run as a separate process on bad input: arguments, module files and scenario steps
// a new user might give it. Every case must end with its own message and exit 1 or 2, never a
// signal, a hang or a silent guess. Uses the test bench's process runner and the built panelhost.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"

namespace {

namespace fs = std::filesystem;

using Outcome = testbench::ProcessOutcome;

// panelhost with these words and the built modules, printing into a file in `dir`.
Outcome run(const std::vector<std::string>& arguments, const fs::path& dir) {
    // The case's words go between the program and --modules MODULE_DIR, so every command can find
    // the built modules by name. Each run reuses the same output file in the test folder.
    std::vector<std::string> words = {PANELHOST};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.push_back("--modules");
    words.push_back(MODULE_DIR);
    return testbench::runProcess(std::move(words), dir / "output.txt");
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps simultaneous runs of this binary apart. Each test makes the folder
        // afresh, and TearDown removes it with everything in it.
        dir = fs::temp_directory_path() / ("panelhost-bad-input-" + std::to_string(getpid()));
        fs::create_directories(dir / "out");
        // A module file cut short, as a build still being written leaves it.
        std::ifstream whole(std::string(MODULE_DIR) + "/cowl_flaps.so", std::ios::binary);
        // These are the first 8192 bytes of a built module. The string starts zero-filled and all
        // 8192 bytes are written, so a source shorter than that leaves zeros in the tail.
        std::string bytes(8192, '\0');
        whole.read(bytes.data(), std::streamsize(bytes.size()));
        std::ofstream(dir / "short.so", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        fs::create_directories(dir / "cut");
        // The same cut bytes go under a module's own name in a folder of their own, for commands
        // that search a module folder by name, such as soak --modules.
        std::ofstream(dir / "cut" / "cowl_flaps.so", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        // Constructing the stream is enough to create the file with no bytes in it.
        std::ofstream(dir / "empty.so");
        std::ofstream(dir / "text.so") << "not a library\n";
        fs::create_directories(dir / "folder.so");
        // This FIFO never gets a writer. Its case expects panelhost to report it as not a regular
        // file rather than wait on it.
        mkfifo((dir / "fifo.so").c_str(), 0644);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Maps a name to its file in the test folder.
    std::string path(const char* name) const { return (dir / name).string(); }

    // A scenario file of these lines; its pictures go to out/.
    std::vector<std::string> scenario(const std::string& lines) {
        // Every call overwrites the same case.scn, so the scenarios of a test run one after
        // another.
        const fs::path file = dir / "case.scn";
        std::ofstream(file) << lines;
        // Pictures and references are confined to the out folder through --out. Some scenario
        // cases below give paths that leave it.
        return {"run", file.string(), "--out", (dir / "out").string()};
    }

    fs::path dir;
};

struct Case {
    std::vector<std::string> arguments;  // $NAME stands for the file NAME in the test folder
    // In the table, 1 goes with a module file or name that info, render, sheet or serve cannot
    // open. 2 goes with malformed commands, options and values, including soak finding a cut file.
    int exitCode;
    const char* message;  // part of what the command prints
    const char* reason;
};

TEST_F(BadInput, ArgumentsAndModuleFilesGetAMessageAndAnExitCode) {
    // 4294967370 is 2^32 + 74, so a token cut to 32 bits would quietly become 74; the case expects
    // a refusal instead. The --rate cases bound the rate to 1 through 100 from both sides.
    const Case cases[] = {
        {{"info", "$short.so"}, 1, "the file is incomplete", "a module file cut short"},
        {{"render", "$short.so"}, 1, "the file is incomplete", "render of a module file cut short"},
        {{"sheet", "$short.so"}, 1, "the file is incomplete", "sheet of a module file cut short"},
        {{"info", "$empty.so"}, 1, "the file is empty", "an empty file"},
        {{"info", "$folder.so"}, 1, "is a directory", "a directory named like a module"},
        {{"info", "$fifo.so"}, 1, "not a regular file", "a FIFO, which would block on opening"},
        {{"info", "$text.so"}, 1, "neither a shared library", "a file of another kind"},
        {{"info", "/bin/sh"}, 1, "does not export Linkage", "a program, not a gauge module"},
        {{"info", "no_such_module"}, 1, "module not found", "a name found in no module folder"},
        {{"render", "altimeter_pair", "--set", "74.9=1000"}, 2, "whole token", "a token with a fraction"},
        {{"render", "altimeter_pair", "--set", "4294967370=1000"}, 2, "whole token", "a token past 32 bits"},
        {{"render", "altimeter_pair", "--set", "1e2=1000"}, 2, "whole token", "a token in exponent form"},
        {{"render", "altimeter_pair", "--set", "9999=1"}, 2, "unknown variable token", "a token no gauge reads"},
        {{"render", "altimeter_pair", "--set", "38=inf"}, 2, "whole 32-bit number", "infinity for an integer variable"},
        {{"render", "altimeter_pair", "--set", "38=1.5"}, 2, "32-bit integer", "a fraction for an integer variable"},
        {{"render", "altimeter_pair", "--set", "74=high"}, 2, "not a value", "a value that is no number"},
        {{"render", "altimeter_pair", "--updates", "nan"}, 2, "--updates wants a whole number", "NaN updates"},
        {{"render", "altimeter_pair", "--updates", "-1"}, 2, "--updates wants a whole number", "negative updates"},
        {{"render", "altimeter_pair", "--updates", "2.5"}, 2, "--updates wants a whole number", "a fraction"},
        {{"render", "altimeter_pair", "--updates", "1", "--updates", "2"}, 2, "given twice", "an option twice"},
        {{"render", "altimeter_pair", "--bogus"}, 2, "unknown option", "an option no command has"},
        {{"render"}, 2, "wants MODULE", "no module"},
        {{"render", "altimeter_pair", "cowl_flaps"}, 2, "unexpected 'cowl_flaps'", "a second module"},
        {{"soak", "nan"}, 2, "SEED", "a seed that is no number"},
        {{"soak", "1", "0"}, 2, "COUNT", "no updates"},
        {{"soak", "1", "2", "3"}, 2, "unexpected '3'", "a third argument"},
        {{"frobnicate"}, 2, "unknown command", "a command that does not exist"},
        {{"serve", "$short.so", "--port", "0"}, 1, "the file is incomplete", "serve of a module file cut short"},
        {{"serve", "$fifo.so", "--port", "0"}, 1, "not a regular file", "serve of a FIFO"},
        {{"soak", "--modules", "$cut"}, 2, "the file is incomplete", "soak finding a module file cut short"},
        {{"serve", "--rate", "1e-10"}, 2, "from 1 to 100", "a rate that would spin"},
        {{"serve", "--rate", "0.05"}, 2, "from 1 to 100", "a rate too slow to stop in time"},
        {{"serve", "--rate", "1000"}, 2, "from 1 to 100", "a rate past the panel's"},
        {{"serve", "--port", "65536"}, 2, "--port", "a port past 16 bits"},
        {{"run", "$missing.scn"}, 2, "cannot read scenario", "a scenario that does not exist"},
        {{"run", "$folder.so"}, 2, "cannot read scenario", "a directory for a scenario"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        // Only a leading $ is replaced, by the rest of the word taken as a file in the test
        // folder: "$short.so" becomes dir/short.so. Other words pass unchanged.
        for (const std::string& a : c.arguments) arguments.push_back(a[0] == '$' ? path(a.c_str() + 1) : a);
        const Outcome o = run(arguments, dir);
        // Signal 0 means the process exited on its own. This is checked apart from the exit code
        // so a crash reports its signal.
        EXPECT_EQ(o.signal, 0) << c.reason << ": ended by signal " << o.signal;
        EXPECT_EQ(o.exitCode, c.exitCode) << c.reason << ":\n" << o.output;
        // The message need only appear somewhere in the output.
        EXPECT_NE(o.output.find(c.message), std::string::npos) << c.reason << ":\n" << o.output;
    }
}

TEST_F(BadInput, ScenarioStepsStopWithTheirLineAndReason) {
    struct Step {
        std::string lines;
        const char* message;
        const char* reason;
    };
    const Step cases[] = {
        {"load cowl_flaps\nload cowl_flaps\n", "line 2: cowl_flaps is loaded already", "a second load of a module"},
        {"load cowl_flaps\nunload cowl_flaps\nclick cowl_flaps 1 1\n", "line 3: module not loaded",
         "an unloaded module no longer answers"},
        {"load cowl_flaps\nrender cowl_flaps ../../x.png\n", "inside the output folder", "a picture outside --out"},
        {"load cowl_flaps\nrender cowl_flaps /tmp/x.png\n", "inside the output folder", "an absolute picture path"},
        {"load cowl_flaps\ncompare cowl_flaps ../ref.png\n", "inside the output folder", "a reference outside"},
        {"load cowl_flaps\nupdate 1 2 3\n", "usage: update [N]", "extra words on update"},
        {"load cowl_flaps extra\n", "usage: load MODULE", "extra words on load"},
        {"load cowl_flaps\nclick cowl_flaps 1 1 1\n", "usage: click", "extra words on click"},
        {"load cowl_flaps\nrender cowl_flaps x.png sideways\n", "unexpected word 'sideways'", "an unknown picture option"},
        {"load cowl_flaps\nkill cowl_flaps\nrender cowl_flaps x.png\n", "nothing to draw: cowl_flaps is not installed",
         "an empty picture is reported as such"},
        {"load cowl_flaps\nexpect keys -1\n", "from 0 to 4294967295", "a negative key event"},
        {"load cowl_flaps\nexpect keys none 5\n", "got none", "none mixed with numbers"},
        {"load cowl_flaps\nupdate nan\n", "an update count", "NaN updates"},
        {"load cowl_flaps\nupdate 10000001\n", "an update count", "more updates than a step may run"},
        {"set 74.9 1\n", "unknown variable token 74.9", "a token with a fraction"},
        {"set 4294967370 1\n", "unknown variable token 4294967370", "a token past 32 bits"},
        {"set 38 1e300\n", "32-bit integer", "an integer variable far out of range"},
        {"set 74 1e999\n", "not a value", "a double that overflows"},
        {"load cowl_flaps\nclick cowl_flaps 1.5 2\n", "not a whole 32-bit coordinate", "a fractional coordinate"},
        {"load cowl_flaps\nclick cowl_flaps 4294967396 2\n", "not a whole 32-bit coordinate", "a coordinate past 32 bits"},
        {"load cowl_flaps\nshow cowl_flaps 0\n", "has no element #0", "element numbers start at 1"},
        {"load cowl_flaps\nshow cowl_flaps 4\n", "has no element #4", "past the last element"},
        {"load cowl_flaps\nexpect text cowl_flaps 2 \"x\"\n", "is not a String", "text of an icon"},
        {"load cowl_flaps\ngenerate cowl_flaps -1\n", "a generate phase", "a negative phase"},
        {"load cowl_flaps\ncompare cowl_flaps r.png tolerance 300\n", "a tolerance", "a tolerance past 255"},
        {"frobnicate\n", "unknown step: frobnicate", "an unknown verb"},
        {"load $DIR/short.so\n", "the file is incomplete", "a scenario loading a module file cut short"},
        {"set 74 1\nsweep 74 0 1 0\n", "a sweep's period", "a sweep without a period"},
        {"sweep 74 0 1\n", "usage: sweep", "a sweep without its period"},
    };
    for (const Step& c : cases) {
        std::string lines = c.lines;
        // Only the cut-module case uses $DIR, and only its first occurrence is replaced.
        if (size_t at = lines.find("$DIR"); at != std::string::npos) lines.replace(at, 4, dir.string());
        // scenario() rewrites case.scn for each case, so no step of an earlier case carries over.
        const Outcome o = run(scenario(lines), dir);
        EXPECT_EQ(o.signal, 0) << c.reason;
        EXPECT_EQ(o.exitCode, 2) << c.reason << ":\n" << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << c.reason << ":\n" << o.output;
        EXPECT_NE(o.output.find("stopped"), std::string::npos) << c.reason << ":\n" << o.output;
    }
    // This is checked once after all cases, so a picture that any case wrote to this place would
    // be caught.
    EXPECT_FALSE(fs::exists(dir.parent_path().parent_path() / "x.png")) << "nothing written outside --out";
}

// One panel file, two commands: drawing a window and serving the panel read it and open its
// modules the same way, so with --strict (every warning an error) they stop with the same
// message and exit status.
TEST_F(BadInput, RenderAndServeGiveTheSameVerdictOnAPanelFile) {
    struct PanelCase {
        const char* text;  // the panel.cfg; empty: no file at all
        int exitCode;
        const char* message;
        const char* reason;
    };
    const PanelCase cases[] = {
        {"", 2, "panel.cfg: not found", "a panel file that does not exist"},
        {"[Window Titles]\nWindow00=Main\n", 2, "panel.cfg: no windows", "a panel without a window"},
        {"[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=100,100\ngauge00=cowl_flaps!Wrong-Name, 0,0,40\n", 2,
         "panel.cfg:6: gauge cowl_flaps!Wrong-Name: cowl_flaps holds the gauge", "a module that holds another gauge"},
        {"[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=100,100\ngauge00=no_such_module!G, 0,0,40\n", 2,
         "panel.cfg:6: gauge no_such_module!G: no such module; shown as a placeholder", "a module found nowhere"},
        {"[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=100,100\ngauge00=cowl_flaps!G, 0,left\n", 2,
         "panel.cfg:6: gauge00: its y is a whole number", "a gauge line the reader passes over"},
    };
    for (const PanelCase& c : cases) {
        const fs::path cfg = dir / "panel.cfg";
        // The file is removed first, so the case without text finds no file left over from another
        // case.
        fs::remove(cfg);
        // Only a case with text writes panel.cfg.
        if (*c.text) std::ofstream(cfg) << c.text;
        // render writes its picture inside the out folder and serve listens on port 0. Both read
        // the same file with --strict, and both exit code and message must match the case.
        const Outcome render =
            run({"render", "--strict", "--panel", cfg.string(), "-o", (dir / "out" / "w.png").string()}, dir);
        const Outcome serve = run({"serve", "--strict", "--panel", cfg.string(), "--port", "0"}, dir);
        EXPECT_EQ(render.exitCode, c.exitCode) << c.reason << ":\n" << render.output;
        EXPECT_EQ(serve.exitCode, c.exitCode) << c.reason << ":\n" << serve.output;
        EXPECT_NE(render.output.find(c.message), std::string::npos) << c.reason << ":\n" << render.output;
        EXPECT_NE(serve.output.find(c.message), std::string::npos) << c.reason << ":\n" << serve.output;
    }
}

// Token 74 must accept NaN, -inf, hex and exponent forms. Token 38 must accept both 32-bit ends,
// 0xFFFFFFFF (4294967295) and -2147483648. "update 0" and a bare "expect keys none" must also
// pass.
TEST_F(BadInput, ValuesVariablesTakeAreAccepted) {
    // The other side of the rules: what the refusals above must not catch.
    const Outcome o = run(scenario("set 74 nan\nset 74 -inf\nset 74 0x10\nset 74 -12.5e2\nset 38 0xFFFFFFFF\n"
                                   "set 38 -2147483648\nload cowl_flaps\nupdate 0\nexpect keys none\n"),
                          dir);
    // Exit 0 means every line of the scenario was accepted and ran.
    EXPECT_EQ(o.exitCode, 0) << o.output;
}

}  // namespace
