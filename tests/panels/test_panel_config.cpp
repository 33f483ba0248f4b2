// The panel.cfg reader: what a well-formed file gives, the gauge line forms and window keys the
// simulators read, the quirks of real files each passed over with one warning naming its
// line, the few things that leave nothing to draw refused, and the window backgrounds read
// beside the file.
// Uses the host's panel file reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/code_page.h"
#include "host/panels/panel_file.h"
#include "panel_files.h"

using namespace host;
using namespace panels;

namespace {

// A file that only needs its window section's lines.
std::string oneWindow(const std::string& lines) {
    return "[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=400,300\n" + lines;
}

}  // namespace

TEST(PanelConfig, ReadsTitlesWindowsAndGaugeLinesInAnyCaseWithComments) {
    const std::string text =
        "\xEF\xBB\xBF// A panel\r\n"
        "[Window Titles]\r\n"
        "Window00=Main panel\r\n"
        "WINDOW01 = Overhead ; the one above\r\n"
        "\r\n"
        "[window01]\r\n"
        "size_mm=1103,330\r\n"
        "visible=0\r\n"
        "ident=10\r\n"
        "background_color=0,0,0\r\n"
        "\r\n"
        "[Window00]\r\n"
        "FILE = panel\\main.bmp\r\n"
        "Size_MM=1600, 640\r\n"
        "position=7\r\n"
        "ident=MAIN\r\n"
        "gauge02=engine_set!QTX-K7M-Engine-Set-CFS-v1s, 339, 60, 226\r\n"
        "Gauge01=cowl_flaps!QTX-K7M-Cowlflaps-v4s,687,530   // its default width\r\n"
        "gauge00=altimeter_pair!QTX-K7M-Altimeter-Double-FS98-v1sfo, -4, 80, 180, 200\r\n"
        "\r\n"
        "[Views]\r\n"
        "anything=goes\r\n";
    PanelLayout layout;
    std::string error;
    // parsePanelConfig takes the text and the name used in messages, fills the layout and returns
    // false with the reason in error; the reason is printed only when the assertion fails.
    ASSERT_TRUE(parsePanelConfig(text, "panel.cfg", layout, error)) << error;
    // Only WindowNN sections become windows, not [Window Titles] or [Views], and they come out
    // sorted by number even though [window01] is written first.
    ASSERT_EQ(layout.windows.size(), 2u);

    const PanelWindow& main = layout.windows[0];
    EXPECT_EQ(main.number, 0) << "windows in number order";
    EXPECT_EQ(main.title, "Main panel");
    EXPECT_EQ(main.file, "panel/main.bmp") << "a backslash read as a folder separator";
    // Both flags are set because size_mm gave two numbers; '1600, 640' shows a blank after the
    // comma is accepted.
    EXPECT_TRUE(main.widthGiven && main.heightGiven);
    EXPECT_EQ(main.width, 1600);
    EXPECT_EQ(main.height, 640);
    EXPECT_EQ(main.position, 7);
    EXPECT_TRUE(main.visible) << "visible unless said otherwise";
    EXPECT_EQ(main.ident, "MAIN");
    EXPECT_EQ(main.background, nullptr) << "parsing reads no bitmap";
    // Gauge lines keep the order they are written in, gauge02 first, not the order of their
    // numbers; the table below follows that order.
    ASSERT_EQ(main.gauges.size(), 3u);
    struct Expected {
        int number;
        const char* module;
        const char* gauge;
        int x, y, width, height;
    };
    // A width or height of 0 here means the line did not give it: gauge02 gives three numbers, so
    // only its width 226 is set, and Gauge01's trailing // comment is not read as a field.
    const Expected expected[] = {
        {2, "engine_set", "QTX-K7M-Engine-Set-CFS-v1s", 339, 60, 226, 0},
        {1, "cowl_flaps", "QTX-K7M-Cowlflaps-v4s", 687, 530, 0, 0},
        {0, "altimeter_pair", "QTX-K7M-Altimeter-Double-FS98-v1sfo", -4, 80, 180, 200},
    };
    for (size_t i = 0; i < 3; ++i) {
        const PanelGaugeLine& g = main.gauges[i];
        SCOPED_TRACE("gauge line " + std::to_string(i) + " in the order listed");
        EXPECT_EQ(g.number, expected[i].number);
        EXPECT_EQ(g.module, expected[i].module);
        EXPECT_EQ(g.gauge, expected[i].gauge);
        EXPECT_EQ(g.x, expected[i].x);
        EXPECT_EQ(g.y, expected[i].y);
        EXPECT_EQ(g.width, expected[i].width);
        EXPECT_EQ(g.height, expected[i].height);
    }
    EXPECT_EQ(main.gauges[0].line, 17);
    EXPECT_EQ(main.gauges[2].line, 19);

    const PanelWindow& overhead = layout.windows[1];
    EXPECT_EQ(overhead.number, 1);
    EXPECT_EQ(overhead.title, "Overhead") << "a comment after the title is not part of it";
    EXPECT_FALSE(overhead.visible);
    EXPECT_EQ(overhead.ident, "10");
    EXPECT_EQ(overhead.position, 0) << "top-left when not given";
    EXPECT_TRUE(overhead.file.empty());
    EXPECT_EQ(overhead.colour, (Rgb{0, 0, 0}));
    // window(n) finds a window by its number and returns a pointer into layout.windows, hence the
    // address comparison; a number with no section gives nullptr.
    EXPECT_EQ(layout.window(1), &overhead);
    EXPECT_EQ(layout.window(2), nullptr);
    ASSERT_EQ(layout.warnings.size(), 1u) << "only the section the host does not read";
    EXPECT_EQ(layout.warnings[0].line, 21);
    EXPECT_EQ(layout.warnings[0].message, "[Views] is not read by the host");
}

