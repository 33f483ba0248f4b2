// The switch, button and lamp families, driven through each built module's own instances:
// position switches, the starter selector's interlock, toggles, event switches, handles,
// buttons and the lamp and handle laws with their flags. Uses the test bench and the shared
// memory and sound stand-ins' controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "module.h"
#include "overheads.h"
#include "sharedmem_control.h"
#include "sound_control.h"

namespace {

using namespace testbench;

// Where each module's instances are: element numbers and rectangle numbers of its tables.
struct Layout {
    // The overhead to load: its name labels the test instances and its path is the module file
    // loaded for each test.
    Overhead module;
    // Sound numbers the tests expect. switchClick is for ordinary clicks. selectorSound is for
    // selector B set to position 1 or 2. longToggleSound is for the upper half of an engine
    // toggle.
    int32_t switchClick, selectorSound, longToggleSound;
    // Icon element numbers. The positions of selector A and selector B feed the starter selector's
    // interlock.
    int selectorA, selectorB, starter;  // icons
    // Rectangle numbers indexed by the position a click selects, so index 0 is the middle part of
    // each switch.
    int selectorARects[3], selectorBRects[3], starterRects[3];  // by position 0, 1, 2
    int engineToggles[2];                                       // icons of engine 1, engine 2
    // Both halves flip the toggle; which half is clicked only chooses the sound.
    int engineToggleRects[2][2];                                // [engine][upper, lower]
    int gangedIcons[2];
    // Upper (on) and lower (off) halves of the two ganged switches. The first and second switch's
    // halves share one mouse function.
    int gangedOnRects[2], gangedOffRects[2];
    uint32_t gangedOn, gangedOff;
    int singleEventIcon, singleEventRects[2];  // on, off
    uint32_t singleOn, singleOff;
    int leftHandle, rightHandle;
    // True only for the first officer: pulling the left handle out sends its pull event a second
    // time after the handle moves.
    bool leftPullRepeats;
    // Order must match the events array in ModeButtonsClickAndSendTheirEvent, which pairs them by
    // index.
    int modeButtonRects[6];  // AUTO, HDG, ALT, NAV, APP, LOC
};

// Lets GoogleTest print a failing instance as its module name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Layout& l) { return out << l.module.name; }

// One entry per overhead, filled in Layout's field order. Moving a field in Layout shifts every
// value after it. Both overheads share the click sound, the handle icons and the mode-button
// rectangles.
const Layout layouts[] = {
    {firstOfficer, 9001, 9301, 9401, 37, 36, 35, {51, 50, 52}, {54, 53, 55}, {57, 56, 58}, {34, 33},
     {{59, 60}, {61, 62}}, {30, 29}, {65, 67}, {66, 68}, 66072, 66073, 23, {74, 75}, 66049, 66050, 17, 16, true,
     {19, 20, 21, 22, 23, 24}},
    {captain, 9001, 9601, 9801, 26, 25, 24, {61, 60, 62}, {64, 63, 65}, {67, 66, 68}, {23, 22},
     {{69, 70}, {71, 72}}, {33, 32}, {50, 52}, {51, 53}, 66059, 66060, 31, {54, 55}, 66052, 66053, 17, 16, false,
     {19, 20, 21, 22, 23, 24}},
};

// Handle rectangles, the same in both modules, indexed by handle (0 left, 1 right).
constexpr int handlePush[2] = {1, 3}, handlePull[2] = {2, 4};  // left, right
// The throttle lever icon and the ignition cut and restore rectangles, the same in both modules;
// the starter interlock tests use them.
constexpr int leverIcon = 13, cutRect = 9, restoreRect = 10;

// Parameterised over layouts: every test gets a fresh process and a newly loaded and installed
// module of that overhead.
class Switches : public testing::TestWithParam<Layout> {
protected:
    // freshProcess runs before loading so that nothing from a previous test reaches this module.
    // ASSERT_TRUE ends the test before install if the file did not load.
    void SetUp() override {
        freshProcess();
        module = std::make_unique<Module>(l().module.path);
        ASSERT_TRUE(module->loaded());
        module->install();
    }
    // Guarded because a test that rebuilds the module can leave the pointer empty if a step fails.
    void TearDown() override {
        if (module) module->kill();
    }

