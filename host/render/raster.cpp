// The raster: bitmaps, turned bitmaps and rectangles drawn pixel by pixel, at a gauge's own
// pixels or placed at the picture's resolution.
// Uses: render/.
#include "host/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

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

}  // namespace host
