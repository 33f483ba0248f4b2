// The aircraft's panel configuration file (panel.cfg) as the simulator reads it, and the window
// background bitmaps beside it. The file is read with the profile reader's rules (profile.h):
// the first occurrence of a section or key counts, and what the host does not use or cannot
// read is a warning naming the line, never a refusal, as the simulator passes over it. Only
// what leaves nothing to draw is an error: a file that is not text, no window at all, a size
// beyond the bounds below.
//
//   [Window Titles]    WindowNN=title: the simulator opens Window00, Window01, ... up to
//                      where the numbering breaks (Window63 at most); the host draws every
//                      [WindowNN] section, and warns of those the simulator will not open
//   [WindowNN]         file=BITMAP.bmp, file_1024=BITMAP.bmp (drawn when given)
//                      size_mm=W[,H]      design size; H from the background's aspect
//                      background_color=R,G,B, position=0..8, window_pos=X,Y,
//                      window_size=W[,H], window_size_ratio=R, visible=, ident=, zorder=,
//                      sizeable=, nomenu=, no_luminous=, pixel_size=W,H
//                      gaugeNN=MODULE[!GAUGE], X, Y[, W[, H[, PARAMETER]]]
//   [VCockpitNN]       a virtual cockpit's texture: size_mm= or pixel_size=,
//                      background_color=, texture=, and gauge lines; drawn as a flat window
//
// Positions and sizes are in the window's design units.
// Uses: render/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/render/bitmap.h"

namespace host {

// Bounds on what a panel file may ask for: far beyond any real panel, near enough that no file
// makes the host read, decode or draw without end.
namespace panelLimits {
constexpr uint64_t maxFileBytes = 1 << 20;        // the panel.cfg
constexpr uint64_t maxBitmapFileBytes = 64 << 20;  // a window background
constexpr int maxWindowNumber = 99;               // [Window00] to [Window99]
constexpr int virtualCockpitBase = 100;           // [VCockpitNN] is window 100 + NN
constexpr int maxWindowId = virtualCockpitBase + 99;
constexpr int simulatorWindows = 64;              // the simulator opens Window00 to Window63 at most
constexpr int maxGaugeNumber = 999;               // gauge00 to gauge999
constexpr int maxGaugesPerWindow = 256;
constexpr int maxDesignSide = 16384;  // a window's size and a gauge's width and height
constexpr int maxCoordinate = 16384;  // a gauge's position, either sign
constexpr size_t maxNameBytes = 255;  // a title, gauge name or ident
}  // namespace panelLimits

// A window's or gauge's number as the simulator spells it in a name: two digits at least
// ([Window07], gauge07, gauge100).
std::string twoDigits(int n);

// Sizes the host chooses where a file leaves them open.
namespace panelDefaults {
constexpr int windowWidth = 640;         // a window with neither size_mm= nor a background
constexpr double windowAspect = 0.75;    // height / width where only the width is known
constexpr int placeholderSide = 100;     // a gauge the host cannot run, given no width
}  // namespace panelDefaults

// One gaugeNN line: which gauge, where, how large.
struct PanelGaugeLine {
    int line = 0;    // in the file
    int number = 0;  // NN of gaugeNN
    std::string module;  // the module file's name without its extension, as written; it may
                         // name folders under the gauges folder (`\` or `/`)
    std::string gauge;   // the gauge's name in that module (its GaugeHeader name); empty when
                         // the line names the module alone (a module of one gauge)
    int x = 0, y = 0;    // where the gauge's background's top-left corner goes, design units
    int width = 0;       // design units; 0: not given (the gauge's default size)
    int height = 0;      // design units; 0: not given (the width's aspect kept)
    std::string parameter;  // the sixth field, kept as written; empty when not given

