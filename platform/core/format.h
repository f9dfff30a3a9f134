// Composite format: "{0}", "{1,5}", "{0,-5}", "{0:D2}", "{0:F1}", "{0:N0}", "{0:X}", "{{" and "}}".
// Number text is invariant ("." decimal point, "," group separator; see platform/core/numbers.h); bools
// print "True"/"False"; a null argument prints as the empty text. Called with no arguments, the text comes
// back unchanged.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/core/errors.h"
#include "platform/core/numbers.h"

namespace kavo {

class FormatArg;
class Object;

namespace detail {
// The registered member name of an enumeration value, else its number (see type_registry.h).
std::string EnumValueText(const std::type_info& type, int64_t bits, bool isUnsigned);
}  // namespace detail

// A type can take part in Format by a ToString() member or an ADL-visible ToText(value) free function.
template <class T>
concept HasToStringMember = requires(const T& v) {
    { v.ToString() } -> std::convertible_to<std::string>;
};
template <class T>
concept HasToTextFunction = requires(const T& v) {
    { ToText(v) } -> std::convertible_to<std::string>;
};

class FormatArg {
  public:
    enum class Kind { Null, Bool, Signed, Unsigned, Float, Double, Text };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool v) : m_kind(Kind::Bool), m_bool(v) {}
    FormatArg(char c) : m_kind(Kind::Text), m_owned(1, c) { m_text = m_owned; }
    template <Integer T>
    FormatArg(T v) : m_bits(sizeof(T) * 8) {
        if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Signed;
            m_signed = v;
        } else {
            m_kind = Kind::Unsigned;
            m_unsigned = v;
        }
    }
    FormatArg(float v) : m_kind(Kind::Float), m_double(v) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(const char* v) {
        if (v) {
            m_kind = Kind::Text;
            m_text = v;
        }
    }
    FormatArg(std::string_view v) : m_kind(Kind::Text), m_text(v) {}
    FormatArg(const std::string& v) : m_kind(Kind::Text), m_text(v) {}
    template <class T>
    FormatArg(const std::optional<T>& v) : FormatArg() {
        if (v) *this = FormatArg(*v);
    }
    // An enumeration prints its registered member name ("D" and "X" still give the number).
    template <class T>
    requires(std::is_enum_v<T> && !HasToTextFunction<T>) FormatArg(T v)
        : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {
        using U = std::underlying_type_t<T>;
        const int64_t bits = std::is_signed_v<U>
                                 ? static_cast<int64_t>(static_cast<U>(v))
                                 : static_cast<int64_t>(static_cast<uint64_t>(static_cast<U>(v)));
        m_owned = detail::EnumValueText(typeid(T), bits, std::is_unsigned_v<U>);
        m_named = true;
    }
    // A boxed value formats as the value it holds (defined in object.cpp).
    FormatArg(const Object& v);
    template <class T>
    requires(HasToTextFunction<T> && !HasToStringMember<T>) FormatArg(const T& v)
        : m_kind(Kind::Text), m_owned(ToText(v)) {
        m_text = m_owned;
    }
    template <class T>
    requires HasToStringMember<T> FormatArg(const T& v) : m_kind(Kind::Text), m_owned(v.ToString()) {
        m_text = m_owned;
    }

    FormatArg(const FormatArg& o) { *this = o; }
    FormatArg& operator=(const FormatArg& o) {
        m_kind = o.m_kind;
        m_bool = o.m_bool;
        m_signed = o.m_signed;
        m_unsigned = o.m_unsigned;
        m_double = o.m_double;
        m_bits = o.m_bits;
        m_named = o.m_named;
        m_owned = o.m_owned;
        m_text = o.m_text.data() == o.m_owned.data() ? std::string_view(m_owned) : o.m_text;
        return *this;
    }

    Kind GetKind() const { return m_kind; }
    // The text of this argument under a format specifier ("" for none).
    std::string ToText(std::string_view spec = {}) const;

  private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    int64_t m_signed = 0;
    uint64_t m_unsigned = 0;
    double m_double = 0;
    int m_bits = 64;
    bool m_named = false;  // an enumeration value: m_owned holds its name
    std::string m_owned;
    std::string_view m_text;
};

// The most bytes a format may produce. Format texts can come from outside (localisation), and a few
// bytes of alignment ("{0,999999}") would otherwise ask for any amount of memory.
inline constexpr std::size_t kMaxFormatOutputBytes = std::size_t{4} << 20;

// Formats with a runtime argument list; an empty list returns the text unchanged. Throws FormatError for
// a malformed format and for output longer than kMaxFormatOutputBytes.
std::string FormatList(std::string_view format, std::span<const FormatArg> args);
// The same into `out`, replacing its contents and keeping its capacity, for callers that format again and
// again into one buffer. After a FormatError `out` holds an unspecified part of the text.
void FormatListTo(std::string& out, std::string_view format, std::span<const FormatArg> args);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return std::string(format);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatList(format, list);
    }
}

}  // namespace kavo
