// A gauge's picture kept between frames: what each element drew in the last frame, and the
// refresh that redraws only the areas a changed element covered before or covers now.
// Uses: core/ (the element records, needle angles).
#include "host/render/render.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/core/elements.h"
#include "host/core/panel.h"
#include "host/render/gauge_cache.h"
#include "host/render/gauge_drawing.h"

namespace host {

namespace {

// What one element drew in the last frame of a view: everything its pixels depend on.
struct Drawn {
    int kind = -1;
    const Bitmap* bitmap = nullptr;
    Rect extent, window;
    int x = 0, y = 0, drawX = 0, drawY = 0;
    double angle = 0;
    std::string text;
    uint32_t fore = 0, back = 0, format = 0;
    bool operator==(const Drawn&) const = default;
};

Drawn drawnBy(const PlacedElement& p) {
    Drawn d;
    ElementHeader* h = p.element->header;
    d.kind = h->kind;
    d.bitmap = p.bitmap;
    d.extent = p.extent;
    d.window = p.window;
    d.x = h->x;
    d.y = h->y;
    d.drawX = p.drawX;
    d.drawY = p.drawY;
    visitElement(h, Overloaded{
                        [&](NeedleElement* n) {
                            d.angle = needles::screenAngle(*n, p.element->needle.shown);
                            d.x = h->x - h->pivotX;  // the pivot inside the bitmap moves the picture too
                            d.y = h->y - h->pivotY;
                        },
                        [&](StringElement* s) {
                            d.text = std::string(stringText(*s));
                            d.text.append(s->fontFace, strnlen(s->fontFace, sizeof s->fontFace));
                            d.fore = s->foreColour;
                            d.back = s->backColour;
                            d.format = s->textFormat;
                        },
                        [](auto) {},
                    });
    return d;
}

// Where an element may have drawn: its extent, or for a needle the box that holds it at
// every angle (its extent already is that box).
Rect reach(const Drawn& d) { return d.extent; }

}  // namespace

struct GaugeView::State {
    uint64_t layerVersion = 0;
    const Image* layer = nullptr;
    const MouseRect* mouseList = nullptr;
    std::vector<Drawn> drawn;
};

GaugeView::GaugeView(RenderOptions options) : options_(options), state_(std::make_unique<State>()) {}
GaugeView::~GaugeView() = default;
GaugeView::GaugeView(GaugeView&&) noexcept = default;
GaugeView& GaugeView::operator=(GaugeView&&) noexcept = default;

std::vector<Rect> Renderer::refresh(GaugeView& view, const Gauge& gauge, const BitmapSource& bitmaps) {
    Plan p;
    GaugeView::State& state = *view.state_;
    if (!plan(gauge, bitmaps, view.options_, p)) {
        const bool had = !view.image_.rgba.empty();
        view.image_ = {};
        state = {};
        return had ? std::vector<Rect>{Rect{}} : std::vector<Rect>{};
    }
    std::vector<Drawn> drawn;
    drawn.reserve(p.placed.size());
    for (const PlacedElement& placed : p.placed) drawn.push_back(drawnBy(placed));
    const StaticLayer& layer = view.options_.showHidden ? cacheFor(gauge).hiddenLayer : cacheFor(gauge).layer;

    // A new canvas, layer, tree or mouse list: the whole picture again.
    const bool whole = view.image_.rgba.empty() || !(gaugeArea(view.image_) == p.canvas) || state.layer != p.layer ||
                       state.layerVersion != layer.version || state.mouseList != gauge.mouseList ||
                       state.drawn.size() != drawn.size() || p.leading == 0;
    std::vector<Rect> dirty;
    if (whole) {
        view.image_ = *p.layer;
        drawContent(view.image_, gauge, p, view.options_, p.canvas);
        dirty.push_back(p.canvas);
    } else {
        for (size_t i = p.leading; i < drawn.size(); ++i)
            if (!(drawn[i] == state.drawn[i])) {
                for (const Rect& r : {reach(state.drawn[i]), reach(drawn[i])}) {
                    const Rect inside = intersect(r, p.canvas);
                    if (!inside.empty()) dirty.push_back(inside);
                }
            }
        // Overlapping areas are drawn once: each is merged into any it touches.
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t i = 0; i < dirty.size() && !merged; ++i)
                for (size_t j = i + 1; j < dirty.size() && !merged; ++j)
                    if (!intersect({dirty[i].x - 1, dirty[i].y - 1, dirty[i].width + 2, dirty[i].height + 2}, dirty[j])
                             .empty()) {
                        dirty[i] = unite(dirty[i], dirty[j]);
                        dirty.erase(dirty.begin() + long(j));
                        merged = true;
                    }
        }
        for (const Rect& r : dirty) {
            // The layer's pixels first, then everything after it, inside the area only.
            const Image& from = *p.layer;
            for (int y = r.y; y - r.y < r.height; ++y) {
                const size_t at = (size_t(y - from.originY) * size_t(from.width) + size_t(r.x - from.originX)) * 4;
                std::copy_n(from.rgba.data() + at, size_t(r.width) * 4, view.image_.rgba.data() + at);
            }
            drawContent(view.image_, gauge, p, view.options_, r);
        }
    }
    state.layer = p.layer;
    state.layerVersion = layer.version;
    state.mouseList = gauge.mouseList;
    state.drawn = std::move(drawn);
    return dirty;
}

std::vector<Rect> Renderer::refresh(GaugeView& view, const Module& m) { return refresh(view, m.gauge, bitmapsOf(m)); }

}  // namespace host
