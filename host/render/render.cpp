// The panel host's software renderer: element records and host-side state to pictures.
// Uses: core/.
#include "host/render/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <numbers>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "host/core/elements.h"

namespace host {

// ---- drawing pieces ----

namespace {
// Writes an opaque pixel at image (not gauge) coordinates the caller has clipped already.
inline void putPixel(uint8_t* row, int x, Rgb c) {
    uint8_t* p = row + size_t(x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
}
// floor(v) for a v known to lie well inside the int range (a bitmap coordinate a few pixels
// off its bitmap at most): a truncation and a step down for negative fractions, without the
// range checks of floorToInt.
inline int floorNear(double v) {
    const int t = int(v);
    return t - (double(t) > v);
}
inline uint8_t* imageRow(Image& image, int gy) {
    return image.rgba.data() + size_t(gy - image.originY) * size_t(image.width) * 4;
}
}  // namespace

void drawBitmap(Image& image, const Bitmap& bitmap, int x, int y, const Rect& clip) {
    const Rect area = intersect(intersect(Rect{x, y, bitmap.width, bitmap.height}, clip), gaugeArea(image));
    if (area.empty()) return;
    // Clipped once, then row by row with plain pointers: this is most of a frame's work.
    for (int gy = area.y; gy - area.y < area.height; ++gy) {
        uint8_t* row = imageRow(image, gy);
        const Rgb* source = bitmap.pixels.data() + size_t(gy - y) * size_t(bitmap.width) + size_t(area.x - x);
        uint8_t* target = row + size_t(area.x - image.originX) * 4;
        // Without a branch per pixel: icons mix opaque and black pixels in no order a branch
        // predictor could follow.
        for (int i = 0; i < area.width; ++i, target += 4) {
            const Rgb p = source[i];
            const bool clear = (p.r | p.g | p.b) == 0;  // black: transparent
            target[0] = clear ? target[0] : p.r;
            target[1] = clear ? target[1] : p.g;
            target[2] = clear ? target[2] : p.b;
            target[3] = clear ? target[3] : 255;
        }
    }
}

Rect rotatedBounds(const Bitmap& bitmap, int pivotX, int pivotY, int x, int y) {
    // The farthest bitmap corner from the pivot pixel's centre bounds every turn.
    double reach = 0;
    for (double cx : {0.0, double(bitmap.width)})
        for (double cy : {0.0, double(bitmap.height)})
            reach = std::max(reach, std::hypot(cx - (pivotX + 0.5), cy - (pivotY + 0.5)));
    const int r = std::clamp(floorToInt(reach), 0, 1 << 20) + 2;
    auto start = [r](int centre) { return int(std::clamp<int64_t>(int64_t(centre) - r, INT32_MIN, INT32_MAX)); };
    return {start(x), start(y), 2 * r + 1, 2 * r + 1};
}

namespace {

// The cosine and sine of a turn in degrees, clockwise; a turn that is not a number is none.
// Quarter turns are exact, so a needle at rest on a quarter shows its bitmap unchanged.
std::pair<double, double> turnOf(double degrees) {
    if (!std::isfinite(degrees)) return {1, 0};
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360.0;
    if (turn == 0) return {1, 0};
    if (turn == 90) return {0, 1};
    if (turn == 180) return {-1, 0};
    if (turn == 270) return {0, -1};
    return {std::cos(turn * std::numbers::pi / 180.0), std::sin(turn * std::numbers::pi / 180.0)};
}

}  // namespace

void drawRotatedBitmap(Image& image, const Bitmap& bitmap, int pivotX, int pivotY, int x, int y, double degrees,
                       const Rect& clip) {
    const auto [c, s] = turnOf(degrees);
    // The turned bitmap's own corners bound what it covers at this angle (two pixels spare
    // for rounding); every pixel outside maps outside the bitmap.
    double left = 0, right = 0, top = 0, bottom = 0;
    bool firstCorner = true;
    for (double bx : {-(pivotX + 0.5), bitmap.width - (pivotX + 0.5)})
        for (double by : {-(pivotY + 0.5), bitmap.height - (pivotY + 0.5)}) {
            const double dx = c * bx - s * by, dy = s * bx + c * by;
            left = firstCorner ? dx : std::min(left, dx);
            right = firstCorner ? dx : std::max(right, dx);
            top = firstCorner ? dy : std::min(top, dy);
            bottom = firstCorner ? dy : std::max(bottom, dy);
            firstCorner = false;
        }
    Rect turned = rotatedBounds(bitmap, pivotX, pivotY, x, y);
    const int cornerX = floorToInt(x + left), cornerY = floorToInt(y + top);
    if (cornerX != INT32_MIN && cornerY != INT32_MIN) {
        // In 64 bits: a corner near the lowest int stays in range with its two spare pixels.
        auto spare = [](int v) { return int(std::max<int64_t>(int64_t(v) - 2, INT32_MIN)); };
        turned = intersect(turned, {spare(cornerX), spare(cornerY), floorToInt(right - left) + 5,
                                    floorToInt(bottom - top) + 5});
    }
    const Rect area = intersect(intersect(turned, clip), gaugeArea(image));
    if (area.empty()) return;
    // Along a row the bitmap coordinates are linear in the picture column, so the columns
    // that can land inside the bitmap form one span; a long needle turned to a diagonal covers
    // a small part of its bounds. The span is widened by two columns for rounding, and every
    // pixel in it is still mapped and tested exactly as below.
    const double u0 = pivotX + 0.5, v0 = pivotY + 0.5;
    auto narrow = [](double& from, double& to, double base, double slope, double size) {
        // base + slope * dx must lie in [0, size).
        if (std::fabs(slope) < 1e-9) {
            if (base < -1 || base > size + 1) from = 1, to = 0;
            return;
        }
        double a = -base / slope, b = (size - base) / slope;
        if (a > b) std::swap(a, b);
        from = std::max(from, a - 2);
        to = std::min(to, b + 2);
    };
    for (int gy = area.y; gy - area.y < area.height; ++gy) {
        uint8_t* row = imageRow(image, gy);
        const double dy = double(gy) - y;
        double from = double(area.x) - x, to = from + area.width - 1;
        narrow(from, to, u0 + s * dy, c, bitmap.width);
        narrow(from, to, v0 + c * dy, -s, bitmap.height);
        if (from > to) continue;
        const int first = int(std::max<double>(area.x, std::ceil(from + x)));
        const int last = int(std::min<double>(double(area.x) + area.width - 1, std::floor(to + x)));
        for (int gx = first; gx <= last; ++gx) {
            // The picture pixel's offset from the pivot, turned back into the bitmap (screen y
            // grows downwards, so a clockwise turn by a is (c -s; s c)).
            const double dx = double(gx) - x;
            const int u = floorNear(pivotX + 0.5 + c * dx + s * dy);
            const int v = floorNear(pivotY + 0.5 - s * dx + c * dy);
            if (u < 0 || v < 0 || u >= bitmap.width || v >= bitmap.height) continue;
            const Rgb colour = bitmap.at(u, v);
            if (!Bitmap::transparent(colour)) putPixel(row, gx - image.originX, colour);
        }
    }
}

// ---- placed drawing ----

bool GaugePlacement::exact() const {
    return scaleX == 1.0 && scaleY == 1.0 && x == std::floor(x) && y == std::floor(y) && std::fabs(x) < 1e9 &&
           std::fabs(y) < 1e9;
}

Rect placedRect(const Rect& r, const GaugePlacement& at) {
    if (r.empty()) return {};
    // A pixel is covered when its centre is: from the first centre at or after the left edge
    // to the last before the right edge.
    auto edge = [](double v) { return std::clamp(std::ceil(v - 0.5), double(INT32_MIN), double(INT32_MAX)); };
    const double left = edge(at.x + r.x * at.scaleX), right = edge(at.x + (double(r.x) + r.width) * at.scaleX);
    const double top = edge(at.y + r.y * at.scaleY), bottom = edge(at.y + (double(r.y) + r.height) * at.scaleY);
    if (!(right > left && bottom > top)) return {};
    return {int(left), int(top), int(std::min(right - left, double(INT32_MAX))),
            int(std::min(bottom - top, double(INT32_MAX)))};
}

namespace {

// Samples per picture pixel along an axis drawn at `scale`: one where it enlarges, the
// reduction rounded up where it reduces, at most 8.
int samplesFor(double scale) {
    if (!(scale < 1.0)) return 1;
    return int(std::clamp(std::ceil(1.0 / scale - 1e-9), 1.0, 8.0));
}

// The bitmap index (column or row) under each sample of each picture pixel along one axis:
// pixel i's sample k lies at (start + i + (k + 0.5) / n) in picture coordinates; -1 where it
// falls outside the bitmap.
std::vector<int> sampleIndices(int start, int count, int n, double offset, double scale, int bitmapStart, int size) {
    std::vector<int> out(size_t(count) * size_t(n));
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < n; ++k) {
            const double picture = double(start) + i + (k + 0.5) / n;
            const int index = floorToInt((picture - offset) / scale - bitmapStart);
            out[size_t(i) * size_t(n) + size_t(k)] = index >= 0 && index < size ? index : -1;
        }
    return out;
}

// One picture pixel from `count` opaque samples of `total` summing to (r, g, b): their average
// where all are opaque, else blended with what the pixel holds as the transparent ones.
inline void blendSamples(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned count, unsigned total) {
    const unsigned clear = total - count, half = total / 2;
    p[0] = uint8_t((p[0] * clear + r + half) / total);
    p[1] = uint8_t((p[1] * clear + g + half) / total);
    p[2] = uint8_t((p[2] * clear + b + half) / total);
    p[3] = 255;
}

}  // namespace

void drawScaledBitmap(Image& image, const Bitmap& bitmap, int x, int y, const GaugePlacement& at, const Rect& clip) {
    const Rect area = intersect(intersect(placedRect({x, y, bitmap.width, bitmap.height}, at), clip), gaugeArea(image));
    if (area.empty()) return;
    const int nx = samplesFor(at.scaleX), ny = samplesFor(at.scaleY);
    const std::vector<int> columns = sampleIndices(area.x, area.width, nx, at.x, at.scaleX, x, bitmap.width);
    const std::vector<int> rows = sampleIndices(area.y, area.height, ny, at.y, at.scaleY, y, bitmap.height);
    const unsigned total = unsigned(nx * ny);
    if (total == 1) {
        // Enlarged (or moved) on both axes: each pixel is one bitmap pixel, as drawBitmap
        // copies them.
        for (int j = 0; j < area.height; ++j) {
            if (rows[size_t(j)] < 0) continue;
            uint8_t* target = imageRow(image, area.y + j) + size_t(area.x - image.originX) * 4;
            const Rgb* line = bitmap.pixels.data() + size_t(rows[size_t(j)]) * size_t(bitmap.width);
            for (int i = 0; i < area.width; ++i, target += 4) {
                const int u = columns[size_t(i)];
                const Rgb p = line[u < 0 ? 0 : u];
                const bool clear = u < 0 || (p.r | p.g | p.b) == 0;
                target[0] = clear ? target[0] : p.r;
                target[1] = clear ? target[1] : p.g;
                target[2] = clear ? target[2] : p.b;
                target[3] = clear ? target[3] : 255;
            }
        }
        return;
    }
    for (int j = 0; j < area.height; ++j) {
        uint8_t* row = imageRow(image, area.y + j) + size_t(area.x - image.originX) * 4;
        for (int i = 0; i < area.width; ++i) {
            unsigned r = 0, g = 0, b = 0, count = 0;
            for (int l = 0; l < ny; ++l) {
                const int v = rows[size_t(j) * size_t(ny) + size_t(l)];
                if (v < 0) continue;
                const Rgb* line = bitmap.pixels.data() + size_t(v) * size_t(bitmap.width);
                for (int k = 0; k < nx; ++k) {
                    const int u = columns[size_t(i) * size_t(nx) + size_t(k)];
                    if (u < 0) continue;
                    const Rgb p = line[u];
                    if (Bitmap::transparent(p)) continue;
                    r += p.r;
                    g += p.g;
                    b += p.b;
                    ++count;
                }
            }
            if (count) blendSamples(row + size_t(i) * 4, r, g, b, count, total);
        }
    }
}

void drawScaledRotatedBitmap(Image& image, const Bitmap& bitmap, int pivotX, int pivotY, int x, int y, double degrees,
                             const GaugePlacement& at, const Rect& clip) {
    const Rect area =
        intersect(intersect(placedRect(rotatedBounds(bitmap, pivotX, pivotY, x, y), at), clip), gaugeArea(image));
    if (area.empty()) return;
    const auto [c, s] = turnOf(degrees);
    const int nx = samplesFor(at.scaleX), ny = samplesFor(at.scaleY);
    const unsigned total = unsigned(nx * ny);
    // Each sample's gauge point, as an offset from the pivot pixel's centre, turned back into
    // the bitmap as drawRotatedBitmap turns a pixel's centre.
    std::vector<double> dxs(size_t(area.width) * size_t(nx)), dys(size_t(area.height) * size_t(ny));
    for (int i = 0; i < area.width; ++i)
        for (int k = 0; k < nx; ++k)
            dxs[size_t(i) * size_t(nx) + size_t(k)] =
                (double(area.x) + i + (k + 0.5) / nx - at.x) / at.scaleX - (double(x) + 0.5);
    for (int j = 0; j < area.height; ++j)
        for (int l = 0; l < ny; ++l)
            dys[size_t(j) * size_t(ny) + size_t(l)] =
                (double(area.y) + j + (l + 0.5) / ny - at.y) / at.scaleY - (double(y) + 0.5);
    const double u0 = pivotX + 0.5, v0 = pivotY + 0.5;
    for (int j = 0; j < area.height; ++j) {
        uint8_t* row = imageRow(image, area.y + j) + size_t(area.x - image.originX) * 4;
        for (int i = 0; i < area.width; ++i) {
            unsigned r = 0, g = 0, b = 0, count = 0;
            for (int l = 0; l < ny; ++l) {
                const double dy = dys[size_t(j) * size_t(ny) + size_t(l)];
                for (int k = 0; k < nx; ++k) {
                    const double dx = dxs[size_t(i) * size_t(nx) + size_t(k)];
                    const int u = floorToInt(u0 + c * dx + s * dy);
                    const int v = floorToInt(v0 - s * dx + c * dy);
                    if (u < 0 || v < 0 || u >= bitmap.width || v >= bitmap.height) continue;
                    const Rgb p = bitmap.at(u, v);
                    if (Bitmap::transparent(p)) continue;
                    r += p.r;
                    g += p.g;
                    b += p.b;
                    ++count;
                }
            }
            if (count) blendSamples(row + size_t(i) * 4, r, g, b, count, total);
        }
    }
}

void fillRect(Image& image, const Rect& r, Rgb colour, const Rect& clip) {
    const Rect area = intersect(intersect(r, clip), gaugeArea(image));
    for (int gy = area.y; gy - area.y < area.height; ++gy) {
        uint8_t* row = imageRow(image, gy);
        for (int i = 0, first = area.x - image.originX; i < area.width; ++i) putPixel(row, first + i, colour);
    }
}

void outlineRect(Image& image, const Rect& r, Rgb colour, const Rect& clip) {
    if (r.empty()) return;
    const int right = int(std::min<int64_t>(int64_t(r.x) + r.width - 1, INT32_MAX));
    const int bottom = int(std::min<int64_t>(int64_t(r.y) + r.height - 1, INT32_MAX));
    fillRect(image, {r.x, r.y, r.width, 1}, colour, clip);
    fillRect(image, {r.x, bottom, r.width, 1}, colour, clip);
    fillRect(image, {r.x, r.y, 1, r.height}, colour, clip);
    fillRect(image, {right, r.y, 1, r.height}, colour, clip);
}

int iconState(double value, uint32_t stateCount) {
    if (stateCount <= 1 || std::isnan(value) || value < 1.0) return 0;
    const double last = double(stateCount - 1);
    if (value >= last) return int(std::min<uint32_t>(stateCount - 1, INT32_MAX));
    return floorToInt(value);
}

int32_t iconImageId(const IconElement& icon) {
    return int32_t(int64_t(icon.header.imageId) + 3 * int64_t(iconState(icon.variable.value, icon.stateCount)));
}

int movingImageEdge(double value, double min, double max, int position, int size, int windowStart, int windowSize) {
    if (!std::isfinite(min) || !std::isfinite(max) || min == max) return position;
    double f = (value - min) / (max - min);
    if (std::isnan(f)) f = 0;
    f = std::clamp(f, 0.0, 1.0);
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
    return cursor >= 1 && cursor <= 5 ? colours[cursor] : colours[0];
}

// ---- gauges ----

namespace {

constexpr Rgb backgroundEdge{255, 255, 255};

// The element as the renderer sees it: the bitmap it shows now and the area it may cover.
struct Placed {
    const InstalledElement* element = nullptr;
    const Bitmap* bitmap = nullptr;
    Rect extent;  // where it may draw, before the picture's own edges
    Rect window;  // moving image: its parent's rectangle, which clips it
    int drawX = 0, drawY = 0;
};

int32_t shownImageId(ElementHeader* h) {
    const IconElement* icon = elementAs<IconElement>(h);
    return icon ? iconImageId(*icon) : h->imageId;
}

std::vector<Placed> place(const Gauge& gauge, const BitmapSource& bitmaps) {
    std::vector<Placed> placed(gauge.elements.size());
    for (size_t i = 0; i < gauge.elements.size(); ++i) {
        const InstalledElement& e = gauge.elements[i];
        ElementHeader* h = e.header;
        Placed& p = placed[i];
        p.element = &e;
        p.drawX = h->x;
        p.drawY = h->y;
        if (h->kind != String) p.bitmap = bitmaps ? bitmaps(shownImageId(h)) : nullptr;
        const int w = p.bitmap ? p.bitmap->width : 0, hgt = p.bitmap ? p.bitmap->height : 0;
        p.extent = {h->x, h->y, w, hgt};
        visitElement(h, Overloaded{
                            [&](StringElement* s) { p.extent = {h->x, h->y, s->boxWidth, s->boxHeight}; },
                            [&](NeedleElement*) {
                                p.extent = p.bitmap ? rotatedBounds(*p.bitmap, h->pivotX, h->pivotY, h->x, h->y)
                                                    : Rect{};
                            },
                            [&](MovingImageElement* m) {
                                // The parent is the nearest earlier element one level up (tree order).
                                p.window = {h->x, h->y, w, hgt};
                                for (size_t j = i; j-- > 0;)
                                    if (gauge.elements[j].depth < e.depth) {
                                        if (placed[j].bitmap) p.window = placed[j].extent;
                                        break;
                                    }
                                p.drawX = movingImageEdge(m->xVariable.value, m->xMin, m->xMax, h->x, w, p.window.x,
                                                          p.window.width);
                                p.drawY = movingImageEdge(m->yVariable.value, m->yMin, m->yMax, h->y, hgt, p.window.y,
                                                          p.window.height);
                                p.extent = intersect({p.drawX, p.drawY, w, hgt}, p.window);
                            },
                            [](auto) {},
                        });
    }
    return placed;
}

struct StaticLayer {
    Rect canvas;
    const ElementHeader* root = nullptr;
    std::vector<const Bitmap*> bitmaps;
    Image image;
    uint64_t version = 0;  // which drawing of the renderer's layers this one is
};

void drawString(Image& image, FontCache& fonts, const StringElement& s, const Rect& clip) {
    const Rect box{s.header.x, s.header.y, s.boxWidth, s.boxHeight};
    if ((s.backColour & 0xFFFFFF) != 0) fillRect(image, box, colourRef(s.backColour), clip);
    const std::string_view text = stringText(s);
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
    const Rect box = placedRect({s.header.x, s.header.y, s.boxWidth, s.boxHeight}, at);
    if ((s.backColour & 0xFFFFFF) != 0) fillRect(image, box, colourRef(s.backColour), clip);
    const std::string_view text = stringText(s);
    size_t faceLength = 0;
    while (faceLength < sizeof s.fontFace && s.fontFace[faceLength]) ++faceLength;
    const Font* font = fonts.forFace({s.fontFace, faceLength});
    if (!font || text.empty() || box.empty()) return;
    const double pixelHeight = std::max(8, s.boxHeight) * at.scaleY;
    drawText(image, *font, text, box, pixelHeight, colourRef(s.foreColour), s.textFormat, clip);
}

}  // namespace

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

namespace {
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

// Everything one frame of a gauge is drawn from: where each element is, the picture's
// canvas, the background's edge and the static layer the frame starts from.
struct Renderer::Plan {
    std::vector<Placed> placed;
    Rect canvas, edge;
    size_t leading = 0;  // static images at the head of the tree, drawn into the layer
    const Image* layer = nullptr;
};

bool Renderer::measure(const Gauge& gauge, const BitmapSource& bitmaps, const RenderOptions& options, Plan& plan) {
    if (gauge.elements.empty()) return false;
    plan.placed = place(gauge, bitmaps);
    const std::vector<Placed>& placed = plan.placed;

    GaugeCache& cache = cacheFor(gauge);
    const Placed& root = placed.front();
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
        for (const Placed& p : placed) canvas = unite(canvas, p.extent);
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
    const std::vector<Placed>& placed = plan.placed;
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
    for (size_t i = plan.leading; i < plan.placed.size(); ++i) {
        const Placed& p = plan.placed[i];
        ElementHeader* h = p.element->header;
        visitElement(h, Overloaded{
                            [&](StringElement* s) { drawString(image, fonts_, *s, area); },
                            [&](NeedleElement* n) {
                                if (p.bitmap)
                                    drawRotatedBitmap(image, *p.bitmap, h->pivotX, h->pivotY, h->x, h->y,
                                                      needles::screenAngle(*n, p.element->needle.shown), area);
                            },
                            [&](MovingImageElement*) {
                                if (p.bitmap) drawBitmap(image, *p.bitmap, p.drawX, p.drawY, intersect(area, p.window));
                            },
                            [&](auto) {
                                if (p.bitmap) drawBitmap(image, *p.bitmap, p.drawX, p.drawY, area);
                            },
                        });
    }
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
    for (const Placed& e : p.placed) {
        ElementHeader* h = e.element->header;
        visitElement(h, Overloaded{
                            [&](StringElement* s) { drawPlacedString(picture, fonts_, *s, at, area); },
                            [&](NeedleElement* n) {
                                if (e.bitmap)
                                    drawScaledRotatedBitmap(picture, *e.bitmap, h->pivotX, h->pivotY, h->x, h->y,
                                                            needles::screenAngle(*n, e.element->needle.shown), at,
                                                            area);
                            },
                            [&](MovingImageElement*) {
                                if (e.bitmap)
                                    drawScaledBitmap(picture, *e.bitmap, e.drawX, e.drawY, at,
                                                     intersect(area, placedRect(e.window, at)));
                            },
                            [&](auto) {
                                if (e.bitmap) drawScaledBitmap(picture, *e.bitmap, e.drawX, e.drawY, at, area);
                            },
                        });
    }
    if (shown.outlineMouse)
        for (MouseChild c : childRects(gauge))
            outlineRect(picture, placedRect({c.rect.x, c.rect.y, c.rect.width, c.rect.height}, at),
                        cursorColour(c.rect.cursor), area);
}

void Renderer::drawPlaced(Image& picture, const Module& m, const GaugePlacement& at, const RenderOptions& options,
                          const Rect& clip) {
    drawPlaced(picture, m.gauge, bitmapsOf(m), at, options, clip);
}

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

Drawn drawnBy(const Placed& p) {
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
    for (const Placed& placed : p.placed) drawn.push_back(drawnBy(placed));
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

Image Renderer::render(const Module& m, const RenderOptions& options) { return render(m.gauge, bitmapsOf(m), options); }

// ---- contact sheet ----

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
