// The sample aircraft panel as shipped (panels/p9v_twin/panel): it loads with the built
// modules and every window draws; its gauge lines are those its artwork was drawn for; the
// second altimeter lands on the first officer's side; every control the overheads show has
// a placard on the overhead window and every placard sits on a control; and the panel.cfg
// lines the pilots' read-me shows are the sample's. Uses the host's panel windows, the
// panel's layout (tools/art/panel_layout.h) and the native modules.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/elements.h"
#include "host/panels/windows.h"
#include "panel_layout.h"

using namespace host;

namespace {

// The sample is read in place from the source tree, so these tests check the file as shipped
// rather than a copy.
const std::string samplePanel = std::string(SOURCE_DIR) + "/panels/p9v_twin/panel/panel.cfg";

// The file is read in binary, so every byte, line endings included, reaches the caller; a file
// that cannot be opened gives an empty string, not an error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SamplePanel : public ::testing::Test {
protected:
    // A failed ASSERT here stops the test before its body runs, so each test starts from a panel
    // that read with no error or warning and has run one frame.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(readPanelFile(samplePanel, layout, error)) << error;
        // Modules are opened from the folders the layout asks for, together with the built module
        // folder.
        openPanelModules(panel, layout, panelModuleDirs(layout, {MODULE_DIR}));
        // The streamed message is built only when the assertion fails, that is when warnings is
        // not empty, so warnings[0] is never read from an empty list.
        ASSERT_TRUE(layout.warnings.empty()) << "the sample panel reads without a warning: "
                                             << layout.at(layout.warnings[0].line, layout.warnings[0].message);
        panel.frame();
    }

    // Placement needs the renderer, the panel's modules and the layout together, which is why the
    // fixture keeps all three.
    std::vector<PlacedGauge> placed(const PanelWindow& window) { return placeGauges(renderer, panel, layout, window); }

    Panel panel;
    Renderer renderer;
    PanelLayout layout;
};

}  // namespace

// Five modules are expected for the sample's two windows, the count that one instance per module
// gives.
TEST_F(SamplePanel, LoadsAndDrawsEveryWindowWithOneInstancePerModule) {
    EXPECT_EQ(panel.modules().size(), 5u);
    ASSERT_EQ(layout.windows.size(), 2u);
    // Each window's title and background size must equal the design values in the panel layout
    // header.
    for (const p9vpanel::Window* w : {&p9vpanel::mainWindow, &p9vpanel::overheadWindow}) {
        const PanelWindow* window = layout.window(w->number);
        ASSERT_NE(window, nullptr) << w->title;
        EXPECT_EQ(window->title, w->title);
        ASSERT_NE(window->background, nullptr) << w->title << ": its background is beside the file";
        EXPECT_EQ(window->background->width, w->width) << w->title << ": drawn at its design size";
        EXPECT_EQ(window->background->height, w->height) << w->title;
        // Each window is drawn at 1x and 2x; the picture's size is the design size times the
        // scale, cut to a whole number by int().
        for (double scale : {1.0, 2.0}) {
            Image image;
            std::string error;
            ASSERT_TRUE(renderWindow(renderer, panel, layout, *window, scale, {}, image, error)) << error;
            EXPECT_EQ(image.width, int(w->width * scale)) << w->title;
            EXPECT_EQ(image.height, int(w->height * scale)) << w->title;
        }
    }
}

// Both sides become one string per gauge line, "window number module!gauge x,y WxH", and the
// vectors must match in order as well as in content.
TEST_F(SamplePanel, ItsGaugeLinesAreThoseItsArtworkWasDrawnFor) {
    std::vector<std::string> lines, drawnFor;
    for (const PanelWindow& w : layout.windows)
        for (const PanelGaugeLine& g : w.gauges)
            lines.push_back(std::to_string(w.number) + " " + std::to_string(g.number) + " " + g.module + "!" + g.gauge +
                            " " + std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) +
                            "x" + std::to_string(g.height));
    // The artwork side always writes height 0, so a line of panel.cfg matches only when its gauge
    // height is read as 0.
    for (const p9vpanel::GaugePlace& g : p9vpanel::gaugePlaces)
        drawnFor.push_back(std::to_string(g.window) + " " + std::to_string(g.number) + " " + g.module + "!" + g.gauge +
                           " " + std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) +
                           "x0");
    EXPECT_EQ(lines, drawnFor) << "panel.cfg and tools/art/panel_layout.h have parted: run the artwork target";
}