    const Layout& l() const { return GetParam(); }
    Module& m() { return *module; }
    // Reads the icon's stored variable. To see what the icon's law makes of it, tests call
    // evaluate instead.
    double value(int icon) { return m().icon(icon).variable.value; }

    // Clears the panel log and marks the sound count first, so afterwards keyEvents and sounds
    // hold only what this one click caused. Returns the mouse function's result.
    int32_t click(int rect) {
        panel().clearLog();
        uint32_t mark = platformSoundPlayCount();
        int32_t result = m().click(rect);
        sounds = m().soundsSince(mark);
        return result;
    }

    std::unique_ptr<Module> module;
    // Overwritten by every click(); it holds the sounds of the latest click only.
    std::vector<int32_t> sounds;
};

// One click on a part of selector B and what must follow: the shown position and which of the two
// sounds plays.
struct PositionStep {
    int position;
    double shown;
    bool selectorSound;  // else the switch click
    const char* reason;
};

// The steps run in order on one module, so each starts where the previous one left the switch. For
// example, step four reaches 2 straight from 1 without passing through 0.
TEST_P(Switches, PositionSwitchMovesStraightToTheClickedPositionWithItsSound) {
    const PositionStep steps[] = {
        {0, 0.0, false, "the middle of a centred switch plays the click and changes nothing"},
        {1, 1.0, true, "upper part"},
        {1, 1.0, true, "upper again: the sound plays, the position stays"},
        {2, 2.0, true, "lower part, straight from 1"},
        {0, 0.0, false, "back to the middle"},
    };
    for (const PositionStep& s : steps) {
        EXPECT_EQ(click(l().selectorBRects[s.position]), 0) << s.reason;
        EXPECT_EQ(value(l().selectorB), s.shown) << s.reason;
        // The sound depends on the clicked part: position 0 gives the switch click, 1 and 2 give
        // the selector sound.
        EXPECT_EQ(sounds, std::vector<int32_t>{s.selectorSound ? l().selectorSound : l().switchClick}) << s.reason;
        // Position switches only move and sound; they never send a key event.
        EXPECT_TRUE(panel().keyEvents().empty()) << s.reason;
        EXPECT_EQ(value(l().selectorA), 0.0) << "selector A is a switch of its own";
    }
    // Selector A, unlike B, plays the plain switch click at every position, including 1 and 2.
    for (int p : {1, 2, 0}) {
        click(l().selectorARects[p]);
        EXPECT_EQ(value(l().selectorA), double(p));
        EXPECT_EQ(sounds, std::vector<int32_t>{l().switchClick}) << "selector A clicks in every position";
    }
}

TEST_P(Switches, ToggleAlternatesFromEitherHalfWithEachHalfsSound) {
    const int icon = l().engineToggles[0];
    const auto& rects = l().engineToggleRects[0];
    // Starting at 0: the upper half gives 1, the lower half gives 0, the lower half again gives 1,
    // then the upper half gives 0. Every click flips the toggle, whichever half is clicked.
    const std::pair<int, double> clicks[] = {{rects[0], 1.0}, {rects[1], 0.0}, {rects[1], 1.0}, {rects[0], 0.0}};
    for (auto [rect, shown] : clicks) {
        EXPECT_EQ(click(rect), 0);
        EXPECT_EQ(value(icon), shown) << "rectangle " << rect;
        EXPECT_EQ(sounds, std::vector<int32_t>{rect == rects[0] ? l().longToggleSound : l().switchClick})
            << "rectangle " << rect;
        EXPECT_TRUE(panel().keyEvents().empty());
    }
    // Only engine 1's toggle was clicked, so engine 2's must still read its initial 0.
    EXPECT_EQ(value(l().engineToggles[1]), 0.0) << "the other engine's toggle is untouched";
}

// Because both switches share one mouse function per half, clicking either switch sets both icons.
// The event goes out even when the position already matches.
TEST_P(Switches, GangedEventSwitchSendsOnEveryClickAndShowsOnePositionInBothIcons) {
    struct Step {
        int rect;
        uint32_t event;
        double shown;
        const char* reason;
    };
    // Steps alternate between the two switches, so each icon is also checked after a click on the
    // other one.
    const Step steps[] = {
        {l().gangedOnRects[0], l().gangedOn, 1.0, "first switch's upper half sets both on"},
        {l().gangedOnRects[1], l().gangedOn, 1.0, "already on: the on event is sent again"},
        {l().gangedOffRects[1], l().gangedOff, 0.0, "second switch's lower half sets both off"},
        {l().gangedOffRects[0], l().gangedOff, 0.0, "already off: sent again"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(click(s.rect), 0) << s.reason;
        EXPECT_EQ(panel().keyEvents(), std::vector<uint32_t>{s.event}) << s.reason;
        EXPECT_EQ(sounds, std::vector<int32_t>{l().switchClick}) << s.reason;
        EXPECT_EQ(value(l().gangedIcons[0]), s.shown) << s.reason;
        EXPECT_EQ(value(l().gangedIcons[1]), s.shown) << s.reason;
    }
    // The same mouse function serves the matching halves of both switches; that is how one click
    // reaches both icons.
    EXPECT_EQ(m().rect(l().gangedOnRects[0]).mouseFunction, m().rect(l().gangedOnRects[1]).mouseFunction);
    EXPECT_EQ(m().rect(l().gangedOffRects[0]).mouseFunction, m().rect(l().gangedOffRects[1]).mouseFunction);
}

TEST_P(Switches, SingleEventSwitchSendsItsEventAndMovesOnlyItsIcon) {
    struct Step {
        int rect;
        uint32_t event;
        double shown;
        const char* reason;
    };
    const Step steps[] = {
        {l().singleEventRects[0], l().singleOn, 1.0, "upper half: on"},
        {l().singleEventRects[0], l().singleOn, 1.0, "upper half again: the on event is sent again"},
        {l().singleEventRects[1], l().singleOff, 0.0, "lower half: off"},
    };
    // Parameters are gathered across all steps and checked together once the loop ends.
    std::vector<uint32_t> keyParameters;
    for (const Step& s : steps) {
        click(s.rect);
        EXPECT_EQ(panel().keyEvents(), std::vector<uint32_t>{s.event}) << s.reason;
        EXPECT_EQ(value(l().singleEventIcon), s.shown) << s.reason;
        EXPECT_EQ(value(l().gangedIcons[0]), 0.0) << s.reason << ": the ganged switches stay off";
        for (uint32_t p : panel().keyParameters()) keyParameters.push_back(p);
    }
    // all_of is true on an empty vector, so this also passes if no parameter was logged.
    EXPECT_TRUE(std::all_of(keyParameters.begin(), keyParameters.end(), [](uint32_t p) { return p == 0; }));
}

TEST_P(Switches, HandlesPushAndPullWithTheFirstOfficersLeftPullRepeated) {
    struct Step {
        int handle;  // 0 left, 1 right
        bool pull;
        std::vector<uint32_t> events;
        double shown;
        const char* reason;
    };
    // Pulling the left handle out sends the pull event twice on the first officer's overhead and
    // once on the captain's.
    const std::vector<uint32_t> leftOut =
        l().leftPullRepeats ? std::vector<uint32_t>{66007, 66007} : std::vector<uint32_t>{66007};
    // Order matters. The left pull in the second step is the only change from in to out, so it is
    // the only step that can repeat. The later left pull finds the handle already out.
    const Step steps[] = {
        {0, false, {66003}, 0.0, "push while in: the event, no change"},
        {0, true, leftOut, 1.0, "pull out (the first officer's sends its pull again after the change)"},
        {0, true, {66007}, 1.0, "pull while out: once"},
        {0, false, {66003}, 0.0, "push in"},
        {1, true, {66012}, 1.0, "right pull out: once"},
        {1, true, {66012}, 1.0, "right pull again: once"},
        {1, false, {66008}, 0.0, "right push in"},
    };
    const int icons[2] = {l().leftHandle, l().rightHandle};
    for (const Step& s : steps) {
        // Push or pull rectangle of the chosen handle, from the shared tables above.
        EXPECT_EQ(click(s.pull ? handlePull[s.handle] : handlePush[s.handle]), 0) << s.reason;
        EXPECT_EQ(panel().keyEvents(), s.events) << s.reason;
        EXPECT_EQ(sounds, std::vector<int32_t>{l().switchClick}) << s.reason;
        EXPECT_EQ(value(icons[s.handle]), s.shown) << s.reason;
        // For 0 and 1 the handle law returns the stored value unchanged, so the evaluated picture
        // equals the stored position.
        EXPECT_EQ(m().evaluate(icons[s.handle]), s.shown) << s.reason << ": the handle law passes it through";
    }
}

// Exactly 1, 2 and 3 pass through unchanged. Every other value, including near misses, NaN and
// infinity, gives 0, the same result a stored 0 gives.
TEST_P(Switches, HandleLawPassesOnlyOneTwoAndThree) {
    struct Case {
        double stored, shown;
        const char* reason;
    };
    const Case cases[] = {
        {0.0, 0.0, "in"},
        {1.0, 1.0, "out"},
        {2.0, 2.0, "a third picture"},
        {3.0, 3.0, "a fourth picture"},
        {0.5, 0.0, "between pictures"},
        {-1.0, 0.0, "below the pictures"},
        {4.0, 0.0, "above the pictures"},
        {std::nextafter(1.0, 2.0), 0.0, "only exact values pass"},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, "not a number"},
        {std::numeric_limits<double>::infinity(), 0.0, "infinity"},
    };
    for (const Case& c : cases) {
        // Writes the stored value directly, bypassing any click, so values a click never produces
        // can be tried.
        m().icon(l().leftHandle).variable.value = c.stored;
        EXPECT_EQ(m().evaluate(l().leftHandle), c.shown) << "stored " << c.stored << ": " << c.reason;
    }
}

// The interlock of the starter selector: what is set up before its upper (1) or lower (2)
// part is clicked, and whether the starter event goes out.
struct Interlock {
    // position is the starter part clicked (1 upper, 2 lower). The selector fields give the
    // position each selector is clicked to first; 0 means it is left centred.
    int position;
    int selectorA, selectorB;
    // True clicks the ignition cut before the lever is evaluated.
    bool cut;
    bool engine1On, engine2On;
    bool leverStale;  // restored after a cut, but the lever's law has not run since
    bool sent;
    const char* reason;
};

// Only the first three rows send the starter event. Each later row breaks exactly one condition of
// a sending row: a selector position, the cut, the matching engine toggle, or a fresh lever
// result.
const Interlock interlocks[] = {
    {1, 1, 1, false, true, false, false, true, "all four conditions hold for engine 1"},
    {2, 2, 2, false, false, true, false, true, "all four hold for engine 2; engine 1's toggle is irrelevant"},
    {2, 2, 2, false, true, true, false, true, "engine 2 with both toggles on"},
    {1, 0, 1, false, true, false, false, false, "selector A centred"},
    {1, 2, 1, false, true, false, false, false, "selector A at the other position"},
    {1, 1, 0, false, true, false, false, false, "selector B centred"},
    {1, 1, 2, false, true, false, false, false, "selector B at the other position"},
    {1, 1, 1, true, true, false, false, false, "ignition cut"},
    {1, 1, 1, false, false, false, false, false, "engine 1 toggle off"},
    {1, 1, 1, false, false, true, false, false, "only the other engine's toggle on"},
    {2, 2, 2, false, true, false, false, false, "engine 2 toggle off"},
    {2, 1, 1, false, true, true, false, false, "selectors at 1 do not start engine 2"},
    {1, 1, 1, false, true, false, true, false, "the lever's stored result is read, not the block"},
};

// Each row starts from a new process and module. Switch positions survive a kill and reinstall
// within one process (see SwitchPositionsSurviveKillAndReinstall), so killing alone would carry
// over the previous row's switches.
TEST_P(Switches, StarterSelectorSendsOnlyUnderItsInterlockAndMovesRegardless) {
    for (const Interlock& k : interlocks) {
        SCOPED_TRACE(k.reason);
        module->kill();
        module.reset();
        freshProcess();
        module = std::make_unique<Module>(l().module.path);
        module->install();
        if (k.selectorA) click(l().selectorARects[k.selectorA]);
        if (k.selectorB) click(l().selectorBRects[k.selectorB]);
        // Toggles start at 0, and from 0 either half turns them on; the lower half is used here.
        if (k.engine1On) click(l().engineToggleRects[0][1]);
        if (k.engine2On) click(l().engineToggleRects[1][1]);
        if (k.cut || k.leverStale) click(cutRect);
        // Runs the lever's law so that it stores its result under the current cut state. In the
        // stale case the restore comes after this, so the stored result still reflects the cut.
        m().evaluate(leverIcon);
        if (k.leverStale) click(restoreRect);

        EXPECT_EQ(click(l().starterRects[k.position]), 0);
        std::vector<uint32_t> expected;
        // Position 1 expects one starter event and position 2 the other. Rows that do not send
        // expect an empty log.
        if (k.sent) expected.push_back(k.position == 1 ? 65931 : 65937);
        EXPECT_EQ(panel().keyEvents(), expected);
        EXPECT_EQ(sounds, std::vector<int32_t>{l().switchClick});
        EXPECT_EQ(value(l().starter), double(k.position)) << "the selector moves whether or not it starts";

        // The starter is already at this position. A second click sends the same event again,
        // because the interlock is checked on every click, not only on a change.
        click(l().starterRects[k.position]);
        EXPECT_EQ(panel().keyEvents(), expected) << "a second click in the same part sends again";
        // The middle part returns the starter to 0 and sends nothing, whatever the interlock.
        click(l().starterRects[0]);
        EXPECT_TRUE(panel().keyEvents().empty()) << "position 0 sends nothing";
        EXPECT_EQ(value(l().starter), 0.0);
    }
}

TEST_P(Switches, WithoutAMagnetoBlockTheStarterSelectorNeverStartsButTheButtonsDo) {
    module->kill();
    module.reset();
    freshProcess();
    // Makes file-mapping creation fail with access denied while the module installs. Apart from
    // the magneto block, the interlock is then set up to hold: both selectors at 1, engine 1's
    // toggle on, the lever evaluated.
    platformFailFileMappingCreation(ERROR_ACCESS_DENIED);
    module = std::make_unique<Module>(l().module.path);
    module->install();
    click(l().selectorARects[1]);
    click(l().selectorBRects[1]);
    click(l().engineToggleRects[0][0]);
    m().evaluate(leverIcon);
    click(l().starterRects[1]);
    EXPECT_TRUE(panel().keyEvents().empty());
    EXPECT_EQ(value(l().starter), 1.0);
    // Rectangles 11 and 12 are the starter buttons; each sends its event with no interlock check
    // and no sound.
    const std::pair<int, uint32_t> buttons[] = {{11, 65931}, {12, 65937}};
    for (auto [rect, event] : buttons) {
        EXPECT_EQ(click(rect), 0);
        EXPECT_EQ(panel().keyEvents(), std::vector<uint32_t>{event}) << "starter button " << rect;
        EXPECT_TRUE(sounds.empty()) << "starter buttons make no sound";
    }
    // Switches the failure back off. It is reached even if an EXPECT above failed, because EXPECT
    // does not return early.
    platformFailFileMappingCreation(0);
}

TEST_P(Switches, ModeButtonsClickAndSendTheirEvent) {
    const uint32_t events[6] = {65580, 65798, 65799, 65729, 65724, 65723};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(click(l().modeButtonRects[i]), 0);
        EXPECT_EQ(panel().keyEvents(), std::vector<uint32_t>{events[i]}) << "button " << i;
        EXPECT_EQ(sounds, std::vector<int32_t>{l().switchClick}) << "button " << i;
    }
}

