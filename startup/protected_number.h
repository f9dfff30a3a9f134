// Masked number types: a game value is kept in memory only as its bits exclusive-or a process-wide mask,
// so that memory scanners do not find the plain number. A default-constructed value is "uninitialised" and
// reads as zero whatever its bits.
//
// Two copies exist with independent masks: kavo::Protected* (game code: conversions, comparison, ordering
// and the integer/float arithmetic) and kavo::startup::Protected* (the start-up module's own: conversions
// and equality only).
//
// Conversions: each type converts implicitly from the numbers it holds without loss and implicitly to its
// plain type; every lossy source (a wider integer, a float into an integer type, a double into a float) needs
// an explicit construction, which raises kavo::OverflowError when the rounded value does not fit.
// Float-to-integer conversions round half to even. Mixed expressions with a plain number (pi == 5, pi < 3,
// pi / 2, pf * 2.0f) resolve to the masked operators, never ambiguously.
//
// JSON: to_json/from_json (found by nlohmann::json through ADL) write the plain number and read any token
// whose text parses as the plain type (the grammar of platform/core/numbers.h); text that does not parse
// reads as an initialised zero. Floats are written by their shortest text (0.1f as 0.1); NaN and the
// infinities as the texts "NaN", "Infinity" and "-Infinity", which read back.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/format.h"
#include "platform/core/numbers.h"

namespace kavo {

// The masks of the game code's masked numbers. Game code may set them once, before any value is masked:
// every value masked under one mask reads back wrongly once the mask has changed.
struct ProtectedConst {
    static int32_t XOR_INT;   // mask of ProtectedInt and ProtectedFloat
    static int64_t XOR_LONG;  // mask of ProtectedLong and ProtectedDouble
};

namespace startup {
// The start-up module's own masks, independent of kavo::ProtectedConst.
struct ProtectedConst {
    static int32_t XOR_INT;
    static int64_t XOR_LONG;
};
}  // namespace startup

// The same bytes read as the other type.
struct TypeConverter {
    static int32_t FloatToInt(float v) { return std::bit_cast<int32_t>(v); }
    static float IntToFloat(int32_t v) { return std::bit_cast<float>(v); }
    static int64_t DoubleToLong(double v) { return std::bit_cast<int64_t>(v); }
    static double LongToDouble(int64_t v) { return std::bit_cast<double>(v); }
};

namespace protected_detail {

// An integer type whose every value `To` holds exactly.
template <class T, class To>
concept IntegerFitting = Integer<T> &&
    std::in_range<To>(std::numeric_limits<T>::min()) && std::in_range<To>(std::numeric_limits<T>::max());

// Plain numbers a masked float type takes implicitly: its own floating types and the 32-bit-range integers.
template <class T, class Plain>
concept FloatSource = IntegerFitting<T, int32_t> || std::same_as<T, float> ||
    (std::same_as<Plain, double>&& std::same_as<T, double>);

[[noreturn]] void ThrowOverflow(std::string_view value, int bits);

// The nearest integer, halves to even; OverflowError when out of range or NaN.
int32_t NearestInt32(double v);
int64_t NearestInt64(double v);

template <class To, Integer From>
To CheckedInteger(From v) {
    const std::optional<To> exact = ExactInteger<To>(v);
    if (!exact) ThrowOverflow(std::to_string(v), sizeof(To) * 8);
    return *exact;
}

template <class F>
int CompareReal(F a, F b) {
    return a > b ? 1 : (a < b ? -1 : 0);
}

}  // namespace protected_detail

// ---------------------------------------------------------------------------------------------------------------
// 32-bit integer.
template <class Masks, bool Operators>
class BasicProtectedInt {
  public:
    int32_t value = 0;  // masked bits
    bool initialized = false;

    BasicProtectedInt() = default;
    template <protected_detail::IntegerFitting<int32_t> T>
    BasicProtectedInt(T n) : value(static_cast<int32_t>(n) ^ Masks::XOR_INT), initialized(true) {}
    template <Integer T>
    requires(!protected_detail::IntegerFitting<T, int32_t>) explicit BasicProtectedInt(T n)
        : BasicProtectedInt(protected_detail::CheckedInteger<int32_t>(n)) {}
    template <std::floating_point T>
    explicit BasicProtectedInt(T n)
        : BasicProtectedInt(protected_detail::NearestInt32(static_cast<double>(n))) {}

    int32_t ToInt() const { return initialized ? value ^ Masks::XOR_INT : 0; }
    operator int32_t() const { return ToInt(); }
    std::string ToString() const { return std::to_string(ToInt()); }
    int CompareTo(const BasicProtectedInt& other) const {
        return ToInt() > other.ToInt() ? 1 : (ToInt() < other.ToInt() ? -1 : 0);
    }

