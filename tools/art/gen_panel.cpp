// Draws the sample aircraft panel into the folder given as its only argument (the aircraft's
// panel folder, panels/p9v_twin/panel): the two window backgrounds, 256-colour BMP files, and
// the panel.cfg that places the five gauges on them, all from panel_layout.h.
//   main_panel.bmp      1600 x 640: glareshield, panel paint with screwed sub-panels, seats
//                       for the altimeters, the engine instruments and the cowl flap plate,
//                       grouping lines, a name plate and a compass correction card
//   overhead_panel.bmp  1103 x 330: the two overhead strips' sub-panels with a placard for
//                       every control the gauges draw over them (the strips themselves are
//                       transparent), and the controls the gauges leave to the panel's
//                       artwork: starter and lamp buttons, rockers, knobs, unlit mode buttons
// Every pixel is painted (nothing is pure black), so the windows show no hole. Uses cairo
// through the artwork helpers; the output is the same byte for byte on every run.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "artlib.h"
#include "panel_layout.h"

namespace {

using namespace p9vpanel;

const double kPi = 3.14159265358979323846;

struct Ink {
    int r, g, b;
};

// Panel paint and lettering.
constexpr Ink structure{40, 42, 45};    // between the sub-panels
constexpr Ink paint{70, 73, 77};        // sub-panel faces
constexpr Ink paintLight{104, 107, 112};
constexpr Ink paintDark{36, 38, 41};
constexpr Ink letters{236, 236, 226};
constexpr Ink lines{196, 198, 196};
constexpr Ink recess{24, 25, 27};
constexpr const char* narrow = "Liberation Sans Narrow";
constexpr const char* sans = "Liberation Sans";

void set(cairo_t* cr, Ink c) { art::setColour(cr, c.r, c.g, c.b); }

void box(cairo_t* cr, double x, double y, double w, double h, Ink c) {
    cairo_rectangle(cr, x, y, w, h);
    set(cr, c);
    cairo_fill(cr);
}

enum class Align { left, centre, right };

// Text whose capitals stand from `top` down, placed by `x` as `align` says; returns its width.
double text(cairo_t* cr, const std::string& s, double x, double top, double size, Ink c, Align align = Align::centre,
            const char* face = narrow, bool bold = true) {
    cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_text_extents_t capital;
    cairo_text_extents(cr, "H", &capital);
    double left = x - e.x_bearing;
    if (align == Align::centre) left = x - e.width / 2 - e.x_bearing;
    if (align == Align::right) left = x - e.width - e.x_bearing;
    cairo_move_to(cr, std::round(left * 2) / 2, std::round(top - capital.y_bearing));
    set(cr, c);
    cairo_show_text(cr, s.c_str());
    return e.width;
}

void fillBall(cairo_t* cr, double cx, double cy, double r, Ink dark, Ink light) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(p, 0, light.r / 255.0, light.g / 255.0, light.b / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, dark.r / 255.0, dark.g / 255.0, dark.b / 255.0);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A slotted screw head, its slot at `angle` degrees.
void screw(cairo_t* cr, double x, double y, double angle = 45, double r = 3.2) {
    cairo_arc(cr, x + 0.6, y + 0.8, r + 0.6, 0, 2 * kPi);
    set(cr, paintDark);
    cairo_fill(cr);
    fillBall(cr, x, y, r, {64, 65, 68}, {198, 198, 202});
    const double a = angle * kPi / 180, c = std::cos(a) * (r - 0.6), s = std::sin(a) * (r - 0.6);
    cairo_move_to(cr, x - c, y - s);
    cairo_line_to(cr, x + c, y + s);
    cairo_set_line_width(cr, 0.9);
    art::setColour(cr, 38, 38, 40);
    cairo_stroke(cr);
}

// A painted sub-panel: raised edge lit from the top left, a screw in each corner.
void subPanel(cairo_t* cr, double x, double y, double w, double h, int seed) {
    box(cr, x, y, w, h, paint);
    cairo_set_line_width(cr, 1);
    set(cr, paintLight);
    cairo_move_to(cr, x + 0.5, y + h - 1);
    cairo_line_to(cr, x + 0.5, y + 0.5);
    cairo_line_to(cr, x + w - 1, y + 0.5);
    cairo_stroke(cr);
    set(cr, paintDark);
    cairo_move_to(cr, x + 1, y + h - 0.5);
    cairo_line_to(cr, x + w - 0.5, y + h - 0.5);
    cairo_line_to(cr, x + w - 0.5, y + 1);
    cairo_stroke(cr);
    const double in = 6.5;
    const double angles[4] = {20.0 + seed * 17 % 60, 75.0 + seed * 31 % 50, 130.0 + seed * 13 % 40, 5.0 + seed * 7 % 80};
    screw(cr, x + in, y + in, angles[0]);
    screw(cr, x + w - in, y + in, angles[1]);
    screw(cr, x + in, y + h - in, angles[2]);
    screw(cr, x + w - in, y + h - in, angles[3]);
}

// A group's title on a rule with short ends turned down, from x0 to x1.
void groupTitle(cairo_t* cr, const std::string& title, double x0, double x1, double y, double size = 7.5) {
    cairo_select_font_face(cr, narrow, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, title.c_str(), &e);
    const double mid = (x0 + x1) / 2, gap = e.width / 2 + 4;
    cairo_set_line_width(cr, 1);
    set(cr, lines);
    const double ly = std::floor(y) + 0.5;
    if (mid - gap > x0 + 2) {
        cairo_move_to(cr, x0 + 0.5, ly + 4);
        cairo_line_to(cr, x0 + 0.5, ly);
        cairo_line_to(cr, mid - gap, ly);
        cairo_move_to(cr, mid + gap, ly);
        cairo_line_to(cr, x1 - 0.5, ly);
        cairo_line_to(cr, x1 - 0.5, ly + 4);
        cairo_stroke(cr);
    }
    cairo_text_extents_t capital;
    cairo_text_extents(cr, "H", &capital);
    text(cr, title, mid, ly + capital.y_bearing / 2, size, letters);
}

// A small solid triangle pointing up (dir -1) or down (dir +1), centred on x, y.
void triangle(cairo_t* cr, double x, double y, double half, int dir, Ink c) {
    cairo_move_to(cr, x - half, y - dir * half * 0.6);
    cairo_line_to(cr, x + half, y - dir * half * 0.6);
    cairo_line_to(cr, x, y + dir * half * 0.7);
    cairo_close_path(cr);
    set(cr, c);
    cairo_fill(cr);
}

// A square push button cap in a dark bezel.
void buttonCap(cairo_t* cr, double x, double y, double w, double h) {
    art::roundedRect(cr, x, y, w, h, 2);
    set(cr, recess);
    cairo_fill(cr);
    art::roundedRect(cr, x + 1.5, y + 1.5, w - 3, h - 3, 1.5);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.42, 0.43, 0.45);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.20, 0.21, 0.22);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// ---------------------------------------------------------------------------------------
