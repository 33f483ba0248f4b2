// The bitmap file reader on the public BMP test suite, read from the shared test data folder
// at run time (P9V_TEST_DATA/bmpsuite): its valid files decode to their reference pictures,
// its questionable ones read or are refused as the tables below say, its invalid ones are
// refused with their reason. The references are another reader's pictures (PNG, RGB).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/render/bitmap.h"
#include "host/render/image.h"
#include "printing.h"

using namespace host;
namespace fs = std::filesystem;

namespace {

const fs::path suite = fs::path(TEST_DATA_DIR) / "bmpsuite";

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool decodeFile(const std::string& name, Bitmap& out, std::string& why) {
    const std::string bytes = contents(suite / name);
    if (bytes.empty()) return why = "no file " + (suite / name).string(), false;
    return decodeBmpFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, why);
}

// The files of one group folder, by name, so a file the tables leave out is seen.
std::set<std::string> filesOf(const char* group) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(suite / group))
        if (e.path().extension() == ".bmp") names.insert(std::string(group) + "/" + e.path().filename().string());
    return names;
}

// How a picture read is held against a reference.
struct Comparison {
    const char* reference = "";  // refs/ PNG; "" for none
    int tolerance[3] = {0, 0, 0};  // per channel, red green blue: a few low bits per channel are coarser
    // For RLE pictures that skip pixels: those are black (transparent). The reference reader
    // misplaces the rows after a move, so the reference is the whole picture, uncompressed:
    // a pixel is that picture's or black, and some are black where the picture is not.
    bool skips = false;
};

// Every pixel as the comparison says; the first few differences in the failure message.
void expectPicture(const std::string& file, const Comparison& c, const char* reason) {
    SCOPED_TRACE(file + ": " + reason);
    Bitmap b;
    std::string why;
    ASSERT_TRUE(decodeFile(file, b, why)) << why;
    if (!*c.reference) return;
    Image ref;
    ASSERT_TRUE(readPng((suite / "refs" / c.reference).string(), ref)) << c.reference;
    ASSERT_EQ(b.width, ref.width);
    ASSERT_EQ(b.height, ref.height);
    long differing = 0, skipped = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const Rgb got = b.at(x, y);
            const Rgb want = pixelAt(ref, x, y);
            if (c.skips && Bitmap::transparent(got) && !Bitmap::transparent(want)) {
                ++skipped;
                continue;
            }
            const bool near = std::abs(got.r - want.r) <= c.tolerance[0] && std::abs(got.g - want.g) <= c.tolerance[1] &&
                              std::abs(got.b - want.b) <= c.tolerance[2];
            if (!near && ++differing <= 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << toString(got) << ", the reference "
                              << toString(want);
        }
    EXPECT_EQ(differing, 0) << "pixels unlike " << c.reference;
    if (c.skips) {
        EXPECT_GT(skipped, 0) << "no pixel skipped";
    }
}

class BmpSuite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(suite))
            GTEST_SKIP() << "no BMP test suite at " << suite.string()
                         << " (configure with -DP9V_TEST_DATA=FOLDER holding bmpsuite/)";
    }
};

// An invalid or refused file and a part of the reason given.
struct Refused {
    const char* file;
    const char* says;
};

void expectRefused(const Refused& r, const char* reason) {
    Bitmap b;
    std::string why;
    EXPECT_FALSE(decodeFile(r.file, b, why)) << r.file << ": " << reason;
    EXPECT_NE(why.find(r.says), std::string::npos) << r.file << ": " << reason << ": said \"" << why << "\"";
}

}  // namespace

