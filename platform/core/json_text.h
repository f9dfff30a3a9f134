// JSON text in and out. The JSON library's parser and writer are templates that each caller would otherwise
// instantiate and compile anew; these functions compile them once, for both the plain (sorted keys) and the
// ordered (keys in document order) value types.
//
// Parsing takes strict JSON only: no comments, nothing after the value (the JSON library takes a NUL byte
// outside a string as the end of the text, though). Malformed text throws the JSON library's own exceptions,
// as its parse does: parse_error (with the byte offset) for bad syntax or bad UTF-8, out_of_range for a
// number beyond a double. TryParseJson gives a discarded value (`is_discarded()`) instead.
//
// Writing keeps non-ASCII text as UTF-8. indent < 0 writes one line; otherwise each member goes on its own
// line, indented by `indent` times `indentChar` per level.
//
// Thread affinity: any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace kavo {

nlohmann::json ParseJson(std::string_view text);
nlohmann::ordered_json ParseOrderedJson(std::string_view text);
nlohmann::json TryParseJson(std::string_view text);

// What writing does with a string that is not valid UTF-8: throw the JSON library's type_error, or write
// U+FFFD in place of the bad bytes.
enum class InvalidUtf8 { Throw, Replace };

std::string DumpJson(const nlohmann::json& json, int indent = -1, char indentChar = ' ',
                     InvalidUtf8 invalid = InvalidUtf8::Throw);
std::string DumpJson(const nlohmann::ordered_json& json, int indent = -1, char indentChar = ' ',
                     InvalidUtf8 invalid = InvalidUtf8::Throw);

}  // namespace kavo
