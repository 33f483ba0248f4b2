// Panel windows with the built modules: gauges placed at their lines' widths and drawn to
// scale (a cowl flap plate at width 150 is half its size), mouse rectangles and clicks
// scaled with them, the last gauge listed on top where two overlap, one module instance for
// all windows, backgrounds stretched over the design size, and windows on the screen by
// position. Uses the host's core, renderer and panel windows, and the native modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/elements.h"
#include "host/panels/windows.h"
#include "panel_files.h"

using namespace host;
using namespace panels;

namespace {

// Pairs each module's file name with the one gauge name it holds, so a test names only the module
// and gaugeLine supplies the gauge half of "MODULE!NAME".
struct GaugeName {
    const char* module;
    const char* gauge;
};
// Every entry is a module opened from MODULE_DIR by these tests;
// AGaugeAtItsOwnSizeOnAWholePlaceIsItsOwnPicture walks all of them.
constexpr GaugeName gaugeNames[] = {
    {"altimeter_pair", "QTX-K7M-Altimeter-Double-FS98-v1sfo"},
    {"fo_overhead", "QTX-K7M-FO-Overhead-FS98-v1s"},
    {"captain_overhead", "QTX-K7M-Captains-Overhead-FS98-v1s"},
    {"engine_set", "QTX-K7M-Engine-Set-CFS-v1s"},
    {"cowl_flaps", "QTX-K7M-Cowlflaps-v4s"},
};

// A linear search by exact module name; an unknown module gives "?", which no listed module holds
// as a gauge name.
std::string gaugeOf(const std::string& module) {
    for (const GaugeName& g : gaugeNames)
        if (module == g.module) return g.gauge;
    return "?";
}

// "gaugeNN=MODULE!NAME, rest"
std::string gaugeLine(int number, const std::string& module, const std::string& rest) {
    // Example: gaugeLine(0, "cowl_flaps", "10, 20, 150") gives
    // "gauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 10, 20, 150\n"; only numbers below 10 get a
    // leading zero.
    return std::string("gauge") + (number < 10 ? "0" : "") + std::to_string(number) + "=" + module + "!" + gaugeOf(module) + ", " + rest + "\n";
}

// A panel of one window of the given size (no background) holding these gauge lines.
std::string windowOf(int width, int height, const std::string& lines) {
    // The gauge lines follow size_mm directly, so they belong to Window00; the first gauge line is
    // the text's sixth line and a second is its seventh, which the placeholder warnings quote as
    // "panel.cfg:7".
    return "[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=" + std::to_string(width) + "," +
           std::to_string(height) + "\n" + lines;
}

// The smallest rectangle holding every pixel that differs from `ground`.
Rect drawnExtent(const Image& image, Rgb ground) {
    // Each differing pixel is united in as a 1 x 1 rectangle, so the extent grows to cover them
    // all; an image wholly of the ground colour returns the default Rect.
    Rect extent;
    // Scans the whole image, every pixel once, so the cost grows with width times height.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!(pixelAt(image, x, y) == ground)) extent = unite(extent, {x, y, 1, 1});
    return extent;
}

// open must run before picture, placed or leverValue, since all three read the layout and the
// panel it fills; layout.windows.at throws for a window the panel text does not define.
class PanelWindows : public PanelFolder {
protected:
    // Reads a panel file of this text and opens its modules.
    void open(const std::string& text) {
        // write stores the text in the fixture's folder and returns the path the reader then
        // opens.
        const std::string path = write("panel.cfg", text);
        std::string error;
        // The last argument is the name warnings are prefixed with; a failed ASSERT here leaves
        // only this helper, and the calling test goes on.
        ASSERT_TRUE(readPanelFile(path, layout, error, "panel.cfg")) << error;
        // Loads each module the layout names, searching dirs, into the fixture's one panel; two
        // windows naming one module share a single instance, as
        // TwoWindowsNamingOneModuleShareItsOneInstance checks.
        openPanelModules(panel, layout, dirs);
        // One frame runs before any picture or click, so the gauges have been stepped once.
        panel.frame();
    }