// Icon 11 reads simulator variable 103 and shows picture 1 only when it compares equal to zero.
// Minus zero compares equal; NaN compares unequal to everything.
TEST_P(Switches, ZeroTestLampIsLitForAnyNonZeroValue) {
    struct Case {
        double variable, index;
        const char* reason;
    };
    const Case cases[] = {
        {0.0, 1.0, "zero lights the lamp"},
        {-0.0, 1.0, "so does minus zero"},
        {1.0, 0.0, "one"},
        {-3.0, 0.0, "a negative value"},
        {1e-300, 0.0, "the smallest difference from zero"},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, "not a number is not zero"},
        {std::numeric_limits<double>::infinity(), 0.0, "infinity"},
    };
    for (const Case& c : cases) {
        panel().simulator.set(103, c.variable);
        EXPECT_EQ(m().evaluate(11), c.index) << "AUTO lamp variable " << c.variable << ": " << c.reason;
    }
}

// The mode lamps as the panel system evaluates them, in tree order: LOC, APP and NAV come
// before ALT and HDG, so they read the flags their writers left at the previous evaluation.
struct LampCase {
    // The first five fields are each lamp's own simulator variable; the second five are the
    // pictures expected after two updates.
    double hdg, alt, nav, app, loc;
    double navShown, appShown, locShown, altShown, hdgShown;
    const char* reason;
};

