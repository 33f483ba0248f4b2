// The simulator variables as the panel host delivers them.
// Uses: its header and the standard library only.
#include "host/core/variables.h"

#include <array>
#include <cstring>

namespace host {

namespace {
// Whether a token is delivered as an integer, looked up at every delivery: a table by token
// for the simulator's small token numbers, the variable table for any other.
bool integerForm(uint32_t token) {
    static const auto forms = [] {
        std::array<bool, 1024> f{};
        for (const sim::Variable& v : sim::variables)
            if (v.token < f.size()) f[v.token] = v.form == sim::Form::integer;
        return f;
    }();
    if (token < forms.size()) return forms[token];
    const sim::Variable* info = sim::findVariable(token);
    return info && info->form == sim::Form::integer;
}
}  // namespace

SimVariables::SimVariables() {
    for (const sim::Variable& v : sim::variables) set(v.token, v.atRest);
}

void SimVariables::set(uint32_t token, double value) {
    if (token < tableTokens)
        table_[token] = value;
    else
        others_[token] = value;
}

double SimVariables::get(uint32_t token) const {
    if (token < tableTokens) return table_[token];
    auto it = others_.find(token);
    return it == others_.end() ? 0.0 : it->second;
}

void SimVariables::deliver(ModuleVar& v) const {
    if (v.token == 0) return;
    const double value = get(v.token);
    if (integerForm(v.token)) {
        std::memset(&v.value, 0, sizeof v.value);
        setIntegerValue(v, deliveredInteger(value));
    } else {
        v.value = value;
    }
}

}  // namespace host
