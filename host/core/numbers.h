// The panel host's one reader of numbers and tokens, used alike by the command line, scenarios
// and the live panel's requests, and its exact writer of doubles.
//
// The rules, everywhere:
//  - a whole number is written as one: decimal digits with an optional leading '-', or 0x and
//    hexadecimal digits; 74.9, 1e20, "+3", " 7" and an empty text are not whole numbers, and
//    a number outside the range asked for is refused rather than wrapped or clamped;
//  - a token is a whole number from 0 to 4294967295;
//  - a real number is decimal (with fraction and exponent), or 0x hexadecimal; it must be
//    finite, except where a value of a double-form variable is read: there the words nan,
//    inf and -inf stand for what a failing simulator may deliver, so a gauge's laws can be
//    tried on them;
//  - a value of an integer-form variable (binary-coded decimal codes, magneto positions) is
//    a whole 32-bit number, signed or unsigned (-2147483648 to 4294967295).
// Uses: frame/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/simulator.h"

namespace host {

bool parseWhole(std::string_view text, int64_t low, int64_t high, int64_t& out);
bool parseUnsigned64(std::string_view text, uint64_t& out);  // 0 to 18446744073709551615
bool parseToken(std::string_view text, uint32_t& out);
bool parseInt32(std::string_view text, int32_t& out);

// A finite real number.
bool parseReal(std::string_view text, double& out);

// A value for the variable in its form; false with `why` saying what the variable takes.
bool parseVariableValue(const sim::Variable& variable, std::string_view text, double& out, std::string& why);
// The same check for a value already read (a JSON number).
bool acceptsValue(const sim::Variable& variable, double value, std::string& why);

// Exact, shortest text for a double that reads back as the same double; "nan", "inf", "-inf".
std::string formatDouble(double v);
// "0x1A2B": upper-case hexadecimal.
std::string hexText(uint32_t v);

}  // namespace host
