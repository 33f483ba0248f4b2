// Small panel files for the panel tests: a temporary folder to write panel.cfg files and
// window bitmaps into, and BMP files built in memory. Uses the standard library and GoogleTest.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace panels {

namespace fs = std::filesystem;

// A folder of its own for one test, removed afterwards.
class PanelFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("p9v-panels-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes a file into the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path.string();
    }

    fs::path dir;
};

inline void put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

struct Colour {
    uint8_t r, g, b;
};

// A BMP file: file header, 40-byte information header, the palette (8-bit only), then the
// rows bottom-up, each padded to four bytes. `pixels` is top-down, one palette index (8-bit)
// or one colour (24-bit) per pixel.
inline std::string bmpFile(int width, int height, int bits, const std::vector<Colour>& palette,
                           const std::vector<uint32_t>& indices, const std::vector<Colour>& colours,
                           uint32_t compression = 0) {
    const uint32_t stride = (uint32_t(width) * uint32_t(bits) + 31) / 32 * 4;
    const uint32_t paletteBytes = bits == 8 ? uint32_t(palette.size()) * 4 : 0;
    const uint32_t offset = 14 + 40 + paletteBytes;
    std::string s = "BM";
    put32(s, offset + stride * uint32_t(height));
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, uint32_t(width));
    put32(s, uint32_t(height));
    put16(s, 1);
    put16(s, uint32_t(bits));
    put32(s, compression);
    put32(s, stride * uint32_t(height));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, bits == 8 ? uint32_t(palette.size()) : 0);
    put32(s, 0);
    if (bits == 8)
        for (const Colour& c : palette) {
            s += char(c.b);
            s += char(c.g);
            s += char(c.r);
            s += char(0);
        }
    for (int row = height - 1; row >= 0; --row) {
        std::string line;
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(row) * size_t(width) + size_t(x);
            if (bits == 8) {
                line += char(indices[i]);
            } else {
                line += char(colours[i].b);
                line += char(colours[i].g);
                line += char(colours[i].r);
            }
        }
        line.resize(stride, '\0');
        s += line;
    }
    return s;
}

inline std::string bmp8(int width, int height, const std::vector<Colour>& palette, const std::vector<uint32_t>& indices) {
    return bmpFile(width, height, 8, palette, indices, {});
}
inline std::string bmp24(int width, int height, const std::vector<Colour>& colours) {
    return bmpFile(width, height, 24, {}, {}, colours);
}
// A picture of one colour.
inline std::string bmp24(int width, int height, Colour c) {
    return bmp24(width, height, std::vector<Colour>(size_t(width) * size_t(height), c));
}

}  // namespace panels
