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
//   Panel panel;              openPanelModules(panel, layout, moduleDirs, error);
//   panel.frame();            (as often as wanted)
//   Renderer renderer;        renderWindow(renderer, panel, layout, layout.windows[0], 2.0, {}, image, error);
//   std::vector<PlacedGauge> gauges;
//   placeGauges(renderer, panel, layout, layout.windows[0], gauges, error);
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

// Opens every module the layout's gauge lines name that the panel has not loaded yet, each
// once, through Panel::open (the simulator shares one instance of a module among all the
// windows that name it), and checks that each holds the gauge its lines name. False with
// `error` naming the panel file and line; the modules this call opened are then unloaded
// again, so a failed call leaves the panel as it was.
bool openPanelModules(Panel& panel, const PanelLayout& layout, const std::vector<std::string>& moduleDirs,
                      std::string& error);

// The same with the modules opened and let go by the caller (the live panel runs each from a
// private copy): `open` opens a module named by a gauge line, or returns null with why;
// `unload` lets one of them go again.
using ModuleOpener = std::function<Module*(const std::string& module, std::string& why)>;
bool openPanelModules(Panel& panel, const PanelLayout& layout, const ModuleOpener& open,
                      const std::function<void(Module*)>& unload, std::string& error);

// A rectangle in a window's design units.
struct DesignRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return !(width > 0 && height > 0); }
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// One gauge line placed in its window.
struct PlacedGauge {
    const PanelGaugeLine* line = nullptr;  // in the layout
    Module* module = nullptr;              // in the panel
    Rect background;                       // the gauge's background, gauge coordinates
    Rect area;                             // what the gauge shows (Renderer::area), gauge coordinates
    double width = 0, height = 0;          // the background's size in the window, design units
    double scaleX = 1, scaleY = 1;         // design units per gauge pixel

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
// the line's, or the width's share of the background's aspect. Every module must be loaded and
// its gauge installed; false with `error` naming the file and line otherwise.
bool placeGauges(Renderer& renderer, Panel& panel, const PanelLayout& layout, const PanelWindow& window,
                 std::vector<PlacedGauge>& out, std::string& error);

// The largest window picture drawn.
constexpr int maxWindowPictureSide = 16384;
constexpr int64_t maxWindowPicturePixels = int64_t(1) << 24;

// The window's picture size at `scale`: its design size times the scale, rounded, at least one
// pixel. False with `error` when beyond the bounds above.
bool windowPictureSize(const PanelWindow& window, double scale, int& width, int& height, std::string& error);

// The plain colour a window shows where its background is absent or transparent.
constexpr Rgb windowColour = panelGrey;

// The window as the panel shows it now, drawn at `scale`: the window's plain colour, its
// background bitmap stretched over the design size (black transparent), then each gauge in
// the order listed (a later gauge over an earlier one), placed and cut to the window. With
// options.outlineMouse every gauge's mouse rectangles are outlined; showHidden does not
// apply to a window. False with `error` when a gauge cannot be placed or the picture would
// be too large.
bool renderWindow(Renderer& renderer, Panel& panel, const PanelLayout& layout, const PanelWindow& window, double scale,
                  const RenderOptions& options, Image& out, std::string& error);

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

// The gauge a window point reaches: the last gauge listed whose shown area holds the point
// inside the window (so a later gauge covers an earlier one for clicks as in the picture),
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

// Where the window drawn at `scale` stands on a screen of the given size by its position=:
// 0, 1, 2 along the top (left, centre, right), 3, 4, 5 across the middle, 6, 7, 8 along the
// bottom. A window larger than the screen overhangs it evenly when centred, else on the far
// side.
Rect windowOnScreen(const PanelWindow& window, int screenWidth, int screenHeight, double scale);

}  // namespace host
