// The cowl flap levers module as the panel host sees it: its header, content records and
// resources, its lifecycle forwarding with the initialize hook, and the levers' behaviour
// under runs of clicks (shared position, left-lever-only key events, sound first, key event
// after the move). Each test loads the module afresh, so it starts from its load state. Uses
// the test bench and the DirectSound stand-in's control.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "checks.h"
#include "module.h"
#include "sound_control.h"

namespace {

using namespace testbench;

// What the levers showed and how many sounds had started at each service call.
struct Moment {
    // The service call this snapshot belongs to. The lever values beside it are read from the live
    // icon elements at that moment, not at the end of the test.
    Call call;
    double left, right;
    uint32_t plays;
};

// A watcher that snapshots both levers and the sound count at each service call it is shown. A
// test can then see what the host would have seen part-way through a click, such as the lever's
// picture when the key event went out.
class Moments : public Watcher {
public:
    // A lever that is not bound records -1, which is none of the icon values 0 to 4. So a snapshot
    // taken while no module is loaded can never match an expected picture.
    void seen(const Call& c) override {
        kept.push_back({c, left ? left->variable.value : -1, right ? right->variable.value : -1,
                        platformSoundPlayCount()});
    }
    // Keeps the recorded order, so of(Service::sendKeyEvent)[0] is the first key event of the
    // test.
    std::vector<Moment> of(Service s) const {
        std::vector<Moment> out;
        for (const Moment& m : kept)
            if (m.call.service == s) out.push_back(m);
        return out;
    }

    // Cleared by load, so each test and each run of clicks sees only its own calls.
    std::vector<Moment> kept;
    // Point into the loaded module's elements 2 and 3. Load and TearDown null them before the
    // module is unloaded.
    IconElement* left = nullptr;
    IconElement* right = nullptr;
};

// Mouse rectangles by their number in the list (1 = first child).
enum Rect {
    // Starts at 1 because entry 0 of the mouse list is the parent rectangle. The left lever's five
    // rectangles come first, then the right lever's in the same order. On screen the left lever
    // runs CLOSE at x 0, CLOSE OFF at 22, TRAIL at 45, OPEN OFF at 67 and OPEN at 90.
    leftOpen = 1,
    leftOpenOff,
    leftClose,
    leftCloseOff,
    leftTrail,
    rightOpen,
    rightOpenOff,
    rightClose,
    rightCloseOff,
    rightTrail,
};
// Zero is free for this because no rectangle is numbered 0.
constexpr int initialize = 0;  // in a run of clicks: the host initializes the gauge

// Icon state numbers of the five-state levers. OPEN is 0 and CLOSE is 4, and each OFF sits between
// its two neighbours, as the click runs below show.
constexpr double openIcon = 0.0, openOffIcon = 1.0, trailIcon = 2.0, closeOffIcon = 3.0, closeIcon = 4.0;

class CowlFlapsTest : public ::testing::Test {
protected:
    // Every test starts with a freshly loaded module that has not yet been installed.
    void SetUp() override { load(); }
    // Clears the watcher's lever pointers, unloads the module and starts a fresh process, so
    // nothing this test did reaches the next test's load.
    void TearDown() override {
        moments.left = moments.right = nullptr;
        module.reset();
        freshProcess();
    }

    // Loads the module afresh, so it starts from its load state, against a fresh process.
    void load() {
        // The pointers are cleared first so that the watcher never reads the old module's elements
        // once it has been unloaded.
        moments.left = moments.right = nullptr;
        module.reset();
        freshProcess();
        moments.kept.clear();
        // Builds the module in place from the built path. The optional lets each run of clicks
        // unload and reload without a new fixture.
        module.emplace(MODULE_PATH);
        ASSERT_TRUE(module->loaded()) << module->error();
        // Elements 2 and 3 are the left and right levers, the two children of the plate.
        moments.left = as<IconElement>(m().element(2));
        moments.right = as<IconElement>(m().element(3));
    }

    // Loads the module anew and installs the gauge, which hands the host its mouse list.
    void reloadAndInstall() {
        // Used by the run table, so each run of clicks starts from the load state and not from
        // where the previous run left the levers.
        load();
        install();
    }