namespace {

// The one window's gauge lines of a file with one window.
std::vector<PanelGaugeLine> gaugesOf(const std::string& lines, std::vector<PanelWarning>* warnings = nullptr) {
    PanelLayout layout;
    std::string error;
    EXPECT_TRUE(parsePanelConfig(oneWindow(lines), "panel.cfg", layout, error)) << error;
    // Warnings are copied out only when a vector is passed; the default nullptr lets a caller
    // ignore them.
    if (warnings) *warnings = layout.warnings;
    return layout.windows.empty() ? std::vector<PanelGaugeLine>{} : layout.windows[0].gauges;
}

std::string allWarnings(const PanelLayout& layout) {
    std::string out;
    // layout.at(line, message) formats a warning with the file name and line, as the 'panel.cfg:8:
    // ...' expectation in the sizing test shows; one per line lets a failed check print every
    // warning at once.
    for (const PanelWarning& w : layout.warnings) out += layout.at(w.line, w.message) + "\n";
    return out;
}

}  // namespace

TEST(PanelConfig, ReadsEveryGaugeLineFormTheSimulatorsRead) {
    struct Case {
        const char* line;
        const char* module;
        const char* gauge;
        int x, y, width, height;
        const char* parameter;
        const char* why;
    };
    // Each case is one gauge line placed after oneWindow's lines; fields it does not give are
    // expected as 0 for numbers and empty for the parameter, and none of these forms may raise a
    // warning.
    const Case cases[] = {
        {"gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2, 3, 4", "cowl_flaps", "QTX-K7M-Cowlflaps-v4s", 1, 2, 3, 4, "",
         "the later editions' FILE!NAME form"},
        {"gauge00=Minicontrols, 0, 0", "Minicontrols", "", 0, 0, 0, 0, "", "a module of one gauge named alone"},
        {"gauge00=Schweizer.Compass,0,165", "Schweizer.Compass", "", 0, 165, 0, 0, "", "a dot in the module's name"},
        {"gauge00=LVLD\\B767oh!OH_CPT,  816,0,441", "LVLD\\B767oh", "OH_CPT", 816, 0, 441, 0, "",
         "a folder under the gauges folder, backslash"},
        {"gauge00=rcb-gauges/sswvtol!xml2ipc,  0,0", "rcb-gauges/sswvtol", "xml2ipc", 0, 0, 0, 0, "",
         "a folder with a forward slash"},
        {"gauge02=LVLD\\B767eicas!EICAS,  776,29,203,212,CP", "LVLD\\B767eicas", "EICAS", 776, 29, 203, 212, "CP",
         "a sixth field, the later simulators' parameter"},
        {"gauge00=Fuel!Gauge, 2,2,2,2,\\panel\\x.ini", "Fuel", "Gauge", 2, 2, 2, 2, "\\panel\\x.ini",
         "a parameter naming a file"},
        {"gauge00=Config!Keystrokes,  0,0,", "Config", "Keystrokes", 0, 0, 0, 0, "", "a trailing comma"},
        {"gauge00=cowl_flaps!G, 1, 2, , 20", "cowl_flaps", "G", 1, 2, 0, 20, "", "an empty width, a height"},
        {"gauge00=cowl_flaps!G, 1, 2, 0, 0", "cowl_flaps", "G", 1, 2, 0, 0, "", "a size of 0: not given"},
        {"gauge00\t=\tcowl_flaps ! G ,\t-4 , 80", "cowl_flaps", "G", -4, 80, 0, 0, "", "tabs and spaces around"},
        {"gauge100=cowl_flaps!G, 5, 6", "cowl_flaps", "G", 5, 6, 0, 0, "", "three digits"},
    };
    for (const Case& c : cases) {
        std::vector<PanelWarning> warnings;
        // A line end is appended because gaugesOf passes the text on as it is; each case gets a
        // fresh layout and warnings list.
        const std::vector<PanelGaugeLine> gauges = gaugesOf(std::string(c.line) + "\n", &warnings);
        ASSERT_EQ(gauges.size(), 1u) << c.why;
        const PanelGaugeLine& g = gauges[0];
        EXPECT_EQ(g.module, c.module) << c.why;
        EXPECT_EQ(g.gauge, c.gauge) << c.why;
        EXPECT_EQ(g.x, c.x) << c.why;
        EXPECT_EQ(g.y, c.y) << c.why;
        EXPECT_EQ(g.width, c.width) << c.why;
        EXPECT_EQ(g.height, c.height) << c.why;
        EXPECT_EQ(g.parameter, c.parameter) << c.why;
        // The streamed message is evaluated only when the expectation fails, that is when warnings
        // is not empty, so warnings[0] is not read from an empty vector.
        EXPECT_TRUE(warnings.empty()) << c.why << ": " << warnings[0].message;
    }
    // moduleKey folds the module name: lower case with the backslash turned into a forward slash,
    // so 'LVLD\B767oh' becomes 'lvld/b767oh'.
    EXPECT_EQ(gaugesOf("gauge00=LVLD\\B767oh!OH_CPT, 1, 2\n")[0].moduleKey(), "lvld/b767oh");
}

