// The captain's half of the overhead panel, "QTX-K7M-Captains-Overhead-FS98-v1s": every element
// and mouse rectangle of the gauge, row for row in the order of its element and mouse tables,
// built from the overhead families. Elements at x 1023 or more, or y 85 or more, lie outside
// the background and are never seen: they are the part of the shared readout set this gauge
// hides. Uses the frame, the overhead families and the platform seam through them; never the
// host.
#include "captain_overhead.h"

#include "frame/content.h"
#include "magneto.h"
#include "readouts.h"
#include "sound/player.h"
#include "switches.h"

// One cache entry for each of the six sounds the module carries.
constinit SoundCacheEntries<6> soundCacheEntries{};
// constinit makes the entries and the cache built over them initialised statically, before any
// code of the module runs.
constinit SoundCache soundCache = soundCacheOver(soundCacheEntries);

namespace {

// The module's WAVE resources (captain_overhead.rc): the first officer's sounds under ids of
// their own.
constexpr int32_t switchClick = 9001;
// magnetoClick is played by the magneto selectors and, along with ignitionCutSound, by the
// ignition cut lever; knobClick is played by the radio, ADF and transponder knob rectangles.
constexpr int32_t magnetoClick = 9201;
constexpr int32_t knobClick = 9401;
// selectorSound fills the second and third slots of selectorB's sound list, and longToggleSound is
// used only by the upper halves of the two engine toggles.
constexpr int32_t selectorSound = 9601;
constexpr int32_t longToggleSound = 9801;
constexpr int32_t ignitionCutSound = 9901;

// Switch instances. Each record names the icons its functions write and the sounds and events
// of its rectangles; the templates stamp one function per record (and position or half).
constexpr PositionSwitch selectorA{selectorAIcon, selectorAPosition, {switchClick, switchClick, switchClick}};
// selectorB differs from selectorA only in its sounds: the second and third entries play
// selectorSound instead of the click.
constexpr PositionSwitch selectorB{selectorBIcon, selectorBPosition, {switchClick, selectorSound, selectorSound}};
// The starter selector has one record per engine. Each names both selector icons, the ignition cut
// lever icon, that engine's toggle and that engine's starter key event, so its functions reach the
// other switches' icons and the engine's starter event.
constexpr StarterSelector starterSelector{
    starterSelectorIcon, starterPosition, switchClick,
    {{selectorAIcon, selectorBIcon, ignitionCutLeverIcon, engine1Toggle, sim::key::engine1Starter},
     {selectorAIcon, selectorBIcon, ignitionCutLeverIcon, engine2Toggle, sim::key::engine2Starter}}};

// buttonStripToggle drives the button strip icon, which has no token or law of its own.
constexpr Toggle buttonStripToggle{buttonStrip, switchClick};
// The leftmost toggle is the one control of either overhead that also sends the panel command.
constexpr Toggle commandToggleSwitch{commandToggle, switchClick, true};
// Each numbered toggle drives the icon of the same name, whose number is its x position.
constexpr Toggle toggle20Switch{toggle20, switchClick};
constexpr Toggle toggle117Switch{toggle117, switchClick};
constexpr Toggle toggle155Switch{toggle155, switchClick};
constexpr Toggle toggle181Switch{toggle181, switchClick};
constexpr Toggle toggle210Switch{toggle210, switchClick};
// Each engine toggle has two rectangles on the same icon: the upper half plays longToggleSound and
// the lower half plays the plain click.
constexpr Toggle engine1ToggleUpper{engine1Toggle, longToggleSound};
constexpr Toggle engine1ToggleLower{engine1Toggle, switchClick};
constexpr Toggle engine2ToggleUpper{engine2Toggle, longToggleSound};
constexpr Toggle engine2ToggleLower{engine2Toggle, switchClick};
constexpr Toggle toggle1017Switch{toggle1017, switchClick};

// The ganged switch drives two icons together, so a click on either pair of rectangles (x 43 or x
// 66) moves both. They share one state and the pair of key events (off, on).
constexpr EventSwitch gangedSwitch{{&gangedSwitch43, &gangedSwitch66}, gangedSwitchState, switchClick,
                                   {sim::key::captainGangedSwitchesOff, sim::key::captainGangedSwitchesOn}};
// A single-icon event switch; the null second pointer leaves that icon slot empty.
constexpr EventSwitch eventSwitch90Switch{{&eventSwitch90, nullptr}, eventSwitch90State, switchClick,
                                          {sim::key::switch90Off, sim::key::switch90On}};

// Each handle has its own state and its own push and pull key events.
constexpr Handle leftHandle{leftHandleIcon, leftHandleState, switchClick, sim::key::leftHandlePush,
                            sim::key::leftHandlePull};
constexpr Handle rightHandle{rightHandleIcon, rightHandleState, switchClick, sim::key::rightHandlePush,
                             sim::key::rightHandlePull};

// Each magneto selector names the engine it steps, and both play magnetoClick.
constexpr MagnetoSelector engine1Selector{magnetoEngine1, magnetoClick};
constexpr MagnetoSelector engine2Selector{magnetoEngine2, magnetoClick};
// The ignition cut lever plays ignitionCutSound and magnetoClick.
constexpr IgnitionCutLever ignitionCutLever{ignitionCutSound, magnetoClick};

// The tree: the background holds the compass window, which holds the card; the card holds the
// chain from the frequency readout #4 down to #35 and the four radio readouts #38 to #41; the
// AUTO lamp #11 also holds the two decimal readouts #36 and #37.
constinit NextList underCompassCard[] = {element(frequency24Readout), element(frequency27Readout),
                                         element(extendedFrequencyReadout), element(frequency23Readout),
                                         element(codeReadout), nullptr};
// Both lists end with a null entry. threeDigitReadout also carries the main chain on through its
// own next, to the ignition cut lever.
constinit NextList underAutoLamp[] = {element(threeDigitReadout), element(fiveDigitReadout),
                                      element(signedFourDigitReadout), nullptr};

}  // namespace

