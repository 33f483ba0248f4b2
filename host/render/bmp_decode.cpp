// The one reader of Windows bitmaps: a module's bitmap resources (a DIB: header, colour table,
// pixels) and bitmap files (the same after a 14-byte file header). Headers are read by byte
// offsets, with no Windows headers, so both builds read alike.
// Uses: render/ (its header) and the standard library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/render/bitmap.h"

namespace host {

namespace {

uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t s32(const uint8_t* p) { return int32_t(u32(p)); }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::string str(uint64_t v) { return std::to_string(v); }
std::string hex(uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const unsigned d = (v >> shift) & 15;
        if (d || started || shift == 0) s += digits[d], started = true;
    }
    return s;
}

// Compression codes of the information header. An OS/2 2.x header gives 3 and 4 other
// meanings (Huffman 1D, 24-bit RLE), told apart where the header kind is known.
enum Compression : uint32_t { rgb = 0, rle8 = 1, rle4 = 2, bitFields = 3, jpeg = 4, png = 5, alphaBitFields = 6 };

// Past this a resolution is no device's: the files that carry one are damaged.
constexpr int32_t largestResolution = 1000000;  // pixels per metre, about 25 400 dots per inch

// One colour channel of a 16- or 32-bit pixel: where its mask sits and how wide it is.
struct Channel {
    uint32_t mask = 0;
    unsigned shift = 0;
    uint32_t largest = 0;  // the mask shifted down: the channel's full value