    // scale multiplies the window's design size, so scale 1 on a size_mm=400,200 window gives a
    // 400 x 200 image; a failed render is reported but still returns the default Image.
    Image picture(size_t window, double scale, const RenderOptions& options = {}) {
        Image image;
        std::string error;
        EXPECT_TRUE(renderWindow(renderer, panel, layout, layout.windows.at(window), scale, options, image, error))
            << error;
        return image;
    }

    // The placed gauges carry each gauge's window position, width, height and per-axis scale,
    // computed with the renderer's measure of the gauge.
    std::vector<PlacedGauge> placed(size_t window) { return placeGauges(renderer, panel, layout, layout.windows.at(window)); }

    // Element numbers count from 1: element 2 reads elements[1]; a missing module, a number past
    // the end or a header without a value all give -1, which no icon value equals.
    double leverValue(const std::string& module, int element) {
        Module* m = panel.find(module);
        if (!m || size_t(element) > m->gauge.elements.size()) return -1;
        return elementValue(m->gauge.elements[size_t(element) - 1].header).value_or(-1);
    }

    // MODULE_DIR is the one folder searched for the native modules.
    std::vector<std::string> dirs{MODULE_DIR};
    Panel panel;
    Renderer renderer;
    PanelLayout layout;
};

// The cowl flap plate is 300 x 117 pixels; its levers are elements 2 (left) and 3 (right),
// whose icon values are 0 at OPEN, 2 at TRAIL and 4 at CLOSE, where both start.
constexpr int leftLever = 2, rightLever = 3;
// Compared exactly with the double leverValue returns, so these must be the icon values
// themselves.
constexpr double openIcon = 0, trailIcon = 2, closeIcon = 4;

}  // namespace

// Width 150 over the plate's 300 pixels gives scale 0.5 on both axes, and the height 117 x 0.5 =
// 58.5.
TEST_F(PanelWindows, ACowlFlapPlateAtWidth150IsDrawnAtHalfSize) {
    open(windowOf(400, 200, gaugeLine(0, "cowl_flaps", "10, 20, 150")));
    const std::vector<PlacedGauge> gauges = placed(0);
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0].scaleX, 0.5);
    EXPECT_EQ(gauges[0].scaleY, 0.5) << "without a height the aspect is kept";
    EXPECT_EQ(gauges[0].height, 58.5);

    // At scale 1 the window image is its size_mm, 400 x 200, in pixels.
    const Image window = picture(0, 1);
    ASSERT_EQ(window.width, 400);
    ASSERT_EQ(window.height, 200);
    // Every pixel whose centre lies in 10..160 x 20..78.5: 150 columns, 58 rows.
    EXPECT_EQ(drawnExtent(window, windowColour), (Rect{10, 20, 150, 58}))
        << "the plate is opaque and nothing of it falls outside its place";

    // At twice the size the plate is exactly its own picture, moved to 20, 40.
    const Image doubled = picture(0, 2);
    // At window scale 2 the gauge's scale becomes 0.5 x 2 = 1 and its place 10,20 becomes 20,40,
    // so each window pixel there must match the gauge rendered alone.
    const Image own = renderer.render(*panel.find("cowl_flaps"), {});
    ASSERT_EQ(own.width, 300);
    // Counts mismatches rather than stopping at the first, so a failure reports how much differs.
    long differing = 0;
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x) differing += !(pixelAt(doubled, 20 + x, 40 + y) == pixelAt(own, x, y));
    EXPECT_EQ(differing, 0) << "half size drawn at scale 2 is the single-gauge picture pixel for pixel";
    // 58.5 rows at scale 2 is exactly 117, so at this scale the extent has no rounded edge.
    EXPECT_EQ(drawnExtent(doubled, windowColour), (Rect{20, 40, 300, 117}));
}

