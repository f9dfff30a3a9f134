#include "platform/core/safe_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo::platform {
namespace {

using P = NameProblem;

// The problem each rule finds; the portable rules' accept/refuse cases are in the network tests.
TEST(SafeNamesTest, EachRuleNamesTheFirstProblem) {
    struct Case {
        std::string name;
        NameProblem file, location;
    };
    const Case cases[] = {
        {"a.bundle", P::None, P::None},
        {"Assets/Res/StaticRes.template", P::BadCharacter, P::None},
        {"slots/1.bin", P::BadCharacter, P::None},
        {"名字 with blanks.txt", P::BadCharacter, P::None},
        {".hidden", P::BadSegment, P::None},
        {"a..b", P::BadSegment, P::None},
        {"", P::Empty, P::Empty},
        {"/etc/passwd", P::BadCharacter, P::Absolute},
        {"..", P::ParentReference, P::ParentReference},
        {"a/../b", P::BadCharacter, P::ParentReference},
        {"a/..", P::BadCharacter, P::ParentReference},
        {"a/", P::BadCharacter, P::Folder},
        {"a//b", P::BadCharacter, P::BadSegment},
        {"./a", P::BadCharacter, P::BadSegment},
        {"a/./b", P::BadCharacter, P::BadSegment},
        {"a\\b", P::BadCharacter, P::BadCharacter},
        {"tab\there", P::BadCharacter, P::BadCharacter},
        {std::string("nul\0x", 5), P::BadCharacter, P::BadCharacter},
        {"del\x7f", P::BadCharacter, P::BadCharacter},
        {std::string(129, 'f'), P::TooLong, P::None},
        {std::string(1025, 'f'), P::TooLong, P::TooLong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckName(c.name, kServerFileName), c.file) << '"' << c.name.substr(0, 40) << '"';
        EXPECT_EQ(CheckName(c.name, kAssetLocation), c.location) << '"' << c.name.substr(0, 40) << '"';
        EXPECT_EQ(IsValidLocation(c.name), c.location == P::None);
    }
    static_assert(IsValidLocation("a/b") && !IsValidLocation("a/../b"), "usable in constant expressions");
}

}  // namespace
}  // namespace kavo::platform