TEST(PanelConfig, ReadsTheWindowKeysTheSimulatorsDocument) {
    PanelLayout layout;
    std::string error;
    // One window carrying every documented window key, plus a [VCockpit01] section with no title;
    // none of it may warn, as checked at the end.
    ASSERT_TRUE(parsePanelConfig("[Window Titles]\nWindow00=Main\n[Window00]\n"
                                 "file=main.bmp\nfile_1024=main_1024.bmp\nsize_mm=1600\nwindow_size_ratio=1.5\n"
                                 "position=8\nwindow_pos= 0.000, 0.292\nwindow_size= 0.500\nvisible=0\n"
                                 "ident=RADIO_STACK_PANEL\nbackground_color=2,3,4\nzorder=3\nsizeable=0\nnomenu=1\n"
                                 "no_luminous=1\npixel_size=512,256\n"
                                 "[VCockpit01]\nsize_mm=1024,512\npixel_size=1024,512\ntexture=$vc\n"
                                 "gauge00=cowl_flaps, 1, 2\n",
                                 "panel.cfg", layout, error))
        << error;
    ASSERT_EQ(layout.windows.size(), 2u);
    const PanelWindow& w = layout.windows[0];
    EXPECT_EQ(w.file, "main_1024.bmp") << "file_1024= drawn where given";
    EXPECT_EQ(w.fileKey, "file_1024");
    EXPECT_TRUE(w.widthGiven);
    EXPECT_FALSE(w.heightGiven) << "one number: the width";
    EXPECT_EQ(w.width, 1600);
    EXPECT_EQ(w.height, 0) << "the height waits for the background";
    EXPECT_EQ(w.sizeRatio, 1.5);
    EXPECT_EQ(w.position, 8);
    ASSERT_TRUE(w.screenPosition && w.screenSize);
    // window_pos gives two screen fractions; the second, 0.292, is checked here.
    EXPECT_EQ((*w.screenPosition)[1], 0.292);
    EXPECT_EQ((*w.screenSize)[0], 0.5);
    EXPECT_EQ((*w.screenSize)[1], 0.5) << "one fraction for both";
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(w.ident, "RADIO_STACK_PANEL");
    EXPECT_EQ(w.colour, (Rgb{2, 3, 4}));
    EXPECT_EQ(w.zorder, 3);
    EXPECT_FALSE(w.sizeable);
    EXPECT_FALSE(w.menu);
    EXPECT_FALSE(w.luminous);
    EXPECT_EQ(w.pixelWidth, 512);
    // opens stays true although visible=0, so it is a flag apart from visible.
    EXPECT_TRUE(w.opens);

    const PanelWindow& vc = layout.windows[1];
    EXPECT_TRUE(vc.virtualCockpit);
    // Cockpit sections are numbered from panelLimits::virtualCockpitBase, so VCockpit01 is one
    // above it, while section keeps the header's own text.
    EXPECT_EQ(vc.number, panelLimits::virtualCockpitBase + 1);
    EXPECT_EQ(vc.section, "VCockpit01");
    EXPECT_EQ(vc.texture, "$vc");
    EXPECT_EQ(vc.width, 1024);
    ASSERT_EQ(vc.gauges.size(), 1u);
    // The cockpit needs no [Window Titles] entry: an untitled [Window01] warns, as a case below
    // shows, but [VCockpit01] here does not.
    EXPECT_TRUE(layout.warnings.empty()) << allWarnings(layout);
}

