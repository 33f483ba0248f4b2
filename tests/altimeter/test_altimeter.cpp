// The twin altimeter and the plain module frame, through the module's exported records and the
// test bench's recording panel. Uses the test bench only.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "checks.h"
#include "module.h"

namespace {

using namespace testbench;

// The module is loaded once for the whole suite and shared by every test, so what one test writes
// into its elements, such as needle variable values or an installed mouse list, is still there for
// the tests after it.
class Altimeter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module = std::make_unique<Module>(MODULE_PATH); }
    static void TearDownTestSuite() { module.reset(); }
    void SetUp() override {
        // This check runs before each test, so a module that failed to load fails every test with
        // its own error message, and the fatal assertion stops the test before it touches the
        // module's records.
        ASSERT_TRUE(module->loaded()) << module->error();
        panel().reset();
    }

    static Module& m() { return *module; }

    static inline std::unique_ptr<Module> module;
};

TEST_F(Altimeter, ExportsTheModuleRecords) {
    expectModuleRecords(m(), {"QTX-K7M-Altimeter-Double-FS98-v1sfo", 57});
}

// Rows follow element numbers 1 to 10. Each pair puts one part on the left and right dials 2291
// units apart in x: images at 0 and 2291, strings at 200 and 2491, and needles at 153 and 2444,
// with the right one listed first. Needles of image 3503, 3003 and 2003 are elements 5-6, 7-8 and
// 9-10.
TEST_F(Altimeter, ElementsFollowTheGaugeTable) {
    struct Row {
        int kind, image, x, y, pivotX, pivotY, flags;
    };
    const Row table[] = {
        {StaticImage, 1000, 0, 0, 0, 0, 0x1},      {StaticImage, 1000, 2291, 0, 0, 0, 0x1},
        {String, -1, 200, 145, 0, 0, 0x3},         {String, -1, 2491, 145, 0, 0, 0x3},
        {Needle, 3503, 2444, 153, 6, 7, 0x3},      {Needle, 3503, 153, 153, 6, 7, 0x3},
        {Needle, 3003, 2444, 153, 6, 7, 0x3},      {Needle, 3003, 153, 153, 6, 7, 0x3},
        {Needle, 2003, 2444, 153, 9, 10, 0x3},     {Needle, 2003, 153, 153, 9, 10, 0x3},
    };
    ASSERT_EQ(m().tree().size(), int(std::size(table)));
    for (const TreeEntry& t : m().tree()) {
        // Element numbers start at 1, so element n is checked against row n - 1.
        const Row& r = table[t.number - 1];
        ElementHeader* e = t.element;
        SCOPED_TRACE("element #" + std::to_string(t.number));
        // Depth n - 1 for element n means each element sits one level below the one before it.
        EXPECT_EQ(t.depth, t.number - 1) << "the elements form one chain";
        // A child list ends at its first null entry, so a list that has a first child must end
        // right after it.
        if (e->nextList && e->nextList[0]) {
            EXPECT_EQ(e->nextList[1], nullptr) << "one child each";
        }
        EXPECT_EQ(e->kind, r.kind);
        EXPECT_EQ(e->imageId, r.image);
        EXPECT_EQ(e->x, r.x);
        EXPECT_EQ(e->y, r.y);
        EXPECT_EQ(e->pivotX, r.pivotX);
        EXPECT_EQ(e->pivotY, r.pivotY);
        EXPECT_EQ(e->imageFlags, r.flags);
        EXPECT_EQ(e->extraFlags, 0);
        EXPECT_EQ(e->gaugeHeader, &m().header());
        // Strings carry no failure record. Every other element's record is the pair key 7 and
        // action 1, ended by an entry with key 0.
        bool failure = e->kind != String;  // dials and needles carry 7 -> 1
        ASSERT_EQ(e->failureRecord != nullptr, failure);
        if (failure) {
            EXPECT_EQ(e->failureRecord[0].key, 7);
            EXPECT_EQ(e->failureRecord[0].action, 1);
            EXPECT_EQ(e->failureRecord[1].key, 0);
        }
        // as<> gives null for an element of another kind, so the needle checks and the string
        // checks each run only for their own kind.
        if (const auto* n = as<NeedleElement>(e)) {
            EXPECT_EQ(n->variable.token, 74u);
            EXPECT_EQ(n->maxDegreesPerUpdate, 6);
            EXPECT_EQ(n->nonlinearityTable, nullptr);
            EXPECT_EQ(n->tableSize, 0u);
        }
        if (const auto* s = as<StringElement>(e)) {
            EXPECT_EQ(s->variable1.token, 76u);
            EXPECT_EQ(s->variable2.token, 75u);
            EXPECT_EQ(s->variable3.token, 0u);
            EXPECT_EQ(s->boxWidth, 60);
            EXPECT_EQ(s->boxHeight, 22);
            EXPECT_EQ(s->maxChars, 5u);
            EXPECT_EQ(s->foreColour, 0xDCDCDCu);
            EXPECT_EQ(s->backColour, 0x080808u);
            EXPECT_EQ(s->highlightColour, 0u);
            EXPECT_STREQ(s->fontFace, "Courier New");
            EXPECT_EQ(s->fontWeight, 400);
            EXPECT_EQ(s->fontCharset, 1);
            EXPECT_EQ(s->textFormat, 0x25u);
            EXPECT_EQ(s->highlightList, nullptr);
        }
    }
}

