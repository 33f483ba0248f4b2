// The engine set module as the panel system sees it: the built native module is loaded, its
// records are read from Linkage down and its lifecycle routines are driven through the test
// bench's recording panel. Needle laws are checked against the law file; the module's own
// internals are not linked. Uses the test bench, the law file and the module's root record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checks.h"
#include "engines/engine_set.h"
#include "engines/laws.h"
#include "module.h"

namespace {

using namespace testbench;

// --- The module, loaded once and bound to the test bench. ---

class EngineSetModule : public testing::Test {
protected:
    // Loads the module once for the whole suite, and every test shares it, so values a test writes
    // into it (companions, needle variables) stay for later tests. If the load fails this returns
    // with header and root left null.
    static void SetUpTestSuite() {
        module = std::make_unique<Module>(MODULE_PATH);
        if (!module->loaded()) return;
        header = &module->header();
        // elementList names a single word, the root element pointer, which begins the
        // EngineSetRoot record; reading it as that record reaches the companion variables stored
        // after it.
        root = reinterpret_cast<EngineSetRoot*>(const_cast<ElementHeader**>(header->elementList));
    }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override {
        // Stops each test when the shared load failed, before anything dereferences header or
        // root.
        ASSERT_TRUE(module->loaded()) << module->error();
        // Resets the bench's recording panel before each test, since the one loaded module keeps
        // calling it across tests.
        panel().reset();
    }

    static Module& m() { return *module; }

    // The elements in drawing order: a chain, each the one child of the element before.
    static std::vector<ElementHeader*> chain() {
        std::vector<ElementHeader*> out;
        for (const TreeEntry& t : m().tree()) {
            EXPECT_EQ(t.depth, t.number - 1) << "element " << t.number << " is not the child of the one before";
            if (t.element->nextList) {
                EXPECT_EQ(t.element->nextList[1], nullptr) << "element " << t.number << " has more than one child";
            }
            out.push_back(t.element);
        }
        return out;
    }

    // On a missing needle, records a failure but still returns a reference, to a zeroed static
    // element, so the caller can carry on.
    static NeedleElement& needleWithImage(int32_t imageId) {
        if (NeedleElement* n = m().tree().withImage<NeedleElement>(imageId)) return *n;
        ADD_FAILURE() << "no needle " << imageId;
        static NeedleElement none{};
        return none;
    }

