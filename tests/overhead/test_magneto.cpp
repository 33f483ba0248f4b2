// The magneto cluster both overheads share, driven through each built module: the block's
// opening, synchronisation and release at their places in install, update and kill, the
// selectors' steps along the icon order 0, 2, 1, 3, the ignition cut lever, the laws of their
// icons, the block shared between the two modules, and the cluster without a block. Uses the
// test bench and the shared memory and sound stand-ins' controls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "module.h"
#include "overheads.h"
#include "sharedmem_control.h"
#include "sound_control.h"

namespace {

using namespace testbench;

// The mapping name under which the test counts views of the shared block; each module that holds
// the block contributes one view.
constexpr const char* blockName = "P9VMagnetoSharedMemoryObject";

// Both modules place the cluster at the same element and rectangle numbers.
constexpr int leverIcon = 13, engine2Icon = 14, engine1Icon = 15;
// These are rectangle numbers passed to click. Each engine selector has an up and a down
// rectangle. The lever has one rectangle that cuts the ignition and one that restores it.
constexpr int engine1Up = 5, engine1Down = 6, engine2Up = 7, engine2Down = 8, cutRect = 9, restoreRect = 10;

// One suite parameter: the module under test and the two sound numbers its cluster must play, one
// for selector and restore clicks and one for a cut.
struct Cluster {
    Overhead module;
    int32_t magnetoClick;
    int32_t ignitionCutSound;
};

// Lets gtest name a parameter by its module in failure messages.
std::ostream& operator<<(std::ostream& out, const Cluster& c) { return out << c.module.name; }

const Cluster clusters[] = {{firstOfficer, 9101, 9501}, {captain, 9201, 9901}};

class MagnetoCluster : public testing::TestWithParam<Cluster> {
protected:
    // Every test starts from freshProcess, so no positions left in the block by an earlier test
    // can leak into its expectations.
    void SetUp() override { freshProcess(); }

    const Cluster& c() const { return GetParam(); }

    // Clicks rectangle `rect` and returns its result, keeping what it sent and played.
    int32_t click(Module& m, int rect) {
        // The log is cleared before the click, so panel().keyEvents() afterwards holds only the
        // events this click sent.
        panel().clearLog();
        // The play count taken before the click lets soundsSince return only the sounds this click
        // played.
        uint32_t mark = platformSoundPlayCount();
        int32_t result = m.click(rect);
        sounds = m.soundsSince(mark);
        return result;
    }

    // Sounds played by the last click made through this fixture; calls made directly on m.click
    // leave it as it was.
    std::vector<int32_t> sounds;
};

// One expected call of install. A token of 0 means the call's word is not compared, which is how
// the services that take no variable are listed.
struct InstallExpectation {
    Service service;
    uint32_t token;  // for the variable services
};

TEST_P(MagnetoCluster, InstallOpensBindsAndSynchronisesBeforeTheMouseList) {
    Module m(c().module.path);
    ASSERT_TRUE(m.loaded());
    // Variable 131 is engine 1's condition and 132 its value; at condition 1.0, install copies 3
    // into the block. Engine 2's condition 166 is left at 0.0, so its selector stays at 0.
    panel().simulator.set(131, 1.0);
    panel().simulator.set(132, 3);
    EXPECT_EQ(m.install(), 1);
    // All four variables are bound and read before the mouse list is registered, so the selectors
    // already show synchronised positions when clicks become possible.
    const InstallExpectation expected[] = {
        {Service::installElements, 0},   {Service::bindVariable, 132}, {Service::bindVariable, 167},
        {Service::bindVariable, 131},    {Service::bindVariable, 166}, {Service::readVariable, 131},
        {Service::readVariable, 132},    {Service::readVariable, 166}, {Service::readVariable, 167},
        {Service::registerMouseList, 0}, {Service::installMouseList, 0},
    };
    const std::vector<Call> calls = panel().calls();
    // Asserting the length first keeps the index loop inside expected; on a mismatch it prints the
    // services actually called.
    ASSERT_EQ(calls.size(), std::size(expected)) << testing::PrintToString(panel().serviceNames());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].service, expected[i].service) << "step " << i;
        if (expected[i].token) {
            EXPECT_EQ(calls[i].word, expected[i].token) << "step " << i;
        }
    }
    EXPECT_EQ(m.mouseWord(), rootHostWord + 4) << "registered against the root's host word plus 4";
    EXPECT_EQ(platformFileMappingViewCount(blockName), 1);
    MagnetoBlockView block;
    EXPECT_EQ(block->engine1Magneto, 3) << "engine 1 synchronised at install (condition 1.0)";
    EXPECT_EQ(block->engine2Magneto, 0) << "engine 2's condition is 0.0";
    m.kill();
}