    friend bool operator==(const BasicProtectedInt& a, const BasicProtectedInt& b) {
        return a.ToInt() == b.ToInt();
    }
    template <protected_detail::IntegerFitting<int32_t> T>
    friend bool operator==(const BasicProtectedInt& a, T b) {
        return a.ToInt() == static_cast<int32_t>(b);
    }

    friend std::strong_ordering operator<=>(const BasicProtectedInt& a,
                                            const BasicProtectedInt& b) requires Operators {
        return a.ToInt() <=> b.ToInt();
    }
    template <protected_detail::IntegerFitting<int32_t> T>
    friend std::strong_ordering operator<=>(const BasicProtectedInt& a, T b) requires Operators {
        return a.ToInt() <=> static_cast<int32_t>(b);
    }

    // Quotient: 0 when the divisor is 0 or uninitialised; dividing by -1 negates, the smallest value staying
    // itself; otherwise truncating division.
    friend int32_t operator/(const BasicProtectedInt& a, const BasicProtectedInt& b) requires Operators {
        const int32_t d = b.ToInt();
        if (d == 0) return 0;
        const int32_t n = a.ToInt();
        if (d == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(n));
        return n / d;
    }
    template <protected_detail::IntegerFitting<int32_t> T>
    friend int32_t operator/(const BasicProtectedInt& a, T b) requires Operators {
        return a / BasicProtectedInt(b);
    }
    template <protected_detail::IntegerFitting<int32_t> T>
    friend int32_t operator/(T a, const BasicProtectedInt& b) requires Operators {
        return BasicProtectedInt(a) / b;
    }

    // Product: the 32-bit product, wrapping, then widened (65536 * 65536 is 0).
    friend int64_t operator*(const BasicProtectedInt& a, const BasicProtectedInt& b) requires Operators {
        return static_cast<int32_t>(static_cast<uint32_t>(a.ToInt()) * static_cast<uint32_t>(b.ToInt()));
    }
    template <protected_detail::IntegerFitting<int32_t> T>
    friend int64_t operator*(const BasicProtectedInt& a, T b) requires Operators {
        return a * BasicProtectedInt(b);
    }
    template <protected_detail::IntegerFitting<int32_t> T>
    friend int64_t operator*(T a, const BasicProtectedInt& b) requires Operators {
        return BasicProtectedInt(a) * b;
    }
};

// ---------------------------------------------------------------------------------------------------------------
// 64-bit integer.
template <class Masks, bool Operators>
class BasicProtectedLong {
  public:
    int64_t value = 0;
    bool initialized = false;

    BasicProtectedLong() = default;
    template <protected_detail::IntegerFitting<int64_t> T>
    BasicProtectedLong(T n) : value(static_cast<int64_t>(n) ^ Masks::XOR_LONG), initialized(true) {}
    template <Integer T>
    requires(!protected_detail::IntegerFitting<T, int64_t>) explicit BasicProtectedLong(T n)
        : BasicProtectedLong(protected_detail::CheckedInteger<int64_t>(n)) {}
    template <std::floating_point T>
    explicit BasicProtectedLong(T n)
        : BasicProtectedLong(protected_detail::NearestInt64(static_cast<double>(n))) {}

    int64_t ToLong() const { return initialized ? value ^ Masks::XOR_LONG : 0; }
    operator int64_t() const { return ToLong(); }
    std::string ToString() const { return std::to_string(ToLong()); }
    int CompareTo(const BasicProtectedLong& other) const {
        return ToLong() > other.ToLong() ? 1 : (ToLong() < other.ToLong() ? -1 : 0);
    }

    friend bool operator==(const BasicProtectedLong& a, const BasicProtectedLong& b) {
        return a.ToLong() == b.ToLong();
    }
    template <protected_detail::IntegerFitting<int64_t> T>
    friend bool operator==(const BasicProtectedLong& a, T b) {
        return a.ToLong() == static_cast<int64_t>(b);
    }
    friend std::strong_ordering operator<=>(const BasicProtectedLong& a,
                                            const BasicProtectedLong& b) requires Operators {
        return a.ToLong() <=> b.ToLong();
    }
    template <protected_detail::IntegerFitting<int64_t> T>
    friend std::strong_ordering operator<=>(const BasicProtectedLong& a, T b) requires Operators {
        return a.ToLong() <=> static_cast<int64_t>(b);
    }
};

// ---------------------------------------------------------------------------------------------------------------
// 32-bit float, masked as its bit pattern. Equality and ordering compare plain values (NaN equals nothing,
// -0 equals +0).
template <class Masks, bool Operators>
class BasicProtectedFloat {
  public:
    int32_t value = 0;
    bool initialized = false;

