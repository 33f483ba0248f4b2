// Bitmap resources: decoding crafted device-independent bitmaps of the depths and row orders
// the modules carry, of the other headers, compressions and masks Windows draws, and damaged
// ones refused with their reason; and reading a built module's bitmaps through the resource
// calls.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/render/bitmap.h"
#include "host/render/render.h"
#include "printing.h"

using namespace host;

namespace {

// Writes v little-endian, least significant byte first, so 0x04030201 at 0 leaves the bytes 01 02
// 03 04. A write that would pass the end is dropped whole rather than growing the vector, so every
// caller sizes its buffer first.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A bitmap resource as the resource compiler stores it: information header, colour table,
// rows padded to four bytes, bottom-up unless topDown. `pixels` are top-down: palette
// indexes for 8 bits, 0xRRGGBB for 24 bits.
std::vector<uint8_t> makeDib(int width, int height, int bits, const std::vector<uint32_t>& pixels, bool topDown,
                             const std::vector<uint32_t>& palette = {}, uint32_t coloursUsed = 0) {
    // Each stored row is rounded up to whole 32-bit words: 3 pixels at 24 bits is 72 bits, (72 +
    // 31) / 32 = 3 words, a 12-byte row; at 8 bits, (24 + 31) / 32 = 1 word, a 4-byte row.
    const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    // The buffer starts zero-filled, so every header field not set below reads as 0, among them
    // the compression at offset 16, which stays uncompressed.
    std::vector<uint8_t> b(40 + palette.size() * 4 + stride * height, 0);
    put32(b, 0, 40);
    put32(b, 4, uint32_t(width));
    // A negative height marks the rows as stored top-down; the cast to unsigned keeps its
    // two's-complement bits, which put32 writes out unchanged.
    put32(b, 8, uint32_t(topDown ? -height : height));
    // Planes go at offset 12 and the bit count at 14; only the low byte of each is set, and the
    // zero fill supplies the high byte.
    b[12] = 1;
    b[14] = uint8_t(bits);
    // The colours-used count at offset 32; the 8-bit cases pass 0 with a full 256-entry table, or
    // the table's own size when it is shorter.
    put32(b, 32, coloursUsed);
    for (size_t i = 0; i < palette.size(); ++i) {
        b[40 + 4 * i] = uint8_t(palette[i]);            // blue
        b[40 + 4 * i + 1] = uint8_t(palette[i] >> 8);   // green
        b[40 + 4 * i + 2] = uint8_t(palette[i] >> 16);  // red
    }
    const size_t start = 40 + palette.size() * 4;
    for (int y = 0; y < height; ++y) {
        // Bottom-up storage puts the top row (y = 0) last, at stored row height - 1; top-down
        // storage keeps y as it is.
        uint8_t* row = &b[start + stride * size_t(topDown ? y : height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            // Reads pixels top-down and row-major, so it must hold width * height entries.
            const uint32_t p = pixels[size_t(y) * width + x];
            if (bits == 8) {
                // At 8 bits only the low byte is used, as a palette index; the other branch is
                // taken for any other depth and writes 24-bit pixels in blue, green, red order.
                row[x] = uint8_t(p);
            } else {
                row[3 * x] = uint8_t(p);
                row[3 * x + 1] = uint8_t(p >> 8);
                row[3 * x + 2] = uint8_t(p >> 16);
            }
        }
    }
    return b;
}

// Unpacks 0xRRGGBB into red, green and blue bytes, the form the expected values are written in.
Rgb rgb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

std::vector<uint32_t> defaultPalette() {
    std::vector<uint32_t> p(256);
    // Every channel changes with the index, so reading the wrong entry shows up: index 1 gives red
    // 1, green 254, blue 1 ^ 0x5A = 0x5B.
    for (uint32_t i = 0; i < 256; ++i) p[i] = (i << 16) | ((255 - i) << 8) | (i ^ 0x5A);
    return p;
}

}  // namespace

TEST(DibDecoding, DepthsRowOrdersAndPalettes) {
    // 3 x 2 pictures: odd widths make every row padded (9 bytes -> 12 at 24 bits, 3 -> 4 at 8).
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x000000, 0xFFFFFF};
    // 254 and 255 reach the end of the 256-entry table, so the whole table must be read.
    const std::vector<uint32_t> indexes = {1, 2, 3, 254, 0, 255};
    const std::vector<uint32_t> small = {0x000000, 0xAA0000, 0x00BB00, 0x0000CC};
    struct Case {
        const char* reason;
        std::vector<uint8_t> data;
        std::vector<uint32_t> expected;  // top-down 0xRRGGBB
    };
    const std::vector<uint32_t> full = defaultPalette();
    auto viaFull = [&](const std::vector<uint32_t>& idx) {
        std::vector<uint32_t> out;
        for (uint32_t i : idx) out.push_back(full[i]);
        return out;
    };
    const Case cases[] = {
        {"24-bit bottom-up: the last stored row is the top", makeDib(3, 2, 24, colours, false), colours},
        {"24-bit top-down (negative height): the first stored row is the top", makeDib(3, 2, 24, colours, true),
         colours},
        {"8-bit with biClrUsed 0 carries the full 256-entry table", makeDib(3, 2, 8, indexes, false, full, 0),
         viaFull(indexes)},
        {"8-bit top-down", makeDib(3, 2, 8, indexes, true, full, 0), viaFull(indexes)},
        {"8-bit with a 4-entry table: pixels start right after it",
         makeDib(3, 2, 8, {1, 2, 3, 0, 1, 2}, false, small, 4),
         {0xAA0000, 0x00BB00, 0x0000CC, 0x000000, 0xAA0000, 0x00BB00}},
    };
    // b.at(x, y) counts y from the top whatever the stored row order, so every case compares
    // against the same top-down list.
    for (const Case& c : cases) {
        Bitmap b;
        ASSERT_TRUE(decodeDib(c.data.data(), c.data.size(), b)) << c.reason;
        ASSERT_EQ(b.width, 3) << c.reason;
        ASSERT_EQ(b.height, 2) << c.reason;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(b.at(x, y), rgb(c.expected[size_t(y) * 3 + x])) << c.reason << " at " << x << "," << y;
    }
}

