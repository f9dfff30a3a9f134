/*
 * Checks the number types that keep their value XORed with a global mask: operators, conversions,
 * the stored bits and the JSON form. A value is masked when it is built and unmasked when it is
 * read, so both must happen under the same mask. The masks are mutable statics shared by the whole
 * process, which is why the test that changes them restores them through a scope object. The
 * start-up namespace has its own types and masks, and several tests set the two families side by
 * side to show that they stay apart.
 */
#include "startup/protected_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/core/json_text.h"

namespace kavo {
namespace {

// The smallest value has no positive counterpart in 32 bits, which makes it the edge case for
// division by -1 and for range checks.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// Sets both mask pairs for one test and puts the previous values back.
class MaskScope {
  public:
    // The initialisers copy all four masks before the body overwrites the ProtectedConst pair. The
    // start-up pair is saved and restored but not given a new value here.
    MaskScope(int32_t xorInt, int64_t xorLong)
        : m_int(ProtectedConst::XOR_INT),
          m_long(ProtectedConst::XOR_LONG),
          m_startupInt(startup::ProtectedConst::XOR_INT),
          m_startupLong(startup::ProtectedConst::XOR_LONG) {
        ProtectedConst::XOR_INT = xorInt;
        ProtectedConst::XOR_LONG = xorLong;
    }
    // Runs on every way out of the test, including an early return from a failed ASSERT, so later
    // tests in the process see the earlier masks. Values built inside the scope should not be read
    // after it.
    ~MaskScope() {
        ProtectedConst::XOR_INT = m_int;
        ProtectedConst::XOR_LONG = m_long;
        startup::ProtectedConst::XOR_INT = m_startupInt;
        startup::ProtectedConst::XOR_LONG = m_startupLong;
    }

