// Strict number reading and exact number writing for every front end of the panel host.
// Uses: its header and the standard library only.
#include "host/core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace host {

namespace {

bool hexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The magnitude of a whole number written as decimal digits or as 0x and hex digits, without
// a sign. False when anything else is in the text or the magnitude passes 2^64 - 1.
bool magnitudeOf(std::string_view digits, uint64_t& out) {
    // A "0x" prefix counts only with at least one character after it: "0x" alone has size 2, so it
    // takes the decimal branch and fails on the 'x'.
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
        // Every character after the prefix must be a hex digit, so a sign or space after "0x" is
        // refused here instead of being left to from_chars.
        for (char c : digits)
            if (!hexDigit(c)) return false;
    } else {
        if (digits.empty()) return false;
        for (char c : digits)
            if (c < '0' || c > '9') return false;
    }
    // A magnitude above 2^64 - 1 gives result_out_of_range and is refused; "18446744073709551616"
    // fails, "18446744073709551615" passes.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out, base);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

bool parseWhole(std::string_view text, int64_t low, int64_t high, int64_t& out) {
    // Only '-' is taken as a sign: "+3" reaches magnitudeOf with its '+' and fails, a lone "-"
    // leaves an empty text, and "--5" fails on its second '-'.
    const bool negative = !text.empty() && text[0] == '-';
    uint64_t magnitude = 0;
    if (!magnitudeOf(negative ? text.substr(1) : text, magnitude)) return false;
    int64_t value;
    if (negative) {
        // A negative magnitude may reach 2^63, one past the positive limit; that one value is
        // mapped straight to INT64_MIN because negating it as an int64_t would overflow.
        // "-9223372036854775808" gives INT64_MIN.
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return false;
        value = magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min()
                                                                                  : -int64_t(magnitude);
    } else {
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        value = int64_t(magnitude);
    }
    // The range is inclusive at both ends and checked after the sign is applied, so "-0" meets a
    // low of 0.
    if (value < low || value > high) return false;
    out = value;
    return true;
}

// No sign is read, so "-1" is refused rather than wrapped to 2^64 - 1.
bool parseUnsigned64(std::string_view text, uint64_t& out) { return magnitudeOf(text, out); }

bool parseToken(std::string_view text, uint32_t& out) {
    int64_t v;
    // Read through the signed 64-bit path, so "0xFFFFFFFF" gives 4294967295 and "4294967296" is
    // refused.
    if (!parseWhole(text, 0, UINT32_MAX, v)) return false;
    out = uint32_t(v);
    return true;
}

bool parseInt32(std::string_view text, int32_t& out) {
    int64_t v;
    if (!parseWhole(text, INT32_MIN, INT32_MAX, v)) return false;
    out = int32_t(v);
    return true;
}

bool parseReal(std::string_view text, double& out) {
    if (text.empty()) return false;
    const bool negative = text[0] == '-';
    const std::string_view rest = negative ? text.substr(1) : text;
    // A hex real is whole only, with no hex fraction or exponent: "-0x10" gives -16.0. A magnitude
    // above 2^53 is rounded to the nearest double.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        uint64_t magnitude;
        if (!magnitudeOf(rest, magnitude)) return false;
        out = negative ? -double(magnitude) : double(magnitude);
        return true;
    }
    // Only digits, one point, an exponent and signs: from_chars alone would also take "inf",
    // "nan(...)" and "infinity".
    for (char c : rest)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return false;
    // The first character after the sign must be a digit or a point, so "e5", "+1" and "-" are
    // refused.
    if (rest.empty() || !((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '.')) return false;
    double v = 0;
    // Parses the whole text, sign included, since from_chars takes a leading '-'. "1e400"
    // overflows to result_out_of_range and is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool acceptsValue(const sim::Variable& variable, double value, std::string& why) {
    const std::string token = std::to_string(variable.token);
    if (variable.form == sim::Form::integer) {
        // Written with the negated form so that NaN, which fails every comparison, is refused too.
        // 2.5 fails, and so does 4294967296; -2147483648 and 4294967295 pass.
        if (!(value >= -2147483648.0 && value <= 4294967295.0) || value != std::floor(value)) {
            why = "variable " + token + " is delivered as a 32-bit integer: give a whole number from -2147483648 to "
                  "4294967295";
            return false;
        }
    }
    // Every other form takes any value, including NaN and infinities.
    return true;
}

bool parseVariableValue(const sim::Variable& variable, std::string_view text, double& out, std::string& why) {
    double v = 0;
    // Only the number form takes these words; an integer-form variable given "nan" falls through
    // to parseReal and is refused there.
    if (variable.form == sim::Form::number && (text == "nan" || text == "inf" || text == "-inf")) {
        out = text == "nan" ? std::numeric_limits<double>::quiet_NaN()
                            : (text == "inf" ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
        return true;
    }
    if (!parseReal(text, v)) {
        why = "'" + std::string(text) + "' is not a value for variable " + std::to_string(variable.token) +
              (variable.form == sim::Form::integer ? " (a whole 32-bit number)"
                                                   : " (a finite number, or nan, inf, -inf)");
        return false;
    }
    if (!acceptsValue(variable, v, why)) return false;
    out = v;
    return true;
}

std::string formatDouble(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[64];
    // Without a format, to_chars writes the shortest text that reads back as the same double; 64
    // characters are far more than that needs.
    auto [end, error] = std::to_chars(text, text + sizeof text, v);
    return error == std::errc() ? std::string(text, end) : "?";
}

std::string hexText(uint32_t v) {
    char text[16];
    // Upper case, no padding: 26 gives "0x1A". 16 bytes hold "0x", eight digits and the
    // terminator.
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

}  // namespace host
