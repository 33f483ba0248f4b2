// The two overhead modules under test, by name and built path. Uses nothing but the paths the
// build gives.
#pragma once

namespace testbench {

struct Overhead {
    const char* name;
    const char* path;
};

inline const Overhead firstOfficer{"fo_overhead", FO_MODULE_PATH};
inline const Overhead captain{"captain_overhead", CAPTAIN_MODULE_PATH};

}  // namespace testbench