TEST(PanelConfig, PassesOverWhatTheSimulatorPassesOverWithOneWarningEach) {
    struct Case {
        std::string text;
        int line;            // of the warning
        const char* says;    // what it says
        const char* why;
    };
    const std::string titles = "[Window Titles]\nWindow00=Main\n";
    const Case cases[] = {
        {oneWindow("visible=1\nvisible=0\n"), 7, "visible= is given again in [Window00] (first at line 6); the first counts",
         "a key twice"},
        {titles + "VIEW_FORWARD_DIR=1.0, 0.0, 0.0\n[Window00]\nsize_mm=10,10\n", 3,
         "VIEW_FORWARD_DIR= in [Window Titles] is not a window title", "a stray key among the titles"},
        {titles + "[Window00]\nBackground_color=0,0,0\n", 3, "[Window00] has no size_mm= and no background",
         "a window given only its colour"},
        {oneWindow("-----\n"), 6, "'-----' is neither a [SECTION] nor a KEY=VALUE line, passed over", "a line without ="},
        {"size_mm=1,1\n" + oneWindow(""), 1, "size_mm= comes before the first [SECTION]", "a setting outside any section"},
        {oneWindow("[Window00]\nsize_mm=1,1\n"), 6, "[Window00] is given again (first at line 4)", "a section twice"},
        {oneWindow("alpha_blend=0.95\n"), 6, "alpha_blend= is not read by the host", "a key the host does not use"},
        {oneWindow("[Views]\nVIEW_FORWARD_ZOOM=1.000\n"), 6, "[Views] is not read by the host", "a section the host does not use"},
        {oneWindow("gauge00=cowl_flaps!G, 1, 2\ngauge00=cowl_flaps!G, 3, 4\n"), 7, "gauge00= is given again",
         "one gauge number twice: the first counts"},
        {oneWindow("gauge00=cowl_flaps!G, left, 2\n"), 6, "its x is a whole number, got 'left'; the gauge is passed over",
         "a word for a number"},
        {oneWindow("gauge00=cowl_flaps!G\n"), 6, "no X, Y given; placed at 0, 0", "a gauge line without a place"},
        {oneWindow("gauge00=!G, 1, 2\n"), 6, "no module named", "no module"},
        {oneWindow("gauge00=A!G, 1, 2, 3, 4, P, extra\n"), 6, "the fields after the sixth are passed over",
         "a seventh field"},
        {oneWindow("position=9\n"), 6, "position= is 0 (top-left) to 8 (bottom-right), got '9'; passed over",
         "no tenth screen position"},
        {oneWindow("visible=yes\n"), 6, "visible= is 0 or 1, got 'yes'", "visible is 0 or 1"},
        {oneWindow("file=C:\\panels\\main.bmp\n"), 6, "file= is a bitmap in the panel's folder", "a drive path"},
        {titles + "[Window00]\nfile=main.bmp\nsize_mm=abc\n", 5, "size_mm= is WIDTH or WIDTH,HEIGHT",
         "a size that is no number"},
        {titles + "Window01=Radio\n[Window00]\nsize_mm=1,1\n", 3, "Window01 is titled but there is no [Window01] section",
         "a title without its window"},
        {oneWindow("[Window01]\nsize_mm=10,10\n"), 6,
         "[Window01] is not listed in [Window Titles]: the simulator will not open it; the host draws it",
         "a window without a title"},
        {titles + "Window02=Far\n[Window00]\nsize_mm=1,1\n[Window02]\nsize_mm=1,1\n", 6,
         "[Window02] comes after a break in [Window Titles] (Window01 is missing)", "a break in the numbering"},
        {"[Window Titles]\nWindow00=A\nWindow01=B\n[Window00]\nsize_mm=1,1\nident=7\n[Window01]\nsize_mm=1,1\nident=7\n",
         7, "ident=7 is given to another window too (line 4)", "two windows, one ident"},
        {oneWindow("ident=" + std::string(5000, 'a') + "\n"), 6, "a line longer than 4096 characters, passed over",
         "the line length is bounded"},
        {oneWindow("[Window Titles\n"), 6, "is not a [SECTION] line", "an unclosed header"},
        {oneWindow("gauge1=cowl_flaps!G, 1, 2\n"), 6, "gauge1= is not read: the simulator reads gauge01=",
         "a gauge number written with one digit"},
        {oneWindow("gauge007=cowl_flaps!G, 1, 2\n"), 6, "gauge007= is not read: the simulator reads gauge07=",
         "a gauge number written with three digits"},
        {oneWindow("[Window0]\nsize_mm=1,1\n"), 6, "[Window0] is not read: the simulator reads [Window00]",
         "one window under another spelling"},
    };
    for (const Case& c : cases) {
        PanelLayout layout;
        std::string error;
        // The text is parsed as it is; an error here means a quirk was refused rather than passed
        // over.
        ASSERT_TRUE(parsePanelConfig(c.text, "panel.cfg", layout, error)) << c.why << ": " << error;
        ASSERT_EQ(layout.warnings.size(), 1u) << c.why << ":\n" << allWarnings(layout);
        EXPECT_EQ(layout.warnings[0].line, c.line) << c.why;
        // find only checks that the message contains the expected text, so the message may carry
        // more around it.
        EXPECT_NE(layout.warnings[0].message.find(c.says), std::string::npos) << c.why << ": " << layout.warnings[0].message;
    }
}

