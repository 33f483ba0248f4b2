// The first officer's overhead strip, "QTX-K7M-FO-Overhead-FS98-v1s": every element and mouse
// rectangle of the gauge, row for row in the order of its element and mouse tables, built from
// the overhead families. Elements at x 1023 or more, or y 85 or more, lie outside the
// background and are never seen: they are the part of the shared readout set this gauge hides.
// Uses the frame, the overhead families and the platform seam through them; never the host.
#include "fo_overhead.h"

#include "frame/content.h"
#include "magneto.h"
#include "readouts.h"
#include "sound/player.h"
#include "switches.h"

// One cache entry for each of the eight sounds the module carries.
constinit SoundCacheEntries<8> soundCacheEntries{};
// The cache is built over the entry array defined just above, so that array must be initialized
// first, which its earlier definition in this file provides. Its eight entries match the eight
// WAVE ids below, and the duplicated short toggle counts as two.
constinit SoundCache soundCache = soundCacheOver(soundCacheEntries);

namespace {

// The module's WAVE resources (fo_overhead.rc). The short toggle sound is carried twice.
constexpr int32_t switchClick = 9001;
// Used by both magneto selectors and, as the second sound, by the ignition cut lever.
constexpr int32_t magnetoClick = 9101;
// Played by every radio, ADF and transponder knob rectangle; no switch or lamp button uses it.
constexpr int32_t knobClick = 9201;
// Only selector B uses this sound, for the two positions other than its first.
constexpr int32_t selectorSound = 9301;
// Only the upper halves of the two engine toggles play this; their lower halves click with
// switchClick.
constexpr int32_t longToggleSound = 9401;
// The ignition cut lever's own sound; it is named nowhere else.
constexpr int32_t ignitionCutSound = 9501;
// Only toggle882Switch plays this id.
constexpr int32_t shortToggleSound = 9601;
// The same sound under a second id, played only by toggle912Switch, so each of the two toggles has
// its own resource.
constexpr int32_t shortToggleSoundAgain = 9701;

// Switch instances. Each record names the icons its functions write and the sounds and events
// of its rectangles; the templates stamp one function per record (and position or half).
constexpr PositionSwitch selectorA{selectorAIcon, selectorAPosition, {switchClick, switchClick, switchClick}};
// Three sounds, one for each position the selector's rectangles can set (0, 1 and 2). Selector A
// clicks the same way in every position, while B plays selectorSound for two of them.
constexpr PositionSwitch selectorB{selectorBIcon, selectorBPosition, {switchClick, selectorSound, selectorSound}};
// One record per engine, engine 1 first. Each names both position-selector icons, the ignition cut
// lever icon, that engine's toggle icon and that engine's starter key. All three starter
// rectangles share switchClick and write starterPosition.
constexpr StarterSelector starterSelector{
    starterSelectorIcon, starterPosition, switchClick,
    {{selectorAIcon, selectorBIcon, ignitionCutLeverIcon, engine1Toggle, sim::key::engine1Starter},
     {selectorAIcon, selectorBIcon, ignitionCutLeverIcon, engine2Toggle, sim::key::engine2Starter}}};

// Writes the button strip icon. Its only rectangle is the 18 by 18 one at (5, 27), just under the
// AUTO button.
constexpr Toggle buttonStripToggle{buttonStrip, switchClick};
// Both orange-dot rectangles, at x 820 and x 780, run this same instance, so either one flips the
// one icon.
constexpr Toggle orangeDotToggle{orangeDot, switchClick};
// The engine toggles each get two instances on one icon. The half that is clicked picks the sound,
// but both halves flip the same engine toggle icon.
constexpr Toggle engine1ToggleUpper{engine1Toggle, longToggleSound};
constexpr Toggle engine1ToggleLower{engine1Toggle, switchClick};
constexpr Toggle engine2ToggleUpper{engine2Toggle, longToggleSound};
constexpr Toggle engine2ToggleLower{engine2Toggle, switchClick};
// Each instance from here down writes the toggle icon that carries the same number and is driven
// by one 14 by 40 rectangle. The exception is toggle1001Switch, whose rectangle is 14 by 20.
constexpr Toggle toggle577Switch{toggle577, switchClick};
constexpr Toggle toggle601Switch{toggle601, switchClick};
constexpr Toggle toggle669Switch{toggle669, switchClick};
constexpr Toggle toggle691Switch{toggle691, switchClick};
constexpr Toggle toggle852Switch{toggle852, switchClick};
constexpr Toggle toggle882Switch{toggle882, shortToggleSound};
constexpr Toggle toggle912Switch{toggle912, shortToggleSoundAgain};
constexpr Toggle toggle1001Switch{toggle1001, switchClick};

// One state drives two icons. The rectangles over both the 625 and the 647 icon run this instance,
// so a click on either sets gangedSwitchState and moves both icons together. Events are indexed by
// the value set: 0 sends the Off key and 1 the On key.
constexpr EventSwitch gangedSwitch{{&gangedSwitch625, &gangedSwitch647}, gangedSwitchState, switchClick,
                                   {sim::key::foGangedSwitchesOff, sim::key::foGangedSwitchesOn}};
// A single-icon event switch: the second icon slot is null, and gangedSwitch is the only
// EventSwitch here that fills both slots.
constexpr EventSwitch eventSwitch942Switch{{&eventSwitch942, nullptr}, eventSwitch942State, switchClick,
                                           {sim::key::switch942Off, sim::key::switch942On}};
// Laid out like the 942 switch. Its upper rectangle at (971, 15) sets 1 and its lower one at (971,
// 35) sets 0.
constexpr EventSwitch eventSwitch971Switch{{&eventSwitch971, nullptr}, eventSwitch971State, switchClick,
                                           {sim::key::switch971Off, sim::key::switch971On}};

// Only this gauge's left handle sends its pull event a second time once it has come out.
constexpr Handle leftHandle{leftHandleIcon,          leftHandleState,          switchClick,
                            sim::key::leftHandlePush, sim::key::leftHandlePull, true};
// Leaves the last field unset, so it lacks the second pull event the left handle gets. Its push
// and pull rectangles are the upper and lower halves of the 50 by 50 area at x 370.
constexpr Handle rightHandle{rightHandleIcon, rightHandleState, switchClick, sim::key::rightHandlePush,
                             sim::key::rightHandlePull};

// Names the magneto value that the engine 1 magneto icon's law, magnetoState<magnetoEngine1>,
// reads. The step-up rectangle sits at (215, 30) and the step-down one at (250, 60).
constexpr MagnetoSelector engine1Selector{magnetoEngine1, magnetoClick};
// The engine 2 counterpart. Its step-up rectangle is at (330, 30) and its step-down one at (295,
// 60), so the two step-down areas sit between the step-up ones.
constexpr MagnetoSelector engine2Selector{magnetoEngine2, magnetoClick};
// The cut rectangle at (285, 25) and the restore rectangle at (285, 5) both run this instance. The
// icon at (280, -3) reads its state through ignitionCutState.
constexpr IgnitionCutLever ignitionCutLever{ignitionCutSound, magnetoClick};

// The tree: the background holds the compass window, which holds the card; the card holds the
// chain from the frequency readout #4 down to #39 and the four radio readouts #42 to #45; the
// AUTO lamp #11 also holds the two decimal readouts #40 and #41.
constinit NextList underCompassCard[] = {element(frequency24Readout), element(frequency27Readout),
                                         element(extendedFrequencyReadout), element(frequency23Readout),
                                         element(codeReadout), nullptr};
// Null-terminated like the card's list. It holds three readouts, and only the first, the
// three-digit readout, continues. From it the followedBy chain runs through the ignition lever,
// the magnetos, the handles, the green dots, the switch icons and the orange dot, down to the
// blank placard.
constinit NextList underAutoLamp[] = {element(threeDigitReadout), element(fiveDigitReadout),
                                      element(signedFourDigitReadout), nullptr};

}  // namespace

