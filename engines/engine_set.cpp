// The engine set: eight engine instruments drawn from eight dial faces in two rows of four,
// fifteen needles placed by their value laws on their own calibration tables. No mouse list;
// install and update bind and refresh the two oil pressure companions that the manifold
// pressure laws read. Uses the frame, the engine set's calibration and laws, and the platform
// seam only.
#include "engine_set.h"

#include <array>

#include "calibration.h"
#include "frame/content.h"
#include "laws.h"
#include "platform/fpu.h"

namespace {

// --- Value laws: the needle callbacks, one per law, stamped from the law families. ---

template <const WrapScale& scale>
double HOSTCALL scaledWrap(ModuleVar* v) {
    FpuGuard fpu;
    return wrapAround(commonScale(v->value), scale);
}

constexpr ValueCallback scaledWrap3500 = scaledWrap<wrap3500>;
constexpr ValueCallback scaledWrap4000 = scaledWrap<wrap4000>;
constexpr ValueCallback scaledWrap4500 = scaledWrap<wrap4500>;
constexpr ValueCallback scaledWrap5000 = scaledWrap<wrap5000>;
constexpr ValueCallback scaledWrap10000 = scaledWrap<wrap10000>;

// The companion is refreshed by the update routine just before the host updates the needles,
// so the law sees the companion value of the same update.
template <ModuleVar EngineSetRoot::*companion>
double HOSTCALL manifoldPressureValue(ModuleVar* v) {
    FpuGuard fpu;
    return manifoldPressure((gaugeRoot.*companion).value, commonScale(v->value));
}

constexpr ValueCallback manifoldPressureValue1 = manifoldPressureValue<&EngineSetRoot::oilPressureCompanion1>;
constexpr ValueCallback manifoldPressureValue2 = manifoldPressureValue<&EngineSetRoot::oilPressureCompanion2>;

double HOSTCALL outsideAirTemperatureValue(ModuleVar* v) {
    FpuGuard fpu;
    return outsideAirTemperature(v->value);
}

// --- Calibration tables (calibration.h): every needle carries its own copy of its rows. ---

template <size_t n>
using Table = std::array<NonlinearityEntry, n>;

constinit const Table<3> tachometerTable1 = calibration::tachometer.rows;
constinit const Table<3> tachometerTable2 = calibration::tachometer.rows;
constinit const Table<5> manifoldPressureTable1 = calibration::manifoldPressure.rows;
constinit const Table<5> manifoldPressureTable2 = calibration::manifoldPressure.rows;
constinit const Table<6> fuelPressureTable1 = calibration::fuelPressure1.rows;
constinit const Table<6> fuelPressureTable2 = calibration::fuelPressure2.rows;
constinit const Table<3> outsideAirTemperatureTable = calibration::outsideAirTemperature.rows;
constinit const Table<5> oilPressureTable1 = calibration::oilPressure1.rows;
constinit const Table<5> oilPressureTable2 = calibration::oilPressure2.rows;
constinit const Table<5> cylinderHeadTemperatureTable1 = calibration::cylinderHeadTemperature1.rows;
constinit const Table<5> cylinderHeadTemperatureTable2 = calibration::cylinderHeadTemperature2.rows;
constinit const Table<5> oilTemperatureTable1 = calibration::oilTemperature1.rows;
constinit const Table<5> oilTemperatureTable2 = calibration::oilTemperature2.rows;
constinit const Table<6> carburettorAirTemperatureTable1 = calibration::carburettorAirTemperature1.rows;
constinit const Table<6> carburettorAirTemperatureTable2 = calibration::carburettorAirTemperature2.rows;

template <size_t n>
constexpr NeedleFields calibrated(uint32_t variable, ValueCallback law, int32_t maxDegreesPerUpdate,
                                  const Table<n>& table, std::array<int32_t, 2> integers = {0, 0}) {
    return NeedleFields{.token = variable,
                        .law = law,
                        .maxDegreesPerUpdate = maxDegreesPerUpdate,
                        .table = table.data(),
                        .tableSize = uint32_t(n),
                        .integers = {integers[0], integers[1]}};
}

// Upper-row needles may swing round in one update; the outside air temperature and the
// vertical-scale needles move at most 6 degrees per update.
constexpr int32_t swing = 360;
constexpr int32_t slow = 6;

}  // namespace

// The content is one chain in drawing order: each element's only child is the next one.
// Faces 310 pixels apart across and 293 down, so the rows overlap by 9 pixels.
constinit StaticImageElement tachometerFace = staticImage(
    {.imageId = 1000, .x = 0, .y = 0, .imageFlags = imageFlags::face, .next = followedBy<manifoldPressureFace>});