TEST(PanelConfig, ReadsBytesAsTheProfileReaderDoes) {
    // A byte-order mark, CR LF, tabs around =, a title in the Windows code page, keys in any
    // case and a comment after a value.
    const std::string text = "\xEF\xBB\xBF[WINDOW TITLES]\r\nWindow00\t=\tTableau de bord \xE9l\xE8ve\r\n"
                             "[window00]\r\nSIZE_MM = 10 , 20 // the width and height\r\nVisible=0;\r\n";
    PanelLayout layout;
    std::string error;
    ASSERT_TRUE(parsePanelConfig(text, "panel.cfg", layout, error)) << error;
    ASSERT_EQ(layout.windows.size(), 1u);
    EXPECT_EQ(layout.windows[0].title, "Tableau de bord \xE9l\xE8ve") << "code page bytes kept as they are";
    // Shown as UTF-8: bytes in the Windows code page converted, UTF-8 as an editor saved it kept.
    EXPECT_EQ(shownText(layout.windows[0].title), "Tableau de bord \u00e9l\u00e8ve");
    EXPECT_EQ(shownText("\x80 \x93x\x94 \x81"), "\u20ac \u201cx\u201d \u0081") << "the code page's upper half";
    EXPECT_EQ(shownText("\u00e9l\u00e8ve"), "\u00e9l\u00e8ve") << "UTF-8 kept";
    // 'SIZE_MM = 10 , 20 // ...' still gives height 20: blanks around the comma and a trailing //
    // comment are both dropped.
    EXPECT_EQ(layout.windows[0].height, 20);
    // 'Visible=0;' reads as 0, the ; starting an empty comment.
    EXPECT_FALSE(layout.windows[0].visible);
    // No warning for the upper-case [WINDOW TITLES] or the lower-case [window00]: section and key
    // names match in any case.
    EXPECT_TRUE(layout.warnings.empty()) << allWarnings(layout);
}

