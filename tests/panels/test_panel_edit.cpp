// The panel file editor: a file loaded and saved with no edit keeps every byte (small files
// with the quirks of published ones, and the published ones themselves when the shared test
// data is present); an edit changes its one line and nothing else, in the line's own style;
// edits out of bounds are refused with the file, window and gauge named; saving keeps a .bak,
// refuses a file changed on disk and leaves the file as it was when it cannot write; and the
// panel command as a process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/panels/panel_edit.h"
#include "host/panels/panel_file.h"
#include "panel_files.h"
#include "process.h"

using namespace host;
using namespace panels;

namespace {

// Reads a whole file in binary, so CR LF are kept; a file that cannot be opened reads as an empty
// string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A text's lines, each with its line end.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    // Splits after each '\n', so a CR stays with its line and a last line without a line end is
    // kept as it is; an empty text gives no lines. Comparing these lists shows which lines an edit
    // changed.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        out.push_back(text.substr(at, next - at));
        at = next;
    }
    return out;
}

// Loads text into a new editor under the name panel.cfg, which every expected error message begins
// with; a failed load is reported, and the editor is still returned.
PanelEditor loaded(const std::string& text) {
    PanelEditor e;
    std::string error;
    EXPECT_TRUE(e.load(text, "panel.cfg", error)) << error;
    return e;
}

const std::string titles = "[Window Titles]\nWindow00=Main\nWindow01=Other\n";

// Small files with what published panel files hold: each read, then written back as it was.
struct Quirky {
    const char* why;
    std::string text;
};
// Each text must come back byte for byte: CR LF and LF mixed, a byte-order mark, code-page bytes,
// tabs, keys and sections given twice, lines the reader passes over, and no line end at the very
// end. Tests below index this array: [0] is the CR LF file, [3] the tabs, [4] the repeats, [5] the
// missing final line end.
const Quirky quirkyFiles[] = {
    {"CR LF, comments, a blank line, an unknown section",
     "// Twin panel\r\n[Window Titles]\r\nWindow00=Main\r\n\r\n[Window00]\r\nsize_mm=400,200\r\n"
     "Gauge00 = cowl_flaps!Plate,10,20,150 ; the plate\r\ngauge01=other, 30 , 40, , 60, param x\r\n"
     "[Fltsim]\r\nfoo=bar\r\n"},
    {"a byte-order mark and LF", "\xEF\xBB\xBF[Window Titles]\nWindow00=Main\n[Window00]\ngauge00=a,1,2\n"},
    {"code-page bytes in a title and a comment",
     "[Window Titles]\nWindow00=Cabine \xE9t\xE9\n[Window00]\n// jauge \xE0 gauche\ngauge00=a, 1, 2\n"},
    {"tabs around names and values", "[Window Titles]\n\tWindow00\t=\tMain\n[Window00]\n\tgauge00\t=\ta,\t1,\t2\n"},
    {"a section and a key given twice",
     titles + "[Window00]\ngauge00=a,1,2\ngauge00=b,3,4\n[Window01]\n[Window00]\ngauge00=c,5,6\n"},
    {"no line end after the last line", titles + "[Window00]\nsize_mm=100\ngauge00=a,1,2"},
    {"line ends of both kinds", "[Window Titles]\r\nWindow00=Main\n[Window00]\r\ngauge00=a,1,2\n"},
    {"lines the reader passes over", titles + "stray line\n[Window00\n[Window00]\n=x\ngauge7=a,1,2\n"},
};

}  // namespace

TEST(PanelEditor, AFileReadAndWrittenWithNoEditKeepsItsBytes) {
    for (const Quirky& q : quirkyFiles) {
        // text() is the file as the editor would write it and loaded() the bytes it was given;
        // with no edit the diff between them must be empty.
        PanelEditor e = loaded(q.text);
        EXPECT_EQ(e.text(), q.text) << q.why;
        EXPECT_EQ(unifiedDiff(e.loaded(), e.text(), "panel.cfg"), "") << q.why;
    }
}

// Each edit of one gauge line: that line becomes `line`, every other line stays as it was.
struct LineEdit {
    const char* why;
    std::string text;
    // The edit to make; it returns false and sets error on refusal.
    std::function<bool(PanelEditor&, std::string&)> edit;
    int lineNumber;    // the line edited, 1 on
    std::string line;  // as it reads afterwards, with its line end
};

