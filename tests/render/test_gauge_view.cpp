// Incremental pictures: a gauge view redrawn only where elements changed gives, frame after
// frame, exactly the picture a whole render gives, and every pixel that changed lies in an
// area the refresh named. Run on the five built modules under random settings and clicks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/simulator.h"
#include "host/core/panel.h"
#include "panel_modules.h"
#include "host/render/render.h"
#include "printing.h"

using namespace host;

namespace {

// Returns true as soon as one rectangle holds the point; with an empty list it returns false, so
// any changed pixel after a refresh that named no area fails the check below.
bool inside(const std::vector<Rect>& rects, int x, int y) {
    for (const Rect& r : rects)
        if (r.contains(x, y)) return true;
    return false;
}

}  // namespace

// Every module in panelModules is watched through one view per option set. Each frame the
// refreshed picture is compared byte for byte with a whole render, then pixel by pixel with that
// view's previous picture.
TEST(GaugeView, RefreshedPicturesEqualWholeRendersAndNameEveryChange) {
    Panel panel;
    std::vector<Module*> modules;
    for (const char* name : panelModules) {
        std::string error;
        Module* m = panel.open(name, {MODULE_DIR}, error);
        ASSERT_NE(m, nullptr) << error;
        modules.push_back(m);
    }
    Renderer renderer;
    // All four combinations of the two option flags, so hidden elements and mouse outlines are
    // each refreshed both drawn and not drawn.
    const RenderOptions optionSets[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    struct Watched {
        Module* module;
        GaugeView view;
        Image before;
    };
    // Each view keeps its own previous picture, so a refresh's areas are checked against the
    // picture that same view showed last.
    std::vector<Watched> views;
    for (Module* m : modules)
        for (const RenderOptions& o : optionSets) views.push_back({m, GaugeView(o), {}});

    // A fixed seed makes every run pick the same variables, values and clicks, so a failing frame
    // reproduces.
    std::mt19937 random(7);
    long refreshed = 0, redrawnPixels = 0, wholePixels = 0;
    for (int frame = 0; frame < 120; ++frame) {
        // A few variables to random places in their ranges, now and then a click, a reinstall.
        for (int k = 0; k < 3; ++k) {
            const sim::Variable& v = sim::variables[random() % std::size(sim::variables)];
            // The draw 0..999 divided by 999 reaches both ends of the range: 0 gives low, 999
            // gives high, 333 gives a third of the way up.
            const double shown = v.low + (v.high - v.low) * double(random() % 1000) / 999.0;
            // Integer variables are set to the value cut toward zero; the others are set through
            // deliveredFor rather than to the shown value itself.
            panel.variables.set(v.token, v.form == sim::Form::integer ? double(int64_t(shown))
                                                                      : sim::deliveredFor(v, shown));
        }
        Module* clicked = modules[random() % modules.size()];
        std::vector<MouseRect*> rects;
        for (MouseChild c : childRects(clicked->gauge)) rects.push_back(&c.rect);
        if (!rects.empty() && frame % 3 == 0) {
            const MouseRect& r = *rects[random() % rects.size()];
            panel.click(*clicked, r.x + r.width / 2, r.y + r.height / 2);
        }
        // Midway one module is killed and brought back in the order kill, install, initialize, so
        // views must refresh across a reinstall.
        if (frame == 60) {
            panel.kill(*modules[1]);
            panel.install(*modules[1]);
            panel.initialize(*modules[1]);
        }
        // One frame for the whole panel before any view refreshes, so every view of a module sees
        // the same state.
        panel.frame();
        for (Watched& w : views) {
            // The refresh must come first: it brings the view's image up to date, and that image
            // is what is compared with the whole render.
            const std::vector<Rect> dirty = renderer.refresh(w.view, *w.module);
            const Image whole = renderer.render(*w.module, w.view.options());
            const Image& now = w.view.image();
            ASSERT_EQ(now.width, whole.width) << w.module->name << " frame " << frame;
            ASSERT_EQ(now.height, whole.height);
            ASSERT_TRUE(now.rgba == whole.rgba) << w.module->name << " hidden " << w.view.options().showHidden
                                                << " mouse " << w.view.options().outlineMouse << ", frame " << frame
                                                << ": the refreshed picture differs from a whole render";
            // The first refresh has no previous picture, and a picture of another size cannot be
            // compared pixel for pixel, so both skip this check.
            if (!w.before.rgba.empty() && w.before.width == now.width && w.before.height == now.height) {
                for (int y = 0; y < now.height; ++y)
                    for (int x = 0; x < now.width; ++x) {
                        if (pixelAt(now, x, y) == pixelAt(w.before, x, y)) continue;
                        // Areas are in the gauge's coordinates, so the pixel's index is shifted by
                        // the image's origin: with origin -10, 5 the pixel 0, 0 is looked up at
                        // -10, 5.
                        ASSERT_TRUE(inside(dirty, x + now.originX, y + now.originY))
                            << w.module->name << " frame " << frame << ": pixel " << x << "," << y
                            << " changed outside every area the refresh named";
                    }
            }
            // The products are taken in long so a large gauge's area does not overflow int.
            for (const Rect& r : dirty) redrawnPixels += long(r.width) * r.height;
            wholePixels += long(now.width) * now.height;
            ++refreshed;
            w.before = now;
        }
    }
    std::cout << refreshed << " refreshes redrew " << 100.0 * double(redrawnPixels) / double(wholePixels)
              << "% of the pixels a whole render draws\n";
    // Summed over every refresh of the run, the areas named must stay under half the pixels that
    // whole renders would draw.
    EXPECT_LT(redrawnPixels, wholePixels / 2) << "a refresh draws what changed, not the whole picture";
}

TEST(GaugeView, AStillGaugeRedrawsNothing) {
    Panel panel;
    std::string error;
    Module* m = panel.open("engine_set", {MODULE_DIR}, error);
    ASSERT_NE(m, nullptr) << error;
    Renderer renderer;
    GaugeView view;
    panel.frame();
    // A view that has not drawn yet comes back with one area.
    EXPECT_EQ(renderer.refresh(view, *m).size(), 1u) << "the first refresh draws the whole picture";
    panel.frame();
    EXPECT_TRUE(renderer.refresh(view, *m).empty()) << "nothing moved";
    panel.variables.set(sim::token::engine1Rpm, sim::deliveredFor(*sim::findVariable(sim::token::engine1Rpm), 2000));
    panel.frame();
    const std::vector<Rect> dirty = renderer.refresh(view, *m);
    ASSERT_FALSE(dirty.empty());
    long area = 0;
    for (const Rect& r : dirty) area += long(r.width) * r.height;
    // The needle's areas must cover under a quarter of the picture.
    EXPECT_LT(area, long(view.image().width) * view.image().height / 4) << "one needle's area, not the gauge";
    panel.kill(*m);
    // After a kill the refresh names one area and leaves the view without a picture.
    const std::vector<Rect> gone = renderer.refresh(view, *m);
    EXPECT_EQ(gone.size(), 1u);
    EXPECT_TRUE(view.image().rgba.empty()) << "a killed gauge shows no picture";
}