  private:
    int32_t m_int;
    int64_t m_long;
    int32_t m_startupInt;
    int64_t m_startupLong;
};

// The mixed expressions game code writes must compile and pick the masked operators.
TEST(ProtectedNumberTest, MixedExpressionsResolveToTheMaskedOperators) {
    ProtectedInt pi = 7;
    ProtectedLong pl = 5;
    ProtectedFloat pf = 1.5f;
    ProtectedDouble pd = 2.5;
    float f = pi;  // implicit to float through the plain int
    int32_t i = pi;
    double d = pf;
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(pi == 7);
    EXPECT_TRUE(7 == pi);
    EXPECT_TRUE(pi != 8);
    EXPECT_TRUE(pi < 8 && 6 < pi && pi >= 7 && pi <= 7);
    EXPECT_EQ(pi / 0, 0);  // the masked division: no trap
    EXPECT_EQ(14 / pi, 2);
    // The product is typed 64-bit and the quotient 32-bit, so code that stores a product in an
    // int32_t narrows it.
    static_assert(std::same_as<decltype(pi * 2), int64_t>);
    static_assert(std::same_as<decltype(pi / 2), int32_t>);
    EXPECT_TRUE(pl == 5 && pl > 4 && pl == int64_t{5});
    EXPECT_TRUE(pf == 1.5f && pf < 2 && pf > 1.0f);
    EXPECT_EQ(pf * 2, 3.0f);
    EXPECT_EQ(3.0f / pf, 2.0f);
    EXPECT_TRUE(pd == 2.5 && pd == 2.5f && pd < 3 && pd > 2.0);
    // Copy-initialisation allows one user-defined conversion. Calling ToFloat leaves only the step
    // from float to ProtectedDouble, where passing pf itself would need two.
    ProtectedDouble fromFloat = pf.ToFloat();
    EXPECT_EQ(fromFloat, 1.5);

    // Lossy sources need an explicit construction.
    static_assert(!std::convertible_to<int64_t, ProtectedInt>);
    static_assert(!std::convertible_to<double, ProtectedInt>);
    static_assert(!std::convertible_to<float, ProtectedInt>);
    static_assert(!std::convertible_to<double, ProtectedLong>);
    static_assert(!std::convertible_to<double, ProtectedFloat>);
    // A double holds 53 significant bits, so a large int64_t may not survive the conversion.
    static_assert(!std::convertible_to<int64_t, ProtectedDouble>);
    // This one is implicit although large values can round: 16777217 becomes 16777216 in the
    // conversion test below.
    static_assert(std::convertible_to<int32_t, ProtectedFloat>);
    static_assert(std::convertible_to<uint32_t, ProtectedLong>);

    // The start-up copy has equality but no masked arithmetic: its values take part only as plain numbers.
    const startup::ProtectedInt own = 7;
    EXPECT_TRUE(own == 7 && own != ProtectedInt(8).ToInt());
    // Both operands turn into plain int and the built-in operator applies, so the result type is
    // int. The masked operator on the next line yields int64_t, which tells the two apart at
    // compile time.
    static_assert(std::same_as<decltype(own * own), int>);
    static_assert(std::same_as<decltype(pi * pi), int64_t>);
}

TEST(ProtectedNumberTest, IntArithmeticAndOrdering) {
    const ProtectedInt uninitialised;
    // Equality looks at the number only. The two differ in the initialized flag, as the checks
    // below show, yet compare equal.
    EXPECT_EQ(uninitialised, ProtectedInt(0));
    EXPECT_LT(uninitialised, ProtectedInt(1));
    EXPECT_FALSE(uninitialised.initialized);
    EXPECT_TRUE(ProtectedInt(0).initialized);

    struct Case {
        int32_t a, b, quotient;
        int64_t product;
    };
    // Division truncates towards zero, so -7 / 2 is -3 and not -4. In the last row the product is
    // -2^32, whose low 32 bits are all zero, hence 0. In plain int, dividing by zero or dividing
    // the smallest value by -1 is undefined behaviour, so the masked operator has to treat both
    // apart.
    const Case cases[] = {
        {7, 0, 0, 0},
        {7, -1, -7, -7},
        {kIntMin, -1, kIntMin, kIntMin},  // the negation of the smallest value is itself
        {-7, 2, -3, -14},
        {65536, 65536, 1, 0},            // the 32-bit product wraps before it is widened
        {46341, 46341, 1, -2147479015},  // 2147488281 wrapped
        {kIntMin, 2, -1073741824, 0},
    };
    for (const auto& c : cases) {
        const ProtectedInt a(c.a), b(c.b);
        EXPECT_EQ(a / b, c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(a * b, c.product) << c.a << " * " << c.b;
    }
    // An uninitialised divisor reads as 0 and so takes the division-by-zero result, 0.
    EXPECT_EQ(ProtectedInt(7) / uninitialised, 0);
    EXPECT_EQ(ProtectedInt(7) * uninitialised, 0);

    EXPECT_EQ(ProtectedInt(3).CompareTo(ProtectedInt(2)), 1);
    EXPECT_EQ(ProtectedInt(2).CompareTo(ProtectedInt(3)), -1);
    EXPECT_EQ(ProtectedInt(0).CompareTo(uninitialised), 0);
    EXPECT_EQ(ProtectedInt(-42).ToString(), "-42");
    EXPECT_EQ(ProtectedLong(int64_t{-9000000000}).ToString(), "-9000000000");
}

TEST(ProtectedNumberTest, FloatArithmeticFollowsFloatingPointRules) {
    const ProtectedFloat one = 1.0f, zero = 0.0f;
    // Float division by zero gives infinity, whereas the integer types return 0.
    EXPECT_TRUE(std::isinf(one / zero));
    EXPECT_EQ(ProtectedFloat(2.5f) * ProtectedFloat(4.0f), 10.0f);
    // The text is the shortest for a float. Widened to double first, the same value would print as
    // 0.10000000149011612.
    EXPECT_EQ(ProtectedFloat(0.1f).ToString(), "0.1");
    EXPECT_EQ(ProtectedDouble(0.1).ToString(), "0.1");
    EXPECT_EQ(ProtectedFloat().ToFloat(), 0.0f);

    const ProtectedFloat nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < one || nan > one);
    // CompareTo gives 0 for NaN against 1 although == is false for NaN, so a result of 0 does not
    // prove equality.
    EXPECT_EQ(nan.CompareTo(one), 0);
    // The two zeros differ in their sign bit, so equality has to compare the unmasked floats, not
    // the stored bits.
    EXPECT_EQ(ProtectedFloat(-0.0f), ProtectedFloat(0.0f));
    EXPECT_EQ(ProtectedDouble(1.0).CompareTo(ProtectedDouble(2.0)), -1);
}

TEST(ProtectedNumberTest, ConversionsRoundHalfToEvenAndRaiseOutOfRange) {
    struct Case {
        double from;
        int32_t want;
    };
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is judged after
    // rounding, so 2147483647.4 is accepted because it rounds down to the largest int32_t.
    const Case cases[] = {{2.5, 2},
                          {3.5, 4},
                          {-2.5, -2},
                          {-3.5, -4},
                          {2.4999, 2},
                          {2147483647.4, 2147483647},
                          {-2147483648.0, kIntMin}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProtectedInt(c.from).ToInt(), c.want) << c.from;
    }
    EXPECT_EQ(ProtectedInt(2.5f).ToInt(), 2);
    EXPECT_EQ(ProtectedInt(int64_t{-5}).ToInt(), -5);