TEST(PanelEditor, AnEditChangesItsOneLineInTheLinesOwnStyle) {
    const std::string crlf = quirkyFiles[0].text;
    // The CR LF file's lines: comment 1, [Window Titles] 2, its title 3, blank 4, [Window00] 5,
    // size_mm 6, Gauge00 7, gauge01 8. An edit rewrites only the numbers it changes, keeping key
    // case, blanks, empty fields, the parameter, comments and the line end; added fields copy the
    // separator already between the line's fields. Window 101 reaches [VCockpit01], and
    // setBackground rewrites file_1024= when the section has it.
    const LineEdit cases[] = {
        {"a move keeps the key's case, the module, the spacing and the comment", crlf,
         [](PanelEditor& e, std::string& error) { return e.move(0, 0, 5, -6, error); }, 7,
         "Gauge00 = cowl_flaps!Plate,5,-6,150 ; the plate\r\n"},
        {"a move keeps blanks inside fields, an empty width and the parameter", crlf,
         [](PanelEditor& e, std::string& error) { return e.move(0, 1, 7, 8, error); }, 8,
         "gauge01=other, 7 , 8, , 60, param x\r\n"},
        {"a width fills an empty field", crlf,
         [](PanelEditor& e, std::string& error) { return e.resize(0, 1, 90, std::nullopt, error); }, 8,
         "gauge01=other, 30 , 40, 90, 60, param x\r\n"},
        {"a size before a comment", crlf,
         [](PanelEditor& e, std::string& error) { return e.resize(0, 0, 200, 100, error); }, 7,
         "Gauge00 = cowl_flaps!Plate,10,20,200,100 ; the plate\r\n"},
        {"fields added in the line's comma style", titles + "[Window00]\ngauge03=a,\t1,\t2\n",
         [](PanelEditor& e, std::string& error) { return e.resize(0, 3, 64, 32, error); }, 5,
         "gauge03=a,\t1,\t2,\t64,\t32\n"},
        {"a line naming only its module", titles + "[Window00]\ngauge00=a\n",
         [](PanelEditor& e, std::string& error) { return e.move(0, 0, 7, 8, error); }, 5, "gauge00=a, 7, 8\n"},
        {"tabs around the key", quirkyFiles[3].text,
         [](PanelEditor& e, std::string& error) { return e.move(0, 0, 7, 8, error); }, 4, "\tgauge00\t=\ta,\t7,\t8\n"},
        {"the first of a key given twice, the one that counts", quirkyFiles[4].text,
         [](PanelEditor& e, std::string& error) { return e.move(0, 0, 9, 9, error); }, 5, "gauge00=a,9,9\n"},
        {"a last line without a line end keeps none", quirkyFiles[5].text,
         [](PanelEditor& e, std::string& error) { return e.move(0, 0, 9, 9, error); }, 6, "gauge00=a,9,9"},
        {"a cockpit's gauge", titles + "[VCockpit01]\ngauge00=a,1,2\n",
         [](PanelEditor& e, std::string& error) { return e.move(101, 0, 3, 4, error); }, 5, "gauge00=a,3,4\n"},
        {"a renumbered gauge keeps its key's case and the rest of its line", crlf,
         [](PanelEditor& e, std::string& error) { return e.renumber(0, 0, 12, error); }, 7,
         "Gauge12 = cowl_flaps!Plate,10,20,150 ; the plate\r\n"},
        {"a window's size where the section gives it", crlf,
         [](PanelEditor& e, std::string& error) { return e.setWindowSize(0, 640, 480, error); }, 6,
         "size_mm=640,480\r\n"},
        {"a size before a comment and after blanks", titles + "[Window00]\nSize_MM = 100, 50 ; small\ngauge00=a,1,2\n",
         [](PanelEditor& e, std::string& error) { return e.setWindowSize(0, 300, 200, error); }, 5,
         "Size_MM = 300,200 ; small\n"},
        {"the background the window draws: file_1024 over file", titles + "[Window00]\nfile=a.bmp\nfile_1024=b.bmp\n",
         [](PanelEditor& e, std::string& error) { return e.setBackground(0, "Panel\\c.bmp", error); }, 6,
         "file_1024=Panel\\c.bmp\n"},
    };
    for (const LineEdit& c : cases) {
        SCOPED_TRACE(c.why);
        PanelEditor e = loaded(c.text);
        std::string error;
        // ASSERT stops this case at a refusal, since the line checks would then mean nothing.
        ASSERT_TRUE(c.edit(e, error)) << error;
        // editedLine gives the line, counted from 1, that the last edit touched.
        EXPECT_EQ(e.editedLine(), c.lineNumber);
        const std::vector<std::string> before = linesOf(c.text), after = linesOf(e.text());
        // Editing one line adds or removes no lines, so the lists line up index by index.
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], int(i) + 1 == c.lineNumber ? c.line : before[i]) << "line " << i + 1;
    }
}