// The overhead window

struct Strip {
    const char* module;
    int x, y;
};

Strip stripOf(const char* module) {
    for (const GaugePlace& g : gaugePlaces)
        if (std::string(g.module) == module) return {g.module, g.x, g.y};
    return {module, 0, 0};
}

// Sub-panels along a strip (gauge x from, to) with their titles, and how far above and below
// the strip they reach.
struct Section {
    int from, to;
    const char* title;
};
constexpr Section captainSections[] = {
    {-6, 232, "SYSTEMS"}, {236, 432, "RADIO"}, {436, 595, "AUTOPILOT"}, {599, 869, "ENGINE START"},
    {873, 1055, "STARTER"},  // on past the strip's edge, where switch 10 is cut off
};
constexpr Section foSections[] = {
    {0, 150, "AUTOPILOT"},  {154, 427, "ENGINE START"}, {431, 571, "STARTER"},
    {575, 712, "SYSTEMS"},  {715, 848, "RADIO"},       {851, 1023, "SYSTEMS"},
};
constexpr int above = 27, below = 27;

void placard(cairo_t* cr, const Placard& p, const Strip& s) {
    const double x = s.x + p.x, y = s.y + p.y, w = p.width, h = p.height;
    const double fx = s.x + p.faceX, fy = s.y + p.faceY, fw = p.faceWidth, fh = p.faceHeight;
    const double small = 6.5;
    switch (p.kind) {
        case Control::toggle:
            // The number or name above the lever's bezel.
            text(cr, p.text, fx + fw / 2, fy - 8, std::string(p.text).size() > 2 ? 6 : small, letters, Align::centre,
                 std::string(p.text).size() > 2 ? sans : narrow);
            break;
        case Control::threeWay:
            text(cr, "1", fx + fw / 2, fy - 8, small, letters);
            text(cr, "2", fx + fw / 2, fy + fh + 1.5, small, letters);
            text(cr, p.text, fx + fw / 2, fy + fh + 10.5, 6, letters, Align::centre, sans);
            break;
        case Control::modeButton: {
            // The button as it looks unlit; the gauge draws it lit over this.
            box(cr, fx, fy, fw, std::min(fh, 21.0), {84, 84, 88});
            box(cr, fx + 1, fy + 1, fw - 2, std::min(fh, 21.0) - 2, {30, 30, 33});
            text(cr, p.text, fx + fw / 2, fy + 7, 7.5, {128, 128, 130}, Align::centre, sans);
            break;
        }
        case Control::testButton:
            buttonCap(cr, x + 1, y + 1, w - 2, h - 2);
            text(cr, p.text, x + w / 2, y + h + 1.5, 5.5, letters);
            break;
        case Control::readout: {
            // A bezel around the readout's window; its name above a radio's, under the
            // buttons of an autopilot readout.
            art::roundedRect(cr, x - 2.5, y - 2.5, w + 5, h + 5, 2);
            set(cr, {112, 114, 118});
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            box(cr, x - 1, y - 1, w + 2, h + 2, recess);
            if (p.y < 20)
                text(cr, p.text, x + w / 2, y - 8.5, small, letters);
            else
                text(cr, p.text, x + w / 2, y + h + 22, small, letters);
            break;
        }
        case Control::rocker: {
            // Down on the left, up on the right.
            for (int side = 0; side < 2; ++side) {
                const double bx = side == 0 ? x + 1 : x + w - 17;
                buttonCap(cr, bx, y + 1.5, 14, 12);
                triangle(cr, bx + 7, y + 7.5, 3.2, side == 0 ? 1 : -1, letters);
            }
            break;
        }
        case Control::radioKnob: {
            const bool both = h >= 20 && (std::string(p.text) == "WHOLE" || std::string(p.text) == "FRAC");
            buttonCap(cr, x + 1, y + 0.5, w - 2, h - 1);
            if (both) {
                cairo_move_to(cr, x + 2, y + h / 2);
                cairo_line_to(cr, x + w - 2, y + h / 2);
                cairo_set_line_width(cr, 1);
                set(cr, recess);
                cairo_stroke(cr);
                triangle(cr, x + w / 2, y + h / 4 + 0.5, 2.6, -1, letters);
                triangle(cr, x + w / 2, y + 3 * h / 4 - 0.5, 2.6, 1, letters);
            } else {
                triangle(cr, x + w / 2, y + h / 2, 2.6, -1, letters);
            }
            text(cr, p.text, x + w / 2, y + h + 2, 5.5, letters);
            break;
        }
        case Control::lampButton: {
            buttonCap(cr, x, y, w, h);
            cairo_arc(cr, fx + fw / 2, fy + fh / 2, 2.6, 0, 2 * kPi);
            art::setColour(cr, 22, 52, 30);
            cairo_fill(cr);
            text(cr, p.text, x - 1.5, y + 2.5, 5.5, letters, Align::right);
            break;
        }
        case Control::pushButton: {
            fillBall(cr, x + w / 2, y + h / 2, w / 2 - 0.5, {30, 31, 33}, {120, 122, 126});
            cairo_arc(cr, x + w / 2, y + h / 2, w / 2 - 0.5, 0, 2 * kPi);
            set(cr, {150, 152, 156});
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            text(cr, p.text, x + w / 2, y + h + 2, 5.5, letters);
            // The amber lamp both buttons work, in a lens the gauge lights.
            cairo_arc(cr, fx + fw / 2, fy + fh / 2, 3.2, 0, 2 * kPi);
            art::setColour(cr, 58, 38, 14);
            cairo_fill(cr);
            break;
        }
        case Control::startButton: {
            const double cx = x + w / 2, cy = y + h / 2;
            cairo_arc(cr, cx, cy, w / 2 + 1, 0, 2 * kPi);
            set(cr, {170, 172, 176});
            cairo_fill(cr);
            fillBall(cr, cx, cy, w / 2 - 0.5, {20, 20, 22}, {110, 110, 114});
            text(cr, p.text, cx, y - 8, small, letters);
            break;
        }
        case Control::magneto: {
            // A dial ring around the knob, with a mark and a letter at each position: OFF
            // straight down, then R, L and BOTH 30 degrees apart towards the selector's turn.
            const double cx = fx + (p.turn > 0 ? 32.5 : 31.5), cy = fy + (p.turn > 0 ? 28.5 : 27.5);
            const char* positions[4] = {"OFF", "R", "L", "BOTH"};
            for (int k = 0; k < 4; ++k) {
                const double a = (k * 30.0) * kPi / 180;
                const double dx = -p.turn * std::sin(a), dy = std::cos(a);
                cairo_move_to(cr, cx + dx * 31, cy + dy * 31);
                cairo_line_to(cr, cx + dx * 35, cy + dy * 35);
                cairo_set_line_width(cr, 1.4);
                set(cr, letters);
                cairo_stroke(cr);
                if (k == 3) {
                    // BOTH beside its mark, level with the knob's centre.
                    text(cr, positions[k], cx + dx * 37, cy - 2.3, 6, letters, p.turn > 0 ? Align::right : Align::left);
                    continue;
                }
                const double r = k == 0 ? 38 : 40;
                text(cr, positions[k], cx + dx * r, cy + dy * r - 2.3, 6, letters);
            }
            text(cr, p.text, cx, cy + 48, 7, letters);
            break;
        }
        case Control::ignitionCut:
            text(cr, "IGN", fx + fw / 2, fy + fh + 3, small, letters);
            text(cr, "CUT", fx + fw / 2, fy + fh + 11, small, letters);
            break;
        case Control::handle:
            text(cr, p.text, x + w / 2, y + h + 20, small, letters);
            break;
    }
}