// windowX gives where an x measured across the gauge falls in the window; the dial offsets come
// from the layout header.
TEST_F(SamplePanel, TheSecondAltimeterLandsOnTheFirstOfficersSide) {
    const PanelWindow& main = *layout.window(p9vpanel::mainWindow.number);
    for (const PlacedGauge& g : placed(main)) {
        if (g.module->name != "altimeter_pair") continue;
        // first is the left edge of the captain's dial, second the left edge of the first
        // officer's dial, and secondEnd that dial's right edge.
        const double first = g.windowX(0), second = g.windowX(p9vpanel::altimeterSecondDial);
        const double secondEnd = g.windowX(p9vpanel::altimeterSecondDial + p9vpanel::altimeterDial);
        EXPECT_LT(g.windowX(p9vpanel::altimeterDial), main.width / 2.0) << "the captain's dial on the left half";
        EXPECT_GT(second, main.width / 2.0) << "the second dial on the right half";
        EXPECT_LE(secondEnd, main.width) << "and whole inside the window";
        // Equal margins mean first equals width minus secondEnd, so first + secondEnd = width;
        // with a width of 1000, first 40 and secondEnd 960 pass, within 2 pixels.
        EXPECT_NEAR(first + secondEnd, main.width, 2) << "the two dials stand evenly from the window's edges";
        // Only the first altimeter_pair is checked; FAIL is reached only when the main window has
        // none.
        return;
    }
    FAIL() << "no altimeter on the main panel";
}

// For each overhead gauge, three checks run against the placards listed for that module: every
// reachable mouse rectangle lies in a placard, every placard is used, and the controls the gauge
// draws stand where the placards say.
TEST_F(SamplePanel, EveryOverheadControlShownHasAPlacardAndEveryPlacardSitsOnOne) {
    using p9vpanel::Control;
    for (const char* module : {"captain_overhead", "fo_overhead"}) {
        Module* m = panel.find(module);
        ASSERT_NE(m, nullptr) << module;
        // Rectangles wholly outside the drawn area cannot be clicked and are skipped.
        const Rect area = renderer.area(*m);
        std::vector<const p9vpanel::Placard*> ours;
        for (const p9vpanel::Placard& p : p9vpanel::placards)
            if (std::string(p.module) == module) ours.push_back(&p);
        auto rectOf = [](const p9vpanel::Placard& p) { return Rect{p.x, p.y, p.width, p.height}; };

        // Each mouse rectangle a click can reach lies in a placarded control.
        std::set<const p9vpanel::Placard*> used;
        // A rectangle belongs to a placard only when it lies wholly inside it, since the
        // intersection then gives back the rectangle itself; if several placards hold it, the last
        // one in the list is kept.
        for (MouseChild c : childRects(m->gauge)) {
            const Rect r{c.rect.x, c.rect.y, c.rect.width, c.rect.height};
            if (intersect(r, area).empty()) continue;  // hidden with the rest of the strip's far part
            const p9vpanel::Placard* holder = nullptr;
            for (const p9vpanel::Placard* p : ours)
                if (p->kind != Control::readout && intersect(r, rectOf(*p)) == r) holder = p;
            EXPECT_NE(holder, nullptr) << module << " rect " << c.number << " at " << r.x << "," << r.y
                                       << " has no placard";
            // A rectangle with no holder inserts null, which the later lookups of real placards
            // never ask for.
            used.insert(holder);
        }
        for (const p9vpanel::Placard* p : ours) {
            // Readouts take no clicks, so instead of a mouse rectangle each needs a String element
            // at exactly the placard's corner and box size.
            if (p->kind == Control::readout) {
                // A readout's placard frames a String the gauge shows there.
                bool found = false;
                for (const InstalledElement& e : m->gauge.elements)
                    if (const StringElement* s = elementAs<StringElement>(e.header))
                        found = found || (e.header->x == p->x && e.header->y == p->y && s->boxWidth == p->width &&
                                          s->boxHeight == p->height);
                EXPECT_TRUE(found) << module << ": no readout at " << p->x << "," << p->y << " for " << p->text;
                continue;
            }
            EXPECT_TRUE(used.count(p)) << module << ": the placard " << p->text << " at " << p->x << "," << p->y
                                       << " holds no mouse rectangle";
        }

        // The controls the gauge draws stand where their placards expect them.
        for (const p9vpanel::Placard* p : ours) {
            // Only these six kinds are drawn by the gauge itself; each needs an Icon element at
            // the placard's face position, not at its corner.
            const bool drawnByGauge = p->kind == Control::toggle || p->kind == Control::threeWay ||
                                      p->kind == Control::modeButton || p->kind == Control::handle ||
                                      p->kind == Control::magneto || p->kind == Control::ignitionCut;
            if (!drawnByGauge) continue;
            bool found = false;
            for (const InstalledElement& e : m->gauge.elements)
                found = found || (e.header->kind == Icon && e.header->x == p->faceX && e.header->y == p->faceY);
            EXPECT_TRUE(found) << module << ": no image at " << p->faceX << "," << p->faceY << " for " << p->text;
        }
    }
}