TEST(PanelEditor, AnEditReadsBackAsTheNumbersGiven) {
    PanelEditor e = loaded(quirkyFiles[0].text);
    std::string error;
    // The ends of the accepted range; after each edit the layout is read again from the new text,
    // so the gauge reads back what was written.
    ASSERT_TRUE(e.move(0, 1, -16384, 16384, error)) << error;
    ASSERT_TRUE(e.resize(0, 1, 16384, 1, error)) << error;
    const PanelGaugeLine& g = e.layout().window(0)->gauges[1];
    EXPECT_EQ(g.x, -16384);
    EXPECT_EQ(g.y, 16384);
    EXPECT_EQ(g.width, 16384);
    EXPECT_EQ(g.height, 1);
    // Editing the numbers leaves the sixth field, the parameter, untouched, its blank included.
    EXPECT_EQ(g.parameter, "param x");
}

// A new gauge line: its number, where it goes and how it is written.
struct Addition {
    const char* why;
    std::string text;
    int window;
    std::string label;
    // nullopt leaves the field out; edits refuse a given 0.
    std::optional<int64_t> width, height;
    int number;        // the gauge number it gets
    int lineNumber;    // where it goes, 1 on
    std::string line;  // with its line end
};

// gauge00 to gauge99 with two-digit keys under [Window00], 104 lines in all, so every two-digit
// number is taken.
std::string hundredGauges() {
    std::string text = titles + "[Window00]\n";
    for (int i = 0; i < 100; ++i) text += "gauge" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=a,0,0\n";
    return text;
}

TEST(PanelEditor, AnAddedGaugeTakesTheFirstFreeNumberAndTheWindowsStyle) {
    const Addition cases[] = {
        {"after the window's last gauge line, in its style, filling a gap in the numbers",
         titles + "[Window00]\nGauge00 = a,1,2\ngauge02 = b, 3, 4\nsize_mm=100\n", 0, "m!N", 50, std::nullopt, 1, 7,
         "gauge01 = m!N, 5, 6, 50\n"},
        {"a window without gauges: after its last setting, in the file's style and line end",
         "[Window Titles]\r\nWindow00=Main\r\nWindow01=Other\r\n[Window00]\r\nGauge00=a,\t1,\t2\r\n"
         "[Window01]\r\nsize_mm=10\r\n// a note\r\n\r\n",
         1, "m", 7, 8, 0, 8, "Gauge00=m,\t5,\t6,\t7,\t8\r\n"},
        {"a window whose section has only its header", titles + "[Window00]\n[Window01]\n", 1, "m", std::nullopt,
         std::nullopt, 0, 6, "gauge00=m, 5, 6\n"},
        {"a hundred gauges: gauge100", hundredGauges(), 0, "m", std::nullopt, std::nullopt, 100, 105,
         "gauge100=m,5,6\n"},
    };
    for (const Addition& c : cases) {
        SCOPED_TRACE(c.why);
        PanelEditor e = loaded(c.text);
        std::string error;
        int number = -1;
        // add takes the window, the gauge's label, x and y and an optional width and height, and
        // sets number to the gauge number chosen.
        ASSERT_TRUE(e.add(c.window, c.label, 5, 6, c.width, c.height, number, error)) << error;
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(e.editedLine(), c.lineNumber);
        std::vector<std::string> expected = linesOf(c.text);
        // The expected text is the original lines with the new one inserted, so nothing else may
        // move or change.
        expected.insert(expected.begin() + (c.lineNumber - 1), c.line);
        EXPECT_EQ(linesOf(e.text()), expected);
    }
}