void overhead(const std::string& dir) {
    const Window& win = overheadWindow;
    art::Canvas c = art::makeCanvas(win.width, win.height);
    cairo_t* cr = c.cr;
    box(cr, 0, 0, win.width, win.height, structure);

    int seed = 0;
    for (const char* module : {"captain_overhead", "fo_overhead"}) {
        const Strip s = stripOf(module);
        const bool captain = std::string(module) == "captain_overhead";
        const Section* sections = captain ? captainSections : foSections;
        const size_t count = captain ? std::size(captainSections) : std::size(foSections);
        for (size_t i = 0; i < count; ++i) {
            const Section& sec = sections[i];
            subPanel(cr, s.x + sec.from, s.y - above, sec.to - sec.from, stripHeight + above + below, ++seed);
            groupTitle(cr, sec.title, s.x + sec.from + 14, s.x + sec.to - 14, s.y - above + 10);
        }
        // The strip's name along the window's edge.
        cairo_save(cr);
        cairo_translate(cr, 17, s.y + stripHeight / 2.0);
        cairo_rotate(cr, -kPi / 2);
        text(cr, captain ? "CAPTAIN" : "FIRST OFFICER", 0, -3, 7.5, letters, Align::centre, sans);
        cairo_restore(cr);
        for (const Placard& p : placards)
            if (std::string(p.module) == module) placard(cr, p, s);
        for (const Gang& g : gangs)
            if (std::string(g.module) == module) {
                // A bar linking the two levers of one switch.
                const double y = s.y + (captain ? 50.5 : 47.5);
                cairo_move_to(cr, s.x + g.firstX + 7.5, y - 3);
                cairo_line_to(cr, s.x + g.firstX + 7.5, y);
                cairo_line_to(cr, s.x + g.secondX + 7.5, y);
                cairo_line_to(cr, s.x + g.secondX + 7.5, y - 3);
                cairo_set_line_width(cr, 1);
                set(cr, lines);
                cairo_stroke(cr);
            }
    }
    art::save8(c, dir + "/" + win.file);
    art::freeCanvas(c);
}

