// What a Renderer keeps for each gauge between frames (its static layers, which of its bitmaps
// show something) and the plan one frame of a gauge is drawn from. Shared by the renderer's own
// files (render.cpp, gauge_view.cpp); callers never see it.
// Uses: render/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "host/render/gauge_drawing.h"
#include "host/render/render.h"

namespace host {

// The static images at the head of a gauge's tree drawn once on the panel grey: each frame
// starts from a copy of it.
struct StaticLayer {
    Rect canvas;
    const ElementHeader* root = nullptr;
    std::vector<const Bitmap*> bitmaps;
    Image image;
    uint64_t version = 0;  // which drawing of the renderer's layers this one is
};

// What the renderer keeps for one gauge: which bitmaps show something, and the static layer.
struct Renderer::GaugeCache {
    std::map<const Bitmap*, bool> shows;
    StaticLayer layer, hiddenLayer;  // without and with the hidden content's canvas
    uint64_t lastUse = 0;

    bool showsSomething(const Bitmap& b) {
        auto [it, fresh] = shows.try_emplace(&b, false);
        if (fresh)
            for (const Rgb& p : b.pixels)
                if (!Bitmap::transparent(p)) {
                    it->second = true;
                    break;
                }
        return it->second;
    }
};

// Everything one frame of a gauge is drawn from: where each element is, the picture's
// canvas, the background's edge and the static layer the frame starts from.
struct Renderer::Plan {
    std::vector<PlacedElement> placed;
    Rect canvas, edge;
    size_t leading = 0;  // static images at the head of the tree, drawn into the layer
    const Image* layer = nullptr;
};

}  // namespace host