// Each mouse rectangle is mapped by the gauge's place and scale: the plate's 90,90 20 x 25 becomes
// 10 + 90 x 0.5 = 55, 20 + 90 x 0.5 = 65, 10 x 12.5.
TEST_F(PanelWindows, MouseRectanglesScaleWithTheGauge) {
    open(windowOf(400, 200, gaugeLine(0, "cowl_flaps", "10, 20, 150")));
    const std::vector<WindowGaugeRects> rects = windowGaugeRects(placed(0), layout.windows[0]);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].area.x, 10);
    EXPECT_EQ(rects[0].area.y, 20);
    EXPECT_EQ(rects[0].area.width, 150);
    EXPECT_EQ(rects[0].area.height, 58.5);
    ASSERT_EQ(rects[0].mouse.size(), 10u) << "the ten lettering rectangles lie on the plate";
    struct Expected {
        int number;
        double x, y, width, height;
        const char* what;
    };
    const Expected expected[] = {
        {1, 55, 65, 10, 12.5, "left OPEN, 90,90 20x25 on the plate"},
        {3, 10, 65, 10, 12.5, "left CLOSE, 0,90"},
        {6, 145, 65, 10, 12.5, "right OPEN, 270,90"},
        {10, 122.5, 65, 10, 12.5, "right TRAIL, 225,90"},
    };
    for (const Expected& e : expected) {
        // The rectangles are listed in number order, so rectangle n sits at index n - 1.
        const WindowGaugeRects::Mouse& m = rects[0].mouse[size_t(e.number) - 1];
        EXPECT_EQ(m.number, e.number) << e.what;
        // Every checked rectangle carries cursor 5, the same cursor whose colour the outline test
        // looks for.
        EXPECT_EQ(m.cursor, 5) << e.what;
        EXPECT_EQ(m.rect.x, e.x) << e.what;
        EXPECT_EQ(m.rect.y, e.y) << e.what;
        EXPECT_EQ(m.rect.width, e.width) << e.what;
        EXPECT_EQ(m.rect.height, e.height) << e.what;
    }

    // Outlined in the picture where they are placed: right OPEN's left edge at x 145.
    RenderOptions outlined;
    outlined.outlineMouse = true;
    // Point 145,70 lies on right OPEN's left edge (x 145, y 65 to 77.5), so only the outlined
    // picture shows the cursor colour there.
    const Image plain = picture(0, 1), lined = picture(0, 1, outlined);
    EXPECT_EQ(pixelAt(lined, 145, 70), cursorColour(5));
    EXPECT_FALSE(pixelAt(plain, 145, 70) == cursorColour(5));
}