// The shared state of the position, event and handle switches starts at 0. It is defined outside
// the anonymous namespace, so it has external linkage.
constinit int32_t selectorAPosition = 0;
constinit int32_t selectorBPosition = 0;
constinit int32_t starterPosition = 0;
constinit int32_t gangedSwitchState = 0;
constinit int32_t eventSwitch90State = 0;
constinit int32_t leftHandleState = 0;
constinit int32_t rightHandleState = 0;

// Elements, in the order of the element table.
constinit StaticImageElement background =
    staticImage({.imageId = 1000, .x = 0, .y = 0, .imageFlags = imageFlags::face, .next = followedBy<compassWindow>});
constinit StaticImageElement compassWindow =
    staticImage({.imageId = 3600, .x = 690, .y = 134, .imageFlags = imageFlags::face, .next = followedBy<compassCard>});
// The card moves horizontally with the compass heading over 0 to 360 through compassCardX. The
// vertical axis has token 0 and a range of 0 to 0. Its next is the list of readouts under the
// card.
constinit MovingImageElement compassCard =
    movingImage({.imageId = 3800, .x = 712, .y = 175, .imageFlags = imageFlags::overlay, .next = underCompassCard,
                 .failure = compassFailure},
                {.xToken = sim::token::compassHeading, .xLaw = compassCardX, .xMin = 0, .xMax = 360, .yToken = 0,
                 .yLaw = compassCardY, .yMin = 0, .yMax = 0});
