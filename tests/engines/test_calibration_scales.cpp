// The simulator variables the engine instruments read against the faces: the scale points a
// variable offers (frame/simulator.h) are readings the instrument's face prints at those
// delivered values (the reading laws of engines/calibration.h), and back. Uses the two
// headers and GoogleTest.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/calibration.h"
#include "frame/simulator.h"

namespace {

// Each token with the face whose reading law its scale follows: the token's own instrument,
// where the token also drives a second needle (rpm the fuel pressure, cylinder-head
// temperature the carburettor air) whose face reads otherwise.
struct ScaleCase {
    uint32_t token;
    const calibration::ReadingLaw& law;
    const char* reason;
};

const ScaleCase cases[] = {
    {sim::token::engine1Rpm, calibration::rpmLaw, "engine 1 rpm reads on the tachometer"},
    {sim::token::engine2Rpm, calibration::rpmLaw, "engine 2 rpm reads on the tachometer"},
    {sim::token::engine1ManifoldPressure, calibration::manifoldPressureLaw,
     "engine 1 manifold pressure reads in inches of mercury"},
    {sim::token::engine2ManifoldPressure, calibration::manifoldPressureLaw,
     "engine 2 manifold pressure reads in inches of mercury"},
    {sim::token::engine1OilPressure, calibration::oilPressureLaw, "engine 1 oil pressure reads in psi"},
    {sim::token::engine2OilPressure, calibration::oilPressureLaw, "engine 2 oil pressure reads in psi"},
    {sim::token::engine1CylinderHeadTemperature, calibration::cylinderHeadTemperatureLaw,
     "engine 1 cylinder-head temperature reads on its own face, not the carburettor air face"},
    {sim::token::engine2CylinderHeadTemperature, calibration::cylinderHeadTemperatureLaw,
     "engine 2 cylinder-head temperature reads on its own face, not the carburettor air face"},
    {sim::token::engine1OilTemperature, calibration::oilTemperatureLaw, "engine 1 oil temperature"},
    {sim::token::engine2OilTemperature, calibration::oilTemperatureLaw, "engine 2 oil temperature"},
};

// Readings agree to far below a graduation.
constexpr double tolerance = 1e-9;

}  // namespace

TEST(EngineScales, EveryScalePointIsWhatTheFacePrintsThere) {
    for (const ScaleCase& c : cases) {
        const sim::Variable* v = sim::findVariable(c.token);
        ASSERT_NE(v, nullptr) << c.reason << ": token " << c.token << " is not offered";
        for (int i = 0; i < v->scalePoints; ++i) {
            const sim::ScalePoint p = v->scale[i];
            const double needleValue = p.delivered / sim::perNeedleValue;
            EXPECT_NEAR(c.law.readingFor(needleValue), p.shown, tolerance)
                << c.reason << ": scale point " << i << " (" << p.shown << " " << v->unit << " at needle value "
                << needleValue << ")";
        }
    }
}

TEST(EngineScales, EveryAnchorOfTheFaceIsOnTheVariablesScale) {
    for (const ScaleCase& c : cases) {
        const sim::Variable* v = sim::findVariable(c.token);
        ASSERT_NE(v, nullptr) << c.reason << ": token " << c.token << " is not offered";
        for (size_t i = 0; i < c.law.count; ++i) {
            const calibration::Anchor a = c.law.anchors[i];
            EXPECT_NEAR(sim::shownFor(*v, a.value * sim::perNeedleValue), a.reading, tolerance)
                << c.reason << ": the face prints " << a.reading << " " << v->unit << " at needle value "
                << a.value;
        }
    }
}
