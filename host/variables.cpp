// The simulator variables as the panel host delivers them.
#include "variables.h"

#include <cmath>
#include <cstring>

namespace host {

int32_t deliveredInteger(double v) {
    // Values of 2^31 and above, values below -2^31, and NaN are out of int32 range. Those in
    // [2^31, 2^32) wrap through uint32, so 4294967295.0 gives -1; the rest give INT32_MIN.
    if (std::isnan(v) || v >= 2147483648.0 || v < -2147483648.0) {
        if (v >= 2147483648.0 && v < 4294967296.0) return int32_t(uint32_t(v));
        return INT32_MIN;
    }
    return int32_t(v);
}

void SimVariables::set(uint32_t token, double value) { values_[token] = value; }

double SimVariables::get(uint32_t token) const {
    auto it = values_.find(token);
    return it == values_.end() ? 0.0 : it->second;
}

void SimVariables::deliver(ModuleVar& v) const {
    if (v.token == 0) return;
    const sim::Variable* info = sim::findVariable(v.token);
    const double value = get(v.token);
    if (info && info->form == sim::Form::integer) {
        // The slot is cleared first so no bytes of an earlier double remain beside the integer.
        std::memset(&v.value, 0, sizeof v.value);
        setIntegerValue(v, deliveredInteger(value));
    } else {
        v.value = value;
    }
}

}  // namespace host
