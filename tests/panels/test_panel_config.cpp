// The panel.cfg reader: what a well-formed file gives, a table of malformed files each refused
// with the file's name and the line at fault, and the window backgrounds read beside the file.
// Uses the host's panel file reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        "Gauge1=cowl_flaps!QTX-K7M-Cowlflaps-v4s,687,530   // its default width\r\n"
        "gauge00=altimeter_pair!QTX-K7M-Altimeter-Double-FS98-v1sfo, -4, 80, 180, 200\r\n"
        "\r\n"
        "[Views]\r\n"
        "anything=goes\r\n";
    PanelLayout layout;
    std::string error;
    ASSERT_TRUE(parsePanelConfig(text, "panel.cfg", layout, error)) << error;
    ASSERT_EQ(layout.windows.size(), 2u);

    const PanelWindow& main = layout.windows[0];
    EXPECT_EQ(main.number, 0) << "windows in number order";
    EXPECT_EQ(main.title, "Main panel");
    EXPECT_EQ(main.file, "panel/main.bmp") << "a backslash read as a folder separator";
    EXPECT_TRUE(main.sizeGiven);
    EXPECT_EQ(main.width, 1600);
    EXPECT_EQ(main.height, 640);
    EXPECT_EQ(main.position, 7);
    EXPECT_TRUE(main.visible) << "visible unless said otherwise";
    EXPECT_EQ(main.ident, "MAIN");
    EXPECT_EQ(main.background, nullptr) << "parsing reads no bitmap";
    ASSERT_EQ(main.gauges.size(), 3u);
    struct Expected {
        int number;
        const char* module;
        const char* gauge;
        int x, y, width, height;
    };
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
    EXPECT_EQ(layout.window(1), &overhead);
    EXPECT_EQ(layout.window(2), nullptr);
}