// The first child of the card and the head of the long chain that follows through next links. It
// shows radio24 as BCD frequency text in a 44 by 10 box of up to 6 characters.
constinit StringElement frequency24Readout =
    string({.x = 313, .y = 10, .imageFlags = imageFlags::readout, .next = followedBy<buttonStrip>,
            .failure = frequency24Failure},
           readout({.tokens = {sim::token::radio24, 0, 0}, .law = bcdFrequencyText<frequency24Readout>, .boxWidth = 44,
                    .boxHeight = 10, .maxChars = 6, .highlights = frequency24Highlights}));
// The button strip has no token or law; its two states are set by buttonStripToggle's rectangle at
// x 445.
constinit IconElement buttonStrip =
    icon({.imageId = 3410, .x = 443, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<locLamp>},
         {.stateCount = 2});
// Each of the five mode lamps has three states and uses lampFailure. LOC, APP and NAV use
// armedTestState, while ALT and HDG use zeroTestStateWithFlag, each with the lit law given.
constinit IconElement locLamp =
    icon({.imageId = 3010, .x = 540, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<appLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotLocalizer, .law = armedTestState<hdgLampLit>, .stateCount = 3});
constinit IconElement appLamp =
    icon({.imageId = 2810, .x = 518, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<navLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotApproach, .law = armedTestState<altLampLit>, .stateCount = 3});
constinit IconElement navLamp =
    icon({.imageId = 2610, .x = 496, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<altLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotNav, .law = armedTestState<hdgLampLit>, .stateCount = 3});
constinit IconElement altLamp =
    icon({.imageId = 2410, .x = 474, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<hdgLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotAltitude, .law = zeroTestStateWithFlag<altLampLit>, .stateCount = 3});
constinit IconElement hdgLamp =
    icon({.imageId = 3210, .x = 562, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<autoLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotHeading, .law = zeroTestStateWithFlag<hdgLampLit>, .stateCount = 3});
// AUTO sits at the same x 443, y 3 as the button strip, and it is the one lamp with a child list,
// the readouts under it.
constinit IconElement autoLamp =
    icon({.imageId = 2210, .x = 443, .y = 3, .imageFlags = imageFlags::lamp, .next = underAutoLamp,
          .failure = lampFailure},
         {.token = sim::token::autopilotMaster, .law = zeroTestState, .stateCount = 3});
// The autopilot heading readout, three characters wide with extraFlags 2. Its next continues the
// chain into the magneto cluster.
constinit StringElement threeDigitReadout =
    string({.x = 558, .y = 36, .imageFlags = imageFlags::readout, .extraFlags = 2,
            .next = followedBy<ignitionCutLeverIcon>, .failure = readoutFailure},
           readout({.tokens = {sim::token::autopilotHeadingReadout, 0, 0},
                    .law = roundedThreeDigitText<threeDigitReadout>, .boxWidth = 22, .boxHeight = 10, .maxChars = 3}));
// The lever, both magneto selectors and both handles take their state from laws with no token; the
// lever and selectors share magnetoClusterFailure.
constinit IconElement ignitionCutLeverIcon =
    icon({.imageId = 2000, .x = 730, .y = -3, .imageFlags = imageFlags::overlay,
          .next = followedBy<engine2MagnetoSelector>, .failure = magnetoClusterFailure},
         {.law = ignitionCutState, .stateCount = 2});
// engine2's selector comes before engine1's in the table. Both have four states, given by
// magnetoState for their own engine.
constinit IconElement engine2MagnetoSelector =
    icon({.imageId = 1800, .x = 748, .y = 30, .imageFlags = imageFlags::overlay,
          .next = followedBy<engine1MagnetoSelector>, .failure = magnetoClusterFailure},
         {.law = magnetoState<magnetoEngine2>, .stateCount = 4});
constinit IconElement engine1MagnetoSelector =
    icon({.imageId = 1600, .x = 658, .y = 29, .imageFlags = imageFlags::overlay, .next = followedBy<rightHandleIcon>,
          .failure = magnetoClusterFailure},
         {.law = magnetoState<magnetoEngine1>, .stateCount = 4});
