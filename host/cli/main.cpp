// panelhost: the command-line panel host. Each command is one row of the table below (name,
// arguments, options, help, handler) and the usage text is made from the rows; every handler
// opens and drives gauges through the host's core (panel.h) and draws through its renderer.
// Uses: core/, render/, panels/, runs/, cli/ and the module list.
#include <cstdio>
#include <filesystem>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/runs/audio.h"
#include "panel_modules.h"
#include "host/cli/options.h"
#include "host/cli/panel_command.h"
#include "host/core/elements.h"
#include "host/core/numbers.h"
#include "host/panels/windows.h"
#include "host/render/render.h"
#include "host/runs/scenario.h"
#include "host/runs/soak.h"
#include "host/core/version_info.h"
#include "host/cli/serve.h"

namespace {

using namespace host;
using cli::Invocation;
using cli::Option;
using cli::UsageError;

// Most updates one command may ask for.
constexpr int64_t maxUpdates = 10000000;

// Each Option row gives name, short alias, value placeholder, help and, as the fifth field,
// whether the option may repeat ('describeOptions' then adds "(repeatable)"). Every table ends
// with an all-null row, because 'describeOptions' stops at the first row whose name is null.
const Option renderOptions[] = {
    {"--set", nullptr, "TOKEN=VALUE", "set a simulator variable before the first update (see 'panelhost variables')",
     true},
    {"--updates", nullptr, "N", "panel updates to run before drawing (default 1)"},
    {"--output", "-o", "FILE.png", "where to write the picture (default MODULE.png, or windowNN.png with --panel)"},
    {"--hidden", nullptr, nullptr, "draw everything, also what lies outside the background, outlining its edge"},
    {"--mouse", nullptr, nullptr, "outline each mouse rectangle in its cursor's colour"},
    {"--panel", nullptr, "PANEL", "instead of MODULE: open every gauge of an aircraft's panel file (or its aircraft "
     "or panel folder) and draw one of its windows (see docs/panels.md)"},
    {"--variant", nullptr, "X", "with --panel and an aircraft folder: the panel of its panel.X folder"},
    {"--window", nullptr, "N", "with --panel: the window [WindowNN] to draw (default the first; [VCockpitNN] is "
     "100 + NN)"},
    {"--strict", nullptr, nullptr, "with --panel: treat every warning about the panel file as an error (exit 2)"},
    {"--scale", nullptr, "S", "with --panel: draw the window at S times its design size (above 0, at most 8; default 1)"},
    {nullptr, nullptr, nullptr, nullptr},
};
const Option lintOptions[] = {
    {"--variant", nullptr, "X", "with an aircraft folder: the panel of its panel.X folder"},
    {nullptr, nullptr, nullptr, nullptr},
};
const Option runOptions[] = {
    {"--out", nullptr, "DIR", "where the scenario's pictures go (default out/SCENARIO where it is run)"},
    {"--audio", nullptr, "FILE.wav", "mix every sound the gauges started into a WAVE file (18 updates a second)"},
    {nullptr, nullptr, nullptr, nullptr},
};
const Option sheetOptions[] = {
    {"--output", "-o", "FILE.png", "where to write the sheet (default MODULE-sheet.png)"},
    {nullptr, nullptr, nullptr, nullptr},
};
// A table holding only the terminator, so commands without options of their own still hand
// 'describeOptions' and 'cli::parse' a list they can walk.
const Option noOptions[] = {{nullptr, nullptr, nullptr, nullptr}};

// Prints the message and always returns 1. Callers that need exit 2 write 'fail(...), 2' and let
// the comma operator replace the status.
int fail(const std::string& message) {
    std::cerr << "panelhost: " << message << "\n";
    return 1;
}

// Opens 'positional[0]', so the caller must already have at least one positional. 'render' checks
// this itself; 'sheet' and 'info' rely on their minimum of 1 in the command table. On failure the
// reason is printed here and null is returned.
Module* openGauge(Panel& panel, const Invocation& in) {
    std::string error;
    Module* m = panel.open(in.positional[0], in.moduleDirs, error);
    if (!m) std::cerr << "panelhost: " << error << "\n";
    return m;
}

// An image of zero width or height is refused before any file is written, and the message names
// the module.
int writePicture(const Image& image, const std::string& out, const Module& m) {
    if (image.width <= 0 || image.height <= 0) return fail("nothing to draw: " + m.name + " shows no picture");
    if (!writePng(image, out)) return fail("cannot write " + out);
    std::cout << "wrote " << out << " (" << image.width << "x" << image.height << ")\n";
    return 0;
}

// A panel named by --panel (or lint's argument) read and its modules opened, its warnings
// printed on `notes`. False with the exit status in `status`: 2 when the file cannot
// be read, or has warnings and `strict`.
bool openNamedPanel(const Invocation& in, const std::string& path, Panel& panel, PanelLayout& layout, bool strict,
                    std::ostream& notes, int& status) {
    std::string error;
    // A file that cannot be read prints its error, sets status 2 and returns false, all in one
    // comma expression.
    if (!loadPanel(path, in.text("--variant"), layout, error)) return fail(error), status = 2, false;
    // Gauges are looked up in the folders 'panelModuleDirs' derives from the layout and the
    // command-line module directories.
    openPanelModules(panel, layout, panelModuleDirs(layout, in.moduleDirs));
    Renderer renderer;
    // Runs before the warnings are listed and counted below, so whatever it reports is part of
    // what lint and '--strict' see.
    warnOfPlaceholders(renderer, panel, layout);
    for (const PanelWarning& w : layout.warnings) notes << layout.at(w.line, w.message) << "\n";
    // Under strict, the warnings have already been printed above, so the user sees each one before
    // the failure count.
    if (strict && !layout.warnings.empty()) {
        fail(std::to_string(layout.warnings.size()) + (layout.warnings.size() == 1 ? " warning" : " warnings") +
             " about " + layout.name + " with --strict: nothing drawn");
        return status = 2, false;
    }
    return true;
}

// render --panel: every gauge of the panel opened once, the updates run, one window drawn.
int renderPanelWindow(const Invocation& in, const std::vector<std::pair<uint32_t, double>>& sets, int64_t updates) {
    // MODULE and '--panel' exclude each other, and '--hidden' has no meaning for a whole window;
    // both mistakes end as usage errors with exit 2.
    if (!in.positional.empty())
        throw UsageError{"render draws either MODULE or --panel PANEL.CFG, not both ('" + in.positional[0] + "')"};
    if (in.has("--hidden")) throw UsageError{"--hidden shows one gauge's hidden content; a window shows what the panel shows"};
    // The scale is bounded to the range 0 to 8 with default 1; the help text says it must be above
    // 0.
    const double scale = in.real("--scale", 1.0, 0.0, 8.0);
    // A default of -1 means no window was asked for, and the first window in the layout is drawn.
    const int64_t wanted = in.whole("--window", -1, 0, panelLimits::maxWindowId);
    Panel panel;
    // The '--set' values go into the panel before any gauge is opened or updated, so the first
    // update already sees them.
    for (auto& [token, value] : sets) panel.variables.set(token, value);
    PanelLayout layout;
    int status = 0;
    if (!openNamedPanel(in, in.text("--panel"), panel, layout, in.has("--strict"), std::cerr, status)) return status;
    const PanelWindow* window = &layout.windows.front();
    if (wanted >= 0) {
        window = layout.window(int(wanted));
        if (!window) {
            std::string numbers;
            // Lists the numbers the panel does have, for example "1, 2, 101", so the error shows
            // what '--window' could be.
            for (const PanelWindow& w : layout.windows) numbers += (numbers.empty() ? "" : ", ") + std::to_string(w.number);
            throw UsageError{layout.name + " has no window " + in.text("--window") + " (its windows: " + numbers + ")"};
        }
    }
    // The updates run only after the window has been resolved, so a bad '--window' fails without
    // spending them.
    for (int64_t i = 0; i < updates; ++i) panel.frame();
    RenderOptions options;
    options.outlineMouse = in.has("--mouse");
    Renderer renderer;
    Image image;
    std::string error;
    if (!renderWindow(renderer, panel, layout, *window, scale, options, image, error)) return fail(error);
    char name[32];
    // '%02d' pads to two digits, giving window05.png for window 5, and window101.png for a
    // virtual-cockpit window 101; this is only the default when '--output' is absent.
    std::snprintf(name, sizeof name, "window%02d.png", window->number);
    const std::string out = in.text("--output", name);
    if (!writePng(image, out)) return fail("cannot write " + out);
    std::cout << "wrote " << out << " (" << image.width << "x" << image.height << ")\n";
    return 0;
}

// lint: every warning of a panel file with its line, then its windows and gauges. Exit 0 when
// there is nothing to say, 1 with warnings, 2 when the file cannot be read.
int lintCommand(const Invocation& in) {
    Panel panel;
    PanelLayout layout;
    int status = 0;
    // Lint never uses strict mode and sends its warnings to stdout, since they are its report
    // rather than a diagnostic.
    if (!openNamedPanel(in, in.positional[0], panel, layout, false, std::cout, status)) return status;
    Renderer renderer;
    size_t gauges = 0, placeholders = 0;
    for (const PanelWindow& w : layout.windows)
        for (const PlacedGauge& g : placeGauges(renderer, panel, layout, w)) ++gauges, placeholders += !g.runs();
    std::cout << layout.name << ": " << layout.windows.size() << (layout.windows.size() == 1 ? " window, " : " windows, ")
              << gauges << (gauges == 1 ? " gauge" : " gauges") << " (" << placeholders
              << (placeholders == 1 ? " placeholder" : " placeholders") << "), " << layout.warnings.size()
              << (layout.warnings.size() == 1 ? " warning" : " warnings") << "\n"
              << describeWindows(renderer, panel, layout);
    // Exit 1 means the panel was read but produced warnings; failures to read return 2 from
    // 'openNamedPanel' above.
    return layout.warnings.empty() ? 0 : 1;
}

int renderCommand(const Invocation& in) {
    std::vector<std::pair<uint32_t, double>> sets;
    if (in.has("--set"))
        for (const std::string& v : in.values.at("--set")) {
            // The split is at the first '=', so for "A=B=C" the token text is "A" and the value
            // text is "B=C".
            const size_t eq = v.find('=');
            uint32_t token = 0;
            if (eq == std::string::npos || !parseToken(v.substr(0, eq), token))
                throw UsageError{"--set wants TOKEN=VALUE with a whole token, got '" + v + "'"};
            // Unknown tokens and bad values are rejected before anything is opened, so a typo
            // costs no module load.
            const sim::Variable* variable = sim::findVariable(token);
            if (!variable) throw UsageError{"unknown variable token " + v.substr(0, eq) + " (see 'panelhost variables')"};
            double value = 0;
            std::string why;
            // The value text is converted according to the variable's own definition, and any
            // failure carries its reason in 'why'.
            if (!parseVariableValue(*variable, v.substr(eq + 1), value, why)) throw UsageError{"--set " + v + ": " + why};
            sets.push_back({token, value});
        }
    // Zero updates is allowed and draws the gauge as it stands right after opening, with no frame
    // run.
    const int64_t updates = in.whole("--updates", 1, 0, maxUpdates);
    if (in.has("--panel")) return renderPanelWindow(in, sets, updates);
    // Without '--panel' these options have nothing to act on, so they end as usage errors rather
    // than being silently ignored.
    for (const char* option : {"--window", "--scale", "--variant", "--strict"})
        if (in.has(option)) throw UsageError{std::string(option) + " draws a window of a panel: give --panel PANEL.CFG"};
    // The table minimum for render is 0, because '--panel' replaces MODULE, so the MODULE check
    // has to happen here.
    if (in.positional.empty()) throw UsageError{"render wants MODULE"};
    Panel panel;
    for (auto& [token, value] : sets) panel.variables.set(token, value);
    Module* m = openGauge(panel, in);
    if (!m) return 1;
    for (int64_t i = 0; i < updates; ++i) panel.frame();
    RenderOptions options;
    options.showHidden = in.has("--hidden");
    options.outlineMouse = in.has("--mouse");
    Renderer renderer;
    return writePicture(renderer.render(*m, options), in.text("--output", m->name + ".png"), *m);
}

// Any failure to read or parse the scenario exits 2, matching the command's help ("2 if a step
// could not run"). Exit 1 comes only from 'runScenario''s result.
int runCommand(const Invocation& in) {
    const std::string& file = in.positional[0];
    std::error_code failed;
    // The error_code overload does not throw, so a missing file and a directory both come out as
    // "not a file".
    if (!std::filesystem::is_regular_file(file, failed)) return fail("cannot read scenario " + file + ": not a file"), 2;
    std::ifstream source(file, std::ios::binary);
    if (!source) return fail("cannot read scenario " + file), 2;
    std::stringstream text;
    text << source.rdbuf();
    std::vector<ScenarioStep> steps;
    std::string error;
    if (!parseScenario(text.str(), steps, error)) return fail(file + ": " + error), 2;
    ScenarioOptions options;
    options.moduleDirs = in.moduleDirs;
    // By default a scenario's pictures go to out/NAME where it is run, never among the
    // sources; the folder is made only for a scenario that draws.
    std::string stem = std::filesystem::path(file).stem().string();
    // For example, "tests/climb.txt" draws into out/climb unless '--out' says otherwise.
    options.outputDir = in.text("--out", "out/" + (stem.empty() ? std::string("scenario") : stem));
    // An explicit '--out' always creates the folder; otherwise one 'render' or 'compare' step is
    // enough.
    bool draws = in.has("--out");
    for (const ScenarioStep& s : steps) draws = draws || s.words[0] == "render" || s.words[0] == "compare";
    // Folder creation reports into 'failed' instead of throwing; its result is not checked here.
    if (draws) std::filesystem::create_directories(options.outputDir, failed);
    const size_t slash = file.find_last_of("/\\");
    // Steps resolve relative files against the scenario's own folder, and both slash kinds count:
    // "a\\b.txt" gives "a", a bare "b.txt" gives ".".
    options.baseDir = slash == std::string::npos ? "." : file.substr(0, slash);
    const std::string audio = in.text("--audio");
    Panel panel;
    // Sounds are recorded only when a WAVE file was asked for.
    panel.recordSounds = !audio.empty();
    const int result = runScenario(steps, options, std::cout, panel);
    // The transcript is flushed before anything about audio reaches stderr, so the two streams
    // come out in order.
    std::cout.flush();
    if (!audio.empty()) {
        // A build without sound hooks only warns and keeps the scenario's own exit status.
        if (!soundhooks::available()) {
            std::cerr << "panelhost: this build cannot hear the modules' sounds; no " << audio << "\n";
        } else if (!writeRunAudio(panel, 18.0, audio)) {
            return fail("cannot write " + audio), 2;
        }
    }
    return result;
}

int sheetCommand(const Invocation& in) {
    Panel panel;
    Module* m = openGauge(panel, in);
    if (!m) return 1;
    // One update of this module alone, not a full panel frame, before the sheet of its image
    // states is drawn.
    panel.update(*m);
    Renderer renderer;
    return writePicture(renderer.contactSheet(*m), in.text("--output", m->name + "-sheet.png"), *m);
}

int infoCommand(const Invocation& in) {
    Panel panel;
    Module* m = openGauge(panel, in);
    if (!m) return 1;
    const GaugeHeader* h = m->gauge.header;
    std::cout << "gauge \"" << h->name << "\" version " << h->version << ", default size " << h->defaultSize << " mm\n";
    VersionInfo version;
    std::string why;
    // Missing version data is reported with its reason, but it is not an error; the command still
    // exits 0.
    if (readVersionInfo(m->handle, version, why))
        std::cout << "file " << version.originalFilename << " version " << version.fileVersion << ": "
                  << version.fileDescription << "; " << version.productName << " " << version.productVersion << "; "
                  << version.legalCopyright << "\n";
    else
        std::cout << "no version information: " << why << "\n";
    for (const InstalledElement& item : m->gauge.elements) {
        const ElementHeader* e = item.header;
        // Each nesting level indents the element by two spaces. The flags print in hex, and
        // 'std::dec' restores decimal for the following lines.
        std::cout << std::string(size_t(item.depth) * 2, ' ') << "#" << item.number << " " << kindName(e->kind)
                  << " image " << e->imageId << " at " << e->x << "," << e->y << " flags 0x" << std::hex
                  << e->imageFlags << std::dec << "\n";
    }
    for (MouseChild c : childRects(m->gauge)) {
        const MouseRect& r = c.rect;
        // A rectangle either has a mouse function or sends a key event, and only the key event's
        // number is printed.
        std::cout << "rect " << c.number << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height << " cursor "
                  << r.cursor << (r.mouseFunction ? " mouse function" : " key event ")
                  << (r.mouseFunction ? "" : std::to_string(r.keyEvent)) << "\n";
    }
    return 0;
}

int variablesCommand(const Invocation&) {
    std::cout << "token\tform\tunit\tat rest\tname\n";
    // Prints a tab-separated table with one row per entry of 'sim::variables'.
    for (const sim::Variable& v : sim::variables) {
        const bool hex = v.notation == sim::Notation::hexadecimal;
        std::cout << v.token << "\t" << (v.form == sim::Form::integer ? "integer" : "double") << "\t"
                  << (*v.unit ? v.unit : "-") << "\t"
                  << (hex ? hexText(uint32_t(v.atRest)) : formatDouble(sim::shownFor(v, v.atRest))) << "\t" << v.name
                  << "\n";
    }
    return 0;
}

int soakCommandRow(const Invocation& in) {
    SoakOptions options;
    options.moduleDirs = in.moduleDirs;
    // Both arguments are optional. A missing SEED or COUNT keeps the default already in
    // 'SoakOptions'.
    if (in.positional.size() > 0 && !parseUnsigned64(in.positional[0], options.seed))
        throw UsageError{"soak wants a SEED from 0 to 18446744073709551615, got '" + in.positional[0] + "'"};
    int64_t updates = options.updates;
    if (in.positional.size() > 1 && !parseWhole(in.positional[1], 1, 1000000000, updates))
        throw UsageError{"soak wants a COUNT of updates from 1 to 1000000000, got '" + in.positional[1] + "'"};
    // The count is capped at 1000000000 above, which fits even a 32-bit long.
    options.updates = long(updates);
    return runSoakCommand(options);
}

// Declared ahead because 'helpCommand' sits in the table that 'usage' walks.
int usage(std::ostream& out);

// Asking for help succeeds, so the status 2 that 'usage' returns for misuse is replaced by 0.
int helpCommand(const Invocation&) { return usage(std::cout), 0; }

// 'main' checks minPositional and maxPositional before calling 'run', so a handler may index
// positionals up to the minimum without checking.
struct Command {
    const char* name;
    const char* arguments;
    const char* help;
    const Option* options;
    size_t minPositional, maxPositional;
    int (*run)(const Invocation&);
};

// The rows appear in the usage text in this order, and 'main' runs the first row whose name
// matches the command word.
const Command commands[] = {
    {"render", "MODULE", "load MODULE, set the variables, run the updates and write a picture of the gauge; with "
     "--panel instead of MODULE, a window of an aircraft's panel with all its gauges",
     renderOptions, 0, 1, renderCommand},
    {"run", "SCENARIO", "run a scenario file and print its transcript; exit 1 if an expectation failed, 2 if a step "
     "could not run", runOptions, 1, 1, runCommand},
    {"sheet", "MODULE", "write a contact sheet: every state of every image of the module with its id", sheetOptions, 1, 1,
     sheetCommand},
    {"lint", "PANEL", "read an aircraft's panel file (or its aircraft or panel folder) as the simulator does and "
     "list every warning with its line, then its windows and gauges; exit 1 with warnings, 2 when it cannot be read",
     lintOptions, 1, 1, lintCommand},
    {"panel", "ACTION PANEL ...", "show a panel file's windows and gauges with their lines (show PANEL), or edit "
     "its lines and keep every other byte: move PANEL WINDOW GAUGE X Y, size PANEL WINDOW GAUGE W [H], add PANEL "
     "WINDOW MODULE[!NAME] X Y [W [H]], remove PANEL WINDOW GAUGE, renumber PANEL WINDOW GAUGE NEW, window-size "
     "PANEL WINDOW W H, background PANEL WINDOW FILE.bmp (WINDOW and GAUGE the NN of [WindowNN] and gaugeNN); the "
     "previous version is kept as PANEL.bak",
     cli::panelOptions, 2, 8, cli::panelCommand},
    {"info", "MODULE", "print the gauge's header, elements and mouse rectangles", noOptions, 1, 1, infoCommand},
    {"variables", "", "list the simulator variables the gauges read: token, form, unit, value at rest, name",
     noOptions, 0, 0, variablesCommand},
    {"soak", "[SEED [COUNT]]", "run every gauge for COUNT updates (default 100000) of seeded random changes and "
     "clicks; print a checksum and the memory held (exit 1 if it grew)", noOptions, 0, 2, soakCommandRow},
    {"serve", "[MODULE...]", "serve a live web page of the gauges (default: every module found): click them, set "
     "and sweep variables, hear their sounds, save and load scenarios", serve::options, 0, 64, serve::command},
    {"help", "", "this text", noOptions, 0, 0, helpCommand},
};

// Text laid out in lines of at most 78 columns, each starting at `indent`; the first line
// continues what is already written at column `at`.
void wrapped(std::ostream& out, const std::string& text, size_t indent, size_t at) {
    // Words go out separated by one space. Before a word that would pass column 78, a newline and
    // 'indent' spaces are written instead.
    size_t column = at;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // A break happens only past the indent, so a word longer than the line still gets printed
        // on its own line. For example, with indent 6 at column 75, "panel" needs 75+1+5=81 > 78
        // and starts a new line at column 6.
        if (column > indent && column + 1 + word.size() > 78) {
            out << "\n" << std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out << ' ';
            ++column;
        }
        out << word;
        column += word.size();
    }
    out << "\n";
}

