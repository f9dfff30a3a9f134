/*
 * Pins down how text becomes numbers, enums, arrays, vectors, rects, quaternions and bound names,
 * and above all how each reader fails. ToNumber and TryParse return false and reset the output,
 * the fixed readers such as ToU32 also log when non-empty text does not parse, ToEnum and Parse
 * throw, and ParseAny logs only a conversion that fails after the text was read. Outputs often
 * start at a value other than the default, so that a reset shows. Log comparisons cover a test's
 * entries so far, so moving or adding a call can change the expected list.
 */
#include "foundation/str_conv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "foundation/name_utility.h"
#include "foundation/value_parsers.h"
#include "platform/core/errors.h"
#include "support/kavo_test.h"

namespace kavo {

// The values are not positions: "4" must read as Blue by value, although only three names exist.
enum class ConvColor { Red = 1, Green = 2, Blue = 4 };
KAVO_ENUM(ConvColor, Red, Green, Blue);

namespace {

using platform::LogLevel;

class StrConvTest : public test::KavoTest {};

TEST_F(StrConvTest, ToNumberFollowsTheGrammarForEveryNumericType) {
    int32_t i = -1;
    EXPECT_TRUE(StrConv::ToNumber("12", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(StrConv::ToNumber(" +12 ", i));
    EXPECT_EQ(i, 12);
    // The magnitude 2147483648 does not fit a positive int32_t, so a reader that parses the digits
    // first and negates afterwards would fail here.
    EXPECT_TRUE(StrConv::ToNumber("-2147483648", i));
    EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
    // Covers fractions, trailing letters, one past the maximum, digit grouping, hex, a double sign
    // and a gap after the sign.
    for (const char* bad : {"x", "", "1.5", "12a", "2147483648", "1,000", "0x10", "+-1", "- 1"}) {
        // Set anew in each round, so the zero below must come from this call and not from the one
        // before.
        i = 5;
        EXPECT_FALSE(StrConv::ToNumber(bad, i)) << bad;
        EXPECT_EQ(i, 0) << bad;
    }

    uint32_t u = 1;
    // An unsigned type accepts a minus sign as long as the value is zero; "-1" is refused and not
    // wrapped around.
    EXPECT_TRUE(StrConv::ToNumber("-0", u));
    EXPECT_EQ(u, 0u);
    EXPECT_FALSE(StrConv::ToNumber("-1", u));
    uint8_t b = 0;
    EXPECT_TRUE(StrConv::ToNumber("255", b));
    EXPECT_FALSE(StrConv::ToNumber("256", b));
    int8_t sb = 0;
    EXPECT_TRUE(StrConv::ToNumber("-128", sb));
    EXPECT_EQ(sb, -128);

    // 64-bit integers parse exactly, past the 2^53 a double could hold.
    int64_t l = 0;
    EXPECT_TRUE(StrConv::ToNumber("9007199254740993", l));
    EXPECT_EQ(l, 9007199254740993LL);
    EXPECT_TRUE(StrConv::ToNumber("-9223372036854775808", l));
    EXPECT_EQ(l, std::numeric_limits<int64_t>::min());
    uint64_t ul = 0;
    EXPECT_TRUE(StrConv::ToNumber("18446744073709551615", ul));
    EXPECT_EQ(ul, std::numeric_limits<uint64_t>::max());
    // This is 2^64, one past the maximum; a wrapping reader would give 0 and report success.
    EXPECT_FALSE(StrConv::ToNumber("18446744073709551616", ul));

    float f = 0;
    EXPECT_TRUE(StrConv::ToNumber("1.5", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(StrConv::ToNumber("1e3", f));
    EXPECT_EQ(f, 1000.0f);
    // Digits may be missing before the point, but "." with no digit at all is refused below.
    EXPECT_TRUE(StrConv::ToNumber(" -.5 ", f));
    EXPECT_EQ(f, -0.5f);
    EXPECT_TRUE(StrConv::ToNumber("1e39", f));  // beyond float: an infinity, as the engine reads it
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(StrConv::ToNumber("-Infinity", f));
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(StrConv::ToNumber("NaN", f));
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(f));
    // "inf", "0x1p3" and "nan(1)" are forms that the C library's strtof accepts, so handing the
    // text straight to it would break this grammar.
    for (const char* bad : {"inf", "0x1p3", "1e", ".", "1.2.3", "nan(1)"})
        EXPECT_FALSE(StrConv::ToNumber(bad, f)) << bad;

    double d = 0;
    EXPECT_TRUE(StrConv::ToNumber("0.1", d));
    // Fails if the text passes through a float on the way, as 0.1f widened to double differs from
    // 0.1.
    EXPECT_EQ(d, 0.1);

    // The second argument is returned only on failure: "x" gives 7, "8" gives 8. Without it a
    // failure gives 0.
    EXPECT_EQ(StrConv::ToNumber<int>("x", 7), 7);
    EXPECT_EQ(StrConv::ToNumber<int>("8", 7), 8);
    EXPECT_EQ(StrConv::ToNumber<int>("x"), 0);

    // Not a numeric type: false, default value.
    std::string s = "keep";
    // Refused even though the text could simply be copied, and the output is emptied as for other
    // failures.
    EXPECT_FALSE(StrConv::ToNumber("12", s));
    EXPECT_EQ(s, "");
    bool flag = true;
    EXPECT_FALSE(StrConv::ToNumber("1", flag));
    // Covers the whole test: no failed ToNumber above has logged anything.
    EXPECT_EQ(log().Entries().size(), 0u);
}

// A device locale with a decimal comma changes nothing: every reader is locale-free.
TEST_F(StrConvTest, ReadersIgnoreTheProcessLocale) {
    // Swaps the roles of comma and dot, so a reader that follows the global locale would take the
    // dot in "1.5" as a group separator.
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The new locale owns the facet and frees it, so there is no delete. The call returns the
    // former global locale, which must be put back because it is shared by the whole process.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    float f = 0;
    const bool ok = StrConv::ToNumber("1.5", f);
    Vector3 v;
    const bool vecOk = Vector3Extensions::TryParse("(1.5, 2, 3)", v);
    const auto arr = StrConv::ToArr<double>("0.25|1.5");
    // Restored before the checks, so that gtest's output and later tests do not run under the
    // comma locale.
    std::locale::global(previous);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(vecOk);
    EXPECT_EQ(v, Vector3(1.5f, 2, 3));
    EXPECT_EQ(arr, (std::vector<double>{0.25, 1.5}));
}

TEST_F(StrConvTest, FixedReadersLogOnlyWhenTheTextDoesNotParse) {
    uint32_t u = 9;
    // Empty text fails and resets the output but logs nothing, unlike "abc" below.
    EXPECT_FALSE(StrConv::ToU32("", u));
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(log().Entries().size(), 0u);

    EXPECT_FALSE(StrConv::ToU32("abc", u));
    EXPECT_EQ(u, 0u);
    uint16_t u16 = 1;
    // One past the uint16_t maximum: out of range is logged with the same kind of message as text
    // that is no number.
    EXPECT_FALSE(StrConv::ToU16("65536", u16));
    int32_t i = 1;
    EXPECT_FALSE(StrConv::ToI32("1.5", i));
    uint8_t b = 1;
    EXPECT_FALSE(StrConv::ToByte("-1", b));
    float f = 1;
    // The third argument is a factor on the parsed value: further down, "2" with 0.01f gives 0.02.
    EXPECT_FALSE(StrConv::ToFloat("one", f, 1));
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        (std::vector<std::string>{"UInt32.TryParse error", "UInt16.TryParse error", "Int32.TryParse error",
                                  "Byte.TryParse error", "float.TryParse error"}));
    // All three started at 1, so the zero sum shows that the failed reads reset them.
    EXPECT_EQ(u16 + i + b, 0);
    EXPECT_EQ(f, 0.0f);

    EXPECT_TRUE(StrConv::ToU16("65535", u16));
    EXPECT_EQ(u16, 65535);
    EXPECT_TRUE(StrConv::ToByte("200", b));
    EXPECT_EQ(b, 200);
    EXPECT_TRUE(StrConv::ToFloat("2", f, 0.01f));
    EXPECT_FLOAT_EQ(f, 0.02f);

    EXPECT_EQ(StrConv::ToU32("4294967295"), 4294967295u);
    EXPECT_EQ(StrConv::ToU32("x"), 0u);
    EXPECT_EQ(StrConv::ToU64("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(StrConv::ToI32("-7"), -7);
    // Divides by 1000, so "1500" gives 1.5; the negative "-1" gives 0 and not -0.001.
    EXPECT_FLOAT_EQ(StrConv::ToPer1000("1500"), 1.5f);
    EXPECT_EQ(StrConv::ToPer1000("-1"), 0.0f);
    // Still the five errors from above: the value-returning ToU32("x") and ToPer1000("-1") gave 0
    // without logging an error.
    EXPECT_EQ(log().Count(LogLevel::Error), 5u);
}

TEST_F(StrConvTest, ToEnumReadsNamesAndNumbersAndRaisesOnUnknownNames) {
    EXPECT_EQ(StrConv::ToEnum<ConvColor>("Green"), ConvColor::Green);
    EXPECT_EQ(StrConv::ToEnum<ConvColor>("4"), ConvColor::Blue);
    ConvColor c = ConvColor::Red;
    EXPECT_TRUE(StrConv::ToEnum("Blue", c));
    EXPECT_EQ(c, ConvColor::Blue);
    try {
        StrConv::ToEnum<ConvColor>("green");  // exact case
        // Reached only when nothing was thrown; without it a reader that ignores case would pass
        // unnoticed.
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Requested value 'green' was not found.");
    }
    // The overload with an output raises too, so its bool result does not spare a caller the
    // exception.
    EXPECT_THROW(StrConv::ToEnum("Purple", c), ArgumentError);
    EXPECT_THROW(StrConv::ToEnum<ConvColor>(""), ArgumentError);
    EXPECT_EQ(StrConv::ParseAny<ConvColor>("Red"), ConvColor::Red);
}

TEST_F(StrConvTest, ParseAnyConvertsLikeTheEngineWithExactIntegers) {
    // Text is handed back with its outer spaces, which the number readers skip.
    EXPECT_EQ(StrConv::ParseAny<std::string>(" a b "), " a b ");
    EXPECT_EQ(StrConv::ParseAny<double>("2.5"), 2.5);
    EXPECT_EQ(StrConv::ParseAny<float>("0.1"), 0.1f);
    EXPECT_EQ(StrConv::ParseAny<int>("42"), 42);
    // Through the 64-bit float: half to even.
    EXPECT_EQ(StrConv::ParseAny<int>("2.5"), 2);
    // Needed beside 2.5: rounding half up would turn 2.5 into 3, and truncation would turn 3.5
    // into 3. Only half to even gives 2 and 4.
    EXPECT_EQ(StrConv::ParseAny<int>("3.5"), 4);
    EXPECT_EQ(StrConv::ParseAny<int>("-2.5"), -2);
    EXPECT_EQ(StrConv::ParseAny<int>("1e3"), 1000);
    // Exact: 2^53 + 1 and the extremes, which a double would round.
    EXPECT_EQ(StrConv::ParseAny<int64_t>("9007199254740993"), 9007199254740993LL);
    EXPECT_EQ(StrConv::ParseAny<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(StrConv::ParseAny<bool>("True"), true);
    EXPECT_EQ(StrConv::ParseAny<bool>("false"), false);
    // Numbers are accepted for bool here, whereas ToNumber refuses the type altogether.
    EXPECT_EQ(StrConv::ParseAny<bool>("2"), true);
    // Empty or unreadable text gives the default silently; only a value that was read but does not
    // fit is logged, as the cases below show.
    EXPECT_EQ(StrConv::ParseAny<int>(""), 0);
    EXPECT_EQ(StrConv::ParseAny<int>("x"), 0);
    EXPECT_EQ(log().Entries().size(), 0u);

    // Out of range: the conversion error is logged and the default given.
    EXPECT_EQ(StrConv::ParseAny<uint8_t>("300"), 0);
    // Reads well as a double, but 10000000000 exceeds the int maximum of 2147483647, so only the
    // narrowing step fails.
    EXPECT_EQ(StrConv::ParseAny<int>("1e10"), 0);
    EXPECT_EQ(StrConv::ParseAny<int>("NaN"), 0);
    // The "1" is read as a Double first and the cast then fails, hence a CastError in the log and
    // not an overflow.
    EXPECT_EQ(StrConv::ParseAny<Vector3>("1"), Vector3());
    // "Error:", then the one text of a logged exception (type and message, for the trace).
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "Error:kavo::OverflowError: Value was either too large or too small for an unsigned byte.",
                  "Error:kavo::OverflowError: Value was either too large or too small for an Int32.",
                  "Error:kavo::OverflowError: Value was either too large or too small for an Int32.",
                  "Error:kavo::CastError: Invalid cast from 'Double' to 'Vector3'."}));
}

TEST_F(StrConvTest, ToArrSplitsAtEverySeparatorKeepingEmptyParts) {
    EXPECT_EQ(StrConv::ToArr<int>("1|2|3"), (std::vector<int>{1, 2, 3}));
    // The empty middle part keeps its place and becomes 0, so later items do not shift.
    EXPECT_EQ(StrConv::ToArr<int>("1||3"), (std::vector<int>{1, 0, 3}));
    // Items round half to even, so 1.5 and 2.5 both become 2.
    EXPECT_EQ(StrConv::ToArr<int>("1.5|2.5"), (std::vector<int>{2, 2}));
    // Empty text gives no items at all, not one empty item.
    EXPECT_EQ(StrConv::ToArr<int>(""), std::vector<int>{});
    EXPECT_EQ(StrConv::ToArr<std::string>("a*b", StrConv::ArrSplitLv2), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(StrConv::ToArr<std::string>("|a|", "|"), (std::vector<std::string>{"", "a", ""}));
    // The separator is matched as a whole string: "::" splits, while the single ":" stays in the
    // second part.
    EXPECT_EQ(StrConv::ToArr<std::string>("a::b:c", "::"), (std::vector<std::string>{"a", "b:c"}));
    // An empty separator means no split: the whole text is one item.
    EXPECT_EQ(StrConv::ToArr<std::string>("a|b", ""), (std::vector<std::string>{"a|b"}));
    EXPECT_EQ(StrConv::ToArr<int64_t>("9007199254740993#1", "#"),
              (std::vector<int64_t>{9007199254740993LL, 1}));

    // The 9 must be gone afterwards, which shows that the output is replaced and not appended to.
    std::vector<int> out{9};
    EXPECT_TRUE(
        StrConv::ToArr<int>("4$5", "$", out, [](std::string_view s) { return StrConv::ToI32(s) * 2; }));
    EXPECT_EQ(out, (std::vector<int>{8, 10}));
    try {
        // A null parser raises for int even though "4" is readable; there is no fallback to the
        // built-in conversion.
        StrConv::ToArr<int>("4", "|", out, nullptr);
        FAIL();
    } catch (const NullReferenceError& e) {
        EXPECT_STREQ(e.what(), "如果项非string类型，则必需设置解析器");
    }
    std::vector<std::string> strings;
    EXPECT_TRUE(StrConv::ToArr<std::string>("x|y", "|", strings, nullptr));  // texts need no parser
    EXPECT_EQ(strings, (std::vector<std::string>{"x", "y"}));

    const std::vector<std::string> texts{"1", "22"};
    // This overload takes parts that are already split, and the item type may differ from text:
    // "22" gives its length, 2.
    EXPECT_EQ(StrConv::ToArr<size_t>(texts, [](std::string_view s) { return s.size(); }),
              (std::vector<size_t>{1, 2}));
}

TEST_F(StrConvTest, VectorParsersReadTheEngineTextAndTryParseNeverRaises) {
    Vector3 v3(9, 9, 9);
    EXPECT_TRUE(Vector3Extensions::TryParse("(1, 2, 3)", v3));
    EXPECT_EQ(v3, Vector3(1, 2, 3));
    // Round trip through ToString(). The parts are exact in binary and short in decimal, so exact
    // equality is a fair check.
    EXPECT_TRUE(Vector3Extensions::TryParse(Vector3(1.5f, -2, 0.25f).ToString(), v3));
    EXPECT_EQ(v3, Vector3(1.5f, -2, 0.25f));
    // Wrong part counts, missing brackets, a part that is no number and an empty part all fail; an
    // empty part is not read as 0 as in ToArr.
    for (const char* bad : {"(1, 2)", "1, 2, 3", "(1, x, 3)", "(1, 2, 3, 4)", "()", "(", "", "(1,,3)"}) {
        v3 = Vector3(9, 9, 9);
        EXPECT_FALSE(Vector3Extensions::TryParse(bad, v3)) << bad;
        EXPECT_EQ(v3, Vector3::zero()) << bad;
    }
    Vector2 v2;
    // Spaces around the parts are allowed, in contrast to the strict Rect format below.
    EXPECT_TRUE(Vector2Extensions::TryParse("( 1 ,2 )", v2));
    EXPECT_EQ(v2, Vector2(1, 2));
    EXPECT_FALSE(Vector2Extensions::TryParse("(1, 2, 3)", v2));
    Vector4 v4;
    EXPECT_TRUE(Vector4Extensions::TryParse("(1, 2, 3, 4)", v4));
    EXPECT_EQ(v4, Vector4(1, 2, 3, 4));

    EXPECT_EQ(Vector2Extensions::Parse("(5, 6)"), Vector2(5, 6));
    try {
        Vector3Extensions::Parse("(1, x, 3)");
        FAIL();
    } catch (const FormatError& e) {
        // The message quotes the input as given, brackets included, and names the target type.
        EXPECT_STREQ(e.what(), "The string (1, x, 3) can not convert to Vector3.");
    }
    EXPECT_THROW(Vector4Extensions::Parse("(1, 2, 3)"), FormatError);
}

TEST_F(StrConvTest, RectAndQuaternionParsers) {
    Rect r(9, 9, 9, 9);
    EXPECT_TRUE(RectExtensions::TryParse("(x:1.00, y:2.00, width:3.00, height:4.00)", r));
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
    EXPECT_TRUE(RectExtensions::TryParse(Rect(-1.5f, 0, 10, 0.25f).ToString(), r));
    EXPECT_EQ(r, Rect(-1.5f, 0, 10, 0.25f));
    // The whole text must match: labels in order, a space after each comma, and nothing after the
    // closing bracket. A missing space, a repeated y, a newline or one trailing space is enough to
    // fail.
    for (const char* bad : {"(x:1, y:2, width:3)", "(x:a, y:2, width:3, height:4)",
                            "x:1, y:2, width:3, height:4", "(x:1,y:2,width:3,height:4)",
                            "(x:1, y:2, y:3, width:4, height:5)", "(x:1, y:2, width:3, height:4)\n",
                            "(x:\n1, y:2, width:3, height:4)", "(x:1, y:2, width:3, height:4) "}) {
        r = Rect(9, 9, 9, 9);
        EXPECT_FALSE(RectExtensions::TryParse(bad, r)) << bad;
        EXPECT_EQ(r, Rect::zero());
    }
    try {
        RectExtensions::Parse("bad");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "The string bad can not convert to Rect.");
    }

    const Quaternion q = QuaternionExtensions::Parse("(0.1, 0.2, 0.3, 0.9)");
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    EXPECT_EQ(q.w, 0.9f);
    // The fifth part is ignored as well; w is the fourth.
    EXPECT_EQ(QuaternionExtensions::Parse("[1,2,3,4,5]").w, 4.0f);  // the brackets are not checked
    // Too few parts raise ArgumentError, while four parts with one that is no number raise
    // FormatError, so a caller has to handle both types.
    EXPECT_THROW(QuaternionExtensions::Parse("(1, 2, 3)"), ArgumentError);
    EXPECT_THROW(QuaternionExtensions::Parse("("), ArgumentError);
    EXPECT_THROW(QuaternionExtensions::Parse(""), ArgumentError);
    EXPECT_THROW(QuaternionExtensions::Parse("(1, 2, x, 4)"), FormatError);
}

TEST_F(StrConvTest, NameUtilityChecksAndNormalisesBoundNames) {
    EXPECT_TRUE(NameUtility::CheckComponentName("u_ComTitle"));
    EXPECT_TRUE(NameUtility::CheckDataName("u_DataList"));
    EXPECT_TRUE(NameUtility::CheckEventName("u_EventClick"));
    EXPECT_TRUE(NameUtility::CheckUIName("u_UIPanel"));
    // The check is case-sensitive: "u_com" does not count as "u_Com".
    EXPECT_FALSE(NameUtility::CheckComponentName("u_comTitle"));
    // An empty name fails even against an empty prefix, while a non-empty name passes it.
    EXPECT_FALSE(NameUtility::CheckFirstName("", ""));
    EXPECT_TRUE(NameUtility::CheckFirstName("u_", ""));

    EXPECT_EQ(NameUtility::GetQualifiedName("Item (Clone)"), "Item");
    // Both "(Clone)" marks go first, then the dash, the dot and the Chinese characters; letters,
    // digits and the underscore stay, which leaves "ab_1".
    EXPECT_EQ(NameUtility::GetQualifiedName("a(Clone)(Clone)-b.中文_1"), "ab_1");

    struct Case {
        const char* name;
        uint32_t index;
        const char* want;
    };
    // The index counts in the cleaned name: "ab c" becomes "abc", so index 2 is the c. A character
    // there that is not a letter is replaced by A, as in "1abc" to "Aabc" and "x_y" to "xAy".
    const Case cases[] = {{"title", 0, "Title"}, {"Title", 0, "Title"}, {"1abc", 0, "Aabc"},
                          {"ab c", 2, "abC"},    {"x_y", 1, "xAy"},     {"中a", 0, "A"}};
    for (const Case& c : cases)
        EXPECT_EQ(NameUtility::ToUpperByIndex(c.name, c.index), c.want) << c.name;
    EXPECT_EQ(NameUtility::ToFirstUpper("name (Clone)"), "Name");
    EXPECT_EQ(log().Entries().size(), 0u);

    // The prefix "u_Com" is 5 characters long, so the t at index 5 is raised.
    EXPECT_EQ(NameUtility::ChangeToBigName("u_ComtitleText", NameUtility::ComponentName), "u_ComTitleText");
    EXPECT_EQ(NameUtility::ChangeToBigName("u_DataX", "Data"), "u_DataX");
    EXPECT_EQ(log().Entries().size(), 0u);

    EXPECT_EQ(NameUtility::ToUpperByIndex("", 0), "");
    // Cleaned to "ab", length 2, so index 2 is past the end: the cleaned name comes back unchanged
    // and an error is logged.
    EXPECT_EQ(NameUtility::ToUpperByIndex("ab (Clone)", 2), "ab");
    EXPECT_EQ(NameUtility::ChangeToBigName("", "Com"), "");
    EXPECT_EQ(NameUtility::ChangeToBigName("m_title", "Com"), "m_title");
    // The prefix alone has nothing after it to raise: index 5 equals the length 5, which the last
    // message shows as "5 < 5".
    EXPECT_EQ(NameUtility::ChangeToBigName("u_Com", "Com"), "u_Com");
    // One error for each of the five calls above, in call order; each call still returned a usable
    // name or the empty input.
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        (std::vector<std::string>{"名字是空的 无法判断 请检查", "替换后名称长度不符 ab 长度:2 < 2",
                                  "名字是空的 无法判断 请检查", "当前命名 不符合 u_Com 规范 无法检查是否大写",
                                  "替换后名称长度不符 u_Com 长度:5 < 5"}));
}

}  // namespace
}  // namespace kavo