    void install() {
        // Install must return 1 and must have handed over the mouse list, because click looks its
        // rectangles up there.
        ASSERT_EQ(m().install(), 1);
        ASSERT_NE(m().mouseList(), nullptr);
    }

    void click(int rect) {
        // Stops before clicking a rectangle that has no mouse function, instead of calling through
        // a null pointer.
        ASSERT_NE(m().rect(rect).mouseFunction, nullptr);
        // Every mouse function is expected to return 0, whether or not the lever moved.
        EXPECT_EQ(m().click(rect), 0);
    }

    std::vector<uint32_t> keyEvents() const {
        // Checks that every recorded key event carries parameter 0, then returns the event numbers
        // in the order they were sent.
        for (uint32_t p : panel().keyParameters()) EXPECT_EQ(p, 0u) << "key events carry the parameter 0";
        return panel().keyEvents();
    }

    Module& m() { return *module; }
    // Reads the icon's value directly, with no service call, so it shows what the module last
    // wrote there.
    double leftValue() { return m().icon(2).variable.value; }
    double rightValue() { return m().icon(3).variable.value; }

    // Declared before module, so on destruction the module goes first while the watcher still
    // exists.
    Moments moments;
    std::optional<Module> module;
};

TEST_F(CowlFlapsTest, TheHeaderNamesTheOneGauge) { expectModuleRecords(m(), {"QTX-K7M-Cowlflaps-v4s", 40}); }

TEST_F(CowlFlapsTest, TheContentIsThePlateAndTwoLevers) {
    const ElementHeader* root = m().element(1);
    ASSERT_EQ(m().tree().size(), 3) << "the plate and its two levers";
    EXPECT_EQ(root->kind, StaticImage);
    EXPECT_EQ(root->imageId, 1000);
    EXPECT_EQ(root->x, 0);
    EXPECT_EQ(root->y, 0);
    EXPECT_EQ(root->imageFlags, 0x1);
    // Entries 0 and 1 of the plate's child list hold the levers, and entry 2 must end the list.
    EXPECT_EQ(root->nextList[2], nullptr) << "the plate carries the two levers only";

    struct Lever {
        const char* reason;
        int number;
        int32_t imageId, x, y;
    };
    // Both levers stand 5 pixels above the plate's top edge; the right lever starts 185 pixels
    // further right than the left one.
    const Lever levers[] = {{"left lever", 2, 9472, 0, -5}, {"right lever", 3, 13568, 185, -5}};
    for (const Lever& l : levers) {
        SCOPED_TRACE(l.reason);
        const ElementHeader& e = *m().element(l.number);
        EXPECT_EQ(e.kind, Icon);
        const IconElement* icon = as<IconElement>(&e);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(e.imageId, l.imageId);
        EXPECT_EQ(e.x, l.x);
        EXPECT_EQ(e.y, l.y);
        EXPECT_EQ(e.imageFlags, 0x3);
        EXPECT_EQ(e.nextList, nullptr);
        EXPECT_EQ(e.gaugeHeader, &m().header());
        // Token 0 means the value is not tied to a simulator variable, so only the module's own
        // writes change what the lever shows.
        EXPECT_EQ(icon->variable.token, 0u) << "a local value only the module writes";
        EXPECT_EQ(icon->valueCallback, nullptr);
        // Five states, one for each position from OPEN to CLOSE, matching the five icon values
        // above.
        EXPECT_EQ(icon->stateCount, 5u);
    }
}

TEST_F(CowlFlapsTest, TheMouseListRunsThroughThePositionsLeftLeverFirst) {
    install();
    struct Row {
        int32_t x, y, w, h;
    };
    // Rows are in enum order. Every rectangle is 20 by 25 at y 90, and each right-lever rectangle
    // sits 180 pixels right of its left-lever twin, e.g. leftClose at 0 and rightClose at 180.
    const Row rows[] = {{90, 90, 20, 25},  {67, 90, 20, 25},  {0, 90, 20, 25},   {22, 90, 20, 25},  {45, 90, 20, 25},
                        {270, 90, 20, 25}, {248, 90, 20, 25}, {180, 90, 20, 25}, {202, 90, 20, 25}, {225, 90, 20, 25}};
    const MouseRect* mouseList = m().mouseList();
    const MouseRect& parent = mouseList[0];
    EXPECT_EQ(parent.rectType, ParentRect);
    EXPECT_EQ(parent.cursor, -1);
    EXPECT_EQ(parent.mouseFunction, nullptr);
    std::vector<MouseFunction> seen;
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE("rectangle " + std::to_string(i));
        const MouseRect& r = mouseList[i];
        EXPECT_EQ(r.rectType, ChildRect);
        EXPECT_EQ(r.x, rows[i - 1].x);
        EXPECT_EQ(r.y, rows[i - 1].y);
        EXPECT_EQ(r.width, rows[i - 1].w);
        EXPECT_EQ(r.height, rows[i - 1].h);
        EXPECT_EQ(r.cursor, 5);
        EXPECT_EQ(r.mouseFlags, 0x20000000u);
        EXPECT_EQ(r.helpId, 0);
        EXPECT_EQ(r.keyEvent, 0u) << "the module sends the key events itself";
        ASSERT_NE(r.mouseFunction, nullptr);
        // Each function is compared against every earlier rectangle's, so two rectangles sharing
        // one function fail here.
        for (MouseFunction f : seen) EXPECT_NE(f, r.mouseFunction) << "each rectangle has a function of its own";
        seen.push_back(r.mouseFunction);
    }
    // Exactly ten children: entry 11 ends the list.
    EXPECT_EQ(mouseList[11].rectType, EndRect);
}

