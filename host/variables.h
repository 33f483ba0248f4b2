// The simulator's side of the variables in the panel host: the current value of each token,
// delivered into a module's variable records in the form the simulator uses for that token.
// Uses the records and the simulator's variable table (frame/simulator.h).
#pragma once

#include <cstdint>
#include <map>

#include "frame/records.h"
#include "frame/simulator.h"

namespace host {

class SimVariables {
public:
    // Integer-form tokens keep the value and deliver it as a 32-bit integer.
    void set(uint32_t token, double value);
    double get(uint32_t token) const;  // 0 for a token never set
    // Writes v's value slot in its token's form; token 0 (local) is left alone.
    void deliver(ModuleVar& v) const;

private:
    std::map<uint32_t, double> values_;
};

// What a 32-bit x86 conversion gives for a delivered integer: the truncated value; values
// written as unsigned 32-bit numbers (0xFFFFFFFF codes) keep their bits; INT32_MIN for NaN
// and anything else out of range.
int32_t deliveredInteger(double v);

}  // namespace host