// State the switch families keep between clicks. Everything starts at zero: for the three
// selectors that is the position their middle rectangle (y 27) sets, and for the event switches
// and the ganged pair it is the value their lower rectangles set.
constinit int32_t selectorAPosition = 0;
constinit int32_t selectorBPosition = 0;
constinit int32_t starterPosition = 0;
constinit int32_t gangedSwitchState = 0;
constinit int32_t eventSwitch942State = 0;
constinit int32_t eventSwitch971State = 0;
constinit int32_t leftHandleState = 0;
constinit int32_t rightHandleState = 0;

// Elements, in the order of the element table.
constinit StaticImageElement background =
    staticImage({.imageId = 1000, .x = 0, .y = 0, .imageFlags = imageFlags::face, .next = followedBy<compassWindow>});
// At y 134 this lies below the 85 limit of the background, so the window and the card inside it
// are never seen. They still anchor the card's list of readouts.
constinit StaticImageElement compassWindow =
    staticImage({.imageId = 3600, .x = 250, .y = 134, .imageFlags = imageFlags::face, .next = followedBy<compassCard>});
// Only the x axis moves, following the compass heading over 0 to 360 through compassCardX. The y
// token is zero and yMin equals yMax, so y never changes. Its next is a list, which makes the card
// the parent of five readouts rather than the head of a chain.
constinit MovingImageElement compassCard =
    movingImage({.imageId = 3800, .x = 270, .y = 175, .imageFlags = imageFlags::overlay, .next = underCompassCard,
                 .failure = compassFailure},
                {.xToken = sim::token::compassHeading, .xLaw = compassCardX, .xMin = 0, .xMax = 360, .yToken = 0,
                 .yLaw = compassCardY, .yMin = 0, .yMax = 0});