// A window setting the section does not have is a new line after its last setting that is
// not a gauge line, in the file's line end; the window reads it.
TEST(PanelEditor, AWindowSettingNotWrittenYetIsAddedBeforeTheGaugeLines) {
    const std::string text = "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nvisible=1\r\ngauge00=a,1,2\r\n";
    PanelEditor e = loaded(text);
    std::string error;
    ASSERT_TRUE(e.setWindowSize(0, 800, 300, error)) << error;
    ASSERT_TRUE(e.setBackground(0, "main.bmp", error)) << error;
    // file= lands after the size_mm= just added, since that has become the section's last setting.
    EXPECT_EQ(e.text(), "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nvisible=1\r\nsize_mm=800,300\r\n"
                        "file=main.bmp\r\ngauge00=a,1,2\r\n");
    EXPECT_EQ(e.layout().window(0)->width, 800);
    EXPECT_EQ(e.layout().window(0)->file, "main.bmp");
}

TEST(PanelEditor, AGaugeAddedAfterALastLineWithoutALineEndKeepsTheFileEndingWithout) {
    PanelEditor e = loaded(quirkyFiles[5].text);
    std::string error;
    int number = 0;
    // The new line goes after the last line with a line end put between them and none after it;
    // gauge00 is taken, so it is gauge01, written with ',' and no blanks like gauge00's line.
    ASSERT_TRUE(e.add(0, "m", 5, 6, std::nullopt, std::nullopt, number, error)) << error;
    EXPECT_EQ(e.text(), quirkyFiles[5].text + "\ngauge01=m,5,6");
}

TEST(PanelEditor, RemovingAGaugeDeletesExactlyItsLine) {
    struct Removal {
        const char* why;
        std::string text;
        int gauge;
        std::string after;
    };
    // Removing Gauge00 from the middle drops its whole line with its CR LF. When the removed line
    // is the last one and has no line end, the '\n' before it goes too, so size_mm=100 becomes the
    // last line and the file still ends without one.
    const Removal cases[] = {
        {"a line in the middle, with its CR LF", quirkyFiles[0].text, 0,
         "// Twin panel\r\n[Window Titles]\r\nWindow00=Main\r\n\r\n[Window00]\r\nsize_mm=400,200\r\n"
         "gauge01=other, 30 , 40, , 60, param x\r\n[Fltsim]\r\nfoo=bar\r\n"},
        {"a last line without a line end goes with the line end before it", quirkyFiles[5].text, 0,
         titles + "[Window00]\nsize_mm=100"},
    };
    for (const Removal& c : cases) {
        PanelEditor e = loaded(c.text);
        std::string error;
        ASSERT_TRUE(e.remove(0, c.gauge, error)) << c.why << ": " << error;
        EXPECT_EQ(e.text(), c.after) << c.why;
        // The layout is read again after the removal: the CR LF file keeps gauge01, the other has
        // no gauge left.
        EXPECT_EQ(e.layout().window(0)->gauges.size(), c.text == quirkyFiles[0].text ? 1u : 0u) << c.why;
    }
}

// Undo walks back through every kind of edit to the bytes as read, redo forward again to the
// same bytes, and a new edit after an undo forgets what was taken back.
TEST(PanelEditor, UndoAndRedoGiveBackEachVersionExactly) {
    // Run on the CR LF file and on the one whose last line has no line end, where additions and
    // removals change line ends.
    for (const Quirky* q : {&quirkyFiles[0], &quirkyFiles[5]}) {
        PanelEditor e = loaded(q->text);
        std::string error;
        int added = 0;
        // versions[i] is the text after i edits: the loaded text, then move, resize, add and
        // remove.
        std::vector<std::string> versions{e.text()};
        ASSERT_TRUE(e.move(0, 0, 3, 4, error)) << error;
        versions.push_back(e.text());
        ASSERT_TRUE(e.resize(0, 0, 70, 35, error)) << error;
        versions.push_back(e.text());
        ASSERT_TRUE(e.add(0, "cowl_flaps", 1, 2, 150, std::nullopt, added, error)) << error;
        versions.push_back(e.text());
        ASSERT_TRUE(e.remove(0, 0, error)) << error;
        versions.push_back(e.text());
        EXPECT_EQ(e.undoable(), 4u);
        // i-- > 0 tests before decrementing, so i runs from 3 down to 0 and each of the four undos
        // is compared with the version before it.
        for (size_t i = versions.size() - 1; i-- > 0;) {
            ASSERT_TRUE(e.undo(error)) << q->why << ": " << error;
            EXPECT_EQ(e.text(), versions[i]) << q->why << ", undo to version " << i;
        }
        // Four undos give back exactly the bytes as loaded; a fifth is refused with a message
        // naming the file.
        EXPECT_EQ(e.text(), e.loaded()) << q->why;
        EXPECT_FALSE(e.undo(error));
        EXPECT_EQ(error, "panel.cfg: no edit to undo");
        // Two redos reapply the move and the resize, so the text is versions[2] and the layout
        // shows width 70 again.
        ASSERT_TRUE(e.redo(error)) << error;
        ASSERT_TRUE(e.redo(error)) << error;
        EXPECT_EQ(e.text(), versions[2]) << q->why;
        EXPECT_EQ(e.layout().window(0)->gauges[0].width, 70) << q->why;
        // A new edit after undos clears what could be redone: redoable drops to 0 and redo is
        // refused.
        ASSERT_TRUE(e.move(0, 0, 9, 9, error)) << error;
        EXPECT_EQ(e.redoable(), 0u) << q->why;
        EXPECT_FALSE(e.redo(error));
    }
}

