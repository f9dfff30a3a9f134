/*
 * Wraps the JSON library's parse and dump for the plain and the ordered value types, with
 * HandlerOf translating the UTF-8 policy for both writers.
 */
#include "platform/core/json_text.h"

#include <nlohmann/json.hpp>

namespace kavo {

namespace {

nlohmann::json::error_handler_t HandlerOf(InvalidUtf8 invalid) {
    return invalid == InvalidUtf8::Replace ? nlohmann::json::error_handler_t::replace
                                           : nlohmann::json::error_handler_t::strict;
}

}  // namespace

nlohmann::json ParseJson(std::string_view text) {
    return nlohmann::json::parse(text);
}

nlohmann::ordered_json ParseOrderedJson(std::string_view text) {
    return nlohmann::ordered_json::parse(text);
}

nlohmann::json TryParseJson(std::string_view text) {
    // The nullptr means no parser callback; false turns exceptions off, so callers must check
    // is_discarded() before using the result.
    return nlohmann::json::parse(text, nullptr, false);
}

std::string DumpJson(const nlohmann::json& json, int indent, char indentChar, InvalidUtf8 invalid) {
    return json.dump(indent, indentChar, false, HandlerOf(invalid));
}

std::string DumpJson(const nlohmann::ordered_json& json, int indent, char indentChar, InvalidUtf8 invalid) {
    return json.dump(indent, indentChar, false, HandlerOf(invalid));
}

}  // namespace kavo