// ---------------------------------------------------------------------------------------
// The main window

const GaugePlace& placeOf(const char* module) {
    for (const GaugePlace& g : gaugePlaces)
        if (std::string(g.module) == module) return g;
    return gaugePlaces[0];
}

// A soft shadow under an instrument: darker rings spreading from its outline.
void shadow(cairo_t* cr, double x, double y, double w, double h, bool round) {
    for (int k = 6; k >= 1; --k) {
        const double grow = k * 1.2;
        if (round)
            cairo_arc(cr, x + w / 2 + 2, y + h / 2 + 3, w / 2 + grow, 0, 2 * kPi);
        else
            art::roundedRect(cr, x - grow + 2, y - grow + 3, w + 2 * grow, h + 2 * grow, 6 + grow);
        cairo_set_source_rgba(cr, 0.08, 0.09, 0.10, 0.12);
        cairo_fill(cr);
    }
}

// A round cover over an instrument hole this panel leaves empty.
void blankingPlate(cairo_t* cr, double cx, double cy, double r) {
    shadow(cr, cx - r, cy - r, 2 * r, 2 * r, true);
    fillBall(cr, cx, cy, r, {52, 54, 58}, {84, 87, 91});
    cairo_arc(cr, cx, cy, r - 0.5, 0, 2 * kPi);
    set(cr, paintDark);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int k = 0; k < 4; ++k) {
        const double a = (45 + 90 * k) * kPi / 180;
        screw(cr, cx + std::cos(a) * (r - 8), cy + std::sin(a) * (r - 8), 30 + 40 * k, 2.8);
    }
}

