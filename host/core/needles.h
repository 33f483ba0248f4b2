// Needle geometry shared by the update (animation), the renderer and the artwork: where a
// needle points for a value, along its sweep and on the screen (see needles.cpp for the rule).
// Uses: frame/ (the needle's record) and the standard library.
#pragma once

#include <vector>

#include "frame/records.h"

namespace host::needles {

// A needle's scale: its table rows in order of value with the screen angle of each row's
// point and the degrees travelled along the sweep to it. Made once when a gauge is installed:
// a needle's records and table do not change while it is.
struct Scale {
    struct Row {
        double value;
        double angle;  // screen angle of the row's point, degrees in [0, 360)
        double sweep;  // degrees along the sweep from the first row
    };
    std::vector<Row> rows;  // empty for a needle without a table
    double turn = 1.0;      // +1 clockwise, -1 counter-clockwise

    Scale() = default;
    explicit Scale(const NeedleElement& n);
    // Degrees along the sweep for a value: the callback's angle itself for a needle without a
    // table, else the table position.
    double sweepFor(double value) const;
    // Screen angle in degrees (0 right, clockwise) for a sweep position.
    double screenAngle(double sweep) const;
};

// The same for a needle whose scale is not kept.
double sweepFor(const NeedleElement& n, double value);
double screenAngle(const NeedleElement& n, double sweep);

}  // namespace host::needles