constinit StaticImageElement manifoldPressureFace = staticImage(
    {.imageId = 2000, .x = 310, .y = 0, .imageFlags = imageFlags::face, .next = followedBy<fuelPressureFace>});
constinit StaticImageElement fuelPressureFace = staticImage(
    {.imageId = 3000, .x = 620, .y = 0, .imageFlags = imageFlags::face, .next = followedBy<outsideAirTemperatureFace>});
constinit StaticImageElement outsideAirTemperatureFace = staticImage(
    {.imageId = 4000, .x = 930, .y = 0, .imageFlags = imageFlags::face, .next = followedBy<oilPressureFace>});
constinit StaticImageElement oilPressureFace =
    staticImage({.imageId = 5000, .x = 0, .y = 293, .imageFlags = imageFlags::face,
                 .next = followedBy<cylinderHeadTemperatureFace>});
constinit StaticImageElement cylinderHeadTemperatureFace = staticImage(
    {.imageId = 6000, .x = 310, .y = 293, .imageFlags = imageFlags::face, .next = followedBy<oilTemperatureFace>});
constinit StaticImageElement oilTemperatureFace =
    staticImage({.imageId = 7000, .x = 620, .y = 293, .imageFlags = imageFlags::face,
                 .next = followedBy<carburettorAirTemperatureFace>});
constinit StaticImageElement carburettorAirTemperatureFace = staticImage(
    {.imageId = 8000, .x = 930, .y = 293, .imageFlags = imageFlags::face, .next = followedBy<tachometerNeedle2>});

// Engine 2's needle comes first in every pair, so engine 1's is drawn on top. Each needle's
// pivot and rows come from its calibration (calibration.h).
constinit NeedleElement tachometerNeedle2 =
    needle({.imageId = 1200, .x = calibration::tachometer.x, .y = calibration::tachometer.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<tachometerNeedle1>, .pivotX = 10, .pivotY = 10},
           calibrated(sim::token::engine2Rpm, scaledWrap3500, swing, tachometerTable2));
constinit NeedleElement tachometerNeedle1 =
    needle({.imageId = 1100, .x = calibration::tachometer.x, .y = calibration::tachometer.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<manifoldPressureNeedle2>,
            .pivotX = 10, .pivotY = 10},
           calibrated(sim::token::engine1Rpm, scaledWrap3500, swing, tachometerTable1));
constinit NeedleElement manifoldPressureNeedle2 =
    needle({.imageId = 2200, .x = calibration::manifoldPressure.x, .y = calibration::manifoldPressure.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<manifoldPressureNeedle1>,
            .pivotX = 10, .pivotY = 10},
           calibrated(sim::token::engine2ManifoldPressure, manifoldPressureValue2, swing, manifoldPressureTable2));
constinit NeedleElement manifoldPressureNeedle1 =
    needle({.imageId = 2100, .x = calibration::manifoldPressure.x, .y = calibration::manifoldPressure.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<fuelPressureNeedle2>, .pivotX = 10, .pivotY = 10},
           calibrated(sim::token::engine1ManifoldPressure, manifoldPressureValue1, swing, manifoldPressureTable1));
constinit NeedleElement fuelPressureNeedle2 =
    needle({.imageId = 3200, .x = calibration::fuelPressure2.x, .y = calibration::fuelPressure2.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<fuelPressureNeedle1>, .pivotX = 10, .pivotY = 10},
           calibrated(sim::token::engine2Rpm, scaledWrap10000, swing, fuelPressureTable2));
constinit NeedleElement fuelPressureNeedle1 =
    needle({.imageId = 3100, .x = calibration::fuelPressure1.x, .y = calibration::fuelPressure1.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<outsideAirTemperatureNeedle>,
            .pivotX = 10, .pivotY = 10},
           calibrated(sim::token::engine1Rpm, scaledWrap10000, swing, fuelPressureTable1));
// The only needle that sets the two integers of its record: 60 and 6, read by the host.
constinit NeedleElement outsideAirTemperatureNeedle =
    needle({.imageId = 4100, .x = calibration::outsideAirTemperature.x, .y = calibration::outsideAirTemperature.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<oilPressureNeedle2>, .pivotX = 6, .pivotY = 6},
           calibrated(sim::token::outsideAirTemperature, outsideAirTemperatureValue, slow, outsideAirTemperatureTable,
                      {60, 6}));
// Vertical scales: the right needle (engine 2) pivots at (0, 0) of its picture, the left one
// (engine 1) at (0, 10).
constinit NeedleElement oilPressureNeedle2 =
    needle({.imageId = 5200, .x = calibration::oilPressure2.x, .y = calibration::oilPressure2.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<oilPressureNeedle1>},
           calibrated(sim::token::engine2OilPressure, scaledWrap5000, slow, oilPressureTable2));
