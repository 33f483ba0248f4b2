// The simulator's own numbers, written once: the variable tokens the gauges read (with the form
// each is delivered in, its unit and where a simulator at rest has it), the key events and the
// panel command they send, the cursor numbers and image flags of their records, and the
// magneto block the two overheads share. Modules, the panel host, its web page and the tests
// all take them from here. Uses nothing but the language; every table is constant data.
#pragma once

#include <cstdint>

namespace sim {

// ---- variable tokens ----

// Engine 2's token is always engine 1's plus 35.
namespace token {
inline constexpr uint32_t adfFrequency = 16;          // BCD digits
inline constexpr uint32_t adfExtended = 17;           // the extended form is shown while not 0
inline constexpr uint32_t adfExtendedDigits = 18;     // leading digit and fraction of the extended form
inline constexpr uint32_t lamp21 = 21;
inline constexpr uint32_t radio23 = 23;               // BCD frequency
inline constexpr uint32_t radio24 = 24;
inline constexpr uint32_t lamp26 = 26;
inline constexpr uint32_t radio27 = 27;
inline constexpr uint32_t lamp29 = 29;
inline constexpr uint32_t transponderCode = 38;       // BCD code
inline constexpr uint32_t altitude = 74;
inline constexpr uint32_t altimeterSettingHpa = 75;   // shown in whole units
inline constexpr uint32_t altimeterSettingInHg = 76;  // shown with two decimals
inline constexpr uint32_t compassHeading = 83;
inline constexpr uint32_t autopilotMaster = 103;
inline constexpr uint32_t autopilotNav = 105;
inline constexpr uint32_t autopilotHeading = 106;
inline constexpr uint32_t autopilotHeadingReadout = 107;
inline constexpr uint32_t autopilotAltitude = 108;
inline constexpr uint32_t autopilotAltitudeReadout = 109;
inline constexpr uint32_t autopilotApproach = 111;
inline constexpr uint32_t autopilotLocalizer = 112;
inline constexpr uint32_t autopilotVerticalSpeedReadout = 120;
inline constexpr uint32_t engine1MagnetoSync = 131;
inline constexpr uint32_t engine1Magneto = 132;
inline constexpr uint32_t engine1Rpm = 136;  // also the fuel pressure needle
inline constexpr uint32_t engine1CylinderHeadTemperature = 144;  // also the carburettor air needle
inline constexpr uint32_t engine1OilTemperature = 147;
inline constexpr uint32_t engine1OilPressure = 148;  // also the manifold pressure needle's companion
inline constexpr uint32_t engine1ManifoldPressure = 152;
inline constexpr uint32_t engine2MagnetoSync = 166;
inline constexpr uint32_t engine2Magneto = 167;
inline constexpr uint32_t engine2Rpm = 171;
inline constexpr uint32_t engine2CylinderHeadTemperature = 179;
inline constexpr uint32_t engine2OilTemperature = 182;
inline constexpr uint32_t engine2OilPressure = 183;
inline constexpr uint32_t engine2ManifoldPressure = 187;
inline constexpr uint32_t altimeterSettingUnit = 335;  // 0: inches of mercury, else hectopascals
inline constexpr uint32_t outsideAirTemperature = 350;
}  // namespace token

// How the simulator delivers a variable into a ModuleVar's value slot: a double, or a 32-bit
// integer in the first four bytes (binary-coded decimal frequencies and codes, magneto
// positions).
enum class Form : uint8_t { number, integer };

// How a variable is shown to a person: in decimal, or in hexadecimal where its digits are
// binary-coded decimal.
enum class Notation : uint8_t { decimal, hexadecimal };

// One point of a variable's unit scale: the value a person reads in the variable's unit, and
// the value the simulator delivers for it.
struct ScalePoint {
    double shown;
    double delivered;
};

// A simulator variable as the host offers it. The delivered value for a reading is linear
// between the points of `scale` (and beyond its ends along the nearest segment). The engine
// instruments read nonlinear scales: their variables come in the simulator's own units, and
// the points are those where the instrument's face prints a reading (the reading laws of
// engines/calibration.h, kept in step by a test), so a value set in rpm or degrees puts the
// needle on that graduation.
struct Variable {
    uint32_t token;
    const char* name;
    Form form;
    const char* unit;  // "" where the value is a flag, a state or a code
    ScalePoint scale[6];
    uint8_t scalePoints;
    double atRest;      // the delivered value of a simulator at rest: on the ground, engines stopped
    double low, high;   // a sensible range to offer, in the shown unit
    Notation notation;
};

// The engine instruments turn a delivered value v into a needle value v * 600 / 4096 on their
// calibration tables; a needle value n is delivered as n * 4096 / 600.
inline constexpr double perNeedleValue = 4096.0 / 600.0;

constexpr ScalePoint needleAt(double shown, double needleValue) { return {shown, needleValue * perNeedleValue}; }

// Every variable the five gauges read, by token.
inline constexpr Variable variables[] = {
    {token::adfFrequency, "ADF frequency", Form::integer, "", {{0, 0}, {1, 1}}, 2, 0x0350, 0, 0x1799, Notation::hexadecimal},
    {token::adfExtended, "ADF extended form", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::adfExtendedDigits, "ADF extended digits", Form::integer, "", {{0, 0}, {1, 1}}, 2, 0, 0, 0x1FF, Notation::hexadecimal},
    {token::lamp21, "indicator lamp 21", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::radio23, "radio frequency 23", Form::integer, "", {{0, 0}, {1, 1}}, 2, 0x1080, 0, 0x9999, Notation::hexadecimal},
    {token::radio24, "radio frequency 24", Form::integer, "", {{0, 0}, {1, 1}}, 2, 0x1130, 0, 0x9999, Notation::hexadecimal},
    {token::lamp26, "indicator lamp 26", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::radio27, "radio frequency 27", Form::integer, "", {{0, 0}, {1, 1}}, 2, 0x1850, 0, 0x9999, Notation::hexadecimal},
    {token::lamp29, "indicator lamp 29", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::transponderCode, "transponder code", Form::integer, "", {{0, 0}, {1, 1}}, 2, 0x1200, 0, 0x7777, Notation::hexadecimal},
    {token::altitude, "altitude", Form::number, "ft", {{0, 0}, {1, 1}}, 2, 0, -1000, 20000, Notation::decimal},
    {token::altimeterSettingHpa, "altimeter setting", Form::number, "hPa", {{0, 0}, {1, 1}}, 2, 1013.25, 950, 1050, Notation::decimal},
    {token::altimeterSettingInHg, "altimeter setting", Form::number, "inHg", {{0, 0}, {1, 1}}, 2, 29.92, 28, 31, Notation::decimal},
    {token::compassHeading, "compass heading", Form::number, "deg", {{0, 0}, {1, 1}}, 2, 0, 0, 360, Notation::decimal},
    {token::autopilotMaster, "autopilot master", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::autopilotNav, "autopilot NAV mode", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::autopilotHeading, "autopilot HDG mode", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::autopilotHeadingReadout, "autopilot heading", Form::number, "deg", {{0, 0}, {1, 1}}, 2, 0, 0, 360, Notation::decimal},
    {token::autopilotAltitude, "autopilot ALT mode", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::autopilotAltitudeReadout, "autopilot altitude", Form::number, "ft", {{0, 0}, {1, 1}}, 2, 0, 0, 30000, Notation::decimal},
    {token::autopilotApproach, "autopilot APP mode", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::autopilotLocalizer, "autopilot LOC mode", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::autopilotVerticalSpeedReadout, "autopilot vertical speed", Form::number, "ft/min", {{0, 0}, {1, 1}}, 2, 0, -3000, 3000, Notation::decimal},
    {token::engine1MagnetoSync, "engine 1 magneto sync condition", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::engine1Magneto, "engine 1 magneto position", Form::integer, "", {{0, 0}, {1, 1}}, 2, 0, 0, 3, Notation::decimal},
    {token::engine1Rpm, "engine 1 RPM", Form::number, "rpm", {needleAt(0, 0), needleAt(1000, 1200), needleAt(4500, 3500)}, 3, 0, 0, 3000, Notation::decimal},
    {token::engine1CylinderHeadTemperature, "engine 1 cylinder-head temperature", Form::number, "degC",
     {needleAt(0, 0), needleAt(100, 50), needleAt(160, 1000), needleAt(230, 2000), needleAt(300, 4000)}, 5,
     15 * 0.5 * perNeedleValue, 0, 300, Notation::decimal},
    {token::engine1OilTemperature, "engine 1 oil temperature", Form::number, "degC",
     {needleAt(-50, 0), needleAt(-15, 500), needleAt(25, 1000), needleAt(75, 1800), needleAt(150, 4000)}, 5,
     875 * perNeedleValue, -50, 150, Notation::decimal},
    {token::engine1OilPressure, "engine 1 oil pressure", Form::number, "psi", {needleAt(0, 0), needleAt(150, 5000)}, 2, 0, 0, 150, Notation::decimal},
    {token::engine1ManifoldPressure, "engine 1 manifold pressure", Form::number, "inHg", {needleAt(10, 500), needleAt(60, 4875)}, 2,
     (500 + 19.92 * 87.5) * perNeedleValue, 10, 60, Notation::decimal},
    {token::engine2MagnetoSync, "engine 2 magneto sync condition", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::engine2Magneto, "engine 2 magneto position", Form::integer, "", {{0, 0}, {1, 1}}, 2, 0, 0, 3, Notation::decimal},
    {token::engine2Rpm, "engine 2 RPM", Form::number, "rpm", {needleAt(0, 0), needleAt(1000, 1200), needleAt(4500, 3500)}, 3, 0, 0, 3000, Notation::decimal},
    {token::engine2CylinderHeadTemperature, "engine 2 cylinder-head temperature", Form::number, "degC",
     {needleAt(0, 0), needleAt(100, 50), needleAt(160, 1000), needleAt(230, 2000), needleAt(300, 4000)}, 5,
     15 * 0.5 * perNeedleValue, 0, 300, Notation::decimal},
    {token::engine2OilTemperature, "engine 2 oil temperature", Form::number, "degC",
     {needleAt(-50, 0), needleAt(-15, 500), needleAt(25, 1000), needleAt(75, 1800), needleAt(150, 4000)}, 5,
     875 * perNeedleValue, -50, 150, Notation::decimal},
    {token::engine2OilPressure, "engine 2 oil pressure", Form::number, "psi", {needleAt(0, 0), needleAt(150, 5000)}, 2, 0, 0, 150, Notation::decimal},
    {token::engine2ManifoldPressure, "engine 2 manifold pressure", Form::number, "inHg", {needleAt(10, 500), needleAt(60, 4875)}, 2,
     (500 + 19.92 * 87.5) * perNeedleValue, 10, 60, Notation::decimal},
    {token::altimeterSettingUnit, "altimeter setting unit", Form::number, "", {{0, 0}, {1, 1}}, 2, 0, 0, 1, Notation::decimal},
    {token::outsideAirTemperature, "outside air temperature", Form::number, "degC", {{0, 0}, {256, 1}}, 2, 15.0 / 256, -50, 50,
     Notation::decimal},
};

constexpr const Variable* findVariable(uint32_t t) {
    for (const Variable& v : variables)
        if (v.token == t) return &v;
    return nullptr;
}

// The delivered value for a reading in the variable's unit, and back.
constexpr double deliveredFor(const Variable& v, double shown) {
    int i = 1;
    while (i + 1 < v.scalePoints && shown > v.scale[i].shown) ++i;
    const ScalePoint a = v.scale[i - 1], b = v.scale[i];
    return a.delivered + (shown - a.shown) * (b.delivered - a.delivered) / (b.shown - a.shown);
}

constexpr double shownFor(const Variable& v, double delivered) {
    int i = 1;
    while (i + 1 < v.scalePoints && delivered > v.scale[i].delivered) ++i;
    const ScalePoint a = v.scale[i - 1], b = v.scale[i];
    return a.shown + (delivered - a.delivered) * (b.shown - a.shown) / (b.delivered - a.delivered);
}

// ---- key events and the panel command ----

// Every key event is sent with the parameter 0.
namespace key {
inline constexpr uint32_t autopilotMaster = 65580;
inline constexpr uint32_t radio23WholeDown = 65636;
inline constexpr uint32_t radio23WholeUp = 65637;
inline constexpr uint32_t radio23FractionDown = 65638;
inline constexpr uint32_t radio23FractionUp = 65639;
inline constexpr uint32_t radio24WholeDown = 65640;
inline constexpr uint32_t radio24WholeUp = 65641;
inline constexpr uint32_t radio24FractionDown = 65642;
inline constexpr uint32_t radio24FractionUp = 65643;
inline constexpr uint32_t radio27WholeDown = 65644;
inline constexpr uint32_t radio27WholeUp = 65645;
inline constexpr uint32_t radio27FractionDown = 65646;
inline constexpr uint32_t radio27FractionUp = 65647;
inline constexpr uint32_t adfHundredsUp = 65648;
inline constexpr uint32_t adfTensUp = 65649;
inline constexpr uint32_t adfUnitsUp = 65650;
inline constexpr uint32_t transponderThousandsUp = 65651;
inline constexpr uint32_t transponderHundredsUp = 65652;
inline constexpr uint32_t transponderTensUp = 65653;
inline constexpr uint32_t transponderUnitsUp = 65654;
inline constexpr uint32_t autopilotLocalizer = 65723;
inline constexpr uint32_t autopilotApproach = 65724;
inline constexpr uint32_t autopilotNav = 65729;
inline constexpr uint32_t autopilotHeading = 65798;
inline constexpr uint32_t autopilotAltitude = 65799;
inline constexpr uint32_t lampButton26 = 65842;
inline constexpr uint32_t lampButton29 = 65843;
inline constexpr uint32_t lampButton21 = 65846;
inline constexpr uint32_t headingReadoutUp = 65879;
inline constexpr uint32_t headingReadoutDown = 65880;
inline constexpr uint32_t altimeterSettingUp = 65883;
inline constexpr uint32_t altimeterSettingDown = 65884;
inline constexpr uint32_t altitudeReadoutUp = 65892;
inline constexpr uint32_t altitudeReadoutDown = 65893;
inline constexpr uint32_t verticalSpeedReadoutUp = 65894;
inline constexpr uint32_t verticalSpeedReadoutDown = 65895;
// Each engine's six magneto events: set magneto to 0, 1, 2, 3, starter, ignition cut.
inline constexpr uint32_t engine1MagnetoSet0 = 65927;
inline constexpr uint32_t engine1Starter = 65931;
inline constexpr uint32_t engine1IgnitionCut = 65932;
inline constexpr uint32_t engine2MagnetoSet0 = 65933;
inline constexpr uint32_t engine2Starter = 65937;
inline constexpr uint32_t engine2IgnitionCut = 65938;
inline constexpr uint32_t leftHandlePush = 66003;
inline constexpr uint32_t leftHandlePull = 66007;
inline constexpr uint32_t rightHandlePush = 66008;
inline constexpr uint32_t rightHandlePull = 66012;
inline constexpr uint32_t switch942On = 66049;
inline constexpr uint32_t switch942Off = 66050;
inline constexpr uint32_t switch90On = 66052;
inline constexpr uint32_t switch90Off = 66053;
inline constexpr uint32_t switch971On = 66056;
inline constexpr uint32_t switch971Off = 66057;
inline constexpr uint32_t captainGangedSwitchesOn = 66059;
inline constexpr uint32_t captainGangedSwitchesOff = 66060;
inline constexpr uint32_t cowlFlapsOpen = 66064;
inline constexpr uint32_t cowlFlapsClose = 66065;
inline constexpr uint32_t cowlFlapsTrail = 66066;
inline constexpr uint32_t foGangedSwitchesOn = 66072;
inline constexpr uint32_t foGangedSwitchesOff = 66073;
}  // namespace key

struct KeyEventName {
    uint32_t number;
    const char* name;
};

// What each key event the gauges send does, for logs and pages.
inline constexpr KeyEventName keyEventNames[] = {
    {key::autopilotMaster, "autopilot master"},
    {key::radio23WholeDown, "radio 23 whole part down"},
    {key::radio23WholeUp, "radio 23 whole part up"},
    {key::radio23FractionDown, "radio 23 fraction down"},
    {key::radio23FractionUp, "radio 23 fraction up"},
    {key::radio24WholeDown, "radio 24 whole part down"},
    {key::radio24WholeUp, "radio 24 whole part up"},
    {key::radio24FractionDown, "radio 24 fraction down"},
    {key::radio24FractionUp, "radio 24 fraction up"},
    {key::radio27WholeDown, "radio 27 whole part down"},
    {key::radio27WholeUp, "radio 27 whole part up"},
    {key::radio27FractionDown, "radio 27 fraction down"},
    {key::radio27FractionUp, "radio 27 fraction up"},
    {key::adfHundredsUp, "ADF hundreds up"},
    {key::adfTensUp, "ADF tens up"},
    {key::adfUnitsUp, "ADF units up"},
    {key::transponderThousandsUp, "transponder thousands up"},
    {key::transponderHundredsUp, "transponder hundreds up"},
    {key::transponderTensUp, "transponder tens up"},
    {key::transponderUnitsUp, "transponder units up"},
    {key::autopilotLocalizer, "autopilot LOC mode"},
    {key::autopilotApproach, "autopilot APP mode"},
    {key::autopilotNav, "autopilot NAV mode"},
    {key::autopilotHeading, "autopilot HDG mode"},
    {key::autopilotAltitude, "autopilot ALT mode"},
    {key::lampButton26, "button of lamp 26"},
    {key::lampButton29, "button of lamp 29"},
    {key::lampButton21, "button of lamp 21"},
    {key::headingReadoutUp, "autopilot heading up"},
    {key::headingReadoutDown, "autopilot heading down"},
    {key::altimeterSettingUp, "altimeter setting up"},
    {key::altimeterSettingDown, "altimeter setting down"},
    {key::altitudeReadoutUp, "autopilot altitude up"},
    {key::altitudeReadoutDown, "autopilot altitude down"},
    {key::verticalSpeedReadoutUp, "autopilot vertical speed up"},
    {key::verticalSpeedReadoutDown, "autopilot vertical speed down"},
    {key::engine1MagnetoSet0, "engine 1 magneto to 0"},
    {key::engine1MagnetoSet0 + 1, "engine 1 magneto to 1"},
    {key::engine1MagnetoSet0 + 2, "engine 1 magneto to 2"},
    {key::engine1MagnetoSet0 + 3, "engine 1 magneto to 3"},
    {key::engine1Starter, "engine 1 starter"},
    {key::engine1IgnitionCut, "engine 1 ignition cut"},
    {key::engine2MagnetoSet0, "engine 2 magneto to 0"},
    {key::engine2MagnetoSet0 + 1, "engine 2 magneto to 1"},
    {key::engine2MagnetoSet0 + 2, "engine 2 magneto to 2"},
    {key::engine2MagnetoSet0 + 3, "engine 2 magneto to 3"},
    {key::engine2Starter, "engine 2 starter"},
    {key::engine2IgnitionCut, "engine 2 ignition cut"},
    {key::leftHandlePush, "left handle pushed in"},
    {key::leftHandlePull, "left handle pulled out"},
    {key::rightHandlePush, "right handle pushed in"},
    {key::rightHandlePull, "right handle pulled out"},
    {key::switch942On, "switch 942 on"},
    {key::switch942Off, "switch 942 off"},
    {key::switch90On, "switch 90 on"},
    {key::switch90Off, "switch 90 off"},
    {key::switch971On, "switch 971 on"},
    {key::switch971Off, "switch 971 off"},
    {key::captainGangedSwitchesOn, "captain's ganged switches on"},
    {key::captainGangedSwitchesOff, "captain's ganged switches off"},
    {key::cowlFlapsOpen, "cowl flaps open"},
    {key::cowlFlapsClose, "cowl flaps close"},
    {key::cowlFlapsTrail, "cowl flaps trail"},
    {key::foGangedSwitchesOn, "first officer's ganged switches on"},
    {key::foGangedSwitchesOff, "first officer's ganged switches off"},
};

constexpr const char* keyEventName(uint32_t number) {
    for (const KeyEventName& k : keyEventNames)
        if (k.number == number) return k.name;
    return nullptr;
}

// The one panel command a gauge sends: the captain's leftmost toggle sends it after its flip.
inline constexpr uint32_t toggleCommand = 32;

// ---- records ----

// Cursor numbers of mouse rectangles. An adjuster's two halves turn one way each; -1 stands in
// the parent and end records.
enum class Cursor : int32_t {
    none = -1,
    increase = 1,
    decrease = 2,
    push = 3,
    pull = 4,
    hand = 5,
};

struct CursorName {
    Cursor cursor;
    const char* name;
};

inline constexpr CursorName cursorNames[] = {
    {Cursor::increase, "increase"}, {Cursor::decrease, "decrease"}, {Cursor::push, "push"},
    {Cursor::pull, "pull"},         {Cursor::hand, "hand"},
};

// Mouse flag words: the adjusters' halves carry one, every other cursor another.
inline constexpr uint32_t adjusterMouseFlags = 0x20200000u;
inline constexpr uint32_t pointerMouseFlags = 0x20000000u;

constexpr uint32_t mouseFlagsFor(Cursor c) {
    return c == Cursor::increase || c == Cursor::decrease ? adjusterMouseFlags : pointerMouseFlags;
}

// Image flag bits of an element header: its image is drawn, black in it is transparent, it is
// lit at night. Faces carry drawn; needles, switches, levers and the altimeter's setting
// windows drawn and transparent; readouts transparent and lit; lamps and lit buttons all three.
namespace imageFlags {
inline constexpr int32_t drawn = 0x1;
inline constexpr int32_t transparent = 0x2;
inline constexpr int32_t lit = 0x4;
inline constexpr int32_t face = drawn;
inline constexpr int32_t overlay = drawn | transparent;
inline constexpr int32_t readout = transparent | lit;
inline constexpr int32_t lamp = drawn | transparent | lit;
}  // namespace imageFlags

// ---- the magneto block ----

// The 12 bytes both overheads map in the named shared-memory object: the simulator's magneto
// coding of each engine and whether the ignition is cut (1) or normal (0).
struct MagnetoBlock {
    int32_t engine1Magneto;
    int32_t engine2Magneto;
    int32_t ignitionCut;
};
static_assert(sizeof(MagnetoBlock) == 12);

inline constexpr const char magnetoBlockName[] = "P9VMagnetoSharedMemoryObject";

}  // namespace sim
