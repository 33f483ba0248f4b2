// Bitmap resources and bitmap files decoded (their headers read by byte offsets, no Windows
// headers), and the resource cache.
// Uses: its header and the standard library only.
#include "host/render/bitmap.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

namespace {

uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t s32(const uint8_t* p) { return int32_t(u32(p)); }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Larger than any panel picture; keeps every size computation far from overflow. Neither
// reader takes a picture wider or taller.
constexpr int32_t largestSide = 1 << 14;

}  // namespace

bool decodeDib(const uint8_t* data, size_t size, Bitmap& out) {
    if (!data || size < 40) return false;
    const uint32_t headerSize = u32(data);
    const int32_t width = s32(data + 4);
    const int32_t rawHeight = s32(data + 8);
    const uint16_t bitCount = u16(data + 14);
    const uint32_t compression = u32(data + 16);
    const uint32_t coloursUsed = u32(data + 32);
    if (headerSize < 40 || headerSize > size || compression != 0) return false;
    if (width <= 0 || width > largestSide || rawHeight == 0 || rawHeight < -largestSide || rawHeight > largestSide)
        return false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!paletted && bitCount != 24 && bitCount != 32) return false;
    // A paletted picture's table holds biClrUsed entries (0: all 2^bits); a true-colour
    // picture may still carry biClrUsed entries before its pixels.
    size_t tableEntries = coloursUsed;
    if (paletted && (tableEntries == 0 || tableEntries > (size_t(1) << bitCount))) tableEntries = size_t(1) << bitCount;
    if (!paletted && tableEntries > 256) return false;
    const size_t tableOffset = headerSize;
    const size_t pixelOffset = tableOffset + tableEntries * 4;
    const size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
    if (pixelOffset > size || stride * size_t(height) > size - pixelOffset) return false;

    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.resize(size_t(width) * size_t(height));
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = data + pixelOffset + stride * size_t(topDown ? row : height - 1 - row);
        Rgb* dst = &bitmap.pixels[size_t(row) * size_t(width)];
        for (int32_t x = 0; x < width; ++x) {
            if (paletted) {
                const size_t bit = size_t(x) * bitCount;
                const unsigned index = (src[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                // An index past the table shows nothing: black, the transparent colour.
                if (index < tableEntries) {
                    const uint8_t* q = data + tableOffset + size_t(index) * 4;
                    dst[x] = {q[2], q[1], q[0]};
                }
            } else {
                const uint8_t* q = src + size_t(x) * (bitCount / 8);
                dst[x] = {q[2], q[1], q[0]};
            }
        }
    }
    out = std::move(bitmap);
    return true;
}

bool decodeBmpFile(const uint8_t* data, size_t size, Bitmap& out, std::string& why) {
    constexpr size_t fileHeader = 14;
    if (!data || size < 2 || data[0] != 'B' || data[1] != 'M') return why = "not a BMP file (it does not start with BM)", false;
    if (size < fileHeader + 40) return why = "cut short: no complete bitmap header", false;
    const uint8_t* info = data + fileHeader;
    const uint32_t offset = u32(data + 10), headerSize = u32(info);
    if (headerSize < 40 || headerSize > size - fileHeader)
        return why = "a bitmap header of " + std::to_string(headerSize) + " bytes, which no BMP has", false;
    const int32_t width = int32_t(u32(info + 4)), height = int32_t(u32(info + 8));
    const uint16_t bits = u16(info + 14);
    const uint32_t compression = u32(info + 16), coloursUsed = u32(info + 32);
    if (compression != 0)
        return why = "compressed (method " + std::to_string(compression) + "); a window background is uncompressed", false;
    if (bits != 8 && bits != 24)
        return why = "a " + std::to_string(bits) + "-bit picture; a window background is an 8- or 24-bit BMP", false;
    if (width <= 0 || height == 0 || height == INT32_MIN) return why = "an empty picture", false;
    if (width > largestSide || std::abs(height) > largestSide)
        return why = "larger than " + std::to_string(largestSide) + " pixels a side", false;
    size_t entries = coloursUsed;
    if (bits == 8 && (entries == 0 || entries > 256)) entries = 256;
    if (bits == 24 && entries > 256) return why = "a colour table of " + std::to_string(entries) + " entries", false;
    const size_t tableEnd = fileHeader + headerSize + entries * 4;
    if (tableEnd > size) return why = "cut short in its colour table", false;
    if (offset < tableEnd || offset > size)
        return why = "its pixels said to start at byte " + std::to_string(offset) + ", outside the file", false;
    // The header and colour table, then the pixels from where the file header says they are.
    std::vector<uint8_t> dib(data + fileHeader, data + tableEnd);
    dib.insert(dib.end(), data + offset, data + size);
    if (!decodeDib(dib.data(), dib.size(), out)) {
        const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
        return why = "cut short: a " + std::to_string(width) + " x " + std::to_string(std::abs(height)) +
                     " picture needs " + std::to_string(stride * size_t(std::abs(height))) + " bytes of pixels",
               false;
    }
    return true;
}

const Bitmap* BitmapCache::get(HMODULE module, uint64_t serial, int32_t id) {
    if (!module || id <= 0 || id > 0xFFFF) return nullptr;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (!data) return nullptr;

    Entry& entry = entries_[{serial, id}];
    if (entry.data != data || entry.size != size) {
        entry.data = data;
        entry.size = size;
        entry.decoded = decodeDib(static_cast<const uint8_t*>(data), size, entry.bitmap);
    }
    return entry.decoded ? &entry.bitmap : nullptr;
}

void BitmapCache::forget(uint64_t serial) {
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->first.first == serial ? entries_.erase(it) : std::next(it);
}

}  // namespace host
