// Test bench: the checks every gauge module's suite makes the same way, written once: the
// exported records and gauge header, and which services each lifecycle routine calls. Uses
// GoogleTest and the bench's loader and panel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "module.h"
#include "panel.h"

namespace testbench {

// What a gauge's header says about it.
struct GaugeFacts {
    const char* name;
    uint32_t defaultSize;  // millimetres
};

// Linkage, ImportTable and the one gauge header, as the panel system reads them; only the
// two records are exported.
inline void expectModuleRecords(const Module& m, const GaugeFacts& facts) {
    const LinkageRecord& linkage = m.linkage();
    EXPECT_EQ(linkage.moduleId, 0x13);
    EXPECT_NE(linkage.moduleInit, nullptr);
    EXPECT_EQ(linkage.moduleInit, linkage.moduleDeinit) << "one routine for both";
    EXPECT_EQ(linkage.gaugeHeaders[1], nullptr) << "one gauge per module";
    EXPECT_EQ(m.imports()[0].id, 0x0F);
    EXPECT_EQ(m.imports()[1].id, 0);
    EXPECT_EQ(m.imports()[1].serviceTable, nullptr);

    const GaugeHeader& h = m.header();
    EXPECT_EQ(h.version, 610);
    EXPECT_STREQ(h.name, facts.name);
    EXPECT_EQ(h.defaultSize, facts.defaultSize) << "millimetres";
    EXPECT_EQ(h.reserved, 0);
    for (HostWord w : h.hostWords) EXPECT_EQ(w, 0u) << "the header's trailing words are the host's";
    EXPECT_EQ(*h.elementList, m.element(1));
    for (const void* r : {(const void*)h.queryRoutine, (const void*)h.installRoutine, (const void*)h.initializeRoutine,
                          (const void*)h.updateRoutine, (const void*)h.generateRoutine, (const void*)h.drawRoutine,
                          (const void*)h.killRoutine})
        EXPECT_NE(r, nullptr);
    for (const char* other : {"moduleEntry", "gaugeHeader", "mouseList"})
        EXPECT_EQ(GetProcAddress(m.handle(), other), nullptr) << other << ": only Linkage and ImportTable are exported";
}

enum class Routine { query, install, initialize, update, generate, draw, kill };

// One lifecycle routine run: the services it calls, in order, and its result.
struct RoutineCase {
    Routine routine;
    uint32_t phase;  // what generate is given
    std::vector<Call> calls;
    int32_t result;
    const char* reason;
};

inline int32_t run(Module& m, Routine r, uint32_t phase) {
    switch (r) {
        case Routine::query: return m.query();
        case Routine::install: return m.install();
        case Routine::initialize: return m.initialize();
        case Routine::update: return m.update();
        case Routine::generate: return m.generate(phase);
        case Routine::draw: return m.draw();
        case Routine::kill: return m.kill();
    }
    return 0;
}

inline void expectRoutines(Module& m, const std::vector<RoutineCase>& cases) {
    for (const RoutineCase& c : cases) {
        SCOPED_TRACE(c.reason);
        panel().clearLog();
        EXPECT_EQ(run(m, c.routine, c.phase), c.result);
        EXPECT_EQ(panel().calls(), c.calls);
    }
}

// The routines every gauge forwards plainly: each passes the root on unchanged (and the phase
// too) and returns the one service's result.
inline std::vector<RoutineCase> plainRoutineCases(const Module& m) {
    ElementHeader* root = *m.header().elementList;
    std::vector<RoutineCase> cases = {
        {Routine::query, 0, {{Service::queryElements, root}}, resultOfCall(1), "query"},
        {Routine::initialize, 0, {{Service::initializeElements, root}}, resultOfCall(1), "initialize"},
        {Routine::draw, 0, {{Service::plotElements, root}}, resultOfCall(1), "draw"},
    };
    for (uint32_t phase : {0u, 1u, 7u, 0xDEADBEEFu, 0xFFFFFFFEu, 0xFFFFFFFFu})
        cases.push_back({Routine::generate, phase, {{Service::generateElements, root, nullptr, phase}}, resultOfCall(1),
                         "generate passes its phase unchanged"});
    return cases;
}

}  // namespace testbench