    // The value scaled to 0..255, rounding down as the reference reader does (31 -> 255,
    // 16 -> 131 for five bits).
    uint8_t operator()(uint32_t pixel) const {
        return uint8_t(uint64_t((pixel & mask) >> shift) * 255 / largest);
    }
};

// What the headers say, once read and checked: everything the pixel readers need, with every
// offset relative to the start of the DIB (the information header) and in 64 bits, so no sum
// of header fields can wrap on either build.
struct Layout {
    int32_t width = 0, height = 0;
    bool topDown = false;
    unsigned bits = 0;
    uint32_t compression = rgb;
    Channel red, green, blue;
    uint64_t tableOffset = 0, tableEntries = 0, entrySize = 4;
    uint64_t pixelOffset = 0, pixelEnd = 0;  // the pixel data: [pixelOffset, pixelEnd)
};

using Refusal = std::string;  // empty: nothing wrong

// Bytes per stored row of an uncompressed picture: rows are padded to four bytes.
uint64_t stride(const Layout& l) { return (uint64_t(l.width) * l.bits + 31) / 32 * 4; }

Refusal readChannel(uint32_t mask, const char* name, unsigned bits, Channel& out) {
    if (mask == 0) return std::string("the ") + name + " mask is empty";
    if (bits < 32 && mask >> bits)
        return std::string("the ") + name + " mask " + hex(mask) + " reaches past the " + str(bits) +
               " bits of a pixel";
    unsigned shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    const uint32_t shifted = mask >> shift;
    if (shifted & (shifted + 1))  // not a run of ones from bit 0
        return std::string("the ") + name + " mask " + hex(mask) + " has gaps";
    out = {mask, shift, shifted};
    return {};
}

// Reads and checks the headers of the DIB at `dib` (`size` bytes). `pixelsAt`: where the file
// header says the pixels start, relative to the DIB; absent for a resource, whose pixels
// follow its colour table.
Refusal readLayout(const uint8_t* dib, uint64_t size, const uint64_t* pixelsAt, Layout& l) {
    if (size < 4) return "cut short: no complete bitmap header";
    const uint32_t headerSize = u32(dib);
    const bool core = headerSize == 12;
    const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
    // OS/2 2.x headers are 64 bytes, or any prefix of one from 16 bytes on, fields after the
    // prefix read as zero.
    const bool os2 = !windows && headerSize >= 16 && headerSize <= 64 && headerSize % 4 == 0;
    if (!core && !windows && !os2)
        return "a bitmap header of " + str(headerSize) +
               " bytes, none of the known sizes (12, 16 to 64, 108 or 124)";
    if (headerSize > size) return "cut short: no complete bitmap header";
    auto field32 = [&](uint32_t at) { return at + 4 <= headerSize ? u32(dib + at) : 0u; };

    unsigned planes = 0;
    int64_t width = 0, height = 0;
    uint32_t sizeImage = 0, coloursUsed = 0;
    if (core) {
        width = u16(dib + 4);
        height = u16(dib + 6);
        planes = u16(dib + 8);
        l.bits = u16(dib + 10);
    } else {
        width = s32(dib + 4);
        height = s32(dib + 8);
        planes = u16(dib + 12);
        l.bits = u16(dib + 14);
        l.compression = field32(16);
        sizeImage = field32(20);
        coloursUsed = field32(32);
        const char* axis[] = {"horizontal", "vertical"};
        for (int i = 0; i < 2; ++i) {
            const int32_t perMetre = int32_t(field32(24 + 4 * i));
            if (perMetre < 0 || perMetre > largestResolution)
                return std::string("a ") + axis[i] + " resolution of " + std::to_string(perMetre) +
                       " pixels per metre, no device's";
        }
    }
    if (planes != 1) return "planes must be 1, got " + str(planes);

    if (os2) {
        if (l.compression == 3) return "Huffman 1D compression (OS/2), which Windows does not draw";
        if (l.compression == 4) return "24-bit RLE compression (OS/2), which Windows does not draw";
        // Units (0: pixels per metre), recording (0: rows bottom-up) and colour encoding (0:
        // RGB) are the only values a Windows-drawn picture has.
        if (headerSize >= 42 && u16(dib + 40) != 0) return "resolution units " + str(u16(dib + 40)) + " (OS/2), not read";
        if (headerSize >= 46 && u16(dib + 44) != 0) return "OS/2 recording order " + str(u16(dib + 44)) + ", not read";
        if (headerSize >= 60 && u32(dib + 56) != 0) return "OS/2 colour encoding " + str(u32(dib + 56)) + ", not read";
    }
    switch (l.compression) {
    case rgb: case rle8: case rle4: case bitFields: case alphaBitFields: break;
    case jpeg: return "a JPEG picture inside (compression 4), which Windows passes on to printers only";
    case png: return "a PNG picture inside (compression 5), which Windows passes on to printers only";
    default: return "an unknown compression method " + str(l.compression);
    }

    const bool paletted = l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8;
    if (!paletted && l.bits != 16 && l.bits != 24 && l.bits != 32)
        return str(l.bits) + " bits per pixel; read are 1, 2, 4, 8, 16, 24 and 32";
    if (l.compression == rle8 && l.bits != 8) return "RLE8 compression on a " + str(l.bits) + "-bit picture";
    if (l.compression == rle4 && l.bits != 4) return "RLE4 compression on a " + str(l.bits) + "-bit picture";
    const bool masked = l.compression == bitFields || l.compression == alphaBitFields;
    if (masked && l.bits != 16 && l.bits != 32)
        return "bit field masks on a " + str(l.bits) + "-bit picture (only 16 and 32 bits have them)";

    if (width <= 0) return "a width of " + std::to_string(width) + " pixels";
    if (height == 0) return "a height of 0 pixels";
    l.topDown = height < 0;
    if (l.topDown) height = -height;
    if (l.topDown && (l.compression == rle8 || l.compression == rle4))
        return "an RLE picture stored top-down (negative height), which RLE cannot be";
    if (width > largestBitmapSide || height > largestBitmapSide)
        return "larger than " + str(largestBitmapSide) + " pixels a side (" + std::to_string(width) + " x " +
               std::to_string(height) + ")";
    if (uint64_t(width) * uint64_t(height) > largestBitmapPixels)
        return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
               str(largestBitmapPixels) + " a bitmap may have";
    l.width = int32_t(width);
    l.height = int32_t(height);

    // Masks: after a 40-byte header (three, or four with alpha), inside a longer one. Without
    // bit fields 16 bits are 5-5-5 and 32 bits 8-8-8, whatever a V4 or V5 header holds.
    uint64_t masksAfter = 0;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (l.bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (masked) {
        const uint8_t* at = dib + 40;
        if (headerSize == 40) {
            masksAfter = l.compression == alphaBitFields ? 16 : 12;
            if (headerSize + masksAfter > size) return "cut short in its colour masks";
        } else if (headerSize < 52) {
            return "bit field masks with a " + str(headerSize) + "-byte header, which has no room for them";
        }
        for (int i = 0; i < 3; ++i) masks[i] = u32(at + 4 * i);
    }
    if (l.bits == 16 || l.bits == 32) {
        const char* names[] = {"red", "green", "blue"};
        Channel* channels[] = {&l.red, &l.green, &l.blue};
        for (int i = 0; i < 3; ++i)
            if (Refusal r = readChannel(masks[i], names[i], l.bits, *channels[i]); !r.empty()) return r;
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                if (masks[i] & masks[j])
                    return std::string("the ") + names[i] + " and " + names[j] + " masks overlap";
    }

    // The colour table: coloursUsed entries, 0 meaning the full table of a paletted picture.
    // A core header has no count: its table is the full one, or as much of it as lies before
    // the pixels where the file header says they are.
    l.tableOffset = headerSize + masksAfter;
    l.entrySize = core ? 3 : 4;
    const uint64_t fullTable = paletted ? uint64_t(1) << l.bits : 0;
    if (core) {
        l.tableEntries = fullTable;
        if (pixelsAt && *pixelsAt >= l.tableOffset && *pixelsAt < l.tableOffset + fullTable * 3)
            l.tableEntries = (*pixelsAt - l.tableOffset) / 3;
    } else {
        l.tableEntries = coloursUsed ? coloursUsed : fullTable;
    }
    const uint64_t tableEnd = l.tableOffset + l.tableEntries * l.entrySize;
    if (pixelsAt && *pixelsAt < tableEnd) {
        if (*pixelsAt < l.tableOffset)
            return "its pixels said to start at byte " + str(*pixelsAt + 14) + ", inside its headers";
        return "a colour table of " + str(l.tableEntries) + " entries, which does not fit before the pixels at byte " +
               str(*pixelsAt + 14);
    }
    if (tableEnd > size) return "a colour table of " + str(l.tableEntries) + " entries, past the end of the data (cut short)";
    // Entries past the picture's own depth are there but never used.
    if (l.tableEntries > fullTable) l.tableEntries = fullTable;

    l.pixelOffset = pixelsAt ? *pixelsAt : tableEnd;
    if (l.pixelOffset > size)
        return "its pixels said to start at byte " + str(l.pixelOffset + 14) + ", outside the file";
    l.pixelEnd = size;
    // Uncompressed rows are all there before any pixel is kept: a large picture declared over
    // a few bytes costs nothing.
    if (l.compression != rle8 && l.compression != rle4) {
        const uint64_t needed = stride(l) * uint64_t(l.height);
        if (needed > l.pixelEnd - l.pixelOffset)
            return "cut short: a " + str(uint32_t(l.width)) + " x " + str(uint32_t(l.height)) + " picture needs " +
                   str(needed) + " bytes of pixels, " + str(l.pixelEnd - l.pixelOffset) + " are there";
    }
    // The header's image size is only needed by compressed pictures; where any picture gives
    // one larger than what follows, the data was cut short.
    if (sizeImage > size - l.pixelOffset)
        return "cut short: the header gives " + str(sizeImage) + " bytes of pixels, only " +
               str(size - l.pixelOffset) + " follow";
    if (sizeImage && (l.compression == rle8 || l.compression == rle4)) l.pixelEnd = l.pixelOffset + sizeImage;
    return {};
}

// Where the palette readers look up an index, and refuse one past the table.
struct Palette {
    const uint8_t* table;
    uint64_t entries, entrySize;

    Refusal look(unsigned index, int32_t x, int32_t row, Rgb& out) const {
        if (index >= entries)
            return "a palette index " + str(index) + " beyond the " + str(entries) + "-colour table at row " +
                   str(uint32_t(row)) + ", column " + str(uint32_t(x));
        const uint8_t* q = table + uint64_t(index) * entrySize;
        out = {q[2], q[1], q[0]};
        return {};
    }
};

// Uncompressed rows, padded to four bytes, bottom-up unless the picture is top-down.
Refusal readRows(const uint8_t* dib, const Layout& l, const Palette& palette, Bitmap& b) {
    const uint64_t rowBytes = stride(l);
    const unsigned bytesPerPixel = l.bits / 8;
    const unsigned indexMask = l.bits <= 8 ? (1u << l.bits) - 1 : 0;  // paletted pictures only
    for (int32_t row = 0; row < l.height; ++row) {
        const uint8_t* src = dib + l.pixelOffset + rowBytes * uint64_t(l.topDown ? row : l.height - 1 - row);
        Rgb* dst = &b.pixels[size_t(row) * size_t(l.width)];
        for (int32_t x = 0; x < l.width; ++x) {
            if (l.bits <= 8) {
                const uint64_t bit = uint64_t(x) * l.bits;
                const unsigned index = (src[bit / 8] >> (8 - l.bits - bit % 8)) & indexMask;
                if (Refusal r = palette.look(index, x, row, dst[x]); !r.empty()) return r;
            } else if (l.bits == 24) {
                const uint8_t* q = src + uint64_t(x) * 3;
                dst[x] = {q[2], q[1], q[0]};
            } else {
                const uint8_t* q = src + uint64_t(x) * bytesPerPixel;
                const uint32_t v = l.bits == 16 ? u16(q) : u32(q);
                dst[x] = {l.red(v), l.green(v), l.blue(v)};
            }
        }
    }
    return {};
}

// RLE8 and RLE4: pairs of a count and a colour (for RLE4 two colours taking turns), or an
// escape: 0 end of row, 1 end of picture, 2 a move right and up, 3 or more that many colours
// as they are, padded to a 16-bit boundary. Rows run bottom-up. Pixels the data skips (by a
// move, an early end of row or of the picture) stay black, the transparent colour: Windows
// leaves them undrawn too, showing what is behind.
Refusal readRle(const uint8_t* dib, const Layout& l, const Palette& palette, Bitmap& b) {
    const bool four = l.compression == rle4;
    const uint8_t* p = dib + l.pixelOffset;
    const uint8_t* end = dib + l.pixelEnd;
    int64_t x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](unsigned index) -> Refusal {
        if (y >= l.height) return "RLE data runs past the end of the picture";
        if (x >= l.width) return "RLE data runs past the end of row " + str(uint64_t(l.height - 1 - y));
        const int32_t row = int32_t(l.height - 1 - y);
        if (Refusal r = palette.look(index, int32_t(x), row, b.pixels[size_t(row) * size_t(l.width) + size_t(x)]);
            !r.empty())
            return r;
        ++x;
        return {};
    };
    while (true) {
        if (end - p < 2) return "RLE data ends without its end-of-picture mark";
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i)
                if (Refusal r = put(four ? (i % 2 ? value & 15 : value >> 4) : value); !r.empty()) return r;
            continue;
        }
        switch (value) {
        case 0:  // end of row
            x = 0;
            if (++y > l.height) return "RLE data runs past the end of the picture";
            break;
        case 1:  // end of picture
            return {};
        case 2:  // move
            if (end - p < 2) return "RLE data ends in the middle of a move";
            x += p[0];
            y += p[1];
            p += 2;
            if (x > l.width || y > l.height) return "an RLE move runs past the edge of the picture";
            break;
        default: {  // colours as they are
            const uint64_t bytes = four ? (value + 1) / 2 : value;
            const uint64_t padded = (bytes + 1) / 2 * 2;
            if (uint64_t(end - p) < padded) return "RLE data ends in the middle of a run of colours";
            for (unsigned i = 0; i < value; ++i) {
                const unsigned index = four ? (i % 2 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i];
                if (Refusal r = put(index); !r.empty()) return r;
            }
            p += padded;
        }
        }
    }
}