// Both handles use image 1200 and the same handleState law, at x 812 and x 600.
constinit IconElement rightHandleIcon =
    icon({.imageId = 1200, .x = 812, .y = -2, .imageFlags = imageFlags::overlay, .next = followedBy<leftHandleIcon>},
         {.law = handleState, .stateCount = 2});
constinit IconElement leftHandleIcon =
    icon({.imageId = 1200, .x = 600, .y = -2, .imageFlags = imageFlags::overlay, .next = followedBy<greenDot21>},
         {.law = handleState, .stateCount = 2});
// Green dots 21 and 26 lie on the background, while 29, at x 1333, is one of the hidden elements.
constinit IconElement greenDot21 =
    icon({.imageId = 4200, .x = 397, .y = 23, .imageFlags = imageFlags::lamp, .next = followedBy<greenDot29>,
          .failure = lampFailure},
         {.token = sim::token::lamp21, .law = zeroTestState, .stateCount = 2});
constinit IconElement greenDot29 =
    icon({.imageId = 4200, .x = 1333, .y = 23, .imageFlags = imageFlags::lamp, .next = followedBy<greenDot26>,
          .failure = lampFailure},
         {.token = sim::token::lamp29, .law = zeroTestState, .stateCount = 2});
constinit IconElement greenDot26 =
    icon({.imageId = 4200, .x = 333, .y = 23, .imageFlags = imageFlags::lamp, .next = followedBy<toggle1017>,
          .failure = lampFailure},
         {.token = sim::token::lamp26, .law = zeroTestState, .stateCount = 2});
// From here the chain runs through the switch icons from right to left, from x 1017 down to
// commandToggle at x -2.
constinit IconElement toggle1017 =
    icon({.imageId = 5200, .x = 1017, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<engine2Toggle>},
         {.stateCount = 2});
constinit IconElement engine2Toggle =
    icon({.imageId = 5000, .x = 992, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<engine1Toggle>},
         {.stateCount = 2});
constinit IconElement engine1Toggle =
    icon({.imageId = 5000, .x = 967, .y = 20, .imageFlags = imageFlags::overlay,
          .next = followedBy<starterSelectorIcon>},
         {.stateCount = 2});
constinit IconElement starterSelectorIcon =
    icon({.imageId = 4800, .x = 938, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<selectorBIcon>},
         {.stateCount = 3});
constinit IconElement selectorBIcon =
    icon({.imageId = 4800, .x = 908, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<selectorAIcon>},
         {.stateCount = 3});
constinit IconElement selectorAIcon =
    icon({.imageId = 4800, .x = 881, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<toggle210>},
         {.stateCount = 3});
constinit IconElement toggle210 =
    icon({.imageId = 5400, .x = 210, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<toggle181>},
         {.stateCount = 2});
constinit IconElement toggle181 =
    icon({.imageId = 5400, .x = 181, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<toggle155>},
         {.stateCount = 2});
constinit IconElement toggle155 =
    icon({.imageId = 5700, .x = 155, .y = 15, .imageFlags = imageFlags::overlay, .next = followedBy<toggle117>},
         {.stateCount = 2});
constinit IconElement toggle117 =
    icon({.imageId = 4400, .x = 117, .y = 25, .imageFlags = imageFlags::overlay, .next = followedBy<eventSwitch90>},
         {.stateCount = 2});
constinit IconElement eventSwitch90 =
    icon({.imageId = 4400, .x = 90, .y = 25, .imageFlags = imageFlags::overlay, .next = followedBy<gangedSwitch66>},
         {.stateCount = 2});
constinit IconElement gangedSwitch66 =
    icon({.imageId = 4600, .x = 66, .y = 25, .imageFlags = imageFlags::overlay, .next = followedBy<gangedSwitch43>},
         {.stateCount = 2});
constinit IconElement gangedSwitch43 =
    icon({.imageId = 4600, .x = 43, .y = 25, .imageFlags = imageFlags::overlay, .next = followedBy<toggle20>},
         {.stateCount = 2});