// Hidden at x 1313 (1313 ≥ 1023), yet it heads the long chain, so every visible lamp, switch and
// readout after it depends on this link. The law is templated on the readout itself and fits up to
// 6 characters in a 44 by 10 box.
constinit StringElement frequency24Readout =
    string({.x = 1313, .y = 10, .imageFlags = imageFlags::readout, .next = followedBy<buttonStrip>,
            .failure = frequency24Failure},
           readout({.tokens = {sim::token::radio24, 0, 0}, .law = bcdFrequencyText<frequency24Readout>, .boxWidth = 44,
                    .boxHeight = 10, .maxChars = 6, .highlights = frequency24Highlights}));
// Has no token or law: toggleSwitch<buttonStripToggle> writes its two states directly. It shares
// position (2, 3) with the AUTO lamp.
constinit IconElement buttonStrip =
    icon({.imageId = 3410, .x = 2, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<locLamp>},
         {.stateCount = 2});
// The LOC lamp takes the autopilot localizer token through the armed law templated on hdgLampLit,
// the same flag the NAV lamp names. Its button is the 20 by 22 rectangle at x 100.
constinit IconElement locLamp =
    icon({.imageId = 3010, .x = 99, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<appLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotLocalizer, .law = armedTestState<hdgLampLit>, .stateCount = 3});
// APP reads the approach token through the armed law templated on altLampLit. It is the only armed
// lamp that names that flag.
constinit IconElement appLamp =
    icon({.imageId = 2810, .x = 77, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<navLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotApproach, .law = armedTestState<altLampLit>, .stateCount = 3});
constinit IconElement navLamp =
    icon({.imageId = 2610, .x = 55, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<altLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotNav, .law = armedTestState<hdgLampLit>, .stateCount = 3});
// ALT and HDG use the zero-test law that also carries a flag, altLampLit here and hdgLampLit for
// HDG. These are the same flags the armed-law lamps name.
constinit IconElement altLamp =
    icon({.imageId = 2410, .x = 33, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<hdgLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotAltitude, .law = zeroTestStateWithFlag<altLampLit>, .stateCount = 3});
constinit IconElement hdgLamp =
    icon({.imageId = 3210, .x = 121, .y = 3, .imageFlags = imageFlags::lamp, .next = followedBy<autoLamp>,
          .failure = lampFailure},
         {.token = sim::token::autopilotHeading, .law = zeroTestStateWithFlag<hdgLampLit>, .stateCount = 3});