void namePlate(cairo_t* cr, double x, double y, double w, double h) {
    art::roundedRect(cr, x, y, w, h, 4);
    set(cr, {176, 178, 180});
    cairo_fill(cr);
    art::roundedRect(cr, x + 2, y + 2, w - 4, h - 4, 3);
    set(cr, {38, 40, 44});
    cairo_fill(cr);
    text(cr, "P9V", x + w / 2, y + 10, 20, {214, 216, 218}, Align::centre, sans);
    text(cr, "TWIN PISTON TRANSPORT", x + w / 2, y + 36, 8, {196, 198, 200}, Align::centre, sans);
    screw(cr, x + 7, y + h / 2, 10, 2.6);
    screw(cr, x + w - 7, y + h / 2, 100, 2.6);
}

// The compass deviation card a standby compass carries: what to steer for each course.
void correctionCard(cairo_t* cr, double x, double y, double w, double h) {
    box(cr, x - 1, y - 1, w + 2, h + 2, {120, 122, 126});
    box(cr, x, y, w, h, {228, 226, 214});
    const Ink ink{30, 30, 34};
    text(cr, "COMPASS CORRECTION", x + w / 2, y + 5, 7.5, ink);
    const char* forRow[] = {"N", "30", "60", "E", "120", "150", "S", "210", "240", "W", "300", "330"};
    const char* steer[] = {"2", "31", "61", "89", "118", "148", "179", "211", "242", "271", "299", "328"};
    const double cell = (w - 30) / 6;
    for (int half = 0; half < 2; ++half) {
        const double top = y + 17 + half * 26;
        text(cr, "FOR", x + 4, top, 6.5, ink, Align::left);
        text(cr, "STEER", x + 4, top + 10, 6.5, ink, Align::left);
        for (int k = 0; k < 6; ++k) {
            const double cx = x + 30 + cell * (k + 0.5);
            text(cr, forRow[half * 6 + k], cx, top, 6.5, ink);
            text(cr, steer[half * 6 + k], cx, top + 10, 6.5, ink, Align::centre, narrow, false);
        }
        cairo_move_to(cr, x + 3, top + 8.5);
        cairo_line_to(cr, x + w - 3, top + 8.5);
        cairo_set_line_width(cr, 0.6);
        set(cr, {120, 120, 120});
        cairo_stroke(cr);
    }
    text(cr, "RADIOS ON", x + w / 2, y + h - 9, 6, ink, Align::centre, narrow, false);
}