constinit IconElement toggle20 =
    icon({.imageId = 4400, .x = 20, .y = 25, .imageFlags = imageFlags::overlay, .next = followedBy<commandToggle>},
         {.stateCount = 2});
// commandToggle has no next, so the main chain ends here. The elements after it are reached only
// through the card's list and AUTO's list.
constinit IconElement commandToggle =
    icon({.imageId = 4400, .x = -2, .y = 25, .imageFlags = imageFlags::overlay}, {.stateCount = 2});
// The autopilot altitude readout also reads the altimeter setting unit token as its second input,
// with extraFlags 1.
constinit StringElement fiveDigitReadout =
    string({.x = 467, .y = 36, .imageFlags = imageFlags::readout, .extraFlags = 1, .failure = readoutFailure},
           readout({.tokens = {sim::token::autopilotAltitudeReadout, sim::token::altimeterSettingUnit, 0},
                    .law = roundedFiveDigitText<fiveDigitReadout>, .boxWidth = 36, .boxHeight = 10, .maxChars = 5}));
// The signed readout allows 5 characters, one more than its four digits, so the sign fits.
constinit StringElement signedFourDigitReadout =
    string({.x = 511, .y = 36, .imageFlags = imageFlags::readout, .failure = readoutFailure},
           readout({.tokens = {sim::token::autopilotVerticalSpeedReadout, 0, 0},
                    .law = signedFourDigitText<signedFourDigitReadout>, .boxWidth = 36, .boxHeight = 10,
                    .maxChars = 5}));
// frequency27Readout at x 1200, and codeReadout below at x 1300, lie past the background's x 1023
// edge and so are never seen.
constinit StringElement frequency27Readout =
    string({.x = 1200, .y = 10, .imageFlags = imageFlags::readout, .failure = frequency27Failure},
           readout({.tokens = {sim::token::radio27, 0, 0}, .law = bcdFrequencyText<frequency27Readout>, .boxWidth = 44,
                    .boxHeight = 10, .maxChars = 6, .highlights = frequency27Highlights}));
// The ADF readout reads three tokens, the frequency and the two extended ones, and shows up to 4
// characters with textFormat 0.
constinit StringElement extendedFrequencyReadout =
    string({.x = 375, .y = 10, .imageFlags = imageFlags::readout, .failure = extendedFrequencyFailure},
           readout({.tokens = {sim::token::adfFrequency, sim::token::adfExtended, sim::token::adfExtendedDigits},
                    .law = bcdExtendedFrequencyText<extendedFrequencyReadout>, .boxWidth = 36, .boxHeight = 10,
                    .maxChars = 4, .textFormat = 0, .highlights = extendedFrequencyHighlights}));
// Built like the radio24 readout, but for radio23 at x 249.
constinit StringElement frequency23Readout =
    string({.x = 249, .y = 10, .imageFlags = imageFlags::readout, .failure = frequency23Failure},
           readout({.tokens = {sim::token::radio23, 0, 0}, .law = bcdFrequencyText<frequency23Readout>, .boxWidth = 44,
                    .boxHeight = 10, .maxChars = 6, .highlights = frequency23Highlights}));
// The transponder code uses its own BCD code law and highlights.
constinit StringElement codeReadout =
    string({.x = 1300, .y = 10, .imageFlags = imageFlags::readout, .failure = codeFailure},
           readout({.tokens = {sim::token::transponderCode, 0, 0}, .law = bcdCodeText<codeReadout>, .boxWidth = 44,
                    .boxHeight = 10, .maxChars = 6, .highlights = codeHighlights}));