TEST(PanelConfig, RefusesOnlyWhatLeavesNothingToDraw) {
    struct Case {
        std::string text;
        std::string where;  // the start of the message: file and line
        std::string says;   // and what it says
        const char* why;
    };
    // Errors read 'name: message' for problems of the whole file and 'name:line: message' for one
    // line; each case checks both the prefix and the text. Bounds are refused here, where the
    // quirks above only warn. The NUL case gives the string an explicit length of 30 because a
    // literal stops at its first NUL; 30 bytes keep the NUL and 'ain' but not the final line end.
    const Case cases[] = {
        {"", "panel.cfg: ", "no windows", "an empty file"},
        {"// only a comment\n[Views]\nx=1\n", "panel.cfg: ", "no windows", "no window sections"},
        {"[Window Titles]\nWindow00=Main\n", "panel.cfg: ", "no windows", "titles alone"},
        {std::string("[Window Titles]\nWindow00=M\0ain\n", 30), "panel.cfg: ", "not a text file", "a NUL byte"},
        {"[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400,100000\n", "panel.cfg:4: ",
         "the window's design height is at most 16384, got 100000", "an absurd window"},
        {oneWindow("gauge00=cowl_flaps!G, 99999, 2\n"), "panel.cfg:6: ",
         "the gauge's x is a whole number from -16384 to 16384, got '99999'", "a place far off every window"},
        {oneWindow("gauge00=cowl_flaps!G, 1, 2, 150, 1000000\n"), "panel.cfg:6: ",
         "the gauge's height is a whole number from 0 to 16384, got '1000000'", "an absurd height"},
        {oneWindow("gauge00=cowl_flaps!G, 1, 2, -150\n"), "panel.cfg:6: ",
         "the gauge's width is a whole number from 0 to 16384, got '-150'", "a negative width"},
        {"[Window Titles]\nWindow00=" + std::string(300, 't') + "\n", "panel.cfg:2: ",
         "a window title longer than 255 characters", "a title is bounded"},
    };
    for (const Case& c : cases) {
        PanelLayout layout;
        std::string error;
        // EXPECT, not ASSERT: a parse that wrongly succeeds still has its message checks run,
        // which then print the empty error.
        EXPECT_FALSE(parsePanelConfig(c.text, "panel.cfg", layout, error)) << c.why;
        // substr of the prefix's length compares the start of the error exactly; with position 0
        // it returns a shorter string rather than throwing when the error is shorter.
        EXPECT_EQ(error.substr(0, c.where.size()), c.where) << c.why << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.why << ": " << error;
    }
}

// ---- files and backgrounds ----

using PanelFile = PanelFolder;

