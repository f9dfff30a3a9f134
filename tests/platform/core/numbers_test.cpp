/*
 * Pins down the number helpers: rounding, range-checked conversion, parsing and culture-free text.
 * Tables of input and expected result drive the larger tests, with an empty optional standing for
 * a refused conversion. The boundary values matter most, since a double can lie just past an
 * integer type's range. Rounding is repeated under the four floating-point modes, which a scope
 * object sets and restores.
 */
#include "platform/core/numbers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace kavo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Integer accepts signed, unsigned and const integers but leaves out bool, the character types and
// floating point.
static_assert(Integer<int8_t> && Integer<uint8_t> && Integer<long long> && Integer<const int>);
static_assert(!Integer<bool> && !Integer<char> && !Integer<wchar_t> && !Integer<char8_t> &&
              !Integer<char16_t> && !Integer<char32_t> && !Integer<float>);

// Switches the process's rounding mode for one scope.
class RoundingMode {
  public:
    // The old mode is read in the initialiser, before the body replaces it; the destructor puts it
    // back, so later tests are unaffected.
    explicit RoundingMode(int mode) : m_saved(std::fegetround()) { std::fesetround(mode); }
    ~RoundingMode() { std::fesetround(m_saved); }

  private:
    int m_saved;
};

TEST(NumbersTest, RoundHalfEvenIgnoresTheRoundingMode) {
    struct Case {
        double value, rounded;
    };
    // Ties go to the even neighbour: 1.5 and 2.5 both give 2. The value 4503599627370497 is 2^52 +
    // 1, where doubles are one apart, so adding a half before flooring would move it to the next
    // even integer.
    const Case cases[] = {
        {0.5, 0},     {1.5, 2},       {2.5, 2},       {-0.5, -0.0},
        {-1.5, -2},   {-2.5, -2},     {2.4999, 2},    {2.5001, 3},
        {-0.3, -0.0}, {0.3, 0},       {1e300, 1e300}, {4503599627370497.0, 4503599627370497.0},
        {kInf, kInf}, {-kInf, -kInf},
    };
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        RoundingMode scope(mode);
        for (const Case& c : cases) {
            const double r = RoundHalfEven(c.value);
            EXPECT_EQ(r, c.rounded) << c.value << " in mode " << mode;
            // Equality treats 0.0 and -0.0 as the same, so the sign needs its own check: -0.3 must
            // give -0.0.
            EXPECT_EQ(std::signbit(r), std::signbit(c.rounded)) << c.value << " in mode " << mode;
        }
        EXPECT_TRUE(std::isnan(RoundHalfEven(kNaN)));
    }
}