    static inline std::unique_ptr<Module> module;
    static inline GaugeHeader* header = nullptr;
    static inline EngineSetRoot* root = nullptr;
};

// --- The gauge header and the word it names. ---

TEST_F(EngineSetModule, HeaderNamesTheOneGauge) { expectModuleRecords(m(), {"QTX-K7M-Engine-Set-CFS-v1s", 100}); }

// elementList names one word; the companion variables are stored right after it, so a
// reader that took the word for a list would run into them.
TEST_F(EngineSetModule, CompanionsFollowTheRootWordDirectly) {
    // The first companion must begin exactly one pointer's width after the word elementList names,
    // and the second must follow the first directly.
    auto* word = reinterpret_cast<const char*>(header->elementList);
    EXPECT_EQ(reinterpret_cast<const char*>(&root->oilPressureCompanion1), word + sizeof(ElementHeader*));
    EXPECT_EQ(&root->oilPressureCompanion2, &root->oilPressureCompanion1 + 1);
    // 148 and 183 are also the tokens of needles 5100 and 5200 in the table below.
    EXPECT_EQ(root->oilPressureCompanion1.token, 148u);
    EXPECT_EQ(root->oilPressureCompanion2.token, 183u);
}

// --- The element chain against the gauge's element table. ---

struct FaceRow {
    int32_t imageId, x, y;
};

// Two rows of four faces, 310 pixels apart across and 293 pixels down; each face bitmap is 302
// pixels square.
const FaceRow faces[] = {
    {1000, 0, 0},   {2000, 310, 0},   {3000, 620, 0},   {4000, 930, 0},
    {5000, 0, 293}, {6000, 310, 293}, {7000, 620, 293}, {8000, 930, 293},
};

enum class Law { wrap3500, wrap4000, wrap4500, wrap5000, wrap10000, manifold1, manifold2, outsideAir };

// Names the expected law in failure messages only; the text is not compared with anything.
const char* lawName(Law law) {
    switch (law) {
        case Law::wrap3500: return "scaledWrap3500";
        case Law::wrap4000: return "scaledWrap4000";
        case Law::wrap4500: return "scaledWrap4500";
        case Law::wrap5000: return "scaledWrap5000";
        case Law::wrap10000: return "scaledWrap10000";
        case Law::manifold1: return "manifoldPressureValue1";
        case Law::manifold2: return "manifoldPressureValue2";
        case Law::outsideAir: return "outsideAirTemperatureValue";
    }
    return "?";
}

// Recomputes the expected value from the law file. Every law except the outside air one first
// scales the raw value with commonScale. The manifold laws also take a companion: manifold1 the
// first, manifold2 the second.
double expectedLaw(Law law, double raw, double companion1, double companion2) {
    switch (law) {
        case Law::wrap3500: return wrapAround(commonScale(raw), wrap3500);
        case Law::wrap4000: return wrapAround(commonScale(raw), wrap4000);
        case Law::wrap4500: return wrapAround(commonScale(raw), wrap4500);
        case Law::wrap5000: return wrapAround(commonScale(raw), wrap5000);
        case Law::wrap10000: return wrapAround(commonScale(raw), wrap10000);
        case Law::manifold1: return manifoldPressure(companion1, commonScale(raw));
        case Law::manifold2: return manifoldPressure(companion2, commonScale(raw));
        case Law::outsideAir: return outsideAirTemperature(raw);
    }
    return 0;
}

// One nonlinearity row as the module stores it: a screen point and the value that goes with it.
struct Row {
    int32_t x, y;
    double value;
};

struct NeedleRow {
    int32_t imageId, x, y, pivotX, pivotY;
    uint32_t token;
    Law law;
    int32_t maxDegreesPerUpdate;
    std::vector<Row> table;
    // Only needle 4100 has nonzero integers, 60 and 6.
    int32_t integers[2];
};

// Shared expected rows. The module must still give each needle its own stored copy.
const std::vector<Row> t1{{125, 258, 0}, {40, 159, 1200}, {176, 258, 3500}};
const std::vector<Row> t2{{358, 190, 500}, {460, 38, 2250}, {558, 88, 3150}, {560, 212, 4200}, {498, 260, 5000}};

// In chain order: engine 2's needle before engine 1's in every pair.
const NeedleRow needles[] = {
    {1200, 150, 153, 10, 10, 171, Law::wrap3500, 360, t1, {0, 0}},
    {1100, 150, 153, 10, 10, 136, Law::wrap3500, 360, t1, {0, 0}},
    {2200, 460, 153, 10, 10, 187, Law::manifold2, 360, t2, {0, 0}},
    {2100, 460, 153, 10, 10, 152, Law::manifold1, 360, t2, {0, 0}},
    {3200, 770, 153, 10, 10, 171, Law::wrap10000, 360,
     {{675, 215, 0}, {850, 62, 750}, {877, 100, 1100}, {890, 160, 1600}, {877, 195, 2500}, {875, 205, 10000}},
     {0, 0}},
    {3100, 770, 153, 10, 10, 136, Law::wrap10000, 360,
     {{675, 215, 0}, {850, 63, 750}, {877, 100, 1100}, {890, 160, 1600}, {877, 195, 2500}, {875, 205, 10000}},
     {0, 0}},
    {4100, 1077, 185, 6, 6, 350, Law::outsideAir, 6, {{988, 94, -50}, {1077, 67, 0}, {1165, 94, 50}}, {60, 6}},
    {5200, 235, 451, 0, 0, 183, Law::wrap5000, 6,
     {{196, 528, 0}, {178, 473, 1250}, {160, 443, 2500}, {178, 408, 3750}, {196, 373, 5000}}, {0, 0}},
    {5100, 65, 443, 0, 10, 148, Law::wrap5000, 6,
     {{104, 373, 5000}, {120, 408, 3750}, {140, 443, 2500}, {120, 473, 1250}, {104, 528, 0}}, {0, 0}},
    {6200, 545, 451, 0, 0, 179, Law::wrap10000, 6,
     {{506, 528, 0}, {480, 473, 50}, {470, 443, 1000}, {488, 408, 2000}, {506, 373, 4000}}, {0, 0}},
    {6100, 375, 443, 0, 10, 144, Law::wrap10000, 6,
     {{414, 373, 4000}, {435, 408, 2000}, {450, 443, 1000}, {440, 473, 50}, {414, 528, 0}}, {0, 0}},
    {7200, 855, 451, 0, 0, 182, Law::wrap4000, 6,
     {{795, 483, 0}, {790, 463, 500}, {780, 443, 1000}, {798, 418, 1800}, {816, 373, 4000}}, {0, 0}},
    {7100, 685, 443, 0, 10, 147, Law::wrap4000, 6,
     {{724, 373, 4000}, {745, 418, 1800}, {760, 443, 1000}, {750, 463, 500}, {745, 483, 0}}, {0, 0}},
    {8200, 1165, 451, 0, 0, 179, Law::wrap4500, 6,
     {{1118, 519, 0}, {1108, 514, 25}, {1084, 484, 90}, {1078, 441, 800}, {1097, 397, 1500}, {1127, 373, 4000}},
     {0, 0}},
    {8100, 995, 443, 0, 10, 144, Law::wrap4500, 6,
     {{1030, 373, 4000}, {1060, 397, 1500}, {1078, 441, 800}, {1074, 484, 90}, {1050, 514, 25}, {1040, 519, 0}},
     {0, 0}},
};

// Besides pointing back at the gauge header, every element leaves these words zero.
void expectCommonHeader(const ElementHeader& e, const GaugeHeader* gauge) {
    EXPECT_EQ(e.gaugeHeader, gauge);
    EXPECT_EQ(e.failureRecord, nullptr) << "no element has a failure record";
    EXPECT_EQ(e.extraFlags, 0);
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.hostWords1[0], 0u);
    EXPECT_EQ(e.hostWords1[1], 0u);
    EXPECT_EQ(e.hostWord2, 0u);
}