// The window point is mapped back into gauge pixels: 150,70 gives (150 - 10) / 0.5 = 280 and (70 -
// 20) / 0.5 = 100, inside right OPEN's rectangle 6.
TEST_F(PanelWindows, AClickAtAWindowPointReachesTheLeverUnderIt) {
    open(windowOf(400, 200, gaugeLine(0, "cowl_flaps", "10, 20, 150")));
    struct Case {
        double x, y;
        bool reaches;
        int gaugeX, gaugeY, rect;
        // Both levers start at CLOSE, and the cases run in order on the same panel, so each
        // expects what the clicks before it left.
        double left, right;  // the levers after the click
        const char* what;
    };
    // 37.5,72 maps to 55,104 in the plate (left TRAIL, rectangle 5); 9.9 is just left of x 10 and
    // 78.6 just below 20 + 58.5 = 78.5, so those miss the plate and leave both levers as the
    // second click set them.
    const Case cases[] = {
        {150, 70, true, 280, 100, 6, closeIcon, openIcon, "right OPEN lettering: the right lever opens"},
        {37.5, 72, true, 55, 104, 5, trailIcon, openIcon, "left TRAIL lettering: the left lever to TRAIL"},
        {100, 30, true, 180, 20, 0, trailIcon, openIcon, "on the plate, no rectangle"},
        {9.9, 70, false, 0, 0, 0, trailIcon, openIcon, "left of the plate"},
        {100, 78.6, false, 0, 0, 0, trailIcon, openIcon, "below the plate"},
        {-1, -1, false, 0, 0, 0, trailIcon, openIcon, "outside the window"},
    };
    const std::vector<PlacedGauge> gauges = placed(0);
    for (const Case& c : cases) {
        std::optional<WindowHit> hit;
        // The returned value is the mouse rectangle's number, or 0 when the point is on no
        // rectangle or on no gauge; hit is filled only when the point lies on a gauge.
        const int rect = clickWindow(panel, gauges, layout.windows[0], c.x, c.y, &hit);
        // A frame runs between each click and the lever reads, and the expected values are those
        // after that frame.
        panel.frame();
        ASSERT_EQ(hit.has_value(), c.reaches) << c.what;
        if (hit) {
            EXPECT_EQ(hit->module, panel.find("cowl_flaps")) << c.what;
            EXPECT_EQ(hit->x, c.gaugeX) << c.what;
            EXPECT_EQ(hit->y, c.gaugeY) << c.what;
        }
        EXPECT_EQ(rect, c.rect) << c.what;
        EXPECT_EQ(leverValue("cowl_flaps", leftLever), c.left) << c.what;
        EXPECT_EQ(leverValue("cowl_flaps", rightLever), c.right) << c.what;
    }
}

// With the engine set at x 100 the window point 250,100 is 150,100 on its face; with the plate at
// 0,0 and scale 1 the same point is 250,100 on the plate.
TEST_F(PanelWindows, TheLastGaugeListedWinsWhereTwoOverlap) {
    // The plate at 0,0 at its own size, the engine set's first face (302 x 302) over its right
    // part from x 100; window point 250, 100 lies on both, on the face's dial.
    struct Case {
        std::string lines;
        const char* top;
        int gaugeX, gaugeY;
        const char* what;
    };
    const Case cases[] = {
        {gaugeLine(0, "cowl_flaps", "0, 0, 300") + gaugeLine(1, "engine_set", "100, 0, 302"), "engine_set", 150, 100,
         "the engine set listed last"},
        {gaugeLine(0, "engine_set", "100, 0, 302") + gaugeLine(1, "cowl_flaps", "0, 0, 300"), "cowl_flaps", 250, 100,
         "the plate listed last, whatever the numbers"},
    };
    for (const Case& c : cases) {
        // A fresh panel and layout for each case, so no module or lever state carries over from
        // the previous order.
        Panel fresh;
        std::string error;
        const std::string path = write("panel.cfg", windowOf(1400, 700, c.lines));
        PanelLayout overlap;
        // Read without a file name argument, as no warning text is checked here.
        ASSERT_TRUE(readPanelFile(path, overlap, error)) << error;
        openPanelModules(fresh, overlap, dirs);
        fresh.frame();
        const std::vector<PlacedGauge> gauges = placeGauges(renderer, fresh, overlap, overlap.windows[0]);
        const std::optional<WindowHit> hit = gaugeAt(gauges, overlap.windows[0], 250, 100);
        ASSERT_TRUE(hit.has_value()) << c.what;
        EXPECT_EQ(hit->module->name, c.top) << c.what;
        EXPECT_EQ(hit->x, c.gaugeX) << c.what;
        EXPECT_EQ(hit->y, c.gaugeY) << c.what;

        Image window;
        ASSERT_TRUE(renderWindow(renderer, fresh, overlap, overlap.windows[0], 1, {}, window, error)) << error;
        const Image own = renderer.render(*hit->module, {});
        // The window pixel must be the top gauge's own pixel at the hit point, so the later-listed
        // gauge is drawn over the earlier one as well as taking the hit.
        EXPECT_EQ(pixelAt(window, 250, 100), gaugePixelAt(own, c.gaugeX, c.gaugeY))
            << c.what << ": drawn over the other one";
    }
}

