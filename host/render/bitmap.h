// Bitmaps decoded for drawing: a module's bitmap resources, with their cache per module, and
// bitmap files.
// Uses: render/ and platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/render/image.h"
#include "platform/win.h"

namespace host {

// A decoded picture, rows top-down. Pure black is the transparent colour: the host never
// draws a black pixel of a bitmap, so the panel behind shows through.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    static bool transparent(Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; }
};

// The bounds of every bitmap read: larger than any panel picture, and far enough from the
// integer limits that no size computed from them overflows. A picture wider or taller, or
// with more pixels in all, is refused.
constexpr int32_t largestBitmapSide = 1 << 14;
constexpr uint64_t largestBitmapPixels = uint64_t(1) << 25;

// One reader for every bitmap Windows draws, from a resource or from a file. It reads:
//  - headers: the 12-byte OS/2 1.x core header (16-bit sizes, 3-byte colour table entries),
//    the 40-byte information header and its 52- and 56-byte forms with masks, V4 (108
//    bytes) and V5 (124 bytes), and the OS/2 2.x header (16 to 64 bytes) when it is plain:
//    pixels per metre, rows bottom-up, RGB colours, no Huffman or 24-bit RLE compression;
//  - 1, 2, 4 and 8 bits a pixel through the colour table (biClrUsed entries, 0 meaning the
//    full table; a core header's table is full, or cut where a file's pixels start); 16 and
//    32 bits through bit field masks (after a 40-byte header, or inside a longer one; by
//    default 5-5-5 and 8-8-8; each mask one run of bits, the three apart, channels scaled
//    to 0..255 rounding down; alpha ignored, as GDI does); 24 bits as blue, green, red;
//  - uncompressed rows padded to four bytes, bottom-up or top-down (negative height), and
//    RLE8 and RLE4 (runs, rows ended early, moves, the end mark; always bottom-up). Pixels
//    an RLE picture skips are black, so transparent.
// Refused, with `why` in plain words: a palette index past the table, RLE that runs off a row
// or the picture or ends without its end mark, planes other than 1, masks empty, gapped or
// overlapping, JPEG or PNG inside, a resolution no device has, an image size or file size
// larger than the data, any read past the data, and sizes past the bounds above.

// A DIB: information header, masks, colour table, then the pixels (a bitmap resource as a
// module carries it). The short form is for callers that only need to know it decoded.
bool decodeDib(const uint8_t* data, size_t size, Bitmap& out, std::string& why);
bool decodeDib(const uint8_t* data, size_t size, Bitmap& out);

// A bitmap file: the 14-byte file header ("BM", the file size, where the pixels start), then
// a DIB as decodeDib reads it, its pixels read from where the file header says. `why` does
// not name the file; the caller adds which it was.
bool decodeBmpFile(const uint8_t* data, size_t size, Bitmap& out, std::string& why);

// A module's bitmap resources, decoded on first use and kept, for one renderer. Entries are
// kept per loaded module (by its load serial, never reused), so a module loaded again at the
// same address is read afresh; each entry is also checked against the resource's current
// address and size.
class BitmapCache {
public:
    // Null when the module has no such bitmap or it does not decode. Resource names are
    // 16-bit integers; any other id names no bitmap.
    const Bitmap* get(HMODULE module, uint64_t serial, int32_t id);
    void forget(uint64_t serial);

private:
    struct Entry {
        const void* data = nullptr;
        DWORD size = 0;
        bool decoded = false;
        Bitmap bitmap;
    };
    std::map<std::pair<uint64_t, int32_t>, Entry> entries_;
};

// Where the renderer takes its pictures from: a module's resources, or pictures tests make in
// memory.
using BitmapSource = std::function<const Bitmap*(int32_t id)>;

}  // namespace host
