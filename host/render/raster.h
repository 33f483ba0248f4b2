// The raster: pixels drawn into an image in gauge coordinates (opaque bitmap pixels, a bitmap
// turned about a pivot, filled and outlined rectangles), at the gauge's own pixels or placed
// in a larger picture at any scale. Knows nothing of gauges or their elements.
// Uses: render/ (images and bitmaps).
#pragma once

#include "host/render/bitmap.h"
#include "host/render/image.h"

namespace host {

// Where a gauge is drawn in a larger picture (a panel window), each axis on its own: gauge
// coordinate g lands on picture coordinate offset + g x scale. At scale 1 with whole offsets
// the gauge's own pixels are moved as they are; any other placement is drawn at the
// picture's resolution (drawScaledBitmap and drawScaledRotatedBitmap say how).
struct GaugePlacement {
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;

    // Scale 1 on both axes and whole offsets.
    bool exact() const;
};

// The picture pixels a gauge rectangle covers when placed: those whose centres lie inside it.
// At an exact placement that is the rectangle moved by the offsets.
Rect placedRect(const Rect& r, const GaugePlacement& at);

// The drawing pieces, in gauge coordinates, each drawing only inside `clip` and the image.
constexpr Rgb panelGrey{40, 40, 40};

// Opaque bitmap pixels with the bitmap's top-left corner at x, y.
void drawBitmap(Image& image, const Bitmap& bitmap, int x, int y, const Rect& clip);

// The bitmap turned `degrees` clockwise on the screen about its pixel (pivotX, pivotY),
// which lands on gauge pixel (x, y). Each picture pixel takes the bitmap pixel that the
// inverse turn of its centre falls in (nearest neighbour, so exact quarter turns move pixels
// without loss).
void drawRotatedBitmap(Image& image, const Bitmap& bitmap, int pivotX, int pivotY, int x, int y, double degrees,
                       const Rect& clip);
// A box holding the bitmap at every angle about that pivot.
Rect rotatedBounds(const Bitmap& bitmap, int pivotX, int pivotY, int x, int y);

// The same two pieces for a gauge drawn placed by `at` (clip in picture coordinates), at the
// picture's resolution. Along an axis the picture enlarges (scale 1 or more), a picture
// pixel takes the bitmap pixel under its centre, so edges stay as sharp as the picture's own
// pixels; along an axis it reduces, a pixel averages n samples spread evenly over it, n the
// reduction rounded up (at most 8), and black (transparent) samples count as what the pixel
// held before, so a reduced edge is blended into what lies behind it. A needle is sampled the
// same way through its turn, which is computed for each sample, not for the unscaled
// picture. At an exact placement these give drawBitmap's and drawRotatedBitmap's pixels.
void drawScaledBitmap(Image& image, const Bitmap& bitmap, int x, int y, const GaugePlacement& at, const Rect& clip);
void drawScaledRotatedBitmap(Image& image, const Bitmap& bitmap, int pivotX, int pivotY, int x, int y, double degrees,
                             const GaugePlacement& at, const Rect& clip);

void outlineRect(Image& image, const Rect& r, Rgb colour, const Rect& clip);
void fillRect(Image& image, const Rect& r, Rgb colour, const Rect& clip);

}  // namespace host
