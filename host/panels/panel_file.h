// The aircraft's panel configuration file (panel.cfg) as the simulator reads it, and the window
// background bitmaps beside it.
//
// The file is an INI file: [sections] of key=value lines, keys and section names in any case,
// `//` and `;` starting a comment anywhere on a line. The subset read here:
//
//   [Window Titles]    WindowNN=title, one line per window
//   [WindowNN]         file=BITMAP.bmp     the window's background, beside the file (8- or
//                                          24-bit BMP, colour 0 transparent); without it the
//                                          window is one plain colour
//                      size_mm=W,H         the window's design size; without it the
//                                          background's size in pixels
//                      position=P          0 to 8: top-left, top-centre, top-right,
//                                          middle-left, centre, middle-right, bottom-left,
//                                          bottom-centre, bottom-right of the screen
//                      visible=0|1, ident=NUMBER|NAME
//                      gaugeNN=MODULE!GAUGE NAME, X, Y[, W[, H]]
//
// Positions and sizes are in the window's design units. Other sections, and other keys of a
// window section, are left alone as the simulator's other settings. Anything malformed, and any
// size or count beyond the bounds below, is refused with the file's name and the line.
// Uses: render/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/render/bitmap.h"

namespace host {

// Bounds on what a panel file may ask for: far beyond any real panel, near enough that no file
// makes the host read, decode or draw without end.
namespace panelLimits {
constexpr uint64_t maxFileBytes = 1 << 20;        // the panel.cfg
constexpr size_t maxLineBytes = 4096;
constexpr uint64_t maxBitmapFileBytes = 64 << 20;  // a window background
constexpr int maxWindowNumber = 99;               // [Window00] to [Window99]
constexpr int maxGaugeNumber = 999;               // gauge00 to gauge999
constexpr int maxGaugesPerWindow = 256;
constexpr int maxDesignSide = 16384;  // a window's size and a gauge's width and height
constexpr int maxCoordinate = 16384;  // a gauge's position, either sign
constexpr size_t maxNameBytes = 255;  // a title, gauge name or ident
}  // namespace panelLimits

// One gaugeNN line: which gauge, where, how large.
struct PanelGaugeLine {
    int line = 0;    // in the file
    int number = 0;  // NN of gaugeNN
    std::string module;  // the module file's name without its extension
    std::string gauge;   // the gauge's name in that module (its GaugeHeader name)
    int x = 0, y = 0;    // where the gauge's background's top-left corner goes, design units
    int width = 0;       // design units; 0: not given (the gauge's default size)
    int height = 0;      // design units; 0: not given (the width's aspect kept)
};

// One [WindowNN] section.
struct PanelWindow {
    int number = 0;  // NN of [WindowNN]
    int line = 0;    // of the section's header
    std::string title;
    int titleLine = 0;
    std::string file;  // file= as written; empty without a background
    int fileLine = 0;
    std::shared_ptr<const Bitmap> background;  // decoded by readPanelFile; null without file=
    bool sizeGiven = false;  // size_mm=
    int width = 0, height = 0;  // design size: size_mm, else the background's pixels (0 until read)
    int position = 0;  // 0 to 8, see windowOnScreen; 0 when not given
    bool visible = true;
    std::string ident;  // as written; empty when not given
    std::vector<PanelGaugeLine> gauges;  // in the order the file lists them
};

// A whole panel file: its windows in window-number order.
struct PanelLayout {
    std::string name;    // the file as messages name it
    std::string folder;  // where its bitmaps are looked up
    std::vector<PanelWindow> windows;

    const PanelWindow* window(int number) const;
};

// Reads the panel file's text; `name` is what messages call the file ("panel.cfg:12: ...").
// Reads no other file: the windows' backgrounds stay unread (background null, and the size of
// a window without size_mm 0). False with `error` on the first thing wrong.
bool parsePanelConfig(std::string_view text, const std::string& name, PanelLayout& out, std::string& error);

// Reads the file at `path` (a regular file of at most maxFileBytes) and every window's
// background bitmap in its folder. A bitmap's name is looked up as written, with `\` read as
// `/`, and, when no file has exactly that name, case-insensitively, as the simulator's
// folders are. `name` is what messages call the file (default: the path).
bool readPanelFile(const std::string& path, PanelLayout& out, std::string& error, const std::string& name = "");

}  // namespace host
