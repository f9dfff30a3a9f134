/*
 * Holds the non-template half of the boxed value: type lookup, null test, text, equality and hash,
 * plus its conversion to a format argument. Everything works on the one variant m_v, whose index
 * doubles as the Kind, so a visit or a switch picks the treatment of each slot. Equality and hash
 * are a pair: whatever the first calls equal, the second must hash alike. A destroyed engine
 * object stays in its Ref slot and is recognised anew on each read, so a box can turn null without
 * being modified.
 */
#include "platform/core/object.h"

#include <cmath>

#include "platform/core/format.h"

namespace kavo {

namespace detail {

// Both tests are needed: the null value has no type, while a destroyed engine object still has one
// and is caught only by IsNull. Either way the message speaks of a null object.
void ThrowCast(const Object& from, std::string_view toName) {
    const TypeInfo* type = from.GetType();
    if (!type || from.IsNull())
        throw CastError("Unable to cast a null object to type '" + std::string(toName) + "'.");
    throw CastError("Unable to cast object of type '" + type->Name() + "' to type '" + std::string(toName) +
                    "'.");
}

}  // namespace detail

namespace {

// Merges the call operators of several lambdas into one visitor. Overload resolution prefers a
// lambda naming the exact slot type, so a generic one catches just the slots left over.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Equality treats NaNs as equal and 0 as equal to -0, though their bit patterns differ, so both
// cases need a fixed hash.
size_t HashReal(double v) {
    if (std::isnan(v)) return 0x7ff8;  // every NaN equals every other NaN
    if (v == 0) return 0;              // 0 == -0
    return std::hash<double>{}(v);
}

}  // namespace

// The null element type marks the list as untyped, so reading it as a std::vector<T> of some other
// T fails even when the items would all fit.
Object::Object(std::vector<Object> items)
    : m_v(ListPtr(std::make_shared<const detail::ListData>(
          detail::ListData{&TypeOf<std::vector<Object>>(), nullptr, std::move(items)}))) {}

// The address of type is kept and later compared with that of TypeOf<E>(), so the descriptor must
// outlive the value and be the very one TypeOf returns for Is<E> to succeed.
Object Object::FromEnum(const TypeInfo& type, int64_t bits) {
    Object o;
    o.m_v = detail::EnumData{&type, bits};
    return o;
}

bool Object::IsNull() const {
    switch (GetKind()) {
        case Kind::Null:
            return true;
        case Kind::Ref:
            return detail::IsDestroyedEngineObject(std::get<RefPtr>(m_v).get());
        default:
            return false;
    }
}

// A destroyed engine object still reports its type, because the reference is asked without a
// liveness test. A non-null result therefore does not mean that IsNull is false.
const TypeInfo* Object::GetType() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> const TypeInfo* { return nullptr; },
                          [](const ListPtr& l) -> const TypeInfo* { return l->type; },
                          [](const detail::EnumData& e) -> const TypeInfo* { return e.type; },
                          [](const RefPtr& r) -> const TypeInfo* { return &r->GetType(); },
                          [](const BoxPtr& b) -> const TypeInfo* { return &b->Type(); },
                          [](const auto& v) -> const TypeInfo* { return &TypeOf<decltype(v)>(); },
                      },
                      m_v);
}

// RefAs, and through it Is and TryGet for shared pointers, reads references here, so this one test
// makes a destroyed engine object fail all of them.
std::shared_ptr<RefObject> Object::Ref() const {
    auto p = std::get_if<RefPtr>(&m_v);
    if (!p || detail::IsDestroyedEngineObject(p->get())) return nullptr;
    return *p;
}

std::shared_ptr<RefObject> Object::GetRefEvenIfDestroyed() const {
    auto p = std::get_if<RefPtr>(&m_v);
    return p ? *p : nullptr;
}

// The pointer is borrowed from the shared list: it stays valid while some Object still holds that
// list.
const std::vector<Object>* Object::Items() const {
    auto p = std::get_if<ListPtr>(&m_v);
    return p ? &(*p)->items : nullptr;
}

// Null has two meanings here: not a list at all, or a list without an element type. IsList tells
// them apart.
const TypeInfo* Object::ElementType() const {
    auto p = std::get_if<ListPtr>(&m_v);
    return p ? (*p)->elementType : nullptr;
}

// On false, bits is left untouched.
bool Object::TryGetEnumBits(int64_t& bits) const {
    auto p = std::get_if<detail::EnumData>(&m_v);
    if (!p) return false;
    bits = p->bits;
    return true;
}

