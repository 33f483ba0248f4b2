// The five gauge modules of the panel, in the order the build lists them.
#pragma once

namespace host {
inline constexpr const char* panelModules[] = {"altimeter_pair", "fo_overhead", "captain_overhead", "engine_set",
                                               "cowl_flaps"};
}
