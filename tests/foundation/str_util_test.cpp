/*
 * Checks the StrUtil text helpers: joining, name and case conversion, path extensions, and a
 * placeholder parser with its substitution. Most tests walk a table and stream the input into the
 * failure message, so a failing row names itself. The parser yields StrChunks, which the tables
 * spell with Text and Key. Malformed placeholders stay as text in lenient parsing and in
 * substitution, but throw in strict parsing.
 */
#include "foundation/str_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/object.h"

namespace kavo {
namespace {

using Chunks = std::vector<StrChunk>;

// Index 0 marks literal text. It cannot clash with a key, since "{text0}" is not taken as a
// placeholder and key indexes run from 1 to 255.
StrChunk Text(std::string text) {
    return {std::move(text), 0};
}
StrChunk Key(std::string key, uint8_t index) {
    return {std::move(key), index};
}

TEST(StrUtilTest, ConcatJoinsThePartsInOrder) {
    EXPECT_EQ(StrUtil::Concat("group.", "key"), "group.key");
    EXPECT_EQ(StrUtil::Concat("a", "", "c"), "ac");
    const std::vector<std::string> parts{"x", "", "中文", "z"};
    EXPECT_EQ(StrUtil::Concat(parts), "x中文z");
    EXPECT_EQ(StrUtil::Concat({"1", "2", "3"}), "123");
    EXPECT_EQ(StrUtil::Concat(std::vector<std::string>{}), "");
}

TEST(StrUtilTest, ConcatOfValuesAddsTheirTextAndSkipsNulls) {
    const std::vector<Object> values{Object("Lv."), Object(12),          Object(),        Object(true),
                                     Object(1.5),   Object(int64_t{-3}), Object(nullptr), Object("中")};
    // Both forms of null, Object() and Object(nullptr), add nothing, not even a word for null.
    EXPECT_EQ(StrUtil::Concat(values), "Lv.12True1.5-3中");
    EXPECT_EQ(StrUtil::Concat(std::vector<Object>{}), "");
}

TEST(StrUtilTest, FormatNameAndToLower) {
    struct Case {
        const char *in, *want;
    };
    // An underscore is dropped and the character after it raised, as is the first character. A
    // digit uses up that turn: in "_1a" the 1 follows the underscore, so the a stays small.
    const Case names[] = {{"my_name", "MyName"}, {"__ui_list_item", "UiListItem"},
                          {"a1_b", "A1B"},       {"Abc", "Abc"},
                          {"tail_", "Tail"},     {"", ""},
                          {"_1a", "1a"},         {"x__y", "XY"},
                          {"中_b", "中B"}};
    for (const auto& c : names)
        EXPECT_EQ(StrUtil::FormatName(c.in), c.want) << c.in;

    EXPECT_EQ(StrUtil::ToLower("aBc"), "abc");
    EXPECT_EQ(StrUtil::ToLower("ÄBC-Z"), "Äbc-z");  // only A-Z change
    EXPECT_EQ(StrUtil::ToLower(""), "");
    // Forty characters exceed the inline buffer of common string implementations, so the text sits
    // on the heap and keeps its address when moved. A short string would change address even
    // without a rebuild.
    std::string unchanged(40, 'a');
    const char* buffer = unchanged.data();
    const std::string back = StrUtil::ToLower(std::move(unchanged));
    EXPECT_EQ(back.data(), buffer);  // the moved-in text comes back; no new text is built
}

TEST(StrUtilTest, ReplacePathExtensionChangesOnlyTheLastSegment) {
    struct Case {
        const char *path, *extension, *want;
    };
    // Only a dot after the last '/' or '\' starts an extension: "a.b/c" gains one, and "b.tar.gz"
    // loses just ".gz".
    const Case cases[] = {
        {"a/b.txt", "json", "a/b.json"},
        {"a/b.txt", ".json", "a/b.json"},
        {"a.b/c", "x", "a.b/c.x"},
        {"a.b\\c", "x", "a.b\\c.x"},
        {"b", "x", "b.x"},
        {"b.tar.gz", "zip", "b.tar.zip"},
        {"dir/", "x", "dir/.x"},
        {"", "x", ".x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrUtil::ReplacePathExtension(c.path, c.extension), c.want) << c.path;
    EXPECT_THROW(StrUtil::ReplacePathExtension("a.txt", ""), ArgumentError);
}

TEST(StrUtilTest, LenientParsingKeepsMalformedPlaceholdersAsText) {
    struct Case {
        const char* in;
        Chunks want;
    };
    // A text chunk precedes each key, even if empty, so "{a1}{b2}" gives four chunks, but no empty
    // one follows the last key. An index outside 1 to 255 leaves the whole placeholder as text.
    const Case cases[] = {
        {"{text1}", {Text(""), Key("text", 1)}},
        {"a{text12}b", {Text("a"), Key("text", 12), Text("b")}},
        {"{{text1}}", {Text("{text1}")}},
        {"{a1}{b2}", {Text(""), Key("a", 1), Text(""), Key("b", 2)}},
        {"{text255}", {Text(""), Key("text", 255)}},
        {"{Text1}", {Text("{Text1}")}},
        {"{text}", {Text("{text}")}},
        {"{text0}", {Text("{text0}")}},
        {"{text1x", {Text("{text1x")}},
        {"{te", {Text("{te")}},
        {"{text12", {Text("{text12")}},
        {"a}b", {Text("a}b")}},
        {"a}", {Text("a}")}},
        {"{", {Text("{")}},
        {"}{text1}", {Text("}{text1}")}},            // the "{" after a lone "}" is literal
        {"{text1{text2}", {Text("{text1{text2}")}},  // so is the one that ends an index
        {"{text256}", {Text("{text256}")}},
        {"{text99999999999999999999}", {Text("{text99999999999999999999}")}},
        {"中{name3}文", {Text("中"), Key("name", 3), Text("文")}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrUtil::GetStrChunk(c.in), c.want) << c.in;
}

TEST(StrUtilTest, StrictParsingReportsTheFirstErrorByCodePoint) {
    struct Case {
        const char* in;
        const char* message;
    };
    // The index counts code points from 0, not bytes: in "中文{中" the offending character is at 3,
    // though its UTF-8 offset is 7. A lone '}' is noticed one character later, so "a}b" reports
    // the b. Input that ends too early names the parser state instead.
    const Case cases[] = {
        {"{Text1}", "text={Text1}, index=1, chr='T', 此处只能出现小写英文字符"},
        {"{text}", "text={text}, index=5, chr='}', 此处只能出现小写英文或1-9的数字"},
        {"{text0}", "text={text0}, index=5, chr='0', 此处只能出现小写英文或1-9的数字"},
        {"{text1x", "text={text1x, index=6, chr='x', 0-9的数字或'}'"},
        {"a}b", "text=a}b, index=2, chr='b'：此处只能出现'}'"},
        {"中文{中", "text=中文{中, index=3, chr='中', 此处只能出现小写英文字符"},
        {"{te", "没有正确结束, state=ReadKey"},
        {"{", "没有正确结束, state=ReadyReadKey"},
        {"{a12", "没有正确结束, state=ReadIndex"},
        {"x}", "没有正确结束, state=Escape"},
    };
    for (const auto& c : cases) {
        try {
            StrUtil::GetStrChunk(c.in, true);
            ADD_FAILURE() << "no error for " << c.in;
        } catch (const FormatError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.in;
        }
    }
    EXPECT_EQ(StrUtil::GetStrChunk("a{{b}}{text1}", true), (Chunks{Text("a{b}"), Key("text", 1)}));
    try {
        // The range error is reported at the closing brace, hence index 18, and has its own type,
        // OverflowError, unlike malformed text.
        StrUtil::GetStrChunk("ok{text1} {text256}", true);
        ADD_FAILURE();
    } catch (const OverflowError& e) {
        EXPECT_STREQ(e.what(), "text=ok{text1} {text256}, index=18, chr='}', index 256 is above 255");
    }
}

TEST(StrUtilTest, ReplaceFillsOnlyItsKeyAndWritesTheRestBack) {
    EXPECT_EQ(StrUtil::ReplaceText("Hp {text1}/{text2}", {"5", "9"}), "Hp 5/9");
    // Indexes count from 1, so the single value fills {text1}, while {text2} has no value and is
    // written back unchanged.
    EXPECT_EQ(StrUtil::ReplaceText("Hp {text1}/{text2}", {"5"}), "Hp 5/{text2}");
    EXPECT_EQ(StrUtil::ReplaceKeyToValue("{name1} {text1}", "name", {"Ann"}), "Ann {text1}");
    EXPECT_EQ(StrUtil::ReplaceText("{{text1}} {text1}", {"x"}), "{text1} x");
    // An empty value still counts as a value, so the placeholder disappears instead of being
    // written back.
    EXPECT_EQ(StrUtil::ReplaceText("[{text1}]", {""}), "[]");
    EXPECT_EQ(StrUtil::ReplaceText("{text2}{text1}{text2}", {"a", "b"}), "bab");
    EXPECT_EQ(StrUtil::ReplaceText("{text256} {Text1} {text1", {"a"}), "{text256} {Text1} {text1");
    const std::vector<std::string> values{"甲", "乙"};
    EXPECT_EQ(StrUtil::ReplaceText("{text1}和{text2}", values), "甲和乙");
    EXPECT_EQ(StrUtil::ReplaceText("plain", std::vector<std::string>{}), "plain");
}

}  // namespace
}  // namespace kavo
