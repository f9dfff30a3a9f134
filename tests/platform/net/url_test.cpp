/*
 * Checks that a name is percent-encoded before it is joined to a base address, and that just http
 * and https addresses count as HTTP.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/net/url.h"

namespace kavo::platform::net {
namespace {

TEST(UrlTest, JoinsBaseAndEncodedName) {
    EXPECT_EQ(JoinUrl("http://127.0.0.1:1/Android/vesko_old", "a-1.2_3.bundle"),
              "http://127.0.0.1:1/Android/vesko_old/a-1.2_3.bundle");
    // The base is left alone and the name is encoded, its slash and percent sign included.
    EXPECT_EQ(JoinUrl("https://h", "a b/c?d#e%"), "https://h/a%20b%2Fc%3Fd%23e%25");
    EXPECT_EQ(JoinUrl("https://h", "~x"), "https://h/~x");
    EXPECT_EQ(PercentEncodeSegment("caf\xC3\xA9"), "caf%C3%A9");
    // The explicit length keeps the NUL in the string.
    EXPECT_EQ(PercentEncodeSegment(std::string("\0", 1)), "%00");
}

TEST(UrlTest, OnlyHttpSchemes) {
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
