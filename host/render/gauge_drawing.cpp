// Drawing a gauge's elements: what each shows for its values, where it stands in a frame, and
// its pixels drawn by the raster.
// Uses: core/ (the element records, needle angles).
#include "host/render/gauge_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/core/elements.h"
#include "host/core/panel.h"
#include "host/render/fonts.h"
#include "host/render/raster.h"

namespace host {

// States run 0 .. stateCount - 1. A count of 0 or 1, a NaN value or any value below 1 gives state
// 0. For example, with 4 states, 0.5 gives 0 and 9 gives 3.
int iconState(double value, uint32_t stateCount) {
    if (stateCount <= 1 || std::isnan(value) || value < 1.0) return 0;
    const double last = double(stateCount - 1);
    // Any value at or past the last state takes that state. The min with INT32_MAX keeps the cast
    // to int in range for a huge stateCount.
    if (value >= last) return int(std::min<uint32_t>(stateCount - 1, INT32_MAX));
    return floorToInt(value);
}

// The sum is worked in 64 bits and then narrowed to int32_t. For example, imageId 100 in state 2
// shows image 106.
int32_t iconImageId(const IconElement& icon) {
    return int32_t(int64_t(icon.header.imageId) + 3 * int64_t(iconState(icon.variable.value, icon.stateCount)));
}

// The window's centre picks a bitmap column (row). Worked case: size 365, window x 100 width 60, f
// 0.5 gives column 2 + 0.5 x 360 = 182, so the edge is 100 + 30 - 182 = -52.
int movingImageEdge(double value, double min, double max, int position, int size, int windowStart, int windowSize) {
    if (!std::isfinite(min) || !std::isfinite(max) || min == max) return position;
    double f = (value - min) / (max - min);
    // A NaN value makes f NaN; it is set to 0, which is the min end. An infinite value is caught
    // by the clamp instead.
    if (std::isnan(f)) f = 0;
    f = std::clamp(f, 0.0, 1.0);
    // A margin of 2 on a bitmap of 4 pixels or fewer would leave a negative span (4 - 1 - 4 = -1),
    // so small bitmaps get none.
    const int margin = size > 4 ? 2 : 0;
    const double column = margin + (1.0 - f) * (size - 1 - 2 * margin);
    return windowStart + windowSize / 2 - roundToInt(column);
}

Rgb cursorColour(int32_t cursor) {
    constexpr Rgb colours[] = {
        {0, 255, 255},   // any other cursor
        {255, 64, 64},   // 1: adjuster, one half
        {64, 255, 64},   // 2: adjuster, other half
        {64, 128, 255},  // 3: push
        {255, 220, 0},   // 4: pull
        {255, 0, 255},   // 5: hand
    };
    // Cursor numbers 1 to 5 index the table directly; every other number, 0 and negatives
    // included, takes entry 0.
    return cursor >= 1 && cursor <= 5 ? colours[cursor] : colours[0];
}

namespace {

// Only icons change image with their value (imageId + 3 x state); every other kind shows its
// header's imageId.
int32_t shownImageId(ElementHeader* h) {
    const IconElement* icon = elementAs<IconElement>(h);
    return icon ? iconImageId(*icon) : h->imageId;
}

void drawString(Image& image, FontCache& fonts, const StringElement& s, const Rect& clip) {
    const Rect box{s.header.x, s.header.y, s.boxWidth, s.boxHeight};
    // The background is filled only when its low 24 bits are non-zero, so a black background draws
    // nothing. The fill happens even when the text is then skipped.
    if ((s.backColour & 0xFFFFFF) != 0) fillRect(image, box, colourRef(s.backColour), clip);
    const std::string_view text = stringText(s);
    // The face name may fill its array with no terminator, so its length is counted up to the
    // array's size at most.
    size_t faceLength = 0;
    while (faceLength < sizeof s.fontFace && s.fontFace[faceLength]) ++faceLength;
    const Font* font = fonts.forFace({s.fontFace, faceLength});
    if (!font || text.empty()) return;
    // The face's cell height fills the box, as the simulator sizes a readout's font.
    const double pixelHeight = std::max(8, s.boxHeight);
    drawText(image, *font, text, box, pixelHeight, colourRef(s.foreColour), s.textFormat, clip);
}

// A String placed by `at`: its box covers the pixels the placed rectangle covers, and its
// text is rasterised at the box's scaled height, so it stays sharp at any scale.
void drawPlacedString(Image& image, FontCache& fonts, const StringElement& s, const GaugePlacement& at,
                      const Rect& clip) {
    // Unlike drawString, this also stops when the placed box comes out empty.
    const Rect box = placedRect({s.header.x, s.header.y, s.boxWidth, s.boxHeight}, at);
    if ((s.backColour & 0xFFFFFF) != 0) fillRect(image, box, colourRef(s.backColour), clip);
    const std::string_view text = stringText(s);
    size_t faceLength = 0;
    while (faceLength < sizeof s.fontFace && s.fontFace[faceLength]) ++faceLength;
    const Font* font = fonts.forFace({s.fontFace, faceLength});
    if (!font || text.empty() || box.empty()) return;
    // The height is scaled before rasterising, e.g. a 20-pixel box at scaleY 1.5 gives 30-pixel
    // text.
    const double pixelHeight = std::max(8, s.boxHeight) * at.scaleY;
    drawText(image, *font, text, box, pixelHeight, colourRef(s.foreColour), s.textFormat, clip);
}

}  // namespace

// Each result has the same index as its element. Strings get no bitmap, and with no bitmap source
// no element gets one. The default extent is the bitmap's rectangle at the element's x, y, which
// is 0 x 0 without a bitmap.
std::vector<PlacedElement> placeElements(const Gauge& gauge, const BitmapSource& bitmaps) {
    std::vector<PlacedElement> placed(gauge.elements.size());
    for (size_t i = 0; i < gauge.elements.size(); ++i) {
        const InstalledElement& e = gauge.elements[i];
        ElementHeader* h = e.header;
        PlacedElement& p = placed[i];
        p.element = &e;
        p.drawX = h->x;
        p.drawY = h->y;
        if (h->kind != String) p.bitmap = bitmaps ? bitmaps(shownImageId(h)) : nullptr;
        const int w = p.bitmap ? p.bitmap->width : 0, hgt = p.bitmap ? p.bitmap->height : 0;
        p.extent = {h->x, h->y, w, hgt};
        visitElement(h, Overloaded{
                            [&](StringElement* s) { p.extent = {h->x, h->y, s->boxWidth, s->boxHeight}; },
                            [&](NeedleElement*) {
                                // A needle without a bitmap gets an empty extent, so it covers
                                // nothing.
                                p.extent = p.bitmap ? rotatedBounds(*p.bitmap, h->pivotX, h->pivotY, h->x, h->y)
                                                    : Rect{};
                            },
                            [&](MovingImageElement* m) {
                                // The parent is the nearest earlier element one level up (tree order).
                                p.window = {h->x, h->y, w, hgt};
                                // Walks back from i - 1. Those elements were placed earlier in
                                // this same loop, so placed[j].extent is already set. If no parent
                                // is found, or the parent has no bitmap, the window stays the
                                // image's own rectangle.
                                for (size_t j = i; j-- > 0;)
                                    if (gauge.elements[j].depth < e.depth) {
                                        if (placed[j].bitmap) p.window = placed[j].extent;
                                        break;
                                    }
                                p.drawX = movingImageEdge(m->xVariable.value, m->xMin, m->xMax, h->x, w, p.window.x,
                                                          p.window.width);
                                p.drawY = movingImageEdge(m->yVariable.value, m->yMin, m->yMax, h->y, hgt, p.window.y,
                                                          p.window.height);
                                // The extent is the drawn rectangle cut to the window, empty when
                                // the image has slid wholly out of it.
                                p.extent = intersect({p.drawX, p.drawY, w, hgt}, p.window);
                            },
                            [](auto) {},
                        });
    }
    return placed;
}

// An element without a bitmap draws nothing unless it is a String. Strings are drawn from their
// header's box, not from drawX, drawY.
void drawElement(Image& image, FontCache& fonts, const PlacedElement& p, const Rect& clip) {
    ElementHeader* h = p.element->header;
    visitElement(h, Overloaded{
                        [&](StringElement* s) { drawString(image, fonts, *s, clip); },
                        [&](NeedleElement* n) {
                            if (p.bitmap)
                                drawRotatedBitmap(image, *p.bitmap, h->pivotX, h->pivotY, h->x, h->y,
                                                  needles::screenAngle(*n, p.element->needle.shown), clip);
                        },
                        [&](MovingImageElement*) {
                            // The moving image is clipped to its parent's window as well as to the
                            // caller's clip.
                            if (p.bitmap) drawBitmap(image, *p.bitmap, p.drawX, p.drawY, intersect(clip, p.window));
                        },
                        [&](auto) {
                            if (p.bitmap) drawBitmap(image, *p.bitmap, p.drawX, p.drawY, clip);
                        },
                    });
}

void drawPlacedElement(Image& picture, FontCache& fonts, const PlacedElement& p, const GaugePlacement& at,
                       const Rect& clip) {
    ElementHeader* h = p.element->header;
    visitElement(h, Overloaded{
                        [&](StringElement* s) { drawPlacedString(picture, fonts, *s, at, clip); },
                        [&](NeedleElement* n) {
                            if (p.bitmap)
                                drawScaledRotatedBitmap(picture, *p.bitmap, h->pivotX, h->pivotY, h->x, h->y,
                                                        needles::screenAngle(*n, p.element->needle.shown), at, clip);
                        },
                        [&](MovingImageElement*) {
                            // The window is in gauge coordinates, so it is mapped by placedRect
                            // before it meets the clip, which is in picture coordinates.
                            if (p.bitmap)
                                drawScaledBitmap(picture, *p.bitmap, p.drawX, p.drawY, at,
                                                 intersect(clip, placedRect(p.window, at)));
                        },
                        [&](auto) {
                            if (p.bitmap) drawScaledBitmap(picture, *p.bitmap, p.drawX, p.drawY, at, clip);
                        },
                    });
}

}  // namespace host