TEST(PanelEditor, AnEditOutOfBoundsOrOfWhatIsNotThereIsRefusedAndChangesNothing) {
    struct Refusal {
        const char* why;
        std::function<bool(PanelEditor&, std::string&)> edit;
        std::string says;
    };
    // Builds an add edit for the cases below: the label, x and width vary, y is 0, the height is
    // left out and the chosen number n is discarded.
    auto add = [](int window, std::string label, int64_t x, std::optional<int64_t> w) {
        return [=](PanelEditor& e, std::string& error) {
            int n = 0;
            return e.add(window, label, x, 0, w, std::nullopt, n, error);
        };
    };
    // Each refusal names the file and, where they apply, the window and gauge, the bounds and the
    // value given. Edits take widths and heights from 1 to 16384 and gauge numbers from 0 to 999,
    // and a module name may not be empty nor hold ',' or ';', which would split the line's fields
    // or start a comment.
    const Refusal cases[] = {
        {"no such window", [](PanelEditor& e, std::string& er) { return e.move(5, 0, 1, 1, er); },
         "panel.cfg: no [Window05] (its windows: [Window00])"},
        {"no such gauge", [](PanelEditor& e, std::string& er) { return e.move(0, 7, 1, 1, er); },
         "panel.cfg: [Window00] has no gauge07"},
        {"a removal of no such gauge", [](PanelEditor& e, std::string& er) { return e.remove(0, 2, er); },
         "panel.cfg: [Window00] has no gauge02"},
        {"x beyond the bounds", [](PanelEditor& e, std::string& er) { return e.move(0, 1, 16385, 0, er); },
         "panel.cfg: [Window00] gauge01: x is a whole number from -16384 to 16384, got 16385"},
        {"y beyond the bounds", [](PanelEditor& e, std::string& er) { return e.move(0, 1, 0, -16385, er); },
         "y is a whole number from -16384 to 16384, got -16385"},
        {"a width of 0", [](PanelEditor& e, std::string& er) { return e.resize(0, 0, 0, std::nullopt, er); },
         "panel.cfg: [Window00] gauge00: width is a whole number from 1 to 16384, got 0"},
        {"a height too large", [](PanelEditor& e, std::string& er) { return e.resize(0, 0, 5, 16385, er); },
         "height is a whole number from 1 to 16384, got 16385"},
        {"an empty module name", add(0, "!Name", 0, std::nullopt), "panel.cfg: [Window00]: a gauge is MODULE or"},
        {"a comma in the module name", add(0, "a,b", 0, std::nullopt), "got 'a,b'"},
        {"a comment in the module name", add(0, "a;b", 0, std::nullopt), "got 'a;b'"},
        {"a new gauge's position", add(0, "a", 20000, std::nullopt), "the new gauge's x is a whole number"},
        {"a new gauge's width", add(0, "a", 0, 0), "the new gauge's width is a whole number from 1"},
        {"a new gauge in no such window", add(3, "a", 0, std::nullopt), "panel.cfg: no [Window03]"},
        {"a renumbering onto a number taken", [](PanelEditor& e, std::string& er) { return e.renumber(0, 0, 1, er); },
         "panel.cfg: [Window00] has a gauge01 already"},
        {"a renumbering beyond gauge999", [](PanelEditor& e, std::string& er) { return e.renumber(0, 0, 1000, er); },
         "a gauge number is from 0 to 999, got 1000"},
        {"a window size of 0", [](PanelEditor& e, std::string& er) { return e.setWindowSize(0, 0, 10, er); },
         "panel.cfg: [Window00]: a window's width and height are whole numbers from 1 to 16384, got 0"},
        {"a window size of no such window", [](PanelEditor& e, std::string& er) { return e.setWindowSize(4, 9, 9, er); },
         "panel.cfg: no [Window04]"},
        {"a background with a comment in it", [](PanelEditor& e, std::string& er) { return e.setBackground(0, "a;b", er); },
         "a background is a bitmap's file name"},
        {"an empty background", [](PanelEditor& e, std::string& er) { return e.setBackground(0, "", er); },
         "got ''"},
    };
    const std::string text = quirkyFiles[0].text;
    // Each case starts from a freshly loaded editor, and afterwards the text must still equal the
    // file as loaded, so a refused edit leaves nothing behind.
    for (const Refusal& c : cases) {
        PanelEditor e = loaded(text);
        std::string error;
        EXPECT_FALSE(c.edit(e, error)) << c.why;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.why << ": " << error;
        EXPECT_EQ(e.text(), text) << c.why;
    }
}