TEST(NumbersTest, NearestAndExactIntegersAreRangeChecked) {
    // Rounding comes before the range check, so a value slightly above the maximum still fits when
    // it rounds down to it.
    EXPECT_EQ(NearestInteger<int32_t>(2147483647.4), 2147483647);
    EXPECT_EQ(NearestInteger<int32_t>(2147483647.5), std::nullopt);      // rounds to 2^31
    EXPECT_EQ(NearestInteger<int32_t>(-2147483648.5), -2147483647 - 1);  // even
    EXPECT_EQ(NearestInteger<int32_t>(-2147483649.0), std::nullopt);
    // This is 2^63, one more than the int64_t maximum; the negative counterpart below is exactly
    // the minimum and fits.
    EXPECT_EQ(NearestInteger<int64_t>(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(NearestInteger<int64_t>(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    // The tie between 255 and 256 goes to the even 256, which no longer fits a byte.
    EXPECT_EQ(NearestInteger<uint8_t>(255.5), std::nullopt);
    EXPECT_EQ(NearestInteger<uint8_t>(-0.5), uint8_t{0});
    EXPECT_EQ(NearestInteger<int32_t>(kNaN), std::nullopt);
    EXPECT_EQ(NearestInteger<int32_t>(kInf), std::nullopt);

    EXPECT_EQ(ExactInteger<int32_t>(int64_t{3000000000}), std::nullopt);
    // A negative source must be refused, not wrapped to 4294967295.
    EXPECT_EQ(ExactInteger<uint32_t>(-1), std::nullopt);
    EXPECT_EQ(ExactInteger<int16_t>(uint64_t{32767}), int16_t{32767});
}

TEST(NumbersTest, ParsesTheOneGrammar) {
    struct IntCase {
        std::string text;
        std::optional<int64_t> asLong;
        std::optional<uint8_t> asByte;
    };
    // Surrounding blanks and one sign are accepted; fractions, hex prefixes and group separators
    // are not. The last three rows sit on the 64-bit limits and one past the maximum.
    const IntCase ints[] = {
        {"12", 12, 12},
        {"  +7\t", 7, 7},
        {"-0", 0, 0},
        {"-1", -1, std::nullopt},
        {"256", 256, std::nullopt},
        {"+-5", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
        {"9223372036854775807", INT64_MAX, std::nullopt},
        {"-9223372036854775808", INT64_MIN, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(ParseNumber<int64_t>(c.text), c.asLong) << '"' << c.text << '"';
        EXPECT_EQ(ParseNumber<uint8_t>(c.text), c.asByte) << '"' << c.text << '"';
    }

    struct RealCase {
        std::string text;
        std::optional<double> asDouble;
    };
    // Overflow gives a signed infinity and underflow gives zero, while text outside the grammar
    // gives no value. The word Infinity is read in either case, but the short form "inf" is
    // refused.
    const RealCase reals[] = {
        {"1.5", 1.5},
        {" -2.5e3 ", -2500},
        {".5", 0.5},
        {"5.", 5},
        {"1E+300", 1e300},
        {"1e999", kInf},
        {"-1e999", -kInf},
        {"1e-999", 0},
        {"Infinity", kInf},
        {"-INFINITY", -kInf},
        {"inf", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"", std::nullopt},
    };
    for (const RealCase& c : reals)
        EXPECT_EQ(ParseNumber<double>(c.text), c.asDouble) << '"' << c.text << '"';
    // The fallback 0 makes a refused parse fail the NaN check.
    EXPECT_TRUE(std::isnan(ParseNumber<double>("nan").value_or(0)));
    EXPECT_EQ(ParseNumber<float>("1e39"), std::numeric_limits<float>::infinity());  // beyond a float

    bool b = false;
    EXPECT_TRUE(TryParseBool(" tRUE ", b) && b);
    EXPECT_FALSE(TryParseBool("1", b));
}

TEST(NumbersTest, ShortestDoubleAndInvariantText) {
    // A plain widening of 0.1f would give about 0.10000000149; the result here is the double with
    // the float's shortest decimal text.
    EXPECT_EQ(ShortestDouble(0.1f), 0.1);
    EXPECT_EQ(ShortestDouble(16777216.0f), 16777216.0);
    EXPECT_EQ(ShortestDouble(std::numeric_limits<float>::max()), 3.4028235e38);
    EXPECT_TRUE(std::isinf(ShortestDouble(std::numeric_limits<float>::infinity())));
    // Narrowing the result must give back the same float, down to the smallest subnormal.
    for (float f : {0.1f, 1.0f / 3.0f, 123456.789f, 1e-30f, std::numeric_limits<float>::denorm_min()})
        EXPECT_EQ(static_cast<float>(ShortestDouble(f)), f) << f;

    EXPECT_EQ(ToInvariantText(0.1f), "0.1");
    EXPECT_EQ(ToInvariantText(1e7f), "1E+07");
    // A double switches to an exponent at 1e15, while the fifteen-digit number below is still
    // written out; a float has already switched at 1e7.
    EXPECT_EQ(ToInvariantText(1e15), "1E+15");
    EXPECT_EQ(ToInvariantText(123456789012345.0), "123456789012345");
    EXPECT_EQ(ToInvariantText(-kInf), "-Infinity");
    // 2.25 is exact in binary, so this is a true tie and it rounds away from zero, unlike
    // RoundHalfEven. In the next line the minus sign is dropped once the digits round to zero.
    EXPECT_EQ(ToFixedText(2.25, 1), "2.3");
    EXPECT_EQ(ToFixedText(-0.04, 1), "0.0");
}

}  // namespace
}  // namespace kavo
