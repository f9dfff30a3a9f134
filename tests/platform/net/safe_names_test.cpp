/*
 * Checks which names may be used as a file name or version, and how addresses are built from them.
 * The name rules accept a single plain path segment or refuse it, without repairing anything. The
 * address helpers take the other way and percent-encode whatever is not plain, so even an odd name
 * stays one segment.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/safe_names.h"
#include "platform/net/url.h"

namespace kavo::platform::net {
namespace {

struct NameCase {
    std::string name;
    bool file_ok;
    bool version_ok;
};

TEST(SafeNamesTest, AcceptsOnlySinglePlainSegments) {
    // File names may have up to 128 characters and versions up to 64, so the lengths 64, 65, 128
    // and 129 sit on both sides of the limits. The name with a NUL is built with its length of 5,
    // as it would otherwise end after "nul".
    const NameCase cases[] = {
        {"ok-1.2_3.bundle", true, true},
        {"MainPackage_2024-05-01.manifest", true, true},
        {"v1", true, true},
        {"", false, false},
        {"..", false, false},
        {".", false, false},
        {"../x", false, false},
        {"x/../y", false, false},
        {"a..b", false, false},
        {"a/b", false, false},
        {"/abs", false, false},
        {"a\\b", false, false},
        {"C:x", false, false},
        {".hidden", false, false},
        {"tab\there", false, false},
        {"nl\n", false, false},
        {std::string("nul\0x", 5), false, false},
        {"space name", false, false},
        {"pct%2e%2e", false, false},
        {"query?t=1", false, false},
        {"caf\xC3\xA9", false, false},
        {std::string(64, 'v'), true, true},
        {std::string(65, 'v'), true, false},
        {std::string(128, 'f'), true, false},
        {std::string(129, 'f'), false, false},
        {std::string(100000, 'f'), false, false},
    };
    for (const NameCase& c : cases) {
        // Cut to 40 characters so that the name of 100000 does not flood the failure message.
        EXPECT_EQ(IsSafeFileName(c.name), c.file_ok) << "file name \"" << c.name.substr(0, 40) << "\"";
        EXPECT_EQ(IsSafeVersion(c.name), c.version_ok) << "version \"" << c.name.substr(0, 40) << "\"";
    }
    // A failure here stops the build instead of the test run.
    static_assert(IsSafeFileName("a.bundle") && !IsSafeFileName("../a"), "usable in constant expressions");
}

TEST(UrlTest, JoinsBaseAndEncodedName) {
    EXPECT_EQ(JoinUrl("http://127.0.0.1:1/Android/vesko_old", "a-1.2_3.bundle"),
              "http://127.0.0.1:1/Android/vesko_old/a-1.2_3.bundle");
    // The slash inside the name becomes %2F, so it cannot add a path level.
    EXPECT_EQ(JoinUrl("https://h", "a b/c?d#e%"), "https://h/a%20b%2Fc%3Fd%23e%25");
    EXPECT_EQ(JoinUrl("https://h", "~x"), "https://h/~x");
    EXPECT_EQ(PercentEncodeSegment("caf\xC3\xA9"), "caf%C3%A9");
    EXPECT_EQ(PercentEncodeSegment(std::string("\0", 1)), "%00");
}

TEST(UrlTest, OnlyHttpSchemes) {
    // Upper and lower case are equal in the scheme, but both slashes are needed.
    EXPECT_TRUE(HasHttpScheme("http://a"));
    EXPECT_TRUE(HasHttpScheme("HTTPS://a"));
    EXPECT_FALSE(HasHttpScheme("file:///etc/passwd"));
    EXPECT_FALSE(HasHttpScheme("ftp://a"));
    EXPECT_FALSE(HasHttpScheme("httpx://a"));
    EXPECT_FALSE(HasHttpScheme("http:/a"));
    EXPECT_FALSE(HasHttpScheme(""));
}

}  // namespace
}  // namespace kavo::platform::net
