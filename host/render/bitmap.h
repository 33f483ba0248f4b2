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

// Decodes a bitmap resource: information header (40 bytes or a later, longer version),
// colour table (biClrUsed entries, 0 meaning the full table for the bit depth), then the
// pixel rows, padded to four bytes, bottom-up unless the height is negative. Uncompressed
// 1-, 4-, 8-, 24- and 32-bit pictures are accepted; anything else, or data too short for
// what the header promises, gives false.
bool decodeDib(const uint8_t* data, size_t size, Bitmap& out);

// A Windows bitmap file: the file header ("BM", the pixels' offset), then an uncompressed 8-
// or 24-bit picture as decodeDib reads it. False with `why` saying what is wrong; the
// messages speak of a window background, the one such file the host reads.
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
