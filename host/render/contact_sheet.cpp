// A gauge's contact sheet: every bitmap its elements show, each with its id printed under it,
// in rows on the panel grey.
// Uses: core/ (the element records).
#include "host/render/render.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/core/elements.h"
#include "host/core/panel.h"
#include "host/render/fonts.h"
#include "host/render/raster.h"

namespace host {

Image Renderer::contactSheet(const Gauge& gauge, const BitmapSource& bitmaps) {
    // Each id once, in the order the elements first show it.
    std::vector<int32_t> ids;
    std::set<int32_t> seen;
    auto add = [&](int64_t id) {
        if (id >= INT32_MIN && id <= INT32_MAX && seen.insert(int32_t(id)).second) ids.push_back(int32_t(id));
    };
    for (const InstalledElement& e : gauge.elements) {
        const ElementHeader* h = e.header;
        if (h->kind == String) continue;
        if (const IconElement* icon = elementAs<IconElement>(h)) {
            // The bound keeps a corrupt state count from listing thousands of absent ids.
            const uint32_t states = std::min<uint32_t>(icon->stateCount, 64);
            for (uint32_t k = 0; k < std::max<uint32_t>(states, 1); ++k) add(int64_t(h->imageId) + 3 * int64_t(k));
        } else {
            add(h->imageId);
        }
    }

    constexpr int pad = 8, labelGap = 3, labelPixels = 14, missingSide = 16, sheetWidth = 1024;
    constexpr Rgb frame{80, 80, 80}, missing{255, 64, 64}, ink{220, 220, 220};
    const Font* font = fonts_.forFace("Arial");
    const int labelHeight = font ? roundToInt(measureText(*font, "0", labelPixels).lineHeight) : labelPixels;

    struct Cell {
        int32_t id;
        const Bitmap* bitmap;
        std::string label;
        int x, y, width, height;
    };
    std::vector<Cell> cells;
    for (int32_t id : ids) {
        Cell c{id, bitmaps ? bitmaps(id) : nullptr, std::to_string(id), 0, 0, 0, 0};
        if (!c.bitmap) c.label += " missing";
        const int pictureWidth = c.bitmap ? c.bitmap->width : missingSide;
        const int pictureHeight = c.bitmap ? c.bitmap->height : missingSide;
        const int labelWidth = font ? roundToInt(measureText(*font, c.label, labelPixels).width) + 1 : 0;
        c.width = std::max(pictureWidth, labelWidth) + 2;  // + the frame
        c.height = pictureHeight + 2 + labelGap + labelHeight;
        cells.push_back(std::move(c));
    }

    // Rows left to right, as wide as the sheet allows (wider only for a picture that needs it).
    int width = sheetWidth, x = pad, y = pad, rowHeight = 0;
    for (const Cell& c : cells) width = std::max(width, c.width + 2 * pad);
    for (Cell& c : cells) {
        if (x > pad && x + c.width + pad > width) {
            x = pad;
            y += rowHeight + pad;
            rowHeight = 0;
        }
        c.x = x;
        c.y = y;
        x += c.width + pad;
        rowHeight = std::max(rowHeight, c.height);
    }
    Image sheet = makeImage(width, y + rowHeight + pad, panelGrey);
    const Rect all = gaugeArea(sheet);
    for (const Cell& c : cells) {
        const int pictureWidth = c.bitmap ? c.bitmap->width : missingSide;
        const int pictureHeight = c.bitmap ? c.bitmap->height : missingSide;
        // The frame shows a picture's size even where it is all transparent.
        outlineRect(sheet, {c.x, c.y, pictureWidth + 2, pictureHeight + 2}, c.bitmap ? frame : missing, all);
        if (c.bitmap) drawBitmap(sheet, *c.bitmap, c.x + 1, c.y + 1, all);
        if (font)
            drawText(sheet, *font, c.label, {c.x, c.y + pictureHeight + 2 + labelGap, c.width, labelHeight},
                     labelPixels, ink, 0, all);
    }
    return sheet;
}

Image Renderer::contactSheet(const Module& m) { return contactSheet(m.gauge, bitmapsOf(m)); }

}  // namespace host