TEST_F(EngineSetModule, ChainHoldsFacesThenNeedlesInTableOrder) {
    std::vector<ElementHeader*> elements = chain();
    // 8 faces then 15 needles; the set below proves that no element is reached twice.
    ASSERT_EQ(elements.size(), std::size(faces) + std::size(needles)) << "23 elements, each reached once";
    EXPECT_EQ(elements.back()->nextList, nullptr) << "the last needle has no children";
    EXPECT_EQ(std::set<ElementHeader*>(elements.begin(), elements.end()).size(), elements.size());

    for (size_t i = 0; i < std::size(faces); ++i) {
        SCOPED_TRACE(testing::Message() << "element " << i + 1 << ", face " << faces[i].imageId);
        const ElementHeader& e = *elements[i];
        EXPECT_EQ(e.kind, StaticImage);
        EXPECT_EQ(e.imageId, faces[i].imageId);
        EXPECT_EQ(e.x, faces[i].x);
        EXPECT_EQ(e.y, faces[i].y);
        EXPECT_EQ(e.pivotX, 0);
        EXPECT_EQ(e.pivotY, 0);
        EXPECT_EQ(e.imageFlags, 0x1);
        expectCommonHeader(e, header);
    }

    std::set<const NonlinearityEntry*> tables;
    for (size_t i = 0; i < std::size(needles); ++i) {
        const NeedleRow& want = needles[i];
        SCOPED_TRACE(testing::Message() << "element " << i + 9 << ", needle " << want.imageId);
        // Needles are elements 9 to 23, so needle row i is entry i + 8 of the zero-based vector.
        ASSERT_EQ(elements[i + 8]->kind, Needle);
        const NeedleElement& n = *as<NeedleElement>(elements[i + 8]);
        EXPECT_EQ(n.header.imageId, want.imageId);
        EXPECT_EQ(n.header.x, want.x);
        EXPECT_EQ(n.header.y, want.y);
        EXPECT_EQ(n.header.pivotX, want.pivotX);
        EXPECT_EQ(n.header.pivotY, want.pivotY);
        EXPECT_EQ(n.header.imageFlags, 0x3);
        expectCommonHeader(n.header, header);
        EXPECT_EQ(n.variable.token, want.token);
        EXPECT_NE(n.valueCallback, nullptr);
        EXPECT_EQ(n.maxDegreesPerUpdate, want.maxDegreesPerUpdate);
        EXPECT_EQ(n.integers[0], want.integers[0]) << "only needle 4100 sets 60 and 6";
        EXPECT_EQ(n.integers[1], want.integers[1]) << "only needle 4100 sets 60 and 6";
        for (int32_t r : n.reserved) EXPECT_EQ(r, 0);
        for (HostWord w : n.hostWords) EXPECT_EQ(w, 0u);
        // Two needles sharing one table pointer fail here, even pairs with equal rows such as 1200
        // and 1100. The 3200 and 3100 tables differ only in the 750 row, y 62 against 63.
        EXPECT_TRUE(tables.insert(n.nonlinearityTable).second) << "each needle has its own copy of its table";
        ASSERT_EQ(n.tableSize, want.table.size());
        for (size_t k = 0; k < want.table.size(); ++k) {
            const NonlinearityEntry& got = n.nonlinearityTable[k];
            EXPECT_EQ(got.x, want.table[k].x) << "row " << k;
            EXPECT_EQ(got.y, want.table[k].y) << "row " << k;
            EXPECT_EQ(got.value, want.table[k].value) << "row " << k;
            // The module leaves the degrees column at 0 in every row.
            EXPECT_EQ(got.degrees, 0.0) << "row " << k;
        }
    }
}

