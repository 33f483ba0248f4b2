// The simulator's side of the variables in the panel host: the current value of each token,
// delivered into a module's variable records in the form the simulator uses for that token.
// Uses: frame/.
#pragma once

#include <cstdint>
#include <array>
#include <unordered_map>

#include "frame/records.h"
#include "frame/simulator.h"

namespace host {

class SimVariables {
public:
    // Every variable where a simulator at rest has it (on the ground, engines stopped, the
    // altimeter set to standard pressure); tokens the table does not know are 0.
    SimVariables();
    // Integer-form tokens keep the value and deliver it as a 32-bit integer (deliveredInteger,
    // frame/records.h).
    void set(uint32_t token, double value);
    double get(uint32_t token) const;  // 0 for a token never set
    // Writes v's value slot in its token's form; token 0 (local) is left alone.
    void deliver(ModuleVar& v) const;

private:
    // The simulator's tokens are small numbers: their values sit in a table by token, every
    // other token in the map. A value is read for every variable record at every update.
    static constexpr uint32_t tableTokens = 1024;
    std::array<double, tableTokens> table_{};
    std::unordered_map<uint32_t, double> others_;
};

}  // namespace host
