/*
 * Checks which strings are accepted as server file names, versions and asset locations. The first
 * table compares the two yes-or-no rules for single segments. The second runs CheckName with the
 * server rule and the location rule and expects the particular problem found, which fixes the
 * order of the checks when a name breaks several rules.
 */
#include "platform/core/safe_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo::platform {
namespace {

using P = NameProblem;

// The two flags differ only where length decides, since a version has the lower limit.
struct NameCase {
    std::string name;
    bool file_ok;
    bool version_ok;
};

TEST(SafeNamesTest, AcceptsOnlySinglePlainSegments) {
    // Lengths are tested on both sides of each limit: 64 and 65 for a version, 128 and 129 for a
    // file name. The string holding a NUL is built with an explicit length, because a plain
    // literal would end at that character.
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
        EXPECT_EQ(IsSafeFileName(c.name), c.file_ok) << "file name \"" << c.name.substr(0, 40) << "\"";
        // Only the first 40 characters go into the message, as one case is 100000 long.
        EXPECT_EQ(IsSafeVersion(c.name), c.version_ok) << "version \"" << c.name.substr(0, 40) << "\"";
    }
    // Evaluated at compile time, so the check must stay constexpr.
    static_assert(IsSafeFileName("a.bundle") && !IsSafeFileName("../a"), "usable in constant expressions");
}

// The problem each rule finds, for the server rule and the location rule side by side.
TEST(SafeNamesTest, EachRuleNamesTheFirstProblem) {
    struct Case {
        std::string name;
        NameProblem file, location;
    };
    // The server rule refuses a slash as a bad character before it looks at segments, so "a/../b"
    // gives BadCharacter there and ParentReference as a location. Locations may hold folders,
    // blanks, non-ASCII text and leading dots, but not empty or "." segments, backslashes or
    // control characters. A trailing slash is reported as Folder, not as an empty segment.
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
        // The yes-or-no form must agree with the detailed result on each name.
        EXPECT_EQ(IsValidLocation(c.name), c.location == P::None);
    }
    static_assert(IsValidLocation("a/b") && !IsValidLocation("a/../b"), "usable in constant expressions");
}

}  // namespace
}  // namespace kavo::platform