// PanelFolder gives each test a folder dir and write(name, bytes), which creates the file there,
// subfolders included, and returns its path; the alias only names this group of tests.
TEST_F(PanelFile, ReadsBackgroundsOfEightAndTwentyFourBitsBesideTheFile) {
    // 8-bit: 3 x 2, index 0 pure black (transparent); 24-bit: 2 x 1.
    write("MAIN.BMP", bmp8(3, 2, {{0, 0, 0}, {200, 10, 20}, {1, 2, 3}}, {1, 0, 2, 2, 1, 0}));
    // The 24-bit bitmap is written in lower case in a subfolder, while the panel file names it
    // 'Over\Top.bmp' with a backslash, so the lookup has to fold both case and separators.
    write("over/top.bmp", bmp24(2, 1, std::vector<Colour>{{9, 8, 7}, {0, 0, 0}}));
    const std::string path = write("panel.cfg",
                                   "[Window Titles]\nWindow00=Main\nWindow01=Overhead\n"
                                   "[Window00]\nfile=main.bmp\n"
                                   "[Window01]\nfile=Over\\Top.bmp\nsize_mm=100,50\n");
    PanelLayout layout;
    std::string error;
    // readPanelFile reads the file from disk, parses it and then loads each window's background
    // from the panel file's folder; no name is passed here, so messages use the path.
    ASSERT_TRUE(readPanelFile(path, layout, error)) << error;
    ASSERT_EQ(layout.windows.size(), 2u);
    EXPECT_EQ(layout.name, path) << "messages name the file as given";
    // layout.folder is the panel file's directory, where the backgrounds are looked up.
    EXPECT_EQ(layout.folder, dir.string());

    const PanelWindow& main = layout.windows[0];
    ASSERT_NE(main.background, nullptr) << "main.bmp found as MAIN.BMP, the folder read without regard to case";
    EXPECT_EQ(main.width, 3) << "without size_mm the design size is the background's";
    EXPECT_EQ(main.height, 2);
    const Bitmap& b = *main.background;
    // at(x, y) with y going down: of the index list {1, 0, 2, 2, 1, 0}, the checks put the first
    // three entries in row 0 and the last three in row 1, e.g. at(0, 1) is index 2, colour {1, 2,
    // 3}.
    EXPECT_EQ(b.at(0, 0), (Rgb{200, 10, 20})) << "rows read bottom-up into top-down";
    EXPECT_EQ(b.at(1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(b.at(2, 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(b.at(0, 1), (Rgb{1, 2, 3}));

    const PanelWindow& overhead = layout.windows[1];
    ASSERT_NE(overhead.background, nullptr) << "a backslash path into a subfolder, in another case";
    EXPECT_EQ(overhead.width, 100) << "size_mm wins over the background's size";
    EXPECT_EQ(overhead.height, 50);
    EXPECT_EQ(overhead.background->at(0, 0), (Rgb{9, 8, 7}));
}

TEST_F(PanelFile, SizesAWindowFromItsBackgroundsAspectOrTheDefault) {
    // A 40 x 10 background: with size_mm giving only the width 1600, the height is 1600 * 10 / 40
    // = 400.
    write("wide.bmp", bmp24(40, 10, Colour{10, 20, 30}));
    const std::string path = write("panel.cfg",
                                   "[Window Titles]\nWindow00=A\nWindow01=B\nWindow02=C\n"
                                   "[Window00]\nfile=wide.bmp\nsize_mm=1600\n"
                                   "[Window01]\nsize_mm=1600\n"
                                   "[Window02]\nbackground_color=1,2,3\n");
    PanelLayout layout;
    std::string error;
    // The fourth argument is the name messages use, which makes the expected warnings begin
    // 'panel.cfg:' rather than the full path.
    ASSERT_TRUE(readPanelFile(path, layout, error, "panel.cfg")) << error;
    ASSERT_EQ(layout.windows.size(), 3u);
    EXPECT_EQ(layout.windows[0].width, 1600);
    EXPECT_EQ(layout.windows[0].height, 400) << "the height follows the background's aspect";
    // With no background the default aspect gives 1600 * 3 / 4 = 1200, with a warning.
    EXPECT_EQ(layout.windows[1].height, 1200) << "without a background, the default aspect";
    // Neither size nor background: panelDefaults::windowWidth wide, which the warning shows as
    // 640, and 480 high.
    EXPECT_EQ(layout.windows[2].width, panelDefaults::windowWidth) << "neither size nor background";
    EXPECT_EQ(layout.windows[2].height, 480);
    EXPECT_EQ(allWarnings(layout),
              "panel.cfg:8: [Window01]'s height follows its background, which the host has not; drawn 1600x1200\n"
              "panel.cfg:10: [Window02] has no size_mm= and no background to take its size from; drawn 640x480\n");
}

TEST_F(PanelFile, DrawsAWindowWhoseBackgroundCannotBeReadInItsColourWithAWarning) {
    const std::string good = bmp24(4, 2, Colour{10, 20, 30});
    std::string farPixels = good;
    // Only byte 10, the low byte of the BMP header's pixel-data offset, changes, so the pixels
    // seem to start at 255 or later, beyond the end of this small file.
    farPixels[10] = char(0xFF);  // the pixels' offset
    struct Case {
        std::string bytes;  // "" for no file at all
        const char* says;
        const char* why;
    };
    // An empty says matches any message, since find("") finds it at 0; for the last two cases only
    // the prefix and the closing colour clause are checked.
    const Case cases[] = {
        {"", "not found", "no file of that name"},
        {"GIF89a and more bytes than any header needs, more than fifty-four of them", "not a BMP file",
         "another format"},
        {"BM short", "cut short", "a header cut short"},
        {good.substr(0, good.size() - 5), "", "pixels cut short"},
        {farPixels, "", "a pixel offset past the end"},
    };
    for (const Case& c : cases) {
        // The folder is emptied for each case so the no-file case has no main.bmp left from an
        // earlier one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!c.bytes.empty()) write("main.bmp", c.bytes);
        const std::string path = write(
            "panel.cfg", "[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=10,10\nfile=main.bmp\nbackground_color=9,9,9\n");
        PanelLayout layout;
        std::string error;
        ASSERT_TRUE(readPanelFile(path, layout, error, "panel.cfg")) << c.why << ": " << error;
        EXPECT_EQ(layout.windows[0].background, nullptr) << c.why;
        ASSERT_EQ(layout.warnings.size(), 1u) << c.why;
        // Formatted with at() so the check covers the 'panel.cfg:6: ' prefix the user sees.
        const std::string message = layout.at(layout.warnings[0].line, layout.warnings[0].message);
        const std::string where = "panel.cfg:6: background main.bmp: ";
        EXPECT_EQ(message.substr(0, where.size()), where) << c.why << ": " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.why << ": " << message;
        EXPECT_NE(message.find("; the window is drawn in its colour"), std::string::npos) << message;
    }
}

TEST_F(PanelFile, FindsThePanelOfAnAircraftFolderWithoutRegardToCase) {
    const std::string cfg = "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=10,10\n";
    // An upper-case PANEL.CFG in a Panel folder, and a night variant in panel.night, the folder
    // name built as panel.VARIANT.
    const std::string main = write("Aircraft/Twin/Panel/PANEL.CFG", cfg);
    const std::string night = write("Aircraft/Twin/panel.night/panel.cfg", cfg);
    struct Case {
        std::string path, variant, found;
        const char* why;
    };
    // findPanelFile accepts the aircraft folder, its panel folder or the file itself and sets
    // found to the file; the variant picks panel.VARIANT, matched without regard to case.
    const Case cases[] = {
        {(dir / "Aircraft/Twin").string(), "", main, "an aircraft folder"},
        {(dir / "Aircraft/Twin/Panel").string(), "", main, "its panel folder"},
        {main, "", main, "the file itself"},
        {(dir / "Aircraft/Twin").string(), "NIGHT", night, "a variant, in another case"},
    };
    for (const Case& c : cases) {
        std::string found, error;
        ASSERT_TRUE(findPanelFile(c.path, c.variant, found, error)) << c.why << ": " << error;
        // Compared as paths, element by element, not as raw strings.
        EXPECT_EQ(fs::path(found), fs::path(c.found)) << c.why;
    }
    std::string found, error;
    // Aircraft holds no panel folder of its own, only Twin beneath it, and the search does not
    // reach into Twin.
    EXPECT_FALSE(findPanelFile((dir / "Aircraft").string(), "", found, error));
    EXPECT_NE(error.find("no panel/panel.cfg in this folder"), std::string::npos) << error;
    // A variant with no folder fails and names the folder it looked for; found and error are
    // reused from the call before.
    EXPECT_FALSE(findPanelFile((dir / "Aircraft/Twin").string(), "day", found, error));
    EXPECT_NE(error.find("no panel.day/panel.cfg"), std::string::npos) << error;
}

TEST_F(PanelFile, RefusesAPanelFileThatIsNoneNamingIt) {
    // A folder named like a panel file, and a file one byte over panelLimits::maxFileBytes made of
    // ';'; its expected message is the size, not 'no windows', so size is checked before the text
    // is parsed.
    fs::create_directories(dir / "folder.cfg");
    write("huge.cfg", std::string(size_t(panelLimits::maxFileBytes) + 1, ';'));
    struct Case {
        std::string path;
        const char* says;
        const char* why;
    };
    const Case cases[] = {
        {(dir / "absent.cfg").string(), "absent.cfg: not found", "no such file"},
        {(dir / "folder.cfg").string(), "folder.cfg: not a file", "a folder"},
        {(dir / "huge.cfg").string(), "huge.cfg: larger than 1048576 bytes", "the file size is bounded"},
    };
    for (const Case& c : cases) {
        PanelLayout layout;
        std::string error;
        EXPECT_FALSE(readPanelFile(c.path, layout, error)) << c.why;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.why << ": " << error;
    }
}
