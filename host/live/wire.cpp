// The live panel's wire format.
// Uses: its header, libdeflate (natively) or zlib (in the Windows build) and the standard
// library.
#include "host/live/wire.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(_WIN32)
#include <zlib.h>
#else
#include <libdeflate.h>
#endif

namespace host::live {

namespace {

// Deflate at its quickest: a picture goes out many times a second, so speed counts more than
// size on the loopback the page is on. Raw deflate for the channel's areas, the zlib format
// for a PNG's data, and the CRC-32 of its chunks.
#if defined(_WIN32)
std::string compressed(const uint8_t* data, size_t size, bool zlibFormat) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, zlibFormat ? 15 : -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, uLong(size)), '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

uint32_t crc32Of(const char* data, size_t size) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data), uInt(size)));
}
#else
struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

libdeflate_compressor* compressor() {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> c{libdeflate_alloc_compressor(1)};
    return c.get();
}

std::string compressed(const uint8_t* data, size_t size, bool zlibFormat) {
    if (zlibFormat) {
        std::string out(libdeflate_zlib_compress_bound(compressor(), size), '\0');
        out.resize(libdeflate_zlib_compress(compressor(), data, size, out.data(), out.size()));
        return out;
    }
    std::string out(libdeflate_deflate_compress_bound(compressor(), size), '\0');
    out.resize(libdeflate_deflate_compress(compressor(), data, size, out.data(), out.size()));
    return out;
}

uint32_t crc32Of(const char* data, size_t size) { return libdeflate_crc32(0, data, size); }
#endif

void put8(std::string& out, uint8_t v) { out.push_back(char(v)); }
void put16(std::string& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(char(v >> (8 * i)));
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}
void put32be(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(char(v >> (8 * i)));
}

}  // namespace

std::string pictureHeader(uint8_t flags, int viewId, const Image& image, long tick, size_t areas) {
    std::string m;
    put8(m, 'P');
    put8(m, flags);
    put16(m, uint16_t(viewId));
    put32(m, uint32_t(image.originX));
    put32(m, uint32_t(image.originY));
    put32(m, uint32_t(image.width));
    put32(m, uint32_t(image.height));
    put32(m, uint32_t(tick));
    put16(m, uint16_t(areas));
    return m;
}

std::string pictureMessage(uint8_t flags, int viewId, const Image& image, long tick, const std::vector<Rect>& areas) {
    std::string m = pictureHeader(flags, viewId, image, tick, areas.size());
    for (const Rect& a : areas) {
        put32(m, uint32_t(a.x));
        put32(m, uint32_t(a.y));
        put16(m, uint16_t(a.width));
        put16(m, uint16_t(a.height));
    }
    if (!areas.empty()) m += deflatedAreas(image, areas);
    return m;
}