TEST(DibDecoding, ByteLayoutWrittenOut) {
    // 2 x 2, 24 bits, bottom-up, written byte by byte: blue, green, red per pixel, each row
    // of 6 bytes padded to 8.
    std::vector<uint8_t> d(40, 0);
    put32(d, 0, 40);
    put32(d, 4, 2);
    put32(d, 8, 2);
    d[12] = 1;
    d[14] = 24;
    // The two 0xEE bytes closing each row are padding and must never show up as pixels.
    const uint8_t rows[] = {
        0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0xEE, 0xEE,  // stored first: the bottom row
        0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0xEE, 0xEE,  // the top row
    };
    d.insert(d.end(), std::begin(rows), std::end(rows));
    Bitmap b;
    ASSERT_TRUE(decodeDib(d.data(), d.size(), b));
    // The top row was stored second; its bytes 30 20 10 are blue, green, red, so they read back as
    // Rgb{0x10, 0x20, 0x30}.
    EXPECT_EQ(b.at(0, 0), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(b.at(1, 0), (Rgb{0x40, 0x50, 0x60}));
    EXPECT_EQ(b.at(0, 1), (Rgb{0x01, 0x02, 0x03}));
    EXPECT_EQ(b.at(1, 1), (Rgb{0x04, 0x05, 0x06}));
}

TEST(DibDecoding, RefusesWhatItCannotRead) {
    // A 3 x 2 24-bit picture: a 40-byte header and two 12-byte rows, 64 bytes in all.
    const std::vector<uint8_t> good = makeDib(3, 2, 24, {1, 2, 3, 4, 5, 6}, false);
    const std::vector<uint32_t> small = {0x000000, 0xAA0000, 0x00BB00, 0x0000CC};
    struct Case {
        const char* reason;
        std::vector<uint8_t> data;
        const char* says = "";  // a part of the refusal's reason
    };
    // Copies the good picture and overwrites one 32-bit field; at offset 14 the write also covers
    // the compression's low half, which was 0 and stays 0.
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> d = good;
        put32(d, at, v);
        return d;
    };
    const Case cases[] = {
        {"last row cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header shorter than 40 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 39)},
        {"RLE8 on a 24-bit picture", with(16, 1), "RLE8 compression on a 24-bit picture"},
        {"64 bits per pixel", with(14, 64), "64 bits per pixel"},
        {"zero width", with(4, 0), "a width of 0"},
        {"negative width", with(4, uint32_t(-3)), "a width of -3"},
        {"zero height", with(8, 0), "a height of 0"},
        {"most negative height", with(8, 0x80000000u), "larger than 16384 pixels a side"},
        {"header size past the data", with(0, 4096), "none of the known sizes"},
        {"an 8-bit index past a 4-entry table (Windows would show black; a careful reader refuses)",
         makeDib(3, 2, 8, {1, 9, 3, 0, 200, 2}, false, small, 4), "a palette index 9 beyond the 4-colour table at row 0"},
    };
    // A case with no `says` keeps the default empty string, which find always matches at 0, so it
    // checks the refusal alone.
    for (const Case& c : cases) {
        Bitmap b;
        std::string why;
        EXPECT_FALSE(decodeDib(c.data.data(), c.data.size(), b, why)) << c.reason;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.reason << ": " << why;
        // The overload that gives no reason must refuse the same inputs.
        EXPECT_FALSE(decodeDib(c.data.data(), c.data.size(), b)) << c.reason << " (the short form)";
    }
}

// A DIB made field by field: a header of `headerSize` bytes (12: the OS/2 core header with
// 16-bit sizes), then `rest` (masks, colour table, pixels) as given.
std::vector<uint8_t> craft(uint32_t headerSize, int32_t width, int32_t height, int bits, uint32_t compression,
                           std::vector<uint8_t> rest, uint32_t coloursUsed = 0) {
    // Zero-filled, so fields craft does not set, such as the image size and resolutions, and in a
    // 124-byte header the masks, read as 0 unless the caller writes them.
    std::vector<uint8_t> b(headerSize, 0);
    put32(b, 0, headerSize);
    // The 12-byte core header has 16-bit width and height at 4 and 6, planes at 8 and bits at 10,
    // and no compression or colours-used field, so those arguments are ignored here.
    if (headerSize == 12) {
        b[4] = uint8_t(width), b[5] = uint8_t(width >> 8);
        b[6] = uint8_t(height), b[7] = uint8_t(height >> 8);
        b[8] = 1;
        b[10] = uint8_t(bits);
    } else {
        put32(b, 4, uint32_t(width));
        put32(b, 8, uint32_t(height));
        b[12] = 1;
        b[14] = uint8_t(bits);
        put32(b, 16, compression);
        put32(b, 32, coloursUsed);
    }
    // Masks, colour table and pixels begin right after the header, at byte headerSize.
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Joins two byte vectors, taking the left one by value and appending to it, so the cases can chain
// tables, masks and pixels.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Colour table entries, blue green red (and a zero byte unless `core`).
std::vector<uint8_t> table(const std::vector<uint32_t>& colours, bool core = false) {
    // Info headers take 4-byte entries with a zero fourth byte; the core header takes 3-byte
    // entries.
    std::vector<uint8_t> t;
    for (uint32_t c : colours) {
        t.insert(t.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        if (!core) t.push_back(0);
    }
    return t;
}

std::vector<uint8_t> le32(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b(words.size() * 4);
    size_t at = 0;
    for (uint32_t w : words) put32(b, at, w), at += 4;
    return b;
}

// Colour 0 is not black, so a pixel an RLE picture skips (black) tells apart from colour 0.
const std::vector<uint32_t> rlePalette = {0x112233, 0xAA0000, 0x00BB00, 0x0000CC};

TEST(DibDecoding, HeadersCompressionsAndMasks) {
    struct Case {
        const char* reason;
        std::vector<uint8_t> data;
        int width;
        std::vector<uint32_t> expected;  // top-down 0xRRGGBB
    };
    // A 124-byte header with compression 3 (bit fields) and two 32-bit pixels right after it.
    std::vector<uint8_t> v5 = craft(124, 2, 1, 32, 3, le32({0x04030201, 0xFFFFFFFF}));
    // Its masks sit inside the header at 40, 44 and 48; with red in the low byte, 0x04030201 gives
    // red 01, green 02, blue 03, that is 0x010203.
    put32(v5, 40, 0x000000FF), put32(v5, 44, 0x0000FF00), put32(v5, 48, 0x00FF0000);  // red in the low byte
    // RLE8 traced from the bottom row: 2,1 draws two of colour 1; 0,3 then 2,3,1 and a pad byte
    // draw three more; 0,0 ends the row; 0,2,2,1 moves 2 right and 1 up, onto the top row; 1,3
    // draws colour 3 at x = 2; 0,1 ends the picture, leaving the middle row black. At 5-6-5, the
    // pixel 0x0841 has red 1, green 2, blue 1, scaled as 1 * 255 / 31 = 8 and 2 * 255 / 63 = 8,
    // giving 0x080808.
    const Case cases[] = {
        {"OS/2 core header: 16-bit sizes, 3-byte table entries, the full 16-entry table",
         craft(12, 3, 1, 4, 0, table({0x000000, 0x102030, 0x405060}, true) + std::vector<uint8_t>(13 * 3, 0) +
                                   std::vector<uint8_t>{0x12, 0x00, 0, 0}),
         3, {0x102030, 0x405060, 0x000000}},
        {"RLE8: a run, colours as they are (padded), end of row, a move up and right, end of picture; what is "
         "skipped is black",
         craft(40, 5, 3, 8, 1,
               table(rlePalette) + std::vector<uint8_t>{2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 1, 1, 3, 0, 1}, 4),
         5, {0, 0, 0x0000CC, 0, 0,  0, 0, 0, 0, 0,  0xAA0000, 0xAA0000, 0x00BB00, 0x0000CC, 0xAA0000}},
        {"RLE4: a run takes its two colours in turn; an odd run of colours as they are is padded to a word",
         craft(40, 5, 2, 4, 2, table(rlePalette) + std::vector<uint8_t>{5, 0x12, 0, 0, 0, 3, 0x12, 0x30, 2, 0x21, 0, 1},
               4),
         5, {0xAA0000, 0x00BB00, 0x0000CC, 0x00BB00, 0xAA0000,  0xAA0000, 0x00BB00, 0xAA0000, 0x00BB00, 0xAA0000}},
        {"RLE8 ended early: the rest of the picture is black",
         craft(40, 2, 2, 8, 1, table(rlePalette) + std::vector<uint8_t>{1, 3, 0, 1}, 4), 2, {0, 0, 0x0000CC, 0}},
        {"16-bit 5-6-5 masks after a 40-byte header, channels scaled rounding down",
         craft(40, 3, 1, 16, 3, le32({0xF800, 0x07E0, 0x001F}) + std::vector<uint8_t>{0x00, 0xF8, 0xE0, 0x07, 0x41, 0x08, 0, 0}),
         3, {0xFF0000, 0x00FF00, 0x080808}},
        {"16-bit without masks is 5-5-5", craft(40, 1, 1, 16, 0, {0x1F, 0x7C, 0, 0}), 1, {0xFF00FF}},
        {"32-bit: the fourth byte (alpha) is ignored", craft(40, 1, 1, 32, 0, {0x10, 0x20, 0x30, 0xFF}), 1, {0x302010}},
        {"V5 header: its own masks", v5, 2, {0x010203, 0xFFFFFF}},
        {"a 24-bit picture may carry a colour table before its pixels",
         craft(40, 1, 1, 24, 0, table({0x123456, 0x654321}) + std::vector<uint8_t>{1, 2, 3, 0}, 2), 1, {0x030201}},
    };
    for (const Case& c : cases) {
        Bitmap b;
        std::string why;
        ASSERT_TRUE(decodeDib(c.data.data(), c.data.size(), b, why)) << c.reason << ": " << why;
        ASSERT_EQ(b.width, c.width) << c.reason;
        // Checks the pixel count first, so the loop below never reads past b.pixels.
        ASSERT_EQ(size_t(b.width) * size_t(b.height), c.expected.size()) << c.reason;
        // The pixels are top-down and row-major, so index i is at column i % width, row i / width.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(b.pixels[i], rgb(c.expected[i])) << c.reason << " at " << i % b.width << "," << i / b.width;
    }
}

TEST(DibDecoding, RefusesCraftedDamageSayingWhy) {
    const std::vector<uint8_t> pal = table(rlePalette);
    // RLE8 pictures with the 4-entry palette and a colours-used count of 4, so any index above 3
    // is out of the table.
    auto rle8 = [&](int width, int height, std::vector<uint8_t> data) {
        return craft(40, width, height, 8, 1, pal + data, 4);
    };
    std::vector<uint8_t> planes = craft(40, 1, 1, 24, 0, {1, 2, 3, 0});
    // Planes are patched after crafting, because craft always writes 1.
    planes[12] = 5;
    struct Case {
        const char* reason;
        std::vector<uint8_t> data;
        const char* says;
    };
    // The large case needs 16384 * 2048 * 3 = 100663296 bytes, its 49152-byte rows already a
    // multiple of four, while 4 are given. The bound case keeps each side at 16384, yet 16384 *
    // 16384 = 268435456 pixels exceeds the bound its message names. The right-edge move asks for 3
    // steps across a row of 2.
    const Case cases[] = {
        {"a run longer than its row", rle8(5, 1, {6, 1, 0, 1}), "RLE data runs past the end of row 0"},
        {"colours after the last row", rle8(2, 1, {0, 0, 1, 1, 0, 1}), "RLE data runs past the end of the picture"},
        {"a move off the right edge", rle8(2, 2, {0, 2, 3, 0, 0, 1}), "an RLE move runs past the edge"},
        {"a move off the top", rle8(2, 2, {0, 2, 0, 3, 0, 1}), "an RLE move runs past the edge"},
        {"no end mark", rle8(2, 1, {2, 1}), "ends without its end-of-picture mark"},
        {"colours as they are cut short", rle8(4, 1, {0, 4, 1, 1}), "ends in the middle of a run of colours"},
        {"an RLE index past the table", rle8(2, 1, {1, 7, 0, 1}), "a palette index 7 beyond the 4-colour table"},
        {"RLE stored top-down", rle8(2, -1, {0, 1}), "top-down"},
        {"RLE4 on an 8-bit picture", craft(40, 2, 1, 8, 2, pal + std::vector<uint8_t>{0, 1}, 4),
         "RLE4 compression on a 8-bit picture"},
        {"planes", planes, "planes must be 1, got 5"},
        {"a large picture declared over a few bytes", craft(40, 16384, 2048, 24, 0, {1, 2, 3, 4}),
         "cut short: a 16384 x 2048 picture needs 100663296 bytes of pixels, 4 are there"},
        {"more pixels in all than the bound", craft(40, 16384, 16384, 8, 1, pal + std::vector<uint8_t>{0, 1}, 4),
         "more than the 33554432"},
        {"a colour table past the data", craft(40, 1, 1, 8, 0, pal, 200), "a colour table of 200 entries"},
        {"masks cut short", craft(40, 1, 1, 16, 3, {0, 0xF8}), "cut short in its colour masks"},
        {"an empty mask", craft(40, 1, 1, 16, 3, le32({0xF800, 0x07E0, 0, 0})), "the blue mask is empty"},
        {"a mask with gaps", craft(40, 1, 1, 16, 3, le32({0xF100, 0x07E0, 0x1F, 0})), "the red mask 0xF100 has gaps"},
        {"overlapping masks", craft(40, 1, 1, 16, 3, le32({0xFC00, 0x07E0, 0x1F, 0})), "red and green masks overlap"},
        {"a mask wider than a 16-bit pixel", craft(40, 1, 1, 16, 3, le32({0x1F0000, 0x07E0, 0x1F, 0})),
         "reaches past the 16 bits"},
        {"masks on a 24-bit picture", craft(40, 1, 1, 24, 3, le32({0xFF0000, 0xFF00, 0xFF, 0})), "bit field masks on a 24-bit"},
        {"a core header cut short", std::vector<uint8_t>{12, 0, 0, 0, 1, 0, 1}, "cut short: no complete bitmap header"},
        {"a core header with no room for its table", craft(12, 1, 1, 8, 0, table({1, 2}, true)), "a colour table of 256"},
    };
    // Only the overload that reports a reason is checked here, against a part of its message.
    for (const Case& c : cases) {
        Bitmap b;
        std::string why;
        EXPECT_FALSE(decodeDib(c.data.data(), c.data.size(), b, why)) << c.reason;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.reason << ": " << why;
    }
}

TEST(DibDecoding, BlackIsTransparentWhenDrawn) {
    const std::vector<uint8_t> d = makeDib(2, 1, 24, {0x000000, 0x808080}, false);
    Bitmap b;
    ASSERT_TRUE(decodeDib(d.data(), d.size(), b));
    // A 2 x 1 image filled with 7, 7, 7, so a pixel left undrawn still shows that grey.
    Image image = makeImage(2, 1, {7, 7, 7});
    drawBitmap(image, b, 0, 0, gaugeArea(image));
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgb{7, 7, 7})) << "pure black is never drawn";
    EXPECT_EQ(pixelAt(image, 1, 0), (Rgb{128, 128, 128}));
}

// The altimeter module's bitmaps, read through FindResourceA and friends as the host reads
// them from any module.
class ModuleBitmaps : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body, but TearDown still runs, hence its null check.
        module = LoadLibraryA(MODULE_PATH);
        ASSERT_NE(module, nullptr) << MODULE_PATH;
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
    }
    // Every lookup through this helper uses load 1; CachedAndAbsent passes 2 directly to show that
    // loads are cached apart.
    const Bitmap* moduleBitmap(HMODULE m, int32_t id) { return cache.get(m, 1, id); }
    HMODULE module = nullptr;
    BitmapCache cache;
};