    // "MODULE!GAUGE" or "MODULE", as the line names it.
    std::string label() const { return gauge.empty() ? module : module + "!" + gauge; }
    // The module as looked up: folders with `/`, in lower case.
    std::string moduleKey() const;
};

// One [WindowNN] or [VCockpitNN] section.
struct PanelWindow {
    int number = 0;  // NN of [WindowNN], or virtualCockpitBase + NN of [VCockpitNN]
    std::string section;  // "Window04", "VCockpit01": as messages name it
    bool virtualCockpit = false;
    bool opens = true;  // whether the simulator opens it (listed in [Window Titles] before a break)
    int line = 0;       // of the section's header
    std::string title;  // from [Window Titles]; empty when not listed
    int titleLine = 0;
    std::string file;     // the background drawn (file_1024= when given, else file=), `\` as `/`
    std::string fileKey;  // "file" or "file_1024"
    int fileLine = 0;
    std::shared_ptr<const Bitmap> background;  // decoded by readPanelFile; null without one
    bool widthGiven = false, heightGiven = false;  // by size_mm= (or a cockpit's pixel_size=)
    int width = 0, height = 0;  // design size (0 until known: see readPanelFile)
    std::optional<Rgb> colour;  // background_color=
    int position = 0;           // 0 to 8, see windowOnScreen; 0 when not given
    std::optional<std::array<double, 2>> screenPosition;  // window_pos=, fractions of the screen
    std::optional<std::array<double, 2>> screenSize;      // window_size=, fractions of the screen
    double sizeRatio = 1;  // window_size_ratio=
    int zorder = 0;
    bool sizeable = true, menu = true, luminous = true;  // sizeable=, nomenu=, no_luminous=
    int pixelWidth = 0, pixelHeight = 0;                 // pixel_size=
    std::string texture;                                 // a cockpit's texture=
    bool visible = true;
    std::string ident;  // as written; empty when not given
    std::vector<PanelGaugeLine> gauges;  // in the order the file lists them
};

// Something the host passed over, or could not use, with the line it is on (0: the file).
struct PanelWarning {
    int line = 0;
    std::string message;
};

// What became of a module the gauge lines name, once the panel's modules are opened.
struct PanelModuleState {
    std::string name;  // the module's name in the panel; empty when it does not run
    std::string why;   // why not
};

// A whole panel file: its windows in window-number order.
struct PanelLayout {
    std::string name;    // the file as messages name it
    std::string folder;  // where its bitmaps are looked up, and its modules first
    std::vector<PanelWindow> windows;   // [WindowNN] by number, then [VCockpitNN]
    std::vector<PanelWarning> warnings;  // in line order
    std::map<std::string, PanelModuleState> modules;  // by PanelGaugeLine::moduleKey

    const PanelWindow* window(int number) const;
    // "panel.cfg:12: text" (or "panel.cfg: text" for line 0), the text as UTF-8 (see
    // core/code_page.h: the file's bytes may be in the Windows code page).
    std::string at(int line, const std::string& text) const;
    void warn(int line, std::string message);
};

// Reads the panel file's text; `name` is what messages call the file ("panel.cfg:12: ...").
// Reads no other file: the windows' backgrounds stay unread (background null, and a size
// that comes from the background 0). False with `error` only when nothing can be drawn;
// everything else passed over is in out.warnings.
bool parsePanelConfig(std::string_view text, const std::string& name, PanelLayout& out, std::string& error);

// The bytes of the file at `path` (a regular file of at most panelLimits::maxFileBytes); false
// with `error` naming it as `name`.
bool readPanelBytes(const std::string& path, const std::string& name, std::string& bytes, std::string& error);

// Reads the file at `path` (a regular file of at most maxFileBytes) and every window's
// background bitmap in its folder, then settles every window's size: size_mm=, else the
// background's pixels (a cockpit: pixel_size=), else panelDefaults.windowWidth; a height not
// given follows the background's aspect, else panelDefaults.windowAspect. A bitmap's name is
// looked up as written, with `\` read as `/`, and, when no file has exactly that name,
// without regard to case, as the simulator's folders are; one that is missing or unreadable
// is a warning and the window is drawn in its colour. `name` is what messages call the file
// (default: the path). `bytes`, when given, gets the file's bytes as read.
bool readPanelFile(const std::string& path, PanelLayout& out, std::string& error, const std::string& name = "",
                   std::string* bytes = nullptr);

// One window's background read from the layout's folder (a warning when it cannot be) and its
// size settled from it, as readPanelFile does for every window; for a window whose file= or
// size_mm= an edit changed.
void settleWindow(PanelLayout& layout, PanelWindow& w);

// The panel file a user means by `path`: the file itself, or in a folder its panel.cfg, or an
// aircraft folder's panel/panel.cfg (panel.VARIANT/panel.cfg with a variant), each name
// found without regard to case. False with `error` saying what was looked for.
bool findPanelFile(const std::string& path, const std::string& variant, std::string& found, std::string& error);

// A file `relative` names in `folder` (`\` or `/` between parts), each part taken as written
// or, failing that, without regard to case; empty when there is none.
std::string findInFolder(const std::string& folder, const std::string& relative);

}  // namespace host