// The only lamp whose next is a list. The elements after it hang from underAutoLamp, so a change
// to that list reshapes the rest of the chain.
constinit IconElement autoLamp =
    icon({.imageId = 2210, .x = 2, .y = 3, .imageFlags = imageFlags::lamp, .next = underAutoLamp,
          .failure = lampFailure},
         {.token = sim::token::autopilotMaster, .law = zeroTestState, .stateCount = 3});
// Shows the autopilot heading readout in 3 characters. Its value changes only through the two key
// rectangles at x 110 and x 135, y 50, which the panel system itself turns into heading down and
// up events.
constinit StringElement threeDigitReadout =
    string({.x = 118, .y = 36, .imageFlags = imageFlags::readout, .extraFlags = 2,
            .next = followedBy<ignitionCutLeverIcon>, .failure = readoutFailure},
           readout({.tokens = {sim::token::autopilotHeadingReadout, 0, 0},
                    .law = roundedThreeDigitText<threeDigitReadout>, .boxWidth = 22, .boxHeight = 10, .maxChars = 3}));
// Has no token: ignitionCutState derives the two states. It shares magnetoClusterFailure with both
// magneto icons, so one failure affects the whole cluster.
constinit IconElement ignitionCutLeverIcon =
    icon({.imageId = 2000, .x = 280, .y = -3, .imageFlags = imageFlags::overlay,
          .next = followedBy<engine2MagnetoSelector>, .failure = magnetoClusterFailure},
         {.law = ignitionCutState, .stateCount = 2});
// Four states from magnetoState<magnetoEngine2>. It appears in the chain before the engine 1
// selector even though it lies to its right.
constinit IconElement engine2MagnetoSelector =
    icon({.imageId = 1800, .x = 299, .y = 30, .imageFlags = imageFlags::overlay,
          .next = followedBy<engine1MagnetoSelector>, .failure = magnetoClusterFailure},
         {.law = magnetoState<magnetoEngine2>, .stateCount = 4});
constinit IconElement engine1MagnetoSelector =
    icon({.imageId = 1600, .x = 213, .y = 29, .imageFlags = imageFlags::overlay, .next = followedBy<rightHandleIcon>,
          .failure = magnetoClusterFailure},
         {.law = magnetoState<magnetoEngine1>, .stateCount = 4});
// Both handle icons use image 1200 and the untemplated handleState law. The state of each handle
// is kept in rightHandleState or leftHandleState, which the Handle records name.
constinit IconElement rightHandleIcon =
    icon({.imageId = 1200, .x = 370, .y = -2, .imageFlags = imageFlags::overlay, .next = followedBy<leftHandleIcon>},
         {.law = handleState, .stateCount = 2});
constinit IconElement leftHandleIcon =
    icon({.imageId = 1200, .x = 158, .y = -2, .imageFlags = imageFlags::overlay, .next = followedBy<greenDot21>},
         {.law = handleState, .stateCount = 2});
// At x 1396 this dot is hidden, as are its button at x 1390 and green dot 26 at x 1333. Only green
// dot 29 at x 740 is on the strip.
constinit IconElement greenDot21 =
    icon({.imageId = 4200, .x = 1396, .y = 23, .imageFlags = imageFlags::lamp, .next = followedBy<greenDot29>,
          .failure = lampFailure},
         {.token = sim::token::lamp21, .law = zeroTestState, .stateCount = 2});
constinit IconElement greenDot29 =
    icon({.imageId = 4200, .x = 740, .y = 23, .imageFlags = imageFlags::lamp, .next = followedBy<greenDot26>,
          .failure = lampFailure},
         {.token = sim::token::lamp29, .law = zeroTestState, .stateCount = 2});
constinit IconElement greenDot26 =
    icon({.imageId = 4200, .x = 1333, .y = 23, .imageFlags = imageFlags::lamp, .next = followedBy<toggle1001>,
          .failure = lampFailure},
         {.token = sim::token::lamp26, .law = zeroTestState, .stateCount = 2});