TEST(PanelConfig, RefusesMalformedFilesNamingTheLine) {
    struct Case {
        std::string text;
        std::string where;  // the start of the message: file and line
        std::string says;   // and what it says
        const char* why;
    };
    std::string manyGauges = oneWindow("");
    for (int i = 0; i < 257; ++i) manyGauges += "gauge" + std::to_string(i) + "=cowl_flaps!G, 0, 0\n";
    const Case cases[] = {
        {"", "panel.cfg: ", "no windows", "an empty file"},
        {"// only a comment\n[Views]\nx=1\n", "panel.cfg: ", "no windows", "no window sections"},
        {"size_mm=1,1\n[Window Titles]\n", "panel.cfg:1: ", "before the first [section]", "a setting outside any section"},
        {"[Window Titles]\nWindow00 Main\n", "panel.cfg:2: ", "neither a [section] nor a KEY=VALUE line",
         "a line without ="},
        {"[Window Titles\nWindow00=Main\n", "panel.cfg:1: ", "a section header is [NAME]", "an unclosed header"},
        {"[]\n", "panel.cfg:1: ", "without a name", "an empty header"},
        {"[Window Titles]\n=Main\n", "panel.cfg:2: ", "without a key", "a value without a key"},
        {"[Window Titles]\nTitle00=Main\n", "panel.cfg:2: ", "lists windows as WindowNN=TITLE", "a title key"},
        {"[Window Titles]\nWindow00=Main\nWindow01=Other\n[Window00]\nsize_mm=10,10\n", "panel.cfg:3: ",
         "Window01 is titled but there is no [Window01] section", "a title without its window"},
        {oneWindow("[Window01]\nsize_mm=10,10\n"), "panel.cfg:6: ", "[Window01] is not listed in [Window Titles]",
         "a window without a title"},
        {oneWindow("[Window00]\n"), "panel.cfg:6: ", "[Window00] appears twice (first at line 4)", "a section twice"},
        {oneWindow("[Window0]\n"), "panel.cfg:6: ", "a second section for window 0 (first at line 4)",
         "one window under two spellings"},
        {"[Window Titles]\nWindow00=Main\n[Window00]\nposition=1\n", "panel.cfg:3: ",
         "[Window00] has neither file= nor size_mm=", "a window without a size"},
        {oneWindow("size_mm=20,20\n"), "panel.cfg:6: ", "size_mm= is given twice in this section (first at line 5)",
         "a key twice"},
        {"[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400\n", "panel.cfg:4: ", "size_mm= is WIDTH,HEIGHT",
         "one number for a size"},
        {"[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=0,300\n", "panel.cfg:4: ",
         "the window's design width is a whole number from 1 to 16384, got '0'", "an empty window"},
        {"[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400,100000\n", "panel.cfg:4: ",
         "the window's design height is a whole number from 1 to 16384, got '100000'", "an absurd window"},
        {"[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400.5,300\n", "panel.cfg:4: ",
         "the window's design width is a whole number", "a fraction is not rounded"},
        {oneWindow("position=9\n"), "panel.cfg:6: ", "from 0 to 8, got '9'", "no tenth screen position"},
        {oneWindow("visible=yes\n"), "panel.cfg:6: ", "visible= is a whole number from 0 to 1, got 'yes'",
         "visible is 0 or 1"},
        {oneWindow("ident=main panel\n"), "panel.cfg:6: ", "ident= is a whole number or a name", "a space in an ident"},
        {"[Window Titles]\nWindow00=A\nWindow01=B\n[Window00]\nsize_mm=1,1\nident=7\n[Window01]\nsize_mm=1,1\nident=7\n",
         "panel.cfg:7: ", "ident=7 is given to two windows", "two windows, one ident"},
        {oneWindow("file=\n"), "panel.cfg:6: ", "file= names the window's background bitmap, got nothing",
         "an empty file name"},
        {oneWindow("file=C:\\panels\\main.bmp\n"), "panel.cfg:6: ", "file= names a bitmap in the panel's folder",
         "a drive path"},
        {oneWindow("file=/tmp/main.bmp\n"), "panel.cfg:6: ", "file= names a bitmap in the panel's folder",
         "an absolute path"},
        {oneWindow("gauge00=cowl_flaps, 1, 2\n"), "panel.cfg:6: ", "a gauge line is MODULE!GAUGE NAME, X, Y",
         "no ! between module and gauge"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1\n"), "panel.cfg:6: ",
         "a gauge line is MODULE!GAUGE NAME, X, Y", "no y"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2, 3, 4, 5\n"), "panel.cfg:6: ",
         "a gauge line is MODULE!GAUGE NAME, X, Y", "a sixth field"},
        {oneWindow("gauge00=cowl_flaps.gau!QTX-K7M-Cowlflaps-v4s, 1, 2\n"), "panel.cfg:6: ",
         "name the module file without .gau: 'cowl_flaps'", "the file's extension"},
        {oneWindow("gauge00=cowl_flaps.so!QTX-K7M-Cowlflaps-v4s, 1, 2\n"), "panel.cfg:6: ",
         "name the module file without .so", "the native extension"},
        {oneWindow("gauge00=../gauges/cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2\n"), "panel.cfg:6: ",
         "a module is named by its file name", "a path for a module"},
        {oneWindow("gauge00=!QTX-K7M-Cowlflaps-v4s, 1, 2\n"), "panel.cfg:6: ", "a module is named by its file name",
         "no module"},
        {oneWindow("gauge00=cowl_flaps!, 1, 2\n"), "panel.cfg:6: ", "the gauge's name is missing", "no gauge name"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, left, 2\n"), "panel.cfg:6: ",
         "the gauge's x is a whole number from -16384 to 16384, got 'left'", "a word for a number"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2.5\n"), "panel.cfg:6: ",
         "the gauge's y is a whole number from -16384 to 16384, got '2.5'", "a fraction is not rounded"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 99999, 2\n"), "panel.cfg:6: ",
         "the gauge's x is a whole number from -16384 to 16384, got '99999'", "a place far off every window"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2, 0\n"), "panel.cfg:6: ",
         "the gauge's width is a whole number from 1 to 16384, got '0'", "a gauge of no width"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2, 150, 1000000\n"), "panel.cfg:6: ",
         "the gauge's height is a whole number from 1 to 16384, got '1000000'", "an absurd height"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2, , 20\n"), "panel.cfg:6: ",
         "the gauge's width is a whole number", "an empty field"},
        {oneWindow("gauge1=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2\ngauge01=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 3, 4\n"),
         "panel.cfg:7: ", "gauge number 1 is used twice in [Window00] (first at line 6)", "one gauge number twice"},
        {oneWindow("gaugeA=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2\n"), "panel.cfg:6: ", "'gaugea' is not a gauge line",
         "a mistyped gauge key"},
        {oneWindow("gauge1000=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 1, 2\n"), "panel.cfg:6: ",
         "'gauge1000' is not a gauge line", "a gauge number beyond 999"},
        {manyGauges, "panel.cfg:262: ", "more than 256 gauges in one window", "the gauge count is bounded"},
        {oneWindow("gauge00=cowl_flaps!QTX-K7M\x01-Cowlflaps-v4s, 1, 2\n"), "panel.cfg:6: ", "a control character",
         "a control character in a name"},
        {oneWindow("ident=" + std::string(5000, 'a') + "\n"), "panel.cfg:6: ", "a line longer than 4096 characters",
         "the line length is bounded"},
        {"[Window Titles]\nWindow00=" + std::string(300, 't') + "\n", "panel.cfg:2: ",
         "a window title longer than 255 characters", "a title is bounded"},
        {"[Window Titles]\nWindow100=Main\n", "panel.cfg:2: ", "lists windows as WindowNN=TITLE", "window numbers end at 99"},
    };
    for (const Case& c : cases) {
        PanelLayout layout;
        std::string error;
        EXPECT_FALSE(parsePanelConfig(c.text, "panel.cfg", layout, error)) << c.why;
        EXPECT_EQ(error.substr(0, c.where.size()), c.where) << c.why << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.why << ": " << error;
    }
}