constinit NeedleElement oilPressureNeedle1 =
    needle({.imageId = 5100, .x = calibration::oilPressure1.x, .y = calibration::oilPressure1.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<cylinderHeadTemperatureNeedle2>,
            .pivotX = 0, .pivotY = 10},
           calibrated(sim::token::engine1OilPressure, scaledWrap5000, slow, oilPressureTable1));
constinit NeedleElement cylinderHeadTemperatureNeedle2 =
    needle({.imageId = 6200, .x = calibration::cylinderHeadTemperature2.x,
            .y = calibration::cylinderHeadTemperature2.y, .imageFlags = imageFlags::overlay,
            .next = followedBy<cylinderHeadTemperatureNeedle1>},
           calibrated(sim::token::engine2CylinderHeadTemperature, scaledWrap10000, slow,
                      cylinderHeadTemperatureTable2));
constinit NeedleElement cylinderHeadTemperatureNeedle1 =
    needle({.imageId = 6100, .x = calibration::cylinderHeadTemperature1.x,
            .y = calibration::cylinderHeadTemperature1.y, .imageFlags = imageFlags::overlay,
            .next = followedBy<oilTemperatureNeedle2>, .pivotX = 0, .pivotY = 10},
           calibrated(sim::token::engine1CylinderHeadTemperature, scaledWrap10000, slow,
                      cylinderHeadTemperatureTable1));
constinit NeedleElement oilTemperatureNeedle2 =
    needle({.imageId = 7200, .x = calibration::oilTemperature2.x, .y = calibration::oilTemperature2.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<oilTemperatureNeedle1>},
           calibrated(sim::token::engine2OilTemperature, scaledWrap4000, slow, oilTemperatureTable2));
constinit NeedleElement oilTemperatureNeedle1 =
    needle({.imageId = 7100, .x = calibration::oilTemperature1.x, .y = calibration::oilTemperature1.y,
            .imageFlags = imageFlags::overlay, .next = followedBy<carburettorAirTemperatureNeedle2>,
            .pivotX = 0, .pivotY = 10},
           calibrated(sim::token::engine1OilTemperature, scaledWrap4000, slow, oilTemperatureTable1));
constinit NeedleElement carburettorAirTemperatureNeedle2 =
    needle({.imageId = 8200, .x = calibration::carburettorAirTemperature2.x,
            .y = calibration::carburettorAirTemperature2.y, .imageFlags = imageFlags::overlay,
            .next = followedBy<carburettorAirTemperatureNeedle1>},
           calibrated(sim::token::engine2CylinderHeadTemperature, scaledWrap4500, slow,
                      carburettorAirTemperatureTable2));
constinit NeedleElement carburettorAirTemperatureNeedle1 =
    needle({.imageId = 8100, .x = calibration::carburettorAirTemperature1.x,
            .y = calibration::carburettorAirTemperature1.y, .imageFlags = imageFlags::overlay,
            .pivotX = 0, .pivotY = 10},
           calibrated(sim::token::engine1CylinderHeadTemperature, scaledWrap4500, slow,
                      carburettorAirTemperatureTable1));

constinit EngineSetRoot gaugeRoot = {
    .rootElement = element(tachometerFace),
    .oilPressureCompanion1 = moduleVar(sim::token::engine1OilPressure),
    .oilPressureCompanion2 = moduleVar(sim::token::engine2OilPressure),
};

namespace {

constexpr GaugeBinding gauge{&gaugeRoot.rootElement, nullptr, &gaugeHeader};

// The companions are bound before the elements are installed, and refreshed before every
// element update; they are never unbound.
int32_t HOSTCALL installWithCompanions(ModuleInstance instance) {
    frame::services()->bindVariable(&gaugeRoot.oilPressureCompanion1);
    frame::services()->bindVariable(&gaugeRoot.oilPressureCompanion2);
    return plainInstall<gauge>(instance);
}

int32_t HOSTCALL updateWithCompanions() {
    frame::services()->readVariable(&gaugeRoot.oilPressureCompanion1);
    frame::services()->readVariable(&gaugeRoot.oilPressureCompanion2);
    return plainUpdate<gauge>();
}

constexpr GaugeRoutines routines =
    plainRoutines<gauge>.with({.install = installWithCompanions, .update = updateWithCompanions});

}  // namespace

constinit GaugeHeader gaugeHeader =
    makeGaugeHeader("QTX-K7M-Engine-Set-CFS-v1s", &gaugeRoot.rootElement, routines, 100);
