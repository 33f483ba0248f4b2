// The Renderer: what it keeps for each gauge (the static layer every frame starts from, the
// gauges drawn last), the plan of a frame, and a gauge drawn whole, measured, or placed in a
// larger picture.
// Uses: core/ (the gauge, its module and mouse rectangles).
#include "host/render/render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "host/core/panel.h"
#include "host/render/gauge_cache.h"
#include "host/render/gauge_drawing.h"
#include "host/render/raster.h"

namespace host {

namespace {

// The edge of the background, outlined one pixel outside it where hidden content is shown.
constexpr Rgb backgroundEdge{255, 255, 255};

// The gauges whose pictures a renderer keeps: the five of a panel and a few reloaded builds.
// The least recently drawn one goes first, with its decoded bitmaps.
constexpr size_t keptGauges = 12;
}  // namespace

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

Renderer::GaugeCache& Renderer::cacheFor(const Gauge& gauge) {
    // A gauge of a loaded module is known by its load serial; one made by hand by its address.
    const std::pair<uint64_t, const Gauge*> key{gauge.serial, gauge.serial ? nullptr : &gauge};
    auto found = gauges_.find(key);
    if (found == gauges_.end()) {
        if (gauges_.size() >= keptGauges) {
            auto oldest = gauges_.begin();
            for (auto it = gauges_.begin(); it != gauges_.end(); ++it)
                if (it->second->lastUse < oldest->second->lastUse) oldest = it;
            if (oldest->first.first) bitmaps_.forget(oldest->first.first);
            gauges_.erase(oldest);
        }
        found = gauges_.emplace(key, std::make_unique<GaugeCache>()).first;
    }
    found->second->lastUse = ++uses_;
    return *found->second;
}

BitmapSource Renderer::bitmapsOf(const Module& m) {
    HMODULE handle = m.handle;
    const uint64_t serial = m.gauge.serial;
    return [this, handle, serial](int32_t id) { return bitmaps_.get(handle, serial, id); };
}

Rect Renderer::background(const Module& m) {
    const Gauge& g = m.gauge;
    if (g.elements.empty()) return {};
    const ElementHeader* root = g.elements.front().header;
    const Bitmap* b = bitmaps_.get(m.handle, g.serial, root->imageId);
    return {root->x, root->y, b ? b->width : g.width, b ? b->height : g.height};
}

bool Renderer::measure(const Gauge& gauge, const BitmapSource& bitmaps, const RenderOptions& options, Plan& plan) {
    if (gauge.elements.empty()) return false;
    plan.placed = placeElements(gauge, bitmaps);
    const std::vector<PlacedElement>& placed = plan.placed;

    GaugeCache& cache = cacheFor(gauge);
    const PlacedElement& root = placed.front();
    Rect background = root.extent;
    if (background.empty()) background = {root.element->header->x, root.element->header->y, gauge.width, gauge.height};
    // The gauge covers its background and every other static image that shows something:
    // the twin altimeter's second dial, the engine set's eight faces. An image that is
    // entirely transparent (the overheads' compass window, placed outside the background to
    // hide the card) adds nothing, so what lies outside stays hidden.
    for (size_t i = 1; i < placed.size(); ++i)
        if (placed[i].element->header->kind == StaticImage && placed[i].bitmap && cache.showsSomething(*placed[i].bitmap))
            background = unite(background, placed[i].extent);
    // With hidden content shown, the background's edge is outlined one pixel outside it.
    plan.edge = background.empty() ? Rect{}
                                   : Rect{background.x - 1, background.y - 1, background.width + 2, background.height + 2};
    Rect canvas = background;
    if (options.showHidden) {
        canvas = unite(canvas, plan.edge);
        for (const PlacedElement& p : placed) canvas = unite(canvas, p.extent);
        for (MouseChild c : childRects(gauge)) canvas = unite(canvas, {c.rect.x, c.rect.y, c.rect.width, c.rect.height});
    }
    if (canvas.empty()) return false;
    plan.canvas = canvas;
    size_t leading = 0;
    while (leading < placed.size() && placed[leading].element->header->kind == StaticImage) ++leading;
    plan.leading = leading;
    return true;
}

bool Renderer::plan(const Gauge& gauge, const BitmapSource& bitmaps, const RenderOptions& options, Plan& plan) {
    if (!measure(gauge, bitmaps, options, plan)) return false;
    const std::vector<PlacedElement>& placed = plan.placed;
    const Rect canvas = plan.canvas;
    const size_t leading = plan.leading;
    GaugeCache& cache = cacheFor(gauge);

    // The static images at the head of the tree are drawn before anything else and never
    // change while the gauge is installed: they are drawn once into a kept picture, and each
    // frame starts from a copy of it.
    std::vector<const Bitmap*> layerBitmaps;
    for (size_t i = 0; i < leading; ++i) layerBitmaps.push_back(placed[i].bitmap);
    StaticLayer& layer = options.showHidden ? cache.hiddenLayer : cache.layer;
    if (!(layer.canvas == canvas) || layer.root != gauge.root || layer.bitmaps != layerBitmaps || layer.image.rgba.empty()) {
        layer.image = makeImage(canvas.width, canvas.height, panelGrey);
        layer.image.originX = canvas.x;
        layer.image.originY = canvas.y;
        for (size_t i = 0; i < leading; ++i)
            if (placed[i].bitmap) drawBitmap(layer.image, *placed[i].bitmap, placed[i].drawX, placed[i].drawY, canvas);
        layer.canvas = canvas;
        layer.root = gauge.root;
        layer.bitmaps = std::move(layerBitmaps);
        layer.version = ++layersDrawn_;
    }
    plan.layer = &layer.image;
    return true;
}

// Draws the frame's moving content (every element after the static layer, then the outlines)
// into `image`, inside `clip`. Every element maps each of its pixels on its own, so drawing a
// part of the picture gives the very pixels drawing the whole of it gives there.
void Renderer::drawContent(Image& image, const Gauge& gauge, const Plan& plan, const RenderOptions& options,
                           const Rect& clip) {
    const Rect area = intersect(plan.canvas, clip);
    for (size_t i = plan.leading; i < plan.placed.size(); ++i) drawElement(image, fonts_, plan.placed[i], area);
    if (options.outlineMouse)
        for (MouseChild c : childRects(gauge))
            outlineRect(image, {c.rect.x, c.rect.y, c.rect.width, c.rect.height}, cursorColour(c.rect.cursor), area);
    if (options.showHidden) outlineRect(image, plan.edge, backgroundEdge, area);
}

Image Renderer::render(const Gauge& gauge, const BitmapSource& bitmaps, const RenderOptions& options) {
    Plan p;
    if (!plan(gauge, bitmaps, options, p)) return {};
    Image image = *p.layer;
    drawContent(image, gauge, p, options, p.canvas);
    return image;
}

Image Renderer::render(const Module& m, const RenderOptions& options) { return render(m.gauge, bitmapsOf(m), options); }

Rect Renderer::area(const Gauge& gauge, const BitmapSource& bitmaps) {
    Plan p;
    return measure(gauge, bitmaps, {}, p) ? p.canvas : Rect{};
}

Rect Renderer::area(const Module& m) { return area(m.gauge, bitmapsOf(m)); }

void Renderer::drawPlaced(Image& picture, const Gauge& gauge, const BitmapSource& bitmaps, const GaugePlacement& at,
                          const RenderOptions& options, const Rect& clip) {
    Plan p;
    if (!measure(gauge, bitmaps, {}, p)) return;
    RenderOptions shown = options;
    shown.showHidden = false;
    if (at.exact()) {
        // The gauge's own pixels: the picture's origin is moved so that it is addressed in
        // gauge coordinates, and the frame is drawn whole from the first element on, over
        // what the picture holds, exactly as render() draws it over its layer.
        const int dx = int(at.x), dy = int(at.y);
        const int originX = picture.originX, originY = picture.originY;
        picture.originX = int(std::clamp<int64_t>(int64_t(originX) - dx, INT32_MIN, INT32_MAX));
        picture.originY = int(std::clamp<int64_t>(int64_t(originY) - dy, INT32_MIN, INT32_MAX));
        const Rect moved{int(std::clamp<int64_t>(int64_t(clip.x) - dx, INT32_MIN, INT32_MAX)),
                         int(std::clamp<int64_t>(int64_t(clip.y) - dy, INT32_MIN, INT32_MAX)), clip.width, clip.height};
        p.leading = 0;
        drawContent(picture, gauge, p, shown, moved);
        picture.originX = originX;
        picture.originY = originY;
        return;
    }
    const Rect area = intersect(placedRect(p.canvas, at), clip);
    if (area.empty()) return;
    for (const PlacedElement& e : p.placed) drawPlacedElement(picture, fonts_, e, at, area);
    if (shown.outlineMouse)
        for (MouseChild c : childRects(gauge))
            outlineRect(picture, placedRect({c.rect.x, c.rect.y, c.rect.width, c.rect.height}, at),
                        cursorColour(c.rect.cursor), area);
}

void Renderer::drawPlaced(Image& picture, const Module& m, const GaugePlacement& at, const RenderOptions& options,
                          const Rect& clip) {
    drawPlaced(picture, m.gauge, bitmapsOf(m), at, options, clip);
}

}  // namespace host