    EXPECT_THROW(ProtectedInt(int64_t{3000000000}), OverflowError);
    // The tie lies between 2147483647, which is odd, and 2147483648, which is even and out of
    // range.
    EXPECT_THROW(ProtectedInt(2147483647.5), OverflowError);  // rounds to 2^31
    EXPECT_THROW(ProtectedInt(std::nan("")), OverflowError);
    EXPECT_THROW(ProtectedInt(1e10f), OverflowError);
    EXPECT_THROW(ProtectedInt(std::numeric_limits<float>::infinity()), OverflowError);
    EXPECT_THROW(ProtectedLong(1e19), OverflowError);
    // This is exactly 2^63, one above the largest int64_t. That largest value has no exact double,
    // so an upper bound written as a double must exclude 2^63 itself.
    EXPECT_THROW(ProtectedLong(9223372036854775808.0), OverflowError);
    EXPECT_THROW(ProtectedLong(std::numeric_limits<uint64_t>::max()), OverflowError);
    // -2^63 is exact as a double and is the smallest int64_t, so the lower bound is inclusive.
    EXPECT_EQ(ProtectedLong(-9223372036854775808.0).ToLong(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ProtectedLong(4.5f).ToLong(), 4);
    // That this value throws is already checked above; this block only compares the message.
    try {
        ProtectedInt(int64_t{3000000000});
    } catch (const OverflowError& e) {
        EXPECT_STREQ(e.what(), "3000000000 is outside the range of a 32-bit integer");
    }

    EXPECT_EQ(ProtectedFloat(16777217).ToFloat(), 16777216.0f);  // converted to float first
    EXPECT_EQ(ProtectedFloat(0.1).ToFloat(), 0.1f);
    // The double keeps the float's rounding error, so the result is not equal to the double
    // literal 0.1.
    EXPECT_EQ(ProtectedDouble(0.1f).ToDouble(), static_cast<double>(0.1f));
}

TEST(ProtectedNumberTest, ValuesAreMaskedAndReadWronglyAfterAMaskChange) {
    // Must come before the values below, as each takes the mask in force when it is built.
    MaskScope masks(0x5A5A5A5A, 0x1234567812345678);
    const ProtectedInt pi = 1000;
    const ProtectedLong pl = int64_t{1000};
    const ProtectedFloat pf = 1.5f;
    const ProtectedDouble pd = 1.5;
    EXPECT_EQ(pi.value, 1000 ^ 0x5A5A5A5A);
    EXPECT_EQ(pl.value, 1000 ^ 0x1234567812345678);
    // Floating-point values are masked through their bit pattern, since XOR works on integers
    // only. TypeConverter carries the bits across unchanged and does not convert the number.
    EXPECT_EQ(pf.value, TypeConverter::FloatToInt(1.5f) ^ 0x5A5A5A5A);
    EXPECT_EQ(pd.value, TypeConverter::DoubleToLong(1.5) ^ 0x1234567812345678);
    EXPECT_EQ(TypeConverter::IntToFloat(TypeConverter::FloatToInt(-0.75f)), -0.75f);
    EXPECT_EQ(TypeConverter::LongToDouble(TypeConverter::DoubleToLong(1e300)), 1e300);

    const startup::ProtectedInt own = 1000;
    EXPECT_NE(own.value, pi.value);  // the start-up copy keeps its own masks

    // pi still holds 1000 ^ 0x5A5A5A5A. Unmasked with 0x0F0F0F0F it reads 1000 ^ 0x55555555, that
    // is 0x555556BD.
    ProtectedConst::XOR_INT = 0x0F0F0F0F;
    EXPECT_NE(pi.ToInt(), 1000);
    EXPECT_EQ(own.ToInt(), 1000);
    EXPECT_EQ(ProtectedInt().ToInt(), 0);  // an uninitialised value reads 0 under any mask
    // A stored value equal to the current mask unmasks to 0. Only value is assigned here, so the
    // initialized flag stays as the default constructor left it.
    ProtectedInt zeroBits;
    zeroBits.value = 0x0F0F0F0F;
    EXPECT_EQ(zeroBits.ToInt(), 0);
}

struct Stats {
    ProtectedInt hp;
    ProtectedLong gold;
    ProtectedFloat speed;
    ProtectedDouble exp;
    // A start-up type among the others, so one struct checks the JSON functions of both families.
    startup::ProtectedFloat scale;
};

void to_json(nlohmann::json& j, const Stats& s) {
    j = {{"hp", s.hp}, {"gold", s.gold}, {"speed", s.speed}, {"exp", s.exp}, {"scale", s.scale}};
}
void from_json(const nlohmann::json& j, Stats& s) {
    // at() throws when the key is missing, so all five keys are required.
    j.at("hp").get_to(s.hp);
    j.at("gold").get_to(s.gold);
    j.at("speed").get_to(s.speed);
    j.at("exp").get_to(s.exp);
    j.at("scale").get_to(s.scale);
}

TEST(ProtectedNumberTest, JsonCarriesThePlainNumber) {
    const Stats stats{-12, int64_t{9000000000}, 0.1f, 0.30000000000000004, 2.75f};
    const std::string text = DumpJson(nlohmann::json(stats));
    // Keys come out in alphabetical order because nlohmann::json keeps objects sorted, not in the
    // order of the fields. The float prints as 0.1, without the digits that widening to double
    // would add.
    EXPECT_EQ(text, R"({"exp":0.30000000000000004,"gold":9000000000,"hp":-12,"scale":2.75,"speed":0.1})");
    const Stats back = ParseJson(text).get<Stats>();
    EXPECT_EQ(back.hp, -12);
    EXPECT_EQ(back.gold, int64_t{9000000000});
    EXPECT_EQ(back.speed, 0.1f);
    EXPECT_EQ(back.exp, 0.30000000000000004);
    EXPECT_EQ(back.scale, 2.75f);

    EXPECT_EQ(DumpJson(nlohmann::json(ProtectedFloat(1e-7f))), "1e-07");
    EXPECT_EQ(DumpJson(nlohmann::json(ProtectedFloat(3.4028235e38f))), "3.4028235e+38");
    // An uninitialised value is written as a number too, and "0.0" keeps the fraction that marks
    // it as floating point.
    EXPECT_EQ(DumpJson(ProtectedDoubleJsonConverter::WriteJson(ProtectedDouble())), "0.0");
    // CanConvert accepts exactly its own type; the start-up type of the same name does not count.
    EXPECT_TRUE(ProtectedIntJsonConverter::CanConvert<ProtectedInt>());
    EXPECT_FALSE(ProtectedIntJsonConverter::CanConvert<ProtectedLong>());
    EXPECT_FALSE(ProtectedIntJsonConverter::CanConvert<startup::ProtectedInt>());
}

TEST(ProtectedNumberTest, JsonReadsTheTokensTextAndFallsBackToAnInitialisedZero) {
    using nlohmann::json;
    struct IntCase {
        const char* token;
        int32_t want;
    };
    // Reading is parsing, not conversion: "1.5" gives 0, while building a ProtectedInt from 1.5
    // would round to 2, and 3000000000 gives 0 where the constructor throws OverflowError. In
    // strings, surrounding spaces and a plus sign are accepted, hexadecimal is not.
    const IntCase ints[] = {
        {R"("abc")", 0}, {R"("42")", 42},          {R"(" -7 ")", -7}, {R"("+5")", 5},
        {"1.0", 1},  // 1.0 reads "1"
        {"1.5", 0},      {"3000000000", 0},        {"null", 0},       {"true", 0},
        {"[1]", 0},      {"-2147483648", kIntMin}, {R"("0x10")", 0},  {R"("")", 0},
    };
    for (const auto& c : ints) {
        const ProtectedInt v = ProtectedIntJsonConverter::ReadJson(ParseJson(c.token));
        // Holds for the fallback too, so the flag cannot tell a bad token from a real 0.
        EXPECT_TRUE(v.initialized) << c.token;
        EXPECT_EQ(v, c.want) << c.token;
    }
    EXPECT_EQ(ProtectedLongJsonConverter::ReadJson(ParseJson("9223372036854775807")),
              std::numeric_limits<int64_t>::max());
    // One above the largest int64_t, so it falls back to 0 and is neither clamped nor wrapped.
    EXPECT_EQ(ProtectedLongJsonConverter::ReadJson(ParseJson("9223372036854775808")), 0);
    EXPECT_EQ(ProtectedFloatJsonConverter::ReadJson(ParseJson("0.1")), 0.1f);
    EXPECT_EQ(ProtectedFloatJsonConverter::ReadJson(ParseJson(R"("2.5")")), 2.5f);
    // 2^24 + 1 needs 25 significant bits and a float has 24, so it rounds to the even neighbour
    // 16777216.
    EXPECT_EQ(ProtectedFloatJsonConverter::ReadJson(ParseJson("16777217")), 16777216.0f);
    EXPECT_EQ(ProtectedDoubleJsonConverter::ReadJson(ParseJson("1e300")), 1e300);
    EXPECT_EQ(ProtectedDoubleJsonConverter::ReadJson(ParseJson(R"("x1")")), 0.0);

    // Non-finite values have no JSON number; they travel as text and read back.
    const json nan = ProtectedFloat(std::numeric_limits<float>::quiet_NaN());
    const json inf = ProtectedDouble(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(DumpJson(nan), R"("NaN")");
    EXPECT_EQ(DumpJson(inf), R"("-Infinity")");
    // NaN is unequal to itself, so the value read back is tested with isnan and not with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(nan.get<ProtectedFloat>().ToFloat()));
    EXPECT_EQ(inf.get<ProtectedDouble>().ToDouble(), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace kavo