// Each case runs two updates with unchanged variables. The second update reads the flags written
// in the first, so the previous case's flags never reach the checks. For example, in row 1 LOC
// shows 2 only because HDG set its flag at the first update.
TEST_P(Switches, ArmedLampsReadTheFlagsTheirWritersLeft) {
    const LampCase cases[] = {
        {1, 0, 1, 1, 1, 2, 0, 2, 1, 0, "HDG on: LOC orange, NAV nothing, APP lit"},
        {0, 0, 1, 1, 1, 0, 0, 0, 1, 1, "HDG off: LOC and NAV lit"},
        {0, 1, 1, 1, 1, 0, 2, 0, 0, 1, "ALT on: APP orange; LOC and NAV do not read ALT"},
        {1, 1, 0, 0, 0, 1, 1, 1, 0, 0, "own variables off: nothing, whatever the flags"},
        {-2, -5, 3, 4, 5, 2, 2, 2, 0, 0, "negative values count as non-zero"},
    };
    for (const LampCase& k : cases) {
        panel().simulator.set(106, k.hdg);
        panel().simulator.set(108, k.alt);
        panel().simulator.set(105, k.nav);
        panel().simulator.set(111, k.app);
        panel().simulator.set(112, k.loc);
        m().evaluateIcons();
        m().evaluateIcons();  // a second update sees the flags of the first
        // Icons 6 to 10 are the LOC, APP, NAV, ALT and HDG lamps, set in the simulator through
        // variables 112, 111, 105, 108 and 106.
        EXPECT_EQ(m().icon(8).variable.value, k.navShown) << k.reason << ": NAV";
        EXPECT_EQ(m().icon(7).variable.value, k.appShown) << k.reason << ": APP";
        EXPECT_EQ(m().icon(6).variable.value, k.locShown) << k.reason << ": LOC";
        EXPECT_EQ(m().icon(9).variable.value, k.altShown) << k.reason << ": ALT";
        EXPECT_EQ(m().icon(10).variable.value, k.hdgShown) << k.reason << ": HDG";
    }
}