// Window00 gives the plate no width, so it takes the default 40 design units; Window01 gives 300,
// scale 1.
TEST_F(PanelWindows, TwoWindowsNamingOneModuleShareItsOneInstance) {
    open("[Window Titles]\nWindow00=Main\nWindow01=Copy\n"
         "[Window00]\nsize_mm=300,117\n" +
         gaugeLine(0, "cowl_flaps", "0, 0") +  // at its default width
         "[Window01]\nsize_mm=300,117\n" + gaugeLine(0, "cowl_flaps", "0, 0, 300"));
    // One module for both windows, so a lever moved through one window shows in the other.
    ASSERT_EQ(panel.modules().size(), 1u) << "opened once for both windows";
    // The second window's plate sits at 0,0 at scale 1, so 280,100 is gauge point 280,100, right
    // OPEN's rectangle 6.
    ASSERT_EQ(clickWindow(panel, placed(1), layout.windows[1], 280, 100), 6) << "right OPEN in the second window";
    panel.frame();
    EXPECT_EQ(leverValue("cowl_flaps", rightLever), openIcon);
    // The first window draws the plate at its default 40 units wide, from the same instance.
    const Image small = picture(0, 7.5), large = picture(1, 1);
    // A 300-wide window at scale 7.5 is 2250 pixels; the plate in it is 40 x 7.5 = 300 wide.
    EXPECT_EQ(small.width, 2250);
    const Image own = renderer.render(*panel.find("cowl_flaps"), {});
    // The lever opened through the second window is in the shared instance's own picture, and the
    // second window at scale 1 reproduces it exactly.
    EXPECT_EQ(large.rgba, own.rgba) << "the second window at scale 1 is the gauge's own picture, lever open";
}

TEST_F(PanelWindows, WidthAndHeightWhenTheLineLeavesThemOut) {
    struct Case {
        std::string rest;
        double width, height, scaleX, scaleY;
        const char* why;
    };
    // With no width the default 40 gives scale 40/300 and height 117 x 40/300 = 15.6; with both,
    // 234/117 = 2 on the vertical axis alone.
    const Case cases[] = {
        {"0, 0", 40, 15.6, 40.0 / 300, 40.0 / 300, "no width: the default 40 mm as design units"},
        {"0, 0, 150", 150, 58.5, 0.5, 0.5, "a width: the aspect kept"},
        {"0, 0, 150, 234", 150, 234, 0.5, 2, "both: each axis its own scale"},
    };
    for (const Case& c : cases) {
        Panel fresh;
        std::string error;
        const std::string path = write("panel.cfg", windowOf(400, 300, gaugeLine(0, "cowl_flaps", c.rest)));
        PanelLayout one;
        ASSERT_TRUE(readPanelFile(path, one, error)) << error;
        openPanelModules(fresh, one, dirs);
        const std::vector<PlacedGauge> gauges = placeGauges(renderer, fresh, one, one.windows[0]);
        // DOUBLE_EQ because 40/300 and 15.6 are not exact in binary.
        EXPECT_DOUBLE_EQ(gauges[0].width, c.width) << c.why;
        EXPECT_DOUBLE_EQ(gauges[0].height, c.height) << c.why;
        EXPECT_DOUBLE_EQ(gauges[0].scaleX, c.scaleX) << c.why;
        EXPECT_DOUBLE_EQ(gauges[0].scaleY, c.scaleY) << c.why;
    }
}