// Without a condition of 1.0 nothing is copied, so a new block stays all zero and every icon shows
// index 0, with the lever showing the normal ignition.
TEST_P(MagnetoCluster, FreshBlockShowsSelectorsAtZeroAndIgnitionNotCut) {
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    EXPECT_EQ(block->engine1Magneto, 0);
    EXPECT_EQ(block->engine2Magneto, 0);
    EXPECT_EQ(block->ignitionCut, 0);
    EXPECT_EQ(m.evaluate(engine1Icon), 0.0);
    EXPECT_EQ(m.evaluate(engine2Icon), 0.0);
    EXPECT_EQ(m.evaluate(leverIcon), 0.0);
    m.kill();
}

TEST_P(MagnetoCluster, UpdateSynchronisesThenHoldsACutIgnitionThenUpdatesElements) {
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    // With the cut flag set, update still copies the simulator values in, then forces both
    // selectors back to 0 before updating elements.
    block->ignitionCut = 1;
    panel().simulator.set(131, 1.0);
    panel().simulator.set(132, 2);
    panel().simulator.set(166, 1.0);
    panel().simulator.set(167, 3);
    panel().clearLog();
    m.update();
    const std::vector<std::string> order = {"readVariable", "readVariable", "readVariable", "readVariable",
                                            "updateElements"};
    EXPECT_EQ(panel().serviceNames(), order);
    EXPECT_EQ(block->engine1Magneto, 0) << "copied in, then held at 0 while cut";
    EXPECT_EQ(block->engine2Magneto, 0);
    EXPECT_TRUE(panel().keyEvents().empty()) << "the hold tells the simulator nothing";

    // Once the flag is cleared, the same simulator values are copied and kept: 2 for engine 1 and
    // 3 for engine 2.
    block->ignitionCut = 0;
    m.update();
    EXPECT_EQ(block->engine1Magneto, 2);
    EXPECT_EQ(block->engine2Magneto, 3);
    m.kill();
}

// Kill unregisters the mouse list before killing elements and unmaps only the module's view. The
// block keeps the clicked positions, so the reinstall shows them again.
TEST_P(MagnetoCluster, KillReleasesTheViewAndReinstallShowsTheSamePositions) {
    Module m(c().module.path);
    m.install();
    // One up on engine 1 goes from 0 to 2, which is icon index 1. Two ups on engine 2 go 0 to 2 to
    // 1, and value 1 is icon index 2.
    m.click(engine1Up);  // 0 -> 2
    m.click(engine2Up);
    m.click(engine2Up);  // 0 -> 2 -> 1
    panel().clearLog();
    m.kill();
    const std::vector<std::string> order = {"unregisterMouseList", "killElements"};
    EXPECT_EQ(panel().serviceNames(), order);
    EXPECT_EQ(platformFileMappingViewCount(blockName), 0) << "the module's view is unmapped";
    m.install();
    EXPECT_EQ(m.evaluate(engine1Icon), 1.0) << "value 2 shows at index 1";
    EXPECT_EQ(m.evaluate(engine2Icon), 2.0) << "value 1 shows at index 2";
    m.kill();
}

// One selector click: the value written into the block first, the direction, the value expected
// after the click, and the click's return value.
struct StepCase {
    int32_t start;
    bool up;
    int32_t after;
    int eventOffset;  // -1: no event
    int32_t result;
    const char* reason;
};