// One update per step, with no reset between them, so each step sees the flag HDG left at the step
// before.
TEST_P(Switches, ArmedLampLagsItsWriterByOneUpdate) {
    // One update after another with LOC's own variable on: what HDG's variable is at each, and
    // what LOC shows after it.
    struct Update {
        double hdg;
        double locShown;
        const char* reason;
    };
    const Update updates[] = {
        {0, 0.0, "HDG off"},
        {1, 0.0, "LOC ran before HDG set its flag"},
        {1, 2.0, "the flag HDG set at the update before"},
        {0, 2.0, "the flag stays as HDG left it until HDG runs again"},
        {0, 0.0, "HDG cleared its flag at the update before"},
    };
    // LOC's own variable stays on throughout; only HDG's variable changes between updates.
    panel().simulator.set(112, 1);
    for (const Update& u : updates) {
        panel().simulator.set(106, u.hdg);
        m().evaluateIcons();
        EXPECT_EQ(m().icon(6).variable.value, u.locShown) << u.reason;
    }
}

// Only the module is killed and installed again, with no freshProcess, so any state kept outside
// the module instance carries over.
TEST_P(Switches, SwitchPositionsSurviveKillAndReinstall) {
    click(l().selectorBRects[2]);
    click(l().engineToggleRects[1][0]);
    click(handlePull[1]);
    m().kill();
    m().install();
    EXPECT_EQ(value(l().selectorB), 2.0);
    EXPECT_EQ(value(l().engineToggles[1]), 1.0);
    EXPECT_EQ(value(l().rightHandle), 1.0);
    // A pull while out sends the pull event once, the same as in the handle test, so the handle
    // still counts as out after reinstalling.
    click(handlePull[1]);
    EXPECT_EQ(panel().keyEvents(), std::vector<uint32_t>{66012}) << "the handle still knows it is out";
}

