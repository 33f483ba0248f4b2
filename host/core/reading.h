// What an element shows, read one way for every front end: the scenario transcript, the live
// panel's state and what it compares to send only changes, and the soak run's checksum.
// Uses: core/.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/core/elements.h"
#include "host/core/panel.h"

namespace host {

// A needle shows its value and where it is drawn, an icon its state, a moving image its two
// places, a string its text and its first variable; a static image and an unknown kind show
// nothing that changes (kind none).
struct Reading {
    enum Kind { none, needle, icon, movingImage, string } kind = none;
    const ModuleVar* value = nullptr;  // a needle's, an icon's state, a string's first, a moving image's x
    const ModuleVar* y = nullptr;      // a moving image's vertical place
    const double* shown = nullptr;     // a needle: where it is drawn, degrees along its sweep
    const NeedleElement* record = nullptr;  // a needle's record, for its angle
    std::string_view text;             // a string's text

    // A needle's screen angle in degrees (0 right, clockwise) where it is drawn.
    double angle() const;
};

Reading readingOf(const InstalledElement& item);

}  // namespace host