// Each law adds 270 degrees to a fixed rate per foot and never wraps the angle. The long needle
// turns 0.36 degrees per foot (1000 ft gives 270 + 360 = 630), the middle one 0.036 (1000 ft gives
// 306), and the short one 0.0036 (-100 ft gives 270 - 0.36 = 269.64).
TEST_F(Altimeter, NeedleLawsGiveAnglesOnTheDial) {
    struct Case {
        double altitude;
        double longAngle, middleAngle, shortAngle;
        const char* why;
    };
    const Case cases[] = {
        {0, 270, 270, 270, "all needles at the 0 at the top"},
        {1000, 630, 306, 273.6, "long needle once round, middle on the 1"},
        {-100, 234, 266.4, 269.64, "long needle on the 9"},
        {10000, 3870, 630, 306, "ten thousand feet: middle round once, short on the 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (int number : {5, 6, 7, 8, 9, 10}) {
            NeedleElement& n = m().needle(number);
            n.variable.value = c.altitude;
            double expected = number >= 9 ? c.longAngle : number >= 7 ? c.middleAngle : c.shortAngle;
            // The law is called directly with the element's own variable, so no update runs and
            // both dials of a pair must give the same angle.
            EXPECT_NEAR(n.valueCallback(&n.variable), expected, 1e-9) << "element #" << number;
        }
    }
}

// Token 335 picks the form. A value of 0 shows variable1 with two decimals, right-aligned in five
// characters. Any other value shows variable2 rounded to a whole number, right-aligned in four
// characters with a trailing space. The text is cut to five characters, so 123456 becomes "12345".
TEST_F(Altimeter, WindowsShowTheSettingInEitherForm) {
    struct Case {
        double unit, decimal, whole;
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {0.0, 29.92, 1013.25, "29.92", "two decimals while the selector is 0"},
        {1.0, 29.92, 1013.25, "1013 ", "whole units and a space otherwise"},
        {1.0, 29.92, 950, " 950 ", "right-aligned in four characters"},
        {-2.0, 29.92, 1012.5, "1012 ", "an exact half rounds to even; any non-zero selector"},
        {0.0, 5.5, 0, " 5.50", "right-aligned in five characters"},
        {1.0, 0, 123456, "12345", "a longer text is cut to the five-character field"},
        {0.0, -12345.678, 0, "-1234", "so is a long negative setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        panel().simulator.set(335, c.unit);
        for (int number : {3, 4}) {
            StringElement& s = m().text(number);
            // The buffer is larger than the six bytes (five characters and the terminator) the
            // callback may use, and it is filled with '#', so any write past them shows at
            // buffer[6].
            char buffer[6 + 8];
            std::memset(buffer, '#', sizeof buffer);
            s.textBuffer = buffer;
            s.variable1.value = c.decimal;
            s.variable2.value = c.whole;
            panel().clearLog();
            EXPECT_EQ(s.valueCallback(42.5), 42.5) << "returns the double it received";
            EXPECT_STREQ(buffer, c.text);
            EXPECT_EQ(buffer[6], '#') << "nothing written past maxChars + 1 bytes";
            // There is exactly one panel call per callback, so the shown values come from the
            // element's own variables, not through the panel.
            const std::vector<Call> calls = panel().calls();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].service, Service::readVariable);
            EXPECT_EQ(calls[0].word, 335u) << "the setting unit is read afresh";
            // The buffer lives only in this loop body while the module outlives it, so the
            // element's pointer is cleared.
            s.textBuffer = nullptr;
        }
    }
}

