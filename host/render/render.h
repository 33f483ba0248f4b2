// The panel host's software renderer: installed gauges and contact sheets to images. A Renderer
// owns everything drawing keeps between frames (decoded bitmaps, fonts and their glyphs, each
// gauge's static layer), bounded; the panel model knows nothing of it. The pieces it draws with
// come with it: the raster (raster.h) and the gauge elements' rules (gauge_drawing.h).
// Uses: core/ and render/.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "host/core/panel.h"
#include "host/render/bitmap.h"
#include "host/render/fonts.h"
#include "host/render/gauge_drawing.h"
#include "host/render/image.h"
#include "host/render/raster.h"

namespace host {

struct RenderOptions {
    bool showHidden = false;    // picture every element and mouse rectangle, not only the background's area
    bool outlineMouse = false;  // outline each child mouse rectangle in its cursor's colour
};

class Renderer;

// A picture of one gauge with one set of options, kept up to date frame after frame by a
// renderer: each refresh redraws only the areas whose pixels can have changed (what the
// changed elements covered before and cover now) and says which those were.
class GaugeView {
public:
    explicit GaugeView(RenderOptions options = {});
    ~GaugeView();
    GaugeView(GaugeView&&) noexcept;
    GaugeView& operator=(GaugeView&&) noexcept;

    const RenderOptions& options() const { return options_; }
    // The picture as of the last refresh; empty while the gauge is not installed.
    const Image& image() const { return image_; }

private:
    friend class Renderer;
    struct State;
    RenderOptions options_;
    Image image_;
    std::unique_ptr<State> state_;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The gauge as the panel shows it now. Without showHidden the picture is the gauge's
    // area: the background (the root StaticImage's bitmap at its position) together with
    // every other StaticImage that shows something (a second dial, the engine faces);
    // whatever lies outside is cut off, so content a gauge hides behind an all-transparent
    // image stays hidden. With showHidden it spans every element and mouse rectangle, that
    // area outlined one pixel outside it. Where no bitmap pixel is drawn the picture is panel
    // grey. An empty image when the gauge is not installed.
    Image render(const Module& m, const RenderOptions& options);
    Image render(const Gauge& gauge, const BitmapSource& bitmaps, const RenderOptions& options);

    // Brings the view up to date with the gauge and returns the areas (gauge coordinates)
    // redrawn: none when nothing changed, the whole canvas when the picture started again,
    // one empty rectangle when the gauge stopped showing a picture. The view's picture is
    // then pixel for pixel what render() gives.
    std::vector<Rect> refresh(GaugeView& view, const Module& m);
    std::vector<Rect> refresh(GaugeView& view, const Gauge& gauge, const BitmapSource& bitmaps);

    // Every bitmap the gauge's elements show (each icon state, each other element's image;
    // each id once, in tree order), with its id printed under it, in rows.
    Image contactSheet(const Module& m);
    Image contactSheet(const Gauge& gauge, const BitmapSource& bitmaps);

    // The gauge's area in gauge coordinates: what render() pictures without showHidden (the
    // background together with every other static image that shows something). Empty while
    // the gauge is not installed.
    Rect area(const Module& m);
    Rect area(const Gauge& gauge, const BitmapSource& bitmaps);

    // Draws what render() shows of the gauge without showHidden, placed by `at`, over what
    // `picture` already holds (where the gauge draws nothing, the picture shows through),
    // inside the gauge's placed area and `clip` (picture coordinates) only; outlineMouse
    // outlines the placed mouse rectangles. At an exact placement every pixel is the one
    // render() gives, moved; otherwise bitmaps and needles are sampled at the picture's
    // resolution and texts rasterised at the scaled size.
    void drawPlaced(Image& picture, const Module& m, const GaugePlacement& at, const RenderOptions& options,
                    const Rect& clip);
    void drawPlaced(Image& picture, const Gauge& gauge, const BitmapSource& bitmaps, const GaugePlacement& at,
                    const RenderOptions& options, const Rect& clip);

    // The module's bitmap resources as this renderer decodes and keeps them.
    BitmapSource bitmapsOf(const Module& m);
    // The gauge's background: its root StaticImage's bitmap at its position (the gauge's own
    // size where the root has no bitmap); empty while the gauge is not installed.
    Rect background(const Module& m);

    FontCache& fonts() { return fonts_; }

private:
    struct GaugeCache;
    struct Plan;
    GaugeCache& cacheFor(const Gauge& gauge);
    bool measure(const Gauge& gauge, const BitmapSource& bitmaps, const RenderOptions& options, Plan& plan);
    bool plan(const Gauge& gauge, const BitmapSource& bitmaps, const RenderOptions& options, Plan& plan);
    void drawContent(Image& image, const Gauge& gauge, const Plan& plan, const RenderOptions& options, const Rect& clip);

    BitmapCache bitmaps_;
    FontCache fonts_;
    std::map<std::pair<uint64_t, const Gauge*>, std::unique_ptr<GaugeCache>> gauges_;
    uint64_t uses_ = 0;
    uint64_t layersDrawn_ = 0;
};

}  // namespace host
