/*
 * Checks a text formatter whose placeholders hold an argument index, an optional width and an
 * optional format code. A table covers the accepted forms, and the other tests cover formatting
 * into an existing buffer, malformed patterns and the limit on output size. A pattern that cannot
 * be honoured raises FormatError rather than giving partial text.
 */
#include "platform/core/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace kavo {
namespace {

// Stands for a user type, which is formatted through its ToString method.
struct Vec {
    std::string ToString() const { return "(1, 2)"; }
};

TEST(FormatTest, Table) {
    struct Case {
        std::string got, want;
    };
    // Width counts characters, not bytes: two Chinese characters in a width of 3 get one space.
    // Halves round away from zero, so 2.25 gives 2.3 and 2.5 gives 3, and a negative that rounds
    // to zero loses its sign. X follows the argument's type: -1 gives eight digits as a 32-bit
    // value and sixteen as a 64-bit one.
    const Case cases[] = {
        {Format("{0}", 7), "7"},
        {Format("{1}{0}", "a", "b"), "ba"},
        {Format("{{x}} {0}", 1), "{x} 1"},
        {Format("[{0,5}]", 42), "[   42]"},
        {Format("[{0,-5}]", 42), "[42   ]"},
        {Format("[{0,3}]", "中文"), "[ 中文]"},
        {Format("{0:D2}", 7), "07"},
        {Format("{0:D3}", -7), "-007"},
        {Format("{0:F1}", 2.25), "2.3"},
        {Format("{0:F1}", 0.35), "0.3"},  // 0.35 is stored below the half
        {Format("{0:F2}", -0.001), "0.00"},
        {Format("{0:F0}", 2.5), "3"},
        {Format("{0:N0}", 1234567), "1,234,567"},
        {Format("{0:N2}", -1234.5), "-1,234.50"},
        {Format("{0:X}", 255), "FF"},
        {Format("{0:x4}", 255), "00ff"},
        {Format("{0:X}", -1), "FFFFFFFF"},
        {Format("{0:X}", int64_t{-1}), "FFFFFFFFFFFFFFFF"},
        {Format("{0} {1}", true, false), "True False"},
        {Format("[{0}]", nullptr), "[]"},
        {Format("{0}", 0.1), "0.1"},
        {Format("{0}", 1e15), "1E+15"},
        {Format("{0}", 123456789012345.0), "123456789012345"},
        {Format("{0}", 0.00001), "1E-05"},
        {Format("{0}", 1.5f), "1.5"},
        {Format("{0}", 1e7f), "1E+07"},
        {Format("{0}", std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {Format("{0}", std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {Format("{0}", Vec{}), "(1, 2)"},
        {Format("{0} 失败", "加载"), "加载 失败"},
        {Format("{name} 失败"), "{name} 失败"},  // no arguments: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// Formatting into a buffer gives what FormatList gives and keeps the buffer's storage.
TEST(FormatTest, FormatListToReusesItsBuffer) {
    const FormatArg args[] = {FormatArg(7), FormatArg("x")};
    // Long enough for each result below, so the text fits without a new allocation and the data
    // pointer can be compared.
    std::string out(64, '#');
    const char* storage = out.data();
    FormatListTo(out, "{0,3}/{1}", args);
    EXPECT_EQ(out, FormatList("{0,3}/{1}", args));
    EXPECT_EQ(out.data(), storage);
    FormatListTo(out, "{{plain}}", std::span<const FormatArg>());
    EXPECT_EQ(out, "{{plain}}");  // no arguments: the text unchanged
    EXPECT_THROW(FormatListTo(out, "{2}", args), FormatError);
}

TEST(FormatTest, MalformedFormatsRaiseNamingThePosition) {
    const char* bad[] = {"{", "}", "a {0", "{1}", "{x}", "{0,}", "{0:D2", "abc}def"};
    for (const char* f : bad) {
        // One argument is passed on purpose: with none, the pattern would come back unchanged and
        // nothing would be raised. It also puts {1} out of range.
        EXPECT_THROW(Format(f, 1), FormatError) << f;
    }
    try {
        Format("ab{3}", 1);
        FAIL();
    } catch (const FormatError& e) {
        // Positions count from zero: the brace in "ab{3}" follows two characters.
        EXPECT_NE(std::string(e.what()).find("position 2"), std::string::npos) << e.what();
    }
    // D takes integers only, and Q is no known code.
    EXPECT_THROW(Format("{0:D2}", 1.5), FormatError);
    EXPECT_THROW(Format("{0:Q}", 1), FormatError);
}

TEST(FormatTest, OutputBeyondTheLimitIsRefused) {
    // Outside text (a localisation) must not make the formatter allocate without bound.
    std::string wide;
    // Short text, huge demand: 200 fields of 999,999 would come to nearly 200 million characters.
    for (int i = 0; i < 200; ++i)
        wide += "{0,999999}";
    try {
        Format(wide, "x");
        FAIL() << "formatted";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("longer than"), std::string::npos) << e.what();
    }
    // The limit also holds without padding: five copies of a quarter of it exceed it.
    EXPECT_THROW(Format("{0}{0}{0}{0}{0}", std::string(kMaxFormatOutputBytes / 4, 'a')), FormatError);
    // Up to the limit, padding is honoured in full.
    EXPECT_EQ(Format("{0,999999}{0,999999}", "x").size(), 2u * 999999u);
    // Two bytes short of the limit, so adding "cd" lands exactly on it, which is still allowed.
    const std::string big(kMaxFormatOutputBytes - 2, 'b');
    EXPECT_EQ(Format("{0}{1}", big, "cd").size(), kMaxFormatOutputBytes);
}

}  // namespace
}  // namespace kavo