// Setting only the left window's variable and calling only its callback must leave the right
// buffer as it was. After that, 29.5 shows as "29.50" on the right.
TEST_F(Altimeter, EachWindowWritesOnlyItsOwnBuffer) {
    StringElement& left = m().text(3);
    StringElement& right = m().text(4);
    // Each buffer is six bytes: five characters and the terminator, as maxChars 5 allows.
    char l[6] = "-----", r[6] = "-----";
    left.textBuffer = l;
    right.textBuffer = r;
    panel().simulator.set(335, 0);
    left.variable1.value = 30.01;
    right.variable1.value = 29.5;
    left.valueCallback(0);
    EXPECT_STREQ(l, "30.01");
    EXPECT_STREQ(r, "-----");
    right.valueCallback(0);
    EXPECT_STREQ(r, "29.50");
    // l and r end with this test while the module lives on for the suite, so both pointers are
    // cleared.
    left.textBuffer = right.textBuffer = nullptr;
}

// The list holds one parent rectangle, four knob rectangles and an end entry. Each knob's up
// rectangle sits 24 units right of its down one (54 and 30, 2345 and 2321). The right knob sits
// 2291 units right of the left one, as the dials do. With no mouse function, a click only sends
// the rectangle's key event.
TEST_F(Altimeter, KnobRectanglesCarryKeyEventsOnly) {
    // The mouse list is registered at install.
    m().install();
    const MouseRect* list = m().mouseList();
    ASSERT_NE(list, nullptr);
    struct Rect {
        int x, y, w, h, cursor;
        uint32_t key;
        const char* what;
    };
    const Rect table[] = {{54, 260, 14, 24, 1, 65883, "left knob, setting up"},
                          {30, 260, 14, 24, 2, 65884, "left knob, setting down"},
                          {2345, 260, 14, 24, 1, 65883, "right knob, setting up"},
                          {2321, 260, 14, 24, 2, 65884, "right knob, setting down"}};
    EXPECT_EQ(list[0].rectType, ParentRect);
    EXPECT_EQ(list[0].cursor, -1);
    for (size_t i = 0; i < std::size(table); ++i) {
        const MouseRect& r = list[i + 1];
        SCOPED_TRACE("rectangle " + std::to_string(i + 1) + ": " + table[i].what);
        EXPECT_EQ(r.rectType, ChildRect);
        EXPECT_EQ(r.x, table[i].x);
        EXPECT_EQ(r.y, table[i].y);
        EXPECT_EQ(r.width, table[i].w);
        EXPECT_EQ(r.height, table[i].h);
        EXPECT_EQ(r.cursor, table[i].cursor);
        EXPECT_EQ(r.mouseFlags, 0x20200000u);
        EXPECT_EQ(r.keyEvent, table[i].key);
        EXPECT_EQ(r.mouseFunction, nullptr);
    }
    EXPECT_EQ(list[5].rectType, EndRect);
    // OR-ing the end entry's position and size gives zero only when each of them is zero.
    EXPECT_EQ(list[5].x | list[5].y | list[5].width | list[5].height, 0);
    // The module is killed so the mouse list installed here does not stay registered for later
    // tests that share it.
    m().kill();
}

// install returns 1 whatever its services return. update returns the result of its first call and
// kill the result of its second, as resultOfCall numbers them.
TEST_F(Altimeter, RoutinesForwardInTheirFixedOrder) {
    m().install();  // registers the mouse list the rows below name
    ElementHeader* root = m().element(1);
    MouseRect* list = m().mouseList();
    GaugeHeader* header = &m().header();
    std::vector<RoutineCase> cases = {
        {Routine::install,
         0,
         {{Service::installElements, root, nullptr, HostWord(m().handle())},
          {Service::registerMouseList, list, header, rootHostWord + 4},
          {Service::installMouseList, list, header}},
         1,
         "install returns 1, not the service's result; the mouse list goes with the root's host word as install "
         "left it, plus 4"},
        {Routine::update, 0, {{Service::updateElements, root}}, resultOfCall(1), "update"},
        {Routine::kill,
         0,
         {{Service::unregisterMouseList, list, header}, {Service::killElements, root}},
         resultOfCall(2),
         "kill unregisters the mouse list first and returns killElements' result"},
    };
    // The bench's shared cases for a plain module frame are added and checked in the same run.
    for (RoutineCase& c : plainRoutineCases(m())) cases.push_back(c);
    expectRoutines(m(), cases);
}

}  // namespace
