/*
 * Turns text such as "(1, 2, 3)" back into vectors, rectangles and quaternions. For vectors and
 * rectangles TryParse does the work: it cuts the text into pieces and converts each with
 * TryParseFloat, and Parse turns a false from it into a FormatError that quotes the text. The
 * quaternion has only Parse, which checks less of the text's shape and raises its own errors.
 * Nothing is kept between calls.
 */
#include "foundation/value_parsers.h"

#include <array>
#include <string>

#include "foundation/str_conv.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo {

namespace {

// The N floats of "(a, b, ...)"; false on any mismatch.
template <size_t N>
bool ReadParts(std::string_view text, std::array<float, N>& out) {
    // The size is tested first because front() and back() are undefined on an empty view.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
    const auto parts = StrConv::Split(text.substr(1, text.size() - 2), ",");
    if (parts.size() != N) return false;
    // A failure partway leaves the earlier floats in out, so callers must ignore out when the
    // result is false.
    for (size_t i = 0; i < N; ++i)
        if (!TryParseFloat(parts[i], out[i])) return false;
    return true;
}

[[noreturn]] void ThrowCannotConvert(std::string_view text, std::string_view typeName) {
    throw FormatError(Format("The string {0} can not convert to {1}.", text, typeName));
}

// The four groups of "^\(x:(.*), y:(.*), width:(.*), height:(.*)\)$" as a backtracking matcher takes them:
// each group as long as the rest still matches, so each separator is the last one that leaves room for
// the separators after it. A group's "." matches anything but a line break.
bool SplitRect(std::string_view text, std::array<std::string_view, 4>& groups) {
    constexpr std::string_view kHead = "(x:", kY = ", y:", kWidth = ", width:", kHeight = ", height:";
    // The text must hold the head and a closing bracket, at least four characters, so the length
    // computed for inner cannot wrap round.
    if (text.size() < kHead.size() + 1 || !text.starts_with(kHead) || text.back() != ')') return false;
    if (text.find_first_of("\r\n") != std::string_view::npos) return false;
    const std::string_view inner = text.substr(kHead.size(), text.size() - kHead.size() - 1);
    // Works from the right. For "(x:1, y:2, width:3, height:4)" inner is "1, y:2, width:3,
    // height:4", which gives height 15, width 6 and y 1, and the groups "1", "2", "3" and "4".
    const size_t height = inner.rfind(kHeight);
    if (height == std::string_view::npos || height < kWidth.size()) return false;
    // The second argument of rfind is the last start allowed, so this separator ends before the
    // next one begins. The test above keeps the subtraction from wrapping.
    const size_t width = inner.rfind(kWidth, height - kWidth.size());
    if (width == std::string_view::npos || width < kY.size()) return false;
    const size_t y = inner.rfind(kY, width - kY.size());
    if (y == std::string_view::npos) return false;
    // The groups are views into text and are valid only as long as its characters are.
    groups = {inner.substr(0, y), inner.substr(y + kY.size(), width - y - kY.size()),
              inner.substr(width + kWidth.size(), height - width - kWidth.size()),
              inner.substr(height + kHeight.size())};
    return true;
}

}  // namespace

bool Vector2Extensions::TryParse(std::string_view text, Vector2& v) {
    std::array<float, 2> p{};
    const bool ok = ReadParts(text, p);
    v = ok ? Vector2(p[0], p[1]) : Vector2::zero();
    return ok;
}

Vector2 Vector2Extensions::Parse(std::string_view text) {
    Vector2 v;
    if (!TryParse(text, v)) ThrowCannotConvert(text, "Vector2");
    return v;
}

bool Vector3Extensions::TryParse(std::string_view text, Vector3& v) {
    std::array<float, 3> p{};
    const bool ok = ReadParts(text, p);
    v = ok ? Vector3(p[0], p[1], p[2]) : Vector3::zero();
    return ok;
}

Vector3 Vector3Extensions::Parse(std::string_view text) {
    Vector3 v;
    if (!TryParse(text, v)) ThrowCannotConvert(text, "Vector3");
    return v;
}

bool Vector4Extensions::TryParse(std::string_view text, Vector4& v) {
    std::array<float, 4> p{};
    const bool ok = ReadParts(text, p);
    v = ok ? Vector4(p[0], p[1], p[2], p[3]) : Vector4::zero();
    return ok;
}

Vector4 Vector4Extensions::Parse(std::string_view text) {
    Vector4 v;
    if (!TryParse(text, v)) ThrowCannotConvert(text, "Vector4");
    return v;
}

bool RectExtensions::TryParse(std::string_view text, Rect& rect) {
    // Zeroed up front so that both early returns leave a zero rectangle; the floats are gathered
    // in p, so rect never holds a partial result.
    rect = Rect::zero();
    std::array<std::string_view, 4> groups;
    if (!SplitRect(text, groups)) return false;
    std::array<float, 4> p{};
    for (size_t i = 0; i < 4; ++i)
        if (!TryParseFloat(groups[i], p[i])) return false;
    rect = Rect(p[0], p[1], p[2], p[3]);
    return true;
}

Rect RectExtensions::Parse(std::string_view text) {
    Rect r;
    if (!TryParse(text, r)) ThrowCannotConvert(text, "Rect");
    return r;
}

Quaternion QuaternionExtensions::Parse(std::string_view text) {
    if (text.size() < 2) throw ArgumentError("Length cannot be less than zero.");
    // The outer characters are dropped without a look at what they are: "[0,0,0,1]" gives the same
    // four parts as "(0,0,0,1)".
    const auto parts = StrConv::Split(text.substr(1, text.size() - 2), ",");
    if (parts.size() < 4) throw ArgumentError("Index was outside the bounds of the array.");
    std::array<float, 4> p{};
    for (size_t i = 0; i < 4; ++i)
        if (!TryParseFloat(parts[i], p[i]))
            throw FormatError(Format("The input string '{0}' was not in a correct format.", parts[i]));
    return Quaternion(p[0], p[1], p[2], p[3]);
}

}  // namespace kavo