// For each module: the window is sized to the gauge's area, and the gauge line places it at the
// background's offset within that area at the background's own width, so its scale is 1.
TEST_F(PanelWindows, AGaugeAtItsOwnSizeOnAWholePlaceIsItsOwnPicture) {
    // Each module alone in a window of its area's size, its background at its own width.
    for (const GaugeName& g : gaugeNames) {
        Panel fresh;
        std::string error;
        // The module is opened before the panel file is read; openPanelModules must reuse this
        // instance rather than open a second.
        Module* m = fresh.open(g.module, dirs, error);
        ASSERT_NE(m, nullptr) << error;
        for (int i = 0; i < 20; ++i) fresh.frame();
        // Area and background are measured after the frames above, so the window is sized to the
        // gauge as it stands then.
        const Rect area = renderer.area(*m), background = renderer.background(*m);
        const std::string path = write(
            "panel.cfg", windowOf(area.width, area.height,
                                  gaugeLine(0, g.module,
                                            std::to_string(background.x - area.x) + ", " +
                                                std::to_string(background.y - area.y) + ", " +
                                                std::to_string(background.width))));
        PanelLayout one;
        ASSERT_TRUE(readPanelFile(path, one, error)) << error;
        openPanelModules(fresh, one, dirs);
        ASSERT_EQ(fresh.modules().size(), 1u) << "the module already loaded is the one the panel uses";
        Image window;
        ASSERT_TRUE(renderWindow(renderer, fresh, one, one.windows[0], 1, {}, window, error)) << error;
        const Image own = renderer.render(*m, {});
        ASSERT_EQ(window.width, own.width) << g.module;
        ASSERT_EQ(window.height, own.height) << g.module;
        // Compares the whole pixel buffers, so any difference in size, placement or scaling fails.
        EXPECT_TRUE(window.rgba == own.rgba) << g.module << ": the window shows the single-gauge picture exactly";
    }
}

// Palette index 0 is black and 1 to 3 are red, green and blue, and the indices 1, 0, 2, 3 give the
// quarters named in the comment above.
TEST_F(PanelWindows, TheBackgroundIsStretchedOverTheDesignSizeBlackShowingTheWindowColour) {
    // 2 x 2: red, black (transparent) / green, blue; the window 20 x 20 design units.
    write("main.bmp", bmp8(2, 2, {{0, 0, 0}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}}, {1, 0, 2, 3}));
    // 4 x 1 of white and black, drawn over 2 x 1: each pixel averages one white and one clear.
    write("stripes.bmp", bmp24(4, 1, std::vector<Colour>{{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}}));
    open("[Window Titles]\nWindow00=Main\nWindow01=Stripes\n[Window00]\nfile=main.bmp\nsize_mm=20,20\n"
         "[Window01]\nfile=stripes.bmp\nsize_mm=2,1\n");
    struct Case {
        double scale;
        int x, y;
        Rgb colour;
        const char* why;
    };
    const Rgb red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200};
    const Case cases[] = {
        {1, 0, 0, red, "top-left quarter"},
        {1, 9, 9, red, "its last pixel"},
        {1, 10, 0, windowColour, "black is transparent"},
        {1, 0, 19, green, "bottom-left"},
        {1, 19, 19, blue, "bottom-right"},
        {0.5, 4, 4, red, "at half scale a quarter is 5 pixels"},
        {0.5, 5, 5, blue, ""},
        {0.05, 0, 0, Rgb{60, 60, 60}, "one pixel averages all four, black as the window colour"},
    };
    for (const Case& c : cases) {
        const Image image = picture(0, c.scale);
        // Width rounds to nearest: 20 x 0.5 = 10, and 20 x 0.05 = 1, where int(1 + 0.5) gives the
        // single pixel the last case reads.
        EXPECT_EQ(image.width, int(20 * c.scale + 0.5)) << c.why;
        EXPECT_EQ(pixelAt(image, c.x, c.y), c.colour) << "scale " << c.scale << " at " << c.x << "," << c.y << ": "
                                                      << c.why;
    }
    const Image stripes = picture(1, 1);
    ASSERT_EQ(stripes.width, 2);
    // The rounded-up average of white and the window colour's red channel, used for all three
    // channels.
    const uint8_t half = uint8_t((255 + windowColour.r + 1) / 2);
    EXPECT_EQ(pixelAt(stripes, 0, 0), (Rgb{half, half, half})) << "white reduced over the window colour";
}