// At x 1001 it still lies inside the background (1001 < 1023); its 14-wide rectangle ends at 1015.
constinit IconElement toggle1001 =
    icon({.imageId = 4400, .x = 1001, .y = 24, .imageFlags = imageFlags::overlay, .next = followedBy<eventSwitch971>},
         {.stateCount = 2});
constinit IconElement eventSwitch971 =
    icon({.imageId = 4400, .x = 971, .y = 24, .imageFlags = imageFlags::overlay, .next = followedBy<eventSwitch942>},
         {.stateCount = 2});
constinit IconElement eventSwitch942 =
    icon({.imageId = 4400, .x = 942, .y = 24, .imageFlags = imageFlags::overlay, .next = followedBy<toggle912>},
         {.stateCount = 2});
constinit IconElement toggle912 =
    icon({.imageId = 4400, .x = 912, .y = 24, .imageFlags = imageFlags::overlay, .next = followedBy<toggle882>},
         {.stateCount = 2});
constinit IconElement toggle882 =
    icon({.imageId = 4400, .x = 882, .y = 24, .imageFlags = imageFlags::overlay, .next = followedBy<toggle852>},
         {.stateCount = 2});
// The only switch icon using image 6200; its neighbours use 4400.
constinit IconElement toggle852 =
    icon({.imageId = 6200, .x = 852, .y = 24, .imageFlags = imageFlags::overlay, .next = followedBy<toggle691>},
         {.stateCount = 2});
constinit IconElement toggle691 =
    icon({.imageId = 4400, .x = 691, .y = 22, .imageFlags = imageFlags::overlay, .next = followedBy<toggle669>},
         {.stateCount = 2});
constinit IconElement toggle669 =
    icon({.imageId = 4400, .x = 669, .y = 22, .imageFlags = imageFlags::overlay, .next = followedBy<gangedSwitch647>},
         {.stateCount = 2});
// Together with the 625 icon, written through the gangedSwitch record, so the two always show the
// same state.
constinit IconElement gangedSwitch647 =
    icon({.imageId = 4400, .x = 647, .y = 22, .imageFlags = imageFlags::overlay, .next = followedBy<gangedSwitch625>},
         {.stateCount = 2});
constinit IconElement gangedSwitch625 =
    icon({.imageId = 4400, .x = 625, .y = 22, .imageFlags = imageFlags::overlay, .next = followedBy<toggle601>},
         {.stateCount = 2});
constinit IconElement toggle601 =
    icon({.imageId = 5200, .x = 601, .y = 18, .imageFlags = imageFlags::overlay, .next = followedBy<toggle577>},
         {.stateCount = 2});
constinit IconElement toggle577 =
    icon({.imageId = 5200, .x = 577, .y = 18, .imageFlags = imageFlags::overlay, .next = followedBy<engine2Toggle>},
         {.stateCount = 2});
constinit IconElement engine2Toggle =
    icon({.imageId = 5000, .x = 550, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<engine1Toggle>},
         {.stateCount = 2});
constinit IconElement engine1Toggle =
    icon({.imageId = 5000, .x = 525, .y = 20, .imageFlags = imageFlags::overlay,
          .next = followedBy<starterSelectorIcon>},
         {.stateCount = 2});
// Three states, matching the three position rectangles at x 498 that set starterPosition to 1, 0
// or 2.
constinit IconElement starterSelectorIcon =
    icon({.imageId = 4800, .x = 496, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<selectorBIcon>},
         {.stateCount = 3});
constinit IconElement selectorBIcon =
    icon({.imageId = 4800, .x = 466, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<selectorAIcon>},
         {.stateCount = 3});
constinit IconElement selectorAIcon =
    icon({.imageId = 4800, .x = 439, .y = 20, .imageFlags = imageFlags::overlay, .next = followedBy<orangeDot>},
         {.stateCount = 3});
// Two states, flipped by either rectangle at y 50. It is also the last link before the placard
// that ends the chain.
constinit IconElement orangeDot =
    icon({.imageId = 4300, .x = 786, .y = 9, .imageFlags = imageFlags::lamp, .next = followedBy<blankPlacard>},
         {.stateCount = 2});