TEST(PanelEditor, TheDiffShowsTheChangedLineWithThreeLinesOfContext) {
    PanelEditor e = loaded(titles + "[Window00]\nsize_mm=400\ngauge00=a, 1, 2\ngauge01=b, 3, 4\n[Window01]\n"
                                    "a=1\nb=2\nc=3\nd=4\n");
    std::string error;
    ASSERT_TRUE(e.move(0, 1, 30, 40, error)) << error;
    EXPECT_EQ(unifiedDiff(e.loaded(), e.text(), "panel.cfg"),
              "--- a/panel.cfg\n+++ b/panel.cfg\n@@ -4,7 +4,7 @@\n"
              " [Window00]\n size_mm=400\n gauge00=a, 1, 2\n-gauge01=b, 3, 4\n+gauge01=b, 30, 40\n"
              " [Window01]\n a=1\n b=2\n");
    PanelEditor last = loaded(quirkyFiles[5].text);
    ASSERT_TRUE(last.remove(0, 0, error)) << error;
    EXPECT_EQ(unifiedDiff(last.loaded(), last.text(), "panel.cfg"),
              "--- a/panel.cfg\n+++ b/panel.cfg\n@@ -2,5 +2,4 @@\n Window00=Main\n Window01=Other\n [Window00]\n"
              "-size_mm=100\n-gauge00=a,1,2\n"
              "\\ No newline at end of file\n+size_mm=100\n\\ No newline at end of file\n");
}

// Saving: a folder of its own with a panel.cfg in it.
class PanelSave : public PanelFolder {
protected:
    // Writes the CR LF file to disk, loads the same bytes and moves gauge00 to 1, 2, so each save
    // has an edit and the file on disk matches what the editor read.
    void SetUp() override {
        PanelFolder::SetUp();
        path = write("panel.cfg", quirkyFiles[0].text);
        editor = loaded(quirkyFiles[0].text);
        std::string error;
        ASSERT_TRUE(editor.move(0, 0, 1, 2, error)) << error;
    }
    // savePanelFile takes the path, the name messages use, the bytes the editor read, to compare
    // with what is on disk, and the new text; force writes even when the disk no longer matches.
    bool save(bool force = false) {
        return savePanelFile(path, "panel.cfg", editor.loaded(), editor.text(), force, error);
    }
    // The file is as it was read, and nothing else was left beside it.
    void expectUntouched(const std::string& why) {
        EXPECT_EQ(readText(path), quirkyFiles[0].text) << why;
        EXPECT_FALSE(fs::exists(path + ".bak")) << why;
    }

    // error receives each refusal's message for the tests to compare.
    std::string path, error;
    PanelEditor editor;
};

TEST_F(PanelSave, KeepsThePreviousVersionAsBak) {
    // A save writes the new text, keeps the file it replaces as .bak and leaves no .tmp behind.
    ASSERT_TRUE(save()) << error;
    EXPECT_EQ(readText(path), editor.text());
    EXPECT_EQ(readText(path + ".bak"), quirkyFiles[0].text);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // A second save replaces the older .bak with the version it replaces.
    const std::string first = editor.text();
    std::string why;
    // The second editor loads the text just saved, which is now what is on disk, so its save is
    // not refused as changed.
    PanelEditor again = loaded(first);
    ASSERT_TRUE(again.move(0, 1, 3, 4, why)) << why;
    ASSERT_TRUE(savePanelFile(path, "panel.cfg", again.loaded(), again.text(), false, why)) << why;
    EXPECT_EQ(readText(path + ".bak"), first);
}