TEST_F(BmpSuite, ValidFilesMatchTheirReferences) {
    struct Case {
        const char* file;
        Comparison comparison;
        const char* reason;
    };
    const Case cases[] = {
        {"g/pal1.bmp", {"g_pal1.png"}, "1 bit, black and white"},
        {"g/pal1bg.bmp", {"g_pal1bg.png"}, "1 bit, two colours"},
        {"g/pal1wb.bmp", {"g_pal1wb.png"}, "1 bit, colour 0 white"},
        {"g/pal4.bmp", {"g_pal4.png"}, "4 bits"},
        {"g/pal4gs.bmp", {"g_pal4gs.png"}, "4 bits, greys"},
        // The reference reader garbles RLE4; the picture is the one pal4 holds uncompressed.
        {"g/pal4rle.bmp", {"g_pal4.png"}, "RLE4"},
        {"g/pal8-0.bmp", {"g_pal8-0.png"}, "8 bits, biClrUsed 0: the full table"},
        {"g/pal8.bmp", {"g_pal8.png"}, "8 bits, a 252-colour table"},
        {"g/pal8gs.bmp", {"g_pal8gs.png"}, "8 bits, greys"},
        {"g/pal8nonsquare.bmp", {"g_pal8nonsquare.png"}, "8 bits, pixels not square (drawn as they are)"},
        {"g/pal8os2.bmp", {"g_pal8os2.png"}, "OS/2 core header, 3-byte table entries"},
        {"g/pal8rle.bmp", {"g_pal8rle.png"}, "RLE8"},
        {"g/pal8topdown.bmp", {"g_pal8topdown.png"}, "top-down rows"},
        {"g/pal8v4.bmp", {"g_pal8v4.png"}, "V4 header"},
        {"g/pal8v5.bmp", {"g_pal8v5.png"}, "V5 header"},
        {"g/pal8w124.bmp", {"g_pal8w124.png"}, "rows of 124 bytes: no padding"},
        {"g/pal8w125.bmp", {"g_pal8w125.png"}, "rows padded by 3 bytes"},
        {"g/pal8w126.bmp", {"g_pal8w126.png"}, "rows padded by 2 bytes"},
        {"g/rgb16-565.bmp", {"g_rgb16-565.png"}, "16 bits, 5-6-5 masks"},
        {"g/rgb16-565pal.bmp", {"g_rgb16-565pal.png"}, "16 bits, 5-6-5, with an unused colour table"},
        {"g/rgb16.bmp", {"g_rgb16.png"}, "16 bits, no masks: 5-5-5"},
        {"g/rgb16bfdef.bmp", {"g_rgb16bfdef.png"}, "16 bits, the 5-5-5 masks given"},
        {"g/rgb24.bmp", {"g_rgb24.png"}, "24 bits"},
        {"g/rgb24pal.bmp", {"g_rgb24pal.png"}, "24 bits, with an unused colour table"},
        {"g/rgb32.bmp", {"g_rgb32.png"}, "32 bits, no masks"},
        // The reference reader takes no masks in this order; the picture is rgb24's.
        {"g/rgb32bf.bmp", {"g_rgb24.png"}, "32 bits, masks in an unusual order"},
        {"g/rgb32bfdef.bmp", {"g_rgb32bfdef.png"}, "32 bits, the 8-8-8 masks given"},
    };
    std::set<std::string> listed;
    for (const Case& c : cases) {
        expectPicture(c.file, c.comparison, c.reason);
        listed.insert(c.file);
    }
    EXPECT_EQ(filesOf("g"), listed) << "every valid file is in the table";
}

