// Fuzz target: the panel.cfg reader and the window background reader on arbitrary bytes.
// Uses the panel host's panel file reader and bitmap file reader.
//
// Whatever the bytes, each reader must answer: the panel file reader either gives windows
// within its bounds with warnings on lines of the file, or refuses with a message that names
// the file; the bitmap reader either gives a picture of the size its header
// says or says why not.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "host/panels/panel_file.h"
#include "host/render/bitmap.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace host;
    using namespace host::panelLimits;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PanelLayout layout;
    std::string error;
    if (parsePanelConfig(text, "panel.cfg", layout, error)) {
        check(!layout.windows.empty(), "a panel read has windows");
        int previous = -1;
        for (const PanelWindow& w : layout.windows) {
            check(w.number > previous && w.number <= maxWindowId, "windows in number order, within the bound");
            check(w.virtualCockpit == (w.number >= virtualCockpitBase), "cockpits numbered after the windows");
            previous = w.number;
            check(!w.widthGiven || (w.width >= 1 && w.width <= maxDesignSide), "a window's width within the bounds");
            check(!w.heightGiven || (w.height >= 1 && w.height <= maxDesignSide), "a window's height within the bounds");
            check(w.position >= 0 && w.position <= 8, "a position on the screen");
            check(int(w.gauges.size()) <= maxGaugesPerWindow, "gauges per window bounded");
            for (const PanelGaugeLine& g : w.gauges) {
                check(!g.module.empty(), "a gauge line names a module");
                check(g.x >= -maxCoordinate && g.x <= maxCoordinate && g.y >= -maxCoordinate &&
                          g.y <= maxCoordinate,
                      "a gauge's place within the bounds");
                check(g.width >= 0 && g.width <= maxDesignSide && g.height >= 0 && g.height <= maxDesignSide,
                      "a gauge's size within the bounds");
            }
        }
        const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
        for (const PanelWarning& w : layout.warnings)
            check(w.line >= 0 && size_t(w.line) <= lines && !w.message.empty(), "a warning on a line of the file");
    } else {
        check(error.rfind("panel.cfg", 0) == 0, "a refusal names the file");
    }
    Bitmap bitmap;
    std::string why;
    if (decodeBmpFile(data, size, bitmap, why))
        check(bitmap.width > 0 && bitmap.height > 0 && bitmap.pixels.size() == size_t(bitmap.width) * size_t(bitmap.height),
              "a picture read is as large as it says");
    else
        check(!why.empty(), "a refused bitmap says why");
    return 0;
}
