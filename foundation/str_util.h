// Text helpers of the framework: concatenation, identifier formatting, ASCII lower-casing, extension
// replacement, and placeholder templates such as "Hp {text1}/{text2}".
//
// Template grammar: a placeholder is "{", a key of one or more letters a-z, an index 1-255 without leading
// zeros, and "}"; "{{" stands for "{" and "}}" for "}". Lenient parsing never raises: a malformed placeholder
// (an index above 255 included) stays in the text as the characters that were read. Strict parsing raises
// kavo::FormatError at the first malformed character (positions and characters are Unicode code points)
// and kavo::OverflowError for an index above 255.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

class Object;

// One piece of a parsed template: literal text (KeyIndex 0) or a placeholder's key and index (1-255).
struct StrChunk {
    std::string TextOrKey;
    uint8_t KeyIndex = 0;

    bool IsPlaceholder() const { return KeyIndex != 0; }
    friend bool operator==(const StrChunk&, const StrChunk&) = default;
};

class StrUtil {
  public:
    enum class ReadChunkState : uint8_t {
        ReadText = 0,
        ReadyReadKey = 1,
        ReadKey = 2,
        ReadIndex = 3,
        Escape = 4
    };
    // The enumerator's name, as error texts print it.
    friend std::string ToText(ReadChunkState state);

    StrUtil() = delete;

    // The parts in order, in one allocation.
    static std::string Concat(std::string_view str1, std::string_view str2);
    static std::string Concat(std::string_view str1, std::string_view str2, std::string_view str3);
    static std::string Concat(std::span<const std::string> param);
    static std::string Concat(std::initializer_list<std::string_view> param);
    // Each value's text form (Object::ToText); a null value adds nothing.
    static std::string Concat(std::span<const Object> param);

    // "my_name" -> "MyName": underscores are dropped, and a letter a-z at the start or right after
    // underscores becomes upper case.
    static std::string FormatName(std::string_view name);

    // Only A-Z become lower case. Takes the text by value and gives the same buffer back, so a moved-in
    // text that has no upper-case letter costs nothing.
    static std::string ToLower(std::string s);

    // Replaces the extension of the path's last segment ("a/b.txt", "json" -> "a/b.json"; "a.b/c", "x" ->
    // "a.b/c.x"); a "." is put in front of newExtension unless it has one. An empty newExtension raises
    // kavo::ArgumentError.
    static std::string ReplacePathExtension(std::string_view path, std::string_view newExtension);

    // Parses a template into chunks; every placeholder is preceded by a text chunk (possibly empty).
    static std::vector<StrChunk> GetStrChunk(std::string_view value, bool throwError = false);

    // Fills the placeholders whose key is keyName with values[index - 1]; any other placeholder, and one
    // whose index is beyond the values, is written back as it stood.
    static std::string ReplaceKeyToValue(std::string_view templateText, std::string_view keyName,
                                         std::span<const std::string> values);
    static std::string ReplaceKeyToValue(std::string_view templateText, std::string_view keyName,
                                         std::initializer_list<std::string_view> values);

    // ReplaceKeyToValue with the key "text".
    static std::string ReplaceText(std::string_view text, std::span<const std::string> param);
    static std::string ReplaceText(std::string_view text, std::initializer_list<std::string_view> param);
};

}  // namespace kavo
