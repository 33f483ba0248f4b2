// The engine faces against the needles that move over them: every graduation a face prints
// lies where the panel host points each of its needles for the value whose reading it is.
// Uses the built module (its needle records and the face bitmaps it carries) through the
// panel host, the engine set's reading laws (engines/calibration.h) and GoogleTest.
//
// The mark is found in the face's pixels, not recomputed the way the generator draws it, so a
// calibration row, a needle position, a face position or a reading law changed without the
// faces being drawn again fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engines/calibration.h"
#include "host/render/bitmap.h"
#include "host/core/panel.h"
#include "platform/win.h"

using namespace host;

namespace {

// One face: its reading law, the graduated range and the step between two marks, the radii
// (from a needle's pivot) between which every mark of the face is drawn, clear of the coloured
// arcs and, on the vertical scales, of the numerals between the two scales, and how far (in
// pixels, at the middle of those radii) a mark may lie from its needle.
//
// A calibration row moved by one pixel across its needle's line turns the needle by a pixel or
// more at these radii; the marks themselves are found to within about a tenth of a pixel. Engine 2's
// fuel pressure table is a third of a degree off engine 1's at its 750 row, and the face is
// drawn from engine 1's, so that face allows 0.75.
struct FaceCase {
    int32_t faceId;
    const calibration::ReadingLaw& law;
    double from, to, step;
    double innerRadius, outerRadius;
    double tolerance;
    const char* what;
};

const FaceCase faces[] = {
    {1000, calibration::rpmLaw, 0, 4500, 100, 115, 122, 0.25, "tachometer"},
    {2000, calibration::manifoldPressureLaw, 10, 60, 1, 115, 122, 0.25, "manifold pressure"},
    {3000, calibration::fuelPressureLaw, 0, 25, 1, 115, 122, 0.75, "fuel pressure"},
    {4000, calibration::outsideAirTemperatureLaw, -50, 50, 5, 117, 129, 0.25, "outside air temperature"},
    {5000, calibration::oilPressureLaw, 0, 150, 10, 67, 71, 0.25, "oil pressure"},
    {6000, calibration::cylinderHeadTemperatureLaw, 0, 300, 10, 67, 71, 0.25, "cylinder-head temperature"},
    {7000, calibration::oilTemperatureLaw, -50, 150, 5, 67, 71, 0.25, "oil temperature"},
    {8000, calibration::carburettorAirTemperatureLaw, -50, 150, 5, 67, 71, 0.25, "carburettor air temperature"},
};

constexpr double degree = std::numbers::pi / 180.0;

// The host's screen angle (degrees, clockwise) of a needle at a needle value.
double needleAngle(const NeedleElement& n, double value) {
    return needles::screenAngle(n, needles::sweepFor(n, value));
}

// How much of a mark a face pixel shows: marks are near white (a red line drawn over a mark
// is red), the face near black.
double markWeight(const Bitmap& face, double x, double y) {
    const int px = int(std::floor(x)), py = int(std::floor(y));
    if (px < 0 || py < 0 || px >= face.width || py >= face.height) return 0;
    const Rgb c = face.at(px, py);
    const int brightest = std::max({int(c.r), int(c.g), int(c.b)});
    return brightest > 60 ? brightest - 60 : 0;
}

struct Found {
    double angle;   // the mark's centre, degrees
    double weight;  // how much mark was seen
};

// The centre of the mark near `expected` on the ring between the face's radii, looking no
// further than `halfWindow` degrees either side so the neighbouring marks stay out.
Found markNear(const Bitmap& face, double pivotX, double pivotY, const FaceCase& f, double expected,
               double halfWindow) {
    double sum = 0, weighted = 0;
    for (double a = expected - halfWindow; a <= expected + halfWindow; a += 0.02)
        for (double r = f.innerRadius; r <= f.outerRadius; r += 0.25) {
            const double w =
                markWeight(face, pivotX + r * std::cos(a * degree), pivotY + r * std::sin(a * degree));
            sum += w;
            weighted += w * a;
        }
    return {sum > 0 ? weighted / sum : expected, sum};
}

class EngineFaces : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        module = panel.load(MODULE_PATH, error);
        ASSERT_NE(module, nullptr) << error;
        panel.install(*module);
    }
    void TearDown() override {
        if (!module) return;
        panel.kill(*module);
        panel.unload(module);
    }

    const ElementHeader* face(int32_t id) const {
        for (const InstalledElement& e : module->gauge.elements)
            if (e.header->kind == StaticImage && e.header->imageId == id) return e.header;
        return nullptr;
    }

    // The module's own bitmap resource `id`, decoded as the host decodes it.
    bool bitmap(int32_t id, Bitmap& out) const {
        HRSRC found = FindResourceA(module->handle, MAKEINTRESOURCEA(id), RT_BITMAP);
        if (!found) return false;
        HGLOBAL loaded = LoadResource(module->handle, found);
        const void* data = loaded ? LockResource(loaded) : nullptr;
        return data && decodeDib(static_cast<const uint8_t*>(data), SizeofResource(module->handle, found), out);
    }

    Panel panel;
    Module* module = nullptr;
};

}  // namespace

TEST_F(EngineFaces, EveryGraduationLiesUnderItsNeedles) {
    int needlesSeen = 0;
    for (const InstalledElement& item : module->gauge.elements) {
        if (item.header->kind != Needle) continue;
        const auto& needle = *reinterpret_cast<const NeedleElement*>(item.header);
        ++needlesSeen;
        // Needle 1100 turns over face 1000, 5200 over 5000, and so on.
        const int32_t faceId = needle.header.imageId - needle.header.imageId % 1000;
        const FaceCase* f = nullptr;
        for (const FaceCase& c : faces)
            if (c.faceId == faceId) f = &c;
        ASSERT_NE(f, nullptr) << "needle " << needle.header.imageId << " has no face in the table";
        const ElementHeader* placed = face(faceId);
        ASSERT_NE(placed, nullptr) << "face " << faceId;
        Bitmap picture;
        ASSERT_TRUE(bitmap(faceId, picture)) << "face " << faceId << " is not among the module's bitmaps";
        // The pivot pixel's centre, in face pixels.
        const double pivotX = needle.header.x - placed->x + 0.5, pivotY = needle.header.y - placed->y + 0.5;

        const int marks = int(std::lround((f->to - f->from) / f->step));
        for (int k = 0; k <= marks; ++k) {
            const double reading = f->from + k * f->step;
            const double value = f->law.valueFor(reading);
            const double expected = needleAngle(needle, value);
            // Look four tenths of the way to the nearer neighbouring mark (the scale's ends have
            // one), so the neighbour's anti-aliased edge stays out.
            double gap = 360;
            for (double next : {reading - f->step, reading + f->step})
                if (next >= f->from && next <= f->to)
                    gap = std::min(gap, std::fabs(needleAngle(needle, f->law.valueFor(next)) - expected));
            const Found mark = markNear(picture, pivotX, pivotY, *f, expected, gap * 0.4);
            const std::string where = std::string(f->what) + ", needle " + std::to_string(needle.header.imageId) +
                                      ", reading " + std::to_string(reading) + " at needle value " +
                                      std::to_string(value);
            ASSERT_GT(mark.weight, 0) << where << ": no graduation near the needle's angle " << expected;
            const double radius = (f->innerRadius + f->outerRadius) / 2;
            EXPECT_LE(std::fabs(mark.angle - expected) * degree * radius, f->tolerance)
                << where << ": the graduation is at " << mark.angle << " degrees, the needle at " << expected;
        }
    }
    EXPECT_EQ(needlesSeen, 15) << "every needle of the engine set is checked";
}