TEST_F(PanelSave, AFileWrittenWithNoEditKeepsItsBytes) {
    for (const Quirky& q : quirkyFiles) {
        // Each text is written to disk first so that the save's check against the loaded bytes
        // passes.
        write("panel.cfg", q.text);
        PanelEditor e = loaded(q.text);
        ASSERT_TRUE(savePanelFile(path, "panel.cfg", e.loaded(), e.text(), false, error)) << q.why << ": " << error;
        EXPECT_EQ(readText(path), q.text) << q.why;
    }
}

TEST_F(PanelSave, RefusesAFileChangedOnDiskUnlessForced) {
    // Another program's version: the bytes on disk no longer match editor.loaded().
    const std::string theirs = quirkyFiles[0].text + "; added by another program\r\n";
    write("panel.cfg", theirs);
    // Refused without writing anything: no .bak and no .tmp.
    EXPECT_FALSE(save());
    EXPECT_EQ(error, "panel.cfg changed on disk since it was read; reload it or save with --force");
    EXPECT_EQ(readText(path), theirs);
    EXPECT_FALSE(fs::exists(path + ".bak"));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // With force the edit is written, and the version found on disk, not the one read, becomes the
    // .bak.
    ASSERT_TRUE(save(true)) << error;
    EXPECT_EQ(readText(path), editor.text());
    EXPECT_EQ(readText(path + ".bak"), theirs);
}

TEST_F(PanelSave, AReadOnlyFileIsLeftAlone) {
    // Write permission taken away: the save refuses and writes nothing.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(save());
    EXPECT_EQ(error, "panel.cfg is read-only; nothing written");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    expectUntouched("a read-only file");
}

TEST_F(PanelSave, AReadOnlyFolderIsAClearError) {
    // Root writes in a read-only folder anyway, so the refusal cannot be shown there.
    if (geteuid() == 0) GTEST_SKIP() << "running as root, which writes in a read-only folder all the same";
    // The folder becomes read-and-enter only, so no .tmp can be made beside the file; permissions
    // are given back right after the save, before any check.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const bool saved = save();
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("cannot write " + path + ".tmp beside it"), std::string::npos) << error;
    expectUntouched("a read-only folder");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(PanelSave, AFailedWriteLeavesTheFileAsItWas) {
    // Each step made to fail by a folder where it writes a file.
    struct Failure {
        const char* why;
        std::string blocked;
        std::string says;
    };
    const Failure cases[] = {
        {"the temporary cannot be written", path + ".tmp", "cannot write " + path + ".tmp beside it"},
        {"the previous version cannot be kept", path + ".bak", "cannot keep the previous version as " + path + ".bak"},
    };
    for (const Failure& c : cases) {
        // A folder with something in it, at the .tmp or .bak path, blocks the file the save writes
        // there.
        fs::create_directories(fs::path(c.blocked) / "in the way");
        EXPECT_FALSE(save()) << c.why;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.why << ": " << error;
        // Whichever step fails, the panel file keeps the bytes it had.
        EXPECT_EQ(readText(path), quirkyFiles[0].text) << c.why;
        EXPECT_TRUE(fs::is_directory(c.blocked)) << c.why;
        // When the .bak step fails, the .tmp already written must be gone; when .tmp is the
        // blocked path, the blocker itself still stands there.
        if (c.blocked != path + ".tmp") EXPECT_FALSE(fs::exists(path + ".tmp")) << c.why;
        // The blocker is removed so the next case starts clean.
        fs::remove_all(c.blocked);
    }
}