    BasicProtectedFloat() = default;
    template <protected_detail::FloatSource<float> T>
    BasicProtectedFloat(T n)
        : value(TypeConverter::FloatToInt(static_cast<float>(n)) ^ Masks::XOR_INT), initialized(true) {}
    explicit BasicProtectedFloat(double n) : BasicProtectedFloat(static_cast<float>(n)) {}

    float ToFloat() const { return initialized ? TypeConverter::IntToFloat(value ^ Masks::XOR_INT) : 0.0f; }
    operator float() const { return ToFloat(); }
    std::string ToString() const { return ToInvariantText(ToFloat()); }
    int CompareTo(const BasicProtectedFloat& other) const {
        return protected_detail::CompareReal(ToFloat(), other.ToFloat());
    }

    friend bool operator==(const BasicProtectedFloat& a, const BasicProtectedFloat& b) {
        return a.ToFloat() == b.ToFloat();
    }
    template <protected_detail::FloatSource<float> T>
    friend bool operator==(const BasicProtectedFloat& a, T b) {
        return a.ToFloat() == static_cast<float>(b);
    }
    friend std::partial_ordering operator<=>(const BasicProtectedFloat& a,
                                             const BasicProtectedFloat& b) requires Operators {
        return a.ToFloat() <=> b.ToFloat();
    }
    template <protected_detail::FloatSource<float> T>
    friend std::partial_ordering operator<=>(const BasicProtectedFloat& a, T b) requires Operators {
        return a.ToFloat() <=> static_cast<float>(b);
    }

    // Plain float quotient and product (division by zero follows floating-point rules).
    friend float operator/(const BasicProtectedFloat& a, const BasicProtectedFloat& b) requires Operators {
        return a.ToFloat() / b.ToFloat();
    }
    template <protected_detail::FloatSource<float> T>
    friend float operator/(const BasicProtectedFloat& a, T b) requires Operators {
        return a.ToFloat() / static_cast<float>(b);
    }
    template <protected_detail::FloatSource<float> T>
    friend float operator/(T a, const BasicProtectedFloat& b) requires Operators {
        return static_cast<float>(a) / b.ToFloat();
    }
    friend float operator*(const BasicProtectedFloat& a, const BasicProtectedFloat& b) requires Operators {
        return a.ToFloat() * b.ToFloat();
    }
    template <protected_detail::FloatSource<float> T>
    friend float operator*(const BasicProtectedFloat& a, T b) requires Operators {
        return a.ToFloat() * static_cast<float>(b);
    }
    template <protected_detail::FloatSource<float> T>
    friend float operator*(T a, const BasicProtectedFloat& b) requires Operators {
        return static_cast<float>(a) * b.ToFloat();
    }
};

// ---------------------------------------------------------------------------------------------------------------
// 64-bit float, masked as its bit pattern.
template <class Masks, bool Operators>
class BasicProtectedDouble {
  public:
    int64_t value = 0;
    bool initialized = false;

    BasicProtectedDouble() = default;
    template <protected_detail::FloatSource<double> T>
    BasicProtectedDouble(T n)
        : value(TypeConverter::DoubleToLong(static_cast<double>(n)) ^ Masks::XOR_LONG), initialized(true) {}

    double ToDouble() const {
        return initialized ? TypeConverter::LongToDouble(value ^ Masks::XOR_LONG) : 0.0;
    }
    operator double() const { return ToDouble(); }
    std::string ToString() const { return ToInvariantText(ToDouble()); }
    int CompareTo(const BasicProtectedDouble& other) const {
        return protected_detail::CompareReal(ToDouble(), other.ToDouble());
    }

