// Test bench: the build's gauge modules and their files. Uses the build's module list.
#include "module_list.h"

#include "panel_modules.h"

namespace testbench {

std::string builtModulePath(const std::string& name) { return std::string(MODULE_DIR) + "/" + name + ".so"; }

const std::vector<BuiltModule>& builtModules() {
    static const std::vector<BuiltModule> modules = [] {
        std::vector<BuiltModule> out;
        for (const char* name : host::panelModules) out.push_back({name, builtModulePath(name)});
        return out;
    }();
    return modules;
}

}  // namespace testbench