// Each instance is named after its overhead, for example
// BothOverheads/Switches.ToggleAlternates.../captain.
INSTANTIATE_TEST_SUITE_P(BothOverheads, Switches, testing::ValuesIn(layouts),
                         [](const auto& info) { return std::string(info.param.module.name); });

// The one control of either overhead that sends the panel command.
TEST(PanelCommand, CaptainsLeftmostToggleSendsItAfterTogglingOnEveryClick) {
    freshProcess();
    Module m(captain.path);
    m.install();
    std::vector<double> seen;
    // Records the value of toggle icon 35 at the moment each panel command call is made, which
    // shows whether the toggle moved before the command was sent.
    Watch atCommand([&](const Call& c) {
        if (c.service == Service::panelCommand) seen.push_back(m.icon(35).variable.value);
    });
    // Three clicks on the same toggle: 0 to 1, 1 to 0, 0 to 1. Each click sends command 32 once.
    m.click(48);
    m.click(48);
    m.click(48);
    EXPECT_EQ(panel().panelCommands(), (std::vector<uint32_t>{32, 32, 32}));
    EXPECT_EQ(seen, (std::vector<double>{1.0, 0.0, 1.0})) << "the toggle has moved when the command goes";
    m.kill();
}

TEST(PanelCommand, NoOtherRectangleOfEitherOverheadSendsIt) {
    for (const Overhead& o : {firstOfficer, captain}) {
        freshProcess();
        Module m(o.path);
        m.install();
        // Rectangles are numbered from 1 to rectCount inclusive.
        for (int r = 1; r <= m.rectCount(); ++r) {
            bool isCommandToggle = std::string(o.name) == captain.name && r == 48;
            // Skips rectangles with no mouse function, and the captain's rectangle 48, which sends
            // the command by design.
            if (!m.rect(r).mouseFunction || isCommandToggle) continue;
            panel().clearLog();
            // Each rectangle is clicked twice so that a toggle passes through both of its
            // positions.
            m.click(r);
            m.click(r);
            EXPECT_TRUE(panel().panelCommands().empty()) << o.name << " rectangle " << r;
        }
        m.kill();
    }
}

}  // namespace