TEST_F(ModuleBitmaps, SizesFromTheResources) {
    struct Case {
        int32_t id;
        int width, height;
        const char* reason;
    };
    const Case cases[] = {
        {1000, 308, 306, "dial and case"},
        {2003, 130, 21, "long needle"},
        {3003, 93, 15, "middle needle"},
        {3503, 58, 11, "short needle"},
    };
    // Each size is checked against the decoded resource, so a wrong header or row order in the
    // decoder shows as a wrong width or height.
    for (const Case& c : cases) {
        const Bitmap* b = moduleBitmap(module, c.id);
        ASSERT_NE(b, nullptr) << c.reason;
        EXPECT_EQ(b->width, c.width) << c.reason;
        EXPECT_EQ(b->height, c.height) << c.reason;
    }
}

TEST_F(ModuleBitmaps, CachedAndAbsent) {
    const Bitmap* first = moduleBitmap(module, 2003);
    ASSERT_NE(first, nullptr);
    // A second lookup with the same load and id must return the same pointer, not a new decode.
    EXPECT_EQ(moduleBitmap(module, 2003), first) << "decoded once, then kept";
    EXPECT_EQ(moduleBitmap(module, 2004), nullptr) << "no such resource";
    EXPECT_EQ(moduleBitmap(module, -1), nullptr) << "a String's image id names no bitmap";
    // If ids were cut to 16 bits, 0x10000 + 2003 would become 2003 and find the long needle.
    EXPECT_EQ(moduleBitmap(module, 0x10000 + 2003), nullptr) << "ids are 16-bit; no wrap onto 2003";
    EXPECT_EQ(moduleBitmap(nullptr, 2003), nullptr);
    // The same module and id under load 2 is a separate entry, with its own Bitmap.
    EXPECT_NE(cache.get(module, 2, 2003), first) << "another load of the module is decoded afresh";
    cache.forget(1);
    // Forgetting load 1 leaves the load 2 entry in place, and it is still returned.
    EXPECT_NE(cache.get(module, 2, 2003), nullptr) << "forgetting one load keeps the other";
}