// Up walks 0, 2, 1, 3 and down walks back. At either end the value stays and the same event is
// sent again. A value outside 0 to 3 is not moved, sends nothing and makes the click return 0;
// every in-range click returns 1.
const StepCase stepCases[] = {
    {0, true, 2, 2, 1, "up from 0 goes to 2"},
    {2, true, 1, 1, 1, "up from 2 goes to 1"},
    {1, true, 3, 3, 1, "up from 1 goes to 3"},
    {3, true, 3, 3, 1, "up at the end stays 3 and sends 3 again"},
    {3, false, 1, 1, 1, "down from 3 goes to 1"},
    {1, false, 2, 2, 1, "down from 1 goes to 2"},
    {2, false, 0, 0, 1, "down from 2 goes to 0"},
    {0, false, 0, 0, 1, "down at the end stays 0 and sends 0 again"},
    {4, true, 4, -1, 0, "a value from outside 0 to 3 is not moved"},
    {-1, false, -1, -1, 0, "a negative value is not moved"},
    {std::numeric_limits<int32_t>::min(), true, std::numeric_limits<int32_t>::min(), -1, 0,
     "the most negative value is not moved"},
};

// Runs every step case on each engine. Only the clicked engine's field may change, and the click
// sound plays even when nothing moves or no event is sent.
TEST_P(MagnetoCluster, SelectorsStepAlongTheIconOrderForBothEngines) {
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    struct Engine {
        // A pointer to member chooses which block field a case writes and checks, so one loop
        // serves both engines.
        int32_t sim::MagnetoBlock::*field;
        int up, down;
        uint32_t base;
    };
    // base is the event for value 0 on that engine, and a step sends base plus the new value. For
    // example, engine 1 going up from 0 sends 65927 + 2 = 65929.
    const Engine engines[] = {{&sim::MagnetoBlock::engine1Magneto, engine1Up, engine1Down, 65927},
                              {&sim::MagnetoBlock::engine2Magneto, engine2Up, engine2Down, 65933}};
    for (const Engine& e : engines) {
        for (const StepCase& s : stepCases) {
            SCOPED_TRACE(testing::Message() << "engine base " << e.base << ": " << s.reason);
            (*block).*e.field = s.start;
            // The other engine's value is sampled before the click and compared after it.
            int32_t other = e.base == 65927 ? block->engine2Magneto : block->engine1Magneto;
            EXPECT_EQ(click(m, s.up ? e.up : e.down), s.result);
            EXPECT_EQ((*block).*e.field, s.after);
            EXPECT_EQ(other, e.base == 65927 ? block->engine2Magneto : block->engine1Magneto)
                << "the other engine is untouched";
            std::vector<uint32_t> events;
            // Expect no event for an offset of -1, otherwise the single base-plus-offset event.
            if (s.eventOffset >= 0) events.push_back(e.base + uint32_t(s.eventOffset));
            EXPECT_EQ(panel().keyEvents(), events);
            EXPECT_EQ(sounds, std::vector<int32_t>{c().magnetoClick}) << "the click plays on every step";
        }
    }
    m.kill();
}

// The selector law maps a value to a picture index in icon order: 0 to 0, 2 to 1, 1 to 2, 3 to 3.
// Every other value shows index 3.
TEST_P(MagnetoCluster, SelectorLawShowsValuesInIconOrder) {
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    struct Shown {
        int32_t value;
        double index;
        const char* reason;
    };
    const Shown shown[] = {
        {0, 0.0, "0 is the first picture"},  {1, 2.0, "1 is the third"},
        {2, 1.0, "2 is the second"},         {3, 3.0, "3 is the fourth"},
        {4, 3.0, "past 3 shows the fourth"}, {-1, 3.0, "so does a negative value"},
        {1000000, 3.0, "and a huge one"},
    };
    for (const Shown& s : shown) {
        block->engine1Magneto = s.value;
        block->engine2Magneto = s.value;
        EXPECT_EQ(m.evaluate(engine1Icon), s.index) << "engine 1 value " << s.value << ": " << s.reason;
        EXPECT_EQ(m.evaluate(engine2Icon), s.index) << "engine 2 value " << s.value << ": " << s.reason;
    }
    // Giving the two engines different values shows that each icon reads its own field.
    block->engine1Magneto = 1;
    block->engine2Magneto = 0;
    EXPECT_EQ(m.evaluate(engine1Icon), 2.0) << "each selector reads its own engine";
    EXPECT_EQ(m.evaluate(engine2Icon), 0.0);
    m.kill();
}