// Panel files hobbyists published, when the shared test data is present: read and written
// back as they were, and a move of a gauge changes its line alone.
TEST_F(PanelSave, PublishedPanelFilesKeepTheirBytes) {
    // TEST_DATA_DIR names the shared test data; each subfolder of panels-wild may hold a panel.cfg
    // that findInFolder finds.
    const fs::path wild = fs::path(TEST_DATA_DIR) / "panels-wild";
    std::vector<fs::path> files;
    std::error_code failed;
    // The error_code overload makes a missing folder yield no entries instead of throwing, which
    // leads to the skip below.
    for (const auto& entry : fs::directory_iterator(wild, failed))
        if (const std::string file = findInFolder(entry.path().string(), "panel.cfg"); !file.empty())
            files.push_back(file);
    if (files.empty()) GTEST_SKIP() << "no panel files in " << wild << ": the shared test data is absent";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = readText(file);
        // Written to the fixture's path first so the save compares against matching bytes on disk.
        write("panel.cfg", bytes);
        PanelEditor e;
        ASSERT_TRUE(e.load(bytes, "panel.cfg", error)) << error;
        ASSERT_TRUE(savePanelFile(path, "panel.cfg", e.loaded(), e.text(), false, error)) << error;
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print both whole files.
        EXPECT_TRUE(readText(path) == bytes);
        for (const PanelWindow& w : e.layout().windows) {
            if (w.gauges.empty()) continue;
            // Copies: the edit reads the file again, and the layout with it.
            const int window = w.number;
            const PanelGaugeLine g = w.gauges.front();
            // Moves the first gauge of the first window that has gauges by one in each direction;
            // the break below stops after that one window.
            ASSERT_TRUE(e.move(window, g.number, g.x + 1, g.y + 1, error)) << error;
            const std::vector<std::string> before = linesOf(bytes), after = linesOf(e.text());
            ASSERT_EQ(before.size(), after.size());
            for (size_t i = 0; i < before.size(); ++i)
                if (int(i) + 1 != g.line) EXPECT_TRUE(before[i] == after[i]) << "line " << i + 1;
            EXPECT_EQ(e.layout().window(window)->gauges.front().x, g.x + 1);
            break;
        }
    }
}

// The panel command as a process.
using PanelCommand = PanelFolder;

TEST_F(PanelCommand, ShowsMovesAndRefuses) {
    const std::string text = titles + "[Window00]\nsize_mm=400,200\ngauge00=cowl_flaps!Plate, 10, 20, 150\n"
                                      "gauge01=cowl_flaps!Plate, 200, 20\n";
    // The file sits in Twin/Panel so that 'show' on the aircraft folder Twin has to find it.
    const std::string path = write("Twin/Panel/panel.cfg", text);
    // Runs the binary named by PANELHOST with these words, its output captured through output.txt
    // in the test folder.
    auto run = [&](std::vector<std::string> words) {
        words.insert(words.begin(), PANELHOST);
        return testbench::runProcess(std::move(words), dir / "output.txt");
    };
    auto shown = run({"panel", "show", (dir / "Twin").string()});
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    // show lists each window with its header's line and each gauge with its own line, place and
    // size: '150xdefault' when only the width is given, 'default' when neither.
    EXPECT_EQ(shown.output, "[Window00] line 4\n  gauge00 line 6: cowl_flaps!Plate at 10,20 size 150xdefault\n"
                            "  gauge01 line 7: cowl_flaps!Plate at 200,20 size default\n");
    // --dry-run prints the diff the move would make and leaves the file as it was.
    auto diff = run({"panel", "move", path, "0", "1", "30", "-40", "--dry-run"});
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
    EXPECT_EQ(diff.output, "--- a/panel.cfg\n+++ b/panel.cfg\n@@ -4,4 +4,4 @@\n [Window00]\n size_mm=400,200\n"
                           " gauge00=cowl_flaps!Plate, 10, 20, 150\n-gauge01=cowl_flaps!Plate, 200, 20\n"
                           "+gauge01=cowl_flaps!Plate, 30, -40\n");
    EXPECT_EQ(readText(path), text);
    // Without --dry-run the move is saved, and the output names the edited line and the .bak.
    auto moved = run({"panel", "move", path, "0", "1", "30", "-40"});
    EXPECT_EQ(moved.exitCode, 0) << moved.output;
    EXPECT_EQ(moved.output, "moved [Window00] gauge01 to 30,-40 (" + path + " line 7); the previous version is in " +
                                path + ".bak\n");
    EXPECT_EQ(readText(path + ".bak"), text);
    auto refused = run({"panel", "move", path, "0", "7", "30", "40"});
    // A refused edit exits with 2 and prints 'panelhost: ' followed by the same file-prefixed
    // message the editor gives.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.output, "panelhost: " + path + ": [Window00] has no gauge07\n");
    // Too few words for 'panel size' also exit with 2, printing the command's usage.
    auto words = run({"panel", "size", path, "0"});
    EXPECT_EQ(words.exitCode, 2);
    EXPECT_NE(words.output.find("panel size wants PANEL WINDOW GAUGE W [H]"), std::string::npos) << words.output;
}