// The added line is the panel text's seventh, after the plate's line; each case's warning quotes
// it so.
TEST_F(PanelWindows, AGaugeTheHostCannotRunIsAPlaceholderAndTheRestRuns) {
    struct Case {
        std::string line;
        std::string warning;
        double width, height;
        const char* why;
    };
    // A line with no width gives a 100 x 100 placeholder; a width alone gives a square of that
    // width.
    const Case cases[] = {
        {"gauge01=no_such_module!Gauge, 200, 10, 80, 40\n",
         "panel.cfg:7: gauge no_such_module!Gauge: no such module; shown as a placeholder", 80, 40,
         "a module that is nowhere"},
        {"gauge01=LVLD\\B767oh!OH_CPT, 200, 10\n",
         "panel.cfg:7: gauge LVLD\\B767oh!OH_CPT: no such module; shown as a placeholder", 100, 100,
         "a module in a folder, no size: the default square"},
        {"gauge01=engine_set!QTX-K7M-Cowlflaps-v4s, 200, 10, 50\n",
         "panel.cfg:7: gauge engine_set!QTX-K7M-Cowlflaps-v4s: engine_set holds the gauge "
         "\"QTX-K7M-Engine-Set-CFS-v1s\", not \"QTX-K7M-Cowlflaps-v4s\"; shown as a placeholder",
         50, 50, "the gauge name of another module"},
        {"gauge01=cowl_flaps!qtx-k7m-cowlflaps-v4s, 200, 10, 60, 30\n",
         "panel.cfg:7: gauge cowl_flaps!qtx-k7m-cowlflaps-v4s: cowl_flaps holds the gauge "
         "\"QTX-K7M-Cowlflaps-v4s\", not \"qtx-k7m-cowlflaps-v4s\"; shown as a placeholder",
         60, 30, "a gauge name is matched with its capitals"},
    };
    for (const Case& c : cases) {
        Panel fresh;
        PanelLayout one;
        std::string error;
        ASSERT_TRUE(readPanelFile(write("panel.cfg", windowOf(400, 300, gaugeLine(0, "cowl_flaps", "0, 0, 150") + c.line)),
                                  one, error, "panel.cfg"))
            << error;
        openPanelModules(fresh, one, dirs);
        // Exactly one warning, the one for the line that fails; the plate's line adds none.
        ASSERT_EQ(one.warnings.size(), 1u) << c.why;
        EXPECT_EQ(one.at(one.warnings[0].line, one.warnings[0].message), c.warning) << c.why;
        const std::vector<PlacedGauge> gauges = placeGauges(renderer, fresh, one, one.windows[0]);
        ASSERT_EQ(gauges.size(), 2u);
        // runs() separates a gauge the host opened from a placeholder.
        EXPECT_TRUE(gauges[0].runs()) << c.why << ": our gauge in the same window runs";
        EXPECT_FALSE(gauges[1].runs()) << c.why;
        EXPECT_EQ(gauges[1].width, c.width) << c.why;
        EXPECT_EQ(gauges[1].height, c.height) << c.why;
        // 201,11 lies inside the placeholder at 200,10, yet gives no hit; 10,10 lies on the plate,
        // 150 x 58.5 from 0,0.
        EXPECT_FALSE(gaugeAt(gauges, one.windows[0], 201, 11).has_value()) << c.why << ": a placeholder takes no click";
        EXPECT_TRUE(gaugeAt(gauges, one.windows[0], 10, 10).has_value()) << c.why;

        fresh.frame();
        Image window;
        ASSERT_TRUE(renderWindow(renderer, fresh, one, one.windows[0], 1, {}, window, error)) << error;
        EXPECT_FALSE(pixelAt(window, 201, 11) == windowColour) << c.why << ": the placeholder is drawn in its place";
        // Two pixels past the placeholder's right edge is window colour again, so it is drawn only
        // over its own width.
        EXPECT_EQ(pixelAt(window, 200 + int(c.width) + 2, 11), windowColour) << c.why << ": and no further";
        // The plate at x 0 still begins the drawn extent beside the placeholder.
        EXPECT_EQ(drawnExtent(window, windowColour).x, 0) << c.why;
    }
}

