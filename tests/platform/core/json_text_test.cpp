/*
 * Checks the JSON parse and dump helpers against nlohmann::json's own error ids and exact output
 * text. Malformed input goes through the throwing parsers and TryParseJson, which reports failure
 * as a discarded value. Valid documents are then dumped again to show key order, indentation and
 * the handling of bytes that are not UTF-8.
 */
#include "platform/core/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kavo {
namespace {

TEST(JsonTextTest, MalformedTextThrowsTheLibrarysErrorOrGivesADiscardedValue) {
    struct Case {
        std::string_view text;
        int id;  // the JSON library's error id: 101 bad syntax, 406 number out of range
    };
    const Case cases[] = {
        {"", 101},           {"{\"a\": 1", 101}, {"1 2", 101},  // nothing may follow the value
        {"// note\n1", 101},                                    // no comments
        {"\"\xff\"", 101},                                      // not UTF-8
        {"1e400", 406},
    };
    // Each text must fail in the three parsers alike; ADD_FAILURE after a throwing call is reached
    // only when the text was wrongly accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_TRUE(TryParseJson(c.text).is_discarded());
        try {
            ParseJson(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const nlohmann::json::exception& e) {
            EXPECT_EQ(e.id, c.id) << e.what();
        }
        try {
            ParseOrderedJson(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const nlohmann::json::exception& e) {
            EXPECT_EQ(e.id, c.id) << e.what();
        }
    }
    try {
        ParseJson("[1, }");
        ADD_FAILURE() << "accepted";
    } catch (const nlohmann::json::parse_error& e) {
        // The byte position counts from one: in "[1, }" the brace is the fifth character.
        EXPECT_EQ(e.byte, 5u);
    }
}

TEST(JsonTextTest, ParsingReadsOnlyTheGivenText) {
    // The first six characters are the complete array "[1, 2]". The seventh is a stray bracket, so
    // a parser reading past the view's end would fail.
    constexpr std::string_view text = "[1, 2]]";
    EXPECT_EQ(ParseJson(text.substr(0, 6)), nlohmann::json::array({1, 2}));
    EXPECT_FALSE(TryParseJson(text.substr(0, 6)).is_discarded());
}

TEST(JsonTextTest, OrderedDocumentsKeepTheirKeyOrder) {
    constexpr std::string_view text = R"({"b":1,"a":{"d":2,"c":3}})";
    EXPECT_EQ(DumpJson(ParseOrderedJson(text)), text);
    // The plain json type sorts its keys at both levels, which shows that the order above comes
    // from the ordered type.
    EXPECT_EQ(DumpJson(ParseJson(text)), R"({"a":{"c":3,"d":2},"b":1})");
}

TEST(JsonTextTest, DumpIndentsAndKeepsUtf8) {
    const nlohmann::json json = {{"a", {1, "é"}}};
    EXPECT_EQ(DumpJson(json), "{\"a\":[1,\"é\"]}");
    // Indent 0 still breaks lines but adds no spaces, unlike the compact default.
    EXPECT_EQ(DumpJson(json, 0), "{\n\"a\": [\n1,\n\"é\"\n]\n}");
    EXPECT_EQ(DumpJson(json, 2), "{\n  \"a\": [\n    1,\n    \"é\"\n  ]\n}");
    EXPECT_EQ(DumpJson(json, 1, '\t'), "{\n\t\"a\": [\n\t\t1,\n\t\t\"é\"\n\t]\n}");
    const nlohmann::ordered_json ordered = {{"z", 1}, {"a", 2}};
    EXPECT_EQ(DumpJson(ordered, 2), "{\n  \"z\": 1,\n  \"a\": 2\n}");
}

TEST(JsonTextTest, InvalidUtf8ThrowsUnlessReplaced) {
    // The literal is split because "\xffb" would be read as one hex escape.
    const std::string bad =
        "a\xff"
        "b";
    // EF BF BD is U+FFFD, the replacement character, in UTF-8.
    const std::string replaced =
        "\"a\xEF\xBF\xBD"
        "b\"";
    EXPECT_EQ(DumpJson(nlohmann::json(bad), -1, ' ', InvalidUtf8::Replace), replaced);
    EXPECT_EQ(DumpJson(nlohmann::ordered_json(bad), -1, ' ', InvalidUtf8::Replace), replaced);
    try {
        DumpJson(nlohmann::json(bad));
        ADD_FAILURE() << "wrote invalid UTF-8";
    } catch (const nlohmann::json::type_error& e) {
        EXPECT_EQ(e.id, 316) << e.what();
    }
    EXPECT_THROW(DumpJson(nlohmann::ordered_json(bad)), nlohmann::json::type_error);
}

}  // namespace
}  // namespace kavo