TEST_F(CowlFlapsTest, EveryImageShownAndTheClickAreResourcesOfTheModule) {
    std::vector<int> bitmaps = {1000};
    // Each lever has five bitmaps, three ids apart. The left lever uses 9472, 9475 and so on up to
    // 9484, the right lever 13568 to 13580, and the plate adds 1000.
    for (int k = 0; k < 5; ++k) {
        bitmaps.push_back(9472 + 3 * k);
        bitmaps.push_back(13568 + 3 * k);
    }
    for (int id : bitmaps)
        EXPECT_NE(FindResourceA(m().handle(), MAKEINTRESOURCEA(id), RT_BITMAP), nullptr) << "bitmap " << id;
    HRSRC click = FindResourceA(m().handle(), MAKEINTRESOURCEA(5001), "WAVE");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(SizeofResource(m().handle(), click), 686u) << "the knob click's WAVE data";
}

TEST_F(CowlFlapsTest, EachRoutineForwardsToItsServiceWithTheRoot) {
    install();
    ElementHeader* root = m().element(1);
    MouseRect* list = m().mouseList();
    GaugeHeader* header = &m().header();
    // Install forwards to three services in order and returns 1. Update returns whatever
    // updateElements returned. Kill unregisters the mouse list before killing the elements and
    // returns the second call's result.
    std::vector<RoutineCase> cases = {
        {Routine::install,
         0,
         {{Service::installElements, root, nullptr, HostWord(m().handle())},
          {Service::registerMouseList, list, header, rootHostWord + 4},
          {Service::installMouseList, list, header}},
         1,
         "install"},
        {Routine::update, 0, {{Service::updateElements, root}}, resultOfCall(1), "update"},
        {Routine::kill, 0, {{Service::unregisterMouseList, list, header}, {Service::killElements, root}},
         resultOfCall(2), "kill"},
    };
    // Appends the bench's cases for the remaining routines, so every routine is driven in one go.
    for (RoutineCase& c : plainRoutineCases(m())) cases.push_back(c);
    expectRoutines(m(), cases);
    EXPECT_EQ(platformSoundPlayCount(), 0u) << "no routine makes a sound";
}