// The DIB at `dib`, `size` bytes, its pixels at `pixelsAt` when a file header says where.
bool decode(const uint8_t* dib, uint64_t size, const uint64_t* pixelsAt, Bitmap& out, std::string& why) {
    Layout l;
    if (Refusal r = readLayout(dib, size, pixelsAt, l); !r.empty()) return why = r, false;
    Bitmap bitmap;
    bitmap.width = l.width;
    bitmap.height = l.height;
    bitmap.pixels.assign(size_t(l.width) * size_t(l.height), Rgb{});
    const Palette palette{dib + l.tableOffset, l.tableEntries, l.entrySize};
    const bool rle = l.compression == rle8 || l.compression == rle4;
    if (Refusal r = rle ? readRle(dib, l, palette, bitmap) : readRows(dib, l, palette, bitmap); !r.empty())
        return why = r, false;
    out = std::move(bitmap);
    return true;
}

}  // namespace

bool decodeDib(const uint8_t* data, size_t size, Bitmap& out, std::string& why) {
    if (!data) return why = "no data", false;
    return decode(data, size, nullptr, out, why);
}

bool decodeDib(const uint8_t* data, size_t size, Bitmap& out) {
    std::string why;
    return decodeDib(data, size, out, why);
}

bool decodeBmpFile(const uint8_t* data, size_t size, Bitmap& out, std::string& why) {
    constexpr uint64_t fileHeader = 14;
    if (!data || size < 2) return why = "not a BMP file (it does not start with BM)", false;
    if (data[0] != 'B' || data[1] != 'M') {
        // The other two-letter kinds are OS/2's: arrays of bitmaps, icons and pointers.
        const std::string kind(reinterpret_cast<const char*>(data), 2);
        for (const char* os2 : {"BA", "CI", "CP", "IC", "PT"})
            if (kind == os2) return why = "an OS/2 bitmap array, icon or pointer (" + kind + "), not a BMP file", false;
        return why = "not a BMP file (it does not start with BM)", false;
    }
    if (size < fileHeader + 4) return why = "cut short: no complete bitmap header", false;
    const uint32_t offset = u32(data + 10);
    if (offset < fileHeader)
        return why = "its pixels said to start at byte " + str(offset) + ", inside its headers", false;
    const uint64_t pixelsAt = offset - fileHeader;
    Bitmap bitmap;
    if (!decode(data + fileHeader, size - fileHeader, &pixelsAt, bitmap, why)) return false;
    // The file size given may be too small (some writers put the headers' size there), but
    // never larger than the file: that file was cut short. Looked at last, so a picture that
    // is wrong in itself is refused for that.
    const uint32_t fileSize = u32(data + 2);
    if (fileSize > size)
        return why = "cut short: the file header gives " + str(fileSize) + " bytes, the file has " + str(size), false;
    out = std::move(bitmap);
    return true;
}

}  // namespace host
