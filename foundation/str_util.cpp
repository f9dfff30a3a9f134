/*
 * Joins and reshapes text, and parses placeholder templates with a small state machine.
 * ParseTemplate walks a template once and reports literal pieces and placeholders through two
 * callbacks. Fill uses them to write values into a result and always parses leniently, while
 * GetStrChunk collects chunks and lets its caller choose strict parsing. The public replace
 * functions are thin fronts for Fill, and the text forms of Concat for Join. Nothing is shared
 * between calls.
 */
#include "foundation/str_util.h"

#include <cstddef>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/object.h"

namespace kavo {

namespace {

using State = StrUtil::ReadChunkState;

// Decides both which letters a template key may hold and which letters FormatName raises, so a
// wider range here would change both.
bool IsKeyLetter(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Byte length of the UTF-8 sequence starting at text[pos]; a malformed sequence counts as one byte.
size_t CodePointLength(std::string_view text, size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The high bits of the lead byte give the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4.
    // A stray continuation byte falls through to 1, so the result is never 0 and the caller's loop
    // always advances.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 1;
    // A sequence cut off by the end of the text counts as one byte, which also keeps the loop
    // below inside the buffer.
    if (pos + length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

template <class... Args>
[[noreturn]] void Fail(std::string_view format, const Args&... args) {
    throw FormatError(Format(format, args...));
}

// Walks a template once. Literal text goes to onText(piece) in order (pieces are slices of the input);
// each placeholder goes to onPlaceholder(key, index). The builders of pending text, key and index digits
// are not needed: keys, digits and every malformed run are contiguous slices of the input.
template <class OnText, class OnPlaceholder>
void ParseTemplate(std::string_view value, bool throwError, OnText&& onText, OnPlaceholder&& onPlaceholder) {
    // Everything before textStart has been handed out or consumed. Outside ReadText the same holds
    // for everything before `start`, so a failed placeholder returns to plain text just by setting
    // textStart back to `start`.
    State state = State::ReadText;
    size_t start = 0;        // where the pending "{" or "}" run began
    size_t digitsStart = 0;  // where the index digits began
    size_t codePoint = 0;    // position of the current character, in code points
    size_t textStart = 0;    // start of the plain run not yet handed out
    for (size_t pos = 0; pos < value.size(); ++codePoint) {
        const size_t length = CodePointLength(value, pos);
        const std::string_view chr = value.substr(pos, length);
        // A multi-byte character becomes '\0', which matches no brace, letter or digit, so each
        // state treats it as an ordinary or unexpected character.
        const char c = length == 1 ? value[pos] : '\0';
        const size_t next = pos + length;
        switch (state) {
            case State::ReadText:
                if (c == '}' || c == '{') {
                    // The piece is empty when a brace opens the template or directly follows a
                    // placeholder or an escape, so onText must accept empty text.
                    onText(value.substr(textStart, pos - textStart));
                    start = pos;
                    state = c == '}' ? State::Escape : State::ReadyReadKey;
                }
                break;
            case State::ReadyReadKey:
                if (c == '{') {
                    onText("{");
                    state = State::ReadText;
                    textStart = next;
                } else if (IsKeyLetter(c)) {
                    state = State::ReadKey;
                } else {
                    if (throwError) {
                        Fail("text={2}, index={0}, chr='{1}', 此处只能出现小写英文字符", codePoint, chr,
                             value);
                    }
                    // The unexpected character is consumed as text along with the "{" and is not
                    // examined again.
                    state = State::ReadText;
                    textStart = start;
                }
                break;
            case State::ReadKey:
                if (IsKeyLetter(c)) break;
                // Leaving out 0 bars leading zeros and index 0. Fill relies on this when it
                // subtracts 1, and StrChunk uses KeyIndex 0 to mark literal text.
                if (c >= '1' && c <= '9') {
                    digitsStart = pos;
                    state = State::ReadIndex;
                    break;
                }
                if (throwError) {
                    Fail("text={2}, index={0}, chr='{1}', 此处只能出现小写英文或1-9的数字", codePoint, chr,
                         value);
                }
                // A "{" that breaks off a key does not open a placeholder of its own: "{a{text1}"
                // stays text throughout.
                state = State::ReadText;
                textStart = start;
                break;
            case State::ReadIndex:
                if (IsDigit(c)) break;
                // The first non-digit ends the placeholder whatever the outcome, so the state is
                // reset once for all the branches below.
                state = State::ReadText;
                if (c == '}') {
                    const std::string_view digits = value.substr(digitsStart, pos - digitsStart);
                    unsigned index = 0;
                    for (char d : digits) {
                        index = index * 10 + static_cast<unsigned>(d - '0');
                        // Stops at the first value above 255, so a long run of digits cannot wrap
                        // around to a small index: "3000" goes 3, 30, 300 and ends there.
                        if (index > 255) break;
                    }
                    if (index <= 255) {
                        // For "{text12}" at position 0, `start` is 0 and digitsStart is 5, so the
                        // key is the 4 bytes from position 1, "text", and the index is 12.
                        onPlaceholder(value.substr(start + 1, digitsStart - start - 1),
                                      static_cast<uint8_t>(index));
                        textStart = next;
                        // Leaves the switch, skipping the reset of textStart below that would hand
                        // the placeholder out again as text.
                        break;
                    }
                    if (throwError) {
                        throw OverflowError(Format("text={2}, index={0}, chr='{1}', index {3} is above 255",
                                                   codePoint, chr, value, digits));
                    }
                } else if (throwError) {
                    Fail("text={2}, index={0}, chr='{1}', 0-9的数字或'}}'", codePoint, chr, value);
                }
                textStart = start;  // the characters read stay as text
                break;
            case State::Escape:
                state = State::ReadText;
                if (c == '}') {
                    onText("}");
                    textStart = next;
                } else {
                    // A lone "}" is an error only in strict parsing; otherwise it and the
                    // character after it remain text.
                    if (throwError)
                        Fail("text={3}, index={0}, chr='{1}'：此处只能出现'{2}'", codePoint, chr, "}", value);
                    textStart = start;
                }
                break;
        }
        pos = next;
    }
    // The input ended inside a placeholder or after a single "}".
    if (state != State::ReadText) {
        if (throwError) throw FormatError("没有正确结束, state=" + ToText(state));
        textStart = start;  // the unfinished "{key12" or "}" stays as text
    }
    onText(value.substr(textStart));
}

template <class Values>
std::string Fill(std::string_view templateText, std::string_view keyName, const Values& values) {
    std::string result;
    result.reserve(templateText.size());
    ParseTemplate(
        templateText, false, [&](std::string_view text) { result += text; },
        [&](std::string_view key, uint8_t index) {
            // Indexes count from 1, so with two values "{text2}" takes the second and "{text3}" is
            // written back. Values are appended as they are and not parsed, so braces in them have
            // no effect.
            if (key == keyName && index <= values.size()) {
                result += *(values.begin() + (index - 1));
                return;
            }
            // Rebuilding from key and index gives the source characters exactly, because an index
            // has no leading zeros. Escapes are not restored: "{{" has already become "{", so a
            // second pass over the result may read it differently.
            result += '{';
            result += key;
            result += std::to_string(index);
            result += '}';
        });
    return result;
}

template <class Parts>
std::string Join(const Parts& parts) {
    // The parts are walked twice, first to sum the sizes and then to append, so the reserve covers
    // the whole result.
    size_t size = 0;
    for (const auto& part : parts)
        size += part.size();
    std::string result;
    result.reserve(size);
    for (const auto& part : parts)
        result += part;
    return result;
}

}  // namespace

std::string ToText(StrUtil::ReadChunkState state) {
    switch (state) {
        case State::ReadText:
            return "ReadText";
        case State::ReadyReadKey:
            return "ReadyReadKey";
        case State::ReadKey:
            return "ReadKey";
        case State::ReadIndex:
            return "ReadIndex";
        case State::Escape:
            return "Escape";
    }
    // Reached only by a value outside the enumerators, which prints as its number.
    return std::to_string(static_cast<int>(state));
}

std::string StrUtil::Concat(std::string_view str1, std::string_view str2) {
    return Join(std::initializer_list<std::string_view>{str1, str2});
}

std::string StrUtil::Concat(std::string_view str1, std::string_view str2, std::string_view str3) {
    return Join(std::initializer_list<std::string_view>{str1, str2, str3});
}

std::string StrUtil::Concat(std::span<const std::string> param) {
    return Join(param);
}

std::string StrUtil::Concat(std::initializer_list<std::string_view> param) {
    return Join(param);
}

std::string StrUtil::Concat(std::span<const Object> param) {
    std::string result;
    // The lengths are unknown until each value is converted, so unlike Join this reserves nothing.
    for (const Object& part : param)
        if (!part.IsNull()) result += part.ToText();
    return result;
}

std::string StrUtil::FormatName(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    bool capitalise = true;
    for (char c : name) {
        if (c == '_') {
            capitalise = true;
            continue;
        }
        result += capitalise && IsKeyLetter(c) ? static_cast<char>(c - 'a' + 'A') : c;
        // Any character other than "_" uses up the pending capital, even one that cannot be
        // raised: "_2nd_name" gives "2ndName".
        capitalise = false;
    }
    return result;
}

std::string StrUtil::ToLower(std::string s) {
    for (char& c : s) {
        // Bytes of multi-byte UTF-8 characters lie outside A-Z and pass unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string StrUtil::ReplacePathExtension(std::string_view path, std::string_view newExtension) {
    // Checked first because front() below needs at least one character.
    if (newExtension.empty()) throw ArgumentError("ReplacePathExtension: newExtension must not be empty");
    const size_t segment = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory and is kept. Only the last dot
    // counts, so "a.tar.gz" with "x" gives "a.tar.x", and a name that starts with its only dot is
    // replaced whole: "a/.b" gives "a/.x".
    if (dot != std::string_view::npos && (segment == std::string_view::npos || dot > segment)) {
        path = path.substr(0, dot);
    }
    std::string result;
    result.reserve(path.size() + newExtension.size() + 1);
    result += path;
    if (newExtension.front() != '.') result += '.';
    result += newExtension;
    return result;
}

std::vector<StrChunk> StrUtil::GetStrChunk(std::string_view value, bool throwError) {
    std::vector<StrChunk> chunks;
    std::string pending;
    ParseTemplate(
        value, throwError, [&](std::string_view text) { pending += text; },
        [&](std::string_view key, uint8_t index) {
            // Pushed even when empty, so text sits at even positions and placeholders at odd ones:
            // "{a1}{b2}" gives "", a1, "", b2.
            chunks.push_back({std::move(pending), 0});
            chunks.push_back({std::string(key), index});
            // A moved-from string has no specified content, so it is emptied before more text is
            // added.
            pending.clear();
        });
    // Trailing text gets a chunk only if there is some, so an empty template gives no chunks.
    if (!pending.empty()) chunks.push_back({std::move(pending), 0});
    return chunks;
}

std::string StrUtil::ReplaceKeyToValue(std::string_view templateText, std::string_view keyName,
                                       std::span<const std::string> values) {
    return Fill(templateText, keyName, values);
}

std::string StrUtil::ReplaceKeyToValue(std::string_view templateText, std::string_view keyName,
                                       std::initializer_list<std::string_view> values) {
    return Fill(templateText, keyName, values);
}

std::string StrUtil::ReplaceText(std::string_view text, std::span<const std::string> param) {
    return Fill(text, "text", param);
}

std::string StrUtil::ReplaceText(std::string_view text, std::initializer_list<std::string_view> param) {
    return Fill(text, "text", param);
}

}  // namespace kavo