// Questionable files. Read where the picture is plain: the same picture as a reference, some
// at fewer bits a channel (within one step of the channel), RLE pictures with their skipped
// pixels black, the transparent colour, as Windows leaves them undrawn (the reference reader
// shows colour 0 there). Refused: what Windows' loader does not draw either.
TEST_F(BmpSuite, QuestionableFilesReadOrRefusedAsListed) {
    struct Read {
        const char* file;
        Comparison comparison;
        const char* reason;
    };
    const Read reads[] = {
        {"q/pal1p1.bmp", {"q_pal1p1.png"}, "1 bit with a one-colour table, no index past it"},
        {"q/pal2.bmp", {"g_pal8gs.png", {85, 85, 85}}, "2 bits, four greys: the grey picture at four levels"},
        {"q/pal2color.bmp", {}, "2 bits, four colours (no reference)"},
        {"q/pal4rlecut.bmp", {"g_pal4.png", {}, true}, "RLE4 ended early: the rest black"},
        {"q/pal4rletrns.bmp", {"g_pal4.png", {}, true}, "RLE4 with moves: skipped pixels black"},
        {"q/pal8offs.bmp", {"q_pal8offs.png"}, "pixels further on than the colour table's end"},
        {"q/pal8os2-hs.bmp", {"q_pal8os2-hs.png"}, "OS/2 core header, hot spot in the file header"},
        {"q/pal8os2-sz.bmp", {"q_pal8os2-sz.png"}, "OS/2 core header, file size given too small"},
        {"q/pal8os2sp.bmp", {"q_pal8os2sp.png"}, "OS/2 core header, a table cut where the pixels start"},
        {"q/pal8os2v2-16.bmp", {"q_pal8os2v2.png"}, "OS/2 2.x header cut to 16 bytes"},
        {"q/pal8os2v2-40sz.bmp", {"q_pal8os2v2-40sz.png"}, "OS/2 2.x, 40 bytes, file size too small"},
        {"q/pal8os2v2-sz.bmp", {"q_pal8os2v2-sz.png"}, "OS/2 2.x, 64 bytes, file size too small"},
        {"q/pal8os2v2.bmp", {"q_pal8os2v2.png"}, "OS/2 2.x, 64 bytes"},
        {"q/pal8oversizepal.bmp", {"g_pal8.png"}, "a 300-colour table on 8 bits: the rest unused"},
        {"q/pal8rlecut.bmp", {"g_pal8.png", {}, true}, "RLE8 ended early: the rest black"},
        {"q/pal8rletrns.bmp", {"g_pal8.png", {}, true}, "RLE8 with moves: skipped black"},
        {"q/rgb16-231.bmp", {"g_rgb24.png", {85, 37, 255}}, "16 bits, 2-3-1 masks"},
        {"q/rgb16-3103.bmp", {"g_rgb24.png", {37, 1, 37}}, "16 bits, 3-10-3 masks"},
        {"q/rgb16faketrns.bmp", {"q_rgb16faketrns.png"}, "16 bits, the unused bit set"},
        {"q/rgb24largepal.bmp", {"q_rgb24largepal.png"}, "24 bits with a 300-entry table before the pixels"},
        {"q/rgb24lprof.bmp", {"q_rgb24lprof.png"}, "V5 naming a colour profile file (not read)"},
        {"q/rgb24prof.bmp", {"q_rgb24prof.png"}, "V5 with a colour profile inside (not applied)"},
        {"q/rgb24prof2.bmp", {"q_rgb24prof2.png"}, "V5 with another colour profile (not applied)"},
        {"q/rgb32-111110.bmp", {"g_rgb24.png", {1, 1, 1}}, "32 bits, 11-11-10 masks"},
        {"q/rgb32-7187.bmp", {"g_rgb24.png", {3, 1, 3}}, "32 bits, 7-18-7 masks"},
        {"q/rgb32-xbgr.bmp", {"q_rgb32-xbgr.png"}, "32 bits, red in the low byte"},
        {"q/rgb32fakealpha.bmp", {"q_rgb32fakealpha.png"}, "32 bits, the fourth byte set (ignored)"},
        {"q/rgb32h52.bmp", {"g_rgb24.png"}, "52-byte header holding the masks"},
        {"q/rgba16-1924.bmp", {"q_rgba32-1.png", {255, 1, 85}}, "16 bits, 1-9-2 masks and alpha (ignored)"},
        {"q/rgba16-4444.bmp", {"q_rgba32-1.png", {17, 17, 17}}, "16 bits, 4-4-4 and alpha (ignored)"},
        {"q/rgba16-5551.bmp", {"q_rgba16-5551.png"}, "16 bits, 5-5-5 and a 1-bit alpha (ignored)"},
        {"q/rgba32-1.bmp", {"q_rgba32-1.png"}, "32 bits with alpha (ignored)"},
        {"q/rgba32-1010102.bmp", {"q_rgba32-1.png", {1, 1, 1}}, "32 bits, 10-10-10 and alpha"},
        {"q/rgba32-2.bmp", {"q_rgba32-1.png"}, "32 bits, alpha in the low byte"},
        {"q/rgba32-61754.bmp", {"q_rgba32-1.png", {5, 1, 9}}, "32 bits, 6-17-5 and alpha"},
        {"q/rgba32-81284.bmp", {"q_rgba32-1.png", {0, 1, 0}}, "32 bits, 8-12-8 and alpha"},
        {"q/rgba32abf.bmp", {"q_rgba32-1.png"}, "BI_ALPHABITFIELDS: four masks after a 40-byte header"},
        {"q/rgba32h56.bmp", {"q_rgba32-1.png"}, "56-byte header holding four masks"},
    };
    struct Refusal {
        Refused file;
        const char* reason;
    };
    const Refusal refusals[] = {
        {{"q/pal1huffmsb.bmp", "Huffman 1D compression (OS/2)"}, "a fax compression no Windows loader draws"},
        {{"q/rgb24jpeg.bmp", "a JPEG picture inside"}, "JPEG in a BMP is for printers"},
        {{"q/rgb24png.bmp", "a PNG picture inside"}, "PNG in a BMP is for printers"},
        {{"q/rgb24rle24.bmp", "24-bit RLE compression (OS/2)"}, "OS/2's own compression"},
        {{"q/rgba64.bmp", "64 bits per pixel"}, "a depth GDI does not draw"},
    };
    std::set<std::string> listed;
    for (const Read& r : reads) {
        expectPicture(r.file, r.comparison, r.reason);
        listed.insert(r.file);
    }
    for (const Refusal& r : refusals) {
        expectRefused(r.file, r.reason);
        listed.insert(r.file.file);
    }
    EXPECT_EQ(filesOf("q"), listed) << "every questionable file is in a table";
}

