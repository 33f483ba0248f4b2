// The integer the simulator delivers for an integer-form variable (frame/records.h), which the
// panel host and the test bench both deliver with, and its place in a variable record's value
// slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "frame/records.h"

namespace {

struct ConversionCase {
    double value;
    int32_t delivered;
    const char* reason;
};

const ConversionCase conversionCases[] = {
    {0.0, 0, "zero"},
    {-0.0, 0, "negative zero is zero"},
    {1.9, 1, "truncated toward zero, not rounded"},
    {-1.9, -1, "negative values truncate toward zero too"},
    {0x1200, 0x1200, "a code such as a transponder's passes as it is"},
    {2147483647.0, INT32_MAX, "the highest signed 32-bit number"},
    {2147483647.9, INT32_MAX, "just under 2^31 truncates to the highest"},
    {-2147483648.0, INT32_MIN, "the lowest signed 32-bit number is in range"},
    {-2147483648.5, INT32_MIN, "just under the lowest: out of range"},
    {2147483648.0, INT32_MIN, "2^31 written as an unsigned number keeps its bits"},
    {4294967295.0, -1, "0xFFFFFFFF, the 'none' code, keeps its bits"},
    {4294967295.5, -1, "an unsigned number truncates too"},
    {4294967296.0, INT32_MIN, "2^32 fits no 32-bit number: integer indefinite"},
    {1e300, INT32_MIN, "far above range"},
    {-1e300, INT32_MIN, "far below range"},
    {std::numeric_limits<double>::infinity(), INT32_MIN, "infinity"},
    {-std::numeric_limits<double>::infinity(), INT32_MIN, "minus infinity"},
    {std::nan(""), INT32_MIN, "NaN"},
};

TEST(DeliveredInteger, AsTheX86ConversionGivesIt) {
    for (const ConversionCase& c : conversionCases)
        EXPECT_EQ(deliveredInteger(c.value), c.delivered) << c.reason << " (" << c.value << ")";
}

// The records header is compiled into the modules, which have no C runtime: the conversion
// needs none and works at compile time.
static_assert(deliveredInteger(-7.5) == -7 && deliveredInteger(4294967295.0) == -1);

TEST(IntegerValue, SitsInTheFirstFourBytesOfTheSlotWithTheRestZero) {
    for (int32_t i : {0, 1, -1, INT32_MIN, INT32_MAX, 0x1200}) {
        ModuleVar v{};
        std::memset(&v.value, 0xAB, sizeof v.value);
        setIntegerValue(v, i);
        EXPECT_EQ(integerValue(v), i);
        unsigned char bytes[sizeof v.value];
        std::memcpy(bytes, &v.value, sizeof bytes);
        for (size_t b = sizeof(int32_t); b < sizeof bytes; ++b)
            EXPECT_EQ(bytes[b], 0) << "byte " << b << " of the slot after setting " << i;
    }
}

}  // namespace