// The host draws from the icon values as it initializes, so they must already show CLOSE.
TEST_F(CowlFlapsTest, InitializeClosesBothLeversBeforeTheHostInitializesThem) {
    install();
    m().initialize();
    click(leftOpen);
    click(rightTrail);
    // The earlier initialize and the two clicks are wiped from the panel log and the watcher, so
    // only the second initialize is counted.
    panel().clearLog();
    moments.kept.clear();
    const uint32_t plays = platformSoundPlayCount();
    m().initialize();
    // A single recorded call shows that no key event went out. Its snapshot shows the lever values
    // at the moment the host initializes the elements.
    ASSERT_EQ(moments.kept.size(), 1u) << "no key event, nothing but the forwarding";
    EXPECT_EQ(moments.kept[0].call.service, Service::initializeElements);
    EXPECT_EQ(moments.kept[0].left, closeIcon);
    EXPECT_EQ(moments.kept[0].right, closeIcon);
    EXPECT_EQ(platformSoundPlayCount(), plays) << "initialization makes no sound";
}

// One scripted run: the steps applied after a fresh load and install, then the key events, lever
// values and click count expected at its end.
struct ClickRun {
    const char* reason;
    std::vector<int> steps;  // rectangles clicked, or initialize
    std::vector<uint32_t> keys;
    double left, right;
};

const std::vector<ClickRun>& runs() {
    // Key events are 66064 for OPEN, 66065 for CLOSE and 66066 for TRAIL, and neither OFF sends
    // one. Both levers share one position, and a click on the position already held only sounds,
    // even when the clicked lever shows another. For example, after initialize and leftOpen the
    // position is OPEN, so rightOpen only sounds and the right lever stays at CLOSE. After that,
    // rightTrail moves it to TRAIL, and then rightOpen moves it to OPEN.
    static const std::vector<ClickRun> r = {
        {"before the first initialization both show OPEN and the position is OPEN", {}, {}, openIcon, openIcon},
        {"before the first initialization a click on OPEN only sounds", {leftOpen, rightOpen}, {}, openIcon, openIcon},
        {"initialization puts both at CLOSE without a key event", {initialize}, {}, closeIcon, closeIcon},
        {"right after initialization a click on CLOSE of either lever only sounds",
         {initialize, leftClose, rightClose}, {}, closeIcon, closeIcon},
        {"each left position shows its picture; OPEN and TRAIL send their events, OFF none",
         {initialize, leftOpen, leftOpenOff, leftClose, leftCloseOff, leftTrail}, {66064, 66065, 66066}, trailIcon,
         closeIcon},
        {"left rectangle 2 is the OFF between TRAIL and OPEN", {initialize, leftOpenOff}, {}, openOffIcon, closeIcon},
        {"left rectangle 4 is the OFF between CLOSE and TRAIL", {initialize, leftCloseOff}, {}, closeOffIcon,
         closeIcon},
        {"left CLOSE to OPEN sends 66064 once; a second OPEN only sounds", {initialize, leftOpen, leftOpen}, {66064},
         openIcon, closeIcon},
        {"after the left lever went to OPEN the right OPEN only sounds", {initialize, leftOpen, rightOpen}, {66064},
         openIcon, closeIcon},
        {"another right position first, then the right OPEN moves it", {initialize, leftOpen, rightTrail, rightOpen},
         {66064}, openIcon, openIcon},
        {"after the right lever went to TRAIL the left TRAIL only sounds", {initialize, rightTrail, leftTrail}, {},
         closeIcon, trailIcon},
        {"left OPEN, OFF, OPEN sends 66064 twice and nothing for OFF",
         {initialize, leftOpen, leftOpenOff, leftOpen}, {66064, 66064}, openIcon, closeIcon},
        {"the right lever never sends a key event",
         {initialize, rightOpen, rightOpenOff, rightClose, rightCloseOff, rightTrail, rightClose}, {}, closeIcon,
         closeIcon},
        {"each right position shows its picture", {initialize, rightOpenOff}, {}, closeIcon, openOffIcon},
        {"the right OFF between CLOSE and TRAIL", {initialize, rightCloseOff}, {}, closeIcon, closeOffIcon},
        {"a later initialization closes both without sending 66065, and CLOSE then only sounds",
         {initialize, leftOpen, rightTrail, initialize, leftClose}, {66064}, closeIcon, closeIcon},
        {"after a later initialization the left OPEN sends 66064 again",
         {initialize, leftOpen, initialize, leftOpen}, {66064, 66064}, openIcon, closeIcon},
    };
    return r;
}

