// The sample aircraft panel (panels/p9v_twin/panel/): its windows, where each gauge stands in
// them, and every control of the two overhead gauges with the placard the overhead window's
// background gives it. Read by the panel generator (gen_panel.cpp), which draws the window
// backgrounds and writes panel.cfg from it, and by the tests that hold the placards against
// the gauges' own mouse rectangles. Plain data; uses nothing but the language.
//
// Control places are in gauge coordinates, taken from the overheads' element and mouse tables
// (overhead/captain_overhead.cpp, overhead/fo_overhead.cpp; `panelhost info MODULE` lists
// them): a control's rectangle is the union of its mouse rectangles, its face the image the
// gauge draws for it (or where the background draws it, for the controls the gauges draw
// nothing for: starter buttons, lamp buttons, rockers and knobs).
#pragma once

namespace p9vpanel {

inline constexpr const char* aircraftFolder = "p9v_twin";

// ---- windows ----

struct Window {
    int number;
    const char* title;
    const char* file;  // the background bitmap beside panel.cfg
    int width, height;  // design units, the bitmap's pixels
    int position;       // on the screen, 0 to 8
};

inline constexpr Window mainWindow{0, "Main panel", "main_panel.bmp", 1600, 640, 7};
inline constexpr Window overheadWindow{1, "Overhead panel", "overhead_panel.bmp", 1103, 330, 1};

// ---- gauges ----

struct GaugePlace {
    int window;
    int number;  // gaugeNN
    const char* module;
    const char* gauge;
    int x, y, width;  // design units; the height keeps the gauge's aspect
};

// The twin altimeter's second dial is drawn 2291 gauge pixels right of the first: at width 180
// (a gauge pixel is 180 / 308 units) it stands 1339 units right of the captain's, on the first
// officer's side. The engine set's first face is 302 pixels wide; its eight faces span
// 1232 x 595 pixels. The overheads stand at their own size, one above the other.
inline constexpr GaugePlace gaugePlaces[] = {
    {0, 0, "altimeter_pair", "QTX-K7M-Altimeter-Double-FS98-v1sfo", 40, 84, 180},
    {0, 1, "engine_set", "QTX-K7M-Engine-Set-CFS-v1s", 351, 58, 220},
    {0, 2, "cowl_flaps", "QTX-K7M-Cowlflaps-v4s", 650, 512, 300},
    {1, 0, "captain_overhead", "QTX-K7M-Captains-Overhead-FS98-v1s", 40, 52, 1023},
    {1, 1, "fo_overhead", "QTX-K7M-FO-Overhead-FS98-v1s", 40, 207, 1023},
};

// Sizes of the gauges' backgrounds in pixels, for placing the artwork around them.
inline constexpr int altimeterDial = 308, altimeterSecondDial = 2291;
inline constexpr int engineFace = 302, engineFaceStepX = 310, engineFaceStepY = 293;
inline constexpr int cowlPlateWidth = 300, cowlPlateHeight = 117;
inline constexpr int stripWidth = 1023, stripHeight = 85;

// ---- overhead placards ----

enum class Control {
    toggle,       // two positions, down off, up on: `text` above it
    threeWay,     // up 1, centre off, down 2: `text` under it
    modeButton,   // an autopilot mode button, lit by the gauge: `text` on its face
    testButton,   // the lamp test: lights every mode button
    readout,      // a number the gauge writes (no click): `text` under it
    rocker,       // a pair of buttons side by side, down then up
    radioKnob,    // a pair of buttons one above the other, up then down: `text` under it
    lampButton,   // a push button with a lamp the gauge lights in it (face: the lamp)
    pushButton,   // a plain push button: `text` under it
    startButton,  // an engine's starter button
    magneto,      // a magneto selector: face centre, `turn` +1 clockwise from OFF, -1 counter
    ignitionCut,  // the lever, up normal, down cut
    handle,       // a red pull handle
};

struct Placard {
    const char* module;
    Control kind;
    int x, y, width, height;  // the control's rectangle (a readout's box)
    const char* text;
    int faceX, faceY, faceWidth, faceHeight;  // where the control is drawn
    int turn = 0;                             // magneto selectors
};

// Switches nothing in the gauges names carry system numbers, 1 to 10 on the captain's strip
// and 11 to 22 on the first officer's, left to right; lamp buttons LT 1 to LT 3 by the lamp
// variable they light (21, 26, 29) and LT 4 for the amber lamp of the transponder.
inline constexpr Placard placards[] = {
    // Captain's strip: systems switches 1 to 9 (3 and 4 ganged).
    {"captain_overhead", Control::toggle, -2, 15, 14, 40, "1", -2, 25, 15, 22},
    {"captain_overhead", Control::toggle, 20, 15, 14, 40, "2", 20, 25, 15, 22},
    {"captain_overhead", Control::toggle, 43, 15, 14, 40, "3", 43, 25, 16, 22},
    {"captain_overhead", Control::toggle, 66, 15, 14, 40, "4", 66, 25, 16, 22},
    {"captain_overhead", Control::toggle, 90, 15, 14, 40, "5", 90, 25, 15, 22},
    {"captain_overhead", Control::toggle, 117, 15, 14, 40, "6", 117, 25, 15, 22},
    {"captain_overhead", Control::toggle, 155, 15, 14, 40, "7", 155, 15, 16, 35},
    {"captain_overhead", Control::toggle, 181, 15, 14, 30, "8", 181, 20, 15, 26},
    {"captain_overhead", Control::toggle, 210, 15, 14, 30, "9", 210, 20, 15, 26},
    // Radios 1 and 2, the ADF.
    {"captain_overhead", Control::readout, 249, 10, 44, 10, "RADIO 1", 249, 10, 44, 10},
    {"captain_overhead", Control::radioKnob, 250, 30, 15, 20, "WHOLE", 250, 30, 15, 20},
    {"captain_overhead", Control::radioKnob, 275, 30, 15, 20, "FRAC", 275, 30, 15, 20},
    {"captain_overhead", Control::readout, 313, 10, 44, 10, "RADIO 2", 313, 10, 44, 10},
    {"captain_overhead", Control::radioKnob, 315, 30, 15, 20, "WHOLE", 315, 30, 15, 20},
    {"captain_overhead", Control::lampButton, 332, 20, 10, 10, "LT 2", 333, 23, 3, 3},
    {"captain_overhead", Control::radioKnob, 340, 30, 15, 20, "FRAC", 340, 30, 15, 20},
    {"captain_overhead", Control::readout, 375, 10, 36, 10, "ADF", 375, 10, 36, 10},
    {"captain_overhead", Control::lampButton, 390, 20, 10, 10, "LT 1", 397, 23, 3, 3},
    {"captain_overhead", Control::radioKnob, 375, 30, 10, 20, "100", 375, 30, 10, 20},
    {"captain_overhead", Control::radioKnob, 390, 30, 10, 20, "10", 390, 30, 10, 20},
    {"captain_overhead", Control::radioKnob, 405, 30, 10, 20, "1", 405, 30, 10, 20},
    // Autopilot.
    {"captain_overhead", Control::modeButton, 442, 3, 28, 22, "AUTO", 443, 3, 27, 21},
    {"captain_overhead", Control::modeButton, 472, 3, 20, 22, "ALT", 474, 3, 21, 22},
    {"captain_overhead", Control::modeButton, 495, 3, 20, 22, "NAV", 496, 3, 21, 21},
    {"captain_overhead", Control::modeButton, 517, 3, 20, 22, "APP", 518, 3, 21, 21},
    {"captain_overhead", Control::modeButton, 540, 3, 20, 22, "LOC", 540, 3, 21, 21},
    {"captain_overhead", Control::modeButton, 561, 3, 20, 22, "HDG", 562, 3, 21, 21},
    {"captain_overhead", Control::testButton, 445, 27, 18, 18, "TEST", 445, 27, 18, 18},
    {"captain_overhead", Control::readout, 467, 36, 36, 10, "ALT", 467, 36, 36, 10},
    {"captain_overhead", Control::rocker, 467, 50, 41, 15, "", 467, 50, 41, 15},
    {"captain_overhead", Control::readout, 511, 36, 36, 10, "V/S", 511, 36, 36, 10},
    {"captain_overhead", Control::rocker, 510, 50, 43, 15, "", 510, 50, 43, 15},
    {"captain_overhead", Control::readout, 558, 36, 22, 10, "HDG", 558, 36, 22, 10},
    {"captain_overhead", Control::rocker, 550, 50, 43, 15, "", 550, 50, 43, 15},
    // Engine start: handles, magnetos, starter buttons, ignition cut.
    {"captain_overhead", Control::handle, 600, 0, 50, 50, "L HANDLE", 600, -2, 53, 59},
    {"captain_overhead", Control::magneto, 660, 30, 60, 48, "MAG 1", 658, 29, 63, 65, 1},
    {"captain_overhead", Control::startButton, 705, 10, 15, 15, "1", 705, 10, 15, 15},
    {"captain_overhead", Control::ignitionCut, 732, 5, 10, 38, "IGN CUT", 730, -3, 14, 48},
    {"captain_overhead", Control::startButton, 750, 10, 15, 15, "2", 750, 10, 15, 15},
    {"captain_overhead", Control::magneto, 750, 30, 60, 48, "MAG 2", 748, 30, 67, 65, -1},
    {"captain_overhead", Control::handle, 810, 0, 50, 50, "R HANDLE", 812, -2, 53, 59},
    // Start selectors and engine switches, then switch 10.
    {"captain_overhead", Control::threeWay, 881, 5, 14, 55, "SEL A", 881, 20, 15, 26},
    {"captain_overhead", Control::threeWay, 908, 5, 14, 55, "SEL B", 908, 20, 15, 26},
    {"captain_overhead", Control::threeWay, 938, 5, 14, 55, "START", 938, 20, 15, 26},
    {"captain_overhead", Control::toggle, 967, 15, 14, 40, "ENG 1", 967, 20, 16, 26},
    {"captain_overhead", Control::toggle, 992, 15, 14, 40, "ENG 2", 992, 20, 16, 26},
    {"captain_overhead", Control::toggle, 1017, 20, 14, 20, "10", 1017, 20, 16, 35},

    // First officer's strip: autopilot.
    {"fo_overhead", Control::modeButton, 2, 3, 28, 22, "AUTO", 2, 3, 27, 21},
    {"fo_overhead", Control::modeButton, 32, 3, 20, 22, "ALT", 33, 3, 21, 22},
    {"fo_overhead", Control::modeButton, 55, 3, 20, 22, "NAV", 55, 3, 21, 21},
    {"fo_overhead", Control::modeButton, 77, 3, 20, 22, "APP", 77, 3, 21, 21},
    {"fo_overhead", Control::modeButton, 100, 3, 20, 22, "LOC", 99, 3, 21, 21},
    {"fo_overhead", Control::modeButton, 121, 3, 20, 22, "HDG", 121, 3, 21, 21},
    {"fo_overhead", Control::testButton, 5, 27, 18, 18, "TEST", 5, 27, 18, 18},
    {"fo_overhead", Control::readout, 27, 36, 36, 10, "ALT", 27, 36, 36, 10},
    {"fo_overhead", Control::rocker, 27, 50, 41, 15, "", 27, 50, 41, 15},
    {"fo_overhead", Control::readout, 71, 36, 36, 10, "V/S", 71, 36, 36, 10},
    {"fo_overhead", Control::rocker, 70, 50, 43, 15, "", 70, 50, 43, 15},
    {"fo_overhead", Control::readout, 118, 36, 22, 10, "HDG", 118, 36, 22, 10},
    {"fo_overhead", Control::rocker, 110, 50, 43, 15, "", 110, 50, 43, 15},
    // Engine start.
    {"fo_overhead", Control::handle, 160, 0, 50, 50, "L HANDLE", 158, -2, 53, 59},
    {"fo_overhead", Control::magneto, 215, 30, 65, 48, "MAG 1", 213, 29, 63, 65, 1},
    {"fo_overhead", Control::startButton, 258, 10, 15, 15, "1", 258, 10, 15, 15},
    {"fo_overhead", Control::ignitionCut, 285, 5, 10, 38, "IGN CUT", 280, -3, 14, 48},
    {"fo_overhead", Control::startButton, 303, 10, 15, 15, "2", 303, 10, 15, 15},
    {"fo_overhead", Control::magneto, 295, 30, 65, 48, "MAG 2", 299, 30, 67, 65, -1},
    {"fo_overhead", Control::lampButton, 332, 20, 10, 10, "LT 2", 334, 22, 3, 3},
    {"fo_overhead", Control::handle, 370, 0, 50, 50, "R HANDLE", 370, -2, 53, 59},
    // Start selectors and engine switches.
    {"fo_overhead", Control::threeWay, 441, 5, 14, 55, "SEL A", 439, 20, 15, 26},
    {"fo_overhead", Control::threeWay, 468, 5, 14, 55, "SEL B", 466, 20, 15, 26},
    {"fo_overhead", Control::threeWay, 498, 5, 14, 55, "START", 496, 20, 15, 26},
    {"fo_overhead", Control::toggle, 527, 15, 14, 40, "ENG 1", 525, 20, 16, 26},
    {"fo_overhead", Control::toggle, 552, 15, 14, 40, "ENG 2", 550, 20, 16, 26},
    // Systems switches 11 to 16 (13 and 14 ganged).
    {"fo_overhead", Control::toggle, 577, 15, 14, 40, "11", 577, 18, 16, 35},
    {"fo_overhead", Control::toggle, 601, 15, 14, 40, "12", 601, 18, 16, 35},
    {"fo_overhead", Control::toggle, 625, 15, 14, 40, "13", 625, 22, 15, 22},
    {"fo_overhead", Control::toggle, 647, 15, 14, 40, "14", 647, 22, 15, 22},
    {"fo_overhead", Control::toggle, 669, 15, 14, 40, "15", 669, 22, 15, 22},
    {"fo_overhead", Control::toggle, 691, 15, 14, 40, "16", 691, 22, 15, 22},
    // Radio 3 and the transponder.
    {"fo_overhead", Control::readout, 720, 10, 44, 10, "RADIO 3", 720, 10, 44, 10},
    {"fo_overhead", Control::radioKnob, 720, 30, 15, 20, "WHOLE", 720, 30, 15, 20},
    {"fo_overhead", Control::lampButton, 739, 20, 10, 10, "LT 3", 740, 23, 3, 3},
    {"fo_overhead", Control::radioKnob, 745, 30, 15, 20, "FRAC", 745, 30, 15, 20},
    {"fo_overhead", Control::readout, 797, 10, 34, 10, "XPDR", 797, 10, 34, 10},
    {"fo_overhead", Control::radioKnob, 780, 30, 10, 10, "1000", 780, 30, 10, 10},
    {"fo_overhead", Control::radioKnob, 795, 30, 10, 10, "100", 795, 30, 10, 10},
    {"fo_overhead", Control::radioKnob, 815, 30, 10, 10, "10", 815, 30, 10, 10},
    {"fo_overhead", Control::radioKnob, 830, 30, 10, 10, "1", 830, 30, 10, 10},
    {"fo_overhead", Control::pushButton, 780, 50, 15, 15, "LT 4", 786, 9, 3, 3},
    {"fo_overhead", Control::pushButton, 820, 50, 15, 15, "LT 4", 786, 9, 3, 3},
    // Systems switches 17 to 22.
    {"fo_overhead", Control::toggle, 852, 15, 14, 40, "17", 852, 24, 15, 22},
    {"fo_overhead", Control::toggle, 882, 15, 14, 40, "18", 882, 24, 15, 22},
    {"fo_overhead", Control::toggle, 912, 15, 14, 40, "19", 912, 24, 15, 22},
    {"fo_overhead", Control::toggle, 942, 15, 14, 40, "20", 942, 24, 15, 22},
    {"fo_overhead", Control::toggle, 971, 15, 14, 40, "21", 971, 24, 15, 22},
    {"fo_overhead", Control::toggle, 1001, 15, 14, 40, "22", 1001, 24, 15, 22},
};

// Ganged switches: one switch with two levers, linked on the placard.
struct Gang {
    const char* module;
    int firstX, secondX;  // the levers' control rectangles' x
};
inline constexpr Gang gangs[] = {{"captain_overhead", 43, 66}, {"fo_overhead", 625, 647}};

}  // namespace p9vpanel