// An out-of-range simulator value is stored unchanged and shows as the last picture. Clicks leave
// it in place until a sync brings back a value from 0 to 3; after that, up from 1 goes to 3.
TEST_P(MagnetoCluster, OutOfRangeValueFromTheSimulatorIsKeptUntilTheNextSync) {
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    panel().simulator.set(131, 1.0);
    panel().simulator.set(132, 9);
    m.update();
    EXPECT_EQ(block->engine1Magneto, 9) << "stored as is";
    EXPECT_EQ(m.evaluate(engine1Icon), 3.0);
    EXPECT_EQ(click(m, engine1Up), 0);
    EXPECT_TRUE(panel().keyEvents().empty());
    panel().simulator.set(132, 1);
    m.update();
    EXPECT_EQ(click(m, engine1Up), 1) << "a valid value moves again";
    EXPECT_EQ(block->engine1Magneto, 3);
    m.kill();
}

TEST_P(MagnetoCluster, CutZeroesBothMagnetosOnceAndRestoreOnlyClearsTheFlag) {
    // Clicks on the lever, one after another: the selectors as another program left them
    // before the click (-1: as they are), then the block, the key events, the sound and the
    // lever's picture after it.
    struct Step {
        int32_t engine1Before, engine2Before;
        int rect;
        int32_t cut, engine1, engine2;
        std::vector<uint32_t> events;
        bool cutSound;  // else the magneto click
        double lever;
        const char* reason;
    };
    // The steps run in order on one block, so each starts from what the previous step left. An
    // entry of -1 keeps the 0 that the first cut wrote.
    const Step steps[] = {
        {3, 3, cutRect, 1, 0, 0, {65932, 65938}, true, 1.0, "the cut zeroes both magnetos and tells the simulator"},
        {2, -1, cutRect, 1, 2, 0, {}, true, 1.0,
         "cutting a cut ignition only plays the sound; a selector moved since keeps its value"},
        {0, -1, restoreRect, 0, 0, 0, {}, false, 0.0, "restoring only clears the flag: the magnetos stay at 0"},
        {-1, -1, restoreRect, 0, 0, 0, {}, false, 0.0, "restoring a normal ignition only plays the click"},
    };
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.reason);
        if (s.engine1Before >= 0) block->engine1Magneto = s.engine1Before;
        if (s.engine2Before >= 0) block->engine2Magneto = s.engine2Before;
        // Lever clicks return 0 in every step, whether or not anything changes.
        EXPECT_EQ(click(m, s.rect), 0);
        EXPECT_EQ(block->ignitionCut, s.cut);
        EXPECT_EQ(block->engine1Magneto, s.engine1);
        EXPECT_EQ(block->engine2Magneto, s.engine2);
        EXPECT_EQ(panel().keyEvents(), s.events);
        EXPECT_EQ(sounds, std::vector<int32_t>{s.cutSound ? c().ignitionCutSound : c().magnetoClick});
        EXPECT_EQ(m.evaluate(leverIcon), s.lever);
    }
    m.kill();
}

// While the ignition is cut, a selector step still moves the block and sends its event, 65929 for
// engine 1 going 0 to 2. The next update forces the selector back to 0.
TEST_P(MagnetoCluster, WhileCutAStepIsSentButTheNextUpdateForcesZero) {
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    click(m, cutRect);
    EXPECT_EQ(click(m, engine1Up), 1);
    EXPECT_EQ(block->engine1Magneto, 2);
    EXPECT_EQ(panel().keyEvents(), std::vector<uint32_t>{65929});
    m.update();
    EXPECT_EQ(block->engine1Magneto, 0);
    EXPECT_EQ(m.evaluate(engine1Icon), 0.0);
    m.kill();
}

