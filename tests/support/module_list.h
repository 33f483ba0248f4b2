// Test bench: the gauge modules this build makes, each by its name and the path of its native
// module file, in the order of the build's one list of them (P9V_MODULES in the top
// CMakeLists.txt, which the build writes to generated/panel_modules.h). The suites and
// benchmarks that go over every module take them from here. Uses the build's module list and
// the standard library.
#pragma once

#include <string>
#include <vector>

namespace testbench {

struct BuiltModule {
    std::string name;
    std::string path;
};

// Every module of the build, each file in the build's module folder.
const std::vector<BuiltModule>& builtModules();

// Where the build puts the module `name`'s file.
std::string builtModulePath(const std::string& name);

}  // namespace testbench
