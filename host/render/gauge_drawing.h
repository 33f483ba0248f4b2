// A gauge's elements drawn: the rules that say what an element shows now (an icon's state,
// where a moving image's bitmap stands, the colours), each element placed for one frame, and
// one element drawn at the gauge's own pixels or placed in a larger picture.
// Uses: core/ (the installed elements), render/ (the raster, bitmaps and fonts).
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/panel.h"
#include "host/render/bitmap.h"
#include "host/render/fonts.h"
#include "host/render/raster.h"

namespace host {

// An icon's state for its value: the whole part, held to 0 .. stateCount - 1; NaN gives 0.
int iconState(double value, uint32_t stateCount);
int32_t iconImageId(const IconElement& icon);  // imageId + 3 x state

// Where a moving image's bitmap edge goes along one axis. With a range (min != max) the
// value's place in it picks the bitmap column (row) that stands at the centre of the window:
//   column = margin + (max - value) / (max - min) x (size - 1 - 2 x margin), margin 2,
// so the value says how far the picture has slid towards the right (down): at max its
// column 2 is at the centre, at min its column size - 3. Values outside the range (and NaN)
// are held to it (NaN as min). The two-pixel margins are the overhang of a scale drawn past
// both ends, as on the compass card: heading h at column h + 2 of a 365-pixel card whose x
// value is 360 - h, so column h + 2 stands in the middle of the compass window. Without a
// range the bitmap stays at the element's position.
int movingImageEdge(double value, double min, double max, int position, int size, int windowStart, int windowSize);

// 0x00BBGGRR as the gauges give colours.
constexpr Rgb colourRef(uint32_t c) { return {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)}; }

// The outline colour of a mouse rectangle with that cursor number.
Rgb cursorColour(int32_t cursor);

// An element as one frame draws it: the bitmap it shows now and the area it may cover.
struct PlacedElement {
    const InstalledElement* element = nullptr;
    const Bitmap* bitmap = nullptr;
    Rect extent;  // where it may draw, before the picture's own edges
    Rect window;  // moving image: its parent's rectangle, which clips it
    int drawX = 0, drawY = 0;
};

// Every element of the gauge, in tree order, as its values place it now.
std::vector<PlacedElement> placeElements(const Gauge& gauge, const BitmapSource& bitmaps);

// One element drawn inside `clip`: a String's box and text, a needle turned about its pivot,
// a moving image inside its parent's rectangle, any other element's bitmap where it stands.
// Each pixel is mapped on its own, so drawing part of the picture gives the very pixels
// drawing the whole of it gives there.
void drawElement(Image& image, FontCache& fonts, const PlacedElement& p, const Rect& clip);
// The same for a gauge placed by `at` in a larger picture (clip in picture coordinates): the
// raster's scaled pieces, and a String's text rasterised at its box's scaled height.
void drawPlacedElement(Image& picture, FontCache& fonts, const PlacedElement& p, const GaugePlacement& at,
                       const Rect& clip);

}  // namespace host
