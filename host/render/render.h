// The panel host's software renderer: installed gauges and contact sheets to images. A Renderer
// owns everything drawing keeps between frames (decoded bitmaps, fonts and their glyphs, each
// gauge's static layer), bounded; the panel model knows nothing of it.
// Uses: core/ and render/.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "host/render/bitmap.h"
#include "host/render/fonts.h"
#include "host/render/image.h"
#include "host/core/panel.h"

namespace host {

struct RenderOptions {
    bool showHidden = false;    // picture every element and mouse rectangle, not only the background's area
    bool outlineMouse = false;  // outline each child mouse rectangle in its cursor's colour
};

class Renderer;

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

}  // namespace host
