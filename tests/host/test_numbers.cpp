// The host's one number reader: what it takes and what it refuses, as every front end (the
// command line, scenarios, the live panel's requests) relies on it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/core/numbers.h"

using namespace host;

// Tokens are unsigned 32-bit, decimal or 0x hexadecimal, with no sign, spaces or real-number
// forms. 4294967370 is 2^32 + 74, so reading it modulo 2^32 would give 74; it must be refused
// instead.
TEST(Numbers, TokensAreWholeNumbersWrittenAsOne) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"74", true, 74, "decimal"},
        {"0x4A", true, 74, "hexadecimal"},
        {"0", true, 0, "the lowest"},
        {"4294967295", true, 4294967295u, "the highest"},
        {"4294967296", false, 0, "one past 32 bits"},
        {"4294967370", false, 0, "past 32 bits, would wrap onto 74"},
        {"74.9", false, 0, "a fraction"},
        {"74.0", false, 0, "a whole number written as a real"},
        {"1e2", false, 0, "exponent form"},
        {"-1", false, 0, "negative"},
        {"+74", false, 0, "a plus sign"},
        {" 74", false, 0, "a leading space"},
        {"74 ", false, 0, "a trailing space"},
        {"", false, 0, "empty"},
        {"0x", false, 0, "a prefix without digits"},
        {"nan", false, 0, "NaN"},
        {"99999999999999999999999", false, 0, "past 64 bits"},
    };
    for (const Case& c : cases) {
        uint32_t v = 0;
        // A refused text's value is never checked, so what parseToken leaves in v on failure is
        // not pinned here.
        EXPECT_EQ(parseToken(c.text, v), c.ok) << c.reason << ": '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.reason;
        }
    }
}

TEST(Numbers, WholeNumbersKeepToTheirRange) {
    int64_t v = 0;
    // The bounds are inclusive. INT64_MIN must parse even though its magnitude,
    // 9223372036854775808, is one past INT64_MAX. "-0x10" is -16, exactly the lower bound, so it
    // passes, while 11 against [0, 10] is refused rather than clamped.
    EXPECT_TRUE(parseWhole("-9223372036854775808", INT64_MIN, INT64_MAX, v)) << "the lowest 64-bit number";
    EXPECT_EQ(v, INT64_MIN);
    EXPECT_FALSE(parseWhole("-9223372036854775809", INT64_MIN, INT64_MAX, v)) << "below 64 bits";
    EXPECT_FALSE(parseWhole("9223372036854775808", INT64_MIN, INT64_MAX, v)) << "above 64 bits";
    EXPECT_FALSE(parseWhole("11", 0, 10, v)) << "above the range asked for: refused, not clamped";
    EXPECT_TRUE(parseWhole("-0x10", -16, 0, v)) << "a negative hexadecimal number";
    EXPECT_EQ(v, -16);
    uint64_t seed = 0;
    // The unsigned reader takes the full range up to 2^64 - 1 = 18446744073709551615.
    EXPECT_TRUE(parseUnsigned64("18446744073709551615", seed));
    EXPECT_FALSE(parseUnsigned64("18446744073709551616", seed)) << "past 64 bits";
    EXPECT_FALSE(parseUnsigned64("nan", seed));
}

// Reals take a sign, a leading point and an exponent, and 0x integers. They refuse hexadecimal
// floats (0x1p3 would be 8), a plus sign, inf, nan, and anything that overflows to infinity.
// Values are compared exactly, so each text must round to the same double as its literal.
TEST(Numbers, RealsAreFiniteAndWrittenPlainly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        const char* reason;
    };
    const Case cases[] = {
        {"29.92", true, 29.92, "a fraction"},
        {"-12.5e2", true, -1250, "sign and exponent"},
        {".5", true, 0.5, "no whole part"},
        {"0x10", true, 16, "hexadecimal"},
        {"1e300", true, 1e300, "large but finite"},
        {"1e999", false, 0, "overflows to infinity"},
        {"inf", false, 0, "infinity is no real here"},
        {"nan", false, 0, "NaN is no real here"},
        {"infinity", false, 0, "a spelled-out infinity"},
        {"1.5.2", false, 0, "two points"},
        {"12abc", false, 0, "trailing letters"},
        {"0x1p3", false, 0, "a hexadecimal float"},
        {"+1", false, 0, "a plus sign"},
        {"", false, 0, "empty"},
    };
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(parseReal(c.text, v), c.ok) << c.reason << ": '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.reason;
        }
    }
}

// The accepted forms depend on the variable. The double-valued altitude takes nan and ±inf, unlike
// parseReal, but still refuses overflow. The integer transponder code takes anything that fits in
// 32 bits, read signed or unsigned: from -2147483648 to 0xFFFFFFFF. findVariable's result is
// dereferenced unchecked, so both tokens must be known.
TEST(Numbers, VariableValuesFollowTheVariablesForm) {
    const sim::Variable& altitude = *sim::findVariable(sim::token::altitude);
    const sim::Variable& code = *sim::findVariable(sim::token::transponderCode);
    struct Case {
        const sim::Variable& variable;
        const char* text;
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {altitude, "1000.5", true, "a double takes fractions"},
        {altitude, "nan", true, "a double takes nan, as a failing simulator may deliver it"},
        {altitude, "-inf", true, "a double takes infinities"},
        {altitude, "1e999", false, "but not a number that overflows"},
        {code, "0x1200", true, "a code in BCD"},
        {code, "0xFFFFFFFF", true, "all 32 bits, written unsigned"},
        {code, "-2147483648", true, "the lowest signed 32-bit number"},
        {code, "4294967296", false, "past 32 bits"},
        {code, "1.5", false, "an integer variable takes no fraction"},
        {code, "nan", false, "nor NaN"},
        {code, "inf", false, "nor infinity"},
        {code, "1e300", false, "nor a number far out of range"},
    };
    for (const Case& c : cases) {
        // Integer variables also come back as a double; 0xFFFFFFFF fits in one exactly.
        double v = 0;
        std::string why;
        EXPECT_EQ(parseVariableValue(c.variable, c.text, v, why), c.ok) << c.reason << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.reason << ": a refusal says why";
        }
    }
}

// formatDouble writes the shortest text that reads back as the same double; 0.1 + 0.2 needs 17
// significant digits. nan and -inf come out as words that parseReal refuses, so only finite values
// round-trip through it.
TEST(Numbers, DoublesWrittenShortestAndExact) {
    EXPECT_EQ(formatDouble(29.92), "29.92");
    EXPECT_EQ(formatDouble(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(formatDouble(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(formatDouble(-std::numeric_limits<double>::infinity()), "-inf");
    double back = 0;
    EXPECT_TRUE(parseReal(formatDouble(1.0 / 3), back));
    EXPECT_EQ(back, 1.0 / 3) << "reads back as the same double";
    // hexText writes a 0x prefix followed by uppercase digits.
    EXPECT_EQ(hexText(0x1015B), "0x1015B");
}