// Each needle's callback computes its own law: probed with raw values at which the laws
// differ, with the companions set so that each manifold law shows which companion it reads.
TEST_F(EngineSetModule, EachNeedleComputesItsLaw) {
    // Negative, zero, fractional, mid-range and very large raw values, chosen so the different
    // laws give different results.
    const double probes[] = {-8192, 0,     0.25,  -0.1,  2048,  8192,  23893, 27306,
                             30720, 34133, 40960, 68266, 81920, 1e6,   1e20};
    // In the first two pairs one companion is 0 and the other 7000, so a manifold law that read
    // the wrong companion would be caught. The third pair puts companion 1 exactly at 6000 and
    // companion 2 just above it.
    const double companions[][2] = {{0, 7000}, {7000, 0}, {6000, 6000.5}};
    std::vector<ElementHeader*> elements = chain();
    ASSERT_EQ(elements.size(), 23u);
    for (const auto& c : companions) {
        root->oilPressureCompanion1.value = c[0];
        root->oilPressureCompanion2.value = c[1];
        for (size_t i = 0; i < std::size(needles); ++i) {
            // Element number i + 9 is needle row i.
            NeedleElement& n = m().needle(int(i) + 9);
            for (double raw : probes) {
                n.variable.value = raw;
                // Exact equality: the callback must match the law file bit for bit, not just
                // closely.
                EXPECT_EQ(n.valueCallback(&n.variable), expectedLaw(needles[i].law, raw, c[0], c[1]))
                    << "needle " << needles[i].imageId << " should be " << lawName(needles[i].law) << ", raw "
                    << raw << ", companions " << c[0] << " / " << c[1];
            }
        }
    }
}