TEST_F(SamplePanel, TheReadMesPanelLinesAreTheSamples) {
    // Every gauge line of the fenced panel.cfg example in docs/pilots.md, word for word.
    std::set<std::string> sample;
    // Every line of the sample goes into a set, so a documented line passes if it appears anywhere
    // in the file, in any window.
    std::istringstream sampleText(readText(samplePanel));
    for (std::string line; std::getline(sampleText, line);) sample.insert(line);
    std::istringstream readMe(readText(std::string(SOURCE_DIR) + "/docs/pilots.md"));
    bool fenced = false;
    std::set<std::string> modulesShown;
    int shown = 0;
    for (std::string line; std::getline(readMe, line);) {
        // A line holding three backticks flips the fence; the fence line itself is then ignored,
        // since it starts with neither gauge nor [Window.
        if (line.find("```") != std::string::npos) fenced = !fenced;
        // Only spaces are trimmed, from both ends; a line of nothing but spaces is skipped.
        const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
        if (!fenced || first == std::string::npos) continue;
        const std::string shownLine = line.substr(first, last - first + 1);
        // rfind from position 0 only tests whether the line starts with "gauge"; requiring '='
        // keeps out prose lines that merely begin with that word.
        if (shownLine.rfind("gauge", 0) == 0 && shownLine.find('=') != std::string::npos) {
            ++shown;
            EXPECT_TRUE(sample.count(shownLine))
                << "docs/pilots.md shows '" << shownLine << "', which the sample does not have";
            // The module is the text between '=' and '!', so "gauge03=mod!g, 1, 2" gives "mod"; a
            // line with no '!' adds nothing.
            const size_t eq = shownLine.find('='), bang = shownLine.find('!');
            if (bang != std::string::npos) modulesShown.insert(shownLine.substr(eq + 1, bang - eq - 1));
        } else if (shownLine.rfind("[Window", 0) == 0) {
            EXPECT_TRUE(sample.count(shownLine)) << "docs/pilots.md shows " << shownLine << ", which the sample does not have";
        }
    }
    // The count catches a gauge line left out of the read-me; a line shown twice would also count
    // twice.
    EXPECT_EQ(shown, int(std::size(p9vpanel::gaugePlaces))) << "the read-me shows every gauge line of the sample";
    std::set<std::string> sampleModules;
    for (const auto& place : p9vpanel::gaugePlaces) sampleModules.insert(place.module);
    // Set equality means every module of the sample appears in the read-me and no other module
    // does.
    EXPECT_EQ(modulesShown, sampleModules) << "one line for each gauge of the sample";
}
