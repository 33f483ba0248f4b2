// A panel file's windows as the simulator shows them: the gauges of every window opened once in
// one host::Panel, each window drawn at any scale through a host::Renderer, its gauges' shown
// areas and mouse rectangles in window coordinates, and a window point turned into the gauge
// and gauge point it reaches. The command line, scenarios and (later) the live panel all use
// these calls.
//
// Coordinates. A window's design units are those of its panel.cfg (size_mm and the gauge
// lines). A window drawn at scale S is its design size times S in pixels. A gauge line places
// its gauge's background (its first static image) with the top-left corner at X, Y and W by H
// design units, so one gauge pixel is W / background width design units across and H /
// background height down; everything else the gauge draws (a second dial, hidden readouts,
// mouse rectangles) scales the same way about that corner.
//
// Typical use:
//   PanelLayout layout;       readPanelFile("panel/panel.cfg", layout, error);
//   Panel panel;              openPanelModules(panel, layout, panelModuleDirs(layout, moduleDirs));
//   panel.frame();            (as often as wanted)
//   Renderer renderer;        renderWindow(renderer, panel, layout, layout.windows[0], 2.0, {}, image, error);
//   auto gauges = placeGauges(renderer, panel, layout, layout.windows[0]);
//   clickWindow(panel, gauges, layout.windows[0], 512.0, 80.0);
// Uses: core/, render/ and panels/.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/core/panel.h"
#include "host/panels/panel_file.h"
#include "host/render/render.h"

namespace host {

// Module folders for a panel, in the order the simulator looks: the panel's own folder, then
// `dirs` (the gauges folders given, then the host's own modules).
std::vector<std::string> panelModuleDirs(const PanelLayout& layout, const std::vector<std::string>& dirs);

// The module file a gauge line names (folders in it followed), in the first of `dirs` that
// has it, each part found without regard to case; empty when none has it.
std::string findPanelModule(const std::string& module, const std::vector<std::string>& dirs);

// Opens every module the layout's gauge lines name that the panel has not loaded yet, each
// once, through Panel::open (the simulator shares one instance of a module among all the
// windows that name it), looked up in `dirs` (see panelModuleDirs). What becomes of each
// module is kept in layout.modules; a module that is not found or does not load, and a line
// naming a gauge its module does not hold, is a warning in layout.warnings, and those lines
// are drawn as placeholders.
void openPanelModules(Panel& panel, PanelLayout& layout, const std::vector<std::string>& dirs);

// The same with the modules opened by the caller (the live panel runs each from a private
// copy): `open` opens a module file found in `dirs`, or returns null with why.
using ModuleOpener = std::function<Module*(const std::string& file, std::string& why)>;
void openPanelModules(Panel& panel, PanelLayout& layout, const std::vector<std::string>& dirs,
                      const ModuleOpener& open);

// Why a line's gauge does not run in `module` (null: not loaded), or empty when it runs.
std::string gaugeProblem(const PanelGaugeLine& line, const Module* module);

// Reads the panel a user names (see findPanelFile: the file, a panel folder or an aircraft
// folder with an optional variant). False with `error` as readPanelFile. `found` gets the
// file's path, `bytes` its bytes as read, when given.
bool loadPanel(const std::string& path, const std::string& variant, PanelLayout& out, std::string& error,
               const std::string& name = "", std::string* found = nullptr, std::string* bytes = nullptr);

// A rectangle in a window's design units.
struct DesignRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return !(width > 0 && height > 0); }
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// One gauge line placed in its window. A gauge the host cannot run is a placeholder: no
// module, `why` it does not run, and a background of its design size (one unit a pixel).
struct PlacedGauge {
    const PanelGaugeLine* line = nullptr;  // in the layout
    Module* module = nullptr;              // in the panel; null for a placeholder
    std::string why;                       // a placeholder's reason
    Rect background;                       // the gauge's background, gauge coordinates
    Rect area;                             // what the gauge shows (Renderer::area), gauge coordinates
    double width = 0, height = 0;          // the background's size in the window, design units
    double scaleX = 1, scaleY = 1;         // design units per gauge pixel

    bool runs() const { return module != nullptr; }
    // A gauge point's window coordinates, and a window point's gauge coordinates.
    double windowX(double gaugeX) const { return line->x + (gaugeX - background.x) * scaleX; }
    double windowY(double gaugeY) const { return line->y + (gaugeY - background.y) * scaleY; }
    double gaugeX(double windowX) const { return background.x + (windowX - line->x) / scaleX; }
    double gaugeY(double windowY) const { return background.y + (windowY - line->y) / scaleY; }
    // A gauge rectangle in the window.
    DesignRect placed(const Rect& r) const;
    // Where the gauge is drawn in a picture of the window at `scale`.
    GaugePlacement placement(double scale) const;
};