// Restore clears the flag, so the next update copies the simulator values in again instead of
// holding both selectors at 0.
TEST_P(MagnetoCluster, RestoreThenSyncTakesTheSimulatorsValues) {
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    click(m, cutRect);
    click(m, restoreRect);
    panel().simulator.set(131, 1.0);
    panel().simulator.set(132, 3);
    panel().simulator.set(166, 1.0);
    panel().simulator.set(167, 2);
    m.update();
    EXPECT_EQ(block->engine1Magneto, 3);
    EXPECT_EQ(block->engine2Magneto, 2);
    m.kill();
}

struct ConditionCase {
    double condition;
    bool copies;
    const char* reason;
};

// Copying needs a condition exactly equal to 1.0: values one step either side of it, other numbers
// and NaN all leave the clicked values. Resetting both fields to 1 before each case keeps a copy
// made in the previous case from hiding a failure.
TEST_P(MagnetoCluster, SyncFollowsTheSimulatorOnlyWhileItsConditionIsExactlyOne) {
    const ConditionCase cases[] = {
        {1.0, true, "exactly 1.0"},
        {0.0, false, "0.0: the selectors keep what was clicked"},
        {std::nextafter(1.0, 0.0), false, "just below 1.0"},
        {std::nextafter(1.0, 2.0), false, "just above 1.0"},
        {2.0, false, "2.0"},
        {-1.0, false, "-1.0"},
        {std::numeric_limits<double>::quiet_NaN(), false, "not a number"},
    };
    Module m(c().module.path);
    m.install();
    MagnetoBlockView block;
    for (const ConditionCase& k : cases) {
        SCOPED_TRACE(k.reason);
        block->engine1Magneto = 1;
        block->engine2Magneto = 1;
        panel().simulator.set(131, k.condition);
        panel().simulator.set(132, 3);
        panel().simulator.set(166, k.condition);
        panel().simulator.set(167, 2);
        m.update();
        EXPECT_EQ(block->engine1Magneto, k.copies ? 3 : 1);
        EXPECT_EQ(block->engine2Magneto, k.copies ? 2 : 1);
    }
    // With different conditions, engine 1 copies its 3 while engine 2 keeps the 1 left by the last
    // case.
    panel().simulator.set(131, 1.0);
    panel().simulator.set(166, 0.0);
    m.update();
    EXPECT_EQ(block->engine1Magneto, 3) << "each engine has its own condition";
    EXPECT_EQ(block->engine2Magneto, 1);
    m.kill();
}

struct BlockFault {
    const char* reason;
    // Which call fails during install: creating the mapping object, or mapping its view.
    bool creation;  // else mapping
};

TEST_P(MagnetoCluster, WithoutABlockTheClusterOnlyPlaysItsSounds) {
    const BlockFault faults[] = {{"creating the object fails", true}, {"mapping the view fails", false}};
    for (const BlockFault& f : faults) {
        SCOPED_TRACE(f.reason);
        // A fresh process per pass stops the second fault from finding the block that the first
        // pass's final install opened.
        freshProcess();
        Module m(c().module.path);
        if (f.creation)
            platformFailFileMappingCreation(ERROR_ACCESS_DENIED);
        else
            platformFailFileMappingViews(ERROR_NOT_ENOUGH_MEMORY);
        panel().simulator.set(131, 1.0);
        panel().simulator.set(132, 3);
        m.install();
        // Faults are cleared right after install, so only that install fails; the reinstall at the
        // end must open the block.
        platformFailFileMappingCreation(0);
        platformFailFileMappingViews(0);

        EXPECT_EQ(m.evaluate(engine1Icon), 0.0);
        EXPECT_EQ(m.evaluate(engine2Icon), 0.0);
        // With no block, both selectors read index 0 and the lever reads 1, the cut picture.
        EXPECT_EQ(m.evaluate(leverIcon), 1.0) << "no block reads as cut";
        const std::pair<int, int32_t> rects[] = {{engine1Up, c().magnetoClick},   {engine1Down, c().magnetoClick},
                                                 {engine2Up, c().magnetoClick},   {engine2Down, c().magnetoClick},
                                                 {cutRect, c().ignitionCutSound}, {restoreRect, c().magnetoClick}};
        for (auto [rect, sound] : rects) {
            EXPECT_EQ(click(m, rect), 0) << "rectangle " << rect;
            EXPECT_TRUE(panel().keyEvents().empty()) << "rectangle " << rect;
            EXPECT_EQ(sounds, std::vector<int32_t>{sound}) << "rectangle " << rect;
        }
        panel().clearLog();
        m.update();
        // Five calls, the same four variable reads and element update that a normal update makes.
        EXPECT_EQ(panel().serviceNames().size(), 5u) << "the bindings are still refreshed";
        {
            // The test's own view is scoped so it is released before kill. Engine 1 is still 0
            // although the simulator held 3 at condition 1.0.
            MagnetoBlockView block;
            EXPECT_EQ(block->engine1Magneto, 0) << "nothing copied into a block the module does not hold";
        }
        m.kill();
        m.install();
        EXPECT_EQ(m.evaluate(leverIcon), 0.0) << "the next install opens the block";
        m.kill();
    }
}