// What a refresh redrew, narrowed to the pixels that differ from what the pages have. A
// turning needle's area is the box around its old and new places, mostly dial that did not
// change, and deflating that box was most of the server's work; the pixels that changed lie
// along the needle. So each area goes in bands of up to 32 rows, each cut to its differing
// rows and columns; `shown` takes every change as it is found, so where areas overlap the
// pixels go once. Taller bands mean fewer, larger areas for the page to inflate.
std::vector<Rect> changedAreas(const std::vector<Rect>& redrawn, const Image& now, Image& shown) {
    const bool sameGeometry = shown.width == now.width && shown.height == now.height &&
                              shown.originX == now.originX && shown.originY == now.originY &&
                              shown.rgba.size() == now.rgba.size();
    // A picture gone, new or whole is passed on as the refresh told it.
    if (now.rgba.empty() || !sameGeometry || (redrawn.size() == 1 && redrawn[0] == gaugeArea(now))) {
        shown = now;
        return redrawn;
    }
    constexpr int bandRows = 32;
    constexpr size_t maxAreas = 4096;  // far above any gauge's; a picture message counts them in 16 bits
    std::vector<Rect> changed;
    const size_t stride = size_t(now.width) * 4;
    for (const Rect& r : redrawn) {
        const Rect a = intersect(r, gaugeArea(now));
        if (a.empty()) continue;
        const size_t left = size_t(a.x - now.originX) * 4, rowBytes = size_t(a.width) * 4;
        for (int top = 0; top < a.height; top += bandRows) {
            int first = -1, last = -1, lo = a.width, hi = -1;
            for (int y = top; y < std::min(a.height, top + bandRows); ++y) {
                const size_t at = size_t(a.y - now.originY + y) * stride + left;
                const uint8_t* n = now.rgba.data() + at;
                const uint8_t* o = shown.rgba.data() + at;
                if (std::memcmp(n, o, rowBytes) == 0) continue;
                if (first < 0) first = y;
                last = y;
                int x = 0;
                while (x < lo && std::memcmp(n + size_t(x) * 4, o + size_t(x) * 4, 4) == 0) ++x;
                lo = std::min(lo, x);
                x = a.width - 1;
                while (x > hi && std::memcmp(n + size_t(x) * 4, o + size_t(x) * 4, 4) == 0) --x;
                hi = std::max(hi, x);
            }
            if (first < 0) continue;
            const Rect band{a.x + lo, a.y + first, hi - lo + 1, last - first + 1};
            for (int y = first; y <= last; ++y) {
                const size_t at = size_t(a.y - now.originY + y) * stride + left + size_t(lo) * 4;
                std::memcpy(shown.rgba.data() + at, now.rgba.data() + at, size_t(band.width) * 4);
            }
            changed.push_back(band);
        }
    }
    if (changed.size() > maxAreas) {
        changed.clear();
        for (const Rect& r : redrawn)
            if (const Rect a = intersect(r, gaugeArea(now)); !a.empty()) changed.push_back(a);
    }
    return changed;
}

std::string deflatedAreas(const Image& image, const std::vector<Rect>& areas) {
    size_t bytes = 0;
    for (const Rect& a : areas) bytes += size_t(a.width) * size_t(a.height) * 4;
    std::vector<uint8_t> rows(bytes);
    uint8_t* to = rows.data();
    for (const Rect& a : areas)
        for (int y = 0; y < a.height; ++y, to += size_t(a.width) * 4) {
            const size_t from = (size_t(a.y - image.originY + y) * size_t(image.width) + size_t(a.x - image.originX)) * 4;
            std::memcpy(to, image.rgba.data() + from, size_t(a.width) * 4);
        }
    return compressed(rows.data(), rows.size(), false);
}

std::string fastPng(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    // Each row starts with its filter type, 0 (none): the fastest to make.
    const size_t stride = size_t(image.width) * 4;
    std::vector<uint8_t> raw((stride + 1) * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw[size_t(y) * (stride + 1)] = 0;
        std::memcpy(raw.data() + size_t(y) * (stride + 1) + 1, image.rgba.data() + size_t(y) * stride, stride);
    }
    const std::string z = compressed(raw.data(), raw.size(), true);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&png](const char* type, const std::string& data) {
        put32be(png, uint32_t(data.size()));
        const size_t start = png.size();
        png.append(type, 4);
        png += data;
        put32be(png, crc32Of(png.data() + start, png.size() - start));
    };
    std::string header;
    put32be(header, uint32_t(image.width));
    put32be(header, uint32_t(image.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits a channel, RGBA, deflate, no interlace
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", "");
    return png;
}

// Byte by byte it took 4 ms of the altimeter's picture, a third of serving it.
uint64_t pictureTag(const uint8_t* data, size_t size, uint64_t h) {
    constexpr uint64_t prime = 1099511628211ull;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * prime;
    }
    for (; i < size; ++i) h = (h ^ data[i]) * prime;
    return h;
}

}  // namespace host::live