    friend bool operator==(const BasicProtectedDouble& a, const BasicProtectedDouble& b) {
        return a.ToDouble() == b.ToDouble();
    }
    template <protected_detail::FloatSource<double> T>
    friend bool operator==(const BasicProtectedDouble& a, T b) {
        return a.ToDouble() == static_cast<double>(b);
    }
    friend std::partial_ordering operator<=>(const BasicProtectedDouble& a,
                                             const BasicProtectedDouble& b) requires Operators {
        return a.ToDouble() <=> b.ToDouble();
    }
    template <protected_detail::FloatSource<double> T>
    friend std::partial_ordering operator<=>(const BasicProtectedDouble& a, T b) requires Operators {
        return a.ToDouble() <=> static_cast<double>(b);
    }
};

// ---------------------------------------------------------------------------------------------------------------
// JSON.

namespace protected_detail {

// The text of a JSON token as the converters read it: a string's content, a number's invariant text
// (1.0 reads "1"), anything else a text that parses as no number.
template <class Json>
std::string TokenText(const Json& token) {
    if (token.is_string()) return token.template get<std::string>();
    if (token.is_number_unsigned()) return std::to_string(token.template get<uint64_t>());
    if (token.is_number_integer()) return std::to_string(token.template get<int64_t>());
    if (token.is_number_float()) return ToInvariantText(token.template get<double>());
    if (token.is_boolean()) return BoolText(token.template get<bool>());
    return {};
}

template <class Json, class Real>
void WriteReal(Json& json, Real v, double shortest) {
    if (!std::isfinite(v)) {
        json = ToInvariantText(v);  // "NaN", "Infinity", "-Infinity": JSON has no number for them
    } else {
        json = shortest;
    }
}

}  // namespace protected_detail

template <class Json, class M, bool O>
void to_json(Json& json, const BasicProtectedInt<M, O>& v) {
    json = v.ToInt();
}
template <class Json, class M, bool O>
void from_json(const Json& json, BasicProtectedInt<M, O>& v) {
    v = BasicProtectedInt<M, O>(ParseNumber<int32_t>(protected_detail::TokenText(json)).value_or(0));
}
template <class Json, class M, bool O>
void to_json(Json& json, const BasicProtectedLong<M, O>& v) {
    json = v.ToLong();
}
template <class Json, class M, bool O>
void from_json(const Json& json, BasicProtectedLong<M, O>& v) {
    v = BasicProtectedLong<M, O>(ParseNumber<int64_t>(protected_detail::TokenText(json)).value_or(0));
}
template <class Json, class M, bool O>
void to_json(Json& json, const BasicProtectedFloat<M, O>& v) {
    protected_detail::WriteReal(json, v.ToFloat(), ShortestDouble(v.ToFloat()));
}
template <class Json, class M, bool O>
void from_json(const Json& json, BasicProtectedFloat<M, O>& v) {
    v = BasicProtectedFloat<M, O>(
        ParseNumber<float>(protected_detail::TokenText(json)).value_or(0.0f));
}
template <class Json, class M, bool O>
void to_json(Json& json, const BasicProtectedDouble<M, O>& v) {
    protected_detail::WriteReal(json, v.ToDouble(), v.ToDouble());
}
template <class Json, class M, bool O>
void from_json(const Json& json, BasicProtectedDouble<M, O>& v) {
    v = BasicProtectedDouble<M, O>(
        ParseNumber<double>(protected_detail::TokenText(json)).value_or(0.0));
}

// The converter of one masked type, for code that converts explicitly rather than through to_json/from_json.
template <class P>
struct ProtectedJsonConverter {
    template <class T>
    static constexpr bool CanConvert() {
        return std::is_same_v<std::remove_cv_t<T>, P>;
    }
    template <class Json = nlohmann::json>
    static Json WriteJson(const P& value) {
        Json json;
        to_json(json, value);
        return json;
    }
    // Always an initialised value; 0 when the token's text does not parse.
    template <class Json>
    static P ReadJson(const Json& token) {
        P value;
        from_json(token, value);
        return value;
    }
};

using ProtectedInt = BasicProtectedInt<ProtectedConst, true>;
using ProtectedLong = BasicProtectedLong<ProtectedConst, true>;
using ProtectedFloat = BasicProtectedFloat<ProtectedConst, true>;
using ProtectedDouble = BasicProtectedDouble<ProtectedConst, true>;
using ProtectedIntJsonConverter = ProtectedJsonConverter<ProtectedInt>;
using ProtectedLongJsonConverter = ProtectedJsonConverter<ProtectedLong>;
using ProtectedFloatJsonConverter = ProtectedJsonConverter<ProtectedFloat>;
using ProtectedDoubleJsonConverter = ProtectedJsonConverter<ProtectedDouble>;

namespace startup {
using TypeConverter = kavo::TypeConverter;
using ProtectedInt = BasicProtectedInt<ProtectedConst, false>;
using ProtectedLong = BasicProtectedLong<ProtectedConst, false>;
using ProtectedFloat = BasicProtectedFloat<ProtectedConst, false>;
using ProtectedDouble = BasicProtectedDouble<ProtectedConst, false>;
using ProtectedIntJsonConverter = ProtectedJsonConverter<ProtectedInt>;
using ProtectedLongJsonConverter = ProtectedJsonConverter<ProtectedLong>;
using ProtectedFloatJsonConverter = ProtectedJsonConverter<ProtectedFloat>;
using ProtectedDoubleJsonConverter = ProtectedJsonConverter<ProtectedDouble>;
}  // namespace startup

}  // namespace kavo