// Nothing writes it: it always shows 6000, which is entirely black.
constinit IconElement blankPlacard =
    icon({.imageId = 6000, .x = 0, .y = 0, .imageFlags = imageFlags::overlay}, {.stateCount = 2});
// Has no next, so it ends one branch of underAutoLamp. It reads the altitude readout and the
// altimeter setting unit as its first two tokens and shows 5 characters in a 36-wide box.
constinit StringElement fiveDigitReadout =
    string({.x = 27, .y = 36, .imageFlags = imageFlags::readout, .extraFlags = 1, .failure = readoutFailure},
           readout({.tokens = {sim::token::autopilotAltitudeReadout, sim::token::altimeterSettingUnit, 0},
                    .law = roundedFiveDigitText<fiveDigitReadout>, .boxWidth = 36, .boxHeight = 10, .maxChars = 5}));
// Shows the vertical speed readout, set through the key rectangles at x 70 and x 95. Like the
// five-digit readout it allows 5 characters in a 36-wide box.
constinit StringElement signedFourDigitReadout =
    string({.x = 71, .y = 36, .imageFlags = imageFlags::readout, .failure = readoutFailure},
           readout({.tokens = {sim::token::autopilotVerticalSpeedReadout, 0, 0},
                    .law = signedFourDigitText<signedFourDigitReadout>, .boxWidth = 36, .boxHeight = 10,
                    .maxChars = 5}));
// One of five leaves of the compass card's list. It sits at x 720, y 10, inside the background,
// even though its parent card is hidden.
constinit StringElement frequency27Readout =
    string({.x = 720, .y = 10, .imageFlags = imageFlags::readout, .failure = frequency27Failure},
           readout({.tokens = {sim::token::radio27, 0, 0}, .law = bcdFrequencyText<frequency27Readout>, .boxWidth = 44,
                    .boxHeight = 10, .maxChars = 6, .highlights = frequency27Highlights}));
// The only readout that sets its own font and text format, and the only one that uses all three
// token slots. It fits 3 characters in a 22-wide box, and its three up rectangles at x 1375 to
// 1405 are hidden with it.
constinit StringElement extendedFrequencyReadout =
    string({.x = 1388, .y = 10, .imageFlags = imageFlags::readout, .failure = extendedFrequencyFailure},
           readout({.tokens = {sim::token::adfFrequency, sim::token::adfExtended, sim::token::adfExtendedDigits},
                    .law = bcdExtendedFrequencyText<extendedFrequencyReadout>, .boxWidth = 22, .boxHeight = 10,
                    .maxChars = 3, .fontFace = "Courier New", .textFormat = 0,
                    .highlights = extendedFrequencyHighlights}));
constinit StringElement frequency23Readout =
    string({.x = 1249, .y = 10, .imageFlags = imageFlags::readout, .failure = frequency23Failure},
           readout({.tokens = {sim::token::radio23, 0, 0}, .law = bcdFrequencyText<frequency23Readout>, .boxWidth = 44,
                    .boxHeight = 10, .maxChars = 6, .highlights = frequency23Highlights}));
// A visible readout of 4 characters. Its four up rectangles at x 780, 795, 815 and 830, y 30, step
// the digits from thousands down to units.
constinit StringElement codeReadout =
    string({.x = 797, .y = 10, .imageFlags = imageFlags::readout, .failure = codeFailure},
           readout({.tokens = {sim::token::transponderCode, 0, 0}, .law = bcdCodeText<codeReadout>, .boxWidth = 34,
                    .boxHeight = 10, .maxChars = 4, .highlights = codeHighlights}));