// Integers reach the last lambda, where std::to_string promotes the 8-bit ones to int: an int8_t
// of 65 gives "65", not "A".
std::string Object::ToText() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](bool v) { return BoolText(v); },
                          [](float v) { return ToInvariantText(v); },
                          [](double v) { return ToInvariantText(v); },
                          [](const std::string& v) { return v; },
                          [](const ListPtr& l) { return l->type->Name(); },
                          [](const detail::EnumData& e) {
                              if (const EnumTable* table = e.type->Enum()) return table->NameOf(e.bits);
                              return std::to_string(e.bits);
                          },
                          [](const RefPtr& r) {
                              return detail::IsDestroyedEngineObject(r.get()) ? std::string() : r->ToString();
                          },
                          [](const BoxPtr& b) { return b->ToText(); },
                          [](auto v) { return std::to_string(v); },
                      },
                      m_v);
}

bool operator==(const Object& a, const Object& b) {
    // Comparing slots first is what lets std::get below succeed without a check. It also means
    // that a destroyed engine object does not equal the null value, although IsNull is true for
    // both.
    if (a.m_v.index() != b.m_v.index()) return false;
    return std::visit(
        [&](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b.m_v);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return true;
            } else if constexpr (std::is_floating_point_v<T>) {
                return x == y || (std::isnan(x) && std::isnan(y));
            } else if constexpr (std::is_same_v<T, detail::EnumData>) {
                return x.type == y.type && x.bits == y.bits;
            } else if constexpr (std::is_same_v<T, Object::BoxPtr>) {
                // Two Objects sharing a box are equal without asking the type's own ==. Otherwise
                // Equals compares the types before it touches the data.
                return x == y || x->Equals(*y);
            } else {
                return x == y;  // values, texts; identity for lists and references
            }
        },
        a.m_v);
}

size_t Object::Hash() const {
    size_t h = std::visit(Overloaded{
                              [](std::monostate) -> size_t { return 0; },
                              [](float v) { return HashReal(v); },
                              [](double v) { return HashReal(v); },
                              [](const detail::EnumData& e) {
                                  // Mixes in the type's address because equal bits of two
                                  // enumerations are different values. The result depends on where
                                  // the descriptor lies in memory, so it must not be stored beyond
                                  // the process.
                                  return std::hash<int64_t>{}(e.bits) ^ std::hash<const void*>{}(e.type);
                              },
                              [](const BoxPtr& b) { return b->Hash(); },
                              [](const auto& v) { return std::hash<std::decay_t<decltype(v)>>{}(v); },
                          },
                          m_v);
    // The slot number separates equal numbers of different kinds, which are unequal as Objects:
    // 0.0f hashes to 0 * 31 + 10 = 10 and 0.0 to 11.
    return h * 31 + m_v.index();
}

// Declared in format.h: an Object formats as the value it holds, so "{0:F2}" works on a boxed double.
FormatArg::FormatArg(const Object& v) {
    using K = Object::Kind;
    // Each case reads exactly the type its Kind stands for, so As cannot throw here.
    switch (v.GetKind()) {
        case K::Null:
            // The members keep their default initial values.
            return;
        case K::Bool:
            *this = FormatArg(v.As<bool>());
            return;
        case K::Int8:
            *this = FormatArg(v.As<int8_t>());
            return;
        case K::UInt8:
            *this = FormatArg(v.As<uint8_t>());
            return;
        case K::Int16:
            *this = FormatArg(v.As<int16_t>());
            return;
        case K::UInt16:
            *this = FormatArg(v.As<uint16_t>());
            return;
        case K::Int32:
            *this = FormatArg(v.As<int32_t>());
            return;
        case K::UInt32:
            *this = FormatArg(v.As<uint32_t>());
            return;
        case K::Int64:
            *this = FormatArg(v.As<int64_t>());
            return;
        case K::UInt64:
            *this = FormatArg(v.As<uint64_t>());
            return;
        case K::Float:
            *this = FormatArg(v.As<float>());
            return;
        case K::Double:
            *this = FormatArg(v.As<double>());
            return;
        // An enumeration carries both its number and its name. The assignment below replaces the
        // whole argument, so the width, text and named flag must be set after it.
        case K::Enum: {
            int64_t bits = 0;
            v.TryGetEnumBits(bits);
            const EnumTable* table = v.GetType()->Enum();
            // Bits are stored signed, so an unsigned enumeration is cast back first: stored bits
            // of -1 become 18446744073709551615.
            if (table && table->IsUnsigned()) {
                *this = FormatArg(static_cast<uint64_t>(bits));
            } else {
                *this = FormatArg(bits);
            }
            // Narrows the width from that of the 64-bit carrier to the enumeration's own: a
            // one-byte underlying type gives 8.
            if (table) m_bits = table->UnderlyingBytes() * 8;
            m_owned = v.ToText();
            m_named = true;
            return;
        }
        // Texts, lists, references and boxed values are formatted by their default text. A
        // destroyed engine object also lands here rather than in the Null case, since its Kind is
        // still Ref, and yields an empty text.
        default:
            m_kind = Kind::Text;
            m_owned = v.ToText();
            m_text = m_owned;
            return;
    }
}

}  // namespace kavo