// Mouse rectangles, in the order of the mouse table. Rectangles 13 to 18 make the panel
// system send their key event itself; every other one runs its family instance.
constinit MouseRect mouseList[] = {
    parentRect(),
    childRect({600, 0, 50, 25}, Cursor::push, setHandle<leftHandle, HandleMove::push>),
    childRect({600, 25, 50, 25}, Cursor::pull, setHandle<leftHandle, HandleMove::pull>),
    childRect({810, 0, 50, 25}, Cursor::push, setHandle<rightHandle, HandleMove::push>),
    childRect({810, 25, 50, 25}, Cursor::pull, setHandle<rightHandle, HandleMove::pull>),
    childRect({660, 30, 30, 28}, Cursor::hand, magnetoStepUp<engine1Selector>),
    childRect({690, 60, 30, 18}, Cursor::hand, magnetoStepDown<engine1Selector>),
    childRect({780, 30, 30, 28}, Cursor::hand, magnetoStepUp<engine2Selector>),
    childRect({750, 60, 30, 18}, Cursor::hand, magnetoStepDown<engine2Selector>),
    childRect({732, 25, 10, 18}, Cursor::hand, cutIgnition<ignitionCutLever>),
    childRect({732, 5, 10, 13}, Cursor::hand, restoreIgnition<ignitionCutLever>),
    childRect({705, 10, 15, 15}, Cursor::hand, pressStarterButton<sim::key::engine1Starter>),
    childRect({750, 10, 15, 15}, Cursor::hand, pressStarterButton<sim::key::engine2Starter>),
    keyRect({550, 50, 18, 15}, Cursor::decrease, sim::key::headingReadoutDown),
    keyRect({575, 50, 18, 15}, Cursor::increase, sim::key::headingReadoutUp),
    keyRect({467, 50, 18, 15}, Cursor::decrease, sim::key::altitudeReadoutDown),
    keyRect({490, 50, 18, 15}, Cursor::increase, sim::key::altitudeReadoutUp),
    keyRect({510, 50, 18, 15}, Cursor::decrease, sim::key::verticalSpeedReadoutDown),
    keyRect({535, 50, 18, 15}, Cursor::increase, sim::key::verticalSpeedReadoutUp),
    childRect({442, 3, 28, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotMaster}>),  // AUTO
    childRect({561, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotHeading}>),  // HDG
    childRect({472, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotAltitude}>),  // ALT
    childRect({495, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotNav}>),  // NAV
    childRect({517, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotApproach}>),  // APP
    childRect({540, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotLocalizer}>),  // LOC
    childRect({445, 27, 18, 18}, Cursor::hand, toggleSwitch<buttonStripToggle>),
    childRect({332, 20, 10, 10}, Cursor::hand, pressButton<Button{switchClick, sim::key::lampButton26}>),
    childRect({315, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio24WholeDown}>),
    childRect({315, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio24WholeUp}>),
    childRect({340, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio24FractionDown}>),
    childRect({340, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio24FractionUp}>),
    childRect({1332, 20, 10, 10}, Cursor::hand, pressButton<Button{switchClick, sim::key::lampButton29}>),
    childRect({1315, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio27WholeDown}>),
    childRect({1315, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio27WholeUp}>),
    childRect({1340, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio27FractionDown}>),
    childRect({1340, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio27FractionUp}>),
    childRect({390, 20, 10, 10}, Cursor::hand, pressButton<Button{switchClick, sim::key::lampButton21}>),
    childRect({375, 30, 10, 20}, Cursor::increase, pressButton<Button{knobClick, sim::key::adfHundredsUp}>),
    childRect({390, 30, 10, 20}, Cursor::increase, pressButton<Button{knobClick, sim::key::adfTensUp}>),
    childRect({405, 30, 10, 20}, Cursor::increase, pressButton<Button{knobClick, sim::key::adfUnitsUp}>),
    childRect({250, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio23WholeDown}>),
    childRect({250, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio23WholeUp}>),
    childRect({275, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio23FractionDown}>),
    childRect({275, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio23FractionUp}>),
    childRect({1415, 40, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::transponderThousandsUp}>),
    childRect({1415, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::transponderHundredsUp}>),
    childRect({1440, 40, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::transponderTensUp}>),
    childRect({1440, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::transponderUnitsUp}>),
    childRect({-2, 15, 14, 40}, Cursor::hand, toggleSwitch<commandToggleSwitch>),
    childRect({20, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle20Switch>),
    childRect({43, 15, 14, 20}, Cursor::hand, setSwitchWithEvent<gangedSwitch, 1>),
    childRect({43, 35, 14, 20}, Cursor::hand, setSwitchWithEvent<gangedSwitch, 0>),
    childRect({66, 15, 14, 20}, Cursor::hand, setSwitchWithEvent<gangedSwitch, 1>),
    childRect({66, 35, 14, 20}, Cursor::hand, setSwitchWithEvent<gangedSwitch, 0>),
    childRect({90, 15, 14, 20}, Cursor::hand, setSwitchWithEvent<eventSwitch90Switch, 1>),
    childRect({90, 35, 14, 20}, Cursor::hand, setSwitchWithEvent<eventSwitch90Switch, 0>),
    childRect({117, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle117Switch>),
    childRect({155, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle155Switch>),
    childRect({181, 15, 14, 30}, Cursor::hand, toggleSwitch<toggle181Switch>),
    childRect({210, 15, 14, 30}, Cursor::hand, toggleSwitch<toggle210Switch>),
    childRect({881, 5, 14, 20}, Cursor::hand, setSwitchPosition<selectorA, 1>),
    childRect({881, 27, 14, 10}, Cursor::hand, setSwitchPosition<selectorA, 0>),
    childRect({881, 40, 14, 20}, Cursor::hand, setSwitchPosition<selectorA, 2>),
    childRect({908, 5, 14, 20}, Cursor::hand, setSwitchPosition<selectorB, 1>),
    childRect({908, 27, 14, 10}, Cursor::hand, setSwitchPosition<selectorB, 0>),
    childRect({908, 40, 14, 20}, Cursor::hand, setSwitchPosition<selectorB, 2>),
    childRect({938, 5, 14, 20}, Cursor::hand, setStarterPosition<starterSelector, 1>),
    childRect({938, 27, 14, 10}, Cursor::hand, setStarterPosition<starterSelector, 0>),
    childRect({938, 40, 14, 20}, Cursor::hand, setStarterPosition<starterSelector, 2>),
    childRect({967, 15, 14, 20}, Cursor::hand, toggleSwitch<engine1ToggleUpper>),
    childRect({967, 35, 14, 20}, Cursor::hand, toggleSwitch<engine1ToggleLower>),
    childRect({992, 15, 14, 20}, Cursor::hand, toggleSwitch<engine2ToggleUpper>),
    childRect({992, 35, 14, 20}, Cursor::hand, toggleSwitch<engine2ToggleLower>),
    childRect({1017, 20, 14, 20}, Cursor::hand, toggleSwitch<toggle1017Switch>),
    endRect(),
};

// The root pointer lives at namespace scope so the binding and the header can both hold its
// address.
constinit ElementHeader* rootElement = element(background);

namespace {
// Ties the root, the mouse table and the header together as the template argument of
// overheadRoutines; &gaugeHeader is taken before its definition below. The mouse table starts with
// parentRect and ends with endRect. Each two-rectangle switch sets 1 on its upper half and 0 on
// its lower half, and each selector's three rectangles set 1, 0 and 2 from top to bottom.
constexpr GaugeBinding gauge{&rootElement, mouseList, &gaugeHeader};
}  // namespace

// The exported header names the gauge, its root and the routines stamped for this binding. It is
// constinit, so it is in place before any code runs.
constinit GaugeHeader gaugeHeader =
    makeGaugeHeader("QTX-K7M-Captains-Overhead-FS98-v1s", &rootElement, overheadRoutines<gauge>, 140);