// Mouse rectangles, in the order of the mouse table. Rectangles 13 to 18 make the panel
// system send their key event itself; every other one runs its family instance.
constinit MouseRect mouseList[] = {
    parentRect(),
    childRect({160, 0, 50, 25}, Cursor::push, setHandle<leftHandle, HandleMove::push>),
    childRect({160, 25, 50, 25}, Cursor::pull, setHandle<leftHandle, HandleMove::pull>),
    childRect({370, 0, 50, 25}, Cursor::push, setHandle<rightHandle, HandleMove::push>),
    childRect({370, 25, 50, 25}, Cursor::pull, setHandle<rightHandle, HandleMove::pull>),
    childRect({215, 30, 30, 28}, Cursor::hand, magnetoStepUp<engine1Selector>),
    childRect({250, 60, 30, 18}, Cursor::hand, magnetoStepDown<engine1Selector>),
    childRect({330, 30, 30, 28}, Cursor::hand, magnetoStepUp<engine2Selector>),
    childRect({295, 60, 30, 18}, Cursor::hand, magnetoStepDown<engine2Selector>),
    childRect({285, 25, 10, 18}, Cursor::hand, cutIgnition<ignitionCutLever>),
    childRect({285, 5, 10, 13}, Cursor::hand, restoreIgnition<ignitionCutLever>),
    childRect({258, 10, 15, 15}, Cursor::hand, pressStarterButton<sim::key::engine1Starter>),
    childRect({303, 10, 15, 15}, Cursor::hand, pressStarterButton<sim::key::engine2Starter>),
    keyRect({110, 50, 18, 15}, Cursor::decrease, sim::key::headingReadoutDown),
    keyRect({135, 50, 18, 15}, Cursor::increase, sim::key::headingReadoutUp),
    keyRect({27, 50, 18, 15}, Cursor::decrease, sim::key::altitudeReadoutDown),
    keyRect({50, 50, 18, 15}, Cursor::increase, sim::key::altitudeReadoutUp),
    keyRect({70, 50, 18, 15}, Cursor::decrease, sim::key::verticalSpeedReadoutDown),
    keyRect({95, 50, 18, 15}, Cursor::increase, sim::key::verticalSpeedReadoutUp),
    childRect({2, 3, 28, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotMaster}>),    // AUTO
    childRect({121, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotHeading}>),  // HDG
    childRect({32, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotAltitude}>),   // ALT
    childRect({55, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotNav}>),   // NAV
    childRect({77, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotApproach}>),   // APP
    childRect({100, 3, 20, 22}, Cursor::hand, pressButton<Button{switchClick, sim::key::autopilotLocalizer}>),  // LOC
    childRect({5, 27, 18, 18}, Cursor::hand, toggleSwitch<buttonStripToggle>),
    childRect({332, 20, 10, 10}, Cursor::hand, pressButton<Button{switchClick, sim::key::lampButton26}>),
    childRect({1315, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio24WholeDown}>),
    childRect({1315, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio24WholeUp}>),
    childRect({1340, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio24FractionDown}>),
    childRect({1340, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio24FractionUp}>),
    childRect({739, 20, 10, 10}, Cursor::hand, pressButton<Button{switchClick, sim::key::lampButton29}>),
    childRect({720, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio27WholeDown}>),
    childRect({720, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio27WholeUp}>),
    childRect({745, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio27FractionDown}>),
    childRect({745, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio27FractionUp}>),
    childRect({1390, 20, 10, 10}, Cursor::hand, pressButton<Button{switchClick, sim::key::lampButton21}>),
    childRect({1375, 30, 10, 20}, Cursor::increase, pressButton<Button{knobClick, sim::key::adfHundredsUp}>),
    childRect({1390, 30, 10, 20}, Cursor::increase, pressButton<Button{knobClick, sim::key::adfTensUp}>),
    childRect({1405, 30, 10, 20}, Cursor::increase, pressButton<Button{knobClick, sim::key::adfUnitsUp}>),
    childRect({1250, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio23WholeDown}>),
    childRect({1250, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio23WholeUp}>),
    childRect({1275, 40, 15, 10}, Cursor::decrease, pressButton<Button{knobClick, sim::key::radio23FractionDown}>),
    childRect({1275, 30, 15, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::radio23FractionUp}>),
    childRect({820, 50, 15, 15}, Cursor::hand, toggleSwitch<orangeDotToggle>),
    childRect({780, 50, 15, 15}, Cursor::hand, toggleSwitch<orangeDotToggle>),
    childRect({780, 30, 10, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::transponderThousandsUp}>),
    childRect({795, 30, 10, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::transponderHundredsUp}>),
    childRect({815, 30, 10, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::transponderTensUp}>),
    childRect({830, 30, 10, 10}, Cursor::increase, pressButton<Button{knobClick, sim::key::transponderUnitsUp}>),
    childRect({441, 5, 14, 20}, Cursor::hand, setSwitchPosition<selectorA, 1>),
    childRect({441, 27, 14, 10}, Cursor::hand, setSwitchPosition<selectorA, 0>),
    childRect({441, 40, 14, 20}, Cursor::hand, setSwitchPosition<selectorA, 2>),
    childRect({468, 5, 14, 20}, Cursor::hand, setSwitchPosition<selectorB, 1>),
    childRect({468, 27, 14, 10}, Cursor::hand, setSwitchPosition<selectorB, 0>),
    childRect({468, 40, 14, 20}, Cursor::hand, setSwitchPosition<selectorB, 2>),
    childRect({498, 5, 14, 20}, Cursor::hand, setStarterPosition<starterSelector, 1>),
    childRect({498, 27, 14, 10}, Cursor::hand, setStarterPosition<starterSelector, 0>),
    childRect({498, 40, 14, 20}, Cursor::hand, setStarterPosition<starterSelector, 2>),
    childRect({527, 15, 14, 20}, Cursor::hand, toggleSwitch<engine1ToggleUpper>),
    childRect({527, 35, 14, 20}, Cursor::hand, toggleSwitch<engine1ToggleLower>),
    childRect({552, 15, 14, 20}, Cursor::hand, toggleSwitch<engine2ToggleUpper>),
    childRect({552, 35, 14, 20}, Cursor::hand, toggleSwitch<engine2ToggleLower>),
    childRect({577, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle577Switch>),
    childRect({601, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle601Switch>),
    childRect({625, 15, 14, 20}, Cursor::hand, setSwitchWithEvent<gangedSwitch, 1>),
    childRect({625, 35, 14, 20}, Cursor::hand, setSwitchWithEvent<gangedSwitch, 0>),
    childRect({647, 15, 14, 20}, Cursor::hand, setSwitchWithEvent<gangedSwitch, 1>),
    childRect({647, 35, 14, 20}, Cursor::hand, setSwitchWithEvent<gangedSwitch, 0>),
    childRect({669, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle669Switch>),
    childRect({691, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle691Switch>),
    childRect({852, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle852Switch>),
    childRect({882, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle882Switch>),
    childRect({912, 15, 14, 40}, Cursor::hand, toggleSwitch<toggle912Switch>),
    childRect({942, 15, 14, 20}, Cursor::hand, setSwitchWithEvent<eventSwitch942Switch, 1>),
    childRect({942, 35, 14, 20}, Cursor::hand, setSwitchWithEvent<eventSwitch942Switch, 0>),
    childRect({971, 15, 14, 20}, Cursor::hand, setSwitchWithEvent<eventSwitch971Switch, 1>),
    childRect({971, 35, 14, 20}, Cursor::hand, setSwitchWithEvent<eventSwitch971Switch, 0>),
    childRect({1001, 15, 14, 20}, Cursor::hand, toggleSwitch<toggle1001Switch>),
    endRect(),
};

// The one entry point into the element tree. The binding and the header both take this pointer's
// address, so the background, and through its links every element, is reached from here.
constinit ElementHeader* rootElement = element(background);

namespace {
// Must be constexpr because it is passed as a template argument to overheadRoutines, which only
// static-storage addresses allow. It refers to gaugeHeader before that object's definition, so it
// depends on the declaration from the included header.
constexpr GaugeBinding gauge{&rootElement, mouseList, &gaugeHeader};
}  // namespace

// Joins the gauge name, the root pointer and the routines instantiated for this binding. Header
// and binding point at each other only through addresses, which lets both be constant-initialized.
constinit GaugeHeader gaugeHeader =
    makeGaugeHeader("QTX-K7M-FO-Overhead-FS98-v1s", &rootElement, overheadRoutines<gauge>, 140);