// Damaged files, refused whatever the reference reader made of them.
TEST_F(BmpSuite, InvalidFilesRefusedWithTheirReason) {
    const Refused cases[] = {
        {"b/badbitcount.bmp", "30000 bits per pixel"},
        {"b/badbitssize.bmp", "cut short: the header gives 2129587950 bytes of pixels, only 1024 follow"},
        {"b/baddens1.bmp", "a horizontal resolution of 30000000 pixels per metre"},
        {"b/baddens2.bmp", "a vertical resolution of 30000000 pixels per metre"},
        {"b/badfilesize.bmp", "the file header gives 2111692253 bytes, the file has 1086"},
        {"b/badheadersize.bmp", "a bitmap header of 66 bytes"},
        {"b/badpalettesize.bmp", "a colour table of 305402420 entries"},
        {"b/badplanes.bmp", "planes must be 1, got 30000"},
        {"b/badrle.bmp", "RLE data runs past the end of row"},
        {"b/badrle4.bmp", "RLE data runs past the end of row"},
        {"b/badrle4bis.bmp", "an RLE move runs past the edge of the picture"},
        {"b/badrle4ter.bmp", "an RLE move runs past the edge of the picture"},
        {"b/badrlebis.bmp", "an RLE move runs past the edge of the picture"},
        {"b/badrleter.bmp", "an RLE move runs past the edge of the picture"},
        {"b/badwidth.bmp", "a width of -127 pixels"},
        {"b/pal8badindex.bmp", "a palette index 102 beyond the 101-colour table"},
        {"b/reallybig.bmp", "larger than 16384 pixels a side (3000000 x 2000000)"},
        {"b/rgb16-880.bmp", "the blue mask is empty"},
        {"b/rletopdown.bmp", "top-down"},
        {"b/shortfile.bmp", "cut short: a 127 x 64 picture needs 1024 bytes of pixels"},
        {"x/ba-bm.bmp", "an OS/2 bitmap array"},
    };
    std::set<std::string> listed;
    for (const Refused& c : cases) {
        expectRefused(c, "a damaged file");
        listed.insert(c.file);
    }
    std::set<std::string> all = filesOf("b");
    all.merge(filesOf("x"));
    EXPECT_EQ(all, listed) << "every invalid file is in the table";
}
