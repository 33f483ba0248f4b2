// The engine set's calibration, written once: where each needle pivots on the gauge and the
// table rows that say where it points for a needle value, and what each instrument's face
// prints for a needle value. The gauge (engine_set.cpp) builds its needle records from it and
// the artwork generator (tools/art/gen_engines.cpp) draws every graduation where the panel
// host points a needle built from the same rows. Constant data; uses the records only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/records.h"

namespace calibration {

// A needle's position on the gauge (its pivot) and its calibration table: each row (x, y) ->
// value is the point on the background the needle points at for that needle value. The
// panel host turns the needle from row to row as host/needles.cpp describes.
template <size_t n>
struct NeedleTable {
    int32_t x, y;
    std::array<NonlinearityEntry, n> rows;
};

constexpr NonlinearityEntry row(int32_t x, int32_t y, double value) { return {x, y, value, 0.0}; }

// Upper row: both engines' needles share a pivot, and (but for fuel pressure) one table.
inline constexpr NeedleTable<3> tachometer{150, 153, {row(125, 258, 0), row(40, 159, 1200), row(176, 258, 3500)}};
inline constexpr NeedleTable<5> manifoldPressure{
    460, 153, {row(358, 190, 500), row(460, 38, 2250), row(558, 88, 3150), row(560, 212, 4200), row(498, 260, 5000)}};
// The two fuel pressure tables differ only in the y of the 750 row.
inline constexpr NeedleTable<6> fuelPressure1{770,
                                              153,
                                              {row(675, 215, 0), row(850, 63, 750), row(877, 100, 1100),
                                               row(890, 160, 1600), row(877, 195, 2500), row(875, 205, 10000)}};
inline constexpr NeedleTable<6> fuelPressure2{770,
                                              153,
                                              {row(675, 215, 0), row(850, 62, 750), row(877, 100, 1100),
                                               row(890, 160, 1600), row(877, 195, 2500), row(875, 205, 10000)}};
inline constexpr NeedleTable<3> outsideAirTemperature{
    1077, 185, {row(988, 94, -50), row(1077, 67, 0), row(1165, 94, 50)}};

// Lower row, twin vertical scales: engine 1's needle pivots near the left edge of its face and
// its table runs from the top of the scale down to 0; engine 2's pivots near the right edge
// and runs upwards.
inline constexpr NeedleTable<5> oilPressure1{
    65, 443, {row(104, 373, 5000), row(120, 408, 3750), row(140, 443, 2500), row(120, 473, 1250), row(104, 528, 0)}};
inline constexpr NeedleTable<5> oilPressure2{
    235, 451, {row(196, 528, 0), row(178, 473, 1250), row(160, 443, 2500), row(178, 408, 3750), row(196, 373, 5000)}};
inline constexpr NeedleTable<5> cylinderHeadTemperature1{
    375, 443, {row(414, 373, 4000), row(435, 408, 2000), row(450, 443, 1000), row(440, 473, 50), row(414, 528, 0)}};
inline constexpr NeedleTable<5> cylinderHeadTemperature2{
    545, 451, {row(506, 528, 0), row(480, 473, 50), row(470, 443, 1000), row(488, 408, 2000), row(506, 373, 4000)}};
inline constexpr NeedleTable<5> oilTemperature1{
    685, 443, {row(724, 373, 4000), row(745, 418, 1800), row(760, 443, 1000), row(750, 463, 500), row(745, 483, 0)}};
inline constexpr NeedleTable<5> oilTemperature2{
    855, 451, {row(795, 483, 0), row(790, 463, 500), row(780, 443, 1000), row(798, 418, 1800), row(816, 373, 4000)}};
inline constexpr NeedleTable<6> carburettorAirTemperature1{995,
                                                           443,
                                                           {row(1030, 373, 4000), row(1060, 397, 1500),
                                                            row(1078, 441, 800), row(1074, 484, 90),
                                                            row(1050, 514, 25), row(1040, 519, 0)}};
inline constexpr NeedleTable<6> carburettorAirTemperature2{1165,
                                                           451,
                                                           {row(1118, 519, 0), row(1108, 514, 25),
                                                            row(1084, 484, 90), row(1078, 441, 800),
                                                            row(1097, 397, 1500), row(1127, 373, 4000)}};

// ---- reading laws ----

// One anchor of a reading law: a needle value and the reading the face prints for it.
struct Anchor {
    double value;
    double reading;
};

// What an instrument's face prints for a needle value: linear between anchors, both columns
// ascending; beyond the first and last anchor the end holds. Linear laws are written with two
// anchors; the others give every table row a round reading, chosen so that the printed scale
// comes out close to evenly divided.
struct ReadingLaw {
    static constexpr size_t capacity = 6;
    std::array<Anchor, capacity> anchors{};
    size_t count = 0;

    template <size_t n>
    constexpr ReadingLaw(const Anchor (&a)[n]) : count(n) {
        static_assert(n >= 2 && n <= capacity);
        for (size_t i = 0; i < n; ++i) anchors[i] = a[i];
    }

    constexpr const Anchor& first() const { return anchors[0]; }
    constexpr const Anchor& last() const { return anchors[count - 1]; }

    // The needle value whose reading is `reading`: where a graduation for it is drawn.
    constexpr double valueFor(double reading) const {
        if (reading <= first().reading) return first().value;
        if (reading >= last().reading) return last().value;
        size_t i = 1;
        while (reading > anchors[i].reading) ++i;
        const Anchor a = anchors[i - 1], b = anchors[i];
        return a.value + (reading - a.reading) * (b.value - a.value) / (b.reading - a.reading);
    }

    // The reading the face shows under a needle at `value`.
    constexpr double readingFor(double value) const {
        if (value <= first().value) return first().reading;
        if (value >= last().value) return last().reading;
        size_t i = 1;
        while (value > anchors[i].value) ++i;
        const Anchor a = anchors[i - 1], b = anchors[i];
        return a.reading + (value - a.value) * (b.reading - a.reading) / (b.value - a.value);
    }
};

inline constexpr ReadingLaw rpmLaw{{{0, 0}, {1200, 1000}, {3500, 4500}}};  // revolutions per minute
// Inches of mercury: reading = 10 + (value - 500) / 87.5, from the lowest table row.
inline constexpr ReadingLaw manifoldPressureLaw{{{500, 10}, {5000, 10 + 4500 / 87.5}}};
inline constexpr ReadingLaw fuelPressureLaw{
    {{0, 0}, {750, 17}, {1100, 19.5}, {1600, 22.5}, {2500, 24.5}, {10000, 25}}};  // psi
inline constexpr ReadingLaw outsideAirTemperatureLaw{{{-50, -50}, {50, 50}}};      // degrees Celsius
inline constexpr ReadingLaw oilPressureLaw{{{0, 0}, {5000, 150}}};                 // psi
inline constexpr ReadingLaw cylinderHeadTemperatureLaw{
    {{0, 0}, {50, 100}, {1000, 160}, {2000, 230}, {4000, 300}}};  // degrees Celsius
inline constexpr ReadingLaw oilTemperatureLaw{
    {{0, -50}, {500, -15}, {1000, 25}, {1800, 75}, {4000, 150}}};  // degrees Celsius
inline constexpr ReadingLaw carburettorAirTemperatureLaw{
    {{0, -50}, {25, -40}, {90, 5}, {800, 50}, {1500, 105}, {4000, 150}}};  // degrees Celsius

}  // namespace calibration