// The window's gauges in the order its lines list them, placed: the width is the line's, or
// the gauge's default size (its header's millimetres, read as design units); the height is
// the line's, or the width's share of the background's aspect. A line whose gauge does not
// run (see openPanelModules), is not installed, shows nothing or has no usable default size
// is a placeholder of the line's size (panelDefaults.placeholderSide where it gives none).
std::vector<PlacedGauge> placeGauges(Renderer& renderer, Panel& panel, const PanelLayout& layout,
                                     const PanelWindow& window);

// A warning for every placeholder no warning names yet (a gauge not installed, or without a
// usable size), as openPanelModules gives for the modules it could not open.
void warnOfPlaceholders(Renderer& renderer, Panel& panel, PanelLayout& layout);

// The largest window picture drawn.
constexpr int maxWindowPictureSide = 16384;
constexpr int64_t maxWindowPicturePixels = int64_t(1) << 24;

// The window's picture size at `scale`: its design size times the scale, rounded, at least one
// pixel. False with `error` when beyond the bounds above.
bool windowPictureSize(const PanelWindow& window, double scale, int& width, int& height, std::string& error);

// The plain colour a window shows where its background is absent or transparent, unless its
// background_color= gives another.
constexpr Rgb windowColour = panelGrey;
Rgb colourOf(const PanelWindow& window);

// The window as the panel shows it now, drawn at `scale`: the window's plain colour, its
// background bitmap stretched over the design size (black transparent), the placeholders,
// then each gauge that runs in the order listed (a later gauge over an earlier one), placed
// and cut to the window. With options.outlineMouse every gauge's mouse rectangles are
// outlined; showHidden does not apply to a window. False with `error` when the picture would
// be too large.
bool renderWindow(Renderer& renderer, Panel& panel, const PanelLayout& layout, const PanelWindow& window, double scale,
                  const RenderOptions& options, Image& out, std::string& error);

// What lies under the running gauges: colour, background and placeholders, in `picture`
// (the window drawn at `scale`).
void drawWindowLayer(Renderer& renderer, Image& picture, const PanelWindow& window,
                     const std::vector<PlacedGauge>& gauges, double scale);

// What a window shows of one gauge, for overlays: its shown area and the mouse rectangles
// a click can reach there, each cut to the area and the window (design units).
struct WindowGaugeRects {
    size_t gauge = 0;  // index in the placed list
    DesignRect area;
    struct Mouse {
        int number;      // 1-based in the gauge's mouse list
        int32_t cursor;  // the rectangle's cursor number
        DesignRect rect;
    };
    std::vector<Mouse> mouse;
};
std::vector<WindowGaugeRects> windowGaugeRects(const std::vector<PlacedGauge>& gauges, const PanelWindow& window);

// The gauge a window point reaches: the last running gauge listed whose shown area holds the
// point inside the window (so a later gauge covers an earlier one for clicks as in the
// picture; a placeholder takes no clicks),
// and the gauge point under it (rounded down to whole gauge pixels).
struct WindowHit {
    size_t gauge = 0;  // index in the placed list
    Module* module = nullptr;
    int x = 0, y = 0;  // gauge coordinates
};
std::optional<WindowHit> gaugeAt(const std::vector<PlacedGauge>& gauges, const PanelWindow& window, double x, double y);

// A click at a window point: the gauge it reaches gets Panel::click at the gauge point.
// Returns the rectangle's number as Panel::click does (0 when none, or no gauge is there);
// `hit`, when given, tells which gauge and point.
int clickWindow(Panel& panel, const std::vector<PlacedGauge>& gauges, const PanelWindow& window, double x, double y,
                std::optional<WindowHit>* hit = nullptr);

// The windows and their placed gauges as text, one line a window and one a gauge:
//   window 0 "Main panel": 1024x768, background main.bmp, 2 gauges
//     gauge00 cowl_flaps at 630,600 size 168x120
//     gauge01 LVLD\B767oh!OH_CPT at 816,0 size 441x441, placeholder: no such module
std::string describeWindows(Renderer& renderer, Panel& panel, const PanelLayout& layout);

// Where the window drawn at `scale` stands on a screen of the given size by its position=:
// 0, 1, 2 along the top (left, centre, right), 3, 4, 5 across the middle, 6, 7, 8 along the
// bottom. A window larger than the screen overhangs it evenly when centred, else on the far
// side. window_size= (fractions of the screen) gives its size instead of the scale, and
// window_pos= (fractions of the screen) its top-left corner instead of position=.
Rect windowOnScreen(const PanelWindow& window, int screenWidth, int screenHeight, double scale);

}  // namespace host