// Positions 0 to 8 run left to right, top to bottom in thirds of the free space: (1024 - 400) / 2
// = 312 and (768 - 300) / 2 = 234 for the middle.
TEST(WindowOnScreen, StandsWhereItsPositionSays) {
    struct Case {
        int position;
        double scale;
        Rect expected;
        const char* where;
    };
    // A 400 x 300 window on a 1024 x 768 screen.
    const Case cases[] = {
        {0, 1, {0, 0, 400, 300}, "top-left"},
        {1, 1, {312, 0, 400, 300}, "top-centre"},
        {2, 1, {624, 0, 400, 300}, "top-right"},
        {3, 1, {0, 234, 400, 300}, "middle-left"},
        {4, 1, {312, 234, 400, 300}, "centre"},
        {5, 1, {624, 234, 400, 300}, "middle-right"},
        {6, 1, {0, 468, 400, 300}, "bottom-left"},
        {7, 1, {312, 468, 400, 300}, "bottom-centre"},
        {8, 1, {624, 468, 400, 300}, "bottom-right"},
        {8, 2, {224, 168, 800, 600}, "bottom-right at twice the size"},
        {4, 3, {-88, -66, 1200, 900}, "centred, larger than the screen: overhanging evenly"},
    };
    // Each case's window has only width, height and position set.
    for (const Case& c : cases) {
        PanelWindow window;
        window.width = 400;
        window.height = 300;
        window.position = c.position;
        EXPECT_EQ(windowOnScreen(window, 1024, 768, c.scale), c.expected) << c.where;
    }
    // Fractions of the screen, as the later simulators save a window's place and size.
    PanelWindow window;
    window.width = 400;
    window.height = 300;
    window.position = 8;
    // Fractions of the screen: 0.5 x 1024 = 512 wide, 0.25 x 768 = 192 high, and position 8 sets
    // it at 1024 - 512, 768 - 192.
    window.screenSize = std::array<double, 2>{0.5, 0.25};
    EXPECT_EQ(windowOnScreen(window, 1024, 768, 1), (Rect{512, 576, 512, 192})) << "window_size= and position=";
    // 0.292 x 768 = 224.256, which lands on row 224; the size fractions still apply.
    window.screenPosition = std::array<double, 2>{0.0, 0.292};
    EXPECT_EQ(windowOnScreen(window, 1024, 768, 1), (Rect{0, 224, 512, 192})) << "window_pos= wins over position=";
}

// The limits checked are a width of at most 16384 pixels, at most 2^24 pixels in all, a scale
// above 0, and at least one pixel: 8192 x 8192 is 2^26.
TEST(WindowPicture, ItsSizeIsBounded) {
    struct Case {
        int width, height;
        double scale;
        bool drawn;
        const char* why;
    };
    const Case cases[] = {
        {1600, 640, 2, true, "the sample's main window at twice its size"},
        {16384, 1, 1, true, "the widest window at its size"},
        {16384, 1, 2, false, "wider than 16384 pixels"},
        {8192, 8192, 1, false, "more than 2^24 pixels"},
        {100, 100, 0, false, "no scale"},
        {1, 1, 0.1, true, "at least one pixel"},
    };
    for (const Case& c : cases) {
        PanelWindow window;
        window.width = c.width;
        window.height = c.height;
        int width = 0, height = 0;
        std::string error;
        EXPECT_EQ(windowPictureSize(window, c.scale, width, height, error), c.drawn) << c.why << ": " << error;
        if (!c.drawn) {
            // A refusal always leaves a reason in error, so the failure can be reported.
            EXPECT_FALSE(error.empty()) << c.why;
        }
    }
}