void describeOptions(std::ostream& out, const Option* options) {
    for (const Option* o = options; o->name; ++o) {
        // The left column holds alias, name and value placeholder, for example "      -o, --output
        // FILE.png", which is 27 columns.
        std::string left = "      " + std::string(o->alias ? std::string(o->alias) + ", " : "") + o->name +
                           (o->value ? std::string(" ") + o->value : "");
        // That left column is padded to 29 columns (two spaces in the example). A longer one gets
        // a single space, and its help then continues on the same line.
        left += std::string(left.size() < 29 ? 29 - left.size() : 1, ' ');
        out << left;
        wrapped(out, std::string(o->help) + (o->repeats ? " (repeatable)" : ""), 29, left.size());
    }
}

// Returns 2 so misuse paths can return it directly as the exit status.
int usage(std::ostream& out) {
    out << "usage: panelhost COMMAND [ARGUMENTS] [OPTIONS]\n\ncommands:\n";
    for (const Command& c : commands) {
        out << "  " << c.name << (*c.arguments ? " " : "") << c.arguments << "\n      ";
        wrapped(out, c.help, 6, 6);
        describeOptions(out, c.options);
    }
    out << "\noptions of every command:\n";
    describeOptions(out, cli::commonOptions);
    out << "\nscenario steps (panelhost run; the live panel takes those marked *):\n";
    for (const ScenarioVerb& v : scenarioVerbs()) {
        std::string left = std::string("  ") + (v.live ? "* " : "  ") + v.usage;
        out << left;
        // Verb usages too wide to leave two columns before column 40 take their help on the next
        // line, indented 10.
        if (left.size() + 2 > 40) {
            out << "\n" << std::string(10, ' ');
            wrapped(out, v.help, 10, 10);
        } else {
            out << std::string(40 - left.size(), ' ');
            wrapped(out, v.help, 40, 40);
        }
    }
    std::string modules;
    // The built-in module names are joined with ", " for the closing note on MODULE.
    for (size_t i = 0; i < std::size(panelModules); ++i) modules += (i ? ", " : "") + std::string(panelModules[i]);
    out << "\n";
    wrapped(out, "MODULE is a module name (" + modules + ") looked up in the module directories, or a path to a "
            "module file.", 0, 0);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Lines end as they do natively, so a transcript from Windows diffs clean against a native
    // one (text mode would end every line with CR LF).
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // No command word at all prints usage to stderr and exits 2.
    if (argc < 2) return usage(std::cerr);
    const std::string name = argv[1];
    if (name == "--help" || name == "-h") return usage(std::cout), 0;
    for (const Command& c : commands) {
        if (name != c.name) continue;
        try {
            // Each command accepts its own options plus the common ones; anything else is left to
            // 'cli::parse' to reject.
            const Invocation in = cli::parse(argc, argv, {c.options, cli::commonOptions});
            // '--help' given after any command word prints the whole usage and exits 0.
            if (in.has("--help")) return usage(std::cout), 0;
            // The message quotes the first unexpected argument. For "sheet a b", maxPositional is
            // 1 and it names 'b'.
            if (in.positional.size() < c.minPositional || in.positional.size() > c.maxPositional)
                throw UsageError{std::string(c.name) + " wants " + (*c.arguments ? c.arguments : "no arguments") +
                                 (in.positional.size() > c.maxPositional ? "; unexpected '" +
                                                                               in.positional[c.maxPositional] + "'"
                                                                         : "")};
            // Handlers run inside the try, so a UsageError they throw is reported here with the
            // command's name and exit 2.
            return c.run(in);
        } catch (const UsageError& e) {
            std::cerr << "panelhost " << c.name << ": " << e.message << "\n(see 'panelhost --help')\n";
            return 2;
        }
    }
    // An unknown command word is followed by the full usage on stderr, with exit 2.
    std::cerr << "panelhost: unknown command '" << name << "'\n\n";
    return usage(std::cerr);
}