void mainPanel(const std::string& dir) {
    const Window& win = mainWindow;
    art::Canvas c = art::makeCanvas(win.width, win.height);
    cairo_t* cr = c.cr;
    box(cr, 0, 0, win.width, win.height, structure);

    const double glare = 38;
    // Three sub-panels: the captain's, the centre, the first officer's.
    const double left = 330, right = win.width - 330;
    subPanel(cr, 2, glare, left - 4, win.height - glare - 2, 1);
    subPanel(cr, left + 2, glare, right - left - 4, win.height - glare - 2, 2);
    subPanel(cr, right + 2, glare, win.width - right - 4, win.height - glare - 2, 3);

    // The glareshield along the top, and its shadow on the panel.
    for (int k = 0; k < 10; ++k) {
        cairo_rectangle(cr, 0, glare, win.width, 10 - k);
        cairo_set_source_rgba(cr, 0.05, 0.05, 0.06, 0.07);
        cairo_fill(cr);
    }
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, glare);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.09, 0.09, 0.10);
    cairo_pattern_add_color_stop_rgb(g, 0.8, 0.15, 0.15, 0.16);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.24, 0.24, 0.26);
    cairo_rectangle(cr, 0, 0, win.width, glare);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    box(cr, 0, glare - 2, win.width, 1, {70, 70, 74});

    // The altimeters: the captain's, and the second dial on the first officer's side.
    const GaugePlace& alt = placeOf("altimeter_pair");
    const double altScale = double(alt.width) / altimeterDial;
    for (double x : {double(alt.x), alt.x + altimeterSecondDial * altScale}) {
        shadow(cr, x, alt.y, alt.width, 306 * altScale, false);
        text(cr, "ALTIMETER", x + alt.width / 2.0, alt.y - 14, 8, letters);
        // Two instrument holes under each altimeter that this panel leaves covered.
        blankingPlate(cr, x + alt.width / 2.0, alt.y + 306 * altScale + 78, 52);
    }
    groupTitle(cr, "CAPTAIN", alt.x - 10, alt.x + alt.width + 10, glare + 8, 8.5);
    groupTitle(cr, "FIRST OFFICER", alt.x + altimeterSecondDial * altScale - 10,
               alt.x + altimeterSecondDial * altScale + alt.width + 10, glare + 8, 8.5);
    namePlate(cr, alt.x + 10, win.height - 80, alt.width - 20, 54);
    correctionCard(cr, alt.x + altimeterSecondDial * altScale + 4, win.height - 100, alt.width - 8, 78);

    // The engine instruments: a seat under each face and one group around them.
    const GaugePlace& eng = placeOf("engine_set");
    const double engScale = double(eng.width) / engineFace;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            shadow(cr, eng.x + col * engineFaceStepX * engScale, eng.y + row * engineFaceStepY * engScale,
                   engineFace * engScale, engineFace * engScale, true);
    const double engRight = eng.x + (3 * engineFaceStepX + engineFace) * engScale;
    const double engBottom = eng.y + (engineFaceStepY + engineFace) * engScale;
    groupTitle(cr, "ENGINE INSTRUMENTS", eng.x - 4, engRight + 4, glare + 8, 8.5);
    cairo_set_line_width(cr, 1);
    set(cr, lines);
    cairo_move_to(cr, eng.x - 3.5, glare + 12);
    cairo_line_to(cr, eng.x - 3.5, engBottom + 3.5);
    cairo_line_to(cr, engRight + 3.5, engBottom + 3.5);
    cairo_line_to(cr, engRight + 3.5, glare + 12);
    cairo_stroke(cr);

    // The cowl flap plate.
    const GaugePlace& cowl = placeOf("cowl_flaps");
    shadow(cr, cowl.x, cowl.y, cowlPlateWidth, cowlPlateHeight, false);
    text(cr, "COWL", cowl.x - 12, cowl.y + 44, 8.5, letters, Align::right);
    text(cr, "FLAPS", cowl.x - 12, cowl.y + 56, 8.5, letters, Align::right);

    art::save8(c, dir + "/" + win.file);
    art::freeCanvas(c);
}

// ---------------------------------------------------------------------------------------
// panel.cfg

void panelFile(const std::string& dir) {
    std::ofstream out(dir + "/panel.cfg", std::ios::binary);
    out << "// Sample panel of the P9V twin-engine transport gauges: the main panel with the\n"
           "// engine instruments, both altimeters and the cowl flap levers, and the overhead\n"
           "// panel with the captain's and the first officer's strips. The windows' pictures\n"
           "// carry the placards of the overhead controls.\n\n"
           "[Window Titles]\n";
    for (const Window* w : {&mainWindow, &overheadWindow})
        out << "Window0" << w->number << "=" << w->title << "\n";
    for (const Window* w : {&mainWindow, &overheadWindow}) {
        out << "\n[Window0" << w->number << "]\n"
            << "file=" << w->file << "\n"
            << "size_mm=" << w->width << "," << w->height << "\n"
            << "position=" << w->position << "\n"
            << "visible=" << (w == &mainWindow ? 1 : 0) << "\n";
        for (const GaugePlace& g : gaugePlaces)
            if (g.window == w->number)
                out << "gauge0" << g.number << "=" << g.module << "!" << g.gauge << ", " << g.x << ", " << g.y << ", "
                    << g.width << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_panel PANEL_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    art::makeDirectories(dir);
    mainPanel(dir);
    overhead(dir);
    panelFile(dir);
    return 0;
}