TEST_F(CowlFlapsTest, TheLeversShareOnePositionAndOnlyTheLeftOneTellsTheSimulator) {
    for (const ClickRun& run : runs()) {
        SCOPED_TRACE(run.reason);
        reloadAndInstall();
        // Counts clicks only, because an initialize step plays no sound.
        uint32_t clicks = 0;
        for (int step : run.steps) {
            if (step == initialize) {
                m().initialize();
            } else {
                click(step);
                ++clicks;
            }
        }
        EXPECT_EQ(keyEvents(), run.keys);
        EXPECT_EQ(leftValue(), run.left);
        EXPECT_EQ(rightValue(), run.right);
        EXPECT_EQ(platformSoundPlayCount(), clicks) << "every click sounds, nothing else does";
    }
}

TEST_F(CowlFlapsTest, AClickSoundsFirstAndSendsItsEventAfterTheLeverMoved) {
    install();
    m().initialize();
    click(leftOpen);
    // The watcher's snapshot taken at the key event shows the sound already counted and the lever
    // already at OPEN, which fixes the order sound, move, key event.
    std::vector<Moment> sent = moments.of(Service::sendKeyEvent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].plays, 1u) << "the click had sounded before the key event";
    EXPECT_EQ(sent[0].left, openIcon) << "the lever showed OPEN before the key event";

    // The first recorded play is the module's own resource 5001, as 8-bit stereo at 22050 samples
    // a second, 628 bytes long and started from position 0.
    PlatformSoundPlay p{};
    ASSERT_TRUE(platformSoundPlayAt(0, &p));
    EXPECT_EQ(p.module, m().handle());
    EXPECT_EQ(p.soundId, 5001);
    EXPECT_EQ(p.format.nChannels, 2);
    EXPECT_EQ(p.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(p.format.wBitsPerSample, 8);
    EXPECT_EQ(p.length, 628u);
    EXPECT_EQ(p.startPosition, 0u);
}

TEST_F(CowlFlapsTest, TheClickKeepsOneBufferAndRewindsItEveryTime) {
    install();
    m().initialize();
    // Includes a second click on the position already held, which still plays even though the
    // lever does not move.
    const int clicks[] = {leftOpen, leftOpen, rightTrail, leftClose};
    for (int c : clicks) click(c);
    PlatformSoundCounts counts{};
    platformSoundGetCounts(&counts);
    // One device and one buffer serve all four clicks, so the buffer made at the first click is
    // reused.
    EXPECT_EQ(counts.devicesCreated, 1u);
    EXPECT_EQ(counts.buffersCreated, 1u) << "the one sound's buffer is made at the first click";
    ASSERT_EQ(platformSoundPlayCount(), 4u);
    PlatformSoundPlay first{};
    platformSoundPlayAt(0, &first);
    for (uint32_t i = 0; i < 4; ++i) {
        PlatformSoundPlay p{};
        platformSoundPlayAt(i, &p);
        // Every play uses that same buffer from position 0, so each click replays from its
        // beginning.
        EXPECT_EQ(p.buffer, first.buffer) << "click " << i;
        EXPECT_EQ(p.startPosition, 0u) << "click " << i;
    }
}

TEST_F(CowlFlapsTest, ASoundThatCannotPlayLeavesTheClickUnchanged) {
    // Device creation fails from the start, so no sound can ever play in this test.
    platformSoundInjectFault(platformSoundDeviceCreation, DSERR_NODRIVER, 0);
    install();
    m().initialize();
    click(leftOpen);
    click(leftTrail);
    EXPECT_EQ(platformSoundPlayCount(), 0u);
    // With the sound failing, the lever still moves and its key events still go out in order.
    EXPECT_EQ(keyEvents(), (std::vector<uint32_t>{66064, 66066}));
    EXPECT_EQ(leftValue(), trailIcon);
}

}  // namespace