// The resource script gives every element its picture, at the size the face or needle needs.
TEST_F(EngineSetModule, EveryImageIsABitmapOfItsSize) {
    struct Size {
        int32_t width, height;
    };
    // Faces, whose ids are multiples of 1000, are 302 square, and needle 4100 is 137 by 23. The
    // other needles below 4000 are 130 by 21, and the lower row's needles are 78 by 13, e.g. 5200.
    auto sizeFor = [](int32_t id) -> Size {
        if (id % 1000 == 0) return {302, 302};
        if (id == 4100) return {137, 23};
        if (id < 4000) return {130, 21};
        return {78, 13};
    };
    for (ElementHeader* e : chain()) {
        HRSRC found = FindResourceA(m().handle(), MAKEINTRESOURCEA(e->imageId), RT_BITMAP);
        ASSERT_NE(found, nullptr) << "bitmap " << e->imageId;
        auto* info = static_cast<const uint8_t*>(LockResource(LoadResource(m().handle(), found)));
        ASSERT_NE(info, nullptr);
        // Width and height sit at byte offsets 4 and 8 of the resource's BITMAPINFOHEADER. A
        // negative height marks a top-down bitmap, hence the abs.
        int32_t width, height;
        std::memcpy(&width, info + 4, 4);
        std::memcpy(&height, info + 8, 4);
        EXPECT_EQ(width, sizeFor(e->imageId).width) << "bitmap " << e->imageId;
        EXPECT_EQ(std::abs(height), sizeFor(e->imageId).height) << "bitmap " << e->imageId;
    }
}

// --- Lifecycle routines: which services each calls, in which order, with what. ---

TEST_F(EngineSetModule, RoutinesCallTheirServicesInOrder) {
    ElementHeader* r = root->rootElement;
    const ModuleVar* c1 = &root->oilPressureCompanion1;
    const ModuleVar* c2 = &root->oilPressureCompanion2;
    // Install binds 148 then 183 before installing the elements and returns 1. Update reads both
    // before updateElements and returns the third call's result. Kill only kills the elements.
    std::vector<RoutineCase> cases = {
        {Routine::install,
         0,
         {{Service::bindVariable, c1, nullptr, 148},
          {Service::bindVariable, c2, nullptr, 183},
          {Service::installElements, r, nullptr, HostWord(m().handle())}},
         1,
         "install: companions bound before the elements are installed; no mouse list; returns 1"},
        {Routine::update,
         0,
         {{Service::readVariable, c1, nullptr, 148},
          {Service::readVariable, c2, nullptr, 183},
          {Service::updateElements, r}},
         resultOfCall(3),
         "update: companions refreshed, 148 then 183, before the elements; updateElements' result"},
        {Routine::kill, 0, {{Service::killElements, r}}, resultOfCall(1),
         "kill: elements only, no mouse list, companions stay bound"},
    };
    for (RoutineCase& c : plainRoutineCases(m())) cases.push_back(c);
    expectRoutines(m(), cases);
}

// The manifold pressure needles, updated by the panel system inside updateElements, see the
// companion values read at the start of that same update.
TEST_F(EngineSetModule, UpdateFeedsTheManifoldLawsThisUpdatesCompanions) {
    NeedleElement& manifold1 = needleWithImage(2100);
    NeedleElement& manifold2 = needleWithImage(2200);
    double shown1 = 0, shown2 = 0;
    // Runs when the bench sees updateElements, by which time this update's companion reads have
    // already happened, and evaluates both manifold callbacks at that point.
    Watch duringUpdate([&](const Call& c) {
        if (c.service != Service::updateElements) return;
        manifold1.variable.value = 40960;  // scaled 6000: shown as 6000 when the companion is above 6000
        manifold2.variable.value = 40960;
        shown1 = manifold1.valueCallback(&manifold1.variable);
        shown2 = manifold2.valueCallback(&manifold2.variable);
    });
    // The second case swaps the first case's companions, so a callback still holding the previous
    // update's values would show the first case's results.
    struct Case {
        double oil1, oil2, expected1, expected2;
        const char* reason;
    } cases[] = {
        {7000, 0, 6000, 2250, "engine 1 above 6000 reads its own value; engine 2 rests on 2250"},
        {0, 7000, 2250, 6000, "the next update's companions, not the previous one's"},
        {6000, 6000, 1590, 1590, "both at exactly 6000"},
    };
    // Installed once; every update below reuses the companions bound here.
    m().install();
    for (const auto& c : cases) {
        // Sets the simulator values for tokens 148 and 183 that the next update reads.
        panel().simulator.set(148, c.oil1);
        panel().simulator.set(183, c.oil2);
        m().update();
        EXPECT_EQ(shown1, c.expected1) << c.reason;
        EXPECT_EQ(shown2, c.expected2) << c.reason;
    }
}

}  // namespace
