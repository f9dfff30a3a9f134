/*
 * Checks how StringBuilderExtensions::Concat appends integers and floats to an existing string.
 * Each table row builds its text through Append, which runs Concat on a fresh builder, so rows
 * cannot affect one another. Chaining and refused arguments are checked on one builder that is
 * kept across calls.
 */
#include "foundation/string_builder_extensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/errors.h"

namespace kavo {
namespace {

using SB = StringBuilderExtensions;

// The leading "[" shows that Concat adds to the text already there and does not overwrite it.
template <class... Args>
std::string Append(Args... args) {
    std::string builder = "[";
    SB::Concat(builder, args...);
    return builder;
}

TEST(StringBuilderExtensionsTest, Integers) {
    struct Case {
        std::string got, want;
    };
    // The width counts digits only, so -7 at width 3 becomes "-007", and a longer number is never
    // cut. The int32 minimum matters because its magnitude, 2147483648, does not fit in an int32.
    const Case cases[] = {
        {Append(42, 5u), "[00042"},
        {Append(255u, 0u, '0', 16u), "[FF"},
        {Append(-7, 3u), "[-007"},
        {Append(0), "[0"},
        {Append(0u, 3u, ' '), "[  0"},
        {Append(12345, 2u), "[12345"},
        {Append(std::numeric_limits<int32_t>::min()), "[-2147483648"},
        {Append(std::numeric_limits<uint32_t>::max(), 0u, '0', 2u), "[" + std::string(32, '1')},
        {Append(-255, 4u, '0', 16u), "[-00FF"},
        {Append(35u, 0u, '0', 3u), "[1022"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);

    std::string builder = "x";
    EXPECT_EQ(&SB::Concat(builder, 1), &builder);  // chains on the same builder
    // Just outside the accepted bases at both ends; 2 and 16 are used in the table above.
    for (uint32_t base : {0u, 1u, 17u}) {
        EXPECT_THROW(SB::Concat(builder, 5u, 0u, '0', base), ArgumentError) << base;
        EXPECT_THROW(SB::Concat(builder, -5, 0u, '0', base), ArgumentError) << base;
    }
    EXPECT_EQ(builder, "x1");  // a refused call appends nothing
}

TEST(StringBuilderExtensionsTest, FloatsRoundHalfAwayFromZero) {
    struct Case {
        std::string got, want;
    };
    // The width covers only the digits before the point, and rounding comes before padding: 9.9999
    // at 3 places carries to 10.000, then pads to "010.000". A result that rounds to zero loses
    // its minus sign.
    const Case cases[] = {
        {Append(2.5f, 0u), "[3"},
        {Append(-2.5f, 0u), "[-3"},
        {Append(-0.4f, 0u), "[0"},
        {Append(1.05f, 2u), "[1.05"},
        {Append(-0.25f, 2u), "[-0.25"},
        {Append(1.999f, 2u), "[2.00"},
        {Append(9.9999f, 3u, 3u), "[010.000"},
        {Append(-0.001f, 2u), "[0.00"},
        {Append(3.14159265f), "[3.14159"},  // DefaultDecimalPlaces
        {Append(1.5f, 2u, 3u, ' '), "[  1.50"},
        {Append(-1.5f, 1u, 3u), "[-001.5"},
        {Append(0.0f, 1u), "[0.0"},
        {Append(-0.0f, 1u), "[0.0"},
        {Append(16777216.0f, 0u), "[16777216"},
        {Append(1e20f, 1u), "[100000002004087734272.0"},
        {Append(-3.4028235e38f, 0u), "[-340282346638528859811704183484516925440"},
        {Append(std::ldexp(1.0f, -14), 13u), "[0.0000610351563"},  // an exact tie, away from zero
        {Append(0.5f, 14u), "[0.50000000000000"},
        {Append(0.1f, 20u), "[0.10000000149011611938"},
        {Append(std::nanf(""), 2u), "[NaN"},
        {Append(-std::numeric_limits<float>::infinity(), 2u), "[-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(Append(0.25f, 160u), "[0.25" + std::string(158, '0'));
}

}  // namespace
}  // namespace kavo