// ---- files and backgrounds ----

using PanelFile = PanelFolder;

TEST_F(PanelFile, ReadsBackgroundsOfEightAndTwentyFourBitsBesideTheFile) {
    // 8-bit: 3 x 2, index 0 pure black (transparent); 24-bit: 2 x 1.
    write("MAIN.BMP", bmp8(3, 2, {{0, 0, 0}, {200, 10, 20}, {1, 2, 3}}, {1, 0, 2, 2, 1, 0}));
    write("over/top.bmp", bmp24(2, 1, std::vector<Colour>{{9, 8, 7}, {0, 0, 0}}));
    const std::string path = write("panel.cfg",
                                   "[Window Titles]\nWindow00=Main\nWindow01=Overhead\n"
                                   "[Window00]\nfile=main.bmp\n"
                                   "[Window01]\nfile=Over\\Top.bmp\nsize_mm=100,50\n");
    PanelLayout layout;
    std::string error;
    ASSERT_TRUE(readPanelFile(path, layout, error)) << error;
    ASSERT_EQ(layout.windows.size(), 2u);
    EXPECT_EQ(layout.name, path) << "messages name the file as given";
    EXPECT_EQ(layout.folder, dir.string());

    const PanelWindow& main = layout.windows[0];
    ASSERT_NE(main.background, nullptr) << "main.bmp found as MAIN.BMP, the folder read without regard to case";
    EXPECT_EQ(main.width, 3) << "without size_mm the design size is the background's";
    EXPECT_EQ(main.height, 2);
    const Bitmap& b = *main.background;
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

TEST_F(PanelFile, RefusesBackgroundsItCannotShowNamingTheLine) {
    const std::string good = bmp24(4, 2, Colour{10, 20, 30});
    std::string cut = good.substr(0, good.size() - 5);
    std::string farPixels = good;
    farPixels[10] = char(0xFF);  // the pixels' offset
    std::string sixtyFourBit = bmp8(2, 2, {{1, 1, 1}}, {0, 0, 0, 0});
    sixtyFourBit[14 + 14] = 64;  // bit count
    struct Case {
        std::string bytes;  // "" for no file at all
        const char* says;
        const char* why;
    };
    const Case cases[] = {
        {"", "not found", "no file of that name"},
        {"GIF89a and more bytes than any header needs, more than fifty-four of them", "not a BMP file",
         "another format"},
        {"BM short", "cut short: no complete bitmap header", "a header cut short"},
        {cut, "cut short: a 4 x 2 picture needs 24 bytes of pixels", "pixels cut short"},
        {sixtyFourBit, "64 bits per pixel", "a depth Windows does not draw"},
        {bmpFile(2, 2, 8, {{1, 1, 1}}, {0, 0, 0, 0}, {}, 1), "RLE data runs past the end of the picture",
         "run-length data (four ends of row) for more rows than the picture has"},
        {farPixels, "outside the file", "a pixel offset past the end"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!c.bytes.empty()) write("main.bmp", c.bytes);
        const std::string path =
            write("panel.cfg", "[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=10,10\nfile=main.bmp\n");
        PanelLayout layout;
        std::string error;
        EXPECT_FALSE(readPanelFile(path, layout, error, "panel.cfg")) << c.why;
        const std::string where = "panel.cfg:6: background main.bmp: ";
        EXPECT_EQ(error.substr(0, where.size()), where) << c.why << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.why << ": " << error;
    }
}

TEST_F(PanelFile, RefusesAPanelFileThatIsNoneNamingIt) {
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