// Runs every MagnetoCluster test once per module, named after that module.
INSTANTIATE_TEST_SUITE_P(BothOverheads, MagnetoCluster, testing::ValuesIn(clusters),
                         [](const auto& info) { return std::string(info.param.module.name); });

// Both overheads in one process: one block, whichever installs first creates it.
class SharedBlock : public testing::Test {
protected:
    void SetUp() override { freshProcess(); }
};

// The first officer leaves engine 1 at 0 (the cut zeroed it) and engine 2 at 2. The captain,
// installed second, must show index 0 and index 1 for those values, and each module must see the
// other's later clicks.
TEST_F(SharedBlock, BothOverheadsSeeTheSameBytes) {
    Module fo(firstOfficer.path);
    Module cpt(captain.path);
    fo.install();
    fo.click(engine1Up);  // 0 -> 2
    fo.click(cutRect);    // cut: both 0
    fo.click(restoreRect);
    fo.click(engine2Up);  // 0 -> 2
    cpt.install();        // finds the object and maps the same block
    EXPECT_EQ(platformFileMappingViewCount(blockName), 2);
    EXPECT_EQ(cpt.evaluate(engine1Icon), 0.0);
    EXPECT_EQ(cpt.evaluate(engine2Icon), 1.0);
    EXPECT_EQ(cpt.evaluate(leverIcon), 0.0);

    cpt.click(engine2Up);  // 2 -> 1
    EXPECT_EQ(fo.evaluate(engine2Icon), 2.0) << "the first officer shows the captain's step";
    cpt.click(cutRect);
    EXPECT_EQ(fo.evaluate(leverIcon), 1.0);

    // After the first officer's kill one view remains. The captain restores and steps engine 1
    // from 0 to 2, which the reinstalled first officer shows at index 1.
    fo.kill();
    EXPECT_EQ(platformFileMappingViewCount(blockName), 1);
    cpt.click(restoreRect);
    cpt.click(engine1Up);
    fo.install();
    EXPECT_EQ(fo.evaluate(engine1Icon), 1.0) << "re-installed, it maps the block as it is now";
    EXPECT_EQ(fo.evaluate(leverIcon), 0.0);
    fo.kill();
    cpt.kill();
}

// Within a process, the block outlives the kill of every module that mapped it. Only
// platformResetFileMappings makes the next install start from zero.
TEST_F(SharedBlock, BlockOutlivesBothGaugesAndAFreshProcessStartsAtZero) {
    {
        Module fo(firstOfficer.path);
        fo.install();
        // Engine 1 goes from 0 to 2, which the captain later shows at index 1.
        fo.click(engine1Up);
        fo.kill();
    }
    {
        Module cpt(captain.path);
        cpt.install();
        EXPECT_EQ(cpt.evaluate(engine1Icon), 1.0) << "the object stays for as long as the process runs";
        cpt.kill();
    }
    platformResetFileMappings();
    Module cpt(captain.path);
    cpt.install();
    EXPECT_EQ(cpt.evaluate(engine1Icon), 0.0);
    cpt.kill();
}

}  // namespace
